#include "app/ModalLoop.h"

#include "app/DialogPlacement.h"

#include <QDialog>
#include <QMenu>
#include <QPoint>
#include <utility>

namespace vorel {

namespace {
ModalDriver& Driver() {
    static ModalDriver driver;
    return driver;
}
PopupChooser& Chooser() {
    static PopupChooser chooser;
    return chooser;
}
}  // namespace

int RunModal(QDialog& dialog) {
    CentreOverOwner(dialog);
    if (!Driver()) return dialog.exec();
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    Driver()(dialog);
    const int result = dialog.result();
    dialog.hide();
    return result;
}

void SetModalDriver(ModalDriver driver) { Driver() = std::move(driver); }

QAction* TrackPopupMenu(QMenu& menu, const QPoint& screenPos) {
    if (!Chooser()) return menu.exec(screenPos);
    return Chooser()(menu, screenPos);
}

void SetPopupChooser(PopupChooser chooser) { Chooser() = std::move(chooser); }

}  // namespace vorel
