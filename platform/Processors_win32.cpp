#include <windows.h>

#include <bit>
#include <thread>

#include "platform/Processors.h"

namespace vorel {

// The processors of the process's affinity mask (within its processor group).
unsigned UsableProcessors() {
    static const unsigned count = [] {
        DWORD_PTR process = 0, system = 0;
        if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0)
            return ProcessorsWithin(static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process))), {});
        return ProcessorsWithin(std::thread::hardware_concurrency(), {});
    }();
    return count;
}

}  // namespace vorel
