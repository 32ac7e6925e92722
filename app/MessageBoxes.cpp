#include "app/MessageBoxes.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <algorithm>

#include "app/DialogPlacement.h"
#include "app/ProgramImages.h"
#include "platform/MessageService.h"
#include "platform/Types.h"

namespace vorel {

namespace {

MessageService* boxService = nullptr;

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

QString BreakLongLines(const QString& text, const std::function<int(const QString&)>& widthOf,
                       int width) {
    QStringList out;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        // The pieces between the places where the line may break, each with what ends it.
        QStringList pieces;
        QString piece;
        for (const QChar c : line) {
            if (c == QLatin1Char('(') && !piece.isEmpty()) {
                pieces.push_back(piece);
                piece.clear();
            }
            piece += c;
            if (c == QLatin1Char(' ') || c == QLatin1Char('/') || c == QChar(0x3001) ||
                c == QChar(0x3002)) {
                pieces.push_back(piece);
                piece.clear();
            }
        }
        if (!piece.isEmpty()) pieces.push_back(piece);

        QString current;
        for (const QString& next : pieces) {
            const QString joined = current + next;
            const QString shown = joined.endsWith(QLatin1Char(' ')) ? joined.chopped(1) : joined;
            if (!current.isEmpty() && widthOf(shown) > width) {
                out.push_back(current.endsWith(QLatin1Char(' ')) ? current.chopped(1) : current);
                current = next;
            } else {
                current = joined;
            }
        }
        out.push_back(current);
    }
    return out.join(QLatin1Char('\n'));
}

void SetMessageBoxService(MessageService* service) { boxService = service; }

int ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                   unsigned type, QPointer<QDialog>* openBox) {
    if (boxService != nullptr) return boxService->MessageBox(text, caption, type);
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
    box.setIcon((type & MB_ICONMASK) == MB_ICONEXCLAMATION ? QMessageBox::Warning
                                                           : QMessageBox::NoIcon);
    const bool question = (type & MB_TYPEMASK) == MB_YESNO;
    if (question) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
        box.button(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
        box.button(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    if (openBox != nullptr) *openBox = &box;
    const int pressed = box.exec();
    if (openBox != nullptr) *openBox = nullptr;
    if (!question) return IDOK;
    return pressed == QMessageBox::Yes ? IDYES : IDNO;
}

}  // namespace vorel
