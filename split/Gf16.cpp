// The field's scalar arithmetic by logarithm tables, and the portable region kernel by two
// 256-entry tables of the factor's products (one for each byte of a word).
#include "split/Gf16.h"

#include <array>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <vector>

namespace vorel::gf16 {
namespace {

// Turns multiplication of nonzero elements into addition of exponents of 2, looked up in tables
// that are built on first use and only read afterwards. The scalar functions index those tables
// directly, while the region routine calls Multiply just to prepare its per-factor tables. The
// kernel check first pins Multiply to a known product, then takes the portable routine's output as
// the reference.
constexpr std::uint32_t kPolynomial = 0x1100B;
constexpr std::uint32_t kOrder = 65535;  // of the multiplicative group

struct Tables {
    std::vector<std::uint16_t> log = std::vector<std::uint16_t>(65536);
    std::vector<std::uint16_t> exp = std::vector<std::uint16_t>(2 * kOrder);
    Tables() {
        std::uint32_t value = 1;
        for (std::uint32_t i = 0; i < kOrder; ++i) {
            // The second copy lets a sum of two logarithms, at most 131068, index exp without a
            // modulo.
            exp[i] = exp[i + kOrder] = static_cast<std::uint16_t>(value);
            log[value] = static_cast<std::uint16_t>(i);
            value <<= 1;
            // Bit 16 set means the degree reached 16; the XOR clears it and folds in the low
            // terms.
            if (value & 0x10000) value ^= kPolynomial;
        }
    }
};

const Tables& FieldTables() {
    static const Tables tables;
    return tables;
}

}  // namespace

std::uint16_t Multiply(std::uint16_t a, std::uint16_t b) {
    // Zero is no power of 2 and has no logarithm, so it must not reach the tables.
    if (a == 0 || b == 0) return 0;
    const Tables& t = FieldTables();
    return t.exp[t.log[a] + t.log[b]];
}

std::uint16_t Divide(std::uint16_t a, std::uint16_t b) {
    if (a == 0) return 0;
    const Tables& t = FieldTables();
    // Adding kOrder keeps the unsigned index from wrapping: it stays within 1 to 131069, the last
    // entry.
    return t.exp[t.log[a] + kOrder - t.log[b]];
}

std::uint16_t Power(std::uint16_t base, std::uint32_t exponent) {
    if (exponent == 0) return 1;
    if (base == 0) return 0;
    const Tables& t = FieldTables();
    // The product can exceed 32 bits, hence the widening before the reduction.
    return t.exp[static_cast<std::uint64_t>(t.log[base]) * exponent % kOrder];
}

void RegionMultiplyAddPortable(const void* source, void* destination, std::size_t bytes, std::uint16_t factor) {
    if (factor == 0) return;
    std::array<std::uint16_t, 256> low{}, high{};
    for (unsigned b = 0; b < 256; ++b) {
        low[b] = Multiply(static_cast<std::uint16_t>(b), factor);
        high[b] = Multiply(static_cast<std::uint16_t>(b << 8), factor);
    }
    const auto* in = static_cast<const unsigned char*>(source);
    auto* out = static_cast<unsigned char*>(destination);
    for (std::size_t i = 0; i + 1 < bytes; i += 2) {
        // Multiplication distributes over XOR, so word 0x1234, stored as 34 12, gives low[0x34] ^
        // high[0x12].
        const std::uint16_t product = low[in[i]] ^ high[in[i + 1]];
        out[i] ^= static_cast<unsigned char>(product);
        out[i + 1] ^= static_cast<unsigned char>(product >> 8);
    }
}

void CheckRegionKernel(RegionKernel kernel) {
    // The field: x^15 * x is the polynomial's low terms.
    if (Multiply(0x8000, 2) != 0x100B) throw std::runtime_error("GF(2^16): the field is not PAR2's");
    constexpr std::size_t kBytes = 1000, kOffset = 4;
    struct Free { void operator()(unsigned char* p) const { ::operator delete[](p, std::align_val_t{kRegionAlignment}); } };
    std::unique_ptr<unsigned char[], Free> buffers(
        static_cast<unsigned char*>(::operator new[](4 * 1024, std::align_val_t{kRegionAlignment})));
    unsigned char* source = buffers.get() + kOffset;
    // Buffers 1024 bytes apart keep the same offset modulo kRegionAlignment.
    unsigned char* fast = buffers.get() + 1024 + kOffset;
    unsigned char* slow = buffers.get() + 2048 + kOffset;
    for (std::size_t i = 0; i < kBytes; ++i) {
        source[i] = static_cast<unsigned char>(i * 131 + 7);
        // A nonzero start exposes a kernel that overwrites instead of XORing.
        fast[i] = slow[i] = static_cast<unsigned char>(i * 29 + 3);
    }
    for (std::uint16_t factor : {std::uint16_t{1}, std::uint16_t{2}, std::uint16_t{0x8000}, std::uint16_t{0xBEEF}}) {
        RegionMultiplyAddPortable(source, slow, kBytes, factor);
        kernel(source, fast, kBytes, factor);
        if (std::memcmp(fast, slow, kBytes) != 0)
            throw std::runtime_error("GF(2^16): the region kernel does not compute PAR2's field at this alignment");
    }
}

}  // namespace vorel::gf16
