#include "app/SystemMenu.h"

#include "app/Resource.h"
#include "app/UiText.h"

namespace vorel {

std::vector<MenuItem> SystemMenuItems(const std::string& aboutText, bool minimized) {
    std::vector<MenuItem> items = {
        {UiText("元のサイズに戻す(&R)"), static_cast<int>(SC_RESTORE), false, minimized},
        {UiText("移動(&M)"), static_cast<int>(SC_MOVE)},
        {UiText("最小化(&N)"), static_cast<int>(SC_MINIMIZE), false, !minimized},
        {UiText("閉じる(&C)\tAlt+F4"), static_cast<int>(SC_CLOSE)},
    };
    if (!aboutText.empty()) {
        items.push_back({{}, 0, true});
        items.push_back({QString::fromStdString(aboutText), static_cast<int>(IDM_ABOUTBOX)});
    }
    return items;
}

}  // namespace vorel
