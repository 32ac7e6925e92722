#pragma once
#include <string>

class QWidget;

namespace vorel {

// A modal message box over owner, as the engine's message service asks for it: the caption and
// text as given (CR LF line breaks shown as lines), the icon from the type's icon bits (the
// exclamation for MB_ICONEXCLAMATION), OK or Yes/No buttons. Returns IDOK, IDYES or IDNO.
int ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                   unsigned type);

}  // namespace vorel
