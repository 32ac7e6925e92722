// The message boxes as the screen shows them: line breaks only between words.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <string>

#include "app/MessageBoxes.h"
#include "split/Messages.h"

namespace vorel {
namespace {

TEST(BreakLongLines, BreaksBetweenWordsAndPathComponentsOnly) {
    const auto chars = [](const QString& line) { return static_cast<int>(line.size()); };
    struct Case {
        const char* label;
        QString text;
        int width;
        QString broken;
    } cases[] = {
        {"short lines stay", "ab cd\nef", 10, "ab cd\nef"},
        {"at the space, which goes", "abc def ghi", 7, "abc def\nghi"},
        {"after a slash", "/home/aiko/outgoing", 11, "/home/aiko/\noutgoing"},
        {"before a parenthesis, the space going", "フォルダー (/tmp)", 7, "フォルダー\n(/tmp)"},
        {"after Japanese punctuation", "見つかりません。置いてください。", 9, "見つかりません。\n置いてください。"},
        {"a long word stays whole", "ください。", 3, "ください。"},
        {"every given line on its own", "aaaa bbbb\ncccc dddd", 4, "aaaa\nbbbb\ncccc\ndddd"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BreakLongLines(c.text, chars, c.width), c.broken) << c.label;
}

// The help document's warning with a long start directory, as the box shows it.
TEST(MessageBoxOnScreen, LongLinesBreakBetweenWordsAndTheBoxWrapsNothingItself) {
    const std::string startDir = "/home/aiko/documents/projects/2026/outgoing/media/vorel/start";
    const std::string text = messages::HelpDocumentMissing(startDir);
    QWidget owner;
    owner.resize(100, 100);
    owner.show();
    QString shown;
    bool wrapped = true;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
        ASSERT_NE(label, nullptr);
        shown = label->text();
        wrapped = label->wordWrap();
        box->accept();
    });

    ShowMessageBox(&owner, text, messages::kWarningCaption, MB_OK | MB_ICONEXCLAMATION);

    EXPECT_FALSE(wrapped) << "the box wrapped a line itself: " << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("置いてください。"))) << shown.toStdString();
    QString joined = shown;
    joined.remove(QLatin1Char('\n'));
    QString given = QString::fromStdString(text);
    given.remove(QStringLiteral("\r\n"));
    given.remove(QLatin1Char(' '));
    joined.remove(QLatin1Char(' '));
    EXPECT_EQ(joined, given) << "nothing but line breaks and spaces differ";
}

}  // namespace
}  // namespace vorel
