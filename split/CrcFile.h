#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

// NAME.crc, which other splitters write beside NAME.001, NAME.002, ...: the restored file's name,
// size and CRC-32.
namespace vorel {

struct CrcFile {
    std::string fileName;     // as written after "filename=", not yet checked as a name
    std::uint64_t size = 0;   // bytes
    std::uint32_t crc32 = 0;
};

struct CrcFileError {
    std::size_t lineNumber = 0;  // 1-based; 0: a required line is missing
};

// Reads "filename=NAME", "size=DECIMAL" (at most 2^63 - 1) and "crc32=XXXXXXXX" (eight hex
// digits of either case), each exactly once and in any order; LF or CR LF line ends; empty lines
// and lines of other keys ("key=value") are passed over. Anything else is an error.
std::variant<CrcFile, CrcFileError> ParseCrcFile(std::string_view text);

}  // namespace vorel
