#pragma once
#include <string>
#include <vector>

#include "app/PopupMenu.h"

namespace vorel {

// The main window's own system menu: restore, move, minimise and close under the desktop's
// names, then a separator and the version entry (SysCommand::aboutBox) with aboutText. An empty
// aboutText adds neither. Restore is offered only while the window is minimised, minimise only
// while it is not.
std::vector<MenuItem> SystemMenuItems(const std::string& aboutText, bool minimized);

}  // namespace vorel
