// vorel-cli -d DIR for real: a source folder its user may not write, with the pieces going to a
// folder of the user's; and a DIR on a tmpfs too small for the pieces.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "faults/FaultSupport.h"
#include "fixtures/WineCmd.h"
#include "fixtures/ExpectedOutput.h"

namespace vorel {
namespace {

using namespace vorel::testing;
namespace fs = std::filesystem;

TEST(OutputDir, AReadOnlySourceFolderAndAFolderOfTheUsersOwn) {
    VOREL_REQUIRE_ROOT();
    VOREL_REQUIRE_WINE();
    TempDir top;
    ASSERT_EQ(::chmod(top.path().c_str(), 0755), 0);
    const fs::path source = top.path() / "src";
    const fs::path out = top.path() / "out";
    fs::create_directory(source);
    fs::create_directory(out);
    const std::string data = PatternBytes(2500, 71);
    WriteFile((source / "data.bin").string(), data);
    ASSERT_EQ(::chmod(source.c_str(), 0555), 0);  // anybody may read it, nobody may write in it
    ASSERT_EQ(::chown(out.c_str(), kNobodyUid, kNobodyGid), 0);
    const auto sourceBefore = Contents(source);

    const CliResult run = RunCli(top.path(), {"-s", "1000", "-d", "out", "src/data.bin"}, true);

    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, SplitLine("src/data.bin", "data", 3));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(Contents(source), sourceBefore) << "nothing is written beside the source";
    const std::map<std::string, std::string> expected = {
        {"data.c00", data.substr(0, 1000)},
        {"data.c01", data.substr(1000, 1000)},
        {"data.c02", data.substr(2000)},
        {"data.bat", ExpectedScript("data", ".bin", 3)},
    };
    auto written = Contents(out);
    ASSERT_EQ(written.erase("data.sha256"), 1u) << "the checksum file goes with the pieces";
    EXPECT_EQ(written, expected);


    // The script, run in DIR, restores the file there.
    TempDir log;
    const WineCmd::Result restore = WineCmd::RunWithItsChcp(out, "data.bat", false, log / "wine.log");
    EXPECT_EQ(restore.exitCode, 0) << restore.output;
    EXPECT_EQ(ReadFile((out / "data.bin").string()), data);
    // The checksum file names the pieces and the restored file as they lie in DIR.
    const std::string check = "cd '" + out.string() + "' && test $(wc -l < data.sha256) -eq 4 && " +
                              "sha256sum --quiet --strict -c data.sha256";
    EXPECT_EQ(std::system(check.c_str()), 0);
}

// 2,000,000 bytes in pieces of 700,000 need 2,011,136 bytes of the 1 MiB; the next file's two
// pieces and script fit, and the run goes on with it.
TEST(OutputDir, ADirTooSmallIsRefusedBeforeAnythingIsWritten) {
    VOREL_MOUNT_TMPFS(disk, 1 << 20);
    TempDir work;
    WriteFile(work / "big.bin", PatternBytes(2'000'000, 72));
    const std::string next = PatternBytes(800'000, 73);
    WriteFile(work / "next.bin", next);
    const auto workBefore = Contents(work.path());
    ASSERT_EQ(disk.FreeBytes(), 1u << 20);

    const CliResult run = RunCli(work.path(), {"-s", "700000", "-d", disk.path().string(),
                                               "big.bin", "next.bin"});

    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_EQ(run.err, "vorel-cli: big.bin: 分割先のディスクの空き容量が足りません。 "
                       "分割には 2,011,136 バイトが必要ですが、空き容量は 1,048,576 バイトです。 "
                       "このファイルは分割できません。\n");
    EXPECT_EQ(run.out, SplitLine("next.bin", "next", 2)) << "next.bin is split";
    EXPECT_EQ(Contents(work.path()), workBefore) << "nothing is written beside the sources";
    const std::map<std::string, std::string> expected = {
        {"next.c00", next.substr(0, 700'000)},
        {"next.c01", next.substr(700'000)},
        {"next.bat", ExpectedScript("next", ".bin", 2)},
    };
    auto written = Contents(disk.path());
    EXPECT_EQ(written.erase("next.sha256"), 1u);
    EXPECT_EQ(written, expected) << "nothing of big.bin";
}

}  // namespace
}  // namespace vorel
