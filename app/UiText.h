#pragma once
#include <QString>

#include "platform/Language.h"

namespace vorel {

// A text of the window, given in Japanese, in the language the program speaks (the catalogue
// finds these by the name UiText).
inline QString UiText(const char* japanese) { return QString::fromUtf8(language::Tr(japanese)); }
inline QString UiText(language::InContext text) { return QString::fromUtf8(language::Tr(text)); }

}  // namespace vorel
