// The window's progress bar on a slow stick: a loop-mounted ext4 whose writes are throttled to a
// stick's 30 MB/s, a split started from the window, and the bar sampled beside the device's own
// count of written sectors. The bar must not be full while more than a few MiB of the pieces are
// still to be written: the end of the bar is the end of the work, not of the copy into memory.
// Root only; runs under an X server (xvfb-run) with the xcb platform.
#include <gtest/gtest.h>

#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "app/SplitProgressDlg.h"
#include "fixtures/Ci.h"
#include "fixtures/LoopMount.h"

namespace vorel {
namespace {

using namespace vorel::testing;

constexpr std::uint64_t kSource = 96ull << 20;
constexpr std::uint64_t kRate = 30'000'000;          // bytes a second
constexpr std::uint64_t kSlack = 8ull << 20;         // "a few MiB": the journal, the last window

struct Sample {
    double seconds;
    int bar;                  // per mille
    std::uint64_t unwritten;  // bytes of the pieces the device has not written yet
};

class ProgressOnStickTest : public WindowTest {};

TEST_F(ProgressOnStickTest, TheBarIsNotFullWhileThePiecesAreStillBeingWritten) {
    const auto missing = LoopMount::MissingReason(FileSystem::Ext4);
    if (!missing.empty()) {
        if (UnderCi() && ::geteuid() == 0) FAIL() << missing;  // without root it is a skip anywhere
        GTEST_SKIP() << missing;
    }
    LoopMount stick(FileSystem::Ext4);
    ASSERT_EQ(stick.error(), "");
    const std::string source = stick / "movie.bin";
    WriteFile(source, PatternBytes(kSource, 31));
    stick.Sync();
    ASSERT_EQ(stick.ThrottleWrites(kRate), "");

    dlg->OnInitDialog();
    dlg->job.divSize = 32ull << 20;
    Drop(*dlg, *DropOf({source}));
    const std::uint64_t writtenAtStart = stick.WrittenBytes();
    const auto start = std::chrono::steady_clock::now();
    std::vector<Sample> samples;
    auto* sampler = new QTimer(dlg.get());
    sampler->setInterval(50);
    QObject::connect(sampler, &QTimer::timeout, dlg.get(), [&] {
        const CSplitProgressDlg& box = *dlg->progressDialog;
        if (!box.isVisible()) return;
        const std::uint64_t written = stick.WrittenBytes() - writtenAtStart;
        samples.push_back({std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                           box.bar->value(), written >= kSource ? 0 : kSource - written});
    });
    sampler->start();

    dlg->show();
    QTest::mouseClick(dlg->goButton, Qt::LeftButton);
    sampler->stop();
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(ResultsOf(dlg->runOutcomes()), std::vector<SplitResult>{SplitResult::split});
    // At 30 MB/s the pieces take three seconds and more: enough samples to see the bar move.
    ASSERT_GE(samples.size(), 10u) << "the progress box was hardly shown in " << took << " s";
    int fullEarly = 0;
    std::string trace;
    for (const auto& s : samples) {
        char line[96];
        std::snprintf(line, sizeof line, "%.2f s: bar %d/1000, %.1f MiB unwritten\n", s.seconds, s.bar,
                      static_cast<double>(s.unwritten) / (1 << 20));
        trace += line;
        if (s.bar >= CSplitProgressDlg::kBarRange && s.unwritten > kSlack) ++fullEarly;
    }
    EXPECT_EQ(fullEarly, 0) << "the bar was full while more than 8 MiB were unwritten (the split took "
                            << took << " s):\n" << trace;
    std::printf("split of %llu MiB at %llu B/s took %.2f s; %zu samples, %d with the bar full too early\n",
                static_cast<unsigned long long>(kSource >> 20), static_cast<unsigned long long>(kRate), took,
                samples.size(), fullEarly);
}

}  // namespace
}  // namespace vorel
