#include "app/StringTable.h"

#include "app/Resource.h"

namespace vorel {

std::string LoadResourceString(int id) {
    switch (id) {
        case IDS_ABOUTBOX: return language::Tr(kAboutBoxItemText);
        case ID_HELP: return language::Tr(kHelpPrompt);
        default: return {};
    }
}

}  // namespace vorel
