// The source changes between its measurement and its copy. The overwrite question comes in
// between, so the change is made while the question waits: in-process by the answerer, and
// through vorel-cli on a terminal while the program waits for the typed answer.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "faults/FaultSupport.h"
#include "fixtures/ExpectedOutput.h"
#include "fixtures/RecordingMessages.h"
#include "split/Messages.h"
#include "split/SplitJob.h"

namespace vorel {
namespace {

using namespace vorel::testing;
namespace fs = std::filesystem;

constexpr std::int32_t kDivide = 1000;
const std::string kData = PatternBytes(3000, 11);   // three pieces
const std::string kFirst = PatternBytes(1500, 12);  // the source listed before it

// Records every box and, at the first question, makes the change before it answers Yes.
using ChangeAtQuestion = ActingAtQuestion;

struct Change {
    const char* name;
    std::function<void(const fs::path& dir)> make;      // while the question waits
    std::function<void(const fs::path& dir)> undo;      // puts the source back as it was
    CFileException::Cause cause;
    int osError;
    int piecesMade;  // pieces of data.bin the run had made when it failed: these go with it
    std::string sourceAfter;  // data.bin as the change left it; empty: gone
};

void Truncate(const fs::path& path, std::uintmax_t size) { fs::resize_file(path, size); }

std::vector<Change> Changes() {
    return {
        {"vanishes", [](const fs::path& d) { fs::remove(d / "data.bin"); },
         [](const fs::path& d) { WriteFile((d / "data.bin").string(), kData); },
         CFileException::fileNotFound, ENOENT, 0, ""},
        {"shrinks inside the last piece", [](const fs::path& d) { Truncate(d / "data.bin", 2500); },
         [](const fs::path& d) { WriteFile((d / "data.bin").string(), kData); },
         CFileException::endOfFile, 0, 3, kData.substr(0, 2500)},
        {"shrinks inside the first piece", [](const fs::path& d) { Truncate(d / "data.bin", 400); },
         [](const fs::path& d) { WriteFile((d / "data.bin").string(), kData); },
         CFileException::endOfFile, 0, 1, kData.substr(0, 400)},
        {"grows", [](const fs::path& d) { WriteFile((d / "data.bin").string(), kData + "appended"); },
         [](const fs::path& d) { Truncate(d / "data.bin", kData.size()); },
         CFileException::endOfFile, 0, 3, kData + "appended"},
        {"is replaced by a longer file",
         [](const fs::path& d) {
             WriteFile((d / "other").string(), kData + kData);
             fs::rename(d / "other", d / "data.bin");
         },
         [](const fs::path& d) { WriteFile((d / "data.bin").string(), kData); },
         CFileException::endOfFile, 0, 3, kData + kData},
    };
}

std::string Piece(const fs::path& dir, int index) { return (dir / PieceName("data", index)).string(); }

// data.bin, with an old last piece that brings up the question, and first.bin before it.
void LayOut(const fs::path& dir) {
    WriteFile((dir / "first.bin").string(), kFirst);
    WriteFile((dir / "data.bin").string(), kData);
    WriteFile(Piece(dir, 2), "an old piece");
}

// What holds after any change: the earlier source is split, data.bin has no script and none of
// the pieces the run made, the old piece stays where the run did not reach it, and the source is
// as the change left it.
void ExpectStoppedCleanly(const fs::path& dir, const Change& change, const Fingerprint& before) {
    EXPECT_EQ(ReadFile((dir / "first.c00").string()), kFirst.substr(0, 1000));
    EXPECT_EQ(ReadFile((dir / "first.c01").string()), kFirst.substr(1000));
    EXPECT_TRUE(fs::exists(dir / "first.bat"));
    EXPECT_FALSE(fs::exists(dir / "data.bat")) << "no script for an incomplete split";
    for (int i = 0; i < 2; ++i) EXPECT_FALSE(fs::exists(Piece(dir, i))) << "piece " << i;
    if (change.piecesMade < 3) {
        EXPECT_EQ(ReadFile(Piece(dir, 2)), "an old piece");
    } else {
        EXPECT_FALSE(fs::exists(Piece(dir, 2)));
    }
    if (change.sourceAfter.empty()) {
        EXPECT_FALSE(fs::exists(dir / "data.bin"));
    } else {
        EXPECT_TRUE(FingerprintOf((dir / "data.bin").string()) == before)
            << "the source was changed by the split";
    }
}

// What the failure says about data.bin's pieces.
std::string CleanUpOf(const Change& change) {
    return change.piecesMade == 0 ? "" : messages::PiecesRemovedAfterFailure("data.bin", 0);
}

class SourceChange : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(SourceChange, InTheEngineTheRunStopsWithAFailureNamingTheSource) {
    for (const Change& change : Changes()) {
        SCOPED_TRACE(change.name);
        TempDir local;
        LayOut(local.path());
        const std::string source = local / "data.bin";
        ChangeAtQuestion messages;
        Fingerprint before;
        messages.atQuestion = [&] {
            change.make(local.path());
            before = FingerprintOf(source);
        };
        SplitJob job(messages);
        job.divSize = kDivide;
        job.fileList = {local / "first.bin", source};

        try {
            RethrowRunEnd(job.SplitFileList());
            ADD_FAILURE() << "the split ended as if the source were whole";
        } catch (const CFileException& failure) {
            EXPECT_EQ(failure.m_cause, change.cause);
            EXPECT_EQ(failure.m_lOsError, change.osError);
            EXPECT_EQ(failure.m_strFileName, source);
            EXPECT_EQ(failure.m_strCleanUp, CleanUpOf(change));
        }
        ASSERT_EQ(messages.boxes.size(), 2u) << "the first source's completion, then the question";
        EXPECT_EQ(messages.boxes[0].kind, BoxKind::done);
        EXPECT_EQ(messages.boxes[1].type, BoxType{52});
        EXPECT_FALSE(job.CurrentCopy() && job.CurrentCopy()->SourceOpen());
        ExpectStoppedCleanly(local.path(), change, before);

        // With the source whole again, the same job splits it.
        change.undo(local.path());
        messages.boxes.clear();
        job.fileList = {source};
        RethrowRunEnd(job.SplitFileList());
        ASSERT_EQ(messages.boxes.size(), change.piecesMade < 3 ? 2u : 1u) << "a question only for the old piece";
        EXPECT_EQ(messages.boxes.back().kind, BoxKind::done);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadFile(Piece(local.path(), i)), kData.substr(i * kDivide, kDivide));
        EXPECT_TRUE(fs::exists(local.path() / "data.bat"));
    }
}

TEST_F(SourceChange, ItsDirectoryIsRemovedWhileTheQuestionWaits) {
    const fs::path sub = dir.path() / "sub";
    fs::create_directory(sub);
    LayOut(sub);
    ChangeAtQuestion messages;
    messages.atQuestion = [&] { fs::remove_all(sub); };
    SplitJob job(messages);
    job.divSize = kDivide;
    job.fileList = {(sub / "data.bin").string()};

    try {
        RethrowRunEnd(job.SplitFileList());
        ADD_FAILURE() << "the split ended without its directory";
    } catch (const CFileException& failure) {
        EXPECT_EQ(failure.m_cause, CFileException::fileNotFound);
        EXPECT_EQ(failure.m_strFileName, (sub / "data.bin").string());
    }
    EXPECT_EQ(messages.boxes.size(), 1u) << "only the question";
    EXPECT_FALSE(fs::exists(sub)) << "nothing recreated the directory";
    EXPECT_FALSE(job.CurrentCopy() && job.CurrentCopy()->SourceOpen());

    fs::create_directory(sub);
    WriteFile((sub / "data.bin").string(), kData);
    RethrowRunEnd(job.SplitFileList());
    ASSERT_EQ(messages.boxes.size(), 2u);
    EXPECT_EQ(messages.boxes[1].kind, BoxKind::done);
    EXPECT_EQ(ReadFile((sub / "data.c02").string()), kData.substr(2000));
}

TEST_F(SourceChange, ThroughTheCliWhileItWaitsForTheAnswer) {
    for (const Change& change : Changes()) {
        SCOPED_TRACE(change.name);
        TempDir local;
        LayOut(local.path());
        const std::string source = local / "data.bin";
        Fingerprint before;
        const CliResult run = RunCliOnTerminal(
            local.path(), {"-s", std::to_string(kDivide), "first.bin", "data.bin"},
            [&] {
                change.make(local.path());
                before = FingerprintOf(source);
            },
            "y");

        EXPECT_EQ(run.exitStatus, 2) << run.out;
        const std::string shown = WithoutCarriageReturns(run.out);
        EXPECT_EQ(SplitFiles(shown), std::vector<std::string>{"first.bin"}) << shown;
        const std::string failure = FailureShown(change.cause, change.osError, "data.bin", CleanUpOf(change));
        EXPECT_TRUE(shown.size() >= failure.size() &&
                    shown.compare(shown.size() - failure.size(), failure.size(), failure) == 0)
            << "the run ends with the failure naming the source:\n" << shown;
        ExpectStoppedCleanly(local.path(), change, before);

        change.undo(local.path());
        const CliResult again = RunCli(local.path(), {"-s", std::to_string(kDivide), "-y", "data.bin"});
        EXPECT_EQ(again.exitStatus, 0) << again.err;
        EXPECT_EQ(SplitFiles(again.out), std::vector<std::string>{"data.bin"});
        for (int i = 0; i < 3; ++i) EXPECT_EQ(ReadFile(Piece(local.path(), i)), kData.substr(i * kDivide, kDivide));
    }
}

}  // namespace
}  // namespace vorel
