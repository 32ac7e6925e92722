#pragma once
#include <algorithm>
#include <chrono>
#include <cstdint>

#include "split/Limits.h"

namespace vorel {

// The size of the next copy inside the system: a clone takes few calls, as chunks double while
// the system shares them (a piece's short last chunk changes nothing); a copy of the bytes
// stays at kKernelCopyChunk.
class KernelCopyPace {
public:
    std::uint64_t Next() const { return m_chunk; }
    // The last call moved bytes in took.
    void Took(std::uint64_t bytes, std::chrono::steady_clock::duration took) {
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(took).count();
        if (bytes <= static_cast<std::uint64_t>(micros) * kCloneBytesPerMicrosecond) m_chunk = kKernelCopyChunk;
        else if (bytes >= m_chunk) m_chunk = std::min(m_chunk * 2, kKernelCopyChunkCap);
    }

private:
    std::uint64_t m_chunk = kKernelCopyChunk;
};

}  // namespace vorel
