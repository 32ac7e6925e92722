#pragma once
#include "cli/ParseArgs.h"
#include "cli/TerminalMessages.h"
#include "split/Progress.h"

namespace vorel::cli {

inline constexpr int kExitJoinedVerified = 0;    // joined, and checked against the checksum file
inline constexpr int kExitJoinedUnverified = 1;  // joined; the set had nothing to check against
inline constexpr int kExitJoinFailed = 2;        // nothing joined: a check failed, no, or a file failure

// Runs vorel-cli --join in the current directory and returns the exit status: one of the above,
// or kExitStopped when progress asked to stop. progress, when not null, is told about the copy.
int RunJoinCommand(const CliOptions& options, TerminalMessages& messages, SplitProgress* progress);

}  // namespace vorel::cli
