// What the signal catcher passes on, the same on every system; catching the signals is the
// system's part (StopSignals_posix.cpp, StopSignals_win32.cpp).
#include "cli/StopSignals.h"

namespace vorel::cli {

void StopOnSignals::FileStarted(int index, int count, const std::string& path, std::uint64_t size) {
    if (m_next != nullptr) m_next->FileStarted(index, count, path, size);
}

void StopOnSignals::BytesDone(std::uint64_t done, std::uint64_t size) {
    if (m_next != nullptr) m_next->BytesDone(done, size);
}

bool StopOnSignals::StopRequested() {
    return CaughtStopSignal() != 0 || (m_next != nullptr && m_next->StopRequested());
}

int StopOnSignals::ExitStatus() const {
    const int signal = CaughtStopSignal();
    return signal == 0 ? 0 : 128 + signal;
}

}  // namespace vorel::cli
