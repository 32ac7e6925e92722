// The message boxes as the screen shows them: line breaks only between words.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <functional>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <string>

#include "app/MessageBoxes.h"
#include "split/Messages.h"

namespace vorel {
namespace {

// Measures a line by its number of QChars, so the widths below are counts that can be checked by
// hand.
TEST(BreakLongLines, BreaksBetweenWordsPathComponentsAndJapaneseCharacters) {
    const auto chars = [](const QString& line) { return static_cast<int>(line.size()); };
    struct Case {
        const char* label;
        QString text;
        // A target rather than a hard limit: where no break is allowed, the line runs over. With
        // 5, the six characters up to the full stop stay together; with 8, the nine of "SHA-256 が"
        // do, since breaking at the space would put the particle first on a line.
        int width;
        // A space at a break disappears, but a slash stays at the end of its line: "/home/aiko/"
        // fills its 11 exactly. A line may also end early: with 9 there is room for 置 after the
        // full stop, yet it moves down to stay with its phrase.
        QString broken;
    } cases[] = {
        {"short lines stay", "ab cd\nef", 10, "ab cd\nef"},
        {"at the space, which goes", "abc def ghi", 7, "abc def\nghi"},
        {"after a slash", "/home/aiko/outgoing", 11, "/home/aiko/\noutgoing"},
        {"before a parenthesis, the space going", "フォルダー (/tmp)", 7, "フォルダー\n(/tmp)"},
        {"between phrases", "見つかりません。置いてください。", 9, "見つかりません。\n置いてください。"},
        {"a full stop keeps to its line", "ありません。ください", 5, "ありません。\nください"},
        {"a katakana word stays whole", "ファイルサイズ", 4, "ファイルサイズ"},
        {"between kanji and katakana", "分割サイズ", 2, "分割\nサイズ"},
        {"a particle keeps to its Latin word", "SHA-256 が一致", 8, "SHA-256 が\n一致"},
        {"a long Latin word stays whole", "checksums", 3, "checksums"},
        {"every given line on its own", "aaaa bbbb\ncccc dddd", 4, "aaaa\nbbbb\ncccc\ndddd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BreakLongLines(c.text, chars, c.width), c.broken) << c.label;
}

// Every join box, at every width from narrow to wide, in the characters' count and in the box's
// own font: no line begins with a character that must keep to the one before it, and only line
// breaks and the spaces at them differ from the text.
TEST(BreakLongLines, JoinBoxesNeverStartALineWithAForbiddenCharacter) {
    // Mixes Latin, katakana, kanji, hiragana and digits, so that many kinds of neighbours meet at
    // a possible break.
    const std::string path = "/home/aiko/ダウンロード/写真/2026年の旅行/data.c01";
    const std::string texts[] = {
        messages::AboutFile("data.bat", messages::NamingFile(messages::kJoinPieceDamaged, path,
                                                             messages::kJoinCopyAgain)),
        messages::AboutFile("data.bat", messages::NamingFile(messages::kJoinPieceMissing, path,
                                                             messages::kJoinCannotRestore)),
        messages::AboutFile("data.bat", messages::NamingFile(messages::kJoinPieceSizes, path,
                                                             messages::kJoinCannotRestore)),
        messages::AboutFile("data.bat", messages::NamingFile(messages::kJoinOverwrite, path,
                                                             messages::kJoinOverwriteClosing)),
        messages::AboutFile("data.bat", messages::NamingFile(messages::kJoinWholeShaMismatch, path,
                                                             messages::kJoinNothingKept)),
        messages::AboutFile("data.bat", messages::kJoinStopped),
        messages::AboutFile("data.bat", messages::kJoinUnverified),
        messages::AboutFile("data.bat", messages::kJoinScriptTooLarge),
    };
    // Needs the QApplication that the global test environment creates before the first test.
    const QFontMetrics metrics(QApplication::font());
    const std::function<int(const QString&)> measures[] = {
        [](const QString& line) { return static_cast<int>(line.size()); },
        [&](const QString& line) { return metrics.horizontalAdvance(line); },
    };
    // Row m belongs to measures[m]: the first holds character counts, the second pixels. A pixel
    // width used with the character count would hardly break anything.
    const int widths[2][4] = {{8, 13, 21, 34}, {90, 150, 240, 390}};
    for (const std::string& text : texts) {
        QString given = QString::fromStdString(text);
        // The messages end their lines with a carriage return and a line feed; a carriage return
        // left in would count towards the width and stay in the lines compared below.
        given.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        for (int m = 0; m < 2; ++m) {
            for (const int width : widths[m]) {
                const QString broken = BreakLongLines(given, measures[m], width);
                // Adds the whole broken text to each failure, since a single line says little
                // about where the break went wrong.
                SCOPED_TRACE(broken.toStdString());
                const QStringList lines = broken.split(QLatin1Char('\n'));
                for (const QString& line : lines) {
                    // An empty line has no first character to look at.
                    if (line.isEmpty()) continue;
                    EXPECT_FALSE(MayNotStartALine(line, 0)) << "line begins with " << QString(line.at(0)).toStdString();
                    // Names the particle by its code point, so this check holds even if
                    // MayNotStartALine, itself part of the code under test, stops listing it.
                    EXPECT_FALSE(line.front() == QChar(0x304C)) << "が begins a line";
                }
                // Breaking may add line breaks and drop spaces, so both are taken out of the two
                // copies; what is left must match character for character.
                QString a = broken, b = given;
                a.remove(QLatin1Char('\n')).remove(QLatin1Char(' '));
                b.remove(QLatin1Char('\n')).remove(QLatin1Char(' '));
                EXPECT_EQ(a, b);
                // The comparison above ignores line breaks, so this one shows that none of the
                // given ones were lost: a text with three of them must give at least four lines.
                EXPECT_GE(lines.size(), given.count(QLatin1Char('\n')) + 1);
            }
        }
    }
}

// The help document's warning with a long start directory, as the box shows it.
TEST(MessageBoxOnScreen, LongLinesBreakBetweenWordsAndTheBoxWrapsNothingItself) {
    const std::string startDir = "/home/aiko/documents/projects/2026/outgoing/media/vorel/start";
    const std::string text = messages::HelpDocumentMissing(startDir);
    QWidget owner;
    owner.resize(100, 100);
    owner.show();
    QString shown;
    // Starts as true so that the test fails if the callback never gets to read the label.
    bool wrapped = true;
    // Must be set before the box opens, because ShowMessageBox returns only once the box is
    // closed. The timer fires inside the box's own event loop, reads the label and accepts the
    // box, which lets the call return.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        // The object name that Qt itself gives to the text label of a QMessageBox.
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        shown = label->text();
        wrapped = label->wordWrap();
        box->accept();
    });

    ShowMessageBox(&owner, text, messages::kWarningCaption, BoxType::ok | BoxType::iconExclamation);

    EXPECT_FALSE(wrapped) << "the box wrapped a line itself: " << shown.toStdString();
    // The closing phrase must appear in one piece, with no line break inside it.
    EXPECT_TRUE(shown.contains(QStringLiteral("置いてください。"))) << shown.toStdString();
    QString joined = shown;
    joined.remove(QLatin1Char('\n'));
    QString given = QString::fromStdString(text);
    // Removes the pair as a whole, to match the shown text, from which the line feeds have been
    // taken out.
    given.remove(QStringLiteral("\r\n"));
    given.remove(QLatin1Char(' '));
    joined.remove(QLatin1Char(' '));
    EXPECT_EQ(joined, given) << "nothing but line breaks and spaces differ";
}

}  // namespace
}  // namespace vorel
