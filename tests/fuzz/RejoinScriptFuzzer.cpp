// Feeds arbitrary paths and piece counts to path decomposition and the rejoin script builder.
// A refused name must give no script; every script must be valid text in the code page it
// switches to (code page 932 when it does not switch, UTF-8 after "chcp 65001") made of CR LF
// lines, in which the copy lines hold nothing but "copy /b " and operands that the command
// prompt reads as names: plain ones bare, the others in double quotes with every % doubled. Every
// script is one that a later split recognises as its own.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Runtime.h"
#include "split/RejoinScript.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find("\r\n", start);
        if (end == std::string::npos) {
            Require(start == text.size());  // the last line ends with CR LF too
            return lines;
        }
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
}

bool IsOperator(char c) {
    return c == '&' || c == '|' || c == '<' || c == '>' || c == '^' || c == '(' || c == ')' ||
           c == '%' || c == '"' || c == '*' || c == '?' || c == ',' || c == ';' || c == '=';
}

// One operand of a copy line, from position i; returns the position behind it.
std::size_t Operand(std::string_view line, std::size_t i, bool plain) {
    Require(i < line.size());
    if (line[i] != '"') {
        Require(plain);
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '+') {
            Require(!IsOperator(line[i]));
            ++i;
        }
        Require(i > start);
        return i;
    }
    ++i;
    while (i < line.size() && line[i] != '"') {
        if (line[i] == '%') {
            Require(i + 1 < line.size() && line[i + 1] == '%');  // every % doubled
            ++i;
        }
        ++i;
    }
    Require(i < line.size());  // the closing quote
    return i + 1;
}

void CheckCopyLine(std::string_view line, bool plain) {
    constexpr std::string_view kCopy = "copy /b ";
    Require(line.substr(0, kCopy.size()) == kCopy);
    std::size_t i = Operand(line, kCopy.size(), plain);
    Require(i < line.size() && (line[i] == ' ' || line[i] == '+'));
    i = Operand(line, i + 1, plain);
    Require(i == line.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int pieceCount = 2 + data[0] % 99;
    const std::string path(reinterpret_cast<const char*>(data) + 1, size - 1);
    // The same bytes as an existing script of that name: told ours or not, without a crash.
    (void)vorel::BeginsLikeRejoinScript(path);

    std::string dir, title, ext;
    vorel::crt::_splitpath(path, nullptr, &dir, &title, &ext);
    Require(dir + title + ext == path);

    const auto kind = vorel::ClassifyScriptName(title, ext);
    const auto script = vorel::BuildRejoinScript(title, ext, pieceCount);
    if (kind.kind == vorel::ScriptNameKind::refused) {
        Require(!script.has_value());
        Require(kind.fault != vorel::NameFault::none);
        return 0;
    }
    Require(script.has_value());
    Require(vorel::BeginsLikeRejoinScript(*script));  // replaced later without a question
    const bool plain = kind.kind == vorel::ScriptNameKind::plain;

    const bool utf8 = kind.codePage == vorel::ScriptCodePage::utf8;
    const auto text = utf8 ? std::optional<std::string>(*script) : vorel::FromCodePage932(*script);
    Require(text.has_value());
    // Only a name outside ASCII switches, and only a name outside code page 932 needs UTF-8.
    bool ascii = true;
    for (unsigned char c : title + ext) ascii = ascii && c < 0x80;
    Require(ascii == (kind.codePage == vorel::ScriptCodePage::none));
    Require(utf8 == !vorel::ToCodePage932(title + ext).has_value());
    for (unsigned char c : *text) Require(c >= 0x20 || c == '\r' || c == '\n');

    const auto lines = Lines(*text);
    Require(lines.size() >= static_cast<std::size_t>(pieceCount) + 5);
    Require(lines.front() == "@echo off");
    if (!ascii) {
        Require(lines[2] == (utf8 ? "chcp 65001 >nul" : "chcp 932 >nul"));
        Require(lines[lines.size() - 3].rfind("chcp %vorel_codepage% >nul", 0) == 0);
    }
    Require(lines.back() == "REM // -------- 終了");
    Require(lines[lines.size() - 2].empty());

    int copyLines = 0;
    for (const auto& line : lines) {
        if (line.rfind("copy ", 0) == 0) {
            CheckCopyLine(line, plain);
            ++copyLines;
        }
    }
    Require(copyLines == pieceCount);

    if (plain) {
        const auto n = utf8 ? (title + ext).size() : vorel::ToCodePage932(title + ext)->size();
        const auto t = utf8 ? title.size() : vorel::ToCodePage932(title)->size();
        const std::size_t fixed = utf8 ? 117 : 96;
        Require(script->size() == fixed + n + static_cast<std::size_t>(pieceCount) * (15 + t + n) +
                                      vorel::CodePageLinesLength(kind.codePage));
    }
    return 0;
}
