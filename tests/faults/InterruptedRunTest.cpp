// Runs that do not end as planned: a re-split, and a join, stopped by SIGINT or SIGTERM while
// they copy, a re-split that runs out of room on a later piece, and two runs at once on one
// source. None may leave a script that restores anything but its source. The runs that must be
// caught in the middle of a copy are those of vorel-cli-test with slowed reads: a source of a few
// megabytes then takes a second or two.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "faults/LayoutSupport.h"
#include "split/Messages.h"

namespace vorel {
namespace {

using namespace vorel::testing;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// vorel-cli with every read of a file whose path contains part taking the given time.
constexpr const char* kSlowedCli = VOREL_TEST_CLI_PATH;
ProcessOptions SlowReads(const std::string& part, std::chrono::milliseconds each) {
    return {.env = {{"VOREL_TEST_SLOW_READS", part + ":" + std::to_string(each.count() * 1000)}}};
}

// Waits until path exists and is shorter than before bytes: a new file being written in place
// of an old one (the number of a freed inode is soon given again, so it tells nothing).
bool WaitForNewFile(const fs::path& path, std::uint64_t before, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        struct stat info {};
        if (::lstat(path.c_str(), &info) == 0 && static_cast<std::uint64_t>(info.st_size) < before) return true;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

// Waits until a file in dir whose name begins with prefix holds at least bytes: a file being
// written under a temporary name.
bool WaitForGrowingFile(const fs::path& dir, const std::string& prefix, std::uint64_t bytes, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(dir, ignored)) {
            struct stat info {};
            if (entry.path().filename().string().starts_with(prefix) && ::lstat(entry.path().c_str(), &info) == 0 &&
                static_cast<std::uint64_t>(info.st_size) >= bytes)
                return true;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

class InterruptedRun : public ::testing::Test {
protected:
    TempDir dir;
};

// The old split had 50 pieces of 80,000 bytes; the new one cuts 100 of 40,000, a read of 20 ms
// each. Stopped after its second piece, the run removes every piece it made and leaves no script; the old
// pieces it never reached, whose script went before its first piece, go too, and the note says
// how many.
TEST_F(InterruptedRun, ASignalDuringTheCopyLeavesNoScriptAndNoPiece) {
    const std::string source = dir / "big.bin";
    WriteFile(source, PatternBytes(4'000'000, 7));
    const Fingerprint sourceBefore = FingerprintOf(source);
    for (const auto& [signal, status] : {std::pair{SIGINT, 130}, std::pair{SIGTERM, 143}}) {
        SCOPED_TRACE(status);
        // The earlier split only lays out the old set: it need not wait for the disk.
        const ProcessResult old = RunCliWith(dir.path(), {"-s", "80000", "--no-sync", "-y", "big.bin"});
        ASSERT_EQ(old.exitStatus, 0) << old.err;
        ASSERT_TRUE(fs::exists(dir.path() / "big.bat"));

        CliProcess run(dir.path(), {"-s", "40000", "-y", "big.bin"}, SlowReads("big.bin", 20ms), kSlowedCli);
        // The new third piece is being written: the first two are complete.
        ASSERT_TRUE(WaitForNewFile(dir.path() / "big.c02", 80'000, 60)) << "the copy never began";
        EXPECT_FALSE(fs::exists(dir.path() / "big.bat")) << "the old script goes before the first piece";
        run.Signal(signal);
        const ProcessResult stopped = run.Wait();

        EXPECT_EQ(stopped.exitStatus, status) << stopped.err;
        EXPECT_EQ(stopped.signal, 0);
        const std::regex note("vorel-cli: big.bin: stopped: its pieces were removed, and the ([0-9]+) of its earlier "
                              "split that the run had not reached \\(their script was gone\\); it has no script; no "
                              "later FILE was split\n");
        std::smatch found;
        ASSERT_TRUE(std::regex_search(stopped.err, found, note)) << stopped.err;
        EXPECT_GE(std::stoi(found[1]), 1);
        EXPECT_LE(std::stoi(found[1]), 47) << "the first three were replaced";
        EXPECT_EQ(stopped.out, "");
        std::set<std::string> left = Names(dir.path());
        left.erase("dvs.x");
        EXPECT_EQ(left, std::set<std::string>{"big.bin"}) << "neither old nor new pieces, no script";
        EXPECT_TRUE(FingerprintOf(source) == sourceBefore);
    }
}

// A join of 100 pieces of 40,000 bytes, a read of 20 ms each, stopped while it copies, with and without the progress
// line: the exit status of a stopped run, the stopped box and a note, nothing under the restored
// name, no temporary file, and the set as it was.
TEST_F(InterruptedRun, ASignalDuringAJoinKeepsNothingAndLeavesTheSet) {
    constexpr std::uint64_t kSize = 4'000'000;
    WriteFile(dir / "big.bin", PatternBytes(kSize, 8));
    // The set is only the join's input: it need not wait for the disk.
    const ProcessResult split = RunCliWith(dir.path(), {"-s", "40000", "--no-sync", "-y", "big.bin"});
    ASSERT_EQ(split.exitStatus, 0) << split.err;
    fs::remove(dir.path() / "big.bin");
    const auto before = Snapshot(dir.path());
    const struct {
        int signal;
        int status;
        std::vector<std::string> args;
    } cases[] = {
        {SIGINT, 130, {"--join", "big.bat"}},
        {SIGTERM, 143, {"--join", "big.bat", "--progress"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        CliProcess run(dir.path(), c.args, SlowReads("big.c", 20ms), kSlowedCli);
        // A tenth of the set is in the temporary file beside the restored one.
        ASSERT_TRUE(WaitForGrowingFile(dir.path(), ".big.bin.", kSize / 10, 60)) << "the copy never began";
        run.Signal(c.signal);
        const ProcessResult stopped = run.Wait();

        EXPECT_EQ(stopped.exitStatus, c.status) << stopped.err;
        EXPECT_EQ(stopped.signal, 0);
        EXPECT_TRUE(stopped.err.ends_with("vorel-cli: big.bin: 復元を中止しました。復元したファイルは残していません。\n"))
            << stopped.err;
        EXPECT_EQ(stopped.out, "");
        std::string changed;
        for (const auto& [name, what] : Snapshot(dir.path()))
            if (!before.contains(name) || before.at(name) != what) changed += " " + name;
        EXPECT_EQ(changed, "") << "a restored or a temporary file left, or a piece changed";
        for (const auto& [name, what] : before) EXPECT_TRUE(fs::exists(dir.path() / name)) << name;
    }
}

// A re-split on a small tmpfs that another writer fills while the question waits (after the
// free-room check): the new first piece fits, the second does not. The run fails naming that
// piece, removes the first, and leaves no script, neither the old one nor a part of a new one.
TEST_F(InterruptedRun, ADiskThatFillsOnALaterPieceLeavesNoScript) {
    VOREL_MOUNT_TMPFS(disk, 4 << 20);
    const std::string data = PatternBytes(600'000, 81);
    WriteFile(disk / "data.bin", data);
    const Fingerprint sourceBefore = FingerprintOf(disk / "data.bin");
    const ProcessResult old = RunCliWith(disk.path(), {"-s", "100000", "-y", "data.bin"});
    ASSERT_EQ(old.exitStatus, 0) << old.err;
    ASSERT_TRUE(fs::exists(disk.path() / "data.bat"));

    // Room for the new first piece of 300,000 bytes once the old script, checksum file and first
    // piece are gone, but not for the second.
    const CliResult run = RunCliOnTerminal(disk.path(), {"-s", "300000", "data.bin"},
                                           [&] { disk.FillLeaving(250'000); }, "y");

    EXPECT_EQ(run.exitStatus, 2) << run.out;
    EXPECT_NE(run.out.find("data.c01"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(messages::PiecesRemovedAfterFailure("data.bin", 0)), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(disk.path() / "data.bat"));
    EXPECT_FALSE(fs::exists(disk.path() / "data.c00")) << "the new first piece went with the failure";
    EXPECT_FALSE(fs::exists(disk.path() / "data.c01"));
    EXPECT_EQ(ReadFile(disk / "data.c02"), data.substr(200'000, 100'000)) << "an old piece it did not reach";
    for (const auto& entry : fs::directory_iterator(disk.path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
    EXPECT_TRUE(FingerprintOf(disk / "data.bin") == sourceBefore);
}

// Two runs on one source, the second started while the first copies (four pieces, a read of
// 80 ms each): one wins, the other is
// refused without touching anything, and the winner's script restores the source.
TEST_F(InterruptedRun, TwoRunsAtOnceOnOneSourceNeverBothSucceed) {
    const std::string source = dir / "big.bin";
    WriteFile(source, PatternBytes(2'000'000, 9));
    for (const bool sameStart : {false, true}) {
        SCOPED_TRACE(sameStart ? "started together" : "the second while the first copies");
        for (const auto& entry : fs::directory_iterator(dir.path()))
            if (entry.path().filename() != "big.bin") fs::remove(entry.path());

        CliProcess first(dir.path(), {"-s", "500000", "-y", "big.bin"}, SlowReads("big.bin", 80ms), kSlowedCli);
        if (!sameStart) {
            ASSERT_TRUE(WaitForNewFile(dir.path() / "big.c00", UINT64_MAX, 60));  // the copy began
        }
        CliProcess second(dir.path(), {"-s", "700000", "-y", "big.bin"}, SlowReads("big.bin", 80ms), kSlowedCli);
        const ProcessResult a = first.Wait();
        const ProcessResult b = second.Wait();

        EXPECT_FALSE(a.exitStatus == 0 && b.exitStatus == 0) << a.err << b.err;
        EXPECT_TRUE(a.exitStatus == 0 || b.exitStatus == 0) << "one of them wins:\n" << a.err << b.err;
        const ProcessResult& loser = a.exitStatus == 0 ? b : a;
        EXPECT_EQ(loser.exitStatus, 1) << "refused: the winner's outputs have the same names";
        EXPECT_NE(loser.err.find(messages::kOutputsInUse), std::string::npos) << loser.err;
        const auto restored = RestoreOf(dir.path(), "big.bin");
        ASSERT_TRUE(restored.has_value()) << "no script of a split of big.bin, or a piece it names is missing";
        EXPECT_TRUE(restored->bytes == ReadFile(source)) << "the script does not restore the source";
    }
}

}  // namespace
}  // namespace vorel
