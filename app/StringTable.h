#pragma once
#include <string>

#include "platform/Language.h"

namespace vorel {

inline constexpr const char* kAboutBoxItemText = language::N_("ﾊﾞｰｼﾞｮﾝ情報(Vorel) (&A)...");
inline constexpr const char* kHelpPrompt = language::N_("ヘルプ情報\nヘルプ情報");

// The program's string table: the text stored under id (IDS_ABOUTBOX, Command::help), or an empty
// string for an id that has none.
std::string LoadResourceString(int id);

}  // namespace vorel
