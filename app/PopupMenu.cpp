#include "app/PopupMenu.h"

#include <QAction>
#include <QMenu>

#include "app/Resource.h"
#include "app/UiText.h"

namespace vorel {

std::vector<MenuItem> PopupMenuItems() {
    return {
        {UiText("アイコン化(&Ｉ)"), ID_MENU_ICONIFY},
        {{}, 0, true},
        {UiText("設定(&Ｓ)"), ID_MENU_SETTINGS},
        {UiText("ヘルプ(&H)"), ID_HELP},
        {{}, 0, true},
        {UiText("バージョン情報(&V)"), ID_MENU_VERSION},
    };
}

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

int CommandId(const QAction* action) { return action ? action->data().toInt() : 0; }

}  // namespace vorel
