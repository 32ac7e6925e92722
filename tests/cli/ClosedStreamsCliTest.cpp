// vorel-cli started with some of its standard streams closed (a cron job's 2>&-): the files it
// opens never take their numbers, so its messages and progress never land in a restored file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "faults/FaultSupport.h"
#include "fixtures/Process.h"

namespace vorel {
namespace {

using namespace vorel::testing;
namespace fs = std::filesystem;

TEST(ClosedStreamsCli, AJoinWithClosedStreamsRestoresTheBytesAlone) {
    const std::string data = PatternBytes(25'000, 5);
    const struct {
        std::string closes;  // the shell's redirections
        std::vector<std::string> args;
    } cases[] = {
        {"2>&-", {}},
        {"2>&-", {"--progress"}},
        {">&- 2>&-", {}},
        {"<&- >&- 2>&-", {"--progress"}},
    };
    for (const bool ours : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.closes + (ours ? " our set" : " split's numbered set, unchecked"));
            TempDir work;
            WriteFile(work / "x.bin", data);
            if (ours) {
                ASSERT_EQ(RunCli(work.path(), {"-s", "10000", "x.bin"}).exitStatus, 0);
            } else {
                ASSERT_EQ(RunProcess({"split", "-d", "-a", "3", "--numeric-suffixes=1", "-b", "10000", "x.bin",
                                      "x.bin."},
                                     {.dir = work.path()})
                              .exitStatus,
                          0);
            }
            fs::remove(work / "x.bin");
            const std::string set = ours ? "x.bat" : "x.bin.001";
            // Without the closed streams: what the same join says of itself.
            const int expected = RunCli(work.path(), {"-y", "--join", set}).exitStatus;
            ASSERT_TRUE(ReadFile(work / "x.bin") == data);
            fs::remove(work / "x.bin");
            // A killed join's leftover beside the set: its removal is reported on standard error.
            WriteFile(work / ".x.bin.vorel-0", "left by a killed join");

            std::vector<std::string> argv = {"/bin/sh", "-c", "exec \"$@\" " + c.closes, "sh", VOREL_CLI_PATH, "-y"};
            argv.insert(argv.end(), c.args.begin(), c.args.end());
            argv.insert(argv.end(), {"--join", set});
            const ProcessResult run = RunProcess(argv, {.dir = work.path()});
            EXPECT_EQ(run.exitStatus, expected) << run.err;
            EXPECT_TRUE(ReadFile(work / "x.bin") == data)
                << "the restored file holds " << ReadFile(work / "x.bin").substr(0, 80);
            EXPECT_FALSE(fs::exists(work / ".x.bin.vorel-0"));
        }
    }
}

}  // namespace
}  // namespace vorel

namespace vorel {
namespace {

// In a folder deeper than the system's path limit nothing can be opened by its whole path: the
// split says so, never that a file which is there is missing or that "." does not exist.
TEST(DeepFolderCli, APathLongerThanTheSystemOpensIsSaidToBeTooLong) {
    TempDir top;
    // 21 folders of 200 bytes: past 4,096 bytes; made, used and removed by relative names only.
    const std::string steps =
        "d=$(printf 'd%.0s' $(seq 200)); for i in $(seq 21); do mkdir \"$d\" && cd -P \"$d\" || exit 99; done; "
        "head -c 3000 /dev/zero > f.bin; ";
    const struct {
        std::vector<std::string> args;
        int exitStatus;
        std::string says;
    } cases[] = {
        {{"-s", "1000", "f.bin"}, 1, "vorel-cli: f.bin: ファイルのパスが長すぎるため、システムがファイルを開けません。"},
        {{"-s", "1000", "-d", ".", "f.bin"}, 64,
         "vorel-cli: output directory '.': its path is longer than the system can open\n"},
        {{"--check", "f.c00"}, 2, "復元するファイルの名前かフォルダーのパスが長すぎるため"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args.back());
        std::vector<std::string> argv = {"/bin/sh", "-c",
                                         steps + "\"$@\"; status=$?; ls; cd \"$0\" && rm -rf d*; exit $status",
                                         top.path().string(), VOREL_CLI_PATH};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ProcessResult run = RunProcess(argv, {.dir = top.path()});
        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("見つかりません"), std::string::npos) << run.err;
        EXPECT_EQ(run.err.find("使えない文字"), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "f.bin\n") << "nothing was written beside it";
    }
}

}  // namespace
}  // namespace vorel
