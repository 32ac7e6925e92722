// A disk that fills up for real: a small tmpfs, mounted by the test, whose room is taken by a
// filler file so that it runs out in the middle of a piece, of the rejoin script, or of the
// settings file. Then the filler goes and the same command must succeed. The split checks the
// free room before it writes, so the filler comes as another writer would: after that check.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "faults/FaultSupport.h"
#include "fixtures/ExpectedOutput.h"
#include "fixtures/Outcomes.h"
#include "fixtures/RecordingMessages.h"
#include "platform/CodePage.h"
#include "fixtures/FaultInjection.h"
#include "split/Messages.h"
#include "settings/DivSizeFile.h"
#include "split/SplitJob.h"

namespace vorel {
namespace {

using namespace vorel::testing;
namespace fs = std::filesystem;

constexpr std::uint64_t kPage = 4096;
std::uint64_t Pages(std::uint64_t bytes) { return (bytes + kPage - 1) / kPage * kPage; }


// One way to run out of room: the sources, the divide size, and how much room is left for the
// outputs, so that the disk fills inside the file named by full.
struct Shortage {
    const char* name;
    std::string title;  // of data; the sources are first.bin (split first) and title + ".bin"
    std::uint64_t size;
    std::uint64_t firstSize;
    std::int32_t divSize;
    std::uint64_t room;      // free bytes for data's outputs, once first.bin is split
    std::string full;        // the output the disk fills up in
};

std::vector<Shortage> Shortages() {
    const std::string longTitle(200, 's');
    return {
        // Data's first two pieces, then half a piece.
        {"in the middle of a piece", "data", 600'000, 250'000, 200'000, 2 * Pages(200'000) + 100'000,
         "data.c02"},
        // 100 pieces of one byte take a page each; the script of long names takes 11 pages.
        {"in the middle of the script", longTitle, 100, 50, 1, 100 * kPage + 5 * kPage,
         longTitle + ".bat"},
    };
}

std::string PieceBytes(const std::string& data, const Shortage& s, int i) {
    return data.substr(static_cast<std::size_t>(i) * s.divSize, s.divSize);
}

// What first.bin's pieces and its script (one page) take on the disk.
std::uint64_t FirstRoom(const Shortage& s) {
    const std::uint64_t full = s.firstSize / s.divSize, rest = s.firstSize % s.divSize;
    return full * Pages(s.divSize) + (rest != 0 ? Pages(rest) : 0) + kPage;
}

// Lays the sources out on the disk and takes all room but what first.bin and s.room need.
void LayOut(Tmpfs& disk, const Shortage& s, const std::string& data, const std::string& first) {
    WriteFile(disk / "first.bin", first);
    WriteFile(disk / (s.title + ".bin"), data);
    disk.FillLeaving(FirstRoom(s) + s.room);
}

// The outputs of a failed run: first.bin complete, none of data's (the pieces it had written
// went with the failure; a script appears complete or not at all) and no temporary file.
void ExpectStopped(Tmpfs& disk, const Shortage& s, const std::string& first) {
    for (std::uint64_t at = 0, i = 0; at < first.size(); at += s.divSize, ++i)
        ASSERT_EQ(ReadFile(disk / PieceName("first", static_cast<int>(i))), first.substr(at, s.divSize));
    for (const auto& entry : fs::directory_iterator(disk.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_FALSE(name.starts_with(".")) << name;
        EXPECT_TRUE(name.starts_with("first.") || name == s.title + ".bin" || name == "filler") << name;
    }
}

// The failure text's last paragraph: what became of data's pieces.
std::string PiecesRemoved(const Shortage& s) { return messages::PiecesRemovedAfterFailure(s.title + ".bin", 0); }

TEST(DiskFull, TheEngineStopsWithDiskFullNamingTheFile) {
    for (const Shortage& s : Shortages()) {
        SCOPED_TRACE(s.name);
        VOREL_MOUNT_TMPFS(disk, 2 << 20);
        const std::string data = PatternBytes(s.size, 21);
        const std::string first = PatternBytes(s.firstSize, 22);
        LayOut(disk, s, data, first);
        const std::string source = disk / (s.title + ".bin");
        const Fingerprint before = FingerprintOf(source);

        // The check saw the room that the filler then took.
        fault::Scope seam;
        fault::Install({.op = fault::Op::StatFs, .fakeSize = 1 << 30, .sticky = true});
        RecordingMessages messages;
        SplitJob job(messages);
        job.divSize = s.divSize;
        job.writeChecksum = false;  // the room is measured for the pieces and the script
        job.fileList = {disk / "first.bin", source};
        try {
            RethrowRunEnd(job.SplitFileList());
            ADD_FAILURE() << "the split ended on a full disk";
        } catch (const CFileException& failure) {
            EXPECT_EQ(failure.m_cause, CFileException::diskFull);
            EXPECT_EQ(failure.m_lOsError, ENOSPC);
            EXPECT_EQ(failure.m_strFileName, disk / s.full);
            EXPECT_EQ(failure.m_strCleanUp, PiecesRemoved(s));
        }
        ASSERT_EQ(messages.boxes.size(), 1u) << "first.bin's completion, and nothing for the other";
        EXPECT_FALSE(job.CurrentCopy() && job.CurrentCopy()->SourceOpen());
        ExpectStopped(disk, s, first);
        EXPECT_TRUE(FingerprintOf(source) == before);

        disk.RemoveFiller();
        messages.boxes.clear();
        job.fileList = {source};
        RethrowRunEnd(job.SplitFileList());
        ASSERT_EQ(messages.boxes.size(), 1u) << "done, with no old piece to ask about";
        EXPECT_EQ(messages.boxes[0].kind, BoxKind::done);
        const int count = static_cast<int>((s.size + s.divSize - 1) / s.divSize);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(ReadFile(disk / PieceName(s.title, i)), PieceBytes(data, s, i));
        EXPECT_EQ(ReadFile(disk / (s.title + ".bat")), ExpectedScript(s.title, ".bin", count));
    }
}

TEST(DiskFull, TheCliStopsWithStatus2AndTheRetrySucceeds) {
    for (const Shortage& s : Shortages()) {
        SCOPED_TRACE(s.name);
        VOREL_MOUNT_TMPFS(disk, 2 << 20);
        const std::string data = PatternBytes(s.size, 31);
        const std::string first = PatternBytes(s.firstSize, 32);
        WriteFile(disk / "first.bin", first);
        WriteFile(disk / (s.title + ".bin"), data);
        // An old first piece, so that the CLI asks about it: while it waits, the disk fills. The
        // old piece's page comes back when it is replaced.
        WriteFile(disk / (s.title + ".c00"), "o");
        const std::string source = disk / (s.title + ".bin");
        const Fingerprint before = FingerprintOf(source);
        // The room is measured for the pieces and the script.
        const std::vector<std::string> args{"-s", std::to_string(s.divSize), "--no-checksum",
                                            "first.bin", s.title + ".bin"};

        const CliResult run = RunCliOnTerminal(disk.path(), args,
                                               [&] { disk.FillLeaving(s.room - kPage); }, "y");

        EXPECT_EQ(run.exitStatus, 2) << run.out;
        const std::string shown = WithoutCarriageReturns(run.out);
        EXPECT_EQ(SplitFiles(shown), std::vector<std::string>{"first.bin"}) << shown;
        EXPECT_TRUE(EndsWith(shown, FailureShown(ENOSPC, disk / s.full, PiecesRemoved(s)))) << shown;
        ExpectStopped(disk, s, first);
        EXPECT_TRUE(FingerprintOf(source) == before);

        disk.RemoveFiller();
        const CliResult again = RunCli(disk.path(), {"-s", std::to_string(s.divSize), "-y",
                                                      "first.bin", s.title + ".bin"});
        EXPECT_EQ(again.exitStatus, 0) << again.err;
        EXPECT_EQ(SplitFiles(again.out), (std::vector<std::string>{"first.bin", s.title + ".bin"}));
        EXPECT_EQ(ReadFile(disk / (s.title + ".c00")), PieceBytes(data, s, 0));
        EXPECT_TRUE(fs::exists(disk / (s.title + ".bat")));
    }
}

// The check before the first piece, on a real file system: 600,000 bytes in pieces of 200,000
// take three pieces of 49 pages and a script of one page. Exactly that much room splits; one
// page less is refused with the figures, nothing is written, and the next, smaller file is split.
TEST(FreeSpace, ExactlyEnoughSplitsAndOnePageLessIsRefused) {
    const std::uint64_t bigRoom = 3 * Pages(200'000) + kPage;
    const std::uint64_t smallRoom = Pages(200'000) + Pages(100'000) + kPage;
    for (const bool enough : {true, false}) {
        SCOPED_TRACE(enough ? "exactly enough" : "one page short");
        VOREL_MOUNT_TMPFS(disk, 2 << 20);
        const std::string big = PatternBytes(600'000, 51);
        WriteFile(disk / "big.bin", big);
        WriteFile(disk / "small.bin", PatternBytes(300'000, 52));
        disk.FillLeaving(enough ? bigRoom + smallRoom : bigRoom - kPage);
        const std::uint64_t free = disk.FreeBytes();

        RecordingMessages messages;
        SplitJob job(messages);
        job.writeChecksum = false;  // the room is measured for the pieces and the script
        job.divSize = 200'000;
        job.fileList = {disk / "big.bin", disk / "small.bin"};
        RethrowRunEnd(job.SplitFileList());

        ASSERT_EQ(messages.boxes.size(), 2u);
        if (enough) {
            EXPECT_EQ(messages.boxes[0].kind, BoxKind::done);
            EXPECT_EQ(ReadFile(disk / "big.c02"), big.substr(400'000));
            EXPECT_TRUE(fs::exists(disk / "big.bat"));
            EXPECT_EQ(disk.FreeBytes(), 0u) << "the estimate is the room the files took";
        } else {
            EXPECT_EQ(messages.boxes[0].text,
                      "big.binについて。\r\n\r\n分割先のディスクの空き容量が足りません。\r\n"
                      "分割には 606,208 バイトが必要ですが、空き容量は " +
                          messages::GroupedDigits(free) + " バイトです。\r\nこのファイルは分割できません。");
            EXPECT_EQ(messages.boxes[0].type, BoxType{48});
            EXPECT_FALSE(fs::exists(disk / "big.c00"));
            EXPECT_FALSE(fs::exists(disk / "big.bat"));
        }
        EXPECT_EQ(messages.boxes[1].kind, BoxKind::done) << "the run goes on";
        EXPECT_TRUE(fs::exists(disk / "small.bat"));
    }
}

// The recovery files are part of the room: exactly what the split takes (measured by the same
// split on another disk) splits and leaves none; one page less is refused before anything is
// written.
TEST(FreeSpace, TheRecoveryFilesAreCounted) {
    const std::string data = PatternBytes(600'000, 55);
    std::uint64_t room = 0;
    {
        TempDir elsewhere;
        WriteFile(elsewhere / "r.bin", data);
        RecordingMessages messages;
        SplitJob job(messages);
        job.divSize = 200'000;
        job.recoveryPercent = 30;
        job.fileList = {elsewhere / "r.bin"};
        RethrowRunEnd(job.SplitFileList());
        for (const auto& entry : fs::directory_iterator(elsewhere.path()))
            if (entry.path().filename() != "r.bin") room += Pages(fs::file_size(entry.path()));
        ASSERT_TRUE(fs::exists(elsewhere / "r.vol00+08.par2"));
    }
    for (const bool enough : {true, false}) {
        SCOPED_TRACE(enough ? "exactly enough" : "one page short");
        VOREL_MOUNT_TMPFS(disk, 2 << 20);
        WriteFile(disk / "r.bin", data);
        disk.FillLeaving(enough ? room : room - kPage);

        RecordingMessages messages;
        SplitJob job(messages);
        job.divSize = 200'000;
        job.recoveryPercent = 30;
        job.fileList = {disk / "r.bin"};
        RethrowRunEnd(job.SplitFileList());

        ASSERT_EQ(messages.boxes.size(), 1u);
        if (enough) {
            EXPECT_EQ(messages.boxes[0].kind, BoxKind::done);
            EXPECT_EQ(disk.FreeBytes(), 0u) << "the estimate is the room the files took";
        } else {
            EXPECT_EQ(messages.boxes[0].kind, BoxKind::refusal);
            EXPECT_NE(messages.boxes[0].text.find("分割には " + messages::GroupedDigits(room) + " バイトが必要です"),
                      std::string::npos) << messages.boxes[0].text;
            EXPECT_FALSE(fs::exists(disk / "r.c00"));
            EXPECT_FALSE(fs::exists(disk / "r.par2"));
        }
    }
}

// The script's code-page lines are part of its room: 100 pieces of one byte of "caféxxxxx.bin"
// (a title of 10 bytes) give a UTF-8 script of 4,169 bytes, two pages, where the same lines
// without the switch would fit one. 100 pages and two are needed, and one page less is refused.
TEST(FreeSpace, TheScriptsCodePageLinesAreCounted) {
    const std::string title = "caf\xC3\xA9xxxxx";
    ASSERT_EQ(title.size(), 10u);
    for (const bool enough : {true, false}) {
        SCOPED_TRACE(enough ? "exactly enough" : "one page short");
        VOREL_MOUNT_TMPFS(disk, 2 << 20);
        WriteFile(disk / (title + ".bin"), PatternBytes(100, 54));
        disk.FillLeaving(enough ? 102 * kPage : 101 * kPage);
        const std::uint64_t free = disk.FreeBytes();

        RecordingMessages messages;
        SplitJob job(messages);
        job.writeChecksum = false;  // the room is measured for the pieces and the script
        job.divSize = 1;
        job.fileList = {disk / (title + ".bin")};
        RethrowRunEnd(job.SplitFileList());

        ASSERT_EQ(messages.boxes.size(), 1u);
        if (enough) {
            EXPECT_EQ(messages.boxes[0].kind, BoxKind::done);
            EXPECT_EQ(ReadFile(disk / (title + ".bat")).size(), 4169u);
            EXPECT_EQ(disk.FreeBytes(), 0u) << "the estimate is the room the files took";
        } else {
            EXPECT_EQ(messages.boxes[0].text,
                      title + ".binについて。\r\n\r\n分割先のディスクの空き容量が足りません。\r\n"
                              "分割には 417,792 バイトが必要ですが、空き容量は " +
                          messages::GroupedDigits(free) + " バイトです。\r\nこのファイルは分割できません。");
            EXPECT_FALSE(fs::exists(disk / (title + ".c00")));
        }
    }
}

// A file system that counts no blocks (total, free and available all 0, as FUSE ones such as
// fusefat report) cannot tell its room: the split goes ahead and leaves a full disk to the copy.
TEST(FreeSpace, AFileSystemWithoutBlockCountsIsNotRefused) {
    TempDir source, out;
    const std::string data = PatternBytes(600'000, 53);
    WriteFile(source / "data.bin", data);
    fault::Scope seam;
    fault::Install({.op = fault::Op::StatFs, .noBlockCounts = true, .sticky = true});
    RecordingMessages messages;
    SplitJob job(messages);
    job.divSize = 200'000;
    job.outputDir = out.path().string() + "/";
    job.fileList = {source / "data.bin"};

    RethrowRunEnd(job.SplitFileList());

    EXPECT_GE(fault::CallCount(fault::Op::StatFs), 1) << "the room was asked for";
    ASSERT_EQ(messages.boxes.size(), 1u) << messages.boxes.front().text;
    EXPECT_EQ(messages.boxes[0].kind, BoxKind::done);
    EXPECT_EQ(ReadFile(out / "data.c02"), data.substr(400'000));
    EXPECT_TRUE(fs::exists(out / "data.bat"));
}

// data.bin of 600,000 bytes on disk, split by job into three pieces of 200,000, its boxes
// cleared: what a second split finds. Returns the bytes.
std::string SplitDataOnce(const Tmpfs& disk, SplitJob& job, RecordingMessages& messages, std::uint32_t seed) {
    const std::string data = PatternBytes(600'000, seed);
    WriteFile(disk / "data.bin", data);
    job.divSize = 200'000;
    job.fileList = {disk / "data.bin"};
    RethrowRunEnd(job.SplitFileList());
    messages.boxes.clear();
    return data;
}

// A second split over the pieces of the first on a full disk: the room of the pieces and the
// script it replaces counts, unless another name keeps an old piece.
TEST(FreeSpace, ReplacedPiecesGiveTheirRoomBack) {
    for (const bool linked : {false, true}) {
        SCOPED_TRACE(linked ? "an old piece has another name" : "plain old pieces");
        VOREL_MOUNT_TMPFS(disk, 2 << 20);
        RecordingMessages messages;
        SplitJob job(messages);
        const std::string data = SplitDataOnce(disk, job, messages, 61);
        if (linked) fs::create_hard_link(disk / "data.c01", disk / "keep.bin");
        disk.FillLeaving(0);
        fault::Scope seam;

        const SplitOutcomes outcomes = RethrowRunEnd(job.SplitFileList());

        EXPECT_EQ(fault::CallCount(fault::Op::Hold), 0) << "each old piece's room is needed at once";
        EXPECT_EQ(ResultsOf(outcomes), std::vector<SplitResult>{linked ? SplitResult::refused : SplitResult::split});
        if (linked) {
            ASSERT_EQ(messages.boxes.size(), 1u);
            EXPECT_NE(messages.boxes[0].text.find("空き容量が足りません"), std::string::npos) << "the reason is the room";
        } else {
            ASSERT_EQ(messages.boxes.size(), 2u) << "the question, then done";
            EXPECT_EQ(messages.boxes[1].kind, BoxKind::done);
            EXPECT_EQ(ReadFile(disk / "data.c02"), data.substr(400'000));
        }
    }
}

// With room to spare, an old piece's room comes back while the new pieces are written, and all
// of it by the time the split ends; where the system cannot keep a removed file open, it comes
// back at once.
TEST(FreeSpace, WithRoomToSpareTheOldRoomIsBackWhenTheSplitEnds) {
    for (const bool kept : {true, false}) {
        SCOPED_TRACE(kept ? "removed pieces kept open" : "the system keeps no removed file");
        VOREL_MOUNT_TMPFS(disk, 4 << 20);
        RecordingMessages messages;
        SplitJob job(messages);
        const std::string data = SplitDataOnce(disk, job, messages, 62);
        const std::uint64_t freeAfterFirst = disk.FreeBytes();
        fault::Scope seam;
        if (!kept) fault::Install({.op = fault::Op::Hold, .error = EINVAL, .sticky = true});

        RethrowRunEnd(job.SplitFileList());

        ASSERT_EQ(messages.boxes.size(), 2u) << "the question, then done";
        EXPECT_EQ(messages.boxes[1].kind, BoxKind::done);
        EXPECT_EQ(fault::CallCount(fault::Op::Hold), 3);
        EXPECT_EQ(disk.FreeBytes(), freeAfterFirst) << "an old piece still takes room";
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(ReadFile(disk / ("data.c0" + std::to_string(i))), data.substr(i * 200'000, 200'000));
    }
}

TEST(DiskFull, ASettingsSaveThatRunsOutOfRoom) {
    const std::string data = PatternBytes(kDefaultDivSize + 1, 41);
    const struct {
        const char* name;
        std::vector<std::string> args;
    } cases[] = {
        {"--save of a size", {"-s", std::to_string(kDefaultDivSize), "--save", "data.bin"}},
        {"--save with a preset", {"-p", "1.44mb", "--save", "data.bin"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        VOREL_MOUNT_TMPFS(disk, 4 << 20);
        WriteFile(disk / "data.bin", data);
        const Fingerprint before = FingerprintOf(disk / "data.bin");
        disk.FillLeaving(0);

        const CliResult run = RunCli(disk.path(), c.args);

        EXPECT_EQ(run.exitStatus, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, FailureShown(ENOSPC, "dvs.x"));
        EXPECT_FALSE(fs::exists(disk / "data.c00")) << "the run stops before any piece";
        EXPECT_TRUE(FingerprintOf(disk / "data.bin") == before);

        disk.RemoveFiller();
        const CliResult again = RunCli(disk.path(), c.args);
        EXPECT_EQ(again.exitStatus, 0) << again.err;
        EXPECT_EQ(again.out, SplitLine("data.bin", "data", 2));
        EXPECT_EQ(ReadFile(disk / "dvs.x"), "[ DivSize ] =\r\n1457664\r\n");
        EXPECT_EQ(ModeOf(disk / "dvs.x") & 0222, 0u) << "read-only again after the save";
        EXPECT_EQ(ReadFile(disk / "data.c01"), data.substr(kDefaultDivSize));
    }
}

// The save itself, in-process: the failure names the file, and the directory change stays.
TEST(DiskFull, SaveDivSizeInTheEngine) {
    VOREL_MOUNT_TMPFS(disk, 1 << 20);
    disk.FillLeaving(0);
    const SettingsPlace place{disk.path().string(), ""};
    try {
        SaveDivSize(5000, place);
        ADD_FAILURE() << "the save succeeded on a full disk";
    } catch (const CFileException& failure) {
        EXPECT_EQ(failure.m_cause, CFileException::diskFull);
        EXPECT_EQ(failure.m_strFileName, "dvs.x");
    }
    disk.RemoveFiller();
    SaveDivSize(5000, place);
    EXPECT_EQ(ReadFile(disk / "dvs.x"), "[ DivSize ] =\r\n5000\r\n");
    EXPECT_EQ(LoadDivSize(place), 5000);
    EXPECT_EQ(::chdir("/"), 0);  // leave the disk so that it can go
}

}  // namespace
}  // namespace vorel
