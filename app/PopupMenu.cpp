/*
 * Builds a menu from a list of entries and maps the chosen action back to its command: MakeMenu
 * stores the id in the action, CommandId reads it out.
 */
#include "app/PopupMenu.h"

#include <QAction>
#include <QMenu>

#include "app/Resource.h"
#include "app/UiText.h"

namespace vorel {

std::vector<MenuItem> PopupMenuItems() {
    return {
        {UiText("アイコン化(&Ｉ)"), MenuId(Command::menuIconify)},
        {{}, 0, true},
        {UiText("設定(&Ｓ)"), MenuId(Command::menuSettings)},
        {UiText("ヘルプ(&H)"), MenuId(Command::help)},
        {{}, 0, true},
        {UiText("バージョン情報(&V)"), MenuId(Command::menuVersion)},
    };
}

// The parent owns the menu; with a null parent the caller must delete it.
QMenu* MakeMenu(const std::vector<MenuItem>& items, QWidget* parent) {
    auto* menu = new QMenu(parent);
    for (const MenuItem& item : items) {
        if (item.separator) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(item.text);
        action->setData(item.id);
        action->setEnabled(item.enabled);
    }
    return menu;
}

// An action without data, such as a separator, also gives 0.
int CommandId(const QAction* action) { return action ? action->data().toInt() : 0; }

}  // namespace vorel
