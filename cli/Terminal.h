#pragma once
#include <cstdint>
#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "platform/Language.h"

namespace vorel::cli {

// Whether standard input is a terminal that a question can be asked on.
bool StandardInputIsTerminal();
// Whether standard output is a terminal, where control characters are shown escaped.
bool StandardOutputIsTerminal();
// Whether standard error is a terminal, where a progress line can be redrawn in place.
bool StandardErrorIsTerminal();
// The width of the terminal on standard error in columns; 0 when it is not known.
int StandardErrorColumns();

// The program's arguments after its own name, as system text (UTF-8).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// The standard streams, in system text. On a Windows console they show every character whatever
// the console's code page; redirected, they carry the UTF-8 bytes unchanged, as on POSIX.
std::ostream& StandardOutput();
std::ostream& StandardError();
std::istream& StandardInput();

// Whether standard output is a pipe whose reader has gone (as `| head -1` leaves it); false
// where that cannot be told.
bool StandardOutputIsAClosedPipe();
// Ends the program as one that wrote to a closed pipe ends: by SIGPIPE, quietly. Only where
// nothing the program writes is left half done.
[[noreturn]] void EndAsOnAClosedPipe();

// The name standard output goes by in a message about it.
inline constexpr const char* kStandardOutputLabel = language::N_("標準出力");
// Writes count bytes to standard output as they are, past any text conversion (a pipe of a
// joined file). Throws CFileException naming kStandardOutputLabel when it cannot (a closed pipe).
void WriteStandardOutputBytes(const void* bytes, std::size_t count);

// The name standard input goes by in a message about it.
inline constexpr const char* kStandardInputLabel = language::N_("標準入力");
// Reads up to count bytes of standard input as they are (the data of a split); 0 only at its
// end, nullopt when a signal interrupted the wait. Throws CFileException naming
// kStandardInputLabel when it cannot.
std::optional<std::uint32_t> ReadStandardInputBytes(void* bytes, std::uint32_t count);

}  // namespace vorel::cli
