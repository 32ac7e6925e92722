// The region kernel on gf-complete: its default GF(2^16) is PAR2's field, with SIMD region
// multiplication picked at run time. It requires source and destination aligned alike modulo 16,
// which the callers' buffers are (kRegionAlignment).
// Its header declares C functions without saying so to C++.
extern "C" {
#include <gf_complete.h>
}

#include <climits>
#include <mutex>
#include <stdexcept>

#include "split/Gf16.h"

namespace vorel::gf16 {
namespace {

struct Field {
    gf_t gf{};
    Field() {
        if (gf_init_easy(&gf, 16) == 0) throw std::runtime_error("GF(2^16): gf-complete cannot set up the field");
    }
};

Field& TheField() {
    static Field field;
    return field;
}

void Kernel(const void* source, void* destination, std::size_t bytes, std::uint16_t factor) {
    Field& field = TheField();
    auto* in = static_cast<unsigned char*>(const_cast<void*>(source));
    auto* out = static_cast<unsigned char*>(destination);
    // Its length is an int: whole steps that keep the alignment.
    constexpr std::size_t kStep = std::size_t{1} << 30;
    while (bytes > 0) {
        const std::size_t step = bytes < kStep ? bytes : kStep;
        field.gf.multiply_region.w32(&field.gf, in, out, factor, static_cast<int>(step), 1);
        in += step;
        out += step;
        bytes -= step;
    }
}

}  // namespace

void RegionMultiplyAdd(const void* source, void* destination, std::size_t bytes, std::uint16_t factor) {
    static std::once_flag checked;
    std::call_once(checked, [] {
        TheField();
        CheckRegionKernel(&Kernel);
    });
    if (factor == 0 || bytes == 0) return;
    Kernel(source, destination, bytes, factor);
}

}  // namespace vorel::gf16
