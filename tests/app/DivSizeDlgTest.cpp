/*
 * Checks the settings dialog from its layout to what it leaves behind. The layout tests build the
 * dialog alone and measure its widgets; the table tests open it through the main window, and a
 * modal driver sends clicks and keys while it is up. Each table row is compared three times: with
 * the dialog as the last step left it, with the window's size, warnings and dvs.x, and with the
 * dialog opened once more. The driver has to be in place before the command that opens the dialog,
 * and warnings raised during the steps go to a recorder separate from the window's own.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTest>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "MenusTestSupport.h"
#include "app/DialogUnits.h"
#include "app/DivSizeDlg.h"
#include "app/Help.h"
#include "app/MessageBoxes.h"
#include "app/Resource.h"
#include "fixtures/FaultInjection.h"

namespace vorel::testing {
namespace {

// --- the template -----------------------------------------------------------------------

// The places of the template; the edit is wider, so that the largest size shows whole, and what
// stands to its right has moved right by as much.
TEST(DivSizeDlgLayout, ControlsTextsAndPlacesFollowTheTemplate) {
    CDivSizeDlg dialog;
    const DialogUnits units(DialogFont());
    // Pixels the edit has beyond the template's 60 units. The edit, the group and the dialog are
    // expected wider by this amount, and OK, Cancel and the BYTE label moved right by it, so the
    // expected places hold for whatever width the font asks for. Zero is allowed.
    const int grown = dialog.sizeEdit->width() - units.X(60);
    EXPECT_GE(grown, 0);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "設定");
    EXPECT_EQ(dialog.size(), units.Size(231, 125) + QSize(grown, 0));

    struct Control {
        int id;
        const char* text;
        QRect place;
    };
    // Places are in template units, turned into pixels by the dialog's font. The blanks before the
    // radio texts are part of what is compared.
    const Control controls[] = {
        {IDC_RADIO_230MB, "   230MB (＜ 226,250,752 )", units.Rect(23, 25, 94, 10)},
        {IDC_RADIO_144MB, "   1.44ＭB (＜ 1,457,664 )", units.Rect(23, 41, 90, 10)},
        {IDC_RADIO_125MB, "   1.25MB (＜ 1,250,304 )", units.Rect(23, 57, 85, 10)},
        {IDC_RADIO_720KB, "   720KB (＜ 730,112 )", units.Rect(23, 73, 79, 10)},
        {IDC_RADIO_FREE, "   自由", units.Rect(23, 89, 33, 10)},
        {IDC_SIZE_EDIT, "", units.Rect(62, 87, 60, 14).adjusted(0, 0, grown, 0)},
        {IDOK, "OK", units.Rect(173, 12, 50, 14).translated(grown, 0)},
        {IDCANCEL, "&Cancel", units.Rect(173, 29, 50, 14).translated(grown, 0)},
    };
    for (const Control& control : controls) {
        SCOPED_TRACE(control.id);
        QWidget* widget = dialog.GetDlgItem(control.id);
        ASSERT_NE(widget, nullptr);
        if (control.id <= IDC_RADIO_FREE) {
            // A radio button may grow to the right to show its whole text.
            EXPECT_EQ(widget->pos(), control.place.topLeft());
            EXPECT_EQ(widget->height(), control.place.height());
            EXPECT_GE(widget->width(), control.place.width());
            EXPECT_GE(widget->width(), widget->sizeHint().width()) << "text cut";
        } else {
            EXPECT_EQ(widget->geometry(), control.place);
        }
        // Read as a Qt property, so that one line serves radio buttons, the edit and push buttons
        // without a cast for each class.
        const QVariant text = widget->property("text");
        EXPECT_EQ(text.toString().toStdString(), control.text);
    }
    // The lookup answers null for an id that this dialog does not hold, rather than some other
    // widget.
    EXPECT_EQ(dialog.GetDlgItem(IDC_GO), nullptr);

    // The label, like the group below, is found by its class. The count is asserted first because
    // the lines after it index element 0.
    const auto labels = dialog.findChildren<QLabel*>();
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels[0]->text().toStdString(), "BYTE");
    EXPECT_EQ(labels[0]->geometry(), units.Rect(131, 90, 18, 8).translated(grown, 0));
    const auto groups = dialog.findChildren<QGroupBox*>();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups[0]->title().toStdString(), "Div Size");
    EXPECT_EQ(groups[0]->geometry(), units.Rect(11, 8, 153, 104).adjusted(0, 0, grown, 0));
    // In template units the group ends at 11 + 153 = 164 and OK starts at 173. Both edges move by
    // the same growth, so the gap of 9 units has to survive a wider edit.
    EXPECT_FALSE(groups[0]->geometry().intersects(dialog.GetDlgItem(IDOK)->geometry()));
    EXPECT_TRUE(dialog.rect().contains(dialog.GetDlgItem(IDCANCEL)->geometry()));

    // Grown buttons stay inside the group and clear of the edit beside "自由".
    for (int id = IDC_RADIO_230MB; id <= IDC_RADIO_FREE; ++id) {
        EXPECT_TRUE(groups[0]->geometry().contains(dialog.GetDlgItem(id)->geometry())) << id;
    }
    // The template leaves little room here: the button ends at 23 + 33 = 56 and the edit starts at
    // 62, so a button grown to show its whole text has 6 units before it touches the edit.
    EXPECT_FALSE(dialog.GetDlgItem(IDC_RADIO_FREE)->geometry().intersects(
        dialog.sizeEdit->geometry()));

    EXPECT_TRUE(groups[0]->geometry().contains(labels[0]->geometry()));
    EXPECT_FALSE(dialog.sizeEdit->geometry().intersects(labels[0]->geometry()));

    EXPECT_TRUE(dialog.sizeEdit->alignment() & Qt::AlignRight);
    // Enter pressed in the edit reaches OK through the default button, which the Enter steps
    // further down depend on.
    EXPECT_TRUE(static_cast<QPushButton*>(dialog.GetDlgItem(IDOK))->isDefault());
    EXPECT_FALSE(static_cast<QPushButton*>(dialog.GetDlgItem(IDCANCEL))->isDefault());
}

// Nineteen digits, the largest size, are shown whole in the dialog's font.
TEST(DivSizeDlgLayout, TheEditShowsNineteenDigits) {
    CDivSizeDlg dialog;
    // Rebuilds the style option for the edit's frame, so that the style can be asked for the
    // rectangle left for text. The frame width has to be filled in by hand, and is 0 for an edit
    // without a frame.
    QStyleOptionFrame frame;
    frame.initFrom(dialog.sizeEdit);
    frame.rect = dialog.sizeEdit->rect();
    frame.lineWidth = dialog.sizeEdit->hasFrame()
                          ? dialog.sizeEdit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &frame, dialog.sizeEdit)
                          : 0;
    const QRect contents =
        dialog.sizeEdit->style()->subElementRect(QStyle::SE_LineEditContents, &frame, dialog.sizeEdit);
    constexpr int kLineEditMargin = 2;  // QLineEdit keeps this much free on each side of the text
    const QFontMetrics metrics(dialog.sizeEdit->font());
    // Digits may differ in width in a proportional font, so strings of one repeated digit are
    // measured besides the largest 64-bit value itself.
    for (const char* digits : {"9223372036854775807", "8888888888888888888", "0000000000000000000",
                               "4444444444444444444"}) {
        // The margin counts on both sides, so 4 pixels of the contents rectangle are not available
        // to the digits.
        EXPECT_LE(metrics.horizontalAdvance(QString::fromLatin1(digits)),
                  contents.width() - 2 * kLineEditMargin)
            << digits;
    }
}

TEST(DivSizeDlgLayout, TabGoesFromTheEditToOkToCancelAndSkipsTheRadioButtons) {
    CDivSizeDlg dialog;
    std::vector<QWidget*> stops;
    QWidget* next = dialog.sizeEdit;
    // The focus chain is a ring, so the walk ends when it is back at the edit; the test comes at
    // the bottom because the walk also starts there. Widgets that Tab passes over are in the ring
    // too and are left out by their focus policy.
    do {
        if (next->focusPolicy() & Qt::TabFocus) stops.push_back(next);
        next = next->nextInFocusChain();
    } while (next != dialog.sizeEdit);
    const std::vector<QWidget*> expected = {dialog.sizeEdit, dialog.GetDlgItem(IDOK),
                                            dialog.GetDlgItem(IDCANCEL)};
    EXPECT_EQ(stops, expected);
}

// --- what the user does, and what it leads to ------------------------------------------

struct Step {
    // The kind decides which of the other fields Perform reads; the rest keep their defaults.
    enum Kind { Click, Type, Paste, Clear, Enter, Ok, Cancel, Escape } kind;
    int id = 0;               // Click: the radio button
    const char* text = "";  // Type, Paste
};
Step ClickOn(int id) { return {Step::Click, id}; }
Step TypeIn(const char* text) { return {Step::Type, 0, text}; }
Step PasteIn(const char* text) { return {Step::Paste, 0, text}; }
constexpr Step kClear{Step::Clear};
constexpr Step kEnter{Step::Enter};
constexpr Step kOk{Step::Ok};
constexpr Step kCancel{Step::Cancel};
constexpr Step kEscape{Step::Escape};

// The dialog as the last step left it.
struct Seen {
    // The size held by the dialog, not yet the window's. After a refusal it still holds the
    // refused value, for example -42 for a typed "-42".
    std::int64_t selectedSize;
    // Id of the checked radio button, or 0 when none is.
    int checked;
    std::string editText;
    bool readOnly;
    bool open;  // still shown after the steps
};

// What the dialog showed and what was saved are kept apart, because they differ on a cancel:
// CancelKeepsSizeAndFile ends with 1250304 in the dialog and nothing saved.
struct Row {
    const char* name;
    std::int64_t divSize;  // when the command starts
    std::vector<Step> steps;
    Seen seen;
    const char* warned;                 // the refusal warning, once; empty: none
    std::optional<std::int64_t> saved;  // dvs.x rewritten with this value; none: untouched
};

constexpr const char* kNoWarning = "";
constexpr const char* kBelowOne = "分割サイズは、1 バイト以上としてください。";
constexpr const char* kBeyondLargest = "分割サイズは、9,223,372,036,854,775,807 バイト以下としてください。";

// GoogleTest finds this by the argument's type and prints the row's name in a failure instead of
// its raw bytes.
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

// Sends real mouse and key events instead of calling setters, so the read-only state, the length
// limit and the default button take part as they do for a user.
void Perform(CDivSizeDlg& dialog, const Step& step) {
    switch (step.kind) {
        case Step::Click:
            QTest::mouseClick(dialog.GetDlgItem(step.id), Qt::LeftButton);
            break;
        case Step::Type:
            // Keys go straight to the edit, whatever has the focus. A read-only edit drops them:
            // "77" typed while a preset is checked leaves the text empty.
            QTest::keyClicks(dialog.sizeEdit, QString::fromUtf8(step.text));
            break;
        case Step::Paste:
            QGuiApplication::clipboard()->setText(QString::fromUtf8(step.text));
            // Pasted through the edit's own shortcut, so the selection is replaced and the length
            // limit applies. With "98" already there, 17 more characters of "76543210987654321999"
            // fit, which gives 9876543210987654321.
            QTest::keyClick(dialog.sizeEdit, Qt::Key_V, Qt::ControlModifier);
            break;
        case Step::Clear:
            // Selecting everything first makes a single Backspace empty the edit, whatever its
            // length.
            QTest::keyClick(dialog.sizeEdit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(dialog.sizeEdit, Qt::Key_Backspace);
            break;
        case Step::Enter:
            QTest::keyClick(dialog.sizeEdit, Qt::Key_Return);
            break;
        case Step::Ok:
            QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
            break;
        case Step::Cancel:
            QTest::mouseClick(dialog.GetDlgItem(IDCANCEL), Qt::LeftButton);
            break;
        case Step::Escape:
            // Sent to the dialog itself, while Enter above goes to the edit and has to find its
            // way from there.
            QTest::keyClick(&dialog, Qt::Key_Escape);
            break;
    }
}

// Walks the ids from the first radio button to the last, so they must be consecutive and each must
// belong to a button. Two checked buttons fail the test here, which a returned id alone could not
// show.
int CheckedButton(const CDivSizeDlg& dialog) {
    int checked = 0;
    for (int id = IDC_RADIO_230MB; id <= IDC_RADIO_FREE; ++id) {
        if (static_cast<QAbstractButton*>(dialog.GetDlgItem(id))->isChecked()) {
            EXPECT_EQ(checked, 0) << "two buttons checked";
            checked = id;
        }
    }
    return checked;
}

// No row starts from or saves 4242, so finding it afterwards proves that the file was not written,
// and a dialog that opens with another size took it from the window's job and not from the file.
const std::string kOldFile = "[ DivSize ] =\r\n4242\r\n";

// The whole file as a save must leave it, line ends included: 5000 gives the heading line, then
// "5000", each ended by CR LF.
std::string SettingsText(std::int64_t size) {
    return "[ DivSize ] =\r\n" + std::to_string(size) + "\r\n";
}

class SettingsCommand : public MainWindowTest, public ::testing::WithParamInterface<Row> {};

TEST_P(SettingsCommand, ActionsLeadToTheSizeTheModeAndTheFile) {
    const Row& row = GetParam();
    const std::string settings = dir / "dvs.x";
    WriteFile(settings, kOldFile);
    // Set after the fixture has built the window and before the command runs, since this is the
    // size the dialog opens with.
    window->job.divSize = row.divSize;

    RecordingMessages dialogBoxes;
    std::optional<Seen> seen;
    {
        // Installed before the command, because OnMenuSettings does not return until the dialog
        // has ended and the steps can run only in between.
        ScopedModalDriver driver([&](QDialog& shown) {
            auto* dialog = dynamic_cast<CDivSizeDlg*>(&shown);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->parentWidget(), window.get());
            // In force only while the steps run. A refusal raised by the dialog lands in
            // dialogBoxes, and anything the window itself reports lands in the fixture's boxes, so
            // each can be checked alone.
            const ServiceOverride<MessageService> dialogsOwn(dialogBoxes);
            for (const Step& step : row.steps) Perform(*dialog, step);
            // Copied while the dialog is still up, since the test keeps no dialog of its own to
            // ask after the command returns.
            seen = Seen{dialog->selectedSize, CheckedButton(*dialog),
                        dialog->sizeEdit->text().toStdString(), dialog->sizeEdit->isReadOnly(),
                        dialog->isVisible()};
        });
        window->OnMenuSettings();
    }

    // A failed assertion in the handler leaves only the handler. The missing value then stops the
    // test here, as it does when no dialog came up at all.
    ASSERT_TRUE(seen.has_value());
    // Text is read as far as it forms a number: "12abc" gives 12, "  42" gives 42 and an emptied
    // edit gives 0. A value too large for 64 bits gives INT64_MAX.
    EXPECT_EQ(seen->selectedSize, row.seen.selectedSize);
    EXPECT_EQ(seen->checked, row.seen.checked);
    EXPECT_EQ(seen->editText, row.seen.editText);
    EXPECT_EQ(seen->readOnly, row.seen.readOnly);
    // INT64_MAX typed exactly and a larger number both leave INT64_MAX in selectedSize. Whether
    // the dialog stayed open, together with the warning below, tells the accepted size from the
    // refused one.
    EXPECT_EQ(seen->open, row.seen.open);

    if (*row.warned != '\0') {
        // One box exactly, also for RefusalCanBeCorrected, where OK is pressed twice and only the
        // first press may warn.
        ASSERT_EQ(dialogBoxes.boxes.size(), 1u);
        EXPECT_EQ(dialogBoxes.boxes[0].text, row.warned);
        EXPECT_EQ(dialogBoxes.boxes[0].caption, "警告");
        EXPECT_EQ(dialogBoxes.boxes[0].type, BoxType{0x30});
    } else {
        EXPECT_TRUE(dialogBoxes.boxes.empty());
    }
    // The text after the macro is evaluated only on failure, when there is a box to index.
    EXPECT_TRUE(boxes.boxes.empty()) << boxes.boxes[0].text;

    if (row.saved) {
        EXPECT_EQ(window->job.divSize, *row.saved);
        EXPECT_EQ(ReadFile(settings), SettingsText(*row.saved));
        namespace fs = std::filesystem;
        // Write bits of owner, group and others together; a single one left on the saved file
        // fails the check.
        const fs::perms writable = fs::perms::owner_write | fs::perms::group_write |
                                   fs::perms::others_write;
        EXPECT_EQ(fs::status(settings).permissions() & writable, fs::perms::none)
            << "dvs.x is left read-only";
    } else {
        // Covers rows that were cancelled as well as rows whose dialog was still open after a
        // refusal: neither the window's size nor the file may have moved.
        EXPECT_EQ(window->job.divSize, row.divSize);
        EXPECT_EQ(ReadFile(settings), kOldFile);
    }

    // The next opening shows what was kept: the matching preset with an empty edit, or the
    // free size.
    std::optional<Seen> reopened;
    {
        ScopedModalDriver driver([&](QDialog& shown) {
            // The reference cast throws if another kind of dialog comes up.
            auto& dialog = dynamic_cast<CDivSizeDlg&>(shown);
            reopened = Seen{dialog.selectedSize, CheckedButton(dialog),
                            dialog.sizeEdit->text().toStdString(), dialog.sizeEdit->isReadOnly(),
                            true};
        });
        window->OnMenuSettings();
    }
    ASSERT_TRUE(reopened.has_value());
    // Taken from the window and not from the row, so it is the saved size or, where nothing was
    // saved, the starting one.
    const std::int64_t kept = window->job.divSize;
    const std::map<std::int64_t, int> presetRadios = {{226'250'752, IDC_RADIO_230MB},
                                                      {1'457'664, IDC_RADIO_144MB},
                                                      {1'250'304, IDC_RADIO_125MB},
                                                      {730'112, IDC_RADIO_720KB}};
    // Only the value decides how the dialog reopens, not the button used before.
    // FreeSizeEqualToAPresetIsSaved types 1457664 under the free button, and the next opening
    // checks the 1.44 MB preset with an empty edit.
    const auto found = presetRadios.find(kept);
    const int preset = found == presetRadios.end() ? 0 : found->second;
    EXPECT_EQ(reopened->checked, preset ? preset : IDC_RADIO_FREE);
    EXPECT_EQ(reopened->editText, preset ? "" : std::to_string(kept));
    EXPECT_EQ(reopened->readOnly, preset != 0);
}

constexpr int k230 = IDC_RADIO_230MB, k144 = IDC_RADIO_144MB, k125 = IDC_RADIO_125MB,
              k720 = IDC_RADIO_720KB, kFree = IDC_RADIO_FREE;

// Clicking the free button selects the old text, so typed digits replace "5000" instead of
// following it. The size changes with the text or a preset, not with the free button alone: after
// typing 5000, choosing 1.44 MB and going back to free, the edit shows 5000 while the size is
// still 1457664. The edit takes 19 characters, so "123456789012345678901" is cut to
// 1234567890123456789. Names must be unique and hold only letters, digits and underscores, as they
// become test names.
INSTANTIATE_TEST_SUITE_P(
    DivSizeDlg, SettingsCommand,
    ::testing::Values(
        Row{"PresetOpensCheckedWithAnEmptyReadOnlyEdit", 1457664, {},
            {1457664, k144, "", true, true}, kNoWarning, std::nullopt},
        Row{"OtherSizeOpensFreeWithItsDigits", 5000, {}, {5000, kFree, "5000", false, true},
            kNoWarning, std::nullopt},
        Row{"UnchangedPresetConfirmedIsSavedAgain", 1250304, {kOk},
            {1250304, k125, "", true, false}, kNoWarning, 1250304},
        Row{"FreeSizeEqualToAPresetIsSaved", 5000, {ClickOn(kFree), TypeIn("1457664"), kOk},
            {1457664, kFree, "1457664", false, false}, kNoWarning, 1457664},
        Row{"FreeClickedWithoutTypingConfirmsThePreset", 730112, {ClickOn(kFree), kOk},
            {730112, kFree, "", false, false}, kNoWarning, 730112},
        Row{"PresetAfterTypingKeepsTheTextReadOnly", 730112,
            {ClickOn(kFree), TypeIn("5000"), ClickOn(k230), kOk},
            {226250752, k230, "5000", true, false}, kNoWarning, 226250752},
        Row{"FreeAgainAfterAPresetKeepsThePresetUntilTheTextChanges", 730112,
            {ClickOn(kFree), TypeIn("5000"), ClickOn(k144), ClickOn(kFree), kOk},
            {1457664, kFree, "5000", false, false}, kNoWarning, 1457664},
        Row{"TypingIntoAPresetChangesNothing", 1457664, {TypeIn("77"), kOk},
            {1457664, k144, "", true, false}, kNoWarning, 1457664},
        Row{"EmptiedEditIsRefused", 5000, {kClear, kOk}, {0, kFree, "", false, true}, kBelowOne,
            std::nullopt},
        Row{"ZeroIsRefusedByEnter", 5000, {ClickOn(kFree), TypeIn("0"), kEnter},
            {0, kFree, "0", false, true}, kBelowOne, std::nullopt},
        Row{"MinusSignIsRefused", 5000, {ClickOn(kFree), TypeIn("-42"), kOk},
            {-42, kFree, "-42", false, true}, kBelowOne, std::nullopt},
        Row{"RefusalCanBeCorrected", 5000, {kClear, kOk, TypeIn("64"), kOk},
            {64, kFree, "64", false, false}, kBelowOne, 64},
        Row{"DigitsBeforeLettersCount", 5000, {ClickOn(kFree), TypeIn("12abc"), kOk},
            {12, kFree, "12abc", false, false}, kNoWarning, 12},
        Row{"LeadingBlanksAreSkipped", 5000, {ClickOn(kFree), TypeIn("  42"), kOk},
            {42, kFree, "  42", false, false}, kNoWarning, 42},
        Row{"AtMostNineteenCharactersCanBeTyped", 5000,
            {ClickOn(kFree), TypeIn("123456789012345678901"), kOk},
            {1234567890123456789, kFree, "1234567890123456789", false, false}, kNoWarning,
            1234567890123456789},
        Row{"PasteOverTheSelectionIsCutToNineteen", 5000,
            {ClickOn(kFree), PasteIn("123456789012345678901"), kOk},
            {1234567890123456789, kFree, "1234567890123456789", false, false}, kNoWarning,
            1234567890123456789},
        Row{"PasteAfterTypingKeepsWhatFits", 5000,
            {kClear, TypeIn("98"), PasteIn("76543210987654321999"), kOk},
            {INT64_MAX, kFree, "9876543210987654321", false, true}, kBeyondLargest,
            std::nullopt},
        Row{"LargestSizeIsTaken", 5000, {ClickOn(kFree), TypeIn("9223372036854775807"), kOk},
            {INT64_MAX, kFree, "9223372036854775807", false, false}, kNoWarning, INT64_MAX},
        Row{"BeyondTheLargestSizeIsRefused", 5000,
            {ClickOn(kFree), TypeIn("9223372036854775808"), kOk},
            {INT64_MAX, kFree, "9223372036854775808", false, true}, kBeyondLargest, std::nullopt},
        Row{"RefusedBeyondTheLargestThenAPreset", 5000,
            {ClickOn(kFree), TypeIn("99999999999999999999"), kOk, ClickOn(k720), kOk},
            {730112, k720, "9999999999999999999", true, false}, kBeyondLargest, 730112},
        Row{"FreeSizeOfAMediaPreset", 5000, {ClickOn(kFree), TypeIn("4294967295"), kOk},
            {4294967295, kFree, "4294967295", false, false}, kNoWarning, 4294967295},
        Row{"EnterInTheEditActsAsOk", 5000, {ClickOn(kFree), TypeIn("777"), kEnter},
            {777, kFree, "777", false, false}, kNoWarning, 777},
        Row{"LongSizeFromTheFileIsShownWhole", 2147483647, {kOk},
            {2147483647, kFree, "2147483647", false, false}, kNoWarning, 2147483647},
        Row{"SizeBeyond32BitsFromTheFileIsShownWhole", 25025314816, {kOk},
            {25025314816, kFree, "25025314816", false, false}, kNoWarning, 25025314816},
        Row{"CancelKeepsSizeAndFile", 730112,
            {ClickOn(kFree), TypeIn("5000"), ClickOn(k125), kCancel},
            {1250304, k125, "5000", true, false}, kNoWarning, std::nullopt},
        Row{"EscapeKeepsSizeAndFile", 5000, {ClickOn(kFree), TypeIn("9"), kEscape},
            {9, kFree, "9", false, false}, kNoWarning, std::nullopt}),
    [](const ::testing::TestParamInfo<Row>& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, FailedSaveIsReportedAndTheChosenSizeStays) {
    WriteFile(dir / "dvs.x", kOldFile);
    window->job.divSize = 5000;
    fault::Scope faults;
    // Installed after the old file has been written, so that the setup does not meet the fault.
    // Opening dvs.x then fails as it would on a full disk.
    fault::Install({fault::Op::Open, 1, ENOSPC, "dvs.x"});
    ScopedModalDriver driver([](QDialog& shown) {
        auto& dialog = dynamic_cast<CDivSizeDlg&>(shown);
        QTest::mouseClick(dialog.GetDlgItem(IDC_RADIO_720KB), Qt::LeftButton);
        QTest::mouseClick(dialog.GetDlgItem(IDOK), Qt::LeftButton);
    });
    window->OnCommand(Command::menuSettings);
    // The chosen size is used by the running window although it could not be written to the file.
    EXPECT_EQ(window->job.divSize, 730112);
    // No override is active here, so the report has to arrive in the fixture's own recorder.
    ASSERT_EQ(boxes.boxes.size(), 1u) << "the window reports the failed save";
    EXPECT_NE(boxes.boxes[0].text.find("dvs.x"), std::string::npos) << boxes.boxes[0].text;
}

TEST(MessageBoxService, TakesTheBoxesOfTheWindowTheSettingsDialogAndHelp) {
    // What a test build of the program sets: no box of any of them may reach the screen.
    RecordingMessages service;
    {
        // Declared before the window and the dialog, so it outlives both and also catches a box
        // raised while they are destroyed.
        const ServiceOverride<MessageService> answering(service);
        CSplitDlg window;
        window.MessageBox("window", "警告", BoxType::ok | BoxType::iconExclamation);
        CDivSizeDlg dialog(&window);
        // The dialog is never shown; setting the size and calling OnOK directly is enough to get
        // the refusal.
        dialog.selectedSize = 0;
        dialog.OnOK();  // the refusal of a size below 1
        HelpMessages().MessageBox("help", "警告", BoxType::ok);  // no main window: standing alone
    }
    // The boxes come in the order of the calls above, so each index stands for one source.
    ASSERT_EQ(service.boxes.size(), 3u);
    EXPECT_EQ(service.boxes[0].text, "window");
    EXPECT_EQ(service.boxes[1].text, "分割サイズは、1 バイト以上としてください。");
    EXPECT_EQ(service.boxes[2].text, "help");
}

TEST(DivSizeDlgFocus, TheEditTakesTheFirstFocusAndFreeSelectsItsText) {
    CDivSizeDlg dialog;
    // Set before DoModal because the dialog fills its controls from it; 5000 matches no preset, so
    // it opens as a free size with the digits in the edit.
    dialog.selectedSize = 5000;
    QWidget* firstFocus = nullptr;
    QString selected;
    ScopedModalDriver driver([&](QDialog&) {
        // Noted before the clicks, which may move the focus.
        firstFocus = dialog.focusWidget();
        // Goes to a preset first, so that the click on the free button is a real change and the
        // selection comes from that click.
        QTest::mouseClick(dialog.GetDlgItem(IDC_RADIO_125MB), Qt::LeftButton);
        QTest::mouseClick(dialog.GetDlgItem(IDC_RADIO_FREE), Qt::LeftButton);
        selected = dialog.sizeEdit->selectedText();
    });
    // The handler presses neither button, and the dialog is still expected to end, as a cancel.
    EXPECT_EQ(dialog.DoModal(), Answer::cancel);
    EXPECT_EQ(firstFocus, dialog.sizeEdit);
    EXPECT_EQ(dialog.focusWidget(), dialog.sizeEdit);
    EXPECT_EQ(selected.toStdString(), "5000");
}

}  // namespace
}  // namespace vorel::testing
