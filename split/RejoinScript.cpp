#include "split/RejoinScript.h"

#include <array>
#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Runtime.h"
#include "split/Messages.h"
#include "split/Limits.h"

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

// The code points of UTF-8 text; nullopt for anything else (a stray or missing continuation
// byte, an overlong form, a surrogate, a value above U+10FFFF).
std::optional<std::vector<char32_t>> DecodeUtf8(std::string_view text) {
    std::vector<char32_t> points;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        int more = 0;
        char32_t point = 0;
        char32_t least = 0;
        if (lead < 0x80) {
            point = lead;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1, point = lead & 0x1F, least = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2, point = lead & 0x0F, least = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3, point = lead & 0x07, least = 0x10000;
        } else {
            return std::nullopt;
        }
        if (text.size() - i <= static_cast<std::size_t>(more)) return std::nullopt;
        for (int k = 1; k <= more; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return std::nullopt;
            point = (point << 6) | (next & 0x3F);
        }
        if (point < least || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return std::nullopt;
        points.push_back(point);
        i += static_cast<std::size_t>(more) + 1;
    }
    return points;
}

// The C1 controls: control characters like those below 0x20.
bool IsC1Control(char32_t c) { return c >= 0x80 && c <= 0x9F; }

// Spaces and invisible format characters beyond ASCII: a name holding one is quoted, so that no
// reading of the line can take it for a separator.
bool IsSpaceOrFormat(char32_t c) {
    return c == 0xA0 || c == 0xAD || c == 0x1680 || c == 0x180E || (c >= 0x2000 && c <= 0x200F) ||
           (c >= 0x2028 && c <= 0x202F) || (c >= 0x205F && c <= 0x206F) || c == 0x3000 || c == 0xFEFF;
}

// The code-page lines. The first saves the user's code page: chcp answers with a sentence that
// ends in the number after a colon in every language ("Active code page: 437", "現在のコード
// ページ: 932"), and some languages put a full stop after it ("Aktive Codepage: 850."), hence
// both delimiters; the number keeps its leading space, which chcp ignores. The last line restores
// it and clears the variable; where the first found nothing, "chcp" alone only shows the code page,
// and the output goes to nul.
constexpr std::string_view kSaveCodePage =
    "for /f \"tokens=2 delims=:.\" %%c in ('chcp') do set vorel_codepage=%%c\r\n";
constexpr std::string_view kSwitchTo932 = "chcp 932 >nul\r\n";
constexpr std::string_view kSwitchToUtf8 = "chcp 65001 >nul\r\n";
constexpr std::string_view kRestoreCodePage = "chcp %vorel_codepage% >nul & set vorel_codepage=\r\n";

std::string_view SwitchLine(ScriptCodePage codePage) {
    return codePage == ScriptCodePage::utf8 ? kSwitchToUtf8 : kSwitchTo932;
}

// System text in the script's own text: code page 932 bytes, or UTF-8 as it is. nullopt when
// the text has no such form.
std::optional<std::string> InScriptText(std::string_view text, ScriptCodePage codePage) {
    if (codePage != ScriptCodePage::utf8) return ToCodePage932(text);
    if (!DecodeUtf8(text)) return std::nullopt;
    return std::string(text);
}

// The script's bytes back to system text.
std::optional<std::string> FromScriptText(std::string_view bytes, ScriptCodePage codePage) {
    if (codePage != ScriptCodePage::utf8) return FromCodePage932(bytes);
    if (!DecodeUtf8(bytes)) return std::nullopt;
    return std::string(bytes);
}

// Whether the plain character rules hold for the UTF-8 name: ASCII as in code page 932, every
// other character but the spaces and format characters.
bool IsPlainUtf8(const std::vector<char32_t>& points) {
    for (char32_t c : points) {
        if (c < 0x80 ? !IsAsciiPlain(static_cast<unsigned char>(c)) : IsSpaceOrFormat(c)) return false;
    }
    return true;
}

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

std::string ShownLine(std::string_view line, ScriptCodePage codePage) {
    std::optional<std::string> text = FromScriptText(line, codePage);
    return text ? *text : std::string(line);
}

std::string_view WithoutLineEnd(std::string_view line) { return line.substr(0, line.size() - 2); }

// Which text a script's lines are in, from its code-page lines: UTF-8 where it switches to
// 65001, else code page 932.
ScriptCodePage TextOfScript(const std::vector<std::string_view>& lines) {
    const bool utf8 = lines.size() > 2 && lines[1] == WithoutLineEnd(kSaveCodePage) &&
                      lines[2] == WithoutLineEnd(kSwitchToUtf8);
    return utf8 ? ScriptCodePage::utf8 : ScriptCodePage::cp932;
}

// Whether a line may stand before the copy lines, or after them, in some script of ours.
bool IsFixedLine(std::string_view line) {
    return line == "@echo off" || line.empty() || line.starts_with("REM // -------- ") ||
           line == WithoutLineEnd(kSaveCodePage) || line == WithoutLineEnd(kSwitchTo932) ||
           line == WithoutLineEnd(kSwitchToUtf8) || line == WithoutLineEnd(kRestoreCodePage);
}

}  // namespace

std::string PieceSuffix(int index) {
    std::string digits = "0" + std::to_string(index);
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
    const std::optional<std::vector<char32_t>> points = DecodeUtf8(name);
    if (!points) return {ScriptNameKind::refused, NameFault::notText};
    if (std::any_of(points->begin(), points->end(), IsC1Control))
        return {ScriptNameKind::refused, NameFault::forbiddenCharacter};
    if (name.back() == '.' || name.back() == ' ')
        return {ScriptNameKind::refused, NameFault::endsInDotOrSpace};
    if (IsDeviceName(name)) return {ScriptNameKind::refused, NameFault::deviceName};

    const bool ascii = std::all_of(points->begin(), points->end(), [](char32_t c) { return c < 0x80; });
    std::optional<std::string> cp932 = ToCodePage932(name);
    if (!cp932) {
        return {IsPlainUtf8(*points) ? ScriptNameKind::plain : ScriptNameKind::quoted, NameFault::none,
                ScriptCodePage::utf8};
    }

    bool plain = true;
    const std::string& bytes = *cp932;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        auto c = static_cast<unsigned char>(bytes[i]);
        if (IsLeadByte(c)) {
            // The second byte may look like ASCII (0x5C, 0x7C...); it is part of the character. A
            // command prompt that reads the script in another code page, though, takes 0x7C for
            // a pipe and runs the rest of the name: quoted, it stays part of a name there too.
            if (++i < bytes.size() && bytes[i] == '|') plain = false;
        } else if (c < 0x80 && !IsAsciiPlain(c)) {
            plain = false;
        }
    }
    return {plain ? ScriptNameKind::plain : ScriptNameKind::quoted, NameFault::none,
            ascii ? ScriptCodePage::none : ScriptCodePage::cp932};
}

const char* DescribeNameFault(NameFault fault) {
    switch (fault) {
        case NameFault::none: return nullptr;
        case NameFault::empty: return messages::Tr(messages::kNameEmpty);
        case NameFault::forbiddenCharacter: return messages::Tr(messages::kNameHasForbiddenCharacter);
        case NameFault::endsInDotOrSpace: return messages::Tr(messages::kNameEndsInDotOrSpace);
        case NameFault::deviceName: return messages::Tr(messages::kNameIsDevice);
        case NameFault::notText: return messages::Tr(messages::kNameNotText);
    }
    return nullptr;
}

std::size_t CodePageLinesLength(ScriptCodePage codePage) {
    if (codePage == ScriptCodePage::none) return 0;
    return kSaveCodePage.size() + SwitchLine(codePage).size() + kRestoreCodePage.size();
}

namespace {

// The script of pieceCount pieces of title + ext, the piece of index named by pieceName from the
// title and the whole name in the script's text (%% doubled where quoted).
template <typename PieceNameOf>
std::optional<std::string> BuildScript(std::string_view title, std::string_view ext, int pieceCount,
                                       PieceNameOf pieceName) {
    ScriptNameClass kind = ClassifyScriptName(title, ext);
    if (kind.kind == ScriptNameKind::refused) return std::nullopt;
    const ScriptCodePage codePage = kind.codePage;

    // The fixed texts are ours and always convert; the name converts, or it was refused.
    const std::string header = *InScriptText(" ファイルを復元するためのバッチファイル\r\n\r\n", codePage);
    const std::string footer = *InScriptText("\r\nREM // -------- 終了\r\n", codePage);
    std::string t = *InScriptText(title, codePage);
    std::string n = *InScriptText(std::string(title) + std::string(ext), codePage);
    const bool quoted = kind.kind == ScriptNameKind::quoted;

    std::string openQuote, closeQuote;
    if (quoted) {
        t = DoublePercent(t);
        n = DoublePercent(n);
        openQuote = closeQuote = "\"";
    }
    auto operand = [&](const std::string& text) { return openQuote + text + closeQuote; };

    std::string script;
    script.reserve(200 + static_cast<std::size_t>(pieceCount) * (24 + t.size() + n.size()));
    script += "@echo off\r\n";
    if (codePage != ScriptCodePage::none) {
        script += kSaveCodePage;
        script += SwitchLine(codePage);
    }
    script += "REM // -------- \"";
    script += n;
    script += "\"";
    script += header;
    // Under "cmd /v:on" a ! would be expanded even inside quotes; only such names need this.
    if (quoted && n.find('!') != std::string::npos) script += "setlocal DisableDelayedExpansion\r\n";
    script += "copy /b " + operand(pieceName(t, n, 0)) + " " + operand(n) + "\r\n";
    for (int i = 1; i < pieceCount; ++i)
        script += "copy /b " + operand(n) + "+" + operand(pieceName(t, n, i)) + "\r\n";
    if (codePage != ScriptCodePage::none) script += kRestoreCodePage;
    script += footer;
    return script;
}

}  // namespace

std::optional<std::string> BuildRejoinScript(std::string_view title, std::string_view ext,
                                             int pieceCount) {
    if (pieceCount < 1 || pieceCount > kMaxPieces) return std::nullopt;
    return BuildScript(title, ext, pieceCount,
                       [](const std::string& t, const std::string&, int index) { return PieceName(t, index); });
}

std::optional<std::string> BuildNumberedRejoinScript(std::string_view title, std::string_view ext,
                                                     int pieceCount) {
    if (pieceCount < 1 || pieceCount > kMaxNumberedPieces) return std::nullopt;
    return BuildScript(title, ext, pieceCount, [](const std::string&, const std::string& n, int index) {
        return n + NumberedSuffix(index + 1);
    });
}

std::string NumberedSuffix(int number) {
    std::string digits = "00" + std::to_string(number);
    return "." + digits.substr(std::min<std::size_t>(2, digits.size() - 3));
}

bool BeginsLikeRejoinScript(std::string_view text) {
    constexpr std::string_view first = "@echo off\r\n";
    constexpr std::string_view start = "REM // -------- \"";
    if (!text.starts_with(first)) return false;
    text.remove_prefix(first.size());
    ScriptCodePage codePage = ScriptCodePage::none;
    if (text.starts_with(kSaveCodePage)) {
        text.remove_prefix(kSaveCodePage.size());
        if (text.starts_with(kSwitchTo932)) {
            codePage = ScriptCodePage::cp932;
        } else if (text.starts_with(kSwitchToUtf8)) {
            codePage = ScriptCodePage::utf8;
        } else {
            return false;
        }
        text.remove_prefix(SwitchLine(codePage).size());
    }
    const std::string lineEnd = "\" " + *InScriptText("ファイルを復元するためのバッチファイル", codePage) + "\r\n";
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
    const ScriptCodePage text = TextOfScript(lines);
    auto errorAt = [&](std::size_t index) {
        return RejoinScriptError{index + 1, index < lines.size() ? ShownLine(lines[index], text) : ""};
    };
    if (first == lines.size()) {
        // No copy line: the first line that could not stand in any of our scripts.
        std::size_t odd = 0;
        while (odd < lines.size() && IsFixedLine(lines[odd])) ++odd;
        return errorAt(odd);
    }

    const std::string_view copy = lines[first];
    std::size_t end = 0;
    const auto piece = ReadOperand(copy, kCopy.size(), &end);
    if (!piece || end >= copy.size() || copy[end] != ' ') return errorAt(first);
    const auto name = ReadOperand(copy, end + 1, &end);
    if (!name || end != copy.size()) return errorAt(first);
    const auto pieceText = FromScriptText(*piece, text);
    const auto nameText = FromScriptText(*name, text);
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
