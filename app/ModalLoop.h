#pragma once

class QAction;
class QDialog;
class QMenu;
class QPoint;

namespace vorel {

// The two places where the program waits for the user inside a handler: a modal dialog and a
// popup menu. Both run their own event loop; a ServiceOverride of the driver or the chooser
// below acts on the dialog or chooses from the menu instead, and returns at once.

// Acts on a dialog shown in place of its modal run, and ends it (or leaves it Rejected).
class ModalDriver {
public:
    virtual ~ModalDriver() = default;
    virtual void Drive(QDialog& dialog) = 0;
};

// Chooses from a menu in place of the user: the action, or null for none.
class PopupChooser {
public:
    virtual ~PopupChooser() = default;
    virtual QAction* Choose(QMenu& menu, const QPoint& screenPos) = 0;
};

// Runs dialog modally and returns its result code (QDialog::Accepted or Rejected). With a
// driver in force, the dialog is shown, handed to the driver, and hidden again; its result
// is whatever the driver left (Rejected when it did not end the dialog).
int RunModal(QDialog& dialog);

// Shows menu with its top-left corner at screenPos until the user chooses an item or closes
// the menu; returns the chosen action, or null.
QAction* TrackPopupMenu(QMenu& menu, const QPoint& screenPos);

}  // namespace vorel
