#pragma once
#include <cstdint>
#include <string>

#include "platform/StopSignals.h"
#include "split/Progress.h"

namespace vorel::cli {

// SIGINT and SIGTERM, caught for the life of the object: instead of ending the program at
// once, they ask the split to stop at its next chunk, so that the pieces of the file being
// split are removed and no script is left for it. Whatever else the split reports goes on to
// next (the progress line), which may be null.
class StopOnSignals : public SplitProgress {
public:
    explicit StopOnSignals(SplitProgress* next) : m_next(next) {}
    StopOnSignals(const StopOnSignals&) = delete;
    StopOnSignals& operator=(const StopOnSignals&) = delete;

    void FileStarted(int index, int count, const std::string& path, std::uint64_t size) override;
    void BytesDone(std::uint64_t done, std::uint64_t size) override;
    void Finishing() override;
    bool StopRequested() override;

    // 128 + the signal that asked for the stop (130 for SIGINT, 143 for SIGTERM); 0 for none.
    int ExitStatus() const { return StopSignalExitStatus(); }

private:
    StopSignalCatcher m_catcher;
    SplitProgress* m_next;
};

}  // namespace vorel::cli
