#include "split/RejoinScript.h"

#include <array>
#include <cstdint>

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

}  // namespace

std::string PieceSuffix(int index) {
    std::string digits = "0" + crt::_itoa(index, 10);
    return digits.substr(digits.size() - 2);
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
    script += "copy /b " + operand(t + ".c00") + " " + operand(n) + "\r\n";
    for (int i = 1; i < pieceCount; ++i)
        script += "copy /b " + operand(n) + "+" + operand(t + ".c" + PieceSuffix(i)) + "\r\n";
    script += footer;
    return script;
}

}  // namespace vorel
