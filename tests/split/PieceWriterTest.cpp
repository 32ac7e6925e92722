#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "SplitFixture.h"
#include "fixtures/ExpectedOutput.h"
#include "platform/CodePage.h"
#include "fixtures/FaultInjection.h"
#include "fixtures/Process.h"
#include "split/RejoinScript.h"

namespace vorel {
namespace {

using namespace vorel::testing;
using Pieces = SplitFixture;
using Script = SplitFixture;
using Faults = SplitFixture;

std::string PieceName(const TempDir& dir, const std::string& title, int index) {
    return dir / testing::PieceName(title, index);
}

// Makes every copy inside the system report that it cannot copy: the buffer does the work.
void CopyThroughTheBufferOnly() {
    fault::Install({.op = fault::Op::CopyRange, .error = ENOSYS, .sticky = true});
}

TEST_F(Pieces, SizesAndChunksThroughTheBuffer) {
    constexpr std::uint64_t kChunk = kCopyBufferSize;
    static_assert(kChunk % 4096 == 0, "whole pages");
    struct Case {
        const char* name;
        std::uint64_t size;
        std::int64_t divSize;
        std::vector<std::uint64_t> pieces;
        int chunks;
    };
    const Case cases[] = {
        {"divide size plus one", 1001, 1000, {1000, 1}, 2},
        {"three full pieces", 3000, 1000, {1000, 1000, 1000}, 3},
        {"divide size of one", 5, 1, {1, 1, 1, 1, 1}, 5},
        {"pieces of one full chunk", 2 * kChunk, kChunk, {kChunk, kChunk}, 2},
        {"one byte over a chunk", 2 * kChunk + 2, kChunk + 1, {kChunk + 1, kChunk + 1}, 4},
        {"two full chunks", 4 * kChunk, 2 * kChunk, {2 * kChunk, 2 * kChunk}, 4},
        {"default divide size", 1'457'674, kDefaultDivSize, {1'457'664, 10}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir local;
        const std::string source = local / "s.bin";
        const std::string bytes = PatternBytes(c.size, static_cast<std::uint32_t>(c.size));
        ASSERT_NO_FATAL_FAILURE(ReadyToWrite(job, source, bytes, c.divSize));

        fault::Clear();
        CopyThroughTheBufferOnly();
        job.WritePieces();

        // Each chunk: one read on the source, one write on the piece, and no seek: the source is
        // read in order and each piece is written from its start. The system is asked to copy
        // once, for the first piece.
        EXPECT_EQ(fault::CallCount(fault::Op::CopyRange), 1);
        EXPECT_EQ(fault::CallCount(fault::Op::Read), c.chunks);
        EXPECT_EQ(fault::CallCount(fault::Op::Write), c.chunks);
        EXPECT_EQ(fault::CallCount(fault::Op::Seek), 0);
        EXPECT_EQ(job.CurrentCopy()->BytesCopied(), c.size);
        EXPECT_FALSE(job.CurrentCopy() && job.CurrentCopy()->SourceOpen());
        std::uint64_t offset = 0;
        for (std::size_t i = 0; i < c.pieces.size(); ++i) {
            EXPECT_EQ(ReadFile(PieceName(local, "s", static_cast<int>(i))),
                      bytes.substr(offset, c.pieces[i]))
                << "piece " << i;
            offset += c.pieces[i];
        }
        EXPECT_FALSE(std::filesystem::exists(PieceName(local, "s", static_cast<int>(c.pieces.size()))));
    }
}

TEST_F(Pieces, CopiedInsideTheSystemInBoundedChunks) {
    constexpr std::uint64_t kChunk = kKernelCopyChunk;
    struct Case {
        const char* name;
        std::uint64_t size;
        std::int64_t divSize;
        int copies;  // calls into the system's copy
    };
    const Case cases[] = {
        {"one call per small piece", 3000, 1000, 3},
        {"a piece of exactly one chunk", 2 * kChunk, std::int64_t{kChunk}, 2},
        {"one byte over a chunk", 2 * kChunk + 2, std::int64_t{kChunk + 1}, 4},
        {"a short last piece", kChunk + 10, std::int64_t{kChunk}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir local;
        const std::string source = local / "s.bin";
        const std::string bytes = PatternBytes(c.size, static_cast<std::uint32_t>(c.size));
        ASSERT_NO_FATAL_FAILURE(ReadyToWrite(job, source, bytes, c.divSize));

        fault::Clear();
        job.WritePieces();

        EXPECT_EQ(fault::CallCount(fault::Op::CopyRange), c.copies);
        EXPECT_EQ(fault::CallCount(fault::Op::Read), 0) << "no byte passes through the program";
        EXPECT_EQ(fault::CallCount(fault::Op::Write), 0);
        EXPECT_EQ(job.CurrentCopy()->BytesCopied(), c.size);
        std::string joined;
        for (int i = 0; i < job.pieceCount; ++i) {
            const std::string piece = ReadFile(PieceName(local, "s", i));
            EXPECT_EQ(piece.size(), i + 1 < job.pieceCount ? std::uint64_t(c.divSize)
                                                           : c.size - i * std::uint64_t(c.divSize));
            joined += piece;
        }
        EXPECT_TRUE(joined == bytes);
    }
}

// A file system that shares extents copies a chunk in next to no time: the chunks double, so
// that a large piece takes a call or two; a chunk whose bytes were really copied brings them
// back to the first size, a short one as quick leaves them.
TEST(KernelCopyPaceTest, DoublesWhileTheSystemClonesAndStartsOverWhenItCopies) {
    using std::chrono::microseconds;
    KernelCopyPace pace;
    EXPECT_EQ(pace.Next(), kKernelCopyChunk);
    pace.Took(kKernelCopyChunk, microseconds(40));  // 8 MiB in 40 us: shared
    EXPECT_EQ(pace.Next(), 2 * kKernelCopyChunk);
    pace.Took(2 * kKernelCopyChunk, microseconds(60));
    EXPECT_EQ(pace.Next(), 4 * kKernelCopyChunk);
    pace.Took(4 * kKernelCopyChunk, microseconds(3000));  // 32 MiB in 3 ms: copied byte by byte
    EXPECT_EQ(pace.Next(), kKernelCopyChunk);
    pace.Took(kKernelCopyChunk, microseconds(10));
    pace.Took(kKernelCopyChunk / 2, microseconds(5));  // a piece's end, shared as quickly
    EXPECT_EQ(pace.Next(), 2 * kKernelCopyChunk);
    pace.Took(1000, microseconds(20));  // a few bytes copied
    EXPECT_EQ(pace.Next(), kKernelCopyChunk);
    for (int i = 0; i < 40; ++i) pace.Took(pace.Next(), microseconds(0));
    EXPECT_EQ(pace.Next(), kKernelCopyChunkCap);
}

// Where the system cannot copy, at the first chunk or in the middle of a piece, the buffer takes
// over from where the copy got to; any other error is a failure naming the file it concerns.
TEST_F(Pieces, FallsBackToTheBufferWhereTheSystemCannotCopy) {
    const std::uint64_t size = 2 * kKernelCopyChunk + 5000;
    const std::string bytes = PatternBytes(size, 7);
    for (int error : {EXDEV, EINVAL, ENOSYS, EOPNOTSUPP}) {
        for (int nth : {1, 2}) {
            SCOPED_TRACE(std::string(strerrorname_np(error)) + " at copy " + std::to_string(nth));
            TempDir local;
            // A first piece of two chunks and some.
            ASSERT_NO_FATAL_FAILURE(ReadyToWrite(job, local / "s.bin", bytes, std::int64_t(size - 1000)));
            fault::Clear();
            fault::Install({.op = fault::Op::CopyRange, .nth = nth, .error = error});

            job.WritePieces();

            EXPECT_EQ(fault::CallCount(fault::Op::CopyRange), nth) << "never asked again";
            EXPECT_GT(fault::CallCount(fault::Op::Read), 0);
            EXPECT_TRUE(ReadFile(PieceName(local, "s", 0)) + ReadFile(PieceName(local, "s", 1)) == bytes);
        }
    }
}

TEST_F(Faults, FailureOfTheSystemsCopyNamesTheFile) {
    struct Case {
        const char* name;
        int error;
        CFileException::Cause cause;
        bool namesPiece;
    };
    const Case cases[] = {
        {"disk full", ENOSPC, CFileException::diskFull, true},
        {"quota", EDQUOT, CFileException::CauseFromErrno(EDQUOT), true},
        {"file too large for the target", EFBIG, CFileException::CauseFromErrno(EFBIG), true},
        {"read error", EIO, CFileException::hardIO, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir local;
        ASSERT_NO_FATAL_FAILURE(ReadyToWrite(job, local / "s.bin", PatternBytes(3000, 3), 1000));
        fault::Clear();
        fault::Install({.op = fault::Op::CopyRange, .nth = 2, .error = c.error});
        try {
            job.WritePieces();
            ADD_FAILURE() << "the failure went unnoticed";
        } catch (const CFileException& failure) {
            EXPECT_EQ(failure.m_cause, c.cause);
            EXPECT_EQ(failure.m_lOsError, c.error);
            EXPECT_EQ(failure.m_strFileName, c.namesPiece ? PieceName(local, "s", 1) : job.sourcePath);
        }
        EXPECT_FALSE(job.CurrentCopy() && job.CurrentCopy()->SourceOpen());
        EXPECT_EQ(std::filesystem::file_size(PieceName(local, "s", 1)), 0u);
    }
}

TEST_F(Pieces, EachSourceGetsItsOwnStatus) {
    const std::string plain = Source("plain.bin", 25, 1);
    const std::string locked = Source("locked.bin", 25, 2);
    SetTimes(plain, 1'100'000'000, 1'200'000'000);
    SetTimes(locked, 1'300'000'000, 1'400'000'000);
    std::filesystem::permissions(locked, std::filesystem::perms::owner_read |
                                             std::filesystem::perms::group_read |
                                             std::filesystem::perms::others_read);
    // What a drop of some other item left behind must not reach any piece.
    job.fileStatus.m_attribute = CFile::readOnly | CFile::directory;
    job.fileStatus.m_mtime = {42, 0, true};
    job.fileStatus.m_atime = {42, 0, true};
    List({plain, locked});
    job.divSize = 10;

    RethrowRunEnd(job.SplitFileList());

    ASSERT_EQ(messages.boxes.size(), 2u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const std::string plainPiece = PieceName(dir, "plain", i);
        const std::string lockedPiece = PieceName(dir, "locked", i);
        EXPECT_EQ(MtimeOf(plainPiece), 1'200'000'000);
        EXPECT_EQ(MtimeOf(lockedPiece), 1'400'000'000);
        EXPECT_NE(ModeOf(plainPiece) & S_IWUSR, 0u);
        EXPECT_TRUE(std::filesystem::is_regular_file(lockedPiece));
        // The first piece stays writable so that the restored file can be appended to.
        if (i == 0) {
            EXPECT_NE(ModeOf(lockedPiece) & S_IWUSR, 0u);
        } else {
            EXPECT_EQ(ModeOf(lockedPiece) & 0222, 0u);
        }
    }
    // The script is not given the source's status.
    EXPECT_NE(ModeOf(dir / "locked.bat") & S_IWUSR, 0u);
    EXPECT_NE(MtimeOf(dir / "locked.bat"), 1'400'000'000);
}

TEST_F(Pieces, ReadOnlyPieceAndScriptAreReplacedAfterYes) {
    const std::string source = Source("a.zip", 25);
    WriteFile(dir / "a.c01", "an old piece that is longer than the new one");
    WriteFile(dir / "a.bat", std::string(4000, 'x'));
    std::filesystem::permissions(dir / "a.c01", std::filesystem::perms::owner_read);
    std::filesystem::permissions(dir / "a.bat", std::filesystem::perms::owner_read);
    List({source});
    job.divSize = 10;

    RethrowRunEnd(job.SplitFileList());

    ASSERT_EQ(messages.boxes.size(), 2u);
    EXPECT_EQ(messages.boxes[0].type, kYesNoType);
    EXPECT_EQ(messages.boxes[1].kind, BoxKind::done);
    EXPECT_EQ(ReadFile(dir / "a.c01"), ReadFile(source).substr(10, 10));
    EXPECT_EQ(ReadFile(dir / "a.bat"), testing::ExpectedScript("a", ".zip", 3));
    EXPECT_NE(ModeOf(dir / "a.bat") & S_IWUSR, 0u);
}

// An old piece is replaced as a name: a read-only one is never made writable, so that another
// name of the same file (a backup made with hard links) keeps its bytes and its mode.
TEST_F(Pieces, ReadOnlyPieceIsReplacedAndNeverChanged) {
    const std::string source = Source("a.zip", 25);
    std::filesystem::create_directory(dir.path() / "backup");
    WriteFile(dir / "backup/a.c01", "read-only old piece");
    std::filesystem::permissions(dir / "backup/a.c01", std::filesystem::perms::owner_read);
    std::filesystem::create_hard_link(dir / "backup/a.c01", dir / "a.c01");
    List({source});
    job.divSize = 10;

    RethrowRunEnd(job.SplitFileList());

    ASSERT_EQ(messages.boxes.size(), 2u);
    EXPECT_EQ(ReadFile(dir / "a.c01"), ReadFile(source).substr(10, 10));
    EXPECT_EQ(ReadFile(dir / "backup/a.c01"), "read-only old piece");
    EXPECT_EQ(ModeOf(dir / "backup/a.c01"), 0400u);
}

TEST_F(Pieces, CoarserSecondSplitLeavesHigherPiecesAlone) {
    const std::string source = Source("a.zip", 35);
    List({source});
    job.divSize = 10;
    RethrowRunEnd(job.SplitFileList());
    const std::string oldThird = ReadFile(dir / "a.c03");

    job.divSize = 20;
    RethrowRunEnd(job.SplitFileList());

    EXPECT_EQ(ReadFile(dir / "a.c00") + ReadFile(dir / "a.c01"), ReadFile(source));
    EXPECT_EQ(ReadFile(dir / "a.c03"), oldThird);
    EXPECT_TRUE(std::filesystem::exists(dir / "a.c02"));
    EXPECT_EQ(ReadFile(dir / "a.bat"), testing::ExpectedScript("a", ".zip", 2));
}

TEST_F(Script, DataZipInThreePiecesOnDisk) {
    const std::string source = Source("data.zip", 30);
    List({source});
    job.divSize = 10;
    RethrowRunEnd(job.SplitFileList());

    const std::string script = ReadFile(dir / "data.bat");
    EXPECT_EQ(script.size(), 185u);
    EXPECT_EQ(FromCodePage932(script), testing::kDataZipInThreePiecesScript);
}

// A piece that cannot be written ends the run; the pieces made for that source before it go
// with it, the failure says so, and nothing of the next source is written.
TEST_F(Faults, WriteFailureInPieceEndsTheRunAndRemovesTheSourcesPieces) {
    for (int failing : {0, 2, 4}) {
        SCOPED_TRACE("failing piece " + std::to_string(failing));
        TempDir local;
        messages.boxes.clear();
        const std::string first = local / "a.zip";
        const std::string second = local / "b.zip";
        WriteFile(first, PatternBytes(4500, 1));
        WriteFile(second, PatternBytes(4500, 2));
        List({first, second});
        job.divSize = 1000;
        const std::string failingPiece = PieceName(local, "a", failing);
        fault::Clear();
        fault::Install({.op = fault::Op::Write, .error = ENOSPC, .pathContains = failingPiece});

        int raised = 0;
        try {
            RethrowRunEnd(job.SplitFileList());
        } catch (const CFileException& failure) {
            ++raised;
            EXPECT_EQ(failure.m_cause, CFileException::diskFull);
            EXPECT_EQ(failure.m_strFileName, failingPiece);
            EXPECT_EQ(failure.m_strCleanUp,
                      "a.zip から作った構成ファイルは削除しました。復元用バッチファイルは作っていません。");
            EXPECT_NE(DescribeFileFailure(failure).find("\r\n\r\n" + failure.m_strCleanUp), std::string::npos);
        }
        EXPECT_EQ(raised, 1);
        EXPECT_TRUE(messages.boxes.empty());
        EXPECT_FALSE(job.CurrentCopy() && job.CurrentCopy()->SourceOpen());
        std::set<std::string> listing;
        for (const auto& entry : std::filesystem::directory_iterator(local.path()))
            listing.insert(entry.path().filename().string());
        EXPECT_EQ(listing, (std::set<std::string>{"a.zip", "b.zip"}));
    }
}

// A piece that runs out of room while old pieces are still giving theirs back (a disk that said
// it had more, a quota) is written again once they have, and the later old pieces give their
// room back at once. With nothing to come back, the run ends, as above.
TEST_F(Faults, APieceOutOfRoomThatOldPiecesStillGiveBackIsWrittenAgain) {
    const std::string source = Source("a.zip", 4500);
    const std::string bytes = ReadFile(source);
    List({source});
    job.divSize = 1000;
    RethrowRunEnd(job.SplitFileList());
    messages.boxes.clear();
    fault::Clear();
    fault::Install({.op = fault::Op::Write, .error = ENOSPC, .pathContains = PieceName(dir, "a", 2)});

    RethrowRunEnd(job.SplitFileList());

    ASSERT_EQ(messages.boxes.size(), 2u) << "the question, then done";
    EXPECT_EQ(messages.boxes[1].kind, BoxKind::done);
    EXPECT_EQ(fault::CallCount(fault::Op::Hold), 3) << "old pieces 0 to 2 kept open, none after";
    for (int i = 0; i < 5; ++i) EXPECT_EQ(ReadFile(PieceName(dir, "a", i)), bytes.substr(i * 1000u, 1000)) << i;
    EXPECT_EQ(Listing(), (std::set<std::string>{"a.zip", "a.c00", "a.c01", "a.c02", "a.c03", "a.c04", "a.bat",
                                                "a.sha256"}));
    const ProcessResult check = RunProcess({"sha256sum", "--quiet", "--strict", "-c", "a.sha256"}, {.dir = dir.path()});
    EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
}

// A source that ends early, through the buffer or inside the system: a failure naming the
// source, and the piece being written holds only true source bytes.
TEST_F(Faults, ShortReadNamesTheSourceAndPadsNothing) {
    for (bool buffered : {true, false}) {
        SCOPED_TRACE(buffered ? "through the buffer" : "inside the system");
        TempDir local;
        const std::string source = local / "a.bin";
        ASSERT_NO_FATAL_FAILURE(ReadyToWrite(job, source, PatternBytes(250'000), 200'000));
        fault::Clear();
        if (buffered) CopyThroughTheBufferOnly();
        // Either way the copy of piece 1 stops half way: through the buffer, its one chunk comes
        // back half full.
        fault::Install({.op = fault::Op::Read, .nth = 2, .pathContains = "a.bin", .shortRead = true});

        try {
            job.WritePieces();
            ADD_FAILURE() << "the short read went unnoticed";
        } catch (const CFileException& failure) {
            EXPECT_EQ(failure.m_cause, CFileException::endOfFile);
            EXPECT_EQ(failure.m_strFileName, source);
        }
        EXPECT_FALSE(job.CurrentCopy() && job.CurrentCopy()->SourceOpen());
        const std::string bytes = ReadFile(source);
        EXPECT_EQ(ReadFile(local / "a.c00"), bytes.substr(0, 200'000));
        // Through the buffer the half-read chunk is not written at all.
        EXPECT_EQ(ReadFile(local / "a.c01"), buffered ? "" : bytes.substr(200'000, 25'000));
    }
}

TEST_F(Faults, SourceThatShrankSinceItWasMeasured) {
    for (bool buffered : {true, false}) {
        SCOPED_TRACE(buffered ? "through the buffer" : "inside the system");
        TempDir local;
        const std::string source = local / "a.bin";
        ASSERT_NO_FATAL_FAILURE(ReadyToWrite(job, source, PatternBytes(2500), 1000));
        const std::string bytes = ReadFile(source);
        std::filesystem::resize_file(source, 1800);
        fault::Clear();
        if (buffered) CopyThroughTheBufferOnly();

        EXPECT_THROW(job.WritePieces(), CFileException);
        EXPECT_FALSE(job.CurrentCopy() && job.CurrentCopy()->SourceOpen());
        EXPECT_EQ(ReadFile(local / "a.c00"), bytes.substr(0, 1000));
        // What the piece holds is the source as far as it still goes, never stale bytes.
        EXPECT_EQ(ReadFile(local / "a.c01"), buffered ? "" : bytes.substr(1000, 800));
        EXPECT_FALSE(std::filesystem::exists(local / "a.c02"));
    }
}

TEST_F(Faults, SourceGoneWhenTheCopyBeginsTouchesNoPiece) {
    const std::string source = Source("a.bin", 25);
    WriteFile(dir / "a.c00", "a piece of an earlier split");
    job.sourcePath = source;
    job.divSize = 10;
    ASSERT_EQ(job.CheckSourceSize(), Verdict::proceed);
    ASSERT_EQ(job.NamePieces(), Verdict::proceed);  // Yes to the overwrite question
    std::filesystem::remove(source);

    try {
        job.WritePieces();
        ADD_FAILURE() << "no failure for a vanished source";
    } catch (const CFileException& failure) {
        EXPECT_EQ(failure.m_cause, CFileException::fileNotFound);
        EXPECT_EQ(failure.m_strFileName, source);
    }
    EXPECT_FALSE(job.CurrentCopy() && job.CurrentCopy()->SourceOpen());
    EXPECT_FALSE(std::filesystem::exists(source));  // never created by the copy
    EXPECT_EQ(Listing(), std::set<std::string>{"a.c00"});
    EXPECT_EQ(ReadFile(dir / "a.c00"), "a piece of an earlier split");
}

// The script is the last file written: when it fails, the pieces and the checksum file it
// would have restored from go.
TEST_F(Faults, ScriptFailureRemovesThePiecesAndWritesNoCompletion) {
    const std::string source = Source("a.zip", 25);
    List({source});
    job.divSize = 10;
    fault::Install({.op = fault::Op::Open, .error = EACCES, .pathContains = "a.bat"});

    try {
        RethrowRunEnd(job.SplitFileList());
        ADD_FAILURE() << "the script's failure went unnoticed";
    } catch (const CFileException& failure) {
        EXPECT_EQ(failure.m_strFileName.substr(failure.m_strFileName.size() - 5), "a.bat");
        EXPECT_NE(failure.m_strCleanUp, "");
    }
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_EQ(Listing(), std::set<std::string>{"a.zip"});
}

}  // namespace
}  // namespace vorel
