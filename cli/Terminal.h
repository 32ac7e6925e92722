#pragma once

namespace vorel::cli {

// Whether standard input is a terminal that a question can be asked on.
bool StandardInputIsTerminal();

}  // namespace vorel::cli
