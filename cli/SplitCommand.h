#pragma once
#include <string>

#include "cli/ParseArgs.h"
#include "cli/TerminalMessages.h"
#include "split/ExitStatus.h"
#include "split/Progress.h"

namespace vorel::cli {

// Runs a parsed split command line in the current directory: takes the divide size (from the
// options or dvs.x), lists the files as a drop does, splits them, and returns the exit status.
// progress, when given, follows the copy and may stop it (kExitStopped). Any failure ends the
// run with kExitFailure, and so does a message that could not be written, once every file is
// split.
int RunSplitCommand(const CliOptions& options, TerminalMessages& messages,
                    SplitProgress* progress = nullptr);

}  // namespace vorel::cli
