// vorel-cli.exe of the Windows build, run under Wine beside the Linux vorel-cli: the same sources
// must give the same files byte for byte, and a read-only source pieces that the command prompt
// joins back. The Makefile's test target names the exe in VOREL_WINDOWS_CLI.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/Ci.h"
#include "fixtures/Process.h"
#include "fixtures/TempDir.h"
#include "fixtures/WineCmd.h"

namespace vorel {
namespace {

namespace fs = std::filesystem;
using namespace vorel::testing;

// Why the comparison cannot run here, or empty when it can; the exe's path goes to *exe.
std::string MissingWindowsCli(std::string* exe) {
    const char* named = std::getenv("VOREL_WINDOWS_CLI");
    if (named == nullptr || *named == '\0') return "VOREL_WINDOWS_CLI is not set (make test sets it)";
    *exe = named;
    if (!fs::exists(*exe)) return *exe + " is missing (make windows builds it)";
    return WineCmd::MissingReason();
}

#define REQUIRE_WINDOWS_CLI(exe)                                                   \
    std::string exe;                                                               \
    do {                                                                           \
        const std::string vorelMissing = MissingWindowsCli(&exe);                  \
        if (!vorelMissing.empty()) {                                               \
            if (UnderCi() && std::getenv("VOREL_WINDOWS_CLI") != nullptr) FAIL() << vorelMissing; \
            GTEST_SKIP() << vorelMissing;                                          \
        }                                                                          \
        const std::string vorelPrefixError = WineCmd::EnsurePrefix();              \
        ASSERT_TRUE(vorelPrefixError.empty()) << vorelPrefixError;                 \
    } while (0)

struct Sample {
    const char* name;
    std::uint64_t size;
};

class WindowsCli : public ::testing::Test {
protected:
    // Lays the samples out twice, splits one set with each program, and expects the same files,
    // the same output and the same exit status.
    void ExpectSameSplit(const std::string& exe, const std::vector<Sample>& samples,
                         const std::vector<std::string>& options) {
        const fs::path linux = dir.path() / "linux", windows = dir.path() / "windows";
        fs::create_directories(linux);
        fs::create_directories(windows);
        std::vector<std::string> args = options;
        std::uint32_t seed = 1;
        for (const Sample& s : samples) {
            const std::string bytes = PatternBytes(s.size, seed++);
            WriteFile((linux / s.name).string(), bytes);
            WriteFile((windows / s.name).string(), bytes);
            args.push_back(s.name);
        }
        std::vector<std::string> linuxArgv{VOREL_CLI_PATH}, windowsArgv{"wine", exe};
        linuxArgv.insert(linuxArgv.end(), args.begin(), args.end());
        windowsArgv.insert(windowsArgv.end(), args.begin(), args.end());

        const auto fromLinux = WineCmd::RunCommand(linux, linuxArgv, dir.path() / "linux.out");
        const auto fromWindows = WineCmd::RunCommand(windows, windowsArgv, dir.path() / "windows.out");
        EXPECT_EQ(fromWindows.exitCode, fromLinux.exitCode);
        EXPECT_EQ(fromWindows.output, fromLinux.output);
        EXPECT_EQ(fromLinux.exitCode, 0) << fromLinux.output;

        const auto expected = Contents(linux), got = Contents(windows);
        for (const Sample& s : samples) {  // so that the comparison is never one of two empty splits
            const std::string name = s.name;
            const auto dot = name.rfind('.');
            EXPECT_TRUE(expected.count((dot == std::string::npos ? name : name.substr(0, dot)) + ".c02"))
                << name << " was not split";
        }
        std::vector<std::string> expectedNames, gotNames;
        for (const auto& [name, bytes] : expected) expectedNames.push_back(name);
        for (const auto& [name, bytes] : got) gotNames.push_back(name);
        ASSERT_EQ(gotNames, expectedNames);
        for (const auto& [name, bytes] : expected)
            EXPECT_TRUE(got.at(name) == bytes) << name << " differs";
    }

    TempDir dir;
};

TEST_F(WindowsCli, SplitsDataZipInThreePiecesAsTheLinuxProgramDoes) {
    REQUIRE_WINDOWS_CLI(exe);
    ExpectSameSplit(exe, {{"data.zip", 30}}, {"-s", "10"});
}

TEST_F(WindowsCli, SplitsHostileNamesAsTheLinuxProgramDoes) {
    REQUIRE_WINDOWS_CLI(exe);
    // The names of the hostile-name corpus that both systems can hold, in one run.
    ExpectSameSplit(exe,
                    {
                        {"報告 100%!&(表).txt", 25},      // quoted, %% doubled, delayed expansion off
                        {"a&copy nul pwned.txt&.zip", 25},  // operators that would run a command
                        {"x & type run.bat & y.bin", 25},
                        {"ソ", 25},                        // no extension, a trail byte 0x5C
                        {"ソ表能十予.bin", 25},
                        {"ポ榎怖芸.txt", 25},               // trail bytes 0x7C
                        {"タ運豹賛.dat", 25},               // trail bytes 0x5E
                        {"ソ%ポ!タ^.txt", 25},
                        {"ｶﾀｶﾅ.txt", 25},                 // half-width katakana, single bytes
                        {"a!PATH!b^c.zip", 25},
                        {"%~dp0.bin", 25},
                        {"%1.bin", 25},
                        {" lead.bin", 25},
                        {".hidden", 25},
                        {"a=b;c,d.bin", 25},
                        {"it's [a]{b} back`tick.bin", 25},
                        {"-dash.bin", 25},                 // after "--"
                        {"-s 10.bin", 25},
                        {"-", 25},
                        {"日本語の名前.bin", 25},          // switches to code page 932
                        {"café.bin", 25},                  // a UTF-8 script after chcp 65001
                        {"Präsentation.pptx", 25},
                        {"año 100%!.zip", 25},
                    },
                    {"-s", "10", "-y", "--"});
}

TEST_F(WindowsCli, WritesIntoAnotherFolderAsTheLinuxProgramDoes) {
    REQUIRE_WINDOWS_CLI(exe);
    std::map<std::string, std::string> made;
    for (const char* side : {"linux", "windows"}) {
        const fs::path work = dir.path() / side;
        fs::create_directories(work / "out");
        WriteFile((work / "src.bin").string(), PatternBytes(25));
        std::vector<std::string> argv{"wine", exe};
        if (std::string(side) == "linux") argv = {VOREL_CLI_PATH};
        for (const char* arg : {"-s", "10", "-d", "out", "src.bin"}) argv.push_back(arg);
        const auto run = WineCmd::RunCommand(work, argv, dir.path() / (std::string(side) + ".out"));
        EXPECT_EQ(run.exitCode, 0) << side << ": " << run.output;
        const auto entries = std::distance(fs::directory_iterator(work), fs::directory_iterator());
        EXPECT_EQ(entries, 2) << side << ": the source's folder was touched";
        for (const auto& [name, bytes] : Contents(work / "out")) made[std::string(side) + "/" + name] = bytes;
    }
    ASSERT_TRUE(made.count("linux/src.bat"));
    for (const auto& [name, bytes] : made) {
        if (name.rfind("linux/", 0) != 0) continue;
        const std::string other = "windows/" + name.substr(6);
        ASSERT_TRUE(made.count(other)) << other << " is missing";
        EXPECT_TRUE(made.at(other) == bytes) << other << " differs";
    }
    EXPECT_EQ(made.size() % 2, 0u);
}

TEST_F(WindowsCli, AReadOnlySourceGivesAWritableFirstPieceAndTheCommandPromptRestoresIt) {
    REQUIRE_WINDOWS_CLI(exe);
    const std::string source = dir / "photo.jpg";
    const std::string bytes = PatternBytes(25);
    WriteFile(source, bytes);
    const struct timespec times[2] = {{1'100'000'000, 0}, {1'000'000'000, 123'456'700}};
    ASSERT_EQ(::utimensat(AT_FDCWD, source.c_str(), times, 0), 0);
    ASSERT_EQ(::chmod(source.c_str(), 0444), 0);

    const auto run = WineCmd::RunCommand(dir.path(), {"wine", exe, "-s", "10", "photo.jpg"},
                                         fs::temp_directory_path() / (dir.path().filename().string() + ".out"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    for (const char* piece : {"photo.c00", "photo.c01", "photo.c02"}) {
        struct stat info {};
        ASSERT_EQ(::stat((dir / piece).c_str(), &info), 0) << piece;
        if (std::string(piece) == "photo.c00") {
            EXPECT_NE(info.st_mode & S_IWUSR, 0u) << piece;
        } else {
            EXPECT_EQ(info.st_mode & 0222, 0u) << piece;
        }
        EXPECT_EQ(info.st_mtim.tv_sec, times[1].tv_sec) << piece;
        EXPECT_EQ(info.st_mtim.tv_nsec, times[1].tv_nsec) << piece;
        EXPECT_EQ(info.st_atim.tv_sec, times[0].tv_sec) << piece;
    }

    // The script restores the source beside the pieces once the source is gone.
    fs::rename(source, dir / "original.jpg");
    const auto restore = WineCmd::Run(dir.path(), "photo.bat", false, dir.path().string() + ".cmd.out");
    EXPECT_EQ(restore.exitCode, 0) << restore.output;
    EXPECT_TRUE(ReadFile(source) == bytes) << "the restored file differs from the source";
}

TEST_F(WindowsCli, JoinsThePiecesOfTheLinuxProgramAndChecksTheirSha256) {
    REQUIRE_WINDOWS_CLI(exe);
    const std::string bytes = PatternBytes(250'001);
    WriteFile(dir / "set.bin", bytes);
    const auto split = WineCmd::RunCommand(dir.path(), {VOREL_CLI_PATH, "-s", "100000", "set.bin"},
                                           dir.path().string() + ".split.out");
    ASSERT_EQ(split.exitCode, 0) << split.output;
    ASSERT_TRUE(fs::exists(dir / "set.sha256"));
    fs::rename(dir / "set.bin", dir / "original.bin");

    const auto join = WineCmd::RunCommand(dir.path(), {"wine", exe, "--join", "set.bat"},
                                          dir.path().string() + ".join.out");
    EXPECT_EQ(join.exitCode, 0) << join.output;
    EXPECT_TRUE(ReadFile(dir / "set.bin") == bytes) << "the joined file differs from the source";

    // A piece that changed after the split fails the check.
    fs::remove(dir / "set.bin");
    std::string piece = ReadFile(dir / "set.c01");
    piece[5] ^= 1;
    WriteFile(dir / "set.c01", piece);
    const auto bad = WineCmd::RunCommand(dir.path(), {"wine", exe, "--join", "set.bat"},
                                         dir.path().string() + ".bad.out");
    EXPECT_NE(bad.exitCode, 0) << bad.output;
}

TEST_F(WindowsCli, NeedsNoDllButTheSystemsOwn) {
    REQUIRE_WINDOWS_CLI(exe);
    const std::string objdump = "x86_64-w64-mingw32-objdump";
    const auto dump = WineCmd::RunCommand(dir.path(), {objdump, "-p", exe}, dir.path().string() + ".dump");
    ASSERT_EQ(dump.exitCode, 0) << dump.output;
    // The DLLs every Windows has in its system folder; the C++ and thread run-times are inside.
    const std::set<std::string> system{"KERNEL32.dll", "msvcrt.dll", "SHELL32.dll", "bcrypt.dll",
                                       "ADVAPI32.dll", "USER32.dll"};
    std::set<std::string> named;
    std::istringstream lines(dump.output);
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find("DLL Name: ");
        if (at != std::string::npos) named.insert(line.substr(at + 10));
    }
    EXPECT_FALSE(named.empty()) << dump.output;
    for (const std::string& dll : named) EXPECT_TRUE(system.count(dll)) << dll << " is no system DLL";
}

// The zip's README carries the help of the program it goes with: every size and preset the
// program takes, as the Linux program's --help gives them.
TEST_F(WindowsCli, ReadmeEndsWithTheProgramsOwnHelp) {
    REQUIRE_WINDOWS_CLI(exe);
    std::string readmePath;
    for (const auto& entry : fs::directory_iterator(fs::path(exe).parent_path().parent_path()))
        if (entry.path().filename().string().ends_with("-win64")) readmePath = entry.path() / "README.txt";
    ASSERT_FALSE(readmePath.empty()) << "the Windows build writes vorel-cli-VERSION-win64/README.txt";
    std::string readme;
    for (char c : ReadFile(readmePath))
        if (c != '\r') readme += c;

    const ProcessResult help = RunProcess({VOREL_CLI_PATH, "--help"});
    ASSERT_EQ(help.exitStatus, 0);
    EXPECT_NE(readme.find("\n\n" + help.out), std::string::npos) << readme;
    EXPECT_NE(readme.find("9223372036854775807"), std::string::npos);
    EXPECT_EQ(readme.find("2147483647"), std::string::npos);
}

}  // namespace
}  // namespace vorel
