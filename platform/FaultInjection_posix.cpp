/*
 * Wraps POSIX file calls so that installed rules can fail, slow or alter them. Each wrapper asks
 * Consider for a verdict, by path or by the path remembered for its descriptor, then either sets
 * errno and returns -1 or makes the real call. Rules, counts and descriptor records live in one
 * Seam behind one mutex, which is released before any sleep or real system call. Open records a
 * descriptor's path, the later descriptor calls look it up, and Close forgets it.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <set>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/FaultInjection.h"
#include "platform/posix/SysCalls.h"

namespace vorel::fault {
namespace {

struct ArmedRule {
    Rule rule;
    int seen = 0;
    bool spent = false;
};

struct Seam {
    std::mutex lock;
    std::vector<ArmedRule> rules;
    // Indexed by the value of Op, so a new enumerator needs a larger array.
    std::array<int, 8> counts{};
    std::map<int, std::string> openPaths;  // fd -> the path it was opened with
    std::set<int> endedEarly;              // fds whose file a short read made end where it stopped
};

Seam& TheSeam() {
    static Seam seam;
    return seam;
}

// What the seam decided for one call.
struct Verdict {
    bool fail = false;
    int error = 0;
    bool shortRead = false;
    std::uint64_t fakeSize = 0;
    std::uint32_t delayMicroseconds = 0;
};

// Counts the call, then lets the first due rule decide it. A rule that is not yet due counts the
// call and passes it on, but a firing rule hides it from the rules behind it. With two Read rules
// of nth 1 and 2, call 1 fires the first, call 2 only raises the second's seen to 1, and call 3
// fires the second.
Verdict Decide(Op op, const std::string& path) {
    Seam& seam = TheSeam();
    std::lock_guard guard(seam.lock);
    ++seam.counts[static_cast<int>(op)];
    Verdict verdict;
    for (ArmedRule& armed : seam.rules) {
        if (armed.spent || armed.rule.op != op) continue;
        if (!armed.rule.pathContains.empty() &&
            path.find(armed.rule.pathContains) == std::string::npos) {
            continue;
        }
        if (++armed.seen < armed.rule.nth) continue;
        // A sticky rule stays armed: its seen remains at or above nth, so later matches fire too.
        if (!armed.rule.sticky) armed.spent = true;
        // One effect per rule, in this order of precedence: delay, short read, fake size, failure.
        if (armed.rule.delayMicroseconds != 0) {
            verdict.delayMicroseconds = armed.rule.delayMicroseconds;
        } else if (armed.rule.shortRead) {
            verdict.shortRead = true;
        } else if (armed.rule.fakeSize != 0) {
            verdict.fakeSize = armed.rule.fakeSize;
        } else {
            verdict.fail = true;
            verdict.error = armed.rule.error;
        }
        break;
    }
    return verdict;
}

Verdict Consider(Op op, const std::string& path) {
    Verdict verdict = Decide(op, path);
    // Outside the seam's lock, so that a slowed call holds up no other thread's calls.
    if (verdict.delayMicroseconds != 0)
        std::this_thread::sleep_for(std::chrono::microseconds(verdict.delayMicroseconds));
    return verdict;
}

// Returns a copy, since another thread may erase the entry once the lock is gone. An unknown
// descriptor gives an empty path, which only rules without pathContains match.
std::string PathOf(int fd) {
    Seam& seam = TheSeam();
    std::lock_guard guard(seam.lock);
    auto it = seam.openPaths.find(fd);
    return it == seam.openPaths.end() ? std::string() : it->second;
}

}  // namespace

void Install(const Rule& rule) {
    Seam& seam = TheSeam();
    std::lock_guard guard(seam.lock);
    seam.rules.push_back({rule});
}

// Descriptor records stay, because files may still be open: later rules can match them by path,
// and a file ended early stays ended until Close.
void Clear() {
    Seam& seam = TheSeam();
    std::lock_guard guard(seam.lock);
    seam.rules.clear();
    seam.counts.fill(0);
}

int CallCount(Op op) {
    Seam& seam = TheSeam();
    std::lock_guard guard(seam.lock);
    return seam.counts[static_cast<int>(op)];
}

}  // namespace vorel::fault

namespace vorel::sys {

using fault::Consider;
using fault::Op;
using fault::PathOf;

int Open(const char* path, int flags, mode_t mode) {
    auto verdict = Consider(Op::Open, path);
    if (verdict.fail) {
        errno = verdict.error;
        return -1;
    }
    int fd;
    do {
        fd = ::open(path, flags, mode);
    } while (fd < 0 && errno == EINTR);
    if (fd >= 0) {
        auto& seam = fault::TheSeam();
        std::lock_guard guard(seam.lock);
        // Assignment rather than insert, so a reused descriptor number takes the new path.
        seam.openPaths[fd] = path;
    }
    return fd;
}

ssize_t Read(int fd, void* buffer, size_t count) {
    auto verdict = Consider(Op::Read, PathOf(fd));
    if (verdict.fail) {
        errno = verdict.error;
        return -1;
    }
    auto& seam = fault::TheSeam();
    if (verdict.shortRead) {
        // A request for 4096 bytes reads at most 2048; from then on the descriptor reports end of
        // file.
        const ssize_t got = ::read(fd, buffer, count / 2);
        std::lock_guard guard(seam.lock);
        seam.endedEarly.insert(fd);
        return got;
    }
    {
        std::lock_guard guard(seam.lock);
        if (seam.endedEarly.count(fd) != 0) return 0;
    }
    return ::read(fd, buffer, count);
}

ssize_t Write(int fd, const void* buffer, size_t count) {
    auto verdict = Consider(Op::Write, PathOf(fd));
    if (verdict.fail) {
        errno = verdict.error;
        return -1;
    }
    return ::write(fd, buffer, count);
}

off_t Seek(int fd, off_t offset, int whence) {
    auto verdict = Consider(Op::Seek, PathOf(fd));
    if (verdict.fail) {
        errno = verdict.error;
        return -1;
    }
    return ::lseek(fd, offset, whence);
}

int Close(int fd) {
    auto verdict = Consider(Op::Close, PathOf(fd));
    {
        auto& seam = fault::TheSeam();
        std::lock_guard guard(seam.lock);
        // Forgotten before the real close: once that runs, another thread's Open may get the same
        // number, and erasing afterwards would drop its new record.
        seam.openPaths.erase(fd);
        seam.endedEarly.erase(fd);
    }
    // The descriptor is closed even when a failure is injected, so a test does not leak it.
    int result = ::close(fd);
    if (verdict.fail) {
        errno = verdict.error;
        return -1;
    }
    return result;
}

namespace {
// The fake size replaces only st_size, and only after a real success; a missing file still fails.
int FinishStat(int result, const fault::Verdict& verdict, struct stat* info) {
    if (result == 0 && verdict.fakeSize != 0) info->st_size = static_cast<off_t>(verdict.fakeSize);
    return result;
}
}  // namespace

int Stat(const char* path, struct statx* info) {
    auto verdict = Consider(Op::Stat, path);
    if (verdict.fail) {
        errno = verdict.error;
        return -1;
    }
    const unsigned mask =
        STATX_TYPE | STATX_MODE | STATX_SIZE | STATX_ATIME | STATX_MTIME | STATX_BTIME;
    const int result = ::statx(AT_FDCWD, path, 0, mask, info);
    if (result == 0 && verdict.fakeSize != 0) info->stx_size = verdict.fakeSize;
    return result;
}

int FStat(int fd, struct stat* info) {
    auto verdict = Consider(Op::Stat, PathOf(fd));
    if (verdict.fail) {
        errno = verdict.error;
        return -1;
    }
    return FinishStat(::fstat(fd, info), verdict, info);
}

int Chmod(const char* path, mode_t mode) {
    auto verdict = Consider(Op::Chmod, path);
    if (verdict.fail) {
        errno = verdict.error;
        return -1;
    }
    return ::chmod(path, mode);
}

int SetTimes(const char* path, const struct timespec times[2]) {
    auto verdict = Consider(Op::SetTimes, path);
    if (verdict.fail) {
        errno = verdict.error;
        return -1;
    }
    return ::utimensat(AT_FDCWD, path, times, 0);
}

}  // namespace vorel::sys
