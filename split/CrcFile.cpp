#include "split/CrcFile.h"

#include <limits>
#include <optional>

namespace vorel {
namespace {

std::optional<std::uint64_t> ParseDecimal(std::string_view text) {
    if (text.empty()) return std::nullopt;
    constexpr std::uint64_t kMax = std::numeric_limits<std::int64_t>::max();
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (kMax - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

std::optional<std::uint32_t> ParseCrc(std::string_view text) {
    if (text.size() != 8) return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        int digit = -1;
        if (c >= '0' && c <= '9') digit = c - '0';
        if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        if (digit < 0) return std::nullopt;
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return value;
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
        if (line.empty()) continue;

        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos || eq == 0) return CrcFileError{number};
        const std::string_view key = line.substr(0, eq);
        const std::string_view value = line.substr(eq + 1);
        if (key == "filename") {
            if (haveName || value.empty()) return CrcFileError{number};
            result.fileName = value;
            haveName = true;
        } else if (key == "size") {
            const auto size = ParseDecimal(value);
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

}  // namespace vorel
