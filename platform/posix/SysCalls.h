#pragma once
// The system calls the POSIX file service makes, as one table of plain function pointers.
// The programs link the table of the plain calls (SysCallTable_posix.cpp); the tests link a
// stand-in in its place that wraps the same calls, so that a test can make a chosen call fail.
// A new call is one member of SysCalls, one entry of kPosixCalls and one wrapper below; a
// stand-in that does not know it yet passes it through unchanged.
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <time.h>

namespace vorel::sys {

struct SysCalls {
    int (*open)(const char* path, int flags, mode_t mode);  // retried on EINTR
    ssize_t (*read)(int fd, void* buffer, size_t count);
    // A read at offset that leaves the file position alone; safe beside other threads' reads.
    ssize_t (*pread)(int fd, void* buffer, size_t count, off_t offset);
    ssize_t (*write)(int fd, const void* buffer, size_t count);
    off_t (*seek)(int fd, off_t offset, int whence);
    int (*close)(int fd);
    // The status by name, with the creation time where the file system records it.
    int (*stat)(const char* path, struct statx* info);
    int (*fstat)(int fd, struct stat* info);
    int (*chmod)(const char* path, mode_t mode);
    int (*setTimes)(const char* path, const struct timespec times[2]);
    // The status of the name itself: a symbolic link is not followed.
    int (*linkStat)(const char* path, struct statx* info);
    int (*fstatfs)(int fd, struct statfs* info);
    int (*fchmod)(int fd, mode_t mode);
    int (*futimens)(int fd, const struct timespec times[2]);
    int (*fsync)(int fd);      // retried on EINTR
    int (*fdatasync)(int fd);  // retried on EINTR
    // Writes everything of the file system that holds fd to the disk and waits for it (Linux's
    // syncfs); reports a write on it that failed since fd was opened or last synced this way.
    int (*syncFs)(int fd);
    int (*flock)(int fd, int operation);
    int (*unlink)(const char* path);
    int (*rename)(const char* from, const char* to);
    // Whether the effective user may access path as mode asks (W_OK...); links are followed.
    int (*access)(const char* path, int mode);
    // The path the links at path resolve to, into resolved (PATH_MAX bytes); null on failure.
    char* (*realpath)(const char* path, char* resolved);
    // Starts writing a range of an open file to the disk without waiting for it (Linux's
    // sync_file_range with SYNC_FILE_RANGE_WRITE).
    int (*startWriteBack)(int fd, off_t offset, off_t count);
    // Writes a range to the disk and waits for it, and for what was under way there before
    // (sync_file_range with WAIT_BEFORE, WRITE and WAIT_AFTER).
    int (*waitWriteBack)(int fd, off_t offset, off_t count);
    // copy_file_range from *offsetIn of fdIn (advanced by what was copied) to fdOut at its
    // own position.
    ssize_t (*copyFileRange)(int fdIn, off_t* offsetIn, int fdOut, size_t count);
    int (*statFs)(const char* path, struct statvfs* info);
    // Opens the name path itself, a link not followed, only to keep the file it names: no data
    // passes through the descriptor (Linux's O_PATH), and a removed file stays until it closes.
    int (*hold)(const char* path);
    // Asked before each thread the program starts: 0, or the error number the start is to fail
    // with as the system's would (EAGAIN: no thread to spare). The plain table always says 0,
    // for the system answers in the thread's constructor itself.
    int (*threadStart)();
    // Creates and opens, for reading and writing with mode 0600, a file that did not exist: the
    // path pathTemplate with its last six characters ("XXXXXX") replaced by letters and digits
    // that no name in its folder has, written back into pathTemplate (mkostemp). flags may add
    // O_CLOEXEC.
    int (*createUnique)(char* pathTemplate, int flags);
};

// The plain system calls, each reporting failure by -1 and errno as the system does.
extern const SysCalls kPosixCalls;

// The table the file service calls through. Not defined by the engine: the programs link
// vorel_system_calls (kPosixCalls itself), the tests their stand-in.
const SysCalls& Calls();

inline int Open(const char* path, int flags, mode_t mode) { return Calls().open(path, flags, mode); }
inline ssize_t Read(int fd, void* buffer, size_t count) { return Calls().read(fd, buffer, count); }
inline ssize_t Write(int fd, const void* buffer, size_t count) {
    return Calls().write(fd, buffer, count);
}
inline off_t Seek(int fd, off_t offset, int whence) { return Calls().seek(fd, offset, whence); }
inline int Close(int fd) { return Calls().close(fd); }
inline ssize_t PRead(int fd, void* buffer, size_t count, off_t offset) {
    return Calls().pread(fd, buffer, count, offset);
}
inline int Stat(const char* path, struct statx* info) { return Calls().stat(path, info); }
inline int FStat(int fd, struct stat* info) { return Calls().fstat(fd, info); }
inline int Chmod(const char* path, mode_t mode) { return Calls().chmod(path, mode); }
inline int SetTimes(const char* path, const struct timespec times[2]) {
    return Calls().setTimes(path, times);
}
inline int LinkStat(const char* path, struct statx* info) { return Calls().linkStat(path, info); }
inline int FStatFs(int fd, struct statfs* info) { return Calls().fstatfs(fd, info); }
inline int FChmod(int fd, mode_t mode) { return Calls().fchmod(fd, mode); }
inline int FSetTimes(int fd, const struct timespec times[2]) { return Calls().futimens(fd, times); }
inline int FSync(int fd) { return Calls().fsync(fd); }
inline int FDataSync(int fd) { return Calls().fdatasync(fd); }
inline int SyncFs(int fd) { return Calls().syncFs(fd); }
inline int Flock(int fd, int operation) { return Calls().flock(fd, operation); }
inline int Unlink(const char* path) { return Calls().unlink(path); }
inline int Rename(const char* from, const char* to) { return Calls().rename(from, to); }
inline int Access(const char* path, int mode) { return Calls().access(path, mode); }
inline char* RealPath(const char* path, char* resolved) { return Calls().realpath(path, resolved); }
inline int StartWriteBack(int fd, off_t offset, off_t count) { return Calls().startWriteBack(fd, offset, count); }
inline int WaitWriteBack(int fd, off_t offset, off_t count) { return Calls().waitWriteBack(fd, offset, count); }
inline ssize_t CopyFileRange(int fdIn, off_t* offsetIn, int fdOut, size_t count) {
    return Calls().copyFileRange(fdIn, offsetIn, fdOut, count);
}
inline int StatFs(const char* path, struct statvfs* info) { return Calls().statFs(path, info); }
inline int Hold(const char* path) { return Calls().hold(path); }
inline int ThreadStart() { return Calls().threadStart(); }
inline int CreateUnique(char* pathTemplate, int flags) { return Calls().createUnique(pathTemplate, flags); }

}  // namespace vorel::sys
