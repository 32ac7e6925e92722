#pragma once

namespace vorel {

// SIGINT and SIGTERM (Ctrl-C and Ctrl-Break on Windows), caught for the life of the object:
// instead of ending the program at once they are noted, so that a run can stop at its next
// chunk, remove the pieces of the file it was splitting, and end with their status.
class StopSignalCatcher {
public:
    StopSignalCatcher();
    ~StopSignalCatcher();
    StopSignalCatcher(const StopSignalCatcher&) = delete;
    StopSignalCatcher& operator=(const StopSignalCatcher&) = delete;
};

// The POSIX number of the signal that asked for the stop since the last StopSignalCatcher was
// made (SIGINT 2, SIGTERM 15); 0 for none. Safe to call while a handler may run.
int CaughtStopSignal();

// 128 + CaughtStopSignal() (130 for SIGINT, 143 for SIGTERM); 0 for none.
inline int StopSignalExitStatus() {
    const int signal = CaughtStopSignal();
    return signal == 0 ? 0 : 128 + signal;
}

// A write to a pipe whose reader has gone fails (EPIPE) instead of ending the program, so that
// every file is still split and the loss can be reported.
void IgnoreBrokenPipes();

}  // namespace vorel
