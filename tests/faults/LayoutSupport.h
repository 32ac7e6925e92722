#pragma once
// Helpers for the tests of what lies beside a source: a runner of vorel-cli that can give it any
// standard input, a standard output nobody reads, and a time limit; a snapshot of a directory
// tree that never opens a FIFO or a device; and the restore a script does, read from its names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "faults/FaultSupport.h"
#include "fixtures/TempDir.h"
#include "platform/CodePage.h"

namespace vorel::testing {

struct CliRun {
    std::string stdinPath = "/dev/null";
    bool brokenStdout = false;  // standard output is a pipe whose reader has gone
    int timeoutSeconds = 60;    // then the program is killed: a hang shows as hung
};

struct TimedResult : CliResult {
    bool hung = false;
};

// A started vorel-cli: wait for it, or send it a signal meanwhile.
class CliProcess {
public:
    CliProcess(const std::filesystem::path& dir, const std::vector<std::string>& args,
               const CliRun& how = {}) {
        const std::string outPath = m_capture / "out";
        const std::string errPath = m_capture / "err";
        int pipeEnds[2] = {-1, -1};
        if (how.brokenStdout && ::pipe(pipeEnds) != 0) return;
        m_timeout = how.timeoutSeconds;
        const auto argv = detail::CliArgv(args, false);
        m_pid = ::fork();
        if (m_pid == 0) {
            const int in = ::open(how.stdinPath.c_str(), O_RDONLY | O_NONBLOCK);
            const int out = how.brokenStdout ? pipeEnds[1]
                                             : ::open(outPath.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
            const int err = ::open(errPath.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
            if (in < 0 || out < 0 || err < 0 || ::chdir(dir.c_str()) != 0) ::_exit(126);
            // The input is opened without blocking (a FIFO would wait for a writer); reads block again.
            ::fcntl(in, F_SETFL, ::fcntl(in, F_GETFL) & ~O_NONBLOCK);
            if (how.brokenStdout) ::close(pipeEnds[0]);
            ::dup2(in, 0);
            ::dup2(out, 1);
            ::dup2(err, 2);
            ::signal(SIGPIPE, SIG_DFL);  // as a shell starts it
            detail::Exec(argv);
        }
        if (how.brokenStdout) {
            ::close(pipeEnds[0]);  // nobody will read: the first write breaks the pipe
            ::close(pipeEnds[1]);
        }
    }
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;
    ~CliProcess() {
        if (m_pid > 0 && !m_collected) {
            ::kill(m_pid, SIGKILL);
            Wait();
        }
    }

    void Signal(int signal) const { ::kill(m_pid, signal); }

    TimedResult Wait() {
        TimedResult result;
        if (m_pid <= 0) return result;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(m_timeout);
        int status = 0;
        for (;;) {
            const pid_t done = ::waitpid(m_pid, &status, WNOHANG);
            if (done == m_pid) break;
            if (done < 0 && errno != EINTR) return result;
            if (std::chrono::steady_clock::now() > deadline && !result.hung) {
                result.hung = true;
                ::kill(m_pid, SIGKILL);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        m_collected = true;
        if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
        result.out = ReadFile(m_capture / "out");
        result.err = ReadFile(m_capture / "err");
        return result;
    }

private:
    TempDir m_capture;
    pid_t m_pid = -1;
    int m_timeout = 60;
    bool m_collected = false;
};

inline TimedResult RunCliWith(const std::filesystem::path& dir, const std::vector<std::string>& args,
                              const CliRun& how = {}) {
    CliProcess process(dir, args, how);
    return process.Wait();
}

// What an entry is, without opening anything but regular files: the type, the permission bits,
// and the size, a hash of the bytes and the last write time of a regular file, or the target of
// a link. Large files are described without their bytes.
inline std::string Describe(const std::filesystem::path& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return "<missing>";
    const std::string mode = " mode " + std::to_string(info.st_mode & 07777);
    if (S_ISLNK(info.st_mode)) {
        std::error_code ignored;
        return "link to " + std::filesystem::read_symlink(path, ignored).string();
    }
    if (S_ISDIR(info.st_mode)) return "directory" + mode;
    if (S_ISFIFO(info.st_mode)) return "fifo" + mode;
    if (S_ISSOCK(info.st_mode)) return "socket" + mode;
    if (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))
        return "device " + std::to_string(info.st_rdev) + mode;
    const std::string when = " written " + std::to_string(info.st_mtim.tv_sec) + "." +
                             std::to_string(info.st_mtim.tv_nsec);
    std::string bytes = "of " + std::to_string(info.st_size) + " bytes";
    if (info.st_size <= (16 << 20))
        bytes += " hashed " + std::to_string(std::hash<std::string>{}(ReadFile(path.string())));
    return "file " + bytes + mode + when;
}

// Every entry below dir, by its path relative to dir, described.
inline std::map<std::string, std::string> Snapshot(const std::filesystem::path& dir) {
    std::map<std::string, std::string> entries;
    std::error_code ignored;
    for (auto it = std::filesystem::recursive_directory_iterator(dir, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
        entries[it->path().lexically_relative(dir).string()] = Describe(it->path());
    }
    return entries;
}

// What a plain-named rejoin script restores, read from the names it copies: the file it makes,
// and the pieces it joins in their order. Empty when the script does not have the form.
struct ScriptRestore {
    std::string restoredName;
    std::vector<std::string> pieces;
};
inline std::optional<ScriptRestore> ReadScriptNames(const std::string& scriptPath) {
    const std::optional<std::string> text = FromCodePage932(ReadFile(scriptPath));
    if (!text || !text->starts_with("@echo off\r\n")) return std::nullopt;
    ScriptRestore restore;
    std::size_t at = 0;
    while (at < text->size()) {
        std::size_t end = text->find("\r\n", at);
        if (end == std::string::npos) return std::nullopt;
        const std::string line = text->substr(at, end - at);
        at = end + 2;
        if (!line.starts_with("copy /b ")) continue;
        const std::string operands = line.substr(8);
        const auto plus = operands.find('+');
        const auto space = operands.find(' ');
        if (restore.pieces.empty()) {
            if (space == std::string::npos) return std::nullopt;
            restore.pieces.push_back(operands.substr(0, space));
            restore.restoredName = operands.substr(space + 1);
        } else {
            if (plus == std::string::npos || operands.substr(0, plus) != restore.restoredName)
                return std::nullopt;
            restore.pieces.push_back(operands.substr(plus + 1));
        }
    }
    if (restore.pieces.empty()) return std::nullopt;
    return restore;
}

// The bytes the script in dir restores, joined from the pieces it names.
inline std::optional<std::string> RestoreByNames(const std::filesystem::path& dir,
                                                 const std::string& scriptName) {
    const auto restore = ReadScriptNames((dir / scriptName).string());
    if (!restore) return std::nullopt;
    std::string bytes;
    for (const std::string& piece : restore->pieces) {
        struct stat info {};
        if (::lstat((dir / piece).c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
        bytes += ReadFile((dir / piece).string());
    }
    return bytes;
}

}  // namespace vorel::testing
