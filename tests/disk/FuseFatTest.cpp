// vorel-cli onto a FAT32 image mounted through FUSE: a stick's file system as a desktop without
// the kernel's FAT driver mounts it. It keeps no permission bits (a change of them fails with
// ENOSYS), has no kernel copy from another file system and syncs through FUSE; a split from
// the local disk onto it, and the join from it back onto the local disk, work as anywhere else.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fixtures/Ci.h"
#include "fixtures/LoopMount.h"
#include "fixtures/Process.h"
#include "fixtures/TempDir.h"
#include "platform/File.h"

namespace vorel::testing {
namespace {

namespace fs = std::filesystem;

ProcessResult Cli(const std::vector<std::string>& args, const std::string& dir) {
    std::vector<std::string> argv = {VOREL_CLI_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    ProcessOptions options;
    options.dir = dir;
    return RunProcess(argv, options);
}

// Through FUSE the sync of the whole file system reaches only the program behind the mount, not
// the image: it is not taken for one there, and the files are synced one at a time, as on a
// journalling file system it is.
TEST(FuseFat, TheWholeFileSystemsSyncIsNotTakenForADurableOne) {
    for (const FileSystem kind : {FileSystem::FuseFat, FileSystem::Ext4}) {
        SCOPED_TRACE(Name(kind));
        const auto missing = LoopMount::MissingReason(kind);
        if (!missing.empty()) {
            if (UnderCi() && ::geteuid() == 0) FAIL() << missing;
            GTEST_SKIP() << missing;
        }
        LoopMount mount(kind);
        ASSERT_EQ(mount.error(), "");
        FileSystemSync whole(mount.dir().string());
        WriteFile(mount.dir() / "written", "bytes to be made durable");
        EXPECT_EQ(whole.Sync(), kind == FileSystem::Ext4);
    }
}

TEST(FuseFat, ASplitOntoItAndTheJoinBackGiveTheSource) {
    const auto missing = LoopMount::MissingReason(FileSystem::FuseFat);
    if (!missing.empty()) {
        if (UnderCi() && ::geteuid() == 0) FAIL() << missing;
        GTEST_SKIP() << missing;
    }
    LoopMount stick(FileSystem::FuseFat);
    ASSERT_EQ(stick.error(), "");
    TempDir local;
    const auto source = PatternBytes(2'500'000, 31);
    WriteFile(local / "data.bin", source);
    // A read-only source: its pieces are made read-only too, where the file system can.
    ::chmod((local / "data.bin").c_str(), 0444);

    struct Case {
        const char* label;
        std::vector<std::string> split;
        std::set<std::string> outputs;
        std::string joinFrom;
    };
    const Case cases[] = {
        {"own set", {"-s", "1000000", "-y", "-d", stick.dir().string(), local / "data.bin"},
         {"data.c00", "data.c01", "data.c02", "data.sha256", "data.bat"}, "data.bat"},
        {"numbered set", {"-f", "numbered", "-s", "1000000", "-y", "-d", stick.dir().string(), local / "data.bin"},
         {"data.bin.001", "data.bin.002", "data.bin.003", "data.bin.sha256", "data.bin.crc", "data.bin.bat"},
         "data.bin.001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto& name : Names(stick.dir())) fs::remove_all(stick.dir() / name);
        const auto split = Cli(c.split, local.path());
        ASSERT_EQ(split.exitStatus, 0) << split.err;
        EXPECT_EQ(Names(stick.dir()), c.outputs);

        // Unplugged, plugged in elsewhere, and joined onto that machine's disk.
        ASSERT_EQ(stick.Remount(), "");
        const std::string restored = local / (std::string("restored-") + c.label);
        const auto join = Cli({"--join", c.joinFrom, "-o", restored}, stick.dir().string());
        ASSERT_EQ(join.exitStatus, 0) << join.err;
        EXPECT_TRUE(ReadFile(restored) == source) << "the restored file differs from the source";
    }
}

}  // namespace
}  // namespace vorel::testing
