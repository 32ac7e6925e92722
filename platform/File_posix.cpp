#include <fcntl.h>
#include <limits.h>
#include <linux/magic.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/File.h"
#include "platform/posix/SysCalls.h"

namespace vorel {
namespace {

FileTime FromStatx(const struct statx_timestamp& t) {
    return {static_cast<std::int64_t>(t.tv_sec), static_cast<std::int32_t>(t.tv_nsec), true};
}

struct timespec ToTimespec(const FileTime& t) {
    struct timespec result {};
    if (!t.known) {
        result.tv_nsec = UTIME_OMIT;
        return result;
    }
    result.tv_sec = static_cast<time_t>(t.seconds);
    result.tv_nsec = t.nanoseconds;
    return result;
}

// The process's umask, read where the system shows it (Linux's /proc/self/status), since asking
// umask(2) changes it for every thread at once. Where it cannot be read, group and others get
// nothing.
mode_t CreationMask() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (!line.starts_with("Umask:")) continue;
        std::string_view digits = std::string_view(line).substr(6);
        while (digits.starts_with('\t') || digits.starts_with(' ')) digits.remove_prefix(1);
        unsigned value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value, 8);
        if (error == std::errc{} && value <= 0777) return static_cast<mode_t>(value);
    }
    return S_IRWXG | S_IRWXO;
}

std::string AbsolutePath(const std::string& path) {
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    return error ? path : absolute.lexically_normal().string();
}

FileTime FromTimespec(const struct timespec& t) {
    return {static_cast<std::int64_t>(t.tv_sec), static_cast<std::int32_t>(t.tv_nsec), true};
}

FileIdentity::Kind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileIdentity::regular;
    if (S_ISDIR(mode)) return FileIdentity::directory;
    if (S_ISLNK(mode)) return FileIdentity::symbolicLink;
    return FileIdentity::other;
}

constexpr mode_t kAllWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

// Whether a failed change of a file's bits says that its file system has no such change (FUSE
// FAT answers ENOSYS): its files keep the bits it gives them, and a split there goes on.
bool KeepsNoModes(int error) { return error == ENOSYS; }

// Read-only means nobody may write; writable gives the owner write permission back.
mode_t WithReadOnly(mode_t mode, bool readOnly) {
    if (readOnly) return mode & ~kAllWriteBits;
    return (mode & S_IWUSR) == 0 ? mode | S_IWUSR : mode;
}

void ChangeMode(const std::string& path, mode_t mode, mode_t wanted) {
    if (wanted != mode && sys::Chmod(path.c_str(), wanted) != 0)
        CFileException::ThrowOsError(errno, path);
}

// Reads into buffer until count bytes are in or the file ends. Each readSome(into, size, done)
// reads as read(2) does, at most size bytes into into, done bytes having come before them. An
// interrupted call is made again; any other failure throws, naming path.
template <typename ReadSome>
std::uint32_t ReadUntilEnd(void* buffer, std::uint32_t count, const std::string& path,
                           ReadSome readSome) {
    auto* bytes = static_cast<char*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        const ssize_t got = readSome(bytes + done, count - done, done);
        if (got < 0) {
            if (errno == EINTR) continue;
            CFileException::ThrowOsError(errno, path);
        }
        if (got == 0) break;  // end of file
        done += static_cast<std::uint32_t>(got);
    }
    return done;
}

}  // namespace

CFile::~CFile() { Abort(); }

void CFile::Open(const std::string& path, unsigned openFlags) {
    Abort();
    m_path = path;

    int flags = O_CLOEXEC;
    if (openFlags & modeReadWrite) {
        flags |= O_RDWR;
    } else if (openFlags & modeWrite) {
        flags |= O_WRONLY;
    } else {
        flags |= O_RDONLY;
    }
    if (openFlags & modeCreate) {
        flags |= O_CREAT;
        if (!(openFlags & modeNoTruncate)) flags |= O_TRUNC;
    }
    // Sharing modes have no meaning here: every file is shared with everybody.
    m_fd = sys::Open(path.c_str(), flags, 0666);
    if (m_fd < 0) CFileException::ThrowOsError(errno, path);
}

void CFile::OpenToRead(const std::string& path) {
    Abort();
    m_path = path;
    m_fd = sys::Open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0);
    if (m_fd < 0) CFileException::ThrowOsError(errno, path);
}

void CFile::CreateNew(const std::string& path, std::uint32_t permissions) {
    Abort();
    m_path = path;
    m_fd = sys::Open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     static_cast<mode_t>(permissions & 07777));
    if (m_fd < 0) CFileException::ThrowOsError(errno, path);
}

std::string CFile::CreateUnique(const std::string& prefix, std::uint32_t permissions) {
    Abort();
    std::string name = prefix + "XXXXXX";
    m_fd = sys::CreateUnique(name.data(), O_CLOEXEC);
    if (m_fd < 0) CFileException::ThrowOsError(errno, prefix);
    m_path = name;
    // The file starts private to its owner: it gets the bits asked for, less the umask, as a
    // file made by CreateNew would.
    const mode_t wanted = static_cast<mode_t>(permissions & 07777) & ~CreationMask();
    if (wanted != (S_IRUSR | S_IWUSR) && sys::FChmod(static_cast<int>(m_fd), wanted) != 0 &&
        !KeepsNoModes(errno)) {
        const int error = errno;
        Abort();
        sys::Unlink(name.c_str());
        CFileException::ThrowOsError(error, prefix);
    }
    return name;
}

FileIdentity CFile::Identity() const {
    if (m_fd < 0) ThrowNotOpen();
    struct stat info {};
    if (sys::FStat(m_fd, &info) != 0) CFileException::ThrowOsError(errno, m_path);
    FileIdentity identity;
    identity.kind = KindOf(info.st_mode);
    identity.device = static_cast<std::uint64_t>(info.st_dev);
    identity.inode = static_cast<std::uint64_t>(info.st_ino);
    identity.permissions = info.st_mode & 07777;
    identity.owner = info.st_uid;
    identity.size = static_cast<std::uint64_t>(info.st_size);
    identity.modified = FromTimespec(info.st_mtim);
    identity.changed = FromTimespec(info.st_ctim);
    struct statfs where {};
    if (sys::FStatFs(m_fd, &where) != 0) CFileException::ThrowOsError(errno, m_path);
    identity.generated = where.f_type == PROC_SUPER_MAGIC || where.f_type == SYSFS_MAGIC;
    return identity;
}

bool CFile::TryLock() {
    if (m_fd < 0) ThrowNotOpen();
    if (sys::Flock(m_fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EWOULDBLOCK) return false;
    // A file system without locks (some network and FUSE ones) guards nothing, but must not
    // keep its files from being split.
    if (errno == ENOLCK || errno == EOPNOTSUPP || errno == EINVAL) return true;
    CFileException::ThrowOsError(errno, m_path);
}

void CFile::Flush() {
    if (m_fd < 0) ThrowNotOpen();
    if (sys::FSync(m_fd) != 0) CFileException::ThrowOsError(errno, m_path);
}

void CFile::SyncData() {
    if (m_fd < 0) ThrowNotOpen();
    if (sys::FDataSync(m_fd) != 0) CFileException::ThrowOsError(errno, m_path);
}

void CFile::SetStatus(const CFileStatus& status) {
    if (m_fd < 0) ThrowNotOpen();
    if (status.m_atime.known || status.m_mtime.known) {
        const struct timespec times[2] = {ToTimespec(status.m_atime), ToTimespec(status.m_mtime)};
        if (sys::FSetTimes(m_fd, times) != 0) CFileException::ThrowOsError(errno, m_path);
    }
    struct stat info {};
    if (sys::FStat(m_fd, &info) != 0) CFileException::ThrowOsError(errno, m_path);
    const mode_t mode = info.st_mode & 07777;
    const mode_t wanted = WithReadOnly(mode, (status.m_attribute & readOnly) != 0);
    if (wanted != mode && sys::FChmod(m_fd, wanted) != 0 && !KeepsNoModes(errno))
        CFileException::ThrowOsError(errno, m_path);
}

void CFile::ThrowNotOpen() const {
    throw CFileException(CFileException::invalidFile, EBADF, m_path);
}

std::uint64_t CFile::GetLength() const {
    if (m_fd < 0) ThrowNotOpen();
    struct stat info {};
    if (sys::FStat(m_fd, &info) != 0) CFileException::ThrowOsError(errno, m_path);
    return static_cast<std::uint64_t>(info.st_size);
}

std::uint64_t CFile::Seek(std::int64_t offset, SeekPosition from) {
    if (m_fd < 0) ThrowNotOpen();
    const int whence = from == begin ? SEEK_SET : from == current ? SEEK_CUR : SEEK_END;
    const off_t position = sys::Seek(m_fd, static_cast<off_t>(offset), whence);
    if (position < 0) {
        const int error = errno;
        throw CFileException(error == EINVAL ? CFileException::badSeek
                                             : CFileException::CauseFromErrno(error),
                             error, m_path);
    }
    return static_cast<std::uint64_t>(position);
}

std::uint64_t CFile::SeekToEnd() { return Seek(0, end); }

std::uint32_t CFile::Read(void* buffer, std::uint32_t count) {
    if (m_fd < 0) ThrowNotOpen();
    auto read = [this](char* into, std::uint32_t size, std::uint64_t) {
        return sys::Read(m_fd, into, size);
    };
    return ReadUntilEnd(buffer, count, m_path, read);
}

std::uint32_t CFile::ReadAt(std::uint64_t offset, void* buffer, std::uint32_t count) const {
    if (m_fd < 0) ThrowNotOpen();
    auto readAt = [&](char* into, std::uint32_t size, std::uint64_t done) {
        return sys::PRead(m_fd, into, size, static_cast<off_t>(offset + done));
    };
    return ReadUntilEnd(buffer, count, m_path, readAt);
}

void CFile::Write(const void* buffer, std::uint32_t count) {
    if (m_fd < 0) ThrowNotOpen();
    const auto* bytes = static_cast<const char*>(buffer);
    std::uint32_t done = 0;
    while (done < count) {
        const ssize_t put = sys::Write(m_fd, bytes + done, count - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            CFileException::ThrowOsError(errno, m_path);
        }
        if (put == 0) CFileException::ThrowOsError(ENOSPC, m_path);
        done += static_cast<std::uint32_t>(put);
    }
}

void CFile::StartWriteBack(std::uint64_t offset, std::uint64_t count) noexcept {
    if (m_fd >= 0) sys::StartWriteBack(m_fd, static_cast<off_t>(offset), static_cast<off_t>(count));
}

bool CFile::WaitWriteBack(std::uint64_t offset, std::uint64_t count) {
    if (m_fd < 0) ThrowNotOpen();
    if (sys::WaitWriteBack(m_fd, static_cast<off_t>(offset), static_cast<off_t>(count)) == 0) return true;
    const int error = errno;
    // A system without the call, or a file it cannot write back by parts.
    if (error == ENOSYS || error == EINVAL || error == EOPNOTSUPP || error == ESPIPE) return false;
    CFileException::ThrowOsError(error, m_path);
}

std::optional<std::uint64_t> CFile::CopyRangeTo(CFile& target, std::uint64_t offset,
                                                std::uint64_t count) {
    if (m_fd < 0) ThrowNotOpen();
    if (target.m_fd < 0) target.ThrowNotOpen();
    auto position = static_cast<off_t>(offset);
    for (;;) {
        const ssize_t copied = sys::CopyFileRange(m_fd, &position, target.m_fd,
                                                  static_cast<size_t>(count));
        if (copied >= 0) return static_cast<std::uint64_t>(copied);
        const int error = errno;
        switch (error) {
        case EINTR:
            continue;
        // Another file system, a kernel without the call, or files it cannot copy between.
        case EXDEV:
        case EINVAL:
        case ENOSYS:
        case EOPNOTSUPP:
            return std::nullopt;
        // The target could not take the bytes.
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
        case EROFS:
            CFileException::ThrowOsError(error, target.m_path);
        default:
            CFileException::ThrowOsError(error, m_path);
        }
    }
}

void CFile::Close() {
    if (m_fd < 0) return;
    const int fd = m_fd;
    m_fd = -1;
    if (sys::Close(fd) != 0 && errno != EINTR) CFileException::ThrowOsError(errno, m_path);
}

void CFile::Abort() noexcept {
    if (m_fd < 0) return;
    sys::Close(m_fd);
    m_fd = -1;
}

bool CFile::GetStatus(const std::string& path, CFileStatus& status) {
    struct statx info {};
    if (path.empty() || sys::Stat(path.c_str(), &info) != 0) return false;
    status.m_mtime = FromStatx(info.stx_mtime);
    status.m_atime = FromStatx(info.stx_atime);
    status.m_ctime = (info.stx_mask & STATX_BTIME) != 0 ? FromStatx(info.stx_btime) : FileTime{};
    status.m_size = info.stx_size;
    status.m_attribute = normal;
    if ((info.stx_mode & S_IWUSR) == 0) status.m_attribute |= readOnly;
    if (S_ISDIR(info.stx_mode)) status.m_attribute |= directory;
    status.m_szFullName = AbsolutePath(path);
    return true;
}

void CFile::SetStatus(const std::string& path, const CFileStatus& status) {
    struct statx info {};
    if (sys::Stat(path.c_str(), &info) != 0) CFileException::ThrowOsError(errno, path);

    if (status.m_atime.known || status.m_mtime.known) {
        const struct timespec times[2] = {ToTimespec(status.m_atime), ToTimespec(status.m_mtime)};
        if (sys::SetTimes(path.c_str(), times) != 0) CFileException::ThrowOsError(errno, path);
    }

    const mode_t mode = info.stx_mode & 07777;
    ChangeMode(path, mode, WithReadOnly(mode, (status.m_attribute & readOnly) != 0));
}

void CFile::SetReadOnly(const std::string& path, bool readOnly) {
    struct statx info {};
    if (sys::Stat(path.c_str(), &info) != 0) return;  // the open that follows reports it
    const mode_t mode = info.stx_mode & 07777;
    ChangeMode(path, mode, WithReadOnly(mode, readOnly));
}

bool CFile::GetIdentity(const std::string& path, FileIdentity& identity, Links links) {
    if (path.empty()) return false;
    struct statx info {};
    const int result = links == Links::follow ? sys::Stat(path.c_str(), &info)
                                              : sys::LinkStat(path.c_str(), &info);
    if (result != 0) return false;
    identity.kind = KindOf(info.stx_mode);
    identity.device = makedev(info.stx_dev_major, info.stx_dev_minor);
    identity.inode = info.stx_ino;
    identity.permissions = info.stx_mode & 07777;
    identity.owner = info.stx_uid;
    identity.size = info.stx_size;
    identity.modified = FromStatx(info.stx_mtime);
    identity.changed = FromStatx(info.stx_ctime);
    identity.generated = false;
    return true;
}

bool CFile::Remove(const std::string& path) {
    if (sys::Unlink(path.c_str()) == 0) return true;
    if (errno == ENOENT) return false;
    CFileException::ThrowOsError(errno, path);
}

void CFile::Rename(const std::string& from, const std::string& to) {
    if (sys::Rename(from.c_str(), to.c_str()) != 0) CFileException::ThrowOsError(errno, to);
}

void CFile::SyncFolder(const std::string& dir) {
    const std::string name = dir.empty() ? std::string(".") : dir;
    const int fd = sys::Open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) {
        // A folder that may be written but not read cannot be opened to sync it; its names
        // reach the disk when the system writes them on its own.
        if (errno == EACCES) return;
        CFileException::ThrowOsError(errno, name);
    }
    const int synced = sys::FSync(fd);
    const int error = errno;
    sys::Close(fd);
    // EINVAL: a file system that keeps no folder to sync (some network and FUSE ones).
    if (synced != 0 && error != EINVAL) CFileException::ThrowOsError(error, name);
}

namespace {

// Whether one sync of the file system that holds fd brings every file's data and name to the
// disk as each file's own sync would: so on the journalling file systems, whose sync commits the
// journal and flushes the disk's cache, on an overlay (it syncs the one beneath) and on tmpfs,
// which has no disk. Not through FUSE, where the kernel asks the program behind the mount for
// nothing, nor where the disk's cache may be left unflushed: there each file is synced.
bool WholeSyncReachesTheDisk(int fd) {
    struct statfs where {};
    if (sys::FStatFs(fd, &where) != 0) return false;
    switch (static_cast<std::uint32_t>(where.f_type)) {
        case EXT4_SUPER_MAGIC:
        case XFS_SUPER_MAGIC:
        case BTRFS_SUPER_MAGIC:
        case OVERLAYFS_SUPER_MAGIC:
        case TMPFS_MAGIC:
            return true;
        default:
            return false;
    }
}

}  // namespace

FileSystemSync::FileSystemSync(const std::string& dir) noexcept {
    const std::string name = dir.empty() ? std::string(".") : dir;
    // Opened now, so that a failed write of what comes later is reported however early the
    // system writes it back: each descriptor keeps its own mark of the errors it has seen.
    const int fd = sys::Open(name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC, 0);
    if (fd < 0) return;
    if (!WholeSyncReachesTheDisk(fd)) {
        sys::Close(fd);
        return;
    }
    m_fd = fd;
}

FileSystemSync::~FileSystemSync() {
    if (m_fd >= 0) sys::Close(static_cast<int>(m_fd));
}

namespace {

// Linux reports here the writes on the file system that failed only since 5.8; before, syncfs
// succeeded regardless, which must not pass for a durable file.
bool SyncFsReportsFailures() {
    static const bool reports = [] {
        struct utsname system {};
        if (::uname(&system) != 0) return false;
        unsigned major = 0, minor = 0;
        if (std::sscanf(system.release, "%u.%u", &major, &minor) != 2) return false;
        return major > 5 || (major == 5 && minor >= 8);
    }();
    return reports;
}

}  // namespace

bool FileSystemSync::Sync() noexcept {
    return m_fd >= 0 && SyncFsReportsFailures() && sys::SyncFs(static_cast<int>(m_fd)) == 0;
}

void CFile::SyncFolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return SyncFolder(".");
    SyncFolder(slash == 0 ? std::string("/") : path.substr(0, slash));
}

void CFile::CheckMayReplace(const std::string& path) {
    FileIdentity identity;
    if (!GetIdentity(path, identity, Links::dontFollow)) return;
    if (identity.kind == FileIdentity::symbolicLink) return;
    if (identity.owner == ::geteuid() || ::geteuid() == 0) return;  // its read-only bit could be lifted
    if ((identity.permissions & S_IWUSR) == 0) CFileException::ThrowOsError(EPERM, path);
    if (sys::Access(path.c_str(), W_OK) != 0) CFileException::ThrowOsError(errno, path);
}

namespace {

// The folder that holds path: "." for a bare name.
std::string FolderOf(const std::string& path) {
    std::size_t end = path.size();
    while (end > 0 && path[end - 1] != '/') --end;
    if (end == 0) return ".";
    while (end > 1 && path[end - 1] == '/') --end;
    return path.substr(0, end);
}

// The rule the system itself applies to links in sticky folders, and a little stricter:
// another user's link is never followed, wherever it lies.
bool MayFollow(const std::string& path, const FileIdentity& link) {
    if (CFile::OwnedByAnotherUser(link)) return false;
    FileIdentity folder;
    if (!CFile::GetIdentity(FolderOf(path), folder, CFile::Links::follow)) return false;
    const bool othersMayWrite = (folder.permissions & 022) != 0;
    const bool sticky = (folder.permissions & 01000) != 0;
    return !othersMayWrite || sticky;
}

}  // namespace

bool CFile::LinksAreTheUsersOwn(const std::string& path) {
    std::string at = path;
    for (int hop = 0; hop < 40; ++hop) {
        FileIdentity name;
        if (!GetIdentity(at, name, Links::dontFollow)) return true;  // a dangling link: refused later
        if (name.kind != FileIdentity::symbolicLink) return true;
        if (!MayFollow(at, name)) return false;
        std::error_code error;
        const std::filesystem::path next = std::filesystem::read_symlink(at, error);
        if (error) return false;
        at = next.is_absolute() ? next.string() : FolderOf(at) + "/" + next.string();
    }
    return false;
}

bool CFile::OwnedByAnotherUser(const FileIdentity& identity) { return identity.owner != ::geteuid(); }

std::string CFile::ResolveLinks(const std::string& path) {
    char resolved[PATH_MAX];
    if (sys::RealPath(path.c_str(), resolved) == nullptr) return {};
    return resolved;
}

bool CFile::IsSystemFolder(const std::string& dir) {
    if (ResolveLinks(dir) == "/dev") return true;
    try {
        CFile folder;
        folder.OpenToRead(dir);
        return folder.Identity().generated;
    } catch (const CFileException&) {
        return false;
    }
}

}  // namespace vorel
