#include "app/MessageBoxes.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QString>

#include "app/DialogPlacement.h"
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

}  // namespace

void SetMessageBoxService(MessageService* service) { boxService = service; }

int ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                   unsigned type) {
    if (boxService != nullptr) return boxService->MessageBox(text, caption, type);
    QString body = QString::fromStdString(text);
    body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));

    OwnedMessageBox box(owner);
    box.setWindowTitle(QString::fromStdString(caption));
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
    const int pressed = box.exec();
    if (!question) return IDOK;
    return pressed == QMessageBox::Yes ? IDYES : IDNO;
}

}  // namespace vorel
