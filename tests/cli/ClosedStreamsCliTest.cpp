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
