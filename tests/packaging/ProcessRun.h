/*
 * Forks a child whose standard input, output and error are files in a temporary folder, polls
 * until it ends or a time limit passes, then reads both output files back. Files rather than pipes
 * mean a child that prints a lot cannot block on a full pipe while the parent merely waits. A
 * separate helper searches PATH, so that a test can ask whether a tool exists before running it.
 */
#pragma once
// Runs a program from an argument vector (no shell) and collects what it printed.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/TempDir.h"

namespace vorel::testing {

struct RunResult {
    int status = -1;  // the exit status; -1 when it did not end normally or in time
    std::string out;
    std::string err;
};

struct RunOptions {
    std::string dir;                           // empty: the test's own
    std::map<std::string, std::string> env;    // added to the test's environment
    std::string input;                         // standard input
    std::chrono::seconds limit{60};
};

inline RunResult RunProgram(const std::vector<std::string>& argv, const RunOptions& options = {}) {
    TempDir io;
    const std::string in = io / "in", out = io / "out", err = io / "err";
    WriteFile(in, options.input);
    RunResult result;
    const pid_t pid = ::fork();
    // A failed fork returns the defaults: status -1 and two empty texts.
    if (pid < 0) return result;
    if (pid == 0) {
        ::setpgid(0, 0);
        // The child leaves through _exit, so the test process's exit handlers and buffered output
        // are not run a second time. 126 means the folder could not be entered and 127 that the
        // program could not be started; the caller sees both as ordinary exit statuses.
        if (!options.dir.empty() && ::chdir(options.dir.c_str()) != 0) ::_exit(126);
        for (const auto& [name, value] : options.env) ::setenv(name.c_str(), value.c_str(), 1);
        const int fds[3] = {::open(in.c_str(), O_RDONLY),
                            ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600),
                            ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600)};
        for (int i = 0; i < 3; ++i) ::dup2(fds[i], i);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        // execvp reads up to a null pointer and looks args[0] up on PATH, so argv must hold at
        // least the program's name.
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    const auto end = std::chrono::steady_clock::now() + options.limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        // The child made itself the leader of a new process group, so the negative pid also kills
        // what it started in that group. The blocking wait then reaps it.
        if (std::chrono::steady_clock::now() > end) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            status = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A program ended by a signal has no exit status and keeps the default -1; one that calls
    // exit(3) gives 3.
    if (status != -1 && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    result.out = ReadFile(out);
    result.err = ReadFile(err);
    return result;
}

inline bool OnPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        // An empty entry, as in "/bin::/usr/bin", is skipped.
        if (!dir.empty() && ::access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
    }
    return false;
}

}  // namespace vorel::testing
