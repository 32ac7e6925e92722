#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Our versions of the run-time library functions the program calls. They live in a namespace of
// their own: the bare names belong to the C library.
namespace vorel::crt {

// Splits path into drive, directory (with its trailing separator), file name without extension,
// and extension (with its dot). Any output may be null. On POSIX the drive is always empty and
// only '/' separates directories; components have no length limit.
void _splitpath(const std::string& path, std::string* drive, std::string* dir, std::string* fname,
                std::string* ext);

// value in the given radix (2 to 36); a minus sign only in radix 10, as the run-time library does.
std::string _itoa(int value, int radix = 10);
// The same for a 64-bit value.
std::string _i64toa(std::int64_t value, int radix = 10);

// The lenient conversion: leading white space, an optional sign, decimal digits up to the first
// other character; no digits give 0. outOfRange says the digits went beyond int, in which case
// value is saturated to INT_MIN or INT_MAX. Never undefined behaviour.
struct LenientNumber {
    int value = 0;
    bool outOfRange = false;
};
LenientNumber ParseLenient(std::string_view text);
inline int atoi(std::string_view text) { return ParseLenient(text).value; }

// The same conversion into 64 bits: outOfRange when the digits go beyond std::int64_t.
struct LenientNumber64 {
    std::int64_t value = 0;
    bool outOfRange = false;
};
LenientNumber64 ParseLenient64(std::string_view text);
inline std::int64_t _atoi64(std::string_view text) { return ParseLenient64(text).value; }

// The process's current directory, of any length; empty when it cannot be read.
std::string _getcwd();
// Makes path the current directory: 0 on success, -1 on failure.
int _chdir(const std::string& path);
// Creates the folder path, readable only by its owner where the system has such bits: 0 on
// success, -1 on failure (one that exists already included).
int _mkdir(const std::string& path);

// Whether a and b are the same text when ASCII letters are compared without regard to case;
// every other byte must match exactly (so a multibyte character is never folded).
constexpr bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}
// Whether path must not be joined to another directory: it starts with '/' on POSIX; on Windows
// with a drive ("C:") or a separator.
bool IsAbsolutePath(std::string_view path);
// Whether c separates directories: '/' on POSIX, '\\' and '/' on Windows.
bool IsPathSeparator(char c);
// The separator this system writes between a directory and a name.
char PathSeparator();

// Whether the system can hold a file named path: the whole within its path limit and every
// component within its file-name limit. Looks at the text only.
bool PathFits(const std::string& path);

}  // namespace vorel::crt
