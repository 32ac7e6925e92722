// vorel-cli --recovery: PAR2 recovery files beside the pieces, read and used by par2 (the
// reference client) and by vorel-cli's own --join and --check.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/Ci.h"
#include "fixtures/Process.h"
#include "fixtures/TempDir.h"

namespace vorel {
namespace {

namespace fs = std::filesystem;
using testing::OnPath;
using testing::PatternBytes;
using testing::ReadFile;
using testing::RunProcess;
using testing::TempDir;
using testing::WriteFile;

// A macro and not a function, because FAIL and GTEST_SKIP return from the function they stand in;
// inside a helper they would leave only the helper and the test would carry on. Under CI a missing
// par2 fails the test, so the coverage cannot vanish unnoticed; elsewhere the test is skipped.
#define NEED_PAR2()                                                                              \
    if (!OnPath("par2")) {                                                                       \
        if (testing::UnderCi()) FAIL() << "par2 is missing (install with scripts/install-deps --test)"; \
        GTEST_SKIP() << "needs par2 (install with scripts/install-deps --test)";                 \
    }

// The command runs inside dir, so callers pass bare file names. args is taken by value because the
// program path is inserted at its front.
testing::ProcessResult Cli(const fs::path& dir, std::vector<std::string> args) {
    args.insert(args.begin(), VOREL_CLI_PATH);
    return RunProcess(args, {.dir = dir});
}

// On one thread: par2's crew of one thread per processor takes seconds to start and stop on a
// busy machine, for sets of a few blocks.
testing::ProcessResult Par2(const fs::path& dir, std::vector<std::string> args) {
    // The thread option has to follow the subcommand, so it goes in at position 1 before par2 is
    // put in front: {verify, data.par2} becomes par2 verify -t1 data.par2. args must therefore
    // hold at least the subcommand.
    args.insert(args.begin() + 1, "-t1");
    args.insert(args.begin(), "par2");
    return RunProcess(args, {.dir = dir});
}

// Bytes changed in place, as a bad sector would.
void Damage(const fs::path& piece, std::uint64_t at) {
    std::string bytes = ReadFile(piece.string());
    // Inverting all the bits guarantees that each byte touched really changes, whatever it held.
    // The second bound stops at the end of the piece: offset 199998 in a piece of 200,000 bytes
    // changes two bytes, not four. The length stays the same.
    for (std::uint64_t i = at; i < at + 4 && i < bytes.size(); ++i) bytes[i] = static_cast<char>(~bytes[i]);
    WriteFile(piece.string(), bytes);
}

// A source of 10 pieces of 200,000 bytes and one of 1,234 (the last block of a piece cut
// short), split with 20 % recovery: 2 pieces' worth of 8 blocks each.
struct Set {
    const char* name;
    // Selects -f numbered for the split; the remaining fields must then describe the names that
    // format gives.
    bool numbered;
    const char* stem;       // of the recovery files
    const char* pieceStem;  // the piece names: stem + number
    int firstNumber;
    int digits;
};
// The default format drops the extension and counts from 00, as in data.c00 with data.par2; the
// numbered one keeps it and counts from 001, as in data.bin.001 with data.bin.par2. The middle row
// takes a name outside ASCII through the same steps.
const Set kSets[] = {
    {"data.bin", false, "data", "data.c", 0, 2},
    {"日本語のファイル.bin", false, "日本語のファイル", "日本語のファイル.c", 0, 2},
    {"data.bin", true, "data.bin", "data.bin.", 1, 3},
};
constexpr std::uint64_t kPiece = 200000;
// 2,001,234 bytes, which makes eleven pieces with indexes 0 to 10, the last one holding 1,234
// bytes.
const std::string kSource = PatternBytes(10 * kPiece + 1234, 37);

// Turns an index counted from zero into a file name: index 3 is data.c03 in the first set and
// data.bin.004 in the numbered one, where counting starts at 1.
std::string PieceName(const Set& set, int index) {
    std::string number = std::to_string(set.firstNumber + index);
    // The subtraction is unsigned, so the number must not have more digits than the set allows;
    // the indexes up to 10 used here fit both widths.
    number.insert(0, set.digits - number.size(), '0');
    return set.pieceStem + number;
}

// Splits kSource in dir and then deletes the source, so a later join has to produce it from the
// pieces. Returns the path of the .par2 index file. The exit status is checked with EXPECT because
// the ASSERT macros work only in functions returning void.
fs::path SplitWithRecovery(const TempDir& dir, const Set& set, const char* percent = "20") {
    WriteFile((dir.path() / set.name).string(), kSource);
    std::vector<std::string> args{"-q", "-s", std::to_string(kPiece), "-r", percent};
    if (set.numbered) args.insert(args.end(), {"-f", "numbered"});
    args.push_back(set.name);
    const auto run = Cli(dir.path(), args);
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    fs::remove(dir.path() / set.name);
    return dir.path() / (std::string(set.stem) + ".par2");
}

// What each case does to the set: pieces removed and pieces with bad bytes (piece, offset).
struct Harm {
    const char* name;
    // Indexes from zero as PieceName takes them, not the numbers in the file names, so that one
    // row serves both naming formats.
    std::vector<int> removed;
    std::vector<std::pair<int, std::uint64_t>> damaged;
};
// Each row has to stay within what 20 % recovery can restore, as both tests using the table expect
// success. Index 10 is the short last piece, and the damage to it at offset 1000 still lies inside
// its 1,234 bytes.
const Harm kHarms[] = {
    {"one piece lost", {3}, {}},
    {"two pieces lost", {0, 10}, {}},
    {"bad sectors in five pieces", {}, {{1, 0}, {4, 99999}, {6, 150000}, {8, 199998}, {10, 1000}}},
    {"a piece lost and one damaged", {7}, {{2, 50000}}},
};

// A piece belongs in one of the two lists, not both, since Damage reads the piece that it changes
// and needs it to be there.
void DoHarm(const fs::path& dir, const Set& set, const Harm& harm) {
    for (int piece : harm.removed) fs::remove(dir / PieceName(set, piece));
    for (auto [piece, at] : harm.damaged) Damage(dir / PieceName(set, piece), at);
}

// The last index needs no special case: substr cuts the length at the end of the source, so index
// 10 starts at 2,000,000 and yields the remaining 1,234 bytes.
void ExpectPiecesWhole(const fs::path& dir, const Set& set) {
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ(ReadFile((dir / PieceName(set, i)).string()), kSource.substr(i * kPiece, kPiece)) << PieceName(set, i);
}

TEST(RecoveryCli, Par2VerifiesTheFilesAndRepairsFromThem) {
    NEED_PAR2();
    for (const Set& set : kSets) {
        for (const Harm& harm : kHarms) {
            SCOPED_TRACE(std::string(set.name) + (set.numbered ? " numbered, " : ", ") + harm.name);
            TempDir dir;
            const fs::path index = SplitWithRecovery(dir, set);
            ASSERT_TRUE(fs::exists(index));
            // Verifying before any harm is done separates a badly written set from a failed
            // repair. The bare file name is enough because par2 runs in the same folder.
            const auto verified = Par2(dir.path(), {"verify", index.filename().string()});
            EXPECT_EQ(verified.exitStatus, 0) << verified.out << verified.err;
            DoHarm(dir.path(), set, harm);
            const auto repaired = Par2(dir.path(), {"repair", index.filename().string()});
            EXPECT_EQ(repaired.exitStatus, 0) << repaired.out << repaired.err;
            ExpectPiecesWhole(dir.path(), set);
        }
    }
}

// Needs no par2, since vorel-cli does the rebuilding itself. Every harm is tried on every set with
// both commands, each time in a new folder, as a repair changes the pieces.
TEST(RecoveryCli, JoinAndCheckRebuildWhatPar2Would) {
    for (const Set& set : kSets) {
        for (const Harm& harm : kHarms) {
            for (const bool check : {false, true}) {
                SCOPED_TRACE(std::string(set.name) + (set.numbered ? " numbered, " : ", ") + harm.name +
                             (check ? ", --check" : ", --join"));
                TempDir dir;
                SplitWithRecovery(dir, set);
                DoHarm(dir.path(), set, harm);
                // Index 5 is left alone by every row of kHarms, so the piece named on the command
                // line exists and is whole; a new row should spare it too.
                const std::string any = PieceName(set, 5);
                const auto run = check ? Cli(dir.path(), {"--check", any}) : Cli(dir.path(), {"--join", any});
                EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
                EXPECT_NE(run.err.find("回復用ファイルから作り直しました"), std::string::npos) << run.err;
                // Picks one piece that the message has to name: the first one removed or, when
                // none was, the first one damaged, which is piece 1 in the bad sectors row. A row
                // with both lists empty would break this.
                const int named = harm.removed.empty() ? harm.damaged.front().first : harm.removed.front();
                EXPECT_NE(run.err.find(PieceName(set, named)), std::string::npos) << run.err;
                ExpectPiecesWhole(dir.path(), set);
                // Only --join writes the data file again; --check repairs the pieces and stops
                // there.
                if (!check) EXPECT_EQ(ReadFile((dir.path() / set.name).string()), kSource);
                // Nothing left beside the pieces but the set.
                for (const auto& entry : fs::directory_iterator(dir.path()))
                    EXPECT_NE(entry.path().filename().string().front(), '.') << entry.path();
            }
        }
    }
}

TEST(RecoveryCli, TooFewRecoveryBlocksIsRefusedWithTheNumberNeededAndNothingWritten) {
    const Set& set = kSets[0];
    for (const bool check : {false, true}) {
        SCOPED_TRACE(check ? "--check" : "--join");
        TempDir dir;
        SplitWithRecovery(dir, set, "10");  // 9 blocks of 88: one piece's worth and one more
        // Ten blocks are needed and nine are there, so the message must ask for exactly 1 more.
        // The name stays empty because DoHarm does not read it.
        DoHarm(dir.path(), set, {"", {2}, {{4, 10}, {5, 10}}});  // 8 + 2 blocks
        // Taken after the harm, so that the comparison at the end shows only what the refused
        // command did to the folder.
        const auto before = testing::Contents(dir.path());
        const auto run = check ? Cli(dir.path(), {"--check", "data.bat"}) : Cli(dir.path(), {"--join", "data.bat"});
        EXPECT_NE(run.exitStatus, 0);
        EXPECT_NE(run.err.find("回復用ブロックがあと 1 個必要です"), std::string::npos) << run.err;
        EXPECT_EQ(testing::Contents(dir.path()), before);
    }
}

// The split runs without -r, so the recovery files come from par2 alone, with a block count chosen
// here and not by vorel-cli. The join still has to find them and use them for one lost and one
// damaged piece, naming both.
TEST(RecoveryCli, ASetProtectedByPar2CreateIsRepairedOnJoin) {
    NEED_PAR2();
    TempDir dir;
    WriteFile((dir.path() / "data.bin").string(), kSource);
    ASSERT_EQ(Cli(dir.path(), {"-q", "-s", std::to_string(kPiece), "data.bin"}).exitStatus, 0);
    fs::remove(dir.path() / "data.bin");
    std::vector<std::string> create{"create", "-q", "-b110", "-r20", "-n2", "data.par2"};
    for (int i = 0; i <= 10; ++i) create.push_back(PieceName(kSets[0], i));
    const auto created = Par2(dir.path(), create);
    ASSERT_EQ(created.exitStatus, 0) << created.out << created.err;
    fs::remove(dir.path() / "data.c04");
    Damage(dir.path() / "data.c09", 777);
    const auto run = Cli(dir.path(), {"--join", "data.c00"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.err.find("data.c04, data.c09"), std::string::npos) << run.err;
    EXPECT_EQ(ReadFile((dir.path() / "data.bin").string()), kSource);
}

// With no file name to go by, --name supplies the stem for both the pieces and the recovery files.
// The percentage is written with its sign here, a form the other tests do not use.
TEST(RecoveryCli, StandardInputGetsRecoveryFilesToo) {
    NEED_PAR2();
    TempDir dir;
    WriteFile((dir.path() / "in").string(), kSource);
    const auto run = RunProcess({VOREL_CLI_PATH, "-q", "-s", std::to_string(kPiece), "-r", "10%", "--name",
                                 "stream.tar", "-"},
                                {.dir = dir.path(), .input = dir.path() / "in"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    fs::remove(dir.path() / "stream.c06");
    const auto repaired = Par2(dir.path(), {"repair", "stream.par2"});
    EXPECT_EQ(repaired.exitStatus, 0) << repaired.out;
    EXPECT_EQ(ReadFile((dir.path() / "stream.c06").string()), kSource.substr(6 * kPiece, kPiece));
}

// 0 and 101 lie just outside the range. Giving -r twice is reported under the long name
// --recovery, although the short one was typed, and the last two rows show that joining and
// checking refuse the option.
TEST(RecoveryCli, ARecoveryPercentOutOfRangeIsAUsageError) {
    TempDir dir;
    WriteFile((dir.path() / "x").string(), "0123456789");
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"-r", "0", "x"}, "invalid recovery size '0'"},
        {{"-r", "101", "x"}, "invalid recovery size '101'"},
        {{"--recovery", "ten", "x"}, "invalid recovery size 'ten'"},
        {{"-r", "10", "-r", "20", "x"}, "give '--recovery' only once"},
        {{"--join", "x.bat", "-r", "10"}, "--recovery is for a split"},
        {{"--check", "x.bat", "-r", "10"}, "--check takes only FILE"},
    };
    for (const auto& c : cases) {
        const auto run = Cli(dir.path(), c.args);
        EXPECT_EQ(run.exitStatus, 64) << c.args[1];
        EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    }
}

}  // namespace
}  // namespace vorel
