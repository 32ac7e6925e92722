#include "app/StringTable.h"

#include "app/Resource.h"

namespace vorel {

std::string LoadResourceString(int id) {
    switch (id) {
        case IDS_ABOUTBOX: return kAboutBoxItemText;
        case ID_HELP: return kHelpPrompt;
        default: return {};
    }
}

}  // namespace vorel
