// The plain system calls behind the POSIX file service.
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/posix/SysCalls.h"

namespace vorel::sys {
namespace {

// errno is looked at only after a failure, since a successful open may leave an old EINTR in it.
// mode counts only when flags can create a file.
int OpenRetrying(const char* path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Links are followed. The mask is only a request: where the file system keeps no creation time the
// call still succeeds, so stx_mask must be checked for STATX_BTIME before stx_btime is used.
int StatWithBirth(const char* path, struct statx* info) {
    const unsigned mask =
        STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME;
    return ::statx(AT_FDCWD, path, 0, mask, info);
}

int SetTimesByName(const char* path, const struct timespec times[2]) {
    return ::utimensat(AT_FDCWD, path, times, 0);
}

int StatOfName(const char* path, struct statx* info) {
    const unsigned mask = STATX_TYPE | STATX_MODE | STATX_UID | STATX_INO | STATX_SIZE |
                          STATX_MTIME | STATX_CTIME | STATX_NLINK | STATX_BLOCKS;
    return ::statx(AT_FDCWD, path, AT_SYMLINK_NOFOLLOW, mask, info);
}

// A blocking request goes back to waiting after a signal. With LOCK_NB a lock held elsewhere fails
// with EWOULDBLOCK, which ends the loop at once.
int FlockRetrying(int fd, int operation) {
    int result;
    do {
        result = ::flock(fd, operation);
    } while (result != 0 && errno == EINTR);
    return result;
}

// Only EINTR is tried again. An EIO must reach the caller, because a second fsync on Linux can
// succeed although the data of the first was lost.
int FSyncRetrying(int fd) {
    int result;
    do {
        result = ::fsync(fd);
    } while (result != 0 && errno == EINTR);
    return result;
}

int FDataSyncRetrying(int fd) {
    int result;
    do {
        result = ::fdatasync(fd);
    } while (result != 0 && errno == EINTR);
    return result;
}

int SyncFsRetrying(int fd) {
    int result;
    do {
        result = ::syncfs(fd);
    } while (result != 0 && errno == EINTR);
    return result;
}

// Plain access() would check with the real user and group; AT_EACCESS checks with the ids that a
// later open uses.
int AccessAsEffectiveUser(const char* path, int mode) {
    return ::faccessat(AT_FDCWD, path, mode, AT_EACCESS);
}

int StartWriteBackOf(int fd, off_t offset, off_t count) {
    return ::sync_file_range(fd, offset, count, SYNC_FILE_RANGE_WRITE);
}

// Neither file metadata nor the disk's own cache is flushed, so this does not replace
// FDataSyncRetrying where data must survive a power cut. A count of 0 means up to the end of the
// file.
int WaitWriteBackOf(int fd, off_t offset, off_t count) {
    int result;
    do {
        result = ::sync_file_range(fd, offset, count,
                                   SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
    } while (result != 0 && errno == EINTR);
    return result;
}

// The null output offset makes the kernel use and advance fdOut's position, while fdIn's stays put
// when offsetIn is given. Fewer than count bytes may be copied, so callers go by the result.
ssize_t CopyToPosition(int fdIn, off_t* offsetIn, int fdOut, size_t count) {
    return ::copy_file_range(fdIn, offsetIn, fdOut, nullptr, count, 0);
}

// With O_PATH, O_NOFOLLOW yields a descriptor of the link itself; without it, opening a link would
// fail with ELOOP.
int HoldName(const char* path) {
    return OpenRetrying(path, O_PATH | O_NOFOLLOW | O_CLOEXEC, 0);
}

int AnyThreadStarts() { return 0; }

int CreateUniqueRetrying(char* pathTemplate, int flags) {
    int fd;
    do {
        fd = ::mkostemp(pathTemplate, flags);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

}  // namespace

// The entries must keep the order of the members in SysCalls, and one left out would be a null
// pointer. Entries that name a system function directly hand EINTR to the caller.
const SysCalls kPosixCalls = {
    .open = OpenRetrying,
    .read = ::read,
    .pread = ::pread,
    .write = ::write,
    .seek = ::lseek,
    .close = ::close,
    .stat = StatWithBirth,
    .fstat = ::fstat,
    .chmod = ::chmod,
    .setTimes = SetTimesByName,
    .linkStat = StatOfName,
    .fstatfs = ::fstatfs,
    .fchmod = ::fchmod,
    .futimens = ::futimens,
    .fsync = FSyncRetrying,
    .fdatasync = FDataSyncRetrying,
    .syncFs = SyncFsRetrying,
    .flock = FlockRetrying,
    .unlink = ::unlink,
    .rename = ::rename,
    .access = AccessAsEffectiveUser,
    .realpath = ::realpath,
    .startWriteBack = StartWriteBackOf,
    .waitWriteBack = WaitWriteBackOf,
    .copyFileRange = CopyToPosition,
    .statFs = ::statvfs,
    .hold = HoldName,
    .threadStart = AnyThreadStarts,
    .createUnique = CreateUniqueRetrying,
};

}  // namespace vorel::sys
