#pragma once
#include <cstdint>
#include <string>

#include "split/Progress.h"

namespace vorel::cli {

// SIGINT and SIGTERM, caught for the life of the object: instead of ending the program at
// once, they ask the split to stop at its next chunk, so that the pieces of the file being
// split are removed and no script is left for it. Whatever else the split reports goes on to
// next (the progress line), which may be null.
class StopOnSignals : public SplitProgress {
public:
    explicit StopOnSignals(SplitProgress* next);
    ~StopOnSignals() override;
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

    void FileStarted(int index, int count, const std::string& path, std::uint64_t size) override;
    void BytesDone(std::uint64_t done, std::uint64_t size) override;
    bool StopRequested() override;

    // 128 + the signal that asked for the stop (130 for SIGINT, 143 for SIGTERM); 0 for none.
    int ExitStatus() const;

private:
    SplitProgress* m_next;
};

// The POSIX number of the signal that asked for the stop since the last StopOnSignals was made
// (SIGINT 2, SIGTERM 15); 0 for none. Safe to call while a handler may run.
int CaughtStopSignal();

// A write to a pipe whose reader has gone fails (EPIPE) instead of ending the program, so that
// every file is still split and the loss can be reported.
void IgnoreBrokenPipes();

}  // namespace vorel::cli
