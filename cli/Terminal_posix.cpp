#include "cli/Terminal.h"

#include <unistd.h>

namespace vorel::cli {

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

}  // namespace vorel::cli
