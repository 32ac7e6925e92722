#pragma once
// Arithmetic in GF(2^16) with the polynomial x^16 + x^12 + x^3 + x + 1 (0x1100B), the field of
// PAR2's Reed-Solomon code. A region is a run of 16-bit little-endian words.
#include <cstddef>
#include <cstdint>

namespace vorel::gf16 {

// a * b in the field.
std::uint16_t Multiply(std::uint16_t a, std::uint16_t b);
// a / b in the field; b must not be 0.
std::uint16_t Divide(std::uint16_t a, std::uint16_t b);
// base to the power exponent (0^0 is 1).
std::uint16_t Power(std::uint16_t base, std::uint32_t exponent);

// The alignment a region's buffer should have (regions given to MultiplyAdd together must share
// their offset modulo it).
inline constexpr std::size_t kRegionAlignment = 64;

// destination ^= factor * source, word by word, over bytes (an even number) bytes; the two
// regions share their address modulo kRegionAlignment. With the system's fast kernel where the
// build has one, else RegionMultiplyAddPortable.
void RegionMultiplyAdd(const void* source, void* destination, std::size_t bytes, std::uint16_t factor);
// The same, by byte tables in plain C++: the reference the fast kernel is checked against.
void RegionMultiplyAddPortable(const void* source, void* destination, std::size_t bytes, std::uint16_t factor);

// Checks that kernel computes this field's destination ^= factor * source, at an offset that is
// not a multiple of 16 and over a length that is not either: throws std::runtime_error naming what
// failed. RegionMultiplyAdd checks its kernel so on first use.
using RegionKernel = void (*)(const void* source, void* destination, std::size_t bytes, std::uint16_t factor);
void CheckRegionKernel(RegionKernel kernel);

}  // namespace vorel::gf16
