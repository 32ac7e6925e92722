// The file service on Win32: handles from CreateFileW, names in UTF-16 with the "\\?\" prefix.
// What is written is never written through a reparse point (a symbolic link or a junction) or
// into a file with more than one name, and only regular disk files are read or written.

#include <cerrno>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/win32/Errors.h"
#include "platform/win32/Text.h"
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

// Gives name the attribute bits wanted in place of had (both of kKeptBits and kStatusBits);
// nothing is set when they are the same. False, with the system's error, when they cannot be set.
bool ChangeAttributes(const std::wstring& name, DWORD had, DWORD wanted) {
    if (wanted == had) return true;
    return ::SetFileAttributesW(name.c_str(), wanted == 0 ? FILE_ATTRIBUTE_NORMAL : wanted) != 0;
}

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

// Reads into buffer until count bytes are in or the file ends. Each readSome(into, size, done,
// got) reads as ReadFile does, at most size bytes into into, done bytes having come before them,
// and returns false when it fails; the failure throws, naming path.
template <typename ReadSome>
std::uint32_t ReadUntilEnd(void* buffer, std::uint32_t count, const std::string& path,
                           ReadSome readSome) {
    auto* bytes = static_cast<char*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        DWORD got = 0;
        if (!readSome(bytes + done, count - done, done, got)) win32::ThrowLastError(path);
        if (got == 0) break;  // end of file
        done += got;
    }
    return done;
}


// Handles for looking at a name: no access to the data, directories too, links as asked.
HANDLE OpenToLookAt(const std::wstring& name, DWORD access, bool followLinks) {
    const DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    return ::CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_EXISTING, flags, nullptr);
}

FileIdentity IdentityOf(HANDLE handle, int* error) {
    FileIdentity identity;
    if (::GetFileType(handle) != FILE_TYPE_DISK) {  // a device or a pipe: nothing more to know
        *error = 0;
        return identity;
    }
    BY_HANDLE_FILE_INFORMATION info;
    FILE_BASIC_INFO basic;
    if (!::GetFileInformationByHandle(handle, &info) ||
        !::GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) {
        *error = win32::ErrnoFromError(::GetLastError());
        return identity;
    }
    *error = 0;
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        identity.kind = FileIdentity::symbolicLink;
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        identity.kind = FileIdentity::directory;
    } else {
        identity.kind = FileIdentity::regular;
    }
    identity.device = info.dwVolumeSerialNumber;
    identity.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    // Windows keeps no permission bits: they are read as the C library reads them, from the
    // read-only attribute.
    identity.permissions = (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    identity.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    identity.modified = FromFiletime(info.ftLastWriteTime);
    FILETIME changed;
    changed.dwLowDateTime = static_cast<DWORD>(basic.ChangeTime.QuadPart);
    changed.dwHighDateTime = static_cast<DWORD>(basic.ChangeTime.QuadPart >> 32);
    identity.changed = FromFiletime(changed);
    return identity;
}

// Sets attributes (the bits SetFileAttributesW takes) and the known times of an open handle.
bool SetBasicInfo(HANDLE handle, DWORD attributes, const std::optional<FILETIME>& created,
                  const std::optional<FILETIME>& accessed, const std::optional<FILETIME>& written) {
    FILE_BASIC_INFO basic{};  // a zero time leaves that time as it is
    auto ticks = [](const std::optional<FILETIME>& t) {
        LARGE_INTEGER value{};
        if (t) value.QuadPart = static_cast<LONGLONG>((static_cast<ULONGLONG>(t->dwHighDateTime) << 32) | t->dwLowDateTime);
        return value;
    };
    basic.CreationTime = ticks(created);
    basic.LastAccessTime = ticks(accessed);
    basic.LastWriteTime = ticks(written);
    basic.FileAttributes = attributes == 0 ? FILE_ATTRIBUTE_NORMAL : attributes;
    return ::SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof basic) != 0;
}

// Runs change (DeleteFileW, MoveFileExW) on name, which the system refuses for a read-only file
// while POSIX allows it: the attribute is lifted for the change, through a handle kept open, and
// given back where the file stays (the change failed, or the file has other names).
bool WithoutReadOnly(const std::wstring& name, const std::function<bool()>& change) {
    HANDLE handle = OpenToLookAt(name, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES, false);
    if (handle == INVALID_HANDLE_VALUE) return change();
    BY_HANDLE_FILE_INFORMATION info;
    const bool readOnly = ::GetFileInformationByHandle(handle, &info) &&
                          (info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) &&
                          !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    const DWORD settable = info.dwFileAttributes & (kKeptBits | kStatusBits);
    if (readOnly) SetBasicInfo(handle, settable & ~FILE_ATTRIBUTE_READONLY, {}, {}, {});
    const bool changed = change();
    const DWORD error = ::GetLastError();
    if (readOnly && (!changed || info.nNumberOfLinks > 1)) SetBasicInfo(handle, settable, {}, {}, {});
    ::CloseHandle(handle);
    ::SetLastError(error);
    return changed;
}

}  // namespace

CFile::~CFile() { Abort(); }

void CFile::Open(const std::string& path, unsigned openFlags) {
    Abort();
    m_path = path;

    const Opened opened = OpenByFlags(NameFor(path), openFlags);
    if (opened.handle == INVALID_HANDLE_VALUE) CFileException::ThrowOsError(opened.error, path);
    m_fd = reinterpret_cast<std::intptr_t>(opened.handle);
}

void CFile::OpenToRead(const std::string& path) {
    Abort();
    m_path = path;
    // Opening never waits on Windows, whatever the name is: what it is, Identity tells.
    const std::wstring name = NameFor(path);
    HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) win32::ThrowLastError(path);
    m_fd = reinterpret_cast<std::intptr_t>(handle);
}

void CFile::CreateNew(const std::string& path, std::uint32_t) {
    // Windows keeps no permission bits: a new file takes the access rules of its folder, and its
    // read-only attribute comes with the status it is given.
    Abort();
    m_path = path;
    const std::wstring name = NameFor(path);
    HANDLE handle = ::CreateFileW(name.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                  CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) win32::ThrowLastError(path);
    m_fd = reinterpret_cast<std::intptr_t>(handle);
}

std::string CFile::CreateUnique(const std::string& prefix, std::uint32_t permissions) {
    // The system has no call that makes a fresh name: six letters and digits from its random
    // source, tried until one is free.
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device random;
    for (int attempt = 0;; ++attempt) {
        std::string name = prefix;
        for (int i = 0; i < 6; ++i) name += kLetters[random() % (sizeof kLetters - 1)];
        try {
            CreateNew(name, permissions);
            return name;
        } catch (const CFileException& failure) {
            if (failure.m_lOsError != EEXIST || attempt == 100)
                throw CFileException(failure.m_cause, failure.m_lOsError, prefix);
        }
    }
}

FileIdentity CFile::Identity() const {
    if (m_fd < 0) ThrowNotOpen();
    int error = 0;
    FileIdentity identity = IdentityOf(HandleOf(m_fd), &error);
    if (error != 0) CFileException::ThrowOsError(error, m_path);
    return identity;
}

bool CFile::TryLock() {
    if (m_fd < 0) ThrowNotOpen();
    // A lock on Windows keeps everybody else from the bytes it covers. One byte far beyond any
    // end is locked instead, so that the lock stops only another split, not a reader.
    OVERLAPPED where{};
    where.Offset = 0xFFFFFFFE;
    where.OffsetHigh = 0x7FFFFFFF;
    if (::LockFileEx(HandleOf(m_fd), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where))
        return true;
    const DWORD error = ::GetLastError();
    if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING) return false;
    CFileException::ThrowOsError(win32::ErrnoFromError(error), m_path);
}

void CFile::Flush() {
    if (m_fd < 0) ThrowNotOpen();
    if (!::FlushFileBuffers(HandleOf(m_fd))) win32::ThrowLastError(m_path);
}

void CFile::SyncData() {
    if (m_fd < 0) ThrowNotOpen();
    // Windows has no flush of the data alone: the file's buffers go with its status.
    if (!::FlushFileBuffers(HandleOf(m_fd))) win32::ThrowLastError(m_path);
}

void CFile::SetStatus(const CFileStatus& status) {
    if (m_fd < 0) ThrowNotOpen();
    HANDLE handle = HandleOf(m_fd);
    BY_HANDLE_FILE_INFORMATION info;
    if (!::GetFileInformationByHandle(handle, &info)) win32::ThrowLastError(m_path);
    const DWORD attributes = (info.dwFileAttributes & kKeptBits) | (status.m_attribute & kStatusBits);
    if (!SetBasicInfo(handle, attributes, ToFiletime(status.m_ctime), ToFiletime(status.m_atime),
                      ToFiletime(status.m_mtime)))
        win32::ThrowLastError(m_path);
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
    auto read = [this](char* into, DWORD size, std::uint64_t, DWORD& got) {
        return ::ReadFile(HandleOf(m_fd), into, size, &got, nullptr) != 0;
    };
    return ReadUntilEnd(buffer, count, m_path, read);
}

std::uint32_t CFile::ReadAt(std::uint64_t offset, void* buffer, std::uint32_t count) const {
    if (m_fd < 0) ThrowNotOpen();
    // The offset goes with each call, so reads of other threads do not disturb it; the file
    // position moves, which is why every user of a shared file reads this way.
    auto readAt = [&](char* into, DWORD size, std::uint64_t done, DWORD& got) {
        OVERLAPPED at{};
        const std::uint64_t where = offset + done;
        at.Offset = static_cast<DWORD>(where & 0xFFFFFFFFu);
        at.OffsetHigh = static_cast<DWORD>(where >> 32);
        if (::ReadFile(HandleOf(m_fd), into, size, &got, &at)) return true;
        got = 0;  // a read at an offset reports the end of the file as a failure
        return ::GetLastError() == ERROR_HANDLE_EOF;
    };
    return ReadUntilEnd(buffer, count, m_path, readAt);
}

void CFile::StartWriteBack(std::uint64_t, std::uint64_t) noexcept {
    // Windows writes behind on its own; Flush waits for what is left.
}

bool CFile::WaitWriteBack(std::uint64_t, std::uint64_t) {
    if (m_fd < 0) ThrowNotOpen();
    return false;  // no wait for a part of a file: SyncData waits for all of it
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

// Windows offers no copy between two open files that leaves their positions to the caller: the
// caller copies through its buffer.
std::optional<std::uint64_t> CFile::CopyRangeTo(CFile& target, std::uint64_t, std::uint64_t) {
    if (m_fd < 0) ThrowNotOpen();
    if (target.m_fd < 0) target.ThrowNotOpen();
    return std::nullopt;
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

bool CFile::GetStatus(const std::string& path, CFileStatus& status) {
    if (path.empty()) return false;
    const auto name = win32::SystemPath(path);
    if (!name) return false;
    // The status of what the name leads to, as on POSIX: a link is followed, a dangling one is
    // no file. Attribute access passes every sharing mode.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    HANDLE handle = OpenToLookAt(*name, FILE_READ_ATTRIBUTES, true);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    if (known) {
        data.dwFileAttributes = info.dwFileAttributes;
        data.ftCreationTime = info.ftCreationTime;
        data.ftLastAccessTime = info.ftLastAccessTime;
        data.ftLastWriteTime = info.ftLastWriteTime;
        data.nFileSizeHigh = info.nFileSizeHigh;
        data.nFileSizeLow = info.nFileSizeLow;
    } else if (!::GetFileAttributesExW(name->c_str(), GetFileExInfoStandard, &data)) {  // a device
        return false;
    }
    status.m_ctime = FromFiletime(data.ftCreationTime);
    status.m_atime = FromFiletime(data.ftLastAccessTime);
    status.m_mtime = FromFiletime(data.ftLastWriteTime);
    status.m_size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    status.m_attribute =
        static_cast<std::uint8_t>(data.dwFileAttributes & (kStatusBits | FILE_ATTRIBUTE_DIRECTORY));
    status.m_szFullName = win32::Narrow(win32::AbsolutePath(path).value_or(L""));
    if (status.m_szFullName.empty()) status.m_szFullName = path;
    return true;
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
        HANDLE handle = OpenToLookAt(name, FILE_WRITE_ATTRIBUTES, false);
        if (handle == INVALID_HANDLE_VALUE) win32::ThrowLastError(path);
        const bool done = ::SetFileTime(handle, created ? &*created : nullptr,
                                        accessed ? &*accessed : nullptr, written ? &*written : nullptr) != 0;
        const DWORD error = ::GetLastError();
        ::CloseHandle(handle);
        if (!done) CFileException::ThrowOsError(win32::ErrnoFromError(error), path);
    }

    const DWORD wanted = (current & kKeptBits) | (status.m_attribute & kStatusBits);
    if (!ChangeAttributes(name, current & (kKeptBits | kStatusBits), wanted))
        win32::ThrowLastError(path);
}

void CFile::SetReadOnly(const std::string& path, bool readOnly) {
    const auto name = win32::SystemPath(path);
    if (!name) return;
    const DWORD current = ::GetFileAttributesW(name->c_str());
    if (current == INVALID_FILE_ATTRIBUTES) return;  // the open that follows reports it
    const DWORD settable = current & (kKeptBits | kStatusBits);
    const DWORD wanted =
        readOnly ? settable | FILE_ATTRIBUTE_READONLY : settable & ~FILE_ATTRIBUTE_READONLY;
    if (!ChangeAttributes(*name, settable, wanted)) win32::ThrowLastError(path);
}

bool CFile::GetIdentity(const std::string& path, FileIdentity& identity, Links links) {
    if (path.empty()) return false;
    const auto name = win32::SystemPath(path);
    if (!name) return false;
    HANDLE handle = OpenToLookAt(*name, FILE_READ_ATTRIBUTES, links == Links::follow);
    if (handle == INVALID_HANDLE_VALUE) return false;
    int error = 0;
    FileIdentity found = IdentityOf(handle, &error);
    ::CloseHandle(handle);
    if (error != 0) return false;
    identity = found;
    return true;
}

bool CFile::Remove(const std::string& path) {
    const std::wstring name = NameFor(path);
    const DWORD attributes = ::GetFileAttributesW(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return false;
        CFileException::ThrowOsError(win32::ErrnoFromError(error), path);
    }
    // A name, never a directory's contents; a link to a directory is a name too.
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        CFileException::ThrowOsError(EISDIR, path);
    const bool isDirectoryLink = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const bool removed = WithoutReadOnly(name, [&] {
        return isDirectoryLink ? ::RemoveDirectoryW(name.c_str()) != 0 : ::DeleteFileW(name.c_str()) != 0;
    });
    if (!removed) win32::ThrowLastError(path);
    return true;
}

void CFile::Rename(const std::string& from, const std::string& to) {
    const auto fromName = win32::SystemPath(from), toName = win32::SystemPath(to);
    if (!fromName || !toName) CFileException::ThrowOsError(ENOENT, to);
    // MoveFileExW replaces a link itself and never what it points at.
    auto move = [&] {
        // Written through: the new name is on the disk when the call returns.
        return ::MoveFileExW(fromName->c_str(), toName->c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    };
    if (move()) return;
    // It refuses to replace a read-only file, which POSIX allows. The attribute is lifted by name
    // (the target must not be open while it is replaced), and given back when the move still
    // fails; a file with other names keeps them, without the attribute.
    DWORD error = ::GetLastError();
    const DWORD attributes = ::GetFileAttributesW(toName->c_str());
    if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        ::SetFileAttributesW(toName->c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
        if (move()) return;
        error = ::GetLastError();
        ::SetFileAttributesW(toName->c_str(), attributes);
    }
    CFileException::ThrowOsError(win32::ErrnoFromError(error), to);
}

// The renames are written through, and a folder's names cannot be flushed without rights over
// the whole volume: the system keeps them.
void CFile::SyncFolder(const std::string&) {}

void CFile::SyncFolderOf(const std::string&) {}

void CFile::CheckMayReplace(const std::string& path) {
    // Only a folder's access rules decide here, and the replacement meets them itself: the
    // read-only attribute is the program's to lift, as it lifts it for an overwrite.
    const auto name = win32::SystemPath(path);
    if (!name) return;
    HANDLE handle = OpenToLookAt(*name, FILE_READ_ATTRIBUTES, false);
    if (handle == INVALID_HANDLE_VALUE) return;
    ::CloseHandle(handle);
}

std::string CFile::ResolveLinks(const std::string& path) {
    const auto name = win32::SystemPath(path);
    if (!name) return {};
    HANDLE handle = OpenToLookAt(*name, 0, true);
    if (handle == INVALID_HANDLE_VALUE) return {};
    std::vector<wchar_t> final(MAX_PATH);
    DWORD length = 0;
    for (;;) {
        length = ::GetFinalPathNameByHandleW(handle, final.data(), static_cast<DWORD>(final.size()),
                                             FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0 || length < final.size()) break;
        final.resize(length + 1);
    }
    ::CloseHandle(handle);
    if (length == 0) return {};
    std::wstring resolved(final.data(), length);
    if (resolved.rfind(L"\\\\?\\UNC\\", 0) == 0) {
        resolved = L"\\\\" + resolved.substr(8);
    } else if (resolved.rfind(L"\\\\?\\", 0) == 0) {
        resolved = resolved.substr(4);
    }
    return win32::Narrow(resolved);
}

// Windows keeps no folder of made-up files among the ones a user can name: its devices (NUL,
// CON) are names, which the split refuses by name, and are no regular files anyway.
bool CFile::IsSystemFolder(const std::string&) { return false; }

// Windows cannot flush a whole volume without administrator rights: each file is synced by its
// own FlushFileBuffers.
FileSystemSync::FileSystemSync(const std::string&) noexcept {}

FileSystemSync::~FileSystemSync() = default;

bool FileSystemSync::Sync() noexcept { return false; }

bool CFile::LinksAreTheUsersOwn(const std::string&) { return true; }

bool CFile::OwnedByAnotherUser(const FileIdentity&) { return false; }

}  // namespace vorel
