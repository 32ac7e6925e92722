// vorel-cli.exe of the Windows build, run under Wine: its pieces are the source's bytes, its
// checksum files what sha256sum would write, and its scripts restore every source in Wine's
// command prompt; a read-only source gives pieces that the command prompt joins back, and it
// joins the pieces of the Linux vorel-cli. The Makefile's test target names the exe in
// VOREL_WINDOWS_CLI.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/Ci.h"
#include "fixtures/CliOutput.h"
#include "fixtures/ExpectedOutput.h"
#include "fixtures/Process.h"
#include "fixtures/Sha256Oracle.h"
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

// A file name without its last extension, and that extension.
std::string TitleOf(const std::string& name) { return name.substr(0, name.rfind('.')); }
std::string ExtensionOf(const std::string& name) {
    const auto dot = name.rfind('.');
    return dot == std::string::npos ? "" : name.substr(dot);
}

class WindowsCli : public ::testing::Test {
protected:
    // Splits the samples with the exe in pieces of divSize bytes and expects, for each, the
    // completion line, pieces holding its bytes in order, the checksum file sha256sum would
    // write, and a script that restores it in Wine's command prompt, each script run in a folder
    // of its own with a copy of its pieces: a script in code page 932 by a Japanese Wine, a
    // UTF-8 one, for a name outside code page 932, by an English Wine as it reads it.
    void ExpectSplitAndRestored(const std::string& exe, const std::vector<Sample>& samples, std::uint64_t divSize,
                                const std::vector<std::string>& options = {}) {
        const fs::path work = dir.path() / "work";
        fs::create_directories(work);
        std::vector<std::string> argv{"wine", exe, "-s", std::to_string(divSize)};
        argv.insert(argv.end(), options.begin(), options.end());
        std::map<std::string, std::string> sources;
        std::uint32_t seed = 1;
        for (const Sample& s : samples) {
            sources[s.name] = PatternBytes(s.size, seed++);
            WriteFile((work / s.name).string(), sources[s.name]);
            argv.push_back(s.name);
        }

        const auto run = WineCmd::RunCommand(work, argv, dir.path() / "split.out");
        ASSERT_EQ(run.exitCode, 0) << run.output;
        struct Restoring {
            WineLocale locale;
            fs::path top;
            std::string driver = "@echo off\r\n";
            std::vector<std::pair<fs::path, std::string>> restored;  // each folder and its source
        } byLocale[] = {{WineLocale::japanese, dir.path() / "run-ja"}, {WineLocale::english, dir.path() / "run-en"}};
        std::string lines;
        int index = 0;
        for (const Sample& s : samples) {
            SCOPED_TRACE(s.name);
            const std::string title = TitleOf(s.name);
            const std::string& bytes = sources[s.name];
            const int count = static_cast<int>((s.size + divSize - 1) / divSize);
            lines += SplitLine(s.name, title, count);
            Restoring& restoring = byLocale[ToCodePage932(s.name) ? 0 : 1];
            const fs::path runDir = restoring.top / ("c" + TwoDigits(index++));
            fs::create_directories(runDir);
            for (int i = 0; i < count; ++i) {
                const std::string piece = PieceName(title, i);
                EXPECT_TRUE(ReadFile((work / piece).string()) == bytes.substr(i * divSize, divSize)) << piece;
                fs::copy_file(work / piece, runDir / piece);
            }
            EXPECT_FALSE(fs::exists(work / PieceName(title, count)));
            EXPECT_EQ(ReadFile((work / (title + ".sha256")).string()),
                      ExpectedChecksums(title, ExtensionOf(s.name), bytes, divSize));
            std::string script = ReadFile((work / (title + ".bat")).string());
            if (restoring.locale == WineLocale::english) {
                const auto transcoded = Utf8ScriptAsEnglishWineReadsIt(script);
                ASSERT_TRUE(transcoded.has_value()) << script;
                script = *transcoded;
            }
            WriteFile((runDir / "run.bat").string(), script);
            restoring.driver += "cd " + runDir.filename().string() + "\r\ncall run.bat\r\ncd ..\r\n";
            restoring.restored.push_back({runDir, s.name});
        }
        EXPECT_EQ(run.output, lines);

        for (const Restoring& restoring : byLocale) {
            if (restoring.restored.empty()) continue;
            const std::string missing = WineCmd::MissingReason(restoring.locale);
            if (!missing.empty()) {
                if (UnderCi()) ADD_FAILURE() << missing;
                continue;
            }
            ASSERT_EQ(WineCmd::EnsurePrefix(restoring.locale), "");
            WriteFile((restoring.top / "all.bat").string(), restoring.driver);
            const auto restore =
                WineCmd::RunWithItsChcp(restoring.top, "all.bat", false, dir.path() / "restore.out", restoring.locale);
            SCOPED_TRACE("command prompt output:\n" + restore.output);
            for (const auto& [runDir, name] : restoring.restored)
                EXPECT_TRUE(ReadFile((runDir / name).string()) == sources[name]) << name << " was not restored";
            fs::remove(dir.path() / "restore.out");
        }
    }

    TempDir dir;
};

TEST_F(WindowsCli, SplitsDataZipInThreePiecesWithItsScript) {
    REQUIRE_WINDOWS_CLI(exe);
    ExpectSplitAndRestored(exe, {{"data.zip", 30}}, 10);
    EXPECT_EQ(ReadFile(dir / "work/data.bat"), ToCodePage932(kDataZipInThreePiecesScript).value());
}

TEST_F(WindowsCli, SplitsHostileNamesWhoseScriptsRestoreThem) {
    REQUIRE_WINDOWS_CLI(exe);
    // The names of the hostile-name corpus that both systems can hold, in one run.
    ExpectSplitAndRestored(exe,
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
                    10, {"-y", "--"});
}

TEST_F(WindowsCli, WritesIntoAnotherFolderAndNothingBesideTheSource) {
    REQUIRE_WINDOWS_CLI(exe);
    const fs::path work = dir.path() / "work";
    fs::create_directories(work / "out");
    const std::string bytes = PatternBytes(25);
    WriteFile((work / "src.bin").string(), bytes);
    const auto run = WineCmd::RunCommand(work, {"wine", exe, "-s", "10", "-d", "out", "src.bin"}, dir.path() / "out.log");
    EXPECT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(Names(work), (std::set<std::string>{"out", "src.bin"})) << "the source's folder was touched";
    const std::map<std::string, std::string> expected = {
        {"src.c00", bytes.substr(0, 10)},
        {"src.c01", bytes.substr(10, 10)},
        {"src.c02", bytes.substr(20)},
        {"src.sha256", ExpectedChecksums("src", ".bin", bytes, 10)},
        {"src.bat", ExpectedScript("src", ".bin", 3)},
    };
    EXPECT_EQ(Contents(work / "out"), expected);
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
    const auto restore = WineCmd::RunWithItsChcp(dir.path(), "photo.bat", false, dir.path().string() + ".cmd.out");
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

// The recovery files of vorel-cli.exe (its own GF(2^16) kernel, CNG's MD5) are those par2 reads,
// and its join rebuilds a lost and a damaged piece from them.
TEST_F(WindowsCli, WritesRecoveryFilesThatPar2ReadsAndRepairsFromThem) {
    REQUIRE_WINDOWS_CLI(exe);
    if (!testing::OnPath("par2")) {
        if (UnderCi()) FAIL() << "par2 is missing under CI";
        GTEST_SKIP() << "needs par2 (install with scripts/install-deps --test)";
    }
    const std::string bytes = PatternBytes(250'001, 9);
    WriteFile(dir / "set.bin", bytes);
    const auto split = WineCmd::RunCommand(dir.path(), {"wine", exe, "-s", "100000", "-r", "40", "set.bin"},
                                           dir.path().string() + ".split.out");
    ASSERT_EQ(split.exitCode, 0) << split.output;
    fs::rename(dir / "set.bin", dir / "original.bin");
    const auto verified = RunProcess({"par2", "verify", "-q", "-t1", "set.par2"}, {.dir = dir.path()});
    EXPECT_EQ(verified.exitStatus, 0) << verified.out << verified.err;

    fs::remove(dir / "set.c01");
    std::string piece = ReadFile(dir / "set.c02");
    piece[5] ^= 1;
    WriteFile(dir / "set.c02", piece);
    const auto join = WineCmd::RunCommand(dir.path(), {"wine", exe, "--join", "set.bat"},
                                          dir.path().string() + ".join.out");
    EXPECT_EQ(join.exitCode, 0) << join.output;
    EXPECT_TRUE(ReadFile(dir / "set.bin") == bytes) << "the joined file differs from the source";
}

// A stream's pieces take the set's names only once it has ended: an empty stream or one past
// the limit leaves the earlier set as it was, and a numbered set removes the earlier pieces
// beyond its new last one.
TEST_F(WindowsCli, AStreamReplacesTheEarlierSetOnlyOnceItIsASet) {
    REQUIRE_WINDOWS_CLI(exe);
    const fs::path work = dir.path() / "work";
    fs::create_directories(work);
    auto stream = [&](const std::string& data, const std::vector<std::string>& options) {
        WriteFile((dir.path() / "input").string(), data);
        std::vector<std::string> argv{"/bin/sh", "-c", "exec wine \"$@\" < \"$0\"", (dir.path() / "input").string(),
                                      exe, "-y", "-s", "1000"};
        argv.insert(argv.end(), options.begin(), options.end());
        argv.insert(argv.end(), {"--name", "s.bin", "-"});
        return WineCmd::RunCommand(work, argv, dir.path() / "stream.out");
    };
    for (const std::vector<std::string>& format : {std::vector<std::string>{}, {"-f", "numbered"}}) {
        SCOPED_TRACE(format.empty() ? "c00" : "numbered");
        fs::remove_all(work);
        fs::create_directories(work);
        const auto earlier = stream(PatternBytes(5'000, 3), format);
        ASSERT_EQ(earlier.exitCode, 0) << earlier.output;
        const auto before = Contents(work);
        for (const std::uint64_t size : {0, 100'001}) {
            if (size > 0 && !format.empty()) continue;  // within the numbered format's limit
            const auto refused = stream(PatternBytes(size, 9), format);
            EXPECT_EQ(refused.exitCode, 1) << refused.output;
            EXPECT_EQ(Contents(work), before) << size << " bytes: the earlier set is whole";
        }
    }
    const std::string data = PatternBytes(2'500, 5);
    const auto shorter = stream(data, {"-f", "numbered"});
    ASSERT_EQ(shorter.exitCode, 0) << shorter.output;
    EXPECT_FALSE(fs::exists(work / "s.bin.004"));
    EXPECT_FALSE(fs::exists(work / "s.bin.005"));
    EXPECT_TRUE(ReadFile((work / "s.bin.001").string()) + ReadFile((work / "s.bin.002").string()) +
                    ReadFile((work / "s.bin.003").string()) ==
                data);
}

// The CRC-32 a .crc file gives (zlib's), computed here bit by bit.
std::uint32_t Crc32Of(const std::string& bytes) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A .crc's filename= is the restored name: on Windows no character the system forbids in a name is
// taken from it, least of all ':' (a drive, or a stream of another file on NTFS).
TEST_F(WindowsCli, ARestoredNameWithACharacterWindowsForbidsIsRefused) {
    REQUIRE_WINDOWS_CLI(exe);
    const std::string data = PatternBytes(3'000, 7);
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08X", Crc32Of(data));
    for (const std::string name : {"C:x.bin", "n.bin.001:zone", "a<b", "a>b", "a\"b", "a|b", "a?b", "a*b"}) {
        SCOPED_TRACE(name);
        const fs::path work = dir.path() / "set";
        fs::remove_all(work);
        fs::create_directories(work);
        WriteFile((work / "n.001").string(), data.substr(0, 2'000));
        WriteFile((work / "n.002").string(), data.substr(2'000));
        WriteFile((work / "n.crc").string(), "filename=" + name + "\r\nsize=3000\r\ncrc32=" + crc + "\r\n");
        const auto before = Contents(work);
        const auto run = WineCmd::RunCommand(work, {"wine", exe, "--join", "n.001"}, dir.path() / "join.out");
        EXPECT_EQ(run.exitCode, 2) << run.output;
        EXPECT_NE(run.output.find("使えない文字"), std::string::npos) << run.output;
        EXPECT_EQ(Contents(work), before) << "nothing is written";
    }
}

TEST_F(WindowsCli, NeedsNoDllButTheSystemsOwn) {
    REQUIRE_WINDOWS_CLI(exe);
    // vorel-cli.exe, and the window vorel.exe of the same build.
    const std::string window = (fs::path(exe).parent_path().parent_path() / "app" / "win32" / "vorel.exe").string();
    ASSERT_TRUE(fs::exists(window)) << window;
    for (const std::string& program : {std::string(exe), window}) {
        const std::string objdump = "x86_64-w64-mingw32-objdump";
        const auto dump = WineCmd::RunCommand(dir.path(), {objdump, "-p", program}, dir.path().string() + ".dump");
        ASSERT_EQ(dump.exitCode, 0) << dump.output;
        // The DLLs every Windows has in its system folder; the C++ and thread run-times are inside.
        const std::set<std::string> system{"KERNEL32.dll", "msvcrt.dll", "SHELL32.dll", "bcrypt.dll",
                                           "ADVAPI32.dll", "USER32.dll", "GDI32.dll", "COMCTL32.dll"};
        std::set<std::string> named;
        std::istringstream lines(dump.output);
        for (std::string line; std::getline(lines, line);) {
            const auto at = line.find("DLL Name: ");
            if (at != std::string::npos) named.insert(line.substr(at + 10));
        }
        EXPECT_FALSE(named.empty()) << dump.output;
        for (const std::string& dll : named) EXPECT_TRUE(system.count(dll)) << dll << " is no system DLL of " << program;
    }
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
