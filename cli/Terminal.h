#pragma once
#include <cstddef>
#include <iosfwd>
#include <string>
#include <vector>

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

// The name standard output goes by in a message about it.
inline constexpr const char* kStandardOutputLabel = "標準出力";
// Writes count bytes to standard output as they are, past any text conversion (a pipe of a
// joined file). Throws CFileException naming kStandardOutputLabel when it cannot (a closed pipe).
void WriteStandardOutputBytes(const void* bytes, std::size_t count);

}  // namespace vorel::cli
