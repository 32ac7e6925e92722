// The plain system calls behind the POSIX file service.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/SysCalls.h"

namespace vorel::sys {
namespace {

int OpenRetrying(const char* path, int flags, mode_t mode) {
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

int StatWithBirth(const char* path, struct statx* info) {
    const unsigned mask =
        STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME;
    return ::statx(AT_FDCWD, path, 0, mask, info);
}

int SetTimesByName(const char* path, const struct timespec times[2]) {
    return ::utimensat(AT_FDCWD, path, times, 0);
}

}  // namespace

const SysCalls kPosixCalls = {
    .open = OpenRetrying,
    .read = ::read,
    .write = ::write,
    .seek = ::lseek,
    .close = ::close,
    .stat = StatWithBirth,
    .fstat = ::fstat,
    .chmod = ::chmod,
    .setTimes = SetTimesByName,
};

}  // namespace vorel::sys
