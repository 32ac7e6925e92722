#pragma once
#include "cli/ParseArgs.h"
#include "cli/TerminalMessages.h"
#include "split/ExitStatus.h"
#include "split/Progress.h"

namespace vorel::cli {

// Runs vorel-cli --join in the current directory and returns the exit status: kExitJoined...,
// kExitJoinFailed or kExitStopped when progress asked to stop. progress, when not null, is told about the copy.
// With -o -, the joined bytes go to standard output, and messages must write to standard error.
int RunJoinCommand(const CliOptions& options, TerminalMessages& messages, SplitProgress* progress);

// Runs vorel-cli --check: reads the set's pieces, writes nothing, and returns kExitCheck... or
// kExitStopped.
int RunCheckCommand(const CliOptions& options, TerminalMessages& messages, SplitProgress* progress);

}  // namespace vorel::cli
