#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace vorel {

// How a source name (title + extension) can be written into its rejoin script.
enum class ScriptNameKind {
    plain,    // letters, digits, ._-#$@~ and any other letter outside ASCII: written bare
    quoted,   // needs double quotes (and %% for %) to reach the command prompt unchanged
    refused,  // cannot be made safe, or could never be restored on Windows
};

// The text of a script and the code page it switches the command prompt to. The command prompt
// decodes each line of a script in the code page in force when it reads that line, so a script
// whose name is not plain ASCII first saves the user's code page, switches to its own, and
// switches back after its last copy line.
enum class ScriptCodePage {
    none,   // an ASCII name: code page 932 text that reads the same in every code page, no switch
    cp932,  // a name that code page 932 holds: code page 932 text, "chcp 932" first
    utf8,   // any other name: UTF-8 text, "chcp 65001" first
};

enum class NameFault {
    none,
    empty,
    forbiddenCharacter,  // " * ? : < > | \ or a control character
    endsInDotOrSpace,
    deviceName,          // CON, PRN, AUX, NUL, COM1-9, LPT1-9, CONIN$, CONOUT$, any extension
    notText,             // not valid UTF-8, so no character a Windows name could hold
};

struct ScriptNameClass {
    ScriptNameKind kind = ScriptNameKind::plain;
    NameFault fault = NameFault::none;  // why, when refused
    ScriptCodePage codePage = ScriptCodePage::none;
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

// The whole rejoin script for pieceCount (1 to 100; a stream may be one piece) pieces of title + ext, with CR LF line ends,
// in code page 932 or UTF-8 as the name's ScriptCodePage says; nullopt when the name is refused
// or pieceCount is out of range. For a plain name the script is
// f + n + pieceCount * (15 + t + n) + CodePageLinesLength(codePage) bytes, where n and t are the
// lengths of the name and the title in the script's text and f is the fixed text around them:
// 96 bytes in code page 932, 117 in UTF-8 (its Japanese words take three bytes a character).
std::optional<std::string> BuildRejoinScript(std::string_view title, std::string_view ext,
                                             int pieceCount);

// The script of a numbered set: as BuildRejoinScript, for pieceCount (1 to kMaxNumberedPieces)
// pieces title + ext + NumberedSuffix(1) onwards, in the same quoting and code page.
std::optional<std::string> BuildNumberedRejoinScript(std::string_view title, std::string_view ext,
                                                     int pieceCount);

// A numbered piece's extension: three digits from ".001" up to ".999", then as many as the
// number needs (".1000", ".1001", ...). number from 0.
std::string NumberedSuffix(int number);

// The bytes that the code-page lines add to a script: 0 for ScriptCodePage::none.
std::size_t CodePageLinesLength(ScriptCodePage codePage);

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

// Reads a rejoin script of ours (code page 932 or UTF-8 bytes, as its code-page lines say) without running anything in it. Only the
// script that BuildRejoinScript writes for the names in its copy lines is accepted, byte for byte
// but for the line ends (CR LF or LF: a transfer may have changed them); anything else, a line
// more or less included, is an error naming the first line that differs. The names are not
// checked as paths here: the caller must.
std::variant<RejoinScriptContents, RejoinScriptError> ReadRejoinScript(std::string_view script);

// Whether text begins with the lines every script of BuildRejoinScript begins with, for whatever
// name ("@echo off", the code-page lines if any, the header): the mark of a script of ours.
bool BeginsLikeRejoinScript(std::string_view text);

}  // namespace vorel
