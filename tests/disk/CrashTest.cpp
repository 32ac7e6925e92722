// The power cut after "done", and in the middle of the work: vorel-cli splits, joins and saves
// on a loop-mounted ext4 and XFS, the file system is shut down without flushing its log (what a
// stick pulled without unmounting does), mounted again, and what is left is checked. A split
// reported done keeps every piece, its checksum file and its script; a join reported done keeps
// the restored file under its name; a save reported done keeps the new size. Whatever the
// moment, a script on the disk restores its source byte for byte, an old script never stands
// beside new pieces, and no temporary file is left under a name a user would take for a result.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/Ci.h"
#include "fixtures/ExpectedOutput.h"
#include "fixtures/LoopMount.h"
#include "fixtures/Process.h"
#include "fixtures/Sha256Oracle.h"
#include "fixtures/TempDir.h"

namespace vorel::testing {
namespace {

constexpr std::uint64_t kDivide = 1000000;

// The pieces data.c00 ... of a split of bytes.
std::vector<std::string> PieceNames(std::uint64_t size) {
    std::vector<std::string> names;
    for (std::uint64_t at = 0, i = 0; at < size; at += kDivide, ++i)
        names.push_back(std::string("data.c") + (i < 10 ? "0" : "") + std::to_string(i));
    return names;
}

class CrashTest : public ::testing::TestWithParam<FileSystem> {
protected:
    void SetUp() override {
        const auto missing = LoopMount::MissingReason(GetParam());
        if (!missing.empty()) {
            if (UnderCi() && ::geteuid() == 0) FAIL() << missing;  // without root it is a skip anywhere
            GTEST_SKIP() << missing;
        }
        // ext4 commits its journal every second instead of five: a crash "a few seconds later"
        // then needs two seconds of waiting, not seven.
        m_mount.emplace(GetParam(), GetParam() == FileSystem::Ext4 ? "commit=1" : "");
        ASSERT_EQ(m_mount->error(), "");
        m_dir = m_mount->dir() / "work";
        std::filesystem::create_directory(m_dir);
    }

    LoopMount& mount() { return *m_mount; }
    const std::filesystem::path& dir() const { return m_dir; }

    // Writes the source data.bin and makes it durable: the crash must not take what was there
    // before the program ran.
    void PutSource(const std::string& bytes) {
        WriteFile((m_dir / "data.bin").string(), bytes);
        m_mount->Sync();
    }

    ProcessResult Cli(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {VOREL_CLI_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessOptions options;
        options.dir = m_dir;
        return RunProcess(argv, options);
    }

    void Crash() {
        ASSERT_EQ(m_mount->Shutdown(), "");
        ASSERT_EQ(m_mount->Remount(), "");
    }

    // A split of source reported done: after the crash every piece, the checksum file and the
    // script are there whole, and nothing else but the source.
    void ExpectWholeSplit(const std::string& source) {
        std::set<std::string> expected = {"data.bin", "data.bat", "data.sha256"};
        for (const auto& piece : PieceNames(source.size())) expected.insert(piece);
        EXPECT_EQ(Names(m_dir), expected);
        for (const auto& piece : PieceNames(source.size())) {
            const auto index = std::stoul(piece.substr(6));
            const auto bytes = ReadFile((m_dir / piece).string());
            EXPECT_TRUE(bytes == source.substr(index * kDivide, kDivide))
                << piece << " holds " << bytes.size() << " other bytes";
        }
        EXPECT_EQ(ReadFile((m_dir / "data.sha256").string()), ExpectedChecksums("data", ".bin", source, kDivide));
        const auto restored = RestoreOf(m_dir, "data.bin");
        ASSERT_TRUE(restored.has_value()) << "data.bat is missing, not the script of data.bin, or names a missing piece";
        EXPECT_TRUE(restored->bytes == source) << "data.bat restores " << restored->bytes.size() << " other bytes";
    }

    // After a crash at any moment of a split of source (over the pieces of an earlier split of
    // old, when there was one): a script restores the source, or the earlier set stands whole;
    // a checksum file matches the pieces it names; only pieces, the script, the checksum file
    // and hidden temporary files are there. Returns what was found, for the trace.
    std::string ExpectConsistent(const std::string& source, const std::string& old) {
        std::string found;
        for (const auto& name : Names(m_dir)) {
            const bool known = name == "data.bin" || name == "data.bat" || name == "data.sha256" ||
                               (name.starts_with("data.c") && name.size() == 8);
            EXPECT_TRUE(known || name.starts_with(".")) << "left under a name of its own: " << name;
        }
        if (std::filesystem::exists(m_dir / "data.bat")) {
            const auto restored = RestoreOf(m_dir, "data.bin");
            const bool restoresSource = restored && restored->bytes == source;
            const bool oldSetWhole = restored && !old.empty() && restored->bytes == old;
            EXPECT_TRUE(restoresSource || oldSetWhole)
                << "data.bat restores "
                << (restored ? std::to_string(restored->bytes.size()) + " bytes of neither source" : "nothing");
            found += restoresSource ? "script restores the source" : oldSetWhole ? "the old set whole" : "bad script";
        } else {
            found += "no script";
        }
        if (std::filesystem::exists(m_dir / "data.sha256")) {
            std::istringstream lines(ReadFile((m_dir / "data.sha256").string()));
            for (std::string line; std::getline(lines, line);) {
                const std::string name = line.size() > 66 ? line.substr(66) : "";
                if (name == "data.bin") continue;  // the source's line: the source is not touched
                EXPECT_EQ(line.substr(0, 64), Sha256Hex(ReadFile((m_dir / name).string())))
                    << "data.sha256 does not match " << name;
            }
            found += ", checksum file";
        }
        return found;
    }

    // A split of data.bin started in the background and the power cut after the given time;
    // the program, whose files fail from then on, is ended and reaped.
    void SplitAndCrashAfter(std::chrono::microseconds moment) {
        Process split({VOREL_CLI_PATH, "-s", std::to_string(kDivide), "-y", "data.bin"}, {.dir = m_dir});
        ASSERT_TRUE(split.Started());
        std::this_thread::sleep_for(moment);
        const auto shutdown = m_mount->Shutdown();
        split.Signal(SIGKILL);
        split.Wait();
        ASSERT_EQ(shutdown, "");
        ASSERT_EQ(m_mount->Remount(), "");
    }

    // How long one split of source takes here, measured in a directory of its own on the same
    // file system (the crash moments are spread over it).
    std::chrono::microseconds SplitTime(const std::string& source) {
        const auto scratch = m_mount->dir() / "timing";
        std::filesystem::create_directory(scratch);
        WriteFile((scratch / "data.bin").string(), source);
        ProcessOptions options;
        options.dir = scratch;
        const auto start = std::chrono::steady_clock::now();
        const auto run = RunProcess({VOREL_CLI_PATH, "-s", std::to_string(kDivide), "-y", "data.bin"}, options);
        const auto took = std::chrono::steady_clock::now() - start;
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        std::filesystem::remove_all(scratch);
        m_mount->Sync();
        return std::chrono::duration_cast<std::chrono::microseconds>(took);
    }

    // Removes everything but the source, durably, for the next moment.
    void ClearPieces() {
        for (const auto& name : Names(m_dir))
            if (name != "data.bin") std::filesystem::remove(m_dir / name);
        m_mount->Sync();
    }

private:
    std::optional<LoopMount> m_mount;
    std::filesystem::path m_dir;
};

TEST_P(CrashTest, SplitReportedDoneKeepsEveryPieceChecksumAndScript) {
    const auto source = PatternBytes(5 * kDivide + 12345, 11);
    PutSource(source);
    const auto run = Cli({"-s", std::to_string(kDivide), "-y", "data.bin"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    Crash();
    ExpectWholeSplit(source);
}

// ext4 commits the names of the pieces and the script within its journal interval, while their
// data waits for writeback: a script that restores empty pieces is what this catches.
TEST_P(CrashTest, SplitReportedDoneSecondsBeforeTheCrashKeepsItsBytes) {
    const auto source = PatternBytes(5 * kDivide + 777, 12);
    PutSource(source);
    const auto run = Cli({"-s", std::to_string(kDivide), "-y", "data.bin"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    Crash();
    ExpectWholeSplit(source);
}

// Moments spread over a fresh split, and over a re-split that replaces the pieces of another
// source of the same name (of a different length, so that the old script cannot pass for the
// new). The trace lists what each moment left.
TEST_P(CrashTest, CrashDuringFreshSplitAndResplitLeavesNoScriptThatRestoresOtherBytes) {
    const auto source = PatternBytes(12 * kDivide + 4321, 13);
    const auto old = PatternBytes(9 * kDivide + 99, 14);
    PutSource(source);
    const auto took = SplitTime(source);
    for (const bool resplit : {false, true}) {
        for (const double fraction : {0.1, 0.3, 0.5, 0.7, 0.9, 1.2}) {
            const auto moment = std::chrono::microseconds(static_cast<long>(took.count() * fraction));
            if (resplit) {
                PutSource(old);
                ASSERT_EQ(Cli({"-s", std::to_string(kDivide), "-y", "data.bin"}).exitStatus, 0);
                PutSource(source);
            }
            SCOPED_TRACE(std::string(resplit ? "re-split" : "fresh split") + ", crash at " +
                         std::to_string(moment.count()) + " us of " + std::to_string(took.count()));
            SplitAndCrashAfter(moment);
            const auto* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
            const int partsBefore = result->total_part_count();
            const auto found = ExpectConsistent(source, resplit ? old : std::string());
            std::printf("%s, crash at %.0f%% of %ld us: %s%s\n", resplit ? "re-split" : "fresh split",
                        fraction * 100, static_cast<long>(took.count()), found.c_str(),
                        result->total_part_count() > partsBefore ? " (FAILED)" : "");
            ClearPieces();
        }
    }
}

// Many small files in one run, whose pieces are synced together and whose scripts are written
// together after them: once the run said done every set is whole; at a moment during it, every
// script on the disk restores its own source, and its checksum file matches its pieces.
TEST_P(CrashTest, SmallFilesOfOneRunAreWholeOnceDoneAndEachScriptRestoresItsSource) {
    constexpr int kFiles = 220;  // three batches
    std::vector<std::string> names, sources;
    for (int i = 0; i < kFiles; ++i) {
        names.push_back("s" + std::to_string(1000 + i) + ".bin");
        sources.push_back(PatternBytes(3000, static_cast<std::uint32_t>(20 + i)));
        WriteFile((dir() / names.back()).string(), sources.back());
    }
    mount().Sync();
    std::vector<std::string> argv = {VOREL_CLI_PATH, "-s", "2000", "-y"};
    argv.insert(argv.end(), names.begin(), names.end());
    // What is left, checked source by source; returns how many scripts restore their source.
    auto expectConsistent = [&](bool done) {
        int restoring = 0;
        for (int i = 0; i < kFiles; ++i) {
            SCOPED_TRACE(names[i]);
            const std::string title = names[i].substr(0, 5);
            const auto restored = RestoreOf(dir(), names[i]);
            EXPECT_TRUE(restored || !done) << "no script restores it after the run said done";
            if (std::filesystem::exists(dir() / (title + ".bat"))) {
                EXPECT_TRUE(restored && restored->bytes == sources[i]) << "its script restores other bytes";
                ++restoring;
            }
            if (std::filesystem::exists(dir() / (title + ".sha256")))
                EXPECT_EQ(ReadFile((dir() / (title + ".sha256")).string()),
                          ExpectedChecksums(title, ".bin", sources[i], 2000));
        }
        return restoring;
    };
    auto clear = [&] {
        for (const auto& name : Names(dir()))
            if (!name.ends_with(".bin")) std::filesystem::remove(dir() / name);
        mount().Sync();
    };

    const auto start = std::chrono::steady_clock::now();
    ProcessOptions options;
    options.dir = dir();
    const auto run = RunProcess(argv, options);
    const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    Crash();
    EXPECT_EQ(expectConsistent(true), kFiles);
    clear();

    for (const double fraction : {0.2, 0.5, 0.8}) {
        const auto moment = std::chrono::microseconds(static_cast<long>(took.count() * fraction));
        SCOPED_TRACE("crash at " + std::to_string(moment.count()) + " us of " + std::to_string(took.count()));
        Process split(argv, {.dir = dir()});
        ASSERT_TRUE(split.Started());
        std::this_thread::sleep_for(moment);
        const auto shutdown = mount().Shutdown();
        split.Signal(SIGKILL);
        split.Wait();
        ASSERT_EQ(shutdown, "");
        ASSERT_EQ(mount().Remount(), "");
        std::printf("crash at %.0f%% of %ld us: %d scripts restore their sources\n", fraction * 100,
                    static_cast<long>(took.count()), expectConsistent(false));
        clear();
    }
}

TEST_P(CrashTest, JoinReportedDoneKeepsTheRestoredFileUnderItsName) {
    const auto source = PatternBytes(4 * kDivide + 31, 15);
    PutSource(source);
    ASSERT_EQ(Cli({"-s", std::to_string(kDivide), "-y", "data.bin"}).exitStatus, 0);
    std::filesystem::remove(dir() / "data.bin");
    mount().Sync();
    const auto run = Cli({"--join", "data.bat"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    Crash();
    EXPECT_TRUE(std::filesystem::exists(dir() / "data.bin")) << "the restored data.bin is gone";
    const auto restored = ReadFile((dir() / "data.bin").string());
    EXPECT_TRUE(restored == source) << "data.bin holds " << restored.size() << " other bytes";
    for (const auto& name : Names(dir())) EXPECT_FALSE(name.starts_with(".")) << "left behind: " << name;
}

TEST_P(CrashTest, SaveReportedDoneKeepsTheNewSize) {
    // What a save of each size writes, taken off the crash's file system.
    TempDir reference;
    std::string saved[2];
    const std::string sizes[2] = {"1457664", "123456"};
    for (int i = 0; i < 2; ++i) {
        ProcessOptions options;
        options.dir = reference.path();
        ASSERT_EQ(RunProcess({VOREL_CLI_PATH, "-s", sizes[i], "--save"}, options).exitStatus, 0);
        saved[i] = ReadFile(reference / "dvs.x");
    }
    ASSERT_NE(saved[0], saved[1]);

    ASSERT_EQ(Cli({"-s", sizes[0], "--save"}).exitStatus, 0);
    mount().Sync();
    const auto run = Cli({"-s", sizes[1], "--save"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    Crash();
    EXPECT_EQ(ReadFile((dir() / "dvs.x").string()), saved[1]);
    EXPECT_EQ(Names(dir()), std::set<std::string>{"dvs.x"});
}

INSTANTIATE_TEST_SUITE_P(FileSystems, CrashTest, ::testing::Values(FileSystem::Ext4, FileSystem::Xfs),
                         [](const auto& info) { return std::string(Name(info.param)); });

}  // namespace
}  // namespace vorel::testing
