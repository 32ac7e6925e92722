#pragma once
#include "cli/ParseArgs.h"
#include "cli/TerminalMessages.h"
#include "split/ExitStatus.h"
#include "split/Progress.h"

namespace vorel::cli {

// Runs vorel-cli --join in the current directory and returns the exit status: kExitJoined...,
// or kExitStopped when progress asked to stop. progress, when not null, is told about the copy.
// With -o -, the joined bytes go to standard output, and messages must write to standard error.
int RunJoinCommand(const CliOptions& options, TerminalMessages& messages, SplitProgress* progress);

inline constexpr int kExitCheckGood = 0;     // every piece matches the checksum file
inline constexpr int kExitCheckNothing = 1;  // the set is complete, but has no checksum file
inline constexpr int kExitCheckBad = 2;      // a piece is damaged or missing, or could not be read

// Runs vorel-cli --check: reads the set's pieces, writes nothing, and returns one of the above or
// kExitStopped.
int RunCheckCommand(const CliOptions& options, TerminalMessages& messages, SplitProgress* progress);

}  // namespace vorel::cli
