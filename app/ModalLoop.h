#pragma once
#include <functional>

class QAction;
class QDialog;
class QMenu;
class QPoint;

namespace vorel {

// The two places where the program waits for the user inside a handler: a modal dialog and a
// popup menu. Both run their own event loop, so tests put a driver in their place that acts on
// the dialog or chooses from the menu and returns at once.

// Runs dialog modally and returns its result code (QDialog::Accepted or Rejected). With a
// driver installed, the dialog is shown, handed to the driver, and hidden again; its result
// is whatever the driver left (Rejected when it did not end the dialog).
int RunModal(QDialog& dialog);
using ModalDriver = std::function<void(QDialog& dialog)>;
void SetModalDriver(ModalDriver driver);  // an empty driver restores the real modal run

// Shows menu with its top-left corner at screenPos until the user chooses an item or closes
// the menu; returns the chosen action, or null.
QAction* TrackPopupMenu(QMenu& menu, const QPoint& screenPos);
using PopupChooser = std::function<QAction*(QMenu& menu, const QPoint& screenPos)>;
void SetPopupChooser(PopupChooser chooser);  // an empty chooser restores the real menu

}  // namespace vorel
