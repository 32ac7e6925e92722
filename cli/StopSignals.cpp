// What the signal catcher passes on; catching the signals is the platform's part.
#include "cli/StopSignals.h"

namespace vorel::cli {

void StopOnSignals::FileStarted(int index, int count, const std::string& path, std::uint64_t size) {
    if (m_next != nullptr) m_next->FileStarted(index, count, path, size);
}

void StopOnSignals::BytesDone(std::uint64_t done, std::uint64_t size) {
    if (m_next != nullptr) m_next->BytesDone(done, size);
}

void StopOnSignals::Finishing() {
    if (m_next != nullptr) m_next->Finishing();
}

bool StopOnSignals::StopRequested() {
    return CaughtStopSignal() != 0 || (m_next != nullptr && m_next->StopRequested());
}

}  // namespace vorel::cli
