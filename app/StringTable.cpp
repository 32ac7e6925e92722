/*
 * Maps an id to its menu text and passes that through the translator before returning it.
 */
#include "app/StringTable.h"

#include "app/Resource.h"

namespace vorel {

std::string LoadResourceString(int id) {
    switch (id) {
        case IDS_ABOUTBOX: return language::Tr(kAboutBoxItemText);
        case MenuId(Command::help): return language::Tr(kHelpPrompt);
        default: return {};
    }
}

}  // namespace vorel
