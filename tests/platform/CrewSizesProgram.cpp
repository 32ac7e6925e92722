// Prints how many processors this process may use and the crews the split would start from that,
// one "name value" line each; run under a chosen affinity mask by ProcessorsTest.
#include <cstdio>

#include "platform/Processors.h"
#include "split/PieceCrew.h"
#include "split/RangeHasher.h"

int main() {
    std::printf("processors %u\n", vorel::UsableProcessors());
    std::printf("copy-threads %u\n", vorel::PieceCrew::ThreadsHere());
    std::printf("hash-threads %u\n", vorel::RangeHasher::WorkersHere());
    return 0;
}
