#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vorel {

// How a source name (title + extension) can be written into its rejoin script.
enum class ScriptNameKind {
    plain,    // letters, digits, ._-#$@~ and CP932 multibyte or half-width katakana: written bare
    quoted,   // needs double quotes (and %% for %) to reach the command prompt unchanged
    refused,  // cannot be made safe, or could never be restored on Windows
};

enum class NameFault {
    none,
    empty,
    forbiddenCharacter,  // " * ? : < > | \ or a control character
    endsInDotOrSpace,
    deviceName,          // CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$, CONOUT$, any extension
    notInCodePage932,    // does not convert to code page 932 and back unchanged
};

struct ScriptNameClass {
    ScriptNameKind kind = ScriptNameKind::plain;
    NameFault fault = NameFault::none;  // why, when refused
};

// The two-digit suffix of piece index (0 to 99) in its name: "00", "07", "10", "99".
std::string PieceSuffix(int index);
// The bare name of piece index (0 to 99) of title: title + ".c" + PieceSuffix(index).
std::string PieceName(std::string_view title, int index);
// The index a piece's extension stands for (".c00" to ".c99", the c of either case), or
// nullopt for any other extension.
std::optional<int> PieceIndexOf(std::string_view ext);

// Classifies title + ext (system text, UTF-8). Pure; no file access.
ScriptNameClass ClassifyScriptName(std::string_view title, std::string_view ext);

// The warning body that explains a refused name (UTF-8), or nullptr for NameFault::none.
const char* DescribeNameFault(NameFault fault);

// The whole rejoin script for pieceCount (2 to 100) pieces of title + ext, as code page 932
// bytes with CR LF line ends; nullopt when the name is refused or pieceCount is out of range.
// For a plain name the script is 96 + n + pieceCount * (15 + t + n) bytes (n, t: CP932 lengths
// of the name and the title).
std::optional<std::string> BuildRejoinScript(std::string_view title, std::string_view ext,
                                             int pieceCount);

// What a rejoin script restores: title + ext (system text, UTF-8) from its pieceCount pieces
// title + ".c00" onwards.
struct RejoinScriptContents {
    std::string title;
    std::string ext;
    int pieceCount = 0;
};

// The first line of a script that this program would not have written there (1-based), and
// that line as system text where it converts (else with its bytes as they are).
struct RejoinScriptError {
    std::size_t lineNumber = 0;
    std::string line;
};

// Reads a rejoin script of ours (code page 932 bytes) without running anything in it. Only the
// script that BuildRejoinScript writes for the names in its copy lines is accepted, byte for byte
// but for the line ends (CR LF or LF: a transfer may have changed them); anything else, a line
// more or less included, is an error naming the first line that differs. The names are not
// checked as paths here: the caller must.
std::variant<RejoinScriptContents, RejoinScriptError> ReadRejoinScript(std::string_view script);

// Whether text (code page 932) begins with the two lines every script of BuildRejoinScript
// begins with, for whatever name: the mark of a script that this program wrote.
bool BeginsLikeRejoinScript(std::string_view text);

}  // namespace vorel
