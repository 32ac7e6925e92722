#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Runtime.h"

namespace vorel::crt {

void _splitpath(const std::string& path, std::string* drive, std::string* dir, std::string* fname,
                std::string* ext) {
    // '/' never occurs inside a multibyte character of the system encoding, so a byte search
    // respects every character.
    const auto slash = path.rfind('/');
    const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    const auto dot = path.rfind('.');
    const std::size_t extStart = dot == std::string::npos || dot < nameStart ? path.size() : dot;

    if (drive) drive->clear();
    if (dir) dir->assign(path, 0, nameStart);
    if (fname) fname->assign(path, nameStart, extStart - nameStart);
    if (ext) ext->assign(path, extStart, std::string::npos);
}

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

std::string _getcwd() {
    std::vector<char> buffer(256);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()) != nullptr) return buffer.data();
        if (errno != ERANGE) return {};
        buffer.resize(buffer.size() * 2);
    }
}

int _chdir(const std::string& path) { return ::chdir(path.c_str()) == 0 ? 0 : -1; }

bool PathFits(const std::string& path) {
    if (path.size() >= PATH_MAX) return false;  // PATH_MAX counts the terminating zero
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        if (end - start > NAME_MAX) return false;
        start = end + 1;
    }
    return true;
}

}  // namespace vorel::crt
