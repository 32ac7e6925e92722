#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace vorel {

// What a box tells about a file.
enum class BoxKind {
    notice,    // a warning that refuses nothing
    refusal,   // the file is not split; nothing of it was written
    question,  // may the outputs that exist be replaced (Yes or No)?
    done,      // the file is split: outputs holds what was written
};

struct Box {
    BoxKind kind = BoxKind::notice;
    std::string file;     // the full path of the file it is about
    std::string reason;   // the text after the opening that names the file
    std::string text;     // the whole text, as a window shows it
    std::string caption;
    unsigned type = 0;
    // done: the names written, without their folder: the pieces in order, then the checksum
    // file when one was written, then the script.
    std::vector<std::string> outputs;
    std::size_t pieces = 0;  // done: how many of outputs are pieces
};

// Where the engine's warnings, questions and completion messages go. The main window shows them
// as modal boxes, the CLI on the terminal, the tests record them.
class MessageService {
public:
    // text and caption in the system encoding (UTF-8), line breaks as CR LF; type is MB_OK or
    // MB_YESNO combined with an icon bit. Returns the button pressed: IDOK, IDYES or IDNO.
    virtual int MessageBox(const std::string& text, const std::string& caption, unsigned type) = 0;
    // A box with what it tells spelled out, for a front end that shows it otherwise (a terminal
    // line per file). By default it is shown as MessageBox shows its text.
    virtual int Show(const Box& box) { return MessageBox(box.text, box.caption, box.type); }

protected:
    ~MessageService() = default;
};

}  // namespace vorel
