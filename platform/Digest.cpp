// The parts of the checksums that are the same on every system: hexadecimal text and CRC-32
// (zlib is linked on every system, statically on Windows).
#include <zlib.h>

#include <algorithm>
#include <charconv>
#include <limits>
#include <system_error>

#include "platform/Digest.h"

namespace vorel {

std::string ToHex(const Sha256Digest& digest) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(digest.size() * 2);
    for (std::uint8_t byte : digest) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}

bool FromHex(std::string_view hex, Sha256Digest& digest) {
    if (hex.size() != digest.size() * 2) return false;
    Sha256Digest parsed{};
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        const char* pair = hex.data() + 2 * i;
        const auto [end, error] = std::from_chars(pair, pair + 2, parsed[i], 16);
        if (error != std::errc{} || end != pair + 2) return false;
    }
    digest = parsed;
    return true;
}

std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size) {
    // zlib takes the length as a uInt: feed it in pieces it can hold.
    const auto* bytes = static_cast<const Bytef*>(data);
    uLong value = crc;
    while (size > 0) {
        const std::size_t step = std::min<std::size_t>(size, std::numeric_limits<uInt>::max());
        value = crc32(value, bytes, static_cast<uInt>(step));
        bytes += step;
        size -= step;
    }
    return static_cast<std::uint32_t>(value);
}

}  // namespace vorel
