// The window during a long split: the progress box, what the window refuses meanwhile, and the
// close button. The split is slowed by delaying the reads of one source.
#include <gtest/gtest.h>

#include <QDragEnterEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "WindowTestSupport.h"
#include "app/ModalLoop.h"
#include "app/SplitProgressDlg.h"
#include "fixtures/FaultInjection.h"
#include "split/Messages.h"

namespace vorel {
namespace {

using namespace vorel::testing;

// Counts how often a widget is shown.
class ShowCounter : public QObject {
public:
    // The filter returns false, so the watched widget still gets its event and behaves as it would
    // without the counter.
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Show) ++shows;
        return false;
    }
    // Counts shows rather than reading visibility at the end: a box that came up and went again
    // during the run would leave no other mark.
    int shows = 0;
};

// Records every box, and whether the progress box was on the screen when it came.
class BoxWatcher : public MessageService {
public:
    // Both references are borrowed: the recorder and the progress box must outlive this watcher,
    // and the box belongs to the window, which TearDown destroys.
    BoxWatcher(RecordingMessages& inner, const CSplitProgressDlg& progress)
        : m_inner(inner), m_progress(progress) {}
    Answer MessageBox(const std::string& text, const std::string& caption, BoxType type) override {
        // Visibility is read before the call is passed on, so entry i tells how the screen stood
        // when box i of the recorder was asked for.
        progressShownAtBox.push_back(m_progress.isVisible());
        return m_inner.MessageBox(text, caption, type);
    }
    std::vector<bool> progressShownAtBox;

private:
    RecordingMessages& m_inner;
    const CSplitProgressDlg& m_progress;
};

// Window fixture with a divide size of 1,000,000 bytes, a counter on the progress box and a
// watcher in front of the recorded message boxes. A test first schedules its steps with At or
// WhenBoxShows, then calls PressGo and checks what is left once the run is over.
class SplitProgressTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        dlg->OnInitDialog();
        // Pieces of a million bytes fix the arithmetic of the tests: 1,500,000 bytes give two
        // pieces, 6,000,000 give six, c00 to c05.
        dlg->job.divSize = 1'000'000;
        watcher = std::make_unique<BoxWatcher>(messages, *dlg->progressDialog);
        // Takes the place of the base fixture's override while it lives; boxes still reach
        // messages, because the watcher hands them on.
        watchedBoxes.emplace(*watcher);
        dlg->progressDialog->installEventFilter(&progressShows);
    }
    void TearDown() override {
        // The override goes first: the watcher behind it refers to the progress box, and the base
        // TearDown destroys the window that holds it.
        watchedBoxes.reset();
        WindowTest::TearDown();
    }

    // A source of size bytes whose every read takes delayMs: it is copied through the buffer (a
    // read per piece of the divide size here), not inside the system.
    std::string SlowSource(const std::string& name, std::uint64_t size, int delayMs) {
        const std::string path = dir / name;
        WriteFile(path, PatternBytes(size, 7));
        // ENOSYS makes the system's own range copy look unavailable, so the copy falls back to
        // plain reads, which the next fault can delay. Sticky keeps both faults in force beyond
        // the first matching call.
        fault::Install({.op = fault::Op::CopyRange, .error = ENOSYS, .pathContains = name, .sticky = true});
        // The name is matched as a part of the path, so other sources whose paths do not contain
        // it keep full speed. A delayMs of 300 becomes 300,000 microseconds a read.
        fault::Install({.op = fault::Op::Read, .pathContains = name, .sticky = true,
                        .delayMicroseconds = static_cast<std::uint32_t>(delayMs * 1000)});
        return path;
    }

    // Runs step at ms after Go is pressed, inside the run.
    void At(int ms, std::function<void()> step) { QTimer::singleShot(ms, dlg.get(), std::move(step)); }

    // Runs step once, inside the run, as soon as the progress box shows the file called name.
    // Watched rather than timed: on a loaded machine an earlier file alone can take longer than
    // the box's half second.
    void WhenBoxShows(const QString& name, std::function<void()> step) {
        // The window is the timer's parent and the context of its connection, so a watch whose
        // file never shows up ends with the window.
        auto* watch = new QTimer(dlg.get());
        watch->setInterval(20);
        QObject::connect(watch, &QTimer::timeout, dlg.get(), [this, watch, name, step = std::move(step)] {
            const CSplitProgressDlg& box = *dlg->progressDialog;
            if (!box.isVisible() || box.nameLabel->text() != name) return;
            // Stopped before the step, not after: a step may close the box and so bring up a
            // question, and a tick arriving during that must not run the step a second time.
            watch->stop();
            step();
        });
        watch->start();
    }

    // The click returns when the whole run has ended, since the run handles its events inside it.
    // Steps must therefore be scheduled before this call, and the lines after it see the finished
    // state.
    void PressGo() {
        dlg->show();
        ASSERT_TRUE(GoShown());
        QTest::mouseClick(dlg->goButton, Qt::LeftButton);
    }

    fault::Scope seam;
    ShowCounter progressShows;
    std::unique_ptr<BoxWatcher> watcher;
    std::optional<ServiceOverride<MessageService>> watchedBoxes;
};

TEST_F(SplitProgressTest, LongFileShowsTheBoxWithItsNameAndPlaceAndAMovingBar) {
    const std::string first = File("first.bin", PatternBytes(1'500'000, 1));
    const std::string slow = SlowSource("slow.bin", 6'000'000, 300);  // 6 reads: 1.8 s
    Drop(*dlg, *DropOf({first, slow}));
    At(100, [&] { EXPECT_FALSE(dlg->progressDialog->isVisible()) << "too early for the box"; });
    QString name, count, title, cancel;
    // BarValue gives 0 to 1000, so -1 marks a look that did not take place, and the comparisons
    // below then fail.
    int barEarly = -1, barLate = -1;
    WhenBoxShows("slow.bin", [&] {
        const CSplitProgressDlg& box = *dlg->progressDialog;
        EXPECT_TRUE(dlg->IsSplitting());
        name = box.nameLabel->text();
        count = box.countLabel->text();
        title = box.windowTitle();
        cancel = box.cancelButton->text();
        barEarly = box.bar->value();
        // 700 ms spans two reads of 300 ms, so the bar has had time to move. With the box up about
        // half a second into the copy, the second look falls near 1.2 s, inside the 1.8 s the slow
        // file takes.
        QTimer::singleShot(700, dlg.get(), [&] { barLate = dlg->progressDialog->bar->value(); });
    });

    PressGo();

    EXPECT_EQ(name, "slow.bin");
    EXPECT_EQ(count, "2 / 2 個目のファイルを分割しています。");
    EXPECT_EQ(title, "分割中…");
    EXPECT_EQ(cancel, "中止");
    EXPECT_GT(barEarly, 0);
    EXPECT_GT(barLate, barEarly) << "the bar moves while the file is copied";
    EXPECT_GE(progressShows.shows, 1);
    // The completion boxes come with the progress box out of the way.
    EXPECT_EQ(watcher->progressShownAtBox, (std::vector<bool>{false, false}));
    // Checked before the outcomes: one completion box for each of the two files, and none for the
    // progress itself.
    ASSERT_EQ(messages.boxes.size(), 2u);
    EXPECT_EQ(ResultsOf(dlg->runOutcomes()), (std::vector<SplitResult>{SplitResult::split, SplitResult::split}));
    std::string joined;
    for (const char* piece : {"slow.c00", "slow.c01", "slow.c02", "slow.c03", "slow.c04", "slow.c05"})
        joined += ReadFile(dir / piece);
    // Joining the six pieces in order must give the source back, which shows that the copy through
    // the buffer lost nothing while the window was handling events.
    EXPECT_EQ(joined, PatternBytes(6'000'000, 7));
    EXPECT_FALSE(dlg->IsSplitting());
    EXPECT_FALSE(dlg->progressDialog->isVisible());
    EXPECT_TRUE(PictureShown());
}

// Three pieces at full speed are done before the box's delay has passed. The show count proves it,
// where a look at the visibility after the run could not.
TEST_F(SplitProgressTest, QuickSplitShowsNoBox) {
    Drop(*dlg, *DropOf({File("a.bin", PatternBytes(3'000'000, 1))}));
    PressGo();
    EXPECT_EQ(progressShows.shows, 0);
    EXPECT_EQ(messages.boxes.size(), 1u);
}

TEST_F(SplitProgressTest, DropsPopupAndGoAreRefusedWhileTheSplitRuns) {
    const std::string slow = SlowSource("slow.bin", 2'000'000, 300);
    const std::string other = File("other.bin", PatternBytes(2'500'000, 2));
    Drop(*dlg, *DropOf({slow}));
    int popups = 0;
    // Stands in for the popup menu: it counts the openings and returns no action, so no command
    // follows from one.
    const ScopedPopupChooser chooser([&](QMenu&, const QPoint&) -> QAction* {
        ++popups;
        return nullptr;
    });
    // The two reads take 600 ms, so 200 ms falls within the first one. The events are built by
    // hand because Drop() asserts that the window accepts them.
    At(200, [&] {
        const auto mime = DropOf({other});
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(dlg.get(), &enter);
        EXPECT_FALSE(enter.isAccepted()) << "a drag over the window is refused";
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
        // Sent although the drag was refused, to see that the drop handler refuses by itself and
        // does not rely on the enter event.
        QApplication::sendEvent(dlg.get(), &drop);

        QTest::mouseClick(dlg.get(), Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
        // Go is tried by two routes, the button and the command behind it; a second run by either
        // would add a completion box to the one expected below.
        QTest::mouseClick(dlg->goButton, Qt::LeftButton);
        dlg->OnCommand(Command::go);
    });

    PressGo();
    // The window takes a drop only when events are handled after it, so one wrongly accepted
    // during the run would enter the list here, before the list is checked.
    QCoreApplication::processEvents();

    EXPECT_EQ(popups, 0);
    EXPECT_EQ(Listed(), std::vector<std::string>{slow});
    EXPECT_EQ(messages.boxes.size(), 1u) << "one run, one completion box";
    EXPECT_FALSE(std::filesystem::exists(dir / "other.c00"));
    // Once the run has ended the popup opens again.
    QTest::mouseClick(dlg.get(), Qt::RightButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(popups, 1);
}

TEST_F(SplitProgressTest, CloseDuringTheSplitAsksFirstAndNoLetsItGoOn) {
    const std::string slow = SlowSource("slow.bin", 2'000'000, 300);
    Drop(*dlg, *DropOf({slow}));
    // The one prepared answer goes to the first box, the close question at 200 ms; the second box
    // is the completion of the split that went on.
    messages.answers = {Answer::no};
    At(200, [&] { dlg->close(); });

    PressGo();

    ASSERT_EQ(messages.boxes.size(), 2u);
    EXPECT_EQ(messages.boxes[0].text, "ファイルの分割中です。\r\n分割を中止して終了しますか ？");
    EXPECT_EQ(messages.boxes[0].caption, "警告");
    EXPECT_EQ(messages.boxes[0].type, BoxType{52});
    EXPECT_EQ(ResultsOf(dlg->runOutcomes()), std::vector<SplitResult>{SplitResult::split}) << "No to the question goes on";
    EXPECT_TRUE(dlg->isVisible());
    // The script's presence shows that the split went through to its end, as a stopped run leaves
    // none.
    EXPECT_TRUE(std::filesystem::exists(dir / "slow.bat"));
}

// Names of dir that begin with prefix.
std::vector<std::string> NamesStarting(const std::filesystem::path& dir, const std::string& prefix) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // rfind from position 0 can match at the start alone: with "slow.", the name slow.c00 is
        // taken and first.c00 is not.
        if (name.rfind(prefix, 0) == 0) names.push_back(name);
    }
    // Directory order is unspecified, so the names are sorted to let tests compare them with a
    // fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(SplitProgressTest, CancelRemovesWhatThisRunWroteOfTheFileAndSaysWhatStopped) {
    const std::string first = File("first.bin", PatternBytes(1'500'000, 1));
    const std::string slow = SlowSource("slow.bin", 6'000'000, 300);
    const std::string later = File("later.bin", PatternBytes(2'500'000, 3));
    Drop(*dlg, *DropOf({first, slow, later}));
    WhenBoxShows("slow.bin", [&] {
        // The click comes while slow.bin is being copied: first.bin is already complete and
        // later.bin not begun, which gives the three different fates checked below.
        QTest::mouseClick(dlg->progressDialog->cancelButton, Qt::LeftButton);
        EXPECT_FALSE(dlg->progressDialog->cancelButton->isEnabled()) << "a second cancel is no use";
    });

    PressGo();

    // Two outcomes for three files: the file not reached gets none and appears just as the count
    // of 1 in the report's last line.
    EXPECT_EQ(ResultsOf(dlg->runOutcomes()), (std::vector<SplitResult>{SplitResult::split, SplitResult::stopped}));
    ASSERT_EQ(messages.boxes.size(), 2u);
    EXPECT_EQ(messages.boxes[1].text,
              "slow.binについて。\r\n\r\n分割を中止しました。\r\n"
              "このファイルの構成ファイルは削除し、復元用バッチファイルは作っていません。\r\n"
              "残りの 1 個のファイルは分割していません。");
    EXPECT_EQ(messages.boxes[1].caption, "警告");
    EXPECT_EQ(messages.boxes[1].type, BoxType{48});
    EXPECT_EQ(NamesStarting(dir.path(), "slow."), std::vector<std::string>{"slow.bin"});
    EXPECT_EQ(NamesStarting(dir.path(), "later."), std::vector<std::string>{"later.bin"});
    // A cancel reaches back no further than the current file: the pieces and the script of the one
    // finished before it stay.
    EXPECT_EQ(ReadFile(dir / "first.c00") + ReadFile(dir / "first.c01"), PatternBytes(1'500'000, 1));
    EXPECT_TRUE(std::filesystem::exists(dir / "first.bat"));
    EXPECT_FALSE(dlg->IsSplitting());
    EXPECT_FALSE(dlg->progressDialog->isVisible());
    EXPECT_TRUE(PictureShown());
}

// slow.bin split before into 15 pieces, split again into 6 and cancelled at once: the old pieces
// the stopped run had not reached, its own names' and those that continue them, go with it, so
// that the box's words hold; slow.c40, after a gap, is no piece of that set and stays.
TEST_F(SplitProgressTest, CancelOverAnEarlierSplitRemovesTheOldPiecesItHadNotReached) {
    const std::string slow = dir / "slow.bin";
    WriteFile(slow, PatternBytes(6'000'000, 7));  // the bytes SlowSource writes
    {
        // The earlier split has its own recorder, so its boxes do not count among those of the
        // window's run.
        RecordingMessages earlier;
        SplitJob job(earlier);
        job.divSize = 400'000;
        job.SetFileList({slow});
        RethrowRunEnd(job.SplitFileList());
        ASSERT_EQ(earlier.boxes.back().kind, BoxKind::done);
    }
    // 6,000,000 / 400,000 = 15 pieces, the last being c14. The new run would write c00 to c05, so
    // c06 to c14 are the ones that continue its names.
    ASSERT_TRUE(std::filesystem::exists(dir / "slow.c14"));
    WriteFile(dir / "slow.c40", "not of that set");
    // The delay is installed after the earlier split, which thus runs at full speed; the source is
    // rewritten with the same bytes.
    SlowSource("slow.bin", 6'000'000, 300);
    Drop(*dlg, *DropOf({slow}));
    WhenBoxShows("slow.bin", [&] { QTest::mouseClick(dlg->progressDialog->cancelButton, Qt::LeftButton); });

    PressGo();

    ASSERT_EQ(messages.boxes.size(), 2u) << "the question about the old pieces, then the stop";
    EXPECT_EQ(messages.boxes[0].type, BoxType{52});
    EXPECT_EQ(ResultsOf(dlg->runOutcomes()), std::vector<SplitResult>{SplitResult::stopped});
    // The 0 is the number of files left unsplit, as the list held just this one.
    EXPECT_EQ(messages.boxes[1].text, messages::SplitStoppedReport("slow.bin", 0));
    EXPECT_EQ(NamesStarting(dir.path(), "slow."), (std::vector<std::string>{"slow.bin", "slow.c40"}));
    EXPECT_EQ(ReadFile(dir / "slow.c40"), "not of that set");
}

TEST_F(SplitProgressTest, CloseDuringTheSplitWithYesStopsItAndEnds) {
    const std::string slow = SlowSource("slow.bin", 6'000'000, 300);
    Drop(*dlg, *DropOf({slow}));
    messages.answers = {Answer::yes};
    // A value that the close must overwrite: finding IDOK afterwards then proves that the window
    // was ended by this close.
    dlg->setResult(-1);
    At(300, [&] { dlg->close(); });

    PressGo();

    ASSERT_EQ(messages.boxes.size(), 1u) << "the question, and no report of the stop it asked for";
    EXPECT_EQ(messages.boxes[0].type, BoxType{52});
    EXPECT_EQ(ResultsOf(dlg->runOutcomes()), std::vector<SplitResult>{SplitResult::stopped});
    EXPECT_EQ(NamesStarting(dir.path(), "slow."), std::vector<std::string>{"slow.bin"});
    EXPECT_EQ(dlg->result(), IDOK);
    EXPECT_FALSE(dlg->isVisible());
}

// A key or a click that may have been meant for another window stops nothing by itself: Enter and
// Space do nothing, Escape and the box's close button ask first; only Yes stops the run.
TEST_F(SplitProgressTest, KeysAndTheCloseButtonOfTheBoxStopNothingWithoutAYes) {
    struct Case {
        const char* name;
        std::function<void(CSplitProgressDlg&)> act;
        // Enter and Space carry a yes although no question is expected: if one did come, the yes
        // would stop the run and the case would fail on its boxes and on its outcome.
        Answer answer;      // to the question, when one comes
        bool asks, stops;
    } cases[] = {
        {"Enter", [](CSplitProgressDlg& box) { QTest::keyClick(&box, Qt::Key_Return); }, Answer::yes, false, false},
        {"Space", [](CSplitProgressDlg& box) { QTest::keyClick(&box, Qt::Key_Space); }, Answer::yes, false, false},
        {"EscapeThenNo", [](CSplitProgressDlg& box) { QTest::keyClick(&box, Qt::Key_Escape); }, Answer::no, true, false},
        {"EscapeThenYes", [](CSplitProgressDlg& box) { QTest::keyClick(&box, Qt::Key_Escape); }, Answer::yes, true, true},
        {"CloseButtonThenNo", [](CSplitProgressDlg& box) { box.close(); }, Answer::no, true, false},
        {"CloseButtonThenYes", [](CSplitProgressDlg& box) { box.close(); }, Answer::yes, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.boxes.clear();
        // Replaces the whole list, since a case that asks nothing leaves its answer unused and the
        // next case would otherwise receive it.
        messages.answers = {c.answer};
        // Clears the pieces and script of the case before, so that no overwrite question joins the
        // expected boxes and slow.bat is not found from an earlier run. The settings file stays.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path().filename() != "dvs.x") std::filesystem::remove(entry.path());
        const std::string slow = SlowSource("slow.bin", 3'000'000, 300);
        Drop(*dlg, *DropOf({slow}));
        bool shownAgain = false;
        // The look after the answer belongs to this case: a run that ends sooner takes it along.
        QObject thisCase;
        WhenBoxShows("slow.bin", [&] {
            // With the button neither default nor focused, Enter and Space sent to the box have no
            // button to press.
            EXPECT_FALSE(dlg->progressDialog->cancelButton->isDefault());
            EXPECT_FALSE(dlg->progressDialog->cancelButton->hasFocus());
            c.act(*dlg->progressDialog);
            QTimer::singleShot(100, &thisCase, [&] { shownAgain = dlg->progressDialog->isVisible(); });
        });

        PressGo();

        std::vector<std::string> texts;
        for (const auto& box : messages.boxes) texts.push_back(box.text);
        std::vector<std::string> expected;
        // The order matters: the question comes during the run, and the report of the stop or the
        // completion follows when it ends.
        if (c.asks) expected.push_back(messages::kStopSplitQuestion);
        expected.push_back(c.stops ? messages::SplitStoppedReport("slow.bin", 0) : messages::kSplitDone);
        EXPECT_EQ(texts, expected);
        EXPECT_EQ(ResultsOf(dlg->runOutcomes()), std::vector<SplitResult>{c.stops ? SplitResult::stopped : SplitResult::split});
        if (c.asks) {
            EXPECT_EQ(messages.boxes[0].type, BoxType{52});
        }
        EXPECT_EQ(std::filesystem::exists(dir / "slow.bat"), !c.stops);
        // Checked just for runs that go on: a stopped one may end before the look 100 ms after the
        // action, leaving shownAgain false.
        if (!c.stops) {
            EXPECT_TRUE(shownAgain) << "the progress box came back after the answer";
        }
        // SlowSource installs its two sticky faults again in the next case, so the old ones are
        // taken out first.
        fault::Clear();
    }
}

// Checks the bar's scale of 0 to 1000 at sizes where done * 1000 does not fit 64 bits. The values
// are not simply cut off: UINT64_MAX / 2 lies just under half and must still give 500, and one
// byte short of UINT64_MAX gives 1000, while a third gives 333.
TEST(SplitProgressBar, PerMilleOfAnySize) {
    struct Case {
        std::uint64_t done, size;
        int value;
    } cases[] = {
        {0, 100, 0},
        {50, 100, 500},
        {100, 100, 1000},
        {1, 3, 333},
        {0, 0, 1000},  // nothing to copy is all copied
        {UINT64_MAX / 2, UINT64_MAX, 500},
        {UINT64_MAX - 1, UINT64_MAX, 1000},
        {(std::uint64_t{1} << 62), (std::uint64_t{1} << 63) - 1, 500},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CSplitProgressDlg::BarValue(c.done, c.size), c.value) << c.done << " of " << c.size;
}

}  // namespace
}  // namespace vorel

namespace vorel::testing {
namespace {

// The line below the bar: the per cent at once, the speed and the time left once a second has
// told them, in m:ss and from an hour on in h:mm:ss.
TEST(ProgressStats, PerCentSpeedAndTimeLeft) {
    const struct {
        const char* name;
        std::uint64_t done, size;
        double seconds;
        const char* japanese;
        const char* english;
    } cases[] = {
        {"at the start", 0, 1000, 0, "0%", "0%"},
        {"before a second", 500, 1000, 0.5, "50%", "50%"},
        {"seconds", 1'100'000'000, 10'000'000'000, 2.2, "11%  500.0 MB/s  残り 0:18", "11%  500.0 MB/s  0:18 left"},
        {"minutes", 100'000'000, 1'000'000'000, 10, "10%  10.0 MB/s  残り 1:30", "10%  10.0 MB/s  1:30 left"},
        {"hours", 1'000'000, 8'000'000'000, 1, "0%  1.0 MB/s  残り 2:13:19", "0%  1.0 MB/s  2:13:19 left"},
        {"done", 5'000'000, 5'000'000, 2, "100%  2.5 MB/s  残り 0:00", "100%  2.5 MB/s  0:00 left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        language::SetCurrent(language::Language::japanese);
        EXPECT_EQ(CSplitProgressDlg::StatsText(c.done, c.size, c.seconds).toStdString(), c.japanese);
        language::SetCurrent(language::Language::english);
        EXPECT_EQ(CSplitProgressDlg::StatsText(c.done, c.size, c.seconds).toStdString(), c.english);
    }
    language::SetCurrent(language::Language::japanese);
}

}  // namespace
}  // namespace vorel::testing
