#pragma once
// Helpers for the real-fault tests: running the built vorel-cli (also as an unprivileged user or
// on a terminal), a small tmpfs that fills up for real, and the texts a failure must show.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/TempDir.h"
#include "fixtures/Ci.h"
#include "fixtures/CliOutput.h"
#include "fixtures/Process.h"
#include "platform/File.h"

namespace vorel::testing {

// The user the permission tests drop to.
inline constexpr uid_t kNobodyUid = 65534;
inline constexpr gid_t kNobodyGid = 65534;

using CliResult = ProcessResult;  // exitStatus -1: did not exit normally (a crash shows here)

namespace detail {

// argv for the CLI with args, run as nobody through setpriv when asNobody.
inline std::vector<std::string> CliArgv(const std::vector<std::string>& args, bool asNobody) {
    std::vector<std::string> argv;
    if (asNobody) {
        argv = {"setpriv", "--reuid=" + std::to_string(kNobodyUid),
                "--regid=" + std::to_string(kNobodyGid), "--clear-groups", "--"};
    }
    argv.push_back(VOREL_CLI_PATH);
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

}  // namespace detail

// Runs vorel-cli with args in dir, standard input from /dev/null.
inline CliResult RunCli(const std::filesystem::path& dir, const std::vector<std::string>& args,
                        bool asNobody = false) {
    return RunProcess(detail::CliArgv(args, asNobody), {.dir = dir});
}

// Runs vorel-cli on a terminal of its own, so that it asks its question. When the question's
// prompt appears, atQuestion runs (the CLI waits meanwhile) and the answer is typed. Standard
// output and standard error both arrive through the terminal, in out.
inline CliResult RunCliOnTerminal(const std::filesystem::path& dir,
                                  const std::vector<std::string>& args,
                                  const std::function<void()>& atQuestion,
                                  const std::string& answer) {
    Process cli(detail::CliArgv(args, false), {.dir = dir, .terminal = Terminal::all});
    if (cli.ReadUntil("[y/N] ")) {
        atQuestion();
        cli.Type(answer + "\n");
    } else {
        cli.Signal(SIGKILL);  // a hang shows as a missing exit status
    }
    return cli.Wait();
}

// What a terminal showed, with the carriage returns it added to every line end taken out.
inline std::string WithoutCarriageReturns(const std::string& text) {
    std::string plain;
    for (char c : text)
        if (c != '\r') plain += c;
    return plain;
}

// A file name without its last extension: the title its pieces are named after.
inline std::string TitleOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// Whether text ends with part.
inline bool EndsWith(const std::string& text, const std::string& part) {
    return text.size() >= part.size() && text.compare(text.size() - part.size(), part.size(), part) == 0;
}

// What must not change about a source: its bytes, its mode and its last write time.
struct Fingerprint {
    std::string bytes;
    mode_t mode = 0;
    std::int64_t mtimeSeconds = 0;
    std::int64_t mtimeNanoseconds = 0;
    friend bool operator==(const Fingerprint&, const Fingerprint&) = default;
};
inline Fingerprint FingerprintOf(const std::string& path) {
    struct stat info {};
    Fingerprint print;
    if (::stat(path.c_str(), &info) != 0) return print;
    print.bytes = ReadFile(path);
    print.mode = info.st_mode;
    print.mtimeSeconds = info.st_mtim.tv_sec;
    print.mtimeNanoseconds = info.st_mtim.tv_nsec;
    return print;
}

// Why a test that needs root cannot run here, or empty.
inline std::string NotRootReason() {
    if (::geteuid() != 0) return "needs root (it mounts a tmpfs or drops to an unprivileged user)";
    return {};
}

// A tmpfs of a few pages mounted on a fresh directory for the life of the object, and
// unmounted (lazily, so that a file left open cannot keep it) however the test ends.
class Tmpfs {
public:
    explicit Tmpfs(std::uint64_t bytes) {
        m_point = m_holder.path() / "disk";
        std::filesystem::create_directory(m_point);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", m_point.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
            m_error = std::string("mount -t tmpfs failed: ") + std::strerror(errno);
        else
            m_mounted = true;
    }
    ~Tmpfs() {
        if (m_mounted) ::umount2(m_point.c_str(), MNT_DETACH);
    }
    Tmpfs(const Tmpfs&) = delete;
    Tmpfs& operator=(const Tmpfs&) = delete;

    const std::string& Error() const { return m_error; }
    const std::filesystem::path& path() const { return m_point; }
    std::string operator/(const std::string& name) const { return (m_point / name).string(); }

    std::uint64_t FreeBytes() const {
        struct statvfs info {};
        ::statvfs(m_point.c_str(), &info);
        return static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
    }
    // Takes all free room but keep bytes (rounded down to whole pages) with a file named filler.
    void FillLeaving(std::uint64_t keep) {
        const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
        const std::uint64_t free = FreeBytes();
        const std::uint64_t take = free > keep ? (free - keep) / page * page : 0;
        WriteFile(*this / "filler", std::string(take, 'f'));
    }
    void RemoveFiller() { std::filesystem::remove(m_point / "filler"); }

private:
    TempDir m_holder;
    std::filesystem::path m_point;
    bool m_mounted = false;
    std::string m_error;
};

}  // namespace vorel::testing

// Skips the test when it cannot run as root here; under CI=true that is a failure.
#define VOREL_REQUIRE_ROOT()                                                     \
    do {                                                                         \
        const std::string vorelNotRoot = ::vorel::testing::NotRootReason();      \
        if (!vorelNotRoot.empty()) {                                             \
            if (::vorel::testing::UnderCi()) FAIL() << vorelNotRoot;             \
            GTEST_SKIP() << vorelNotRoot;                                        \
        }                                                                        \
    } while (0)

// Mounts a tmpfs of bytes as name, or skips (fails under CI=true) when that is not possible.
#define VOREL_MOUNT_TMPFS(name, bytes)                                           \
    VOREL_REQUIRE_ROOT();                                                        \
    ::vorel::testing::Tmpfs name(bytes);                                         \
    if (!name.Error().empty()) {                                                 \
        if (::vorel::testing::UnderCi()) FAIL() << name.Error();                 \
        GTEST_SKIP() << name.Error();                                            \
    }
