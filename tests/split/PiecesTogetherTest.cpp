// Large pieces of a fresh split are copied several at a time: the pieces, the checksums, the
// progress and what a failure or a stop leaves must be those of a copy one piece at a time.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "SplitFixture.h"
#include "fixtures/ExpectedOutput.h"
#include "fixtures/Sha256Oracle.h"
#include "split/PieceCrew.h"
#include "split/Progress.h"

namespace vorel {
namespace {

using namespace vorel::testing;
namespace fs = std::filesystem;
using PiecesTogether = SplitFixture;

constexpr std::int64_t kPiece = kTogetherPieceSize;
constexpr std::uint64_t kSize = 8 * kPiece + 1000;  // nine pieces, the last of 1000 bytes
constexpr int kPieces = 9;

// Slows every copy inside the system, so that the crew's copies overlap. Install it after a
// test's own copy rule: the first rule that matches a call decides.
void SlowCopies() {
    fault::Install({.op = fault::Op::CopyRange, .sticky = true, .delayMicroseconds = 20000});
}

// Whether this machine copies several pieces at once at all (it does not on a single core).
bool CrewHere() { return PieceCrew::ThreadsHere() > 0; }

// Every report of the copy; says stop from the first question at which stopWhen holds.
class Watch : public SplitProgress {
public:
    void BytesDone(std::uint64_t done, std::uint64_t) override { reports.push_back(done); }
    bool StopRequested() override {
        if (stopped) ++askedAfter;
        if (!stopped && stopWhen && stopWhen()) stopped = true;
        return stopped;
    }
    std::function<bool()> stopWhen;
    std::vector<std::uint64_t> reports;
    bool stopped = false;
    int askedAfter = 0;
};

std::string Piece(const TempDir& dir, int index) { return dir / PieceName("s", index); }

TEST_F(PiecesTogether, AreCopiedAtOnceOnlyWhereLargeAndReplacingNothing) {
    struct Case {
        const char* name;
        std::int64_t divSize;
        bool oldPieces;
        bool together;
    };
    const Case cases[] = {
        {"large pieces of a fresh split", kPiece, false, true},
        {"pieces one byte smaller", kPiece - 1, false, false},
        {"large pieces over old ones", kPiece, true, false},
    };
    const std::string bytes = PatternBytes(kSize, 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir local;
        if (c.oldPieces)
            for (int i = 0; i < kPieces + 1; ++i) WriteFile(Piece(local, i), "old piece");
        ASSERT_NO_FATAL_FAILURE(ReadyToWrite(job, local / "s.bin", bytes, c.divSize));
        Watch watch;
        job.progress = &watch;
        fault::Clear();
        SlowCopies();

        job.WritePieces();

        if (CrewHere()) EXPECT_EQ(fault::MostCopiesAtOnce() > 1, c.together);
        else EXPECT_EQ(fault::MostCopiesAtOnce(), 1);
        std::string joined;
        for (int i = 0; i < job.pieceCount; ++i) {
            const std::string piece = ReadFile(Piece(local, i));
            EXPECT_EQ(piece.size(), i + 1 < job.pieceCount ? std::uint64_t(c.divSize)
                                                           : kSize - i * std::uint64_t(c.divSize));
            joined += piece;
        }
        EXPECT_TRUE(joined == bytes);
        EXPECT_EQ(job.CurrentCopy()->BytesCopied(), kSize);
        ASSERT_FALSE(watch.reports.empty());
        EXPECT_EQ(watch.reports.back(), kSize);
        for (std::size_t i = 1; i < watch.reports.size(); ++i) EXPECT_LE(watch.reports[i - 1], watch.reports[i]);
        std::string lines;
        for (const ChecksumLine& line : job.checksumLines) lines += ToHex(line.digest) + "  " + line.name + "\n";
        EXPECT_EQ(lines, ExpectedChecksums("s", ".bin", bytes, static_cast<std::uint64_t>(c.divSize)));
        EXPECT_FALSE(job.CurrentCopy() && job.CurrentCopy()->SourceOpen());
        EXPECT_TRUE(OpenFilesUnder(local.path()).empty());
    }
}

// Whatever fails, and whichever copy notices first, the run ends with the failure of the first
// piece that failed: the pieces before it complete, that one as far as it got, none after it.
TEST_F(PiecesTogether, AFailureLeavesWhatTheCopyOnePieceAtATimeWould) {
    struct Case {
        const char* name;
        fault::Rule rule;
        int failed;                       // the piece that fails
        std::optional<std::uint64_t> failedSize;  // what it holds afterwards; nullopt: not made
        CFileException::Cause cause;
        bool namesSource;                 // else the failed piece
    };
    const Case cases[] = {
        {"the disk is full at the fourth piece",
         {.op = fault::Op::CopyRange, .error = ENOSPC, .pathContains = "s.c03"}, 3, 0, CFileException::diskFull, false},
        {"the source cannot be read for the fourth piece",
         {.op = fault::Op::CopyRange, .error = EIO, .pathContains = "s.c03"}, 3, 0, CFileException::hardIO, true},
        {"the source ends halfway through the fourth piece",
         {.op = fault::Op::CopyRange, .pathContains = "s.c03", .shortRead = true}, 3, kPiece / 2,
         CFileException::endOfFile, true},
        {"the fifth piece cannot be made",
         {.op = fault::Op::Open, .error = EACCES, .pathContains = "s.c04"}, 4, std::nullopt,
         CFileException::CauseFromErrno(EACCES), false},
        {"the third piece cannot get its status",
         {.op = fault::Op::SetTimes, .error = EIO, .pathContains = "s.c02"}, 2, kPiece, CFileException::hardIO, false},
        {"the second piece and a later one fail",
         {.op = fault::Op::CopyRange, .nth = 2, .error = EIO, .pathContains = "s.c0", .sticky = true}, 1, 0,
         CFileException::hardIO, true},
    };
    const std::string bytes = PatternBytes(kSize, 6);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir local;
        ASSERT_NO_FATAL_FAILURE(ReadyToWrite(job, local / "s.bin", bytes, kPiece));
        job.fileStatus.m_mtime = job.fileStatus.m_atime = {1'200'000'000, 0, true};
        fault::Clear();
        fault::Install(c.rule);
        SlowCopies();
        try {
            job.WritePieces();
            ADD_FAILURE() << "the failure went unnoticed";
        } catch (const CFileException& failure) {
            EXPECT_EQ(failure.m_cause, c.cause);
            EXPECT_EQ(failure.m_strFileName, c.namesSource ? job.sourcePath : Piece(local, c.failed));
        }
        std::set<std::string> expected = {"s.bin"};
        for (int i = 0; i < c.failed; ++i) expected.insert(PieceName("s", i));
        if (c.failedSize) expected.insert(PieceName("s", c.failed));
        EXPECT_EQ(Names(local.path()), expected);
        for (int i = 0; i < c.failed; ++i)
            EXPECT_TRUE(ReadFile(Piece(local, i)) == bytes.substr(i * kPiece, kPiece)) << "piece " << i;
        if (c.failedSize) EXPECT_EQ(fs::file_size(Piece(local, c.failed)), *c.failedSize);
        EXPECT_FALSE(job.CurrentCopy() && job.CurrentCopy()->SourceOpen());
        EXPECT_TRUE(OpenFilesUnder(local.path()).empty());
    }
}

// A stop while several pieces are under way removes every piece of the source and asks no more;
// over old pieces the copy goes one piece at a time, so the old pieces it never reached stay.
TEST_F(PiecesTogether, AStopRemovesThePiecesAndLeavesOldOnesNotReached) {
    const std::string bytes = PatternBytes(kSize, 7);
    for (bool oldPieces : {false, true}) {
        SCOPED_TRACE(oldPieces ? "over old pieces" : "fresh");
        TempDir local;
        if (oldPieces)
            for (int i = 0; i < kPieces; ++i) WriteFile(Piece(local, i), "old piece " + std::to_string(i));
        ASSERT_NO_FATAL_FAILURE(ReadyToWrite(job, local / "s.bin", bytes, kPiece));
        Watch watch;
        // Once the third piece is complete, when old pieces are there: while later ones are
        // under way, when not.
        watch.stopWhen = [&] { return fs::exists(Piece(local, 3)) && ReadFile(Piece(local, 2)).size() == kPiece; };
        job.progress = &watch;
        fault::Clear();
        SlowCopies();

        EXPECT_THROW(job.WritePieces(), SplitStopped);

        EXPECT_EQ(watch.askedAfter, 0) << "the run went on after the stop";
        std::set<std::string> expected = {"s.bin"};
        for (int i = 4; oldPieces && i < kPieces; ++i) {
            expected.insert(PieceName("s", i));
            EXPECT_EQ(ReadFile(Piece(local, i)), "old piece " + std::to_string(i));
        }
        EXPECT_EQ(Names(local.path()), expected);
        EXPECT_FALSE(job.CurrentCopy() && job.CurrentCopy()->SourceOpen());
        EXPECT_TRUE(OpenFilesUnder(local.path()).empty());
    }
}

// Where the system stops copying in the middle of the run, the buffer copies the rest of the
// pieces under way, and the pieces after them are copied one at a time.
TEST_F(PiecesTogether, WhereTheSystemStopsCopyingTheBufferTakesOver) {
    const std::string bytes = PatternBytes(kSize, 8);
    for (int error : {EXDEV, ENOSYS}) {
        SCOPED_TRACE(strerrorname_np(error));
        TempDir local;
        ASSERT_NO_FATAL_FAILURE(ReadyToWrite(job, local / "s.bin", bytes, kPiece));
        Watch watch;
        job.progress = &watch;
        fault::Clear();
        fault::Install({.op = fault::Op::CopyRange, .error = error, .pathContains = "s.c03", .sticky = true});
        SlowCopies();

        job.WritePieces();

        for (int i = 0; i < kPieces; ++i)
            EXPECT_TRUE(ReadFile(Piece(local, i)) == bytes.substr(i * kPiece, kPiece)) << "piece " << i;
        EXPECT_GT(fault::CallCount(fault::Op::Read), 0);
        EXPECT_EQ(watch.reports.back(), kSize);
        for (std::size_t i = 1; i < watch.reports.size(); ++i) EXPECT_LE(watch.reports[i - 1], watch.reports[i]);
        EXPECT_TRUE(OpenFilesUnder(local.path()).empty());
    }
}

// A fresh split makes its pieces without looking at their names again; a name taken after the
// run looked is still replaced as a name, never written through, whichever way the pieces go.
TEST_F(PiecesTogether, ANameTakenAfterTheLookIsReplacedNotWrittenThrough) {
    const std::string bytes = PatternBytes(kSize, 9);
    for (std::int64_t divSize : {kPiece, kPiece - 1}) {
        SCOPED_TRACE(divSize == kPiece ? "several at a time" : "one at a time");
        TempDir local, outside;
        ASSERT_NO_FATAL_FAILURE(ReadyToWrite(job, local / "s.bin", bytes, divSize));
        WriteFile(outside / "linked", "someone's file");
        WriteFile(outside / "hard", "someone else's file");
        fs::create_symlink(outside / "linked", Piece(local, 0));
        fs::create_symlink(outside / "linked", Piece(local, 3));
        fs::create_hard_link(outside / "hard", Piece(local, 5));
        fault::Clear();

        job.WritePieces();

        EXPECT_EQ(ReadFile(outside / "linked"), "someone's file");
        EXPECT_EQ(ReadFile(outside / "hard"), "someone else's file");
        for (int i = 0; i < job.pieceCount; ++i) {
            SCOPED_TRACE("piece " + std::to_string(i));
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Piece(local, i))));
            EXPECT_TRUE(ReadFile(Piece(local, i)) == bytes.substr(i * std::uint64_t(divSize), std::uint64_t(divSize)));
        }
        EXPECT_TRUE(OpenFilesUnder(local.path()).empty());
    }
}

}  // namespace
}  // namespace vorel
