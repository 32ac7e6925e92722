/*
 * Reads and writes the key=value text that describes a restored file. Parsing is one pass over the
 * lines: each known key fills its field of the result, and the required ones are checked for
 * presence only after the last line, which is why their order is free. Formatting adds a second
 * name line only for names outside ASCII.
 */
#include "split/CrcFile.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <limits>
#include <optional>
#include <system_error>

#include <fmt/format.h>

#include "platform/CodePage.h"

namespace vorel {
namespace {

// The whole of text as an unsigned number in base: digits only, no sign, no spaces.
template <typename Number>
std::optional<Number> ParseDigits(std::string_view text, int base) {
    Number value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    // Parsing stops at the first character that is no digit: "12a" gives 12 with stop at the "a",
    // so only reaching end proves the whole text was used.
    if (error != std::errc{} || stop != end) return std::nullopt;
    return value;
}

// A size as the file managers write it: decimal, at most 2^63 - 1 (what a file system holds).
std::optional<std::uint64_t> ParseSize(std::string_view text) {
    const auto size = ParseDigits<std::uint64_t>(text, 10);
    // The 64-bit parse itself accepts up to 2^64 - 1.
    if (!size || *size > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return size;
}

// Eight hexadecimal digits of either case.
std::optional<std::uint32_t> ParseCrc(std::string_view text) {
    // Shorter text such as "1A" would otherwise parse as a number.
    if (text.size() != 8) return std::nullopt;
    return ParseDigits<std::uint32_t>(text, 16);
}

}  // namespace

std::variant<CrcFile, CrcFileError> ParseCrcFile(std::string_view text) {
    CrcFile result;
    bool haveName = false, haveSize = false, haveCrc = false;
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // The line is already counted, so error numbers include empty lines.
        if (line.empty()) continue;

        // Only the first "=" separates: "filename=a=b.bin" gives the name "a=b.bin".
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0) return CrcFileError{number};
        const std::string_view key = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        if (key == "filename") {
            if (haveName || value.empty()) return CrcFileError{number};
            result.fileName = value;
            haveName = true;
        } else if (key == "filenameutf8") {
            // Needs no flag of its own: an empty value is refused, so a filled field means the key
            // came before.
            if (!result.fileNameUtf8.empty() || value.empty()) return CrcFileError{number};
            result.fileNameUtf8 = value;
        } else if (key == "size") {
            const auto size = ParseSize(value);
            if (haveSize || !size) return CrcFileError{number};
            result.size = *size;
            haveSize = true;
        } else if (key == "crc32") {
            const auto crc = ParseCrc(value);
            if (haveCrc || !crc) return CrcFileError{number};
            result.crc32 = *crc;
            haveCrc = true;
        }
    }
    if (!haveName || !haveSize || !haveCrc) return CrcFileError{0};
    return result;
}

std::string FormatCrcFile(std::string_view fileName, std::uint64_t size, std::uint32_t crc32) {
    // Where char is signed, bytes from 0x80 up are negative and would pass as ASCII without the
    // cast.
    const bool ascii = std::all_of(fileName.begin(), fileName.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    // Zero padding keeps the eight digits ParseCrc demands: 0x1A2B becomes "00001A2B".
    if (ascii) return fmt::format("filename={}\r\nsize={}\r\ncrc32={:08X}\r\n", fileName, size, crc32);
    const std::string legacy = ToCodePage932(fileName).value_or(std::string(fileName));
    std::string text = fmt::format("filename={}\r\nfilenameutf8={}\r\n", legacy, fileName);
    text += fmt::format("size={}\r\ncrc32={:08X}\r\n", size, crc32);
    return text;
}

}  // namespace vorel
