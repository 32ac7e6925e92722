/*
 * Builds the menu as plain data, from four fixed entries and an optional version entry; nothing is
 * shown or run here.
 */
#include "app/SystemMenu.h"

#include "app/Resource.h"
#include "app/UiText.h"

namespace vorel {

std::vector<MenuItem> SystemMenuItems(const std::string& aboutText, bool minimized) {
    std::vector<MenuItem> items = {
        {UiText("元のサイズに戻す(&R)"), MenuId(SysCommand::restore), false, minimized},
        {UiText("移動(&M)"), MenuId(SysCommand::move)},
        {UiText("最小化(&N)"), MenuId(SysCommand::minimize), false, !minimized},
        {UiText("閉じる(&C)\tAlt+F4"), MenuId(SysCommand::close)},
    };
    // The separator goes in together with the entry it sets apart, so the menu never ends in a
    // bare line.
    if (!aboutText.empty()) {
        items.push_back({{}, 0, true});
        items.push_back({QString::fromStdString(aboutText), MenuId(SysCommand::aboutBox)});
    }
    return items;
}

}  // namespace vorel
