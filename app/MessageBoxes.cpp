#include "app/MessageBoxes.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QTextBoundaryFinder>
#include <QWidget>
#include <algorithm>
#include <vector>

#include "app/DialogPlacement.h"
#include "app/ProgramImages.h"
#include "app/ServiceOverride.h"
#include "app/UiText.h"
#include "platform/MessageService.h"

namespace vorel {

namespace {

// A message box centred over the window that asks for it, once it has taken its size.
class OwnedMessageBox : public QMessageBox {
public:
    using QMessageBox::QMessageBox;

protected:
    void showEvent(QShowEvent* event) override {
        QMessageBox::showEvent(event);
        CentreOverOwner(*this);
    }
};

// The widest line of text a box shows without wrapping it itself: the box wraps every line once
// it would grow beyond half the screen or 500 pixels, with its icon and margins beside the text.
int UnwrappedTextWidth(const QWidget* owner) {
    constexpr int kIconAndMargins = 110;
    const QScreen* screen = owner != nullptr ? owner->screen() : QGuiApplication::primaryScreen();
    const int screenWidth = screen != nullptr ? screen->availableGeometry().width() : 1024;
    return std::min(screenWidth / 2, 500) - kIconAndMargins;
}

}  // namespace

bool MayNotStartALine(const QString& text, qsizetype at) {
    // Closing brackets and punctuation, the prolonged sound mark, iteration marks and small kana
    // keep to the character before them.
    static const QString kClosing = QStringLiteral(
        "、。，．・：；？！ー）」』】〕〉》］｝〙〗”’)]},.:;?!"
        "ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿゝゞヽヾ々");
    const QChar c = text.at(at);
    if (kClosing.contains(c)) return true;
    // A line breaks between phrases, not inside one: hiragana keep to what comes before them (a
    // word's ending or its particle: "置いて", "ファイルが", "SHA-256 が"), and a run of katakana
    // or of kanji is one word. Only after punctuation or a space may hiragana begin a line.
    if (at == 0) return false;
    const QChar before = text.at(at - 1);
    const auto hiragana = [](QChar k) { return k.unicode() >= 0x3041 && k.unicode() <= 0x309F; };
    const auto katakana = [](QChar k) { return k.unicode() >= 0x30A0 && k.unicode() <= 0x30FF; };
    const auto kanji = [](QChar k) { return k.script() == QChar::Script_Han; };
    const auto latin = [](QChar k) { return k.unicode() < 0x80 && (k.isLetterOrNumber() || k == QLatin1Char(' ')); };
    if (hiragana(c)) return hiragana(before) || katakana(before) || kanji(before) || latin(before);
    if (katakana(c)) return katakana(before);
    if (kanji(c)) return kanji(before);
    return false;
}

QString BreakLongLines(const QString& text, const std::function<int(const QString&)>& widthOf,
                       int width) {
    const auto withoutTrailingSpaces = [](QString line) {
        while (line.endsWith(QLatin1Char(' '))) line.chop(1);
        return line;
    };
    QStringList out;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // The places where the line may break: those of the Unicode line-breaking rules that the
        // Japanese rules do not forbid, and after every '/' of a path.
        std::vector<qsizetype> breaks;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Line, line);
        for (qsizetype at = finder.toNextBoundary(); at > 0 && at < line.size(); at = finder.toNextBoundary()) {
            if (!MayNotStartALine(line, at)) breaks.push_back(at);
        }
        for (qsizetype at = 1; at < line.size(); ++at) {
            if (line.at(at - 1) == QLatin1Char('/') && !MayNotStartALine(line, at)) breaks.push_back(at);
        }
        std::sort(breaks.begin(), breaks.end());
        breaks.erase(std::unique(breaks.begin(), breaks.end()), breaks.end());
        breaks.push_back(line.size());

        qsizetype start = 0, last = 0;  // the current line, and its last place to break
        for (const qsizetype next : breaks) {
            if (last > start && widthOf(withoutTrailingSpaces(line.mid(start, next - start))) > width) {
                out.push_back(withoutTrailingSpaces(line.mid(start, last - start)));
                start = last;
            }
            last = next;
        }
        out.push_back(line.mid(start));
    }
    return out.join(QLatin1Char('\n'));
}

Answer ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                   BoxType type, QPointer<QDialog>* openBox) {
    if (MessageService* replacement = ServiceOverride<MessageService>::Current())
        return replacement->MessageBox(text, caption, type);
    QString body = QString::fromStdString(text);
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    OwnedMessageBox box(owner);
    box.setWindowTitle(QString::fromStdString(caption));
    box.setWindowIcon(ProgramIcon());
    // The box would wrap a long line anywhere, even inside a word; it gets lines short enough
    // for it to keep them, broken between words and path components.
    const QFontMetrics metrics(box.font());
    body = BreakLongLines(body, [&](const QString& line) { return metrics.horizontalAdvance(line); },
                          UnwrappedTextWidth(owner));
    box.setText(body);
    box.setTextFormat(Qt::PlainText);
    box.setIcon(IconOf(type) == BoxType::iconExclamation   ? QMessageBox::Warning
                : IconOf(type) == BoxType::iconInformation ? QMessageBox::Information
                                                           : QMessageBox::NoIcon);
    const bool question = IsQuestion(type);
    if (question) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.button(QMessageBox::Yes)->setText(UiText("はい(&Y)"));
        box.button(QMessageBox::No)->setText(UiText("いいえ(&N)"));
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    if (openBox != nullptr) *openBox = &box;
    const int pressed = box.exec();
    if (openBox != nullptr) *openBox = nullptr;
    if (!question) return Answer::ok;
    return pressed == QMessageBox::Yes ? Answer::yes : Answer::no;
}

}  // namespace vorel
