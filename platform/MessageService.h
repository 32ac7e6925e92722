#pragma once
#include <string>

#include "platform/Types.h"

namespace vorel {

// Where the engine's warnings, questions and completion messages go. The main window shows them
// as modal boxes, the CLI on the terminal, the tests record them.
class MessageService {
public:
    // text and caption in the system encoding (UTF-8), line breaks as CR LF; type is MB_OK or
    // MB_YESNO combined with an icon bit. Returns the button pressed: IDOK, IDYES or IDNO.
    virtual int MessageBox(const std::string& text, const std::string& caption, unsigned type) = 0;

protected:
    ~MessageService() = default;
};

}  // namespace vorel
