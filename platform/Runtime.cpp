// The run-time functions that are the same on every system.
#include <climits>
#include <cstdint>
#include <string>

#include "platform/Runtime.h"

namespace vorel::crt {

std::string _itoa(int value, int radix) {
    if (radix < 2 || radix > 36) return {};
    const bool negative = radix == 10 && value < 0;
    // Other radixes show the two's complement bits, as the run-time library does.
    std::uint32_t magnitude = negative ? 0u - static_cast<std::uint32_t>(value)
                                       : static_cast<std::uint32_t>(value);
    std::string digits;
    do {
        const auto digit = static_cast<int>(magnitude % static_cast<std::uint32_t>(radix));
        digits.insert(digits.begin(), static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10));
        magnitude /= static_cast<std::uint32_t>(radix);
    } while (magnitude != 0);
    if (negative) digits.insert(digits.begin(), '-');
    return digits;
}

LenientNumber ParseLenient(std::string_view text) {
    std::size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < text.size() && isSpace(text[i])) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Accumulate the magnitude with room for INT_MIN's; stop growing once it is beyond.
    const std::int64_t limit = negative ? -static_cast<std::int64_t>(INT_MIN) : INT_MAX;
    std::int64_t magnitude = 0;
    bool outOfRange = false;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (!outOfRange) {
            magnitude = magnitude * 10 + (text[i] - '0');
            if (magnitude > limit) outOfRange = true;
        }
    }
    if (outOfRange) return {negative ? INT_MIN : INT_MAX, true};
    return {static_cast<int>(negative ? -magnitude : magnitude), false};
}

}  // namespace vorel::crt
