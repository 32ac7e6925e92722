// The run-time functions that are the same on every system.
#include <climits>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Runtime.h"

namespace vorel::crt {

namespace {

// Digits of magnitude in radix, with a minus sign in front when negative.
std::string Digits(std::uint64_t magnitude, bool negative, int radix) {
    std::string digits;
    do {
        const auto digit = static_cast<int>(magnitude % static_cast<std::uint64_t>(radix));
        digits.insert(digits.begin(), static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10));
        magnitude /= static_cast<std::uint64_t>(radix);
    } while (magnitude != 0);
    if (negative) digits.insert(digits.begin(), '-');
    return digits;
}

// The lenient conversion into the range [-negativeLimit, positiveLimit]; beyond it, value is
// saturated to the nearer end and outOfRange is set.
struct Lenient {
    bool negative = false;
    std::uint64_t magnitude = 0;
    bool outOfRange = false;
};
Lenient ConvertLenient(std::string_view text, std::uint64_t positiveLimit, std::uint64_t negativeLimit) {
    std::size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < text.size() && isSpace(text[i])) ++i;
    Lenient result;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        result.negative = text[i] == '-';
        ++i;
    }
    // Stop growing once beyond the limit, so that the magnitude never wraps.
    const std::uint64_t limit = result.negative ? negativeLimit : positiveLimit;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (result.outOfRange) continue;
        const auto digit = static_cast<std::uint64_t>(text[i] - '0');
        if (result.magnitude > (limit - digit) / 10) {
            result.outOfRange = true;
            result.magnitude = limit;
        } else {
            result.magnitude = result.magnitude * 10 + digit;
        }
    }
    return result;
}

}  // namespace

std::string _itoa(int value, int radix) {
    if (radix < 2 || radix > 36) return {};
    const bool negative = radix == 10 && value < 0;
    // Other radixes show the two's complement bits, as the run-time library does.
    const std::uint32_t magnitude = negative ? 0u - static_cast<std::uint32_t>(value)
                                             : static_cast<std::uint32_t>(value);
    return Digits(magnitude, negative, radix);
}

std::string _i64toa(std::int64_t value, int radix) {
    if (radix < 2 || radix > 36) return {};
    const bool negative = radix == 10 && value < 0;
    const std::uint64_t magnitude = negative ? 0u - static_cast<std::uint64_t>(value)
                                             : static_cast<std::uint64_t>(value);
    return Digits(magnitude, negative, radix);
}

LenientNumber ParseLenient(std::string_view text) {
    const Lenient n = ConvertLenient(text, INT_MAX, static_cast<std::uint64_t>(INT_MAX) + 1);
    const auto value = n.negative ? -static_cast<std::int64_t>(n.magnitude)
                                  : static_cast<std::int64_t>(n.magnitude);
    return {static_cast<int>(value), n.outOfRange};
}

LenientNumber64 ParseLenient64(std::string_view text) {
    const Lenient n = ConvertLenient(text, INT64_MAX, static_cast<std::uint64_t>(INT64_MAX) + 1);
    // The magnitude of INT64_MIN has no positive counterpart: negate in unsigned arithmetic.
    const auto value = n.negative ? static_cast<std::int64_t>(0u - n.magnitude)
                                  : static_cast<std::int64_t>(n.magnitude);
    return {value, n.outOfRange};
}

}  // namespace vorel::crt
