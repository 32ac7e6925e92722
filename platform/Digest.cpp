// The parts of the checksums that are the same on every system: hexadecimal text and CRC-32
// (zlib is linked on every system, statically on Windows).
#include <zlib.h>

#include <algorithm>
#include <limits>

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
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    Sha256Digest parsed{};
    for (std::size_t i = 0; i < parsed.size(); ++i) {
        const int high = value(hex[2 * i]);
        const int low = value(hex[2 * i + 1]);
        if (high < 0 || low < 0) return false;
        parsed[i] = static_cast<std::uint8_t>(high << 4 | low);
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
