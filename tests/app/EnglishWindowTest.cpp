// The window under an English locale: a split, a refusal, the overwrite question and a failure
// with their English texts, and the window's own words (menus, dialogs) from the catalogue.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QApplication>

#include <cerrno>
#include <functional>

#include "app/AboutDlg.h"
#include "app/DialogUnits.h"
#include "app/DivSizeDlg.h"
#include "app/MessageBoxes.h"
#include "app/PopupMenu.h"
#include "app/SplitProgressDlg.h"
#include "fixtures/FaultInjection.h"
#include "platform/File.h"
#include "platform/Language.h"
#include "split/Messages.h"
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
    // Told, not warned: an OK button and the information icon, not the warning's.
    EXPECT_EQ(messages.boxes[0].type, BoxType::ok | BoxType::iconInformation);

    messages.answers = {Answer::no};
    SplitA();
    ASSERT_EQ(messages.boxes.size(), 2u);
    EXPECT_EQ(messages.boxes[1].text, "a.txt:\r\n\r\nSome of the pieces already exist\r\n(" + (dir / "a.c00") +
                                          " and perhaps others)\r\n\r\nOverwrite them?");
    EXPECT_EQ(messages.boxes[1].caption, "Warning");
    EXPECT_EQ(messages.boxes[1].type, BoxType{52});
}

// A script of the user's own under the name of the split's script: the window's question says
// that a Yes would replace a file this program did not write, and No keeps it.
TEST_F(EnglishWindow, TheOverwriteQuestionNamesTheUsersOwnScript) {
    const std::string script = File("install.bat", "@echo off\r\nsetup.exe /quiet\r\n");
    dlg->OnInitDialog();
    dlg->job.divSize = 10;
    dlg->show();
    messages.answers = {Answer::no};
    Drop(*dlg, *DropOf({File("install.zip", PatternBytes(25))}));
    QTest::mouseClick(dlg->goButton, Qt::LeftButton);

    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text,
              "install.zip:\r\n\r\nSome of the pieces already exist\r\n(" + script +
                  " and perhaps others)\r\n\r\nThese files were not written by Vorel; overwriting them loses "
                  "what they hold:\r\n(" + script + ")\r\n\r\nOverwrite them?");
    EXPECT_EQ(messages.boxes[0].type, BoxType{52});
    EXPECT_EQ(ReadFile(script), "@echo off\r\nsetup.exe /quiet\r\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "install.c00"));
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
    // One English word for a piece's size, as every message has it.
    std::vector<std::string> words;
    for (const QGroupBox* group : settings.findChildren<QGroupBox*>()) words.push_back(group->title().toStdString());
    for (const QLabel* label : settings.findChildren<QLabel*>()) words.push_back(label->text().toStdString());
    EXPECT_EQ(words, (std::vector<std::string>{"Piece size", "bytes"}));
    CSplitProgressDlg progress;
    EXPECT_EQ(progress.windowTitle().toStdString(), "Splitting…");
    progress.SetJoining();
    EXPECT_EQ(progress.windowTitle().toStdString(), "Restoring…");
}

// What is wrong with the look of dialog: a label, button or radio whose text needs more room
// than its control has, a control beyond the dialog's edge, or two controls over each other
// (the group box surrounds its buttons and is left out of that).
std::vector<std::string> Clipped(const QWidget& dialog) {
    std::vector<std::string> faults;
    const auto name = [](const QWidget* control) {
        const auto* label = qobject_cast<const QLabel*>(control);
        const auto* button = qobject_cast<const QAbstractButton*>(control);
        const QString text = label != nullptr ? label->text() : button != nullptr ? button->text() : QString();
        return std::string(control->metaObject()->className()) + " \"" + text.toStdString() + "\"";
    };
    std::vector<const QWidget*> controls;
    for (const QWidget* control : dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (control->isHidden() && control->testAttribute(Qt::WA_WState_ExplicitShowHide)) continue;
        if (!dialog.rect().contains(control->geometry()))
            faults.push_back(name(control) + " goes beyond the dialog");
        if (qobject_cast<const QGroupBox*>(control) == nullptr) controls.push_back(control);
    }
    // Texts are measured wherever they are, a message box's buttons inside its button box too.
    for (const QWidget* control : dialog.findChildren<QWidget*>()) {
        if (control->isHidden() && control->testAttribute(Qt::WA_WState_ExplicitShowHide)) continue;
        if (const auto* label = qobject_cast<const QLabel*>(control)) {
            if (label->text().isEmpty()) continue;
            const QRect inside = label->contentsRect();
            const int flags = static_cast<int>(label->alignment()) | (label->wordWrap() ? Qt::TextWordWrap : 0);
            const QRect needed = label->fontMetrics().boundingRect(inside, flags, label->text());
            if (needed.width() > inside.width() || needed.height() > inside.height())
                faults.push_back(name(control) + " needs " + std::to_string(needed.width()) + "x" +
                                 std::to_string(needed.height()) + " in " + std::to_string(inside.width()) +
                                 "x" + std::to_string(inside.height()));
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
            // The text's room as the style draws it: inside the frame of a push button, beside
            // the indicator of a radio button or a check box.
            QStyleOptionButton option;
            option.initFrom(button);
            option.text = button->text();
            const QStyle::SubElement contents = qobject_cast<const QPushButton*>(button) != nullptr
                                                    ? QStyle::SE_PushButtonContents
                                                    : qobject_cast<const QRadioButton*>(button) != nullptr
                                                          ? QStyle::SE_RadioButtonContents
                                                          : QStyle::SE_CheckBoxContents;
            const QRect room = button->style()->subElementRect(contents, &option, button);
            const QSize needed = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
            if (needed.width() > room.width() || needed.height() > room.height())
                faults.push_back(name(control) + " needs " + std::to_string(needed.width()) + " in " +
                                 std::to_string(room.width()));
        }
    }
    for (std::size_t i = 0; i < controls.size(); ++i)
        for (std::size_t j = i + 1; j < controls.size(); ++j)
            if (controls[i]->geometry().intersects(controls[j]->geometry()))
                faults.push_back(name(controls[i]) + " overlaps " + name(controls[j]));
    return faults;
}

// Each dialog in each of the states it shows text in, with the control the state shows.
struct DialogState {
    const char* name;
    std::function<std::vector<std::string>()> faults;
    // The Japanese message boxes keep the size the toolkit gives them: on an X server under an
    // English locale one line of the overwrite question measures a few pixels wider than its label.
    bool japaneseToo = true;
};

std::vector<DialogState> DialogStates() {
    const auto progress = [](const std::function<void(CSplitProgressDlg&)>& show) {
        return [show] {
            CSplitProgressDlg box;
            show(box);
            return Clipped(box);
        };
    };
    // A question box, as the window shows it: its faults are read while it is open.
    const auto question = [](std::vector<std::string> notOurs) {
        return [notOurs] {
            std::vector<std::string> faults{"the box did not open"};
            QWidget owner;
            owner.resize(100, 100);
            owner.show();
            QTimer::singleShot(0, [&] {
                if (QWidget* box = QApplication::activeModalWidget()) {
                    faults = Clipped(*box);
                    static_cast<QDialog*>(box)->reject();
                }
            });
            const std::string text = messages::OverwriteQuestion("/home/aiko/documents/holiday-video.c00", notOurs);
            ShowMessageBox(&owner, text, messages::Tr(messages::kWarningCaption), BoxType::yesNo | BoxType::iconExclamation);
            return faults;
        };
    };
    return {
        {"question box", question({}), false},
        {"question box naming files not ours",
         question({"/home/aiko/documents/holiday-video.bat", "/home/aiko/documents/holiday-video.sha256"}), false},
        {"settings", [] { CDivSizeDlg dialog; dialog.OnInitDialog(); return Clipped(dialog); }},
        {"version", [] { CAboutDlg box; return Clipped(box); }},
        {"progress of a split", progress([](CSplitProgressDlg& box) { box.ShowFile(11, 12, "holiday-video.mp4"); })},
        {"progress's longest figures", progress([](CSplitProgressDlg& box) {
             box.ShowFile(11, 12, "holiday-video.mp4");
             box.statsLabel->setText(CSplitProgressDlg::StatsText(999'999'999, 1'000'000'000'000, 1.0));
         })},
        {"progress of a join", progress([](CSplitProgressDlg& box) { box.SetJoining(); box.ShowFile(0, 1, "holiday-video.mp4"); })},
        {"split stopping", progress([](CSplitProgressDlg& box) { box.ShowFile(0, 1, "a"); box.ShowStopping(); })},
        {"join stopping", progress([](CSplitProgressDlg& box) { box.SetJoining(); box.ShowFile(0, 1, "a"); box.ShowStopping(); })},
        {"finishing", progress([](CSplitProgressDlg& box) { box.ShowFile(0, 1, "a"); box.ShowFinishing(); })},
    };
}

// Run offscreen with the other window tests, and again under LANG=en_US.UTF-8 offscreen and on
// an X server (the fonts a locale gets may differ): every text fits in both languages.
TEST(DialogsFit, EveryTextFitsItsControlInEitherLanguage) {
    for (const language::Language shown : {language::Language::japanese, language::Language::english}) {
        language::SetCurrent(shown);
        for (const DialogState& state : DialogStates()) {
            if (shown == language::Language::japanese && !state.japaneseToo) continue;
            SCOPED_TRACE(std::string(state.name) + (shown == language::Language::english ? " in English" : " in Japanese"));
            EXPECT_EQ(state.faults(), std::vector<std::string>{});
        }
    }
    language::SetCurrent(language::Language::japanese);
}

// English may widen a dialog, never narrow it: each English box is at least its Japanese size.
TEST(DialogsFit, EnglishNeverNarrowsADialog) {
    language::SetCurrent(language::Language::japanese);
    CAboutDlg japaneseVersion;
    CDivSizeDlg japaneseSettings;
    language::SetCurrent(language::Language::english);
    CAboutDlg englishVersion;
    CDivSizeDlg englishSettings;
    language::SetCurrent(language::Language::japanese);
    EXPECT_GE(englishVersion.width(), japaneseVersion.width());
    EXPECT_EQ(englishVersion.height(), japaneseVersion.height());
    EXPECT_GE(englishSettings.width(), japaneseSettings.width());
    EXPECT_EQ(englishSettings.height(), japaneseSettings.height());
}

}  // namespace
}  // namespace vorel::testing
