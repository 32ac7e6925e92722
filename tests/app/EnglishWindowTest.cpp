// The window under an English locale: a split, a refusal, the overwrite question and a failure
// with their English texts, and the window's own words (menus, dialogs) from the catalogue.
#include <gtest/gtest.h>

#include <QTest>

#include <cerrno>

#include "app/DivSizeDlg.h"
#include "app/PopupMenu.h"
#include "app/SplitProgressDlg.h"
#include "fixtures/FaultInjection.h"
#include "platform/File.h"
#include "platform/Language.h"
#include "tests/app/WindowTestSupport.h"

namespace vorel::testing {
namespace {

class EnglishWindow : public WindowTest {
protected:
    void SetUp() override {
        language::SetCurrent(language::Language::english);
        WindowTest::SetUp();
    }
    void TearDown() override {
        WindowTest::TearDown();
        language::SetCurrent(language::Language::japanese);
    }
    // Drops a 25-byte a.txt, to be cut into pieces of 10 bytes, and presses Go.
    void SplitA() {
        Drop(*dlg, *DropOf({File("a.txt", PatternBytes(25))}));
        QTest::mouseClick(dlg->goButton, Qt::LeftButton);
    }
};

TEST_F(EnglishWindow, ASplitIsTheProgramsCompletionAndTheOverwriteQuestionAWarning) {
    dlg->OnInitDialog();
    dlg->job.divSize = 10;
    dlg->show();
    SplitA();
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text, "The file has been split.");
    EXPECT_EQ(messages.boxes[0].caption, "Vorel");
    EXPECT_EQ(messages.boxes[0].type, 48u);

    messages.answers = {IDNO};
    SplitA();
    ASSERT_EQ(messages.boxes.size(), 2u);
    EXPECT_EQ(messages.boxes[1].text, "a.txt:\r\n\r\nSome of the pieces already exist\r\n(" + (dir / "a.c00") +
                                          " and perhaps others)\r\n\r\nOverwrite them?");
    EXPECT_EQ(messages.boxes[1].caption, "Warning");
    EXPECT_EQ(messages.boxes[1].type, 52u);
}

TEST_F(EnglishWindow, ARefusalAndAFailureSayWhyInEnglish) {
    dlg->OnInitDialog();
    dlg->job.divSize = 100;
    dlg->show();
    SplitA();
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text,
              "a.txt:\r\n\r\nThe file is no larger than the piece size.\r\nThere is no need to split it.");
    EXPECT_EQ(messages.boxes[0].caption, "Warning");

    dlg->job.divSize = 10;
    fault::Scope faults;
    fault::Install({.op = fault::Op::Write, .error = ENOSPC, .pathContains = "a.c01"});
    SplitA();
    ASSERT_EQ(messages.boxes.size(), 2u);
    EXPECT_EQ(messages.boxes[1].caption, "Vorel");
    EXPECT_EQ(messages.boxes[1].text, (dir / "a.c01") +
                                          "\r\nThere is not enough free space on the disk. (ENOSPC)\r\n\r\n"
                                          "The pieces made from a.txt were removed. No rejoin script was written.");
}

TEST_F(EnglishWindow, MenusAndDialogsTakeTheirWordsFromTheCatalogue) {
    std::vector<std::string> menu;
    for (const MenuItem& item : PopupMenuItems())
        if (!item.separator) menu.push_back(item.text.toStdString());
    EXPECT_EQ(menu, (std::vector<std::string>{"&Iconify", "&Settings", "&Help", "&Version"}));

    CDivSizeDlg settings;
    EXPECT_EQ(settings.windowTitle().toStdString(), "Settings");
    CSplitProgressDlg progress;
    EXPECT_EQ(progress.windowTitle().toStdString(), "Splitting…");
    progress.SetJoining();
    EXPECT_EQ(progress.windowTitle().toStdString(), "Restoring…");
}

}  // namespace
}  // namespace vorel::testing
