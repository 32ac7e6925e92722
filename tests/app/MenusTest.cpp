/*
 * Checks the two menus of the main window, first as lists of entries and then by what a choice
 * brings about. The first tests build a menu, read its actions back as Entry values and compare
 * them with a written list. The later ones send commands to a live window and look at the dialogs
 * run, the documents opened and the window's state. A choice made in a menu is posted and takes
 * effect only in RunPosted, so those tests look once before it and once after. OnSysCommand and
 * OnCommand act before they return, so their results are read at once.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPoint>
#include <QTest>
#include <string>
#include <vector>

#include "MenusTestSupport.h"
#include "app/BitmapButton.h"
#include "app/PopupMenu.h"
#include "app/Resource.h"
#include "app/StringTable.h"
#include "app/SystemMenu.h"

namespace vorel::testing {
namespace {

struct Entry {
    std::string text;  // empty for a separator
    int id;
    // On by default, so an expected list spells out only the greyed entries.
    bool enabled = true;

    // Compares text, id and enabled together, so an entry with the right text but the wrong
    // greying is a mismatch.
    friend bool operator==(const Entry&, const Entry&) = default;
};

// GoogleTest finds this through Entry's namespace and uses it when lists differ; a separator
// prints as {-, 0}.
void PrintTo(const Entry& entry, std::ostream* out) {
    *out << '{' << (entry.text.empty() ? "-" : entry.text) << ", " << entry.id
         << (entry.enabled ? "" : ", greyed") << '}';
}

// What a menu offers, read from its actions.
std::vector<Entry> Entries(const QMenu& menu) {
    std::vector<Entry> entries;
    for (const QAction* action : menu.actions()) {
        // A non-fatal check, so the list is still read to its end and the caller can compare it.
        EXPECT_FALSE(action->isCheckable()) << action->text().toStdString();
        // A separator becomes a fixed empty text with id 0 and enabled left true, whatever its
        // action holds.
        if (action->isSeparator())
            entries.push_back({"", 0});
        else
            entries.push_back({action->text().toStdString(), CommandId(action), action->isEnabled()});
    }
    return entries;
}

// Gives null when no entry carries the id. A chooser that passes this on looks like a menu closed
// without a choice, and the test then fails on the missing effect.
QAction* ActionFor(QMenu& menu, int id) {
    for (QAction* action : menu.actions()) {
        if (!action->isSeparator() && CommandId(action) == id) return action;
    }
    return nullptr;
}

TEST(PopupMenu, OffersItsSixPositionsWithTheirCommands) {
    QWidget owner;
    // Declared after owner and so destroyed before it: a Qt parent deletes the children it still
    // has, and the other order could delete the menu twice.
    const std::unique_ptr<QMenu> menu(MakeMenu(PopupMenuItems(), &owner));
    const std::vector<Entry> expected = {
        {"アイコン化(&Ｉ)", MenuId(Command::menuIconify)}, {"", 0},
        {"設定(&Ｓ)", MenuId(Command::menuSettings)}, {"ヘルプ(&H)", MenuId(Command::help)},
        {"", 0},                                     {"バージョン情報(&V)", MenuId(Command::menuVersion)},
    };
    EXPECT_EQ(Entries(*menu), expected);
    EXPECT_EQ(menu->defaultAction(), nullptr);
}

struct SystemMenuRow {
    const char* name;
    // An empty text must leave out the separator as well as the entry, so the menu then has four
    // positions instead of six.
    std::string aboutText;
    bool minimized;
    std::vector<Entry> expected;
};

void PrintTo(const SystemMenuRow& row, std::ostream* out) { *out << row.name; }

class SystemMenuEntries : public ::testing::TestWithParam<SystemMenuRow> {};

TEST_P(SystemMenuEntries, AreTheDesktopsFourThenTheVersionEntry) {
    QWidget owner;
    const std::unique_ptr<QMenu> menu(
        MakeMenu(SystemMenuItems(GetParam().aboutText, GetParam().minimized), &owner));
    EXPECT_EQ(Entries(*menu), GetParam().expected);
}

const int kRestore = MenuId(SysCommand::restore), kMove = MenuId(SysCommand::move),
          kMinimize = MenuId(SysCommand::minimize), kClose = MenuId(SysCommand::close);

// The first two rows differ only in minimized, which moves the greying: restore is greyed while
// the window is shown, minimize while it is minimized.
INSTANTIATE_TEST_SUITE_P(
    SystemMenu, SystemMenuEntries,
    ::testing::Values(
        SystemMenuRow{"Shown",
                      kAboutBoxItemText,
                      false,
                      {{"元のサイズに戻す(&R)", kRestore, false},
                       {"移動(&M)", kMove},
                       {"最小化(&N)", kMinimize},
                       {"閉じる(&C)\tAlt+F4", kClose},
                       {"", 0},
                       {"ﾊﾞｰｼﾞｮﾝ情報(Vorel) (&A)...", 0x0010}}},
        SystemMenuRow{"Minimized",
                      kAboutBoxItemText,
                      true,
                      {{"元のサイズに戻す(&R)", kRestore},
                       {"移動(&M)", kMove},
                       {"最小化(&N)", kMinimize, false},
                       {"閉じる(&C)\tAlt+F4", kClose},
                       {"", 0},
                       {"ﾊﾞｰｼﾞｮﾝ情報(Vorel) (&A)...", 0x0010}}},
        SystemMenuRow{"EmptyVersionTextAddsNeitherEntry",
                      "",
                      false,
                      {{"元のサイズに戻す(&R)", kRestore, false},
                       {"移動(&M)", kMove},
                       {"最小化(&N)", kMinimize},
                       {"閉じる(&C)\tAlt+F4", kClose}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(StringTable, HoldsTheVersionEntryAndTheHelpPrompt) {
    EXPECT_EQ(LoadResourceString(IDS_ABOUTBOX), "ﾊﾞｰｼﾞｮﾝ情報(Vorel) (&A)...");
    EXPECT_EQ(LoadResourceString(MenuId(Command::help)), "ヘルプ情報\nヘルプ情報");
    EXPECT_EQ(LoadResourceString(IDD_DIVSIZE), "");
}

// --- what a chosen command reaches ------------------------------------------------------

// Records what the commands did: the dialogs they ran, the documents they opened.
class CommandTest : public MainWindowTest {
protected:
    // The base must run first, since it creates the window. The help file goes into the start
    // directory, where the help command is expected to find it, and the divide size is a known
    // value that a test can later find unchanged.
    void SetUp() override {
        MainWindowTest::SetUp();
        WriteFile(dir / "help.html", "<html></html>");
        window->job.divSize = 5000;
        window->show();
    }

    // Declared before driver, whose callback appends to it, so that it outlives the driver.
    std::vector<std::string> dialogs;
    // Notes the class name from Qt's meta object, which includes the namespace, as in
    // vorel::CAboutDlg.
    ScopedModalDriver driver{[this](QDialog& shown) {
        dialogs.push_back(shown.metaObject()->className());
    }};
};

struct PopupRow {
    const char* name;
    int chosen;  // 0: closed without a choice
    std::vector<std::string> dialogs;
    bool helpOpened;
    bool minimized;
};

void PrintTo(const PopupRow& row, std::ostream* out) { *out << row.name; }

class PopupCommand : public CommandTest, public ::testing::WithParamInterface<PopupRow> {};

TEST_P(PopupCommand, ReachesItsHandlerAfterTheClickHandlerReturned) {
    const PopupRow& row = GetParam();
    const QPoint release(17, 23);
    QPoint shownAt;
    std::vector<Entry> offered;
    // Stands in for the user: it receives the menu and its position, and the action it returns is
    // the choice made.
    ScopedPopupChooser chooser([&](QMenu& menu, const QPoint& at) -> QAction* {
        shownAt = at;
        offered = Entries(menu);
        return row.chosen ? ActionFor(menu, row.chosen) : nullptr;
    });

    window->OnRButtonUp(release);

    EXPECT_EQ(shownAt, window->mapToGlobal(release)) << "top-left corner at the release point";
    EXPECT_EQ(offered.size(), 6u);
    EXPECT_TRUE(dialogs.empty()) << "nothing runs inside the click handler";
    EXPECT_TRUE(opener_->paths.empty());
    EXPECT_FALSE(window->isMinimized());

    // The chosen command is still in the event queue here; processing the events runs its handler,
    // and only then may the row's effects appear.
    RunPosted();

    EXPECT_EQ(dialogs, row.dialogs);
    EXPECT_EQ(opener_->paths.size(), row.helpOpened ? 1u : 0u);
    if (row.helpOpened) {
        EXPECT_EQ(opener_->paths[0], dir / "help.html");
    }
    EXPECT_EQ(window->isMinimized(), row.minimized);
    // The callback enters no size, so even the row that runs the settings dialog must leave the
    // value from SetUp.
    EXPECT_EQ(window->job.divSize, 5000);
    EXPECT_TRUE(boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Menus, PopupCommand,
    ::testing::Values(PopupRow{"Iconify", MenuId(Command::menuIconify), {}, false, true},
                      PopupRow{"Settings", MenuId(Command::menuSettings), {"vorel::CDivSizeDlg"}, false, false},
                      PopupRow{"HelpGoesToTheApplication", MenuId(Command::help), {}, true, false},
                      PopupRow{"Version", MenuId(Command::menuVersion), {"vorel::CAboutDlg"}, false, false},
                      PopupRow{"ClosedWithoutAChoice", 0, {}, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Calls the application directly, without the queue, so the opened path is there at once. The
// return value tells whether the command was handled; false leaves it to the window.
TEST_F(CommandTest, HelpIsHandledByTheApplicationNotTheWindow) {
    EXPECT_TRUE(app.OnCmdMsg(Command::help));
    EXPECT_EQ(opener_->paths, std::vector<std::string>{dir / "help.html"});
    EXPECT_FALSE(app.OnCmdMsg(Command::menuVersion)) << "the window's commands stay the window's";
    EXPECT_TRUE(dialogs.empty());
}

struct SysCommandRow {
    const char* name;
    // A plain number rather than a SysCommand, because several rows use values between the named
    // ones.
    unsigned id;
    bool versionBox;
    bool minimized;
    bool closed;
};

void PrintTo(const SysCommandRow& row, std::ostream* out) { *out << row.name; }

class SystemCommand : public CommandTest, public ::testing::WithParamInterface<SysCommandRow> {};

// The id is compared with its low four bits cleared: 0x0011 and 0x001F both become 0x0010 and show
// the version box, while 0x000F becomes 0 and 0x0020 stays as it is, so neither neighbour does.
TEST_P(SystemCommand, LowFourBitsAreIgnored) {
    const SysCommandRow& row = GetParam();
    window->OnSysCommand(static_cast<SysCommand>(row.id));
    EXPECT_EQ(dialogs, row.versionBox ? std::vector<std::string>{"vorel::CAboutDlg"}
                                      : std::vector<std::string>{});
    EXPECT_EQ(window->isMinimized(), row.minimized);
    EXPECT_EQ(window->isVisible(), !row.closed);
}

INSTANTIATE_TEST_SUITE_P(
    Menus, SystemCommand,
    ::testing::Values(SysCommandRow{"AboutBox", 0x0010, true, false, false},
                      SysCommandRow{"AboutBoxLowBitsSet", 0x0011, true, false, false},
                      SysCommandRow{"AboutBoxAllLowBits", 0x001F, true, false, false},
                      SysCommandRow{"JustBelow", 0x000F, false, false, false},
                      SysCommandRow{"JustAbove", 0x0020, false, false, false},
                      SysCommandRow{"Minimize", MenuId(SysCommand::minimize), false, true, false},
                      SysCommandRow{"MinimizeLowBitsSet", MenuId(SysCommand::minimize) | 0x3, false, true, false},
                      SysCommandRow{"Close", MenuId(SysCommand::close), false, false, true},
                      SysCommandRow{"Move", MenuId(SysCommand::move), false, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// Closing only hides the window; the fixture still owns it, so its result can be read afterwards.
TEST_F(CommandTest, CloseEndsTheModalRunWithOk) {
    window->OnSysCommand(SysCommand::close);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->result(), IDOK);
}

TEST_F(CommandTest, RestoreShowsTheMinimizedWindowAgain) {
    window->OnSysCommand(SysCommand::minimize);
    // Fatal, since restoring a window that was never minimized would prove nothing.
    ASSERT_TRUE(window->isMinimized());
    window->OnSysCommand(SysCommand::restore);
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());
}

TEST_F(CommandTest, SystemMenuOpensAtTheTopLeftAndItsVersionEntryShowsTheBox) {
    QPoint shownAt;
    std::vector<Entry> offered;
    ScopedPopupChooser chooser([&](QMenu& menu, const QPoint& at) {
        shownAt = at;
        offered = Entries(menu);
        return ActionFor(menu, MenuId(SysCommand::aboutBox));
    });
    window->ShowSystemMenu();
    EXPECT_EQ(shownAt, window->mapToGlobal(QPoint(0, 0)));
    // Fatal, because back() on the next line needs a list that is not empty.
    ASSERT_EQ(offered.size(), 6u);
    EXPECT_EQ(offered.back(), (Entry{kAboutBoxItemText, 0x0010}));
    EXPECT_TRUE(dialogs.empty());
    RunPosted();
    EXPECT_EQ(dialogs, std::vector<std::string>{"vorel::CAboutDlg"});
}

TEST_F(CommandTest, IconifyMinimizesAndRestoringKeepsTheListAndTheGoButton) {
    window->job.fileList = {dir / "a.bin", dir / "b.bin"};
    window->ShowGoButton(true);
    const auto listBefore = window->job.fileList;

    window->OnCommand(Command::menuIconify);
    EXPECT_TRUE(window->isMinimized());
    // Qt counts a minimized window as visible, which tells iconifying apart from closing.
    EXPECT_TRUE(window->isVisible());

    // Restores through Qt itself and not through a command, as a desktop would, so nothing but the
    // window's own state can bring the list and button back.
    window->showNormal();
    EXPECT_FALSE(window->isMinimized());
    EXPECT_EQ(window->job.fileList, listBefore);
    EXPECT_TRUE(window->goButton->isVisible());
    EXPECT_FALSE(window->goPicture->isVisible());
}

}  // namespace
}  // namespace vorel::testing
