// vorel-cli - --name NAME: a split of what arrives through a pipe, as tar c dir | vorel-cli
// runs it; the pieces are compared with what went in, by cat and by sha256sum -c.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "faults/FaultSupport.h"
#include "fixtures/Process.h"
#include "fixtures/Sha256Oracle.h"

namespace vorel {
namespace {

using namespace vorel::testing;
namespace fs = std::filesystem;

// Keeps two directories apart: the tests that use work run vorel-cli there, while feed holds the
// bytes or the FIFO it reads from. A listing of work is therefore free of the piped input.
class StreamSplitCli : public ::testing::Test {
protected:
    // Runs "cat input | vorel-cli args..." in dir: standard input is a pipe, as from tar.
    CliResult RunFromPipe(const fs::path& dir, const std::string& data, const std::vector<std::string>& args) {
        WriteFile(feed / "input", data);
        // The shell takes the words after its script as $0, $1 and so on: $0 is the input file,
        // and "$@" is vorel-cli with its arguments. None of them is parsed as shell text, so an
        // empty name arrives unchanged. A pipeline's status is that of its last command, so the
        // exit status seen here is vorel-cli's and not cat's.
        std::vector<std::string> argv = {"/bin/sh", "-c", "cat -- \"$0\" | exec \"$@\"", feed / "input",
                                         VOREL_CLI_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        return RunProcess(argv, {.dir = dir});
    }

    TempDir work;
    TempDir feed;
};

TEST_F(StreamSplitCli, PiecesOfAPipeRestoreItAndAreCheckedBySha256sum) {
    const struct {
        std::uint64_t size;
        std::uint64_t divSize;
        int pieces;
        bool toDir;
    } cases[] = {
        {25'000, 10'000, 3, false},  // a short last piece
        {20'000, 10'000, 2, true},   // ends on a boundary: no empty third piece
        {5'000, 50, 100, false},     // exactly the limit
        {3'000'000, 1'100'000, 3, false},  // pieces larger than one read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " by " + std::to_string(c.divSize));
        // The pieces have the same names in every case and -y is not given, so a shared directory
        // would make the second case stop at the pieces of the first.
        TempDir here;
        const fs::path out = c.toDir ? here.path() / "out" : here.path();
        fs::create_directories(out);
        const std::string data = PatternBytes(c.size, static_cast<std::uint32_t>(c.divSize));
        std::vector<std::string> args = {"-s", std::to_string(c.divSize), "--name", "backup.tar", "-"};
        if (c.toDir) args.insert(args.begin(), {"-d", "out"});
        const CliResult run = RunFromPipe(here.path(), data, args);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        // Pieces count from 00, so the last index is one less than their number: 3 pieces end at
        // c02, 100 pieces at c99.
        const std::string last = (c.pieces - 1 < 10 ? "0" : "") + std::to_string(c.pieces - 1);
        EXPECT_EQ(run.out, "vorel-cli: backup.tar: " + std::to_string(c.pieces) + " pieces (backup.c00–backup.c" +
                               last + "), backup.sha256, backup.bat\n");

        std::vector<std::string> cat = {"cat"};
        for (int i = 0; i < c.pieces; ++i) {
            const std::string piece = std::string("backup.c") + (i < 10 ? "0" : "") + std::to_string(i);
            // The last piece is whatever the full ones leave: 25,000 by 10,000 gives 25,000 - 2 *
            // 10,000 = 5,000 for the third, and 20,000 by 10,000 gives a second piece of the full
            // 10,000.
            const std::uint64_t expected = i + 1 < c.pieces ? c.divSize : c.size - c.divSize * (c.pieces - 1);
            EXPECT_EQ(fs::file_size(out / piece), expected) << piece;
            cat.push_back(piece);
        }
        EXPECT_FALSE(fs::exists(out / ("backup.c" + std::to_string(c.pieces))));
        const ProcessResult joined = RunProcess(cat, {.dir = out});
        EXPECT_TRUE(joined.out == data) << "cat of the pieces differs from the stream";
        EXPECT_EQ(ReadFile(out / "backup.sha256"), ExpectedChecksums("backup", ".tar", data, c.divSize));
        // sha256sum reads the whole file's line too: give it the stream under its name.
        WriteFile(out / "backup.tar", data);
        std::string checked;
        EXPECT_EQ(Sha256sumCheck(out, "backup.sha256", &checked), 0) << checked;
        EXPECT_TRUE(fs::exists(out / "backup.bat"));
    }
}

TEST_F(StreamSplitCli, StreamsRefusedForTheirLengthOrNameLeaveNothing) {
    const std::string kEmpty = "データが 1 バイトも届かなかったため、分割しませんでした。";
    const std::string kLimit = "分割後のファイル枚数が最大の 100 枚を超えるため、分割を中止しました。";
    const struct {
        std::uint64_t size;
        std::uint64_t divSize;
        std::string name;
        std::string says;
    } cases[] = {
        {0, 100, "x.tar", kEmpty},
        {5'001, 50, "x.tar", kLimit},    // one byte beyond 100 pieces
        {1'000, 100, "x.c07", "x.c07"},  // its own piece's name
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes as " + c.name);
        const auto before = Contents(work.path());
        const CliResult run =
            RunFromPipe(work.path(), PatternBytes(c.size), {"-s", std::to_string(c.divSize), "--name", c.name, "-"});
        EXPECT_EQ(run.exitStatus, 1) << run.err;
        EXPECT_NE(run.err.find("vorel-cli: " + c.name + ": "), std::string::npos) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(Contents(work.path()), before) << "what it wrote is removed";
    }
}

// A pipe's bytes come once: a stream of one piece's length is kept as a set of one piece, which
// every join of the format restores, as split keeps a short pipe in one piece.
TEST_F(StreamSplitCli, AStreamOfOnePieceIsKeptAsASetOfOne) {
    const struct {
        std::uint64_t size;
        std::vector<std::string> format;
        std::string piece, script, says;
    } cases[] = {
        {100, {}, "tiny.c00", "tiny.bat", "1 piece (tiny.c00), tiny.sha256, tiny.bat"},
        {1'000, {}, "tiny.c00", "tiny.bat", "1 piece (tiny.c00), tiny.sha256, tiny.bat"},  // one whole piece
        {100, {"-f", "numbered"}, "tiny.001", "tiny.bat",
         "1 piece (tiny.001), tiny.sha256, tiny.crc, tiny.bat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.piece + " of " + std::to_string(c.size));
        TempDir here;
        const std::string data = PatternBytes(c.size, 7);
        std::vector<std::string> args = {"-s", "1000", "--name", "tiny", "-"};
        args.insert(args.begin(), c.format.begin(), c.format.end());
        const CliResult run = RunFromPipe(here.path(), data, args);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.out, "vorel-cli: tiny: " + c.says + "\n");
        EXPECT_TRUE(ReadFile(here / c.piece) == data);
        std::string checked;
        WriteFile(here / "tiny", data);
        EXPECT_EQ(Sha256sumCheck(here.path(), "tiny.sha256", &checked), 0) << checked;
        fs::remove(here / "tiny");
        const CliResult joined = RunCli(here.path(), {"--join", c.script});
        ASSERT_EQ(joined.exitStatus, 0) << joined.err;
        EXPECT_TRUE(ReadFile(here / "tiny") == data) << "the set of one restores the stream";
    }
}

// Whatever has the set's names stays exactly as it was until the stream is known to make a set:
// an empty stream (a producer that failed at once), one past the limit, one stopped.
TEST_F(StreamSplitCli, ARefusedOrStoppedStreamLeavesTheEarlierSetAsItWas) {
    const struct {
        std::vector<std::string> format;
        std::uint64_t size;  // of the stream after the earlier set
    } cases[] = {
        {{}, 0},
        {{}, 100'001},  // a 101st piece
        {{"-f", "numbered"}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes" + (c.format.empty() ? "" : " numbered"));
        TempDir here;
        std::vector<std::string> args = {"-y", "-s", "1000", "--name", "s.bin", "-"};
        args.insert(args.begin(), c.format.begin(), c.format.end());
        ASSERT_EQ(RunFromPipe(here.path(), PatternBytes(5'000, 3), args).exitStatus, 0);
        const auto before = Contents(here.path());
        ASSERT_GE(before.size(), 7u);
        const CliResult run = RunFromPipe(here.path(), PatternBytes(c.size, 9), args);
        EXPECT_EQ(run.exitStatus, 1) << run.err;
        EXPECT_EQ(Contents(here.path()), before) << "the earlier set is whole";
    }

    // Stopped halfway through its third piece, the pieces before it already written.
    TempDir here;
    ASSERT_EQ(RunFromPipe(here.path(), PatternBytes(50'000, 3), {"-s", "10000", "--name", "slow.tar", "-"}).exitStatus,
              0);
    const auto before = Contents(here.path());
    const fs::path fifo = feed / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    Process cli({"/bin/sh", "-c", "exec \"$1\" -y -s 10000 --name slow.tar - < \"$0\"", fifo, VOREL_CLI_PATH},
                {.dir = here.path()});
    ASSERT_TRUE(cli.Started());
    FILE* writer = std::fopen(fifo.c_str(), "wb");
    ASSERT_NE(writer, nullptr);
    const std::string data = PatternBytes(25'000, 11);
    ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), writer), data.size());
    std::fflush(writer);
    auto newFiles = [&] { return Contents(here.path()).size() - before.size(); };
    for (int i = 0; i < 500 && newFiles() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    cli.Signal(SIGINT);
    const ProcessResult stopped = cli.Wait();
    std::fclose(writer);
    EXPECT_EQ(stopped.exitStatus, 130);
    EXPECT_EQ(Contents(here.path()), before) << "the earlier set is whole and nothing of the stream is left";
}

// The new set replaces the earlier one whole: a numbered set is read up to its first missing
// number, so the earlier pieces beyond the new last one must go.
TEST_F(StreamSplitCli, ANumberedStreamOverALongerSetRemovesTheEarlierPiecesBeyondIt) {
    const std::vector<std::string> args = {"-y", "-f", "numbered", "-s", "1000", "--name", "s.bin", "-"};
    ASSERT_EQ(RunFromPipe(work.path(), PatternBytes(4'500, 3), args).exitStatus, 0);
    ASSERT_TRUE(fs::exists(work / "s.bin.005"));
    for (const std::uint64_t size : {2'500, 999}) {
        SCOPED_TRACE(size);
        const std::string data = PatternBytes(size, static_cast<std::uint32_t>(size));
        const CliResult run = RunFromPipe(work.path(), data, args);
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        const int pieces = static_cast<int>((size + 999) / 1000);
        EXPECT_FALSE(fs::exists(work / ("s.bin.00" + std::to_string(pieces + 1))));
        const ProcessResult cat = RunProcess({"/bin/sh", "-c", "cat s.bin.[0-9][0-9][0-9]"}, {.dir = work.path()});
        EXPECT_TRUE(cat.out == data) << "cat gives " << cat.out.size() << " bytes";
        fs::remove(work / "s.bin");
        const CliResult joined = RunCli(work.path(), {"--join", "s.bin.001"});
        EXPECT_EQ(joined.exitStatus, 0) << joined.err;
        EXPECT_TRUE(ReadFile(work / "s.bin") == data);
        fs::remove(work / "s.bin");
        for (const auto& [name, bytes] : Contents(work.path()))
            EXPECT_NE(name.front(), '.') << "a piece held aside is left: " << name;
    }
}

// Here just the middle piece of three exists beforehand. The refused run must keep it and also
// leave no backup.c00, so that old and new pieces are not mixed.
TEST_F(StreamSplitCli, ExistingPiecesAreReplacedOnlyWithYes) {
    WriteFile(work / "backup.c01", "old piece");
    const std::string data = PatternBytes(2'500);
    // Standard input carries the data: the question cannot be asked there.
    const CliResult asked = RunFromPipe(work.path(), data, {"-s", "1000", "--name", "backup.tar", "-"});
    EXPECT_EQ(asked.exitStatus, 1);
    EXPECT_NE(asked.err.find("give -y to overwrite"), std::string::npos) << asked.err;
    EXPECT_EQ(ReadFile(work / "backup.c01"), "old piece");
    EXPECT_FALSE(fs::exists(work / "backup.c00"));

    const CliResult yes = RunFromPipe(work.path(), data, {"-y", "-s", "1000", "--name", "backup.tar", "-"});
    EXPECT_EQ(yes.exitStatus, 0) << yes.err;
    EXPECT_TRUE(ReadFile(work / "backup.c01") == data.substr(1000, 1000));
}

TEST_F(StreamSplitCli, AStopWhileWaitingForBytesRemovesThePieces) {
    const fs::path fifo = feed / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The shell's redirection waits for the writer, so that the split never sees an empty FIFO.
    Process cli({"/bin/sh", "-c", "exec \"$1\" -s 10000 --name slow.tar - < \"$0\"", fifo, VOREL_CLI_PATH},
                {.dir = work.path()});
    ASSERT_TRUE(cli.Started());
    // Two whole pieces and part of a third; the writer stays open, so the split waits for more.
    FILE* writer = std::fopen(fifo.c_str(), "wb");
    ASSERT_NE(writer, nullptr);
    const std::string data = PatternBytes(25'000);
    ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), writer), data.size());
    std::fflush(writer);
    // The pieces are held aside under hidden names until the stream ends.
    for (int i = 0; i < 500 && Contents(work.path()).size() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(Contents(work.path()).size(), 3u);
    cli.Signal(SIGINT);
    const ProcessResult stopped = cli.Wait();
    std::fclose(writer);
    EXPECT_EQ(stopped.exitStatus, 130);
    EXPECT_TRUE(Contents(work.path()).empty()) << "the pieces are removed and no script is written";
}

// data.bin exists, so the cases that name it cannot fail for a missing file; data.bat does not,
// and the usage message still has to come first.
TEST_F(StreamSplitCli, UsageErrors) {
    WriteFile(work / "data.bin", PatternBytes(2'500));
    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"-s", "1000", "-"}, "'-' (standard input) needs --name NAME for its pieces"},
        {{"-s", "1000", "--name", "x.tar", "data.bin"}, "--name is for '-' (standard input) only"},
        {{"--name", "x.tar", "-", "-"}, "'-' (standard input) is split alone: give no other FILE"},
        {{"--name", "x.tar", "-", "data.bin"}, "'-' (standard input) is split alone: give no other FILE"},
        {{"--name", "dir/x.tar", "-"}, "--name takes a file name without a folder: 'dir/x.tar'"},
        {{"--name", "..", "-"}, "--name takes a file name without a folder: '..'"},
        {{"--name", "", "-"}, "option '--name' needs a non-empty value"},
        {{"--name", "a", "--name", "b", "-"}, "give '--name' only once"},
        {{"--name"}, "option '--name' needs a value"},
        {{"--join", "data.bat", "--name", "x.tar"}, "'-' (standard input) and --name are for a split only"},
        {{"--check", "data.bat", "-"}, "'-' (standard input) and --name are for a split only"},
    };
    const auto before = Contents(work.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const CliResult run = RunFromPipe(work.path(), PatternBytes(5'000), c.args);
        EXPECT_EQ(run.exitStatus, 64);
        // Compared whole, so a second complaint or a message about a file would fail the case.
        EXPECT_EQ(run.err, "vorel-cli: " + c.message + "\nTry 'vorel-cli --help' for more information.\n");
    }
    EXPECT_EQ(Contents(work.path()), before);
}

}  // namespace
}  // namespace vorel
