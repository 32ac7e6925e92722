// The file service on Win32: handles from CreateFileW, names in UTF-16 with the "\\?\" prefix.
// What is written is never written through a reparse point (a symbolic link or a junction) or
// into a file with more than one name, and only regular disk files are read or written.

#include <cerrno>
#include <cstdint>
#include <optional>

#include "platform/File.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Text.h"
// <windows.h> comes after our headers: its macros (TRUE, MB_OK, IDOK...) would rewrite the names
// that platform/Types.h declares.
#include <windows.h>

namespace vorel {
namespace {

HANDLE HandleOf(std::intptr_t fd) { return reinterpret_cast<HANDLE>(fd); }

// File times count 100-nanosecond ticks from 1601-01-01; ours count from 1970-01-01.
constexpr std::int64_t kTicksPerSecond = 10'000'000;
constexpr std::int64_t kSecondsFrom1601To1970 = 11'644'473'600;

FileTime FromFiletime(const FILETIME& time) {
    ULARGE_INTEGER ticks;
    ticks.LowPart = time.dwLowDateTime;
    ticks.HighPart = time.dwHighDateTime;
    if (ticks.QuadPart == 0) return {};  // the file system keeps none
    const auto all = static_cast<std::int64_t>(ticks.QuadPart);
    return {all / kTicksPerSecond - kSecondsFrom1601To1970,
            static_cast<std::int32_t>(all % kTicksPerSecond * 100), true};
}

// nullopt for a time the system cannot hold (before 1601).
std::optional<FILETIME> ToFiletime(const FileTime& time) {
    if (!time.known || time.seconds < -kSecondsFrom1601To1970) return std::nullopt;
    const std::int64_t ticks =
        (time.seconds + kSecondsFrom1601To1970) * kTicksPerSecond + time.nanoseconds / 100;
    ULARGE_INTEGER value;
    value.QuadPart = static_cast<ULONGLONG>(ticks);
    FILETIME result;
    result.dwLowDateTime = value.LowPart;
    result.dwHighDateTime = value.HighPart;
    return result;
}

// The attribute bits a status carries and SetStatus gives.
constexpr DWORD kStatusBits = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                              FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
// The other bits SetFileAttributesW takes: they are kept as the file has them.
constexpr DWORD kKeptBits =
    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED | FILE_ATTRIBUTE_OFFLINE | FILE_ATTRIBUTE_TEMPORARY;

std::wstring NameFor(const std::string& path) {
    auto name = win32::SystemPath(path);
    if (!name) CFileException::ThrowOsError(ENOENT, path);
    return *name;
}

// Why handle may not be used as the file of path, as an errno value; 0 when it may. writing also
// refuses a reparse point (the handle was opened on the link itself) and a file with other names.
int Unfit(HANDLE handle, bool writing) {
    if (::GetFileType(handle) != FILE_TYPE_DISK) return ENODEV;
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info)) return win32::ErrnoFromError(::GetLastError());
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return EISDIR;
    if (writing && (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return ELOOP;
    if (writing && info.nNumberOfLinks > 1) return EMLINK;
    return 0;
}

struct Opened {
    HANDLE handle = INVALID_HANDLE_VALUE;
    int error = 0;  // errno value when handle is invalid
};

Opened Create(const std::wstring& name, DWORD access, DWORD share, DWORD disposition, bool writing) {
    // A writer opens a link itself, never what it points at.
    const DWORD flags = FILE_ATTRIBUTE_NORMAL | (writing ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    HANDLE handle = ::CreateFileW(name.c_str(), access, share, nullptr, disposition, flags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return {INVALID_HANDLE_VALUE, win32::ErrnoFromError(::GetLastError())};
    if (const int unfit = Unfit(handle, writing)) {
        ::CloseHandle(handle);
        return {INVALID_HANDLE_VALUE, unfit};
    }
    return {handle, 0};
}

Opened OpenByFlags(const std::wstring& name, unsigned openFlags) {
    DWORD access = GENERIC_READ;
    if (openFlags & CFile::modeReadWrite) {
        access = GENERIC_READ | GENERIC_WRITE;
    } else if (openFlags & CFile::modeWrite) {
        access = GENERIC_WRITE;
    }
    const bool writing = access != GENERIC_READ;
    const DWORD share = (openFlags & CFile::shareDenyNone) ? FILE_SHARE_READ | FILE_SHARE_WRITE : 0;

    if (!(openFlags & CFile::modeCreate)) return Create(name, access, share, OPEN_EXISTING, writing);

    // Created only as a new name: a dangling link is never followed to create its target.
    // An existing file is then opened as it is, and truncated unless modeNoTruncate says otherwise.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Opened fresh = Create(name, access, share, CREATE_NEW, true);
        if (fresh.error != EEXIST) return fresh;
        Opened existing = Create(name, access, share, OPEN_EXISTING, writing);
        if (existing.error == ENOENT) continue;  // removed in between: create it after all
        if (existing.error != 0 || (openFlags & CFile::modeNoTruncate)) return existing;
        if (!::SetEndOfFile(existing.handle)) {
            const int error = win32::ErrnoFromError(::GetLastError());
            ::CloseHandle(existing.handle);
            return {INVALID_HANDLE_VALUE, error};
        }
        return existing;
    }
    return {INVALID_HANDLE_VALUE, EEXIST};
}

}  // namespace

CFile::~CFile() { Abort(); }

void CFile::Open(const std::string& path, unsigned openFlags) {
    Abort();
    m_path = path;

    const auto name = win32::SystemPath(path);
    const Opened opened = name ? OpenByFlags(*name, openFlags) : Opened{INVALID_HANDLE_VALUE, ENOENT};
    if (opened.handle == INVALID_HANDLE_VALUE) CFileException::ThrowOsError(opened.error, path);
    m_fd = reinterpret_cast<std::intptr_t>(opened.handle);
}

void CFile::ThrowNotOpen() const { throw CFileException(CFileException::invalidFile, EBADF, m_path); }

std::uint64_t CFile::GetLength() const {
    if (m_fd < 0) ThrowNotOpen();
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(HandleOf(m_fd), &size)) win32::ThrowLastError(m_path);
    return static_cast<std::uint64_t>(size.QuadPart);
}

std::uint64_t CFile::Seek(std::int64_t offset, SeekPosition from) {
    if (m_fd < 0) ThrowNotOpen();
    const DWORD method = from == begin ? FILE_BEGIN : from == current ? FILE_CURRENT : FILE_END;
    LARGE_INTEGER distance;
    distance.QuadPart = offset;
    LARGE_INTEGER position;
    if (!::SetFilePointerEx(HandleOf(m_fd), distance, &position, method)) {
        const int error = win32::ErrnoFromError(::GetLastError());
        throw CFileException(error == EINVAL ? CFileException::badSeek
                                             : CFileException::CauseFromErrno(error),
                             error, m_path);
    }
    return static_cast<std::uint64_t>(position.QuadPart);
}

std::uint64_t CFile::SeekToEnd() { return Seek(0, end); }

std::uint32_t CFile::Read(void* buffer, std::uint32_t count) {
    if (m_fd < 0) ThrowNotOpen();
    auto* bytes = static_cast<char*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        DWORD got = 0;
        if (!::ReadFile(HandleOf(m_fd), bytes + done, count - done, &got, nullptr)) {
            win32::ThrowLastError(m_path);
        }
        if (got == 0) break;  // end of file
        done += got;
    }
    return done;
}

void CFile::Write(const void* buffer, std::uint32_t count) {
    if (m_fd < 0) ThrowNotOpen();
    const auto* bytes = static_cast<const char*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        DWORD put = 0;
        if (!::WriteFile(HandleOf(m_fd), bytes + done, count - done, &put, nullptr)) {
            win32::ThrowLastError(m_path);
        }
        if (put == 0) CFileException::ThrowOsError(ENOSPC, m_path);
        done += put;
    }
}

void CFile::Close() {
    if (m_fd < 0) return;
    HANDLE handle = HandleOf(m_fd);
    m_fd = -1;
    if (!::CloseHandle(handle)) win32::ThrowLastError(m_path);
}

void CFile::Abort() noexcept {
    if (m_fd < 0) return;
    ::CloseHandle(HandleOf(m_fd));
    m_fd = -1;
}

BOOL CFile::GetStatus(const std::string& path, CFileStatus& status) {
    if (path.empty()) return FALSE;
    const auto name = win32::SystemPath(path);
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!name || !::GetFileAttributesExW(name->c_str(), GetFileExInfoStandard, &data)) return FALSE;
    status.m_ctime = FromFiletime(data.ftCreationTime);
    status.m_atime = FromFiletime(data.ftLastAccessTime);
    status.m_mtime = FromFiletime(data.ftLastWriteTime);
    status.m_size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    status.m_attribute =
        static_cast<std::uint8_t>(data.dwFileAttributes & (kStatusBits | FILE_ATTRIBUTE_DIRECTORY));
    status.m_szFullName = win32::Narrow(win32::AbsolutePath(path).value_or(L""));
    if (status.m_szFullName.empty()) status.m_szFullName = path;
    return TRUE;
}

void CFile::SetStatus(const std::string& path, const CFileStatus& status) {
    const std::wstring name = NameFor(path);
    const DWORD current = ::GetFileAttributesW(name.c_str());
    if (current == INVALID_FILE_ATTRIBUTES) win32::ThrowLastError(path);

    const auto created = ToFiletime(status.m_ctime);
    const auto accessed = ToFiletime(status.m_atime);
    const auto written = ToFiletime(status.m_mtime);
    if (created || accessed || written) {
        // The times of the name itself: a link is never followed to change another file.
        HANDLE handle = ::CreateFileW(name.c_str(), FILE_WRITE_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
        if (handle == INVALID_HANDLE_VALUE) win32::ThrowLastError(path);
        const BOOL done = ::SetFileTime(handle, created ? &*created : nullptr,
                                        accessed ? &*accessed : nullptr, written ? &*written : nullptr);
        const DWORD error = ::GetLastError();
        ::CloseHandle(handle);
        if (!done) CFileException::ThrowOsError(win32::ErrnoFromError(error), path);
    }

    DWORD wanted = (current & kKeptBits) | (status.m_attribute & kStatusBits);
    if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
    const DWORD had = current & (kKeptBits | kStatusBits);
    if (wanted != had && !(wanted == FILE_ATTRIBUTE_NORMAL && had == 0) &&
        !::SetFileAttributesW(name.c_str(), wanted)) {
        win32::ThrowLastError(path);
    }
}

void CFile::SetReadOnly(const std::string& path, bool readOnly) {
    const auto name = win32::SystemPath(path);
    if (!name) return;
    const DWORD current = ::GetFileAttributesW(name->c_str());
    if (current == INVALID_FILE_ATTRIBUTES) return;  // the open that follows reports it
    const DWORD settable = current & (kKeptBits | kStatusBits);
    DWORD wanted = readOnly ? settable | FILE_ATTRIBUTE_READONLY : settable & ~FILE_ATTRIBUTE_READONLY;
    if (wanted == settable) return;
    if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
    if (!::SetFileAttributesW(name->c_str(), wanted)) win32::ThrowLastError(path);
}

}  // namespace vorel
