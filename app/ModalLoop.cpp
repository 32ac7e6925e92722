/*
 * Waits for the user through Qt's own exec, or lets an override in force answer instead.
 */
#include "app/ModalLoop.h"

#include <QDialog>
#include <QMenu>
#include <QPoint>

#include "app/DialogPlacement.h"
#include "app/ServiceOverride.h"

namespace vorel {

int RunModal(QDialog& dialog) {
    CentreOverOwner(dialog);
    ModalDriver* driver = ServiceOverride<ModalDriver>::Current();
    if (driver == nullptr) return dialog.exec();
    // Without this, a dialog run a second time could report its earlier result when the driver
    // leaves it open.
    dialog.setResult(QDialog::Rejected);
    dialog.show();
    driver->Drive(dialog);
    const int result = dialog.result();
    dialog.hide();
    return result;
}

QAction* TrackPopupMenu(QMenu& menu, const QPoint& screenPos) {
    PopupChooser* chooser = ServiceOverride<PopupChooser>::Current();
    return chooser == nullptr ? menu.exec(screenPos) : chooser->Choose(menu, screenPos);
}

}  // namespace vorel
