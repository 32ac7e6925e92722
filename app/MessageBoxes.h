#pragma once
#include <string>

class QWidget;

namespace vorel {

class MessageService;

// A modal message box over owner, as the engine's message service asks for it: the caption and
// text as given (CR LF line breaks shown as lines), the icon from the type's icon bits (the
// exclamation for MB_ICONEXCLAMATION), OK or Yes/No buttons. Returns IDOK, IDYES or IDNO.
// When a box service is set, every box goes there instead of the screen.
int ShowMessageBox(QWidget* owner, const std::string& text, const std::string& caption,
                   unsigned type);

// Where ShowMessageBox sends every box of the program instead of the screen, for a test build
// of the program that answers them itself; null (the default) shows them.
void SetMessageBoxService(MessageService* service);

}  // namespace vorel
