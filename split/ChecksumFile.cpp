/*
 * Converts between digest-and-name lists and checksum text, writing and reading the same escapes.
 * Parsing cuts the text at line feeds and checks each line on its own; the first bad one ends the
 * parse, and the lines read before it are dropped.
 */
#include "split/ChecksumFile.h"

#include <optional>

namespace vorel {
namespace {

std::optional<ChecksumLine> ParseLine(std::string_view line) {
    // A carriage return here belongs to the line end: one inside a name is written as an escape.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const bool escaped = !line.empty() && line.front() == '\\';
    if (escaped) line.remove_prefix(1);
    constexpr std::size_t kHexLength = 64;
    // 64 digits, two separators and at least one name character make 67, so this length check also
    // keeps the indexing below in range.
    if (line.size() < kHexLength + 3 || line[kHexLength] != ' ') return std::nullopt;
    if (line[kHexLength + 1] != ' ' && line[kHexLength + 1] != '*') return std::nullopt;

    ChecksumLine parsed;
    if (!FromHex(line.substr(0, kHexLength), parsed.digest)) return std::nullopt;
    const std::string_view name = line.substr(kHexLength + 2);
    if (!escaped) {
        parsed.name = name;
        return parsed;
    }
    for (std::size_t i = 0; i < name.size(); ++i) {
        if (name[i] != '\\') {
            parsed.name += name[i];
            continue;
        }
        // Steps onto the character after the backslash; a name ending in a lone backslash is
        // refused.
        if (++i >= name.size()) return std::nullopt;
        if (name[i] == '\\') {
            parsed.name += '\\';
        } else if (name[i] == 'n') {
            parsed.name += '\n';
        } else if (name[i] == 'r') {
            parsed.name += '\r';
        } else {
            return std::nullopt;
        }
    }
    return parsed;
}

}  // namespace

std::string FormatChecksumFile(const std::vector<ChecksumLine>& lines) {
    std::string text;
    for (const ChecksumLine& line : lines) {
        // Left raw, a line feed would cut the entry in two and a final carriage return would be
        // stripped on reading.
        const bool escaped = line.name.find_first_of("\\\n\r") != std::string::npos;
        if (escaped) text += '\\';
        text += ToHex(line.digest);
        text += "  ";
        if (!escaped) {
            text += line.name;
        } else {
            for (char c : line.name) {
                if (c == '\\') text += "\\\\";
                else if (c == '\n') text += "\\n";
                else if (c == '\r') text += "\\r";
                else text += c;
            }
        }
        text += '\n';
    }
    return text;
}

std::variant<std::vector<ChecksumLine>, ChecksumFileError> ParseChecksumFile(std::string_view text) {
    std::vector<ChecksumLine> lines;
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        // Without a last line feed, end is npos and end + 1 would wrap to 0, removing nothing and
        // looping forever.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        std::optional<ChecksumLine> parsed = ParseLine(line);
        if (!parsed) return ChecksumFileError{number};
        lines.push_back(std::move(*parsed));
    }
    if (lines.empty()) return ChecksumFileError{1};
    return lines;
}

}  // namespace vorel
