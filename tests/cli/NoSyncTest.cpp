// --no-sync through the command's own call into the engine: with it nothing is synced or waited
// for, without it the pieces, the checksum file, the script and their names are.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <variant>

#include "cli/ParseArgs.h"
#include "cli/SplitCommand.h"
#include "cli/TerminalMessages.h"
#include "fixtures/FaultInjection.h"
#include "fixtures/TempDir.h"

namespace vorel::cli {
namespace {

TEST(NoSync, LeavesEveryWriteToTheSystemAndTheDefaultSyncsThem) {
    for (bool noSync : {true, false}) {
        SCOPED_TRACE(noSync ? "--no-sync" : "default");
        testing::TempDir dir;
        testing::WriteFile(dir / "a.bin", testing::PatternBytes(5000));
        std::vector<std::string> args{"-s", "1000", dir / "a.bin"};
        if (noSync) args.insert(args.begin(), "--no-sync");
        const ParsedArgs parsed = ParseArgs(args);
        ASSERT_TRUE(std::holds_alternative<CliOptions>(parsed));
        std::ostringstream out, err;
        std::istringstream in;
        TerminalMessages messages(out, err, in, OverwriteAnswer::No, false);
        fault::Scope seam;

        EXPECT_EQ(RunSplitCommand(std::get<CliOptions>(parsed), messages), kExitSplit) << err.str();

        const int syncs = fault::CallCount(fault::Op::Sync) + fault::CallCount(fault::Op::DataSync) +
                          fault::CallCount(fault::Op::SyncFs);
        if (noSync) {
            EXPECT_EQ(syncs, 0);
        } else {
            // A small file is finished in a batch: its pieces, then its checksum file and script,
            // then their names, each step one sync of the whole file system.
            EXPECT_EQ(fault::CallCount(fault::Op::SyncFs), 3);
            EXPECT_EQ(syncs, 3);
        }
        EXPECT_TRUE(std::filesystem::exists(dir / "a.bat"));
    }
}

TEST(NoSync, IsForASplitOnly) {
    const ParsedArgs parsed = ParseArgs({"--join", "a.bat", "--no-sync"});
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
    EXPECT_EQ(std::get<UsageError>(parsed).message, "--no-sync is for a split: a join always syncs");
    const ParsedArgs attached = ParseArgs({"--no-sync=1", "a"});
    ASSERT_TRUE(std::holds_alternative<UsageError>(attached));
    EXPECT_EQ(std::get<UsageError>(attached).message, "option '--no-sync' takes no value");
}

}  // namespace
}  // namespace vorel::cli
