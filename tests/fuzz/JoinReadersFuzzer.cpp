// Feeds arbitrary bytes to the three readers of the join. Whatever they accept must be exactly
// what this program would write: a rejoin script that the builder writes again byte for byte
// (line ends aside) for the names it gives back, a checksum file whose lines read back the same
// once written, a .crc with a name. Nothing may crash, read out of bounds or hang.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "split/ChecksumFile.h"
#include "split/CrcFile.h"
#include "split/RejoinScript.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

std::string WithoutCarriageReturns(std::string_view text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

void CheckRejoinScript(std::string_view input) {
    const auto read = vorel::ReadRejoinScript(input);
    if (const auto* error = std::get_if<vorel::RejoinScriptError>(&read)) {
        Require(error->lineNumber >= 1);
        return;
    }
    const auto& contents = std::get<vorel::RejoinScriptContents>(read);
    const auto script = vorel::BuildRejoinScript(contents.title, contents.ext, contents.pieceCount);
    Require(script.has_value());
    // Line ends may have been changed on the way; a lone CR inside a line may not.
    std::string input_lf = WithoutCarriageReturns(input);
    if (!input_lf.empty() && input_lf.back() != '\n') input_lf += '\n';
    Require(WithoutCarriageReturns(*script) == input_lf);
}

void CheckChecksumFile(std::string_view input) {
    const auto read = vorel::ParseChecksumFile(input);
    if (const auto* error = std::get_if<vorel::ChecksumFileError>(&read)) {
        Require(error->lineNumber >= 1);
        return;
    }
    const auto& lines = std::get<std::vector<vorel::ChecksumLine>>(read);
    Require(!lines.empty());
    std::vector<vorel::ChecksumLine> writable;
    for (const auto& line : lines) {
        Require(!line.name.empty());
        if (line.name.find_first_of("\\\n\r") == std::string::npos) writable.push_back(line);
    }
    if (writable.empty()) return;
    const auto again = vorel::ParseChecksumFile(vorel::FormatChecksumFile(writable));
    Require(std::holds_alternative<std::vector<vorel::ChecksumLine>>(again));
    Require(std::get<std::vector<vorel::ChecksumLine>>(again) == writable);
}

void CheckCrcFile(std::string_view input) {
    const auto read = vorel::ParseCrcFile(input);
    if (const auto* crc = std::get_if<vorel::CrcFile>(&read)) {
        Require(!crc->fileName.empty());
        Require(crc->size <= static_cast<std::uint64_t>(INT64_MAX));
    }
}

}  // namespace

// The first byte picks the reader, the rest is its input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string_view input(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
        case 0: CheckRejoinScript(input); break;
        case 1: CheckChecksumFile(input); break;
        case 2: CheckCrcFile(input); break;
    }
    return 0;
}
