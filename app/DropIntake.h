#pragma once
#include <string>
#include <vector>

class QMimeData;

namespace vorel {

// The local paths a drop carries (its text/uri-list), in the order of the drop, in the system
// encoding. URLs that are not local files are left out; directories are kept (the window skips
// them once it has read their status).
std::vector<std::string> DroppedLocalPaths(const QMimeData& drop);

}  // namespace vorel
