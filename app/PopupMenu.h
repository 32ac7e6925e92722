#pragma once
#include <QString>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace vorel {

// One entry of a menu: a separator (id 0, no text) or a command item.
struct MenuItem {
    QString text;
    int id = 0;
    bool separator = false;
    bool enabled = true;
};

// The popup that a right-click on the main window opens (the sub-menu of IDR_POPUP), top to
// bottom.
std::vector<MenuItem> PopupMenuItems();

// A menu with one action per entry; each command action carries its id as its data().
QMenu* MakeMenu(const std::vector<MenuItem>& items, QWidget* parent);
// The command id of an action made by MakeMenu; 0 for none.
int CommandId(const QAction* action);

}  // namespace vorel
