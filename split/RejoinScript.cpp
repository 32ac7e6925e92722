#include "split/RejoinScript.h"

#include <array>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Runtime.h"
#include "split/Messages.h"
#include "split/SplitJob.h"

namespace vorel {
namespace {

bool IsAsciiPlain(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
    switch (c) {
        case '.': case '_': case '-': case '#': case '$': case '@': case '~':
            return true;
        default:
            return false;
    }
}

// Characters no Windows file name may hold; a double quote would also end our quoting.
bool IsAsciiForbidden(unsigned char c) {
    if (c < 0x20 || c == 0x7F) return true;
    switch (c) {
        case '"': case '*': case '?': case ':': case '<': case '>': case '|': case '\\':
            return true;
        default:
            return false;
    }
}

bool IsLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }
bool IsHalfWidthKatakana(unsigned char c) { return c >= 0xA1 && c <= 0xDF; }

// Windows reads these as devices whatever extension follows, and ignores trailing spaces
// before the first dot.
bool IsDeviceName(std::string_view name) {
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
    static constexpr std::array<std::string_view, 6> fixed = {"CON", "PRN", "AUX", "NUL", "CONIN$",
                                                              "CONOUT$"};
    for (auto device : fixed)
        if (crt::EqualsIgnoringAsciiCase(base, device)) return true;
    return base.size() == 4 &&
           (crt::EqualsIgnoringAsciiCase(base.substr(0, 3), "COM") ||
            crt::EqualsIgnoringAsciiCase(base.substr(0, 3), "LPT")) &&
           base[3] >= '1' && base[3] <= '9';
}

// Every % becomes %%: the command prompt expands % even inside double quotes. 0x25 is never the
// second byte of a CP932 character, so a byte-wise replace is safe.
std::string DoublePercent(std::string_view cp932) {
    std::string out;
    out.reserve(cp932.size());
    for (char c : cp932) {
        out += c;
        if (c == '%') out += '%';
    }
    return out;
}

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
    }
    return lines;
}

// One operand of a copy line from position i: a quoted one with %% undone, or a bare word. The
// position behind it goes to *end; nullopt when the operand is not one we write.
std::optional<std::string> ReadOperand(std::string_view line, std::size_t i, std::size_t* end) {
    if (i >= line.size()) return std::nullopt;
    std::string text;
    if (line[i] != '"') {
        const std::size_t stop = line.find_first_of(" +", i);
        *end = stop == std::string_view::npos ? line.size() : stop;
        if (*end == i) return std::nullopt;
        return std::string(line.substr(i, *end - i));
    }
    for (++i; i < line.size() && line[i] != '"'; ++i) {
        if (line[i] == '%') {
            if (i + 1 >= line.size() || line[i + 1] != '%') return std::nullopt;
            ++i;
        }
        text += line[i];
    }
    if (i >= line.size()) return std::nullopt;
    *end = i + 1;
    return text;
}

std::string ShownLine(std::string_view line) {
    std::optional<std::string> text = FromCodePage932(line);
    return text ? *text : std::string(line);
}

}  // namespace

std::string PieceSuffix(int index) {
    std::string digits = "0" + crt::_itoa(index, 10);
    return digits.substr(digits.size() - 2);
}

std::string PieceName(std::string_view title, int index) {
    return std::string(title) + ".c" + PieceSuffix(index);
}

std::optional<int> PieceIndexOf(std::string_view ext) {
    if (ext.size() != 4 || ext[0] != '.' || (ext[1] != 'c' && ext[1] != 'C')) return std::nullopt;
    if (ext[2] < '0' || ext[2] > '9' || ext[3] < '0' || ext[3] > '9') return std::nullopt;
    return (ext[2] - '0') * 10 + (ext[3] - '0');
}

ScriptNameClass ClassifyScriptName(std::string_view title, std::string_view ext) {
    std::string name = std::string(title) + std::string(ext);
    if (name.empty()) return {ScriptNameKind::refused, NameFault::empty};
    // In UTF-8 a byte below 0x80 is always an ASCII character of its own.
    for (unsigned char c : name)
        if (IsAsciiForbidden(c)) return {ScriptNameKind::refused, NameFault::forbiddenCharacter};
    std::optional<std::string> cp932 = ToCodePage932(name);
    if (!cp932) return {ScriptNameKind::refused, NameFault::notInCodePage932};
    if (name.back() == '.' || name.back() == ' ')
        return {ScriptNameKind::refused, NameFault::endsInDotOrSpace};
    if (IsDeviceName(name)) return {ScriptNameKind::refused, NameFault::deviceName};

    bool plain = true;
    const std::string& bytes = *cp932;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (IsLeadByte(c)) {
            if (i + 1 >= bytes.size()) return {ScriptNameKind::refused, NameFault::notInCodePage932};
            ++i;  // the second byte may look like ASCII (0x5C, 0x7C...); it is part of the character
        } else if (c >= 0x80) {
            if (!IsHalfWidthKatakana(c)) return {ScriptNameKind::refused, NameFault::notInCodePage932};
        } else if (!IsAsciiPlain(c)) {
            plain = false;
        }
    }
    return {plain ? ScriptNameKind::plain : ScriptNameKind::quoted, NameFault::none};
}

const char* DescribeNameFault(NameFault fault) {
    switch (fault) {
        case NameFault::none: return nullptr;
        case NameFault::empty: return messages::kNameEmpty;
        case NameFault::forbiddenCharacter: return messages::kNameHasForbiddenCharacter;
        case NameFault::endsInDotOrSpace: return messages::kNameEndsInDotOrSpace;
        case NameFault::deviceName: return messages::kNameIsDevice;
        case NameFault::notInCodePage932: return messages::kNameNotInCodePage932;
    }
    return nullptr;
}

std::optional<std::string> BuildRejoinScript(std::string_view title, std::string_view ext,
                                             int pieceCount) {
    if (pieceCount < 2 || pieceCount > kMaxPieces) return std::nullopt;
    ScriptNameClass kind = ClassifyScriptName(title, ext);
    if (kind.kind == ScriptNameKind::refused) return std::nullopt;

    // The fixed texts are ours and always convert.
    static const std::string header = *ToCodePage932(" ファイルを復元するためのバッチファイル\r\n\r\n");
    static const std::string footer = *ToCodePage932("\r\nREM // -------- 終了\r\n");

    std::string t = *ToCodePage932(title);
    std::string n = *ToCodePage932(std::string(title) + std::string(ext));
    const bool quoted = kind.kind == ScriptNameKind::quoted;

    // The name in the header line, and each operand of the copy lines.
    std::string headerName = n;
    std::string openQuote, closeQuote;
    if (quoted) {
        t = DoublePercent(t);
        n = DoublePercent(n);
        headerName = n;
        openQuote = closeQuote = "\"";
    }
    auto operand = [&](const std::string& text) { return openQuote + text + closeQuote; };

    std::string script;
    script.reserve(200 + static_cast<std::size_t>(pieceCount) * (24 + t.size() + n.size()));
    script += "@echo off\r\nREM // -------- \"";
    script += headerName;
    script += "\"";
    script += header;
    // Under "cmd /v:on" a ! would be expanded even inside quotes; only such names need this.
    if (quoted && n.find('!') != std::string::npos) script += "setlocal DisableDelayedExpansion\r\n";
    script += "copy /b " + operand(PieceName(t, 0)) + " " + operand(n) + "\r\n";
    for (int i = 1; i < pieceCount; ++i)
        script += "copy /b " + operand(n) + "+" + operand(PieceName(t, i)) + "\r\n";
    script += footer;
    return script;
}

bool BeginsLikeRejoinScript(std::string_view text) {
    static const std::string lineEnd = "\" " + *ToCodePage932("ファイルを復元するためのバッチファイル") + "\r\n";
    constexpr std::string_view start = "@echo off\r\nREM // -------- \"";
    if (!text.starts_with(start)) return false;
    const auto end = text.find("\r\n", start.size());
    if (end == std::string_view::npos) return false;
    const std::string_view rest = text.substr(start.size(), end + 2 - start.size());
    return rest.size() > lineEnd.size() && rest.ends_with(lineEnd);
}

}  // namespace vorel

namespace vorel {

std::variant<RejoinScriptContents, RejoinScriptError> ReadRejoinScript(std::string_view script) {
    const std::vector<std::string_view> lines = SplitLines(script);
    constexpr std::string_view kCopy = "copy /b ";

    // The names come from the first copy line; the script is then built again from them.
    std::size_t first = 0;
    while (first < lines.size() && !lines[first].starts_with(kCopy)) ++first;
    int copyLines = 0;
    for (std::string_view line : lines)
        if (line.starts_with(kCopy)) ++copyLines;
    auto errorAt = [&](std::size_t index) {
        return RejoinScriptError{index + 1, index < lines.size() ? ShownLine(lines[index]) : ""};
    };
    if (first == lines.size()) {
        // No copy line: the first line that could not stand in any of our scripts.
        std::size_t odd = 0;
        while (odd < lines.size() && (lines[odd] == "@echo off" || lines[odd].empty() ||
                                      lines[odd].starts_with("REM // -------- ")))
            ++odd;
        return errorAt(odd);
    }

    const std::string_view copy = lines[first];
    std::size_t end = 0;
    const auto piece = ReadOperand(copy, kCopy.size(), &end);
    if (!piece || end >= copy.size() || copy[end] != ' ') return errorAt(first);
    const auto name = ReadOperand(copy, end + 1, &end);
    if (!name || end != copy.size()) return errorAt(first);
    const auto pieceText = FromCodePage932(*piece);
    const auto nameText = FromCodePage932(*name);
    if (!pieceText || !nameText || !pieceText->ends_with(".c00")) return errorAt(first);

    RejoinScriptContents contents;
    contents.title = pieceText->substr(0, pieceText->size() - 4);
    if (!nameText->starts_with(contents.title)) return errorAt(first);
    contents.ext = nameText->substr(contents.title.size());
    contents.pieceCount = copyLines;

    const auto expected = BuildRejoinScript(contents.title, contents.ext, contents.pieceCount);
    if (!expected) return errorAt(first);
    const std::vector<std::string_view> wanted = SplitLines(*expected);
    for (std::size_t i = 0; i < std::max(lines.size(), wanted.size()); ++i) {
        if (i >= lines.size() || i >= wanted.size() || lines[i] != wanted[i]) return errorAt(i);
    }
    return contents;
}

}  // namespace vorel
