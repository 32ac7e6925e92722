#include <algorithm>
#include <iterator>

#include "platform/TextWidth.h"

namespace vorel {
namespace {

struct WidthRun {
    char32_t first, last;
    int columns;
};

// Every run of code points whose width is not 1, in order, written at build time from the C
// library of the build machine.
constexpr WidthRun kRuns[] = {
#include "TerminalWidths.inc"
};

}  // namespace

int TerminalColumns(char32_t c) {
    if (c > 0x10FFFF) return -1;  // no code point
    const auto after = std::upper_bound(std::begin(kRuns), std::end(kRuns), c,
                                        [](char32_t point, const WidthRun& run) { return point < run.first; });
    if (after == std::begin(kRuns)) return 1;
    const WidthRun& run = *std::prev(after);
    return c <= run.last ? run.columns : 1;
}

}  // namespace vorel
