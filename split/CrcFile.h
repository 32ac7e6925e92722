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
    // After "filenameutf8=", where the writer gave one: the name in UTF-8 when "filename=" is in
    // its system's code page. Empty when there was none.
    std::string fileNameUtf8;
};

struct CrcFileError {
    std::size_t lineNumber = 0;  // 1-based; 0: a required line is missing
};

// Reads "filename=NAME", "size=DECIMAL" (at most 2^63 - 1) and "crc32=XXXXXXXX" (eight hex
// digits of either case), each exactly once and in any order, and "filenameutf8=NAME" at most
// once; LF or CR LF line ends; empty lines and lines of other keys ("key=value") are passed
// over. Anything else is an error.
std::variant<CrcFile, CrcFileError> ParseCrcFile(std::string_view text);

// The name the restored file gets: filenameutf8= where there is one, else filename=.
inline const std::string& RestoredName(const CrcFile& crc) {
    return crc.fileNameUtf8.empty() ? crc.fileName : crc.fileNameUtf8;
}

// The file managers' NAME.crc of a file named fileName (UTF-8): "filename=", "size=" and
// "crc32=" with eight upper-case hex digits, CR LF line ends, and "filenameutf8=" after the
// first line when the name is not ASCII. "filename=" then holds the name in code page 932, as the
// rejoin script does, or the same UTF-8 bytes where code page 932 lacks a character of it.
std::string FormatCrcFile(std::string_view fileName, std::uint64_t size, std::uint32_t crc32);

}  // namespace vorel
