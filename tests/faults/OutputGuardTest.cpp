// Two splits whose outputs share names, at the same moment: img.bin and img.txt beside each
// other, two sources of one name sent to one folder with -d. The one that comes second is
// refused before it writes, whichever process runs it; the one that runs leaves a set that its
// script and its checksum file restore.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "faults/FaultSupport.h"
#include "faults/LayoutSupport.h"
#include "fixtures/RecordingMessages.h"
#include "platform/NameLock.h"
#include "split/Messages.h"
#include "split/RejoinScript.h"
#include "split/SplitJob.h"

namespace vorel {
namespace {

using namespace vorel::testing;
namespace fs = std::filesystem;

// The lock that a split of source into outputDir (empty: beside it) holds while it runs.
std::string LockNameFor(const fs::path& source, const fs::path& outputDir) {
    RecordingMessages messages;
    SplitJob job(messages);
    job.divSize = 1000;
    if (!outputDir.empty()) job.outputDir = outputDir.string() + "/";
    job.sourcePath = source.string();
    EXPECT_EQ(job.CheckSourceSize(), Verdict::proceed);
    return job.OutputLockName();
}

// What the refused split of name says, its first piece's path in it.
std::string InUseText(const std::string& name, const std::string& firstPiece) {
    return messages::AboutFile(name, std::string(messages::kOutputsInUse) + messages::NamedFile(firstPiece) +
                                         "\r\n" + messages::kCannotSplitClosing);
}

struct Meeting {
    const char* name;
    std::string held;     // the source whose split holds its outputs, relative to the folder
    std::string other;    // the source split meanwhile
    std::string heldDir;  // -d of each, relative; empty: beside the source
    std::string otherDir;
    bool refused;         // whether the outputs of the two share names
};

std::vector<Meeting> Meetings() {
    return {
        {"another extension beside it", "img.bin", "img.txt", "", "", true},
        {"a name that differs in case only", "IMG.bin", "img.txt", "", "", true},
        {"-d with one name from two folders", "a/img.bin", "b/img.bin", "out", "out", true},
        {"-d naming the folder through a link", "a/img.bin", "b/img.bin", "out", "link", true},
        {"another title", "img.bin", "imgs.bin", "", "", false},
        {"one name into two folders", "a/img.bin", "b/img.bin", "out", "b", false},
    };
}

// Lays m's sources out in top and takes, in held, the lock that the split of m.held holds.
::testing::AssertionResult LayOutAndHold(const fs::path& top, const Meeting& m, NameLock& held) {
    for (const char* folder : {"a", "b", "out"}) fs::create_directory(top / folder);
    fs::create_directory_symlink("out", top / "link");
    WriteFile(top / m.held, PatternBytes(2500, 1));
    WriteFile(top / m.other, PatternBytes(2500, 2));
    if (held.TryTake(LockNameFor(top / m.held, m.heldDir.empty() ? fs::path() : top / m.heldDir)) ==
        NameLock::Outcome::taken)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the lock of " << m.held << " could not be taken";
}

// Where the outputs of m.other go.
fs::path OutputsOf(const fs::path& top, const Meeting& m) {
    return m.otherDir.empty() ? (top / m.other).parent_path() : top / m.otherDir;
}

TEST(OutputGuard, WhileAnotherSplitHoldsTheNamesTheEngineRefusesBeforeItWrites) {
    for (const Meeting& m : Meetings()) {
        SCOPED_TRACE(m.name);
        TempDir top;
        NameLock held;
        ASSERT_TRUE(LayOutAndHold(top.path(), m, held));
        const fs::path out = OutputsOf(top.path(), m);
        WriteFile(top / "next.bin", PatternBytes(2500, 3));

        RecordingMessages messages;
        SplitJob job(messages);
        job.divSize = 1000;
        if (!m.otherDir.empty()) job.outputDir = (top.path() / m.otherDir).string() + "/";
        ASSERT_EQ(job.SetFileList({top / m.other, top / "next.bin"}), 0);
        RethrowRunEnd(job.SplitFileList());

        const std::string title = fs::path(m.other).stem().string();
        ASSERT_EQ(messages.boxes.size(), 2u);
        if (m.refused) {
            EXPECT_EQ(messages.boxes[0].text,
                      InUseText(fs::path(m.other).filename().string(), job.outputDir.empty() ? (out / (title + ".c00")).string()
                                                                                    : job.outputDir + title + ".c00"));
            EXPECT_EQ(messages.boxes[0].type, messages::kWarningType);
            EXPECT_FALSE(fs::exists(out / (title + ".c00")));
            EXPECT_FALSE(fs::exists(out / (title + ".bat")));
        } else {
            EXPECT_EQ(messages.boxes[0].kind, BoxKind::done);
            EXPECT_TRUE(fs::exists(out / (title + ".bat")));
        }
        EXPECT_EQ(messages.boxes[1].kind, BoxKind::done) << "the run goes on with the next file";
        EXPECT_TRUE(fs::exists((m.otherDir.empty() ? top.path() : top.path() / m.otherDir) / "next.bat"));

        // Once the holder lets go, the same split runs.
        held.Release();
        messages.boxes.clear();
        job.fileList.resize(1);
        RethrowRunEnd(job.SplitFileList());
        ASSERT_FALSE(messages.boxes.empty());
        EXPECT_EQ(messages.boxes.back().kind, BoxKind::done);
        EXPECT_EQ(ReadFile(out / (title + ".c02")), PatternBytes(2500, 2).substr(2000));
    }
}

TEST(OutputGuard, WhileAnotherProcessHoldsTheNamesTheCliRefusesWithStatus1) {
    for (const Meeting& m : Meetings()) {
        SCOPED_TRACE(m.name);
        TempDir top;
        NameLock held;
        ASSERT_TRUE(LayOutAndHold(top.path(), m, held));
        const fs::path out = OutputsOf(top.path(), m);
        const auto before = Contents(out);

        std::vector<std::string> args{"-s", "1000"};
        if (!m.otherDir.empty()) args.insert(args.end(), {"-d", m.otherDir});
        args.push_back(m.other);
        const CliResult run = RunCli(top.path(), args);

        if (m.refused) {
            EXPECT_EQ(run.exitStatus, 1) << run.err;
            EXPECT_NE(run.err.find(messages::kOutputsInUse), std::string::npos) << run.err;
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(Contents(out), before) << "nothing written";
        } else {
            EXPECT_EQ(run.exitStatus, 0) << run.err;
            EXPECT_EQ(SplitFiles(run.out), std::vector<std::string>{m.other});
        }
    }
}

// Started at the same moment, again and again: before the guard, the pieces on disk mixed the
// two files in most trials. Now one of the two is refused, or they ran one after the other; in
// every trial the set on disk is whole: its script restores one of the sources and its checksum
// file holds for every piece.
TEST(OutputGuard, TwoCliRunsStartedTogetherNeverMixTheirPieces) {
    TempDir top;
    const std::map<std::string, std::string> sources = {
        {"img.bin", PatternBytes(20'000'000, 4)},
        {"img.txt", PatternBytes(20'000'000, 5)},
    };
    for (const auto& [name, bytes] : sources) WriteFile(top / name, bytes);
    int refusals = 0;
    for (int trial = 0; trial < 10; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        for (const auto& entry : fs::directory_iterator(top.path()))
            if (!sources.contains(entry.path().filename().string())) fs::remove(entry.path());

        CliProcess first(top.path(), {"-s", "200000", "-y", "img.bin"});
        CliProcess second(top.path(), {"-s", "200000", "-y", "img.txt"});
        const ProcessResult a = first.Wait();
        const ProcessResult b = second.Wait();

        for (const ProcessResult* run : {&a, &b}) {
            if (run->exitStatus == 1) {
                ++refusals;
                EXPECT_NE(run->err.find(messages::kOutputsInUse), std::string::npos) << run->err;
            } else {
                EXPECT_EQ(run->exitStatus, 0) << run->err;
            }
        }
        EXPECT_TRUE(a.exitStatus == 0 || b.exitStatus == 0) << "one of them runs:\n" << a.err << b.err;
        // Both scripts would read alike but for the restored name; the winner's is there.
        auto restored = RestoreOf(top.path(), "img.bin");
        if (!restored) restored = RestoreOf(top.path(), "img.txt");
        ASSERT_TRUE(restored.has_value()) << "no script of a split of img.bin or img.txt";
        EXPECT_TRUE(restored->bytes == sources.at("img.bin") || restored->bytes == sources.at("img.txt"))
            << "the pieces mix the two files";
        const ProcessResult check =
            RunProcess({"sha256sum", "--quiet", "--strict", "-c", "img.sha256"}, {.dir = top.path()});
        EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
    }
    RecordProperty("refusals", refusals);
}

}  // namespace
}  // namespace vorel
