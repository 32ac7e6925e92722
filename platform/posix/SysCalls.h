#pragma once
// The system calls the POSIX file service makes, each passing through the fault seam.
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

namespace vorel::sys {

int Open(const char* path, int flags, mode_t mode);
ssize_t Read(int fd, void* buffer, size_t count);
ssize_t Write(int fd, const void* buffer, size_t count);
off_t Seek(int fd, off_t offset, int whence);
int Close(int fd);
// The status by name, with the creation time where the file system records it.
int Stat(const char* path, struct statx* info);
int FStat(int fd, struct stat* info);
int Chmod(const char* path, mode_t mode);
int SetTimes(const char* path, const struct timespec times[2]);

}  // namespace vorel::sys
