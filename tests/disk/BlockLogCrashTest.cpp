// Every crash state of a command, from a log of its block device: vorel-cli runs on an ext4 or
// XFS image whose every write and flush is logged (fixtures/BlockLog.h), and the image is then
// put into the state a power cut would have left at each flush, at the end, and at sampled
// states between two flushes (some of the writes since the last flush, in a random order), and
// mounted with recovery. In each state: a script restores its source, a checksum file matches
// the pieces it names, the bytes of the source are on the disk (as the file or as a set that
// restores it), and nothing is left under a name a user would take for a result. From the
// command's last flush on, what it reported done is all there.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/BlockLog.h"
#include "fixtures/Ci.h"
#include "fixtures/ExpectedOutput.h"
#include "fixtures/Process.h"
#include "fixtures/Sha256Oracle.h"
#include "fixtures/TempDir.h"

namespace vorel::testing {
namespace {

constexpr std::uint64_t kDivide = 100000;
constexpr std::size_t kMostFlushStates = 40;     // evenly spread over the flushes, when there are more
constexpr std::size_t kMostPrefixStates = 30;    // in-order prefixes between flushes, spread evenly
constexpr std::size_t kReorderedStates = 24;     // sampled between two flushes
constexpr std::uint32_t kSeed = 35;              // the same states on every run

std::string Divide() { return std::to_string(kDivide); }

std::vector<std::string> PieceNames(std::uint64_t size) {
    std::vector<std::string> names;
    for (std::uint64_t at = 0, i = 0; at < size; at += kDivide, ++i)
        names.push_back(std::string("data.c") + (i < 10 ? "0" : "") + std::to_string(i));
    return names;
}

// One state of the image after a crash.
struct CrashState {
    std::size_t prefix = 0;          // the log's first entries, all of them
    std::vector<std::size_t> extra;  // then these writes, in this order
    std::string label;
};

// The states to look at: the one before each flush (the most of them spread evenly, the last
// always among them), the end, in-order prefixes between flushes, and writes since a flush in a
// random order.
std::vector<CrashState> StatesOf(const std::vector<BlockLog::Entry>& log) {
    std::vector<std::size_t> flushes;
    for (std::size_t i = 0; i < log.size(); ++i)
        if (log[i].flush) flushes.push_back(i);
    std::vector<CrashState> states;
    const std::size_t take = std::min(flushes.size(), kMostFlushStates);
    std::set<std::size_t> picked;
    for (std::size_t k = 0; k < take; ++k) picked.insert(flushes[flushes.size() - 1 - k * flushes.size() / take]);
    for (const std::size_t f : picked) states.push_back({f, {}, "at flush " + std::to_string(f)});
    // The in-order prefixes between the flushes, as many again, spread evenly.
    std::vector<std::size_t> between;
    for (std::size_t i = 1; i < log.size(); ++i)
        if (!log[i].flush && !log[i - 1].flush) between.push_back(i);
    const std::size_t prefixes = std::min(between.size(), kMostPrefixStates);
    for (std::size_t k = 0; k < prefixes; ++k) {
        const std::size_t at = between[k * between.size() / prefixes];
        states.push_back({at, {}, "after write " + std::to_string(at - 1)});
    }
    states.push_back({log.size(), {}, "at the end, " + std::to_string(log.size())});

    // The stretches between two flushes (and after the last) that hold two writes or more.
    std::vector<std::pair<std::size_t, std::size_t>> stretches;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= log.size(); ++i) {
        if (i < log.size() && !log[i].flush) continue;
        if (i - start >= 2) stretches.emplace_back(start, i);
        start = i + 1;
    }
    std::mt19937 random(kSeed);
    for (std::size_t n = 0; n < kReorderedStates && !stretches.empty(); ++n) {
        const auto [from, to] = stretches[random() % stretches.size()];
        std::vector<std::size_t> writes;
        for (std::size_t i = from; i < to; ++i)
            if (random() % 2 == 0) writes.push_back(i);
        if (writes.empty()) writes.push_back(from + random() % (to - from));
        std::shuffle(writes.begin(), writes.end(), random);
        states.push_back({from, writes, std::to_string(writes.size()) + " of the writes " + std::to_string(from) + "-" +
                                            std::to_string(to - 1) + " in a random order"});
    }
    return states;
}

class BlockLogCrashTest : public ::testing::TestWithParam<FileSystem> {
protected:
    void SetUp() override {
        const auto missing = BlockLog::MissingReason(GetParam());
        if (!missing.empty()) {
            if (UnderCi() && ::geteuid() == 0) FAIL() << missing;
            GTEST_SKIP() << missing;
        }
        m_log.emplace(GetParam(), GetParam() == FileSystem::Xfs ? 300ull << 20 : 64ull << 20);
        ASSERT_EQ(m_log->error(), "");
        ASSERT_EQ(m_log->Mount(), "");
        std::filesystem::create_directory(dir());
    }

    // A folder of its own: ext4's lost+found is no concern of the checks.
    std::filesystem::path dir() const { return m_log->dir() / "work"; }

    // input: standard input, for a stream (a file off the image).
    ProcessResult Cli(const std::vector<std::string>& args, const std::filesystem::path& input = "/dev/null") {
        std::vector<std::string> argv = {VOREL_CLI_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessOptions options;
        options.dir = dir();
        options.input = input;
        return RunProcess(argv, options);
    }

    void PutSource(const std::string& bytes) {
        WriteFile((dir() / "data.bin").string(), bytes);
        m_log->Sync();
    }

    // Runs the command with the log on, then looks at every sampled state with check(done),
    // done when the state holds the command's last flush.
    void EveryCrashStateOf(const std::vector<std::string>& args, const std::function<void(bool done)>& check,
                           const std::filesystem::path& input = "/dev/null") {
        m_log->Sync();
        m_log->StartLog();
        const auto run = Cli(args, input);
        const auto log = m_log->StopLog();
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        m_log->Unmount();
        std::size_t lastFlush = log.size();
        for (std::size_t i = 0; i < log.size(); ++i)
            if (log[i].flush) lastFlush = i;
        const auto states = StatesOf(log);
        std::size_t failed = 0;
        for (const CrashState& state : states) {
            SCOPED_TRACE("crash state " + state.label + " of " + std::to_string(log.size()));
            m_log->SetState(log, state.prefix, state.extra);
            const auto mounted = m_log->Mount();
            EXPECT_EQ(mounted, "") << "the file system does not recover";
            if (!mounted.empty()) continue;
            const auto* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
            const int partsBefore = result->total_part_count();
            check(state.prefix >= lastFlush);
            m_log->Unmount();
            if (result->total_part_count() > partsBefore && ++failed == 3) break;  // enough to go on
        }
        std::printf("%zu log entries, %zu crash states looked at\n", log.size(), states.size());
    }

    // What is left is only the source, its set and hidden temporary files; a script restores
    // the source (or, after a re-split, the old set stands whole); a checksum file matches the
    // pieces it names. True when the script restores source.
    bool ExpectConsistentSet(const std::string& source, const std::string& old = {}) {
        for (const auto& name : Names(dir())) {
            const bool known = name == "data.bin" || name == "data.bat" || name == "data.sha256" ||
                               (name.starts_with("data.c") && name.size() == 8);
            EXPECT_TRUE(known || name.starts_with(".")) << "left under a name of its own: " << name;
        }
        bool restoresSource = false;
        if (std::filesystem::exists(dir() / "data.bat")) {
            const auto restored = RestoreOf(dir(), "data.bin");
            restoresSource = restored && restored->bytes == source;
            const bool oldSetWhole = restored && !old.empty() && restored->bytes == old;
            EXPECT_TRUE(restoresSource || oldSetWhole)
                << "data.bat restores "
                << (restored ? std::to_string(restored->bytes.size()) + " bytes of neither source" : "nothing: a piece it names is gone");
        }
        if (std::filesystem::exists(dir() / "data.sha256")) {
            std::istringstream lines(ReadFile((dir() / "data.sha256").string()));
            for (std::string line; std::getline(lines, line);) {
                const std::string name = line.size() > 66 ? line.substr(66) : "";
                if (name == "data.bin") continue;
                EXPECT_TRUE(std::filesystem::exists(dir() / name)) << "data.sha256 names " << name << ", which is gone";
                if (std::filesystem::exists(dir() / name)) {
                    EXPECT_EQ(line.substr(0, 64), Sha256Hex(ReadFile((dir() / name).string()))) << "data.sha256 does not match " << name;
                }
            }
        }
        return restoresSource;
    }

    // The split of source whole; besides it only the pieces of an earlier split of old beyond
    // the new last one, which stay.
    void ExpectWholeSplit(const std::string& source, const std::string& old = {}) {
        std::set<std::string> expected = {"data.bin", "data.bat", "data.sha256"};
        for (const auto& piece : PieceNames(std::max(source.size(), old.size()))) expected.insert(piece);
        EXPECT_EQ(Names(dir()), expected);
        EXPECT_EQ(ReadFile((dir() / "data.sha256").string()), ExpectedChecksums("data", ".bin", source, kDivide));
        const auto restored = RestoreOf(dir(), "data.bin");
        EXPECT_TRUE(restored && restored->bytes == source) << "data.bat does not restore the source";
    }

    std::optional<BlockLog> m_log;
};

TEST_P(BlockLogCrashTest, Split) {
    const auto source = PatternBytes(3 * kDivide + 4321, 41);
    PutSource(source);
    EveryCrashStateOf({"-s", Divide(), "-y", "data.bin"}, [&](bool done) {
        EXPECT_EQ(ReadFile((dir() / "data.bin").string()), source) << "the source is not whole";
        ExpectConsistentSet(source);
        if (done) ExpectWholeSplit(source);
    });
}

TEST_P(BlockLogCrashTest, ResplitToFewerPieces) {
    const auto old = PatternBytes(6 * kDivide + 99, 42);
    const auto source = PatternBytes(2 * kDivide + 777, 43);
    PutSource(old);
    ASSERT_EQ(Cli({"-s", Divide(), "-y", "data.bin"}).exitStatus, 0);
    PutSource(source);
    EveryCrashStateOf({"-s", Divide(), "-y", "data.bin"}, [&](bool done) {
        ExpectConsistentSet(source, old);
        if (done) ExpectWholeSplit(source, old);
    });
}

TEST_P(BlockLogCrashTest, ResplitToMorePieces) {
    const auto old = PatternBytes(kDivide + 5, 46);
    const auto source = PatternBytes(4 * kDivide + 321, 47);
    PutSource(old);
    ASSERT_EQ(Cli({"-s", Divide(), "-y", "data.bin"}).exitStatus, 0);
    PutSource(source);
    EveryCrashStateOf({"-s", Divide(), "-y", "data.bin"}, [&](bool done) {
        ExpectConsistentSet(source, old);
        if (done) ExpectWholeSplit(source);
    });
}

// A stream, from a file off the image: its set restores what came in.
TEST_P(BlockLogCrashTest, Stream) {
    const auto source = PatternBytes(3 * kDivide + 99, 48);
    TempDir off;
    WriteFile(off / "in", source);
    EveryCrashStateOf({"-s", Divide(), "-y", "--name", "data.bin", "-"}, [&](bool done) {
        ExpectConsistentSet(source);
        if (done) {
            std::set<std::string> expected = {"data.bat", "data.sha256"};
            for (const auto& piece : PieceNames(source.size())) expected.insert(piece);
            EXPECT_EQ(Names(dir()), expected);
            const auto restored = RestoreOf(dir(), "data.bin");
            EXPECT_TRUE(restored && restored->bytes == source) << "data.bat does not restore the stream";
        }
    }, off.path() / "in");
}

// Six small files in one run, whose pieces are synced together and whose scripts are written
// together after them: each script on the disk restores its own source, each checksum file
// matches its pieces, and once done every set is whole.
TEST_P(BlockLogCrashTest, BatchOfSmallFiles) {
    std::vector<std::string> args = {"-s", "2000", "-y"}, sources;
    for (int i = 0; i < 6; ++i) {
        sources.push_back(PatternBytes(3000 + 100 * i, 50 + i));
        WriteFile((dir() / ("s" + std::to_string(i) + ".bin")).string(), sources.back());
        args.push_back("s" + std::to_string(i) + ".bin");
    }
    EveryCrashStateOf(args, [&](bool done) {
        for (const auto& name : Names(dir())) {
            const bool known = name.size() >= 5 && name[0] == 's' &&
                               (name.ends_with(".bin") || name.ends_with(".bat") || name.ends_with(".sha256") ||
                                name.substr(2, 3) == ".c0");
            EXPECT_TRUE(known || name.starts_with(".")) << "left under a name of its own: " << name;
        }
        for (int i = 0; i < 6; ++i) {
            const std::string title = "s" + std::to_string(i);
            SCOPED_TRACE(title);
            const auto restored = RestoreOf(dir(), title + ".bin");
            if (std::filesystem::exists(dir() / (title + ".bat")) || done)
                EXPECT_TRUE(restored && restored->bytes == sources[i]) << "no script that restores its source";
            if (std::filesystem::exists(dir() / (title + ".sha256")) || done)
                EXPECT_EQ(ReadFile((dir() / (title + ".sha256")).string()), ExpectedChecksums(title, ".bin", sources[i], 2000));
        }
    });
}

TEST_P(BlockLogCrashTest, Join) {
    const auto source = PatternBytes(3 * kDivide + 31, 44);
    PutSource(source);
    ASSERT_EQ(Cli({"-s", Divide(), "-y", "data.bin"}).exitStatus, 0);
    std::filesystem::remove(dir() / "data.bin");
    EveryCrashStateOf({"--join", "data.bat"}, [&](bool done) {
        EXPECT_TRUE(ExpectConsistentSet(source)) << "the set no longer restores the source";
        if (std::filesystem::exists(dir() / "data.bin") || done) {
            EXPECT_EQ(ReadFile((dir() / "data.bin").string()), source) << "data.bin is not the whole source";
        }
    });
}

TEST_P(BlockLogCrashTest, JoinThatDeletesThePieces) {
    const auto source = PatternBytes(3 * kDivide + 31, 45);
    PutSource(source);
    ASSERT_EQ(Cli({"-s", Divide(), "-y", "data.bin"}).exitStatus, 0);
    std::filesystem::remove(dir() / "data.bin");
    EveryCrashStateOf({"--join", "data.bat", "--delete-pieces"}, [&](bool done) {
        const bool setRestores = ExpectConsistentSet(source);
        const bool restored = std::filesystem::exists(dir() / "data.bin");
        if (restored) {
            EXPECT_EQ(ReadFile((dir() / "data.bin").string()), source) << "data.bin is not the whole source";
        }
        EXPECT_TRUE(restored || setRestores) << "neither data.bin nor the set holds the source";
        if (done) {
            EXPECT_EQ(Names(dir()), std::set<std::string>{"data.bin"}) << "the set came back";
        }
    });
}

TEST_P(BlockLogCrashTest, Save) {
    TempDir reference;
    std::string saved[2];
    const std::string sizes[2] = {"1457664", "123456"};
    for (int i = 0; i < 2; ++i) {
        ProcessOptions options;
        options.dir = reference.path();
        ASSERT_EQ(RunProcess({VOREL_CLI_PATH, "-s", sizes[i], "--save"}, options).exitStatus, 0);
        saved[i] = ReadFile(reference / "dvs.x");
    }
    ASSERT_EQ(Cli({"-s", sizes[0], "--save"}).exitStatus, 0);
    EveryCrashStateOf({"-s", sizes[1], "--save"}, [&](bool done) {
        for (const auto& name : Names(dir()))
            EXPECT_TRUE(name == "dvs.x" || name.starts_with(".")) << "left under a name of its own: " << name;
        const auto now = ReadFile((dir() / "dvs.x").string());
        EXPECT_TRUE(now == saved[0] || now == saved[1]) << "dvs.x holds " << now.size() << " bytes of neither save";
        if (done) {
            EXPECT_EQ(now, saved[1]) << "the new size is not there";
        }
    });
}

INSTANTIATE_TEST_SUITE_P(FileSystems, BlockLogCrashTest, ::testing::Values(FileSystem::Ext4, FileSystem::Xfs),
                         [](const auto& info) { return std::string(Name(info.param)); });

}  // namespace
}  // namespace vorel::testing
