#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Digest.h"

// NAME.sha256 beside the pieces: one line per piece and the source's last, in the form the usual
// checksum tools read back ("sha256sum -c", "shasum -a 256 -c").
namespace vorel {

struct ChecksumLine {
    Sha256Digest digest{};
    std::string name;  // a bare file name in the system's encoding

    friend bool operator==(const ChecksumLine&, const ChecksumLine&) = default;
};

// Lower-case hex, two spaces, the name, LF: one line each, in order. A name with a backslash, a
// line feed or a carriage return takes the escaped form sha256sum writes for it: "\" in front of
// the line, and "\\", "\n" and "\r" inside the name.
std::string FormatChecksumFile(const std::vector<ChecksumLine>& lines);

// Why a checksum file cannot be read: the 1-based number of the first bad line.
struct ChecksumFileError {
    std::size_t lineNumber = 0;
};

// Reads the lines of a checksum file: "HEX  NAME" or "HEX *NAME" (64 hex digits of either case),
// also in the escaped form the tools write for names with a backslash or a line break ("\" in
// front, "\\", "\n" and "\r" inside the name); LF or CR LF line ends, the last one optional. Anything
// else, an empty name among them, is an error; so is a file without any line.
std::variant<std::vector<ChecksumLine>, ChecksumFileError> ParseChecksumFile(std::string_view text);

}  // namespace vorel
