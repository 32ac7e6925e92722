/*
 * Asks the system about the standard descriptors and moves raw bytes through them. The byte
 * functions bypass the buffers of std::cout and std::cin, so text still held in std::cout would
 * come out after bytes written here.
 */
#include "cli/Terminal.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <iostream>

#include "platform/File.h"

namespace vorel::cli {

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

bool StandardOutputIsTerminal() { return isatty(STDOUT_FILENO) == 1; }

bool StandardErrorIsTerminal() { return isatty(STDERR_FILENO) == 1; }

int StandardErrorColumns() {
    struct winsize size {};
    if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0) return 0;
    return size.ws_col;
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    // With argc 0 there is no program name to skip, and the list is empty.
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

std::ostream& StandardOutput() { return std::cout; }
std::ostream& StandardError() { return std::cerr; }
std::istream& StandardInput() { return std::cin; }

bool StandardOutputIsAClosedPipe() {
    // The writing end of a pipe without a reader polls as an error.
    struct pollfd out {STDOUT_FILENO, POLLOUT, 0};
    // The timeout of 0 makes this a look without a wait.
    return poll(&out, 1, 0) == 1 && (out.revents & POLLERR) != 0;
}

void EndAsOnAClosedPipe() {
    // An ignored SIGPIPE would make raise do nothing. Should the signal be blocked, _exit still
    // gives the status a shell reports for it.
    std::signal(SIGPIPE, SIG_DFL);
    std::raise(SIGPIPE);
    _exit(128 + SIGPIPE);
}

void WriteStandardOutputBytes(const void* bytes, std::size_t count) {
    const char* next = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t put = write(STDOUT_FILENO, next, count);
        if (put < 0 && errno == EINTR) continue;
        // A return of 0 sets no errno, so EIO stands in; without it the loop could spin.
        if (put <= 0) CFileException::ThrowOsError(put < 0 ? errno : EIO, language::Tr(kStandardOutputLabel));
        next += put;
        count -= static_cast<std::size_t>(put);
    }
}

std::optional<std::uint32_t> ReadStandardInputBytes(void* bytes, std::uint32_t count) {
    // One read, which may return less than count. Call with count above 0, or the 0 returned looks
    // like the end.
    const ssize_t got = read(STDIN_FILENO, bytes, count);
    if (got >= 0) return static_cast<std::uint32_t>(got);
    if (errno == EINTR) return std::nullopt;
    CFileException::ThrowOsError(errno, language::Tr(kStandardInputLabel));
}

}  // namespace vorel::cli
