// What may happen between two chunks of the copy, seen by the progress the split asks there: the
// user stops the run, or the source is written to.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "SplitFixture.h"
#include "platform/CodePage.h"
#include "split/Progress.h"
#include "split/RejoinScript.h"

namespace vorel {
namespace {

using namespace vorel::testing;
namespace fs = std::filesystem;
using BetweenChunks = SplitFixture;

// Runs action at the nth question of StopRequested (counted over the whole run), and answers
// what it returns.
class AtNthAsk : public SplitProgress {
public:
    AtNthAsk(int nth, std::function<bool()> action) : m_nth(nth), m_action(std::move(action)) {}
    bool StopRequested() override { return ++asked == m_nth ? m_action() : false; }
    int asked = 0;

private:
    int m_nth;
    std::function<bool()> m_action;
};

// Says stop from the first question at which when() holds, and counts the questions after it.
class StopWhen : public SplitProgress {
public:
    explicit StopWhen(std::function<bool()> when) : m_when(std::move(when)) {}
    bool StopRequested() override {
        if (stopped) ++askedAfter;
        if (!stopped && m_when()) stopped = true;
        return stopped;
    }
    bool stopped = false;
    int askedAfter = 0;

private:
    std::function<bool()> m_when;
};

// first.bin (two pieces), then data.bin (three pieces) over an old split of it into four, then
// last.bin. The stop is asked before each file, after each question, between the chunks of each
// piece and before each script: what a stop at those moments leaves. Once data.bin's old script
// is gone, the old pieces the run had not reached go with the stop too, the fourth included, as
// it continues the new names; data.c07, after a gap, is no piece of that set and stays.
TEST_F(BetweenChunks, AStopRemovesThisFilesPiecesAndLeavesNoScript) {
    enum Stopped { none, inFirst, inData };
    struct Stop {
        const char* name;
        std::function<bool(const TempDir& dir, const RecordingMessages& boxes)> when;
        Stopped in;         // whose split the stop undoes
        int dataReplaced;   // old pieces of data.bin the stopped run replaced (the rest went with it)
        std::size_t boxes;  // first.bin's completion, data.bin's question
    };
    auto exists = [](const TempDir& d, const char* name) { return fs::exists(d.path() / name); };
    const Stop stops[] = {
        {"before the first file", [](const TempDir&, const RecordingMessages&) { return true; }, none, 0, 0},
        {"in the first piece of first.bin", [&](const TempDir& d, const RecordingMessages&) { return exists(d, "first.c00"); },
         inFirst, 0, 0},
        {"before the second file", [&](const TempDir& d, const RecordingMessages&) { return exists(d, "first.bat"); },
         none, 0, 1},
        {"after the question about old pieces", [](const TempDir&, const RecordingMessages& m) { return m.boxes.size() == 2; },
         none, 0, 2},
        {"in data.bin's first piece", [&](const TempDir& d, const RecordingMessages&) { return !exists(d, "data.bat"); },
         inData, 1, 2},
        {"in data.bin's second piece",
         [](const TempDir& d, const RecordingMessages&) { return ReadFile(d / "data.c01") != "old piece 1"; }, inData, 2, 2},
        {"before data.bin's script",
         [](const TempDir& d, const RecordingMessages&) { return fs::file_size(d.path() / "data.c02") == 250'000; },
         inData, 3, 2},
    };
    for (const auto& stop : stops) {
        SCOPED_TRACE(stop.name);
        TempDir local;
        const std::string first = local / "first.bin", data = local / "data.bin", last = local / "last.bin";
        WriteFile(first, PatternBytes(300'000, 1));
        WriteFile(data, PatternBytes(750'000, 2));
        WriteFile(last, PatternBytes(300'000, 3));
        for (int i = 0; i < 4; ++i) WriteFile(local / ("data.c0" + std::to_string(i)), "old piece " + std::to_string(i));
        WriteFile(local / "data.bat", *BuildRejoinScript("data", ".bin", 4));
        WriteFile(local / "data.c07", "not of that set");
        List({first, data, last});
        job.divSize = 250'000;
        messages.boxes.clear();
        StopWhen progress([&] { return stop.when(local, messages); });
        job.progress = &progress;
        std::set<std::string> expected = Names(local.path());

        try {
            RethrowRunEnd(job.SplitFileList());
            ADD_FAILURE() << "the run was not stopped";
        } catch (const SplitStopped& stopped) {
            EXPECT_EQ(stopped.Source(), stop.in == inFirst ? first : stop.in == inData ? data : "");
            EXPECT_EQ(stopped.EarlierPiecesRemoved(), stop.in == inData ? 4 - stop.dataReplaced : 0);
        }
        EXPECT_EQ(progress.askedAfter, 0) << "the run went on after the stop";
        EXPECT_FALSE(job.CurrentCopy() && job.CurrentCopy()->SourceOpen());
        if (stop.boxes > 0) expected.insert({"first.c00", "first.c01", "first.bat", "first.sha256"});
        if (stop.in == inData) {
            expected.erase("data.bat");  // the old script goes first
            for (int i = 0; i < 4; ++i) expected.erase("data.c0" + std::to_string(i));
        }
        EXPECT_EQ(Names(local.path()), expected);
        if (stop.in != inData) {
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(ReadFile(local / ("data.c0" + std::to_string(i))), "old piece " + std::to_string(i));
        }
        EXPECT_EQ(ReadFile(local / "data.c07"), "not of that set");
        EXPECT_EQ(messages.boxes.size(), stop.boxes);
    }
}

// The source is written to while it is copied, without changing its size: the split fails
// naming it, and no script says the mix of old and new bytes is the file.
TEST_F(BetweenChunks, ASourceWrittenMeanwhileIsAFailure) {
    const std::string source = Source("data.bin", 750'000, 4);
    SetTimes(source, 1'000'000'000, 1'000'000'000);  // a time the rewrite cannot have
    List({source});
    job.divSize = 250'000;
    AtNthAsk progress(5, [&] {
        std::string bytes = ReadFile(source);
        bytes[10] ^= 0x55;  // an already copied byte
        WriteFile(source, bytes);
        return false;
    });
    job.progress = &progress;

    try {
        RethrowRunEnd(job.SplitFileList());
        ADD_FAILURE() << "the changed source was reported as split";
    } catch (const CFileException& failure) {
        EXPECT_EQ(failure.m_cause, CFileException::endOfFile);
        EXPECT_EQ(failure.m_strFileName, source);
    }
    EXPECT_FALSE(fs::exists(dir.path() / "data.bat"));
    EXPECT_TRUE(messages.boxes.empty());
}

}  // namespace
}  // namespace vorel
