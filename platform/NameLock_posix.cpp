#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/NameLock.h"
#include "platform/posix/SysCalls.h"

namespace vorel {

NameLock::Outcome NameLock::TryTake(const std::string& name) {
    Release();
    // Not TMPDIR: two programs of one user may be started with different ones, and must still
    // meet here. The user's number keeps other users' files of the same name apart.
    const std::string path = "/tmp/vorel-" + std::to_string(::geteuid()) + "-" + name;
    constexpr int kOpenFlags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
    // A holder removes the file when it lets go: a file opened just before that is no longer
    // the lock, and the name is tried again. Each turn needs another holder to come and go.
    for (int turn = 0; turn < 100; ++turn) {
        int fd = sys::Open(path.c_str(), kOpenFlags, 0);
        bool created = false;
        if (fd < 0 && errno == ENOENT) {
            fd = sys::Open(path.c_str(), kOpenFlags | O_CREAT | O_EXCL, 0600);
            if (fd < 0 && errno == EEXIST) continue;
            created = fd >= 0;
        }
        if (fd < 0) return Outcome::unguarded;
        struct stat opened {};
        // Only a file of this user's is a lock: another user could hold one made to stop us.
        if (sys::FStat(fd, &opened) != 0 || !S_ISREG(opened.st_mode) || opened.st_uid != ::geteuid()) {
            sys::Close(fd);
            return Outcome::unguarded;
        }
        if (sys::Flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int error = errno;
            // A file made here that cannot be locked is no lock for anyone: it goes again.
            if (created && error != EWOULDBLOCK) sys::Unlink(path.c_str());
            sys::Close(fd);
            return error == EWOULDBLOCK ? Outcome::inUse : Outcome::unguarded;
        }
        struct statx named {};
        if (sys::LinkStat(path.c_str(), &named) == 0 && named.stx_ino == opened.st_ino &&
            makedev(named.stx_dev_major, named.stx_dev_minor) == opened.st_dev) {
            m_handle = fd;
            m_path = path;
            return Outcome::taken;
        }
        sys::Close(fd);
    }
    return Outcome::unguarded;
}

void NameLock::Release() noexcept {
    if (m_handle == -1) return;
    // Removed while still locked, so that whoever opened it meanwhile sees it is gone.
    sys::Unlink(m_path.c_str());
    sys::Close(static_cast<int>(m_handle));
    m_handle = -1;
    m_path.clear();
}

}  // namespace vorel
