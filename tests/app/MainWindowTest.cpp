// The main window: start-up, the Go button and its picture, the Go command, closing, keys.
#include <gtest/gtest.h>

#include <QTest>
#include <QTimer>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "app/BitmapButton.h"
#include "app/DialogUnits.h"
#include "app/Resource.h"
#include "fixtures/FaultInjection.h"
#include "platform/File.h"
#include "split/Messages.h"
#include "tests/app/WindowTestSupport.h"

namespace vorel::testing {
namespace {

using MainWindowTest = WindowTest;

TEST_F(MainWindowTest, StartUpShowsThePictureCapturesTheStartDirectoryAndLoadsTheDivideSize) {
    dlg->OnInitDialog();

    EXPECT_TRUE(PictureShown());
    EXPECT_FALSE(GoShown());
    EXPECT_EQ(dlg->job.startDir, startDir);
    EXPECT_EQ(dlg->job.divSize, kDefaultDivSize);
    EXPECT_TRUE(dlg->acceptDrops());
    EXPECT_TRUE(messages.boxes.empty());

    // The default settings file was written and left read-only.
    const std::string settings = dir / "dvs.x";
    EXPECT_EQ(ReadFile(settings), "[ DivSize ] =\r\n1457664\r\n");
    struct stat mode {};
    // mode starts zeroed, so if stat() failed and the test went on, the check for missing write
    // bits would pass without having looked at the file.
    ASSERT_EQ(::stat(settings.c_str(), &mode), 0);
    EXPECT_EQ(mode.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH), 0u);
}

TEST_F(MainWindowTest, StartUpReadsAnExistingSettingsFile) {
    WriteFile(dir / "dvs.x", "[ DivSize ] =\r\n4096\r\n");
    dlg->OnInitDialog();
    // 4096 differs from the default size, so it can only have come from the file.
    EXPECT_EQ(dlg->job.divSize, 4096);
}

TEST_F(MainWindowTest, SettingsFileThatCannotBeReadIsReportedOnceAndTheWindowStillStarts) {
    Folder("dvs.x");  // a directory where the settings file should be
    dlg->OnInitDialog();

    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].caption, kFileFailureCaption);
    EXPECT_NE(messages.boxes[0].text.find("dvs.x"), std::string::npos) << messages.boxes[0].text;
    // The default size stands in for the unreadable setting, so the window is still usable after
    // the box.
    EXPECT_EQ(dlg->job.divSize, kDefaultDivSize);
    EXPECT_TRUE(PictureShown());
    EXPECT_FALSE(GoShown());
}

TEST_F(MainWindowTest, WindowHasTheFixedSizeCaptionAndButtonsOfTheTemplate) {
    dlg->OnInitDialog();
    // Expected sizes and positions are given in dialog units and converted with the dialog's font,
    // because the pixel values change with that font. The button's 43 by 43 is in pixels, as it
    // follows its images.
    const DialogUnits units(DialogFont());

    EXPECT_EQ(dlg->windowTitle(), QStringLiteral("Vorel"));
    EXPECT_EQ(dlg->size(), units.Size(71, 71));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(dlg->minimumSize(), dlg->maximumSize());
    const Qt::WindowFlags flags = dlg->windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    // A window of its own (not a transient dialog), so it gets a taskbar entry.
    EXPECT_EQ(dlg->windowType(), Qt::Window);

    // The Go button is sized to its images; the picture stands at the same place.
    EXPECT_EQ(dlg->goButton->size(), QSize(43, 43));
    EXPECT_EQ(dlg->goButton->pos(), QPoint(units.X(24), units.Y(23)));
    EXPECT_EQ(dlg->goPicture->pos(), dlg->goButton->pos());

    const QIcon icon = dlg->OnQueryDragIcon();
    ASSERT_FALSE(icon.isNull());
    // value(0) yields an invalid size for an empty list, so an icon without sizes fails the
    // comparison instead of reading out of range.
    EXPECT_EQ(icon.availableSizes().value(0), QSize(32, 32));
}

TEST_F(MainWindowTest, ShowGoButtonSwapsTheTwoControlsAndRepeatsChangeNothing) {
    dlg->OnInitDialog();
    // Starting from the picture.
    for (const bool show : {true, true, false, false, true}) {
        // The sequence covers both changes and both repeats: show, show again, hide, hide again,
        // then show once more. Exactly one of the two controls must be visible after every step.
        dlg->ShowGoButton(show);
        EXPECT_EQ(GoShown(), show);
        EXPECT_EQ(PictureShown(), !show);
    }
}

TEST_F(MainWindowTest, GoSplitsTheListedFilesAndHidesTheButton) {
    dlg->OnInitDialog();
    dlg->job.divSize = 10;
    const std::string a = File("a.txt", PatternBytes(25));
    const std::string b = File("b.bin", PatternBytes(11, 2));
    Drop(*dlg, *DropOf({a, b}));
    dlg->show();
    ASSERT_TRUE(GoShown());

    QTest::mouseClick(dlg->goButton, Qt::LeftButton);

    // With pieces of 10 bytes, the 25 bytes of a.txt become 10, 10 and 5, and the 11 bytes of
    // b.bin become 10 and 1. Each file also gets its own script.
    for (const char* piece : {"a.c00", "a.c01", "a.c02", "a.bat", "b.c00", "b.c01", "b.bat"})
        EXPECT_TRUE(std::filesystem::exists(dir.path() / piece)) << piece;
    EXPECT_EQ(ReadFile(dir / "a.c00") + ReadFile(dir / "a.c01") + ReadFile(dir / "a.c02"),
              PatternBytes(25));
    EXPECT_EQ(ResultsOf(dlg->runOutcomes()), (std::vector<SplitResult>{SplitResult::split, SplitResult::split}));
    // The window's completion box, once per file.
    ASSERT_EQ(messages.boxes.size(), 2u);
    for (const auto& box : messages.boxes) {
        EXPECT_EQ(box.text, "ファイルの分割が終了しました。");
        EXPECT_EQ(box.caption, "警告");
        EXPECT_EQ(box.type, BoxType{48});
    }
    EXPECT_FALSE(GoShown());
    EXPECT_TRUE(PictureShown());
}

TEST_F(MainWindowTest, FailingRunIsReportedAndLeavesTheGoButtonShown) {
    dlg->OnInitDialog();
    dlg->job.divSize = 10;
    const std::string a = File("a.txt", PatternBytes(25));
    const std::string b = File("b.txt", PatternBytes(25));
    Drop(*dlg, *DropOf({a, b}));
    dlg->show();

    fault::Scope faults;
    // The write fails on the second piece, after a.c00 has been made, so the later check that
    // a.c00 is gone proves a clean-up and not merely an early stop.
    fault::Install({.op = fault::Op::Write, .error = ENOSPC, .pathContains = "a.c01"});
    QTest::mouseClick(dlg->goButton, Qt::LeftButton);

    // Two files were dropped but there is one box: the failure ends the run before b.txt gets a
    // turn.
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].caption, kFileFailureCaption);
    CFileException failure(CFileException::diskFull, ENOSPC, dir / "a.c01");
    failure.m_strCleanUp = messages::PiecesRemovedAfterFailure("a.txt", 0);
    // The expected text is built with the same functions the program has, so this checks the
    // cause, path and clean-up note that reach the box, not the wording itself.
    EXPECT_EQ(messages.boxes[0].text, DescribeFileFailure(failure));
    // The run ended at the failure: a's pieces went, nothing of b was written, and the button
    // waits for another go.
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.c00"));
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "b.c00"));
    EXPECT_TRUE(GoShown());
    EXPECT_FALSE(PictureShown());
    EXPECT_TRUE(dlg->isVisible());
}

// The split runs on a thread of its own: where the system has none to give, the run fails with
// its box before anything is written, and the window takes the next drop and splits it.
TEST_F(MainWindowTest, AThreadThatCannotStartFailsTheRunAndTheNextDropIsSplit) {
    dlg->OnInitDialog();
    dlg->job.divSize = 10;
    const std::string a = File("a.txt", PatternBytes(25));
    Drop(*dlg, *DropOf({a}));
    dlg->show();

    fault::Scope faults;
    fault::Install({.op = fault::Op::StartThread, .error = EAGAIN});
    QTest::mouseClick(dlg->goButton, Qt::LeftButton);

    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].caption, kFileFailureCaption);
    EXPECT_EQ(messages.boxes[0].text, std::string("処理を続けられませんでした。\r\n") + std::strerror(EAGAIN));
    // The flag must be down again after the failed start, as the same window has to accept a
    // second drop below.
    EXPECT_FALSE(dlg->IsSplitting());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.c00"));
    EXPECT_TRUE(GoShown());

    // The fault is removed so that the second press gets its thread.
    fault::Clear();
    Drop(*dlg, *DropOf({a}));
    QTest::mouseClick(dlg->goButton, Qt::LeftButton);

    // The count includes the failure box from the first press; the second box belongs to the split
    // that worked.
    ASSERT_EQ(messages.boxes.size(), 2u);
    // A single result shows that the outcomes are those of the latest run and do not pile up over
    // both.
    EXPECT_EQ(ResultsOf(dlg->runOutcomes()), std::vector<SplitResult>{SplitResult::split});
    EXPECT_EQ(ReadFile(dir / "a.c00") + ReadFile(dir / "a.c01") + ReadFile(dir / "a.c02"), PatternBytes(25));
}

TEST_F(MainWindowTest, EnterAndEscapeCloseNothing) {
    dlg->OnInitDialog();
    // The file is one and a half pieces long, so an accidental press of Go would really split it
    // and leave both a box and a.c00 behind. A smaller file would be refused and leave no piece to
    // find.
    Drop(*dlg, *DropOf({File("a.txt", PatternBytes(3 * kDefaultDivSize / 2))}));
    dlg->show();
    dlg->goButton->setFocus();
    // QDialog's own accept() and reject() store 1 and 0, so -1 survives only if neither took
    // effect.
    dlg->setResult(-1);

    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape}) {
        // Each key goes to the window and to the focused button, because either of them could act
        // on it.
        QTest::keyClick(dlg.get(), key);
        QTest::keyClick(dlg->goButton, key);
    }
    // Calling these directly covers other routes to them than the keys.
    dlg->accept();
    dlg->reject();

    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), -1);
    // Nor did a key press the focused Go button.
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.c00"));
}

TEST_F(MainWindowTest, CloseButtonEndsTheModalRunWithOk) {
    // The close is queued beforehand because DoModal() does not return while the window is open;
    // the timer fires once the modal event loop runs.
    QTimer::singleShot(0, dlg.get(), [this] { dlg->close(); });
    EXPECT_EQ(dlg->DoModal(), IDOK);
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(MainWindowTest, CommandsTheWindowDoesNotHandleGoToTheApplication) {
    RecordingOpener opener;
    // The override puts the recording opener in place for this test, so the help command leaves a
    // path to check and starts no viewer.
    const ServiceOverride<DocumentOpener> recorded(opener);
    dlg->OnInitDialog();
    File("help.html", "<html></html>");

    EXPECT_TRUE(dlg->OnCommand(Command::help));
    // 4242 is a number that neither the window nor the application handles, so false has to come
    // back through both.
    EXPECT_FALSE(dlg->OnCommand(static_cast<Command>(4242)));

    ASSERT_EQ(opener.paths.size(), 1u);
    EXPECT_EQ(std::filesystem::path(opener.paths[0]).filename(), "help.html");
}

}  // namespace
}  // namespace vorel::testing
