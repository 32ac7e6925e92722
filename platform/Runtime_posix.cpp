/*
 * Implements the path, directory, account and standard-stream helpers with POSIX calls, treating a
 * path as plain bytes. The functions share no state, and a failed system call comes back as -1 or
 * an empty string, not as an exception.
 */
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>
#include <vector>

#include "platform/Runtime.h"

namespace vorel::crt {

void _splitpath(const std::string& path, std::string* drive, std::string* dir, std::string* fname,
                std::string* ext) {
    // '/' never occurs inside a multibyte character of the system encoding, so a byte search
    // respects every character.
    const auto slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = path.rfind('.');
    // A dot before nameStart belongs to a folder: in "/a.d/file" the dot is at 2 and the name
    // starts at 5, so ext is empty.
    const std::size_t extStart = dot == std::string::npos || dot < nameStart ? path.size() : dot;

    if (drive) drive->clear();
    if (dir) dir->assign(path, 0, nameStart);
    if (fname) fname->assign(path, nameStart, extStart - nameStart);
    if (ext) ext->assign(path, extStart, std::string::npos);
}

std::string _getcwd() {
    std::vector<char> buffer(256);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
        // Only ERANGE means the buffer was too small, so it grows 256, 512, 1024 and so on;
        // another error would repeat forever.
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
}

int _chdir(const std::string& path) { return ::chdir(path.c_str()) == 0 ? 0 : -1; }

int _mkdir(const std::string& path) { return ::mkdir(path.c_str(), 0700) == 0 ? 0 : -1; }

bool IsAbsolutePath(std::string_view path) { return !path.empty() && path.front() == '/'; }

bool IsPathSeparator(char c) { return c == '/'; }

char PathSeparator() { return '/'; }

bool PathFits(const std::string& path) {
    if (path.size() >= PATH_MAX) return false;  // PATH_MAX counts the terminating zero
    std::size_t start = 0;
    // With <=, a path ending in '/' gets one last empty component, which passes, and start then
    // moves past the end.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end - start > NAME_MAX) return false;
        start = end + 1;
    }
    return true;
}

bool ForbiddenInName(char) { return false; }

std::string HomeFromUserDatabase() {
    const long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 16384, '\0');
    passwd entry{};
    passwd* found = nullptr;
    // An account without an entry gives 0 with found null, so both are checked.
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || found == nullptr ||
        found->pw_dir == nullptr)
        return {};
    // pw_dir points into buffer, so the text is copied into the result before buffer goes away.
    return found->pw_dir;
}

void OpenClosedStandardStreams() noexcept {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lowest free number is fd itself: the ones below it are open by now.
        const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        // Where an earlier open failed, a lower number is still free and this descriptor lands
        // there, so it is closed.
        if (opened >= 0 && opened != fd) ::close(opened);
    }
}

}  // namespace vorel::crt
