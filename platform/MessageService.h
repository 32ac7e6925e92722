#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vorel {

// A box's buttons and icon, as the flags a message box takes: the buttons in the low four bits,
// the icon in the next four. The engine shows 48 (OK, exclamation) and 52 (Yes/No, exclamation).
enum class BoxType : unsigned {
    ok = 0x00,
    yesNo = 0x04,
    iconExclamation = 0x30,
    iconInformation = 0x40,  // a box that tells, not warns: the window's English completions
};

constexpr BoxType operator|(BoxType a, BoxType b) {
    return static_cast<BoxType>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
// The buttons of a type: BoxType::ok or BoxType::yesNo.
constexpr BoxType ButtonsOf(BoxType type) { return static_cast<BoxType>(static_cast<unsigned>(type) & 0x0Fu); }
// The icon of a type: BoxType::iconExclamation, BoxType::iconInformation, or BoxType::ok for none.
constexpr BoxType IconOf(BoxType type) { return static_cast<BoxType>(static_cast<unsigned>(type) & 0xF0u); }
constexpr bool IsQuestion(BoxType type) { return ButtonsOf(type) == BoxType::yesNo; }

// The button that closed a box, by the number a dialog ends with.
enum class Answer : int {
    ok = 1,
    cancel = 2,
    yes = 6,
    no = 7,
};

// What a box tells. A box about one file (the split's source, a piece or the restored file of a
// join, a checksum file) names it in file, and says in reason what text says after its opening.
enum class BoxKind {
    notice,     // a warning that refuses nothing
    refusal,    // what was asked is not done: the file is not split (nothing of it was written),
                // the set is not joined or fails its check
    question,   // may what exists be replaced (Yes or No)?
    done,       // the file is split: outputs holds what was written
    succeeded,  // what was asked of a join or a check happened: joined, checked good, set removed
};

struct Box {
    BoxKind kind = BoxKind::notice;
    std::string file;     // the full path of the file it is about; empty for a box of no file
    std::string reason;   // the text after the opening that names the file
    std::string text;     // the whole text, as a window shows it
    std::string caption;
    BoxType type = BoxType::ok;
    // done: the names written, without their folder: the pieces in order, then the checksum
    // file when one was written, then the script.
    std::vector<std::string> outputs;
    std::size_t pieces = 0;  // done: how many of outputs are pieces
    // A refusal of a source that needs more pieces than its format holds: the smallest divide
    // size that would do, and the format's limit; 0 otherwise.
    std::uint64_t smallestDivSize = 0;
    int pieceLimit = 0;
    // question: those of the files a Yes replaces that this program did not write (a user's own
    // NAME.bat or NAME.sha256), as full paths; the text names them too.
    std::vector<std::string> notOurs;
};

// Where the engine's warnings, questions and completion messages go. The main window shows them
// as modal boxes, the CLI on the terminal, the tests record them.
class MessageService {
public:
    // text and caption in the system encoding (UTF-8), line breaks as CR LF; type is OK or Yes/No
    // combined with an icon. Returns the button pressed: Answer::ok, Answer::yes or Answer::no.
    virtual Answer MessageBox(const std::string& text, const std::string& caption, BoxType type) = 0;
    // A box with what it tells spelled out, for a front end that shows it otherwise (a terminal
    // line per file). By default it is shown as MessageBox shows its text.
    virtual Answer Show(const Box& box) { return MessageBox(box.text, box.caption, box.type); }

protected:
    ~MessageService() = default;
};

}  // namespace vorel
