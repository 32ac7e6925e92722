#pragma once
// Helpers for the tests of what lies beside a source: vorel-cli with any standard input, a
// standard output nobody reads, and a time limit; a snapshot of a directory
// tree that never opens a FIFO or a device.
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
#include "fixtures/ExpectedOutput.h"

namespace vorel::testing {

// vorel-cli (or program, a build of it) started in dir with args: standard input from /dev/null
// unless how says otherwise, and killed after a minute, so that a hang shows as hung.
class CliProcess : public Process {
public:
    CliProcess(const std::filesystem::path& dir, const std::vector<std::string>& args, ProcessOptions how = {},
               const std::string& program = VOREL_CLI_PATH)
        : Process(Argv(program, args), WithDir(dir, std::move(how))) {}

private:
    static std::vector<std::string> Argv(const std::string& program, const std::vector<std::string>& args) {
        std::vector<std::string> argv{program};
        argv.insert(argv.end(), args.begin(), args.end());
        return argv;
    }
    static ProcessOptions WithDir(const std::filesystem::path& dir, ProcessOptions how) {
        how.dir = dir;
        if (how.limit.count() == 0) how.limit = std::chrono::seconds(60);
        return how;
    }
};

inline ProcessResult RunCliWith(const std::filesystem::path& dir, const std::vector<std::string>& args,
                                const ProcessOptions& how = {}) {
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

}  // namespace vorel::testing
