#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "SplitFixture.h"
#include "split/Progress.h"

namespace vorel {
namespace {

using namespace vorel::testing;
using Progress = SplitFixture;

// Records every report, with how many message boxes had been shown at that moment.
class RecordingProgress : public SplitProgress {
public:
    struct Started {
        int index, count;
        std::string path;
        std::uint64_t size;
        std::size_t boxesBefore;
    };
    struct Done {
        std::uint64_t done, size;
        std::size_t boxesBefore;
    };

    explicit RecordingProgress(const RecordingMessages& messages) : m_messages(messages) {}

    void FileStarted(int index, int count, const std::string& path, std::uint64_t size) override {
        started.push_back({index, count, path, size, m_messages.boxes.size()});
        doneByFile.emplace_back();
    }
    void BytesDone(std::uint64_t done, std::uint64_t size) override {
        ASSERT_FALSE(doneByFile.empty()) << "bytes reported before any file started";
        doneByFile.back().push_back({done, size, m_messages.boxes.size()});
    }

    std::vector<Started> started;
    std::vector<std::vector<Done>> doneByFile;

private:
    const RecordingMessages& m_messages;
};

TEST_F(Progress, ReportsEachCopiedFileAndEndsAtItsSizeBeforeItsCompletionBox) {
    const std::string first = Source("first.bin", 350'001, 1);
    const std::string small = Source("small.txt", 10, 2);
    const std::string declined = Source("declined.zip", 250'000, 3);
    WriteFile(dir / "declined.c01", "old piece");
    const std::string last = Source("last.bin", 1'000'000, 4);
    List({first, small, declined, last});
    job.divSize = 100'000;
    messages.answers = {Answer::no};
    RecordingProgress progress(messages);
    job.progress = &progress;

    RethrowRunEnd(job.SplitFileList());

    // Refused and declined files are not copied, so they are not reported; the index and the
    // count are those of the list.
    ASSERT_EQ(progress.started.size(), 2u);
    EXPECT_EQ(progress.started[0].index, 0);
    EXPECT_EQ(progress.started[0].count, 4);
    EXPECT_EQ(progress.started[0].path, first);
    EXPECT_EQ(progress.started[0].size, 350'001u);
    EXPECT_EQ(progress.started[0].boxesBefore, 0u);
    EXPECT_EQ(progress.started[1].index, 3);
    EXPECT_EQ(progress.started[1].count, 4);
    EXPECT_EQ(progress.started[1].path, last);
    EXPECT_EQ(progress.started[1].size, 1'000'000u);
    EXPECT_EQ(progress.started[1].boxesBefore, 3u);  // done, no split, overwrite question

    for (std::size_t file = 0; file < progress.doneByFile.size(); ++file) {
        SCOPED_TRACE(progress.started[file].path);
        const auto& reports = progress.doneByFile[file];
        ASSERT_FALSE(reports.empty());
        std::uint64_t previous = 0;
        for (const auto& report : reports) {
            EXPECT_EQ(report.size, progress.started[file].size);
            EXPECT_GE(report.done, previous);
            EXPECT_LE(report.done, report.size);
            previous = report.done;
        }
        EXPECT_EQ(reports.back().done, reports.back().size);
        // The last report comes before the file's completion box.
        EXPECT_EQ(reports.back().boxesBefore, progress.started[file].boxesBefore);
    }
}

// Reports are rationed by the clock: a slow copy reports while it runs, yet at most once per
// 33 ms it took, besides the first and the last.
TEST_F(Progress, ReportsWhileTheCopyRunsAtMostAboutThirtyASecond) {
    constexpr std::uint64_t kSize = 20'000'000;  // 20 chunks of 20 ms each, through the buffer
    const std::string source = SparseSource("slow.bin", kSize);
    List({source});
    job.divSize = 2'000'000;
    fault::Install({.op = fault::Op::CopyRange, .error = ENOSYS, .sticky = true});
    fault::Install({.op = fault::Op::Read, .pathContains = "slow.bin", .sticky = true,
                    .delayMicroseconds = 20'000});
    RecordingProgress progress(messages);
    job.progress = &progress;

    const auto start = std::chrono::steady_clock::now();
    RethrowRunEnd(job.SplitFileList());
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - start);

    ASSERT_EQ(progress.doneByFile.size(), 1u);
    const auto& reports = progress.doneByFile[0];
    EXPECT_GE(reports.size(), 5u);
    EXPECT_LE(reports.size(), static_cast<std::size_t>(took.count() / 33 + 2));
    EXPECT_EQ(reports.back().done, kSize);
    EXPECT_EQ(messages.boxes.back().kind, BoxKind::done);
}

}  // namespace
}  // namespace vorel
