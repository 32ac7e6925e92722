#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/NameLock.h"
#include "platform/posix/SysCalls.h"

namespace vorel {

namespace {

// Whether path is a folder (not a link to one) of this user's that no one else may write to.
bool OwnPrivateFolder(const std::string& path) {
    struct statx found {};
    return sys::LinkStat(path.c_str(), &found) == 0 && S_ISDIR(found.stx_mode) && found.stx_uid == ::geteuid() &&
           (found.stx_mode & 077) == 0;
}

}  // namespace

std::string NameLock::LockFolder(const std::string& temporary, const char* runtimeDir) {
    const std::string own = temporary + "/vorel-" + std::to_string(::geteuid());
    if (::mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) return {};
    if (OwnPrivateFolder(own)) return own;
    if (runtimeDir != nullptr && runtimeDir[0] == '/' && OwnPrivateFolder(runtimeDir)) return std::string(runtimeDir) + "/vorel";
    return {};
}

NameLock::Outcome NameLock::TryTake(const std::string& name) {
    Release();
    // Not TMPDIR: two programs of one user may be started with different ones, and must still
    // meet here. In a folder of the user's own that only the user can write to, so that no one
    // else can put a file at a lock's name; when another took that folder's name first, in
    // XDG_RUNTIME_DIR (a session's own: not every program of the user meets there).
    std::string folder = LockFolder("/tmp", std::getenv("XDG_RUNTIME_DIR"));
    if (folder.empty()) return Outcome::unguarded;
    if (folder.ends_with("/vorel") && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return Outcome::unguarded;
    if (!OwnPrivateFolder(folder)) return Outcome::unguarded;
    const std::string path = folder + "/" + name;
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
