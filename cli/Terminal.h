#pragma once

namespace vorel::cli {

// Whether standard input is a terminal that a question can be asked on.
bool StandardInputIsTerminal();
// Whether standard error is a terminal, where a progress line can be redrawn in place.
bool StandardErrorIsTerminal();
// The width of the terminal on standard error in columns; 0 when it is not known.
int StandardErrorColumns();

}  // namespace vorel::cli
