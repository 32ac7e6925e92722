#pragma once
#include <cstdint>
#include <filesystem>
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

// The lenient conversion of a number typed or stored as text: leading white space, an optional
// sign, decimal digits up to the first other character; no digits give 0. outOfRange says the
// digits went beyond std::int64_t, in which case value is saturated to INT64_MIN or INT64_MAX.
struct LenientNumber64 {
    std::int64_t value = 0;
    bool outOfRange = false;
};
LenientNumber64 ParseLenient64(std::string_view text);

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

// path for the standard library's file-system functions, and back: UTF-8 on Windows, the bytes as
// they are on POSIX. ToPath throws std::filesystem::filesystem_error where a Windows path is no
// UTF-8, FromPath where a Windows name is no UTF-16.
std::filesystem::path ToPath(std::string_view path);
std::string FromPath(const std::filesystem::path& path);

// name as the program shows and opens it when it was given relative to the folder dir: dir, then
// name without its leading "." steps; an absolute name (IsAbsolutePath), an empty one or an
// empty dir give name as it is. ".." steps stay, since a link may lead elsewhere. Looks at the text only.
std::string FullPath(const std::string& name, const std::string& dir);

// Whether the system refuses c in a file name, beside the separators and control characters:
// on Windows < > : " | ? * (a ':' would even name a stream of another file); none on POSIX.
bool ForbiddenInName(char c);

// The home folder the user database gives the account the program runs as; empty where it
// gives none, and on Windows.
std::string HomeFromUserDatabase();

// Whether the system can hold a file named path: the whole within its path limit and every
// component within its file-name limit. Looks at the text only.
bool PathFits(const std::string& path);

// At the start of a program: opens the null device on each of standard input, output and error
// that is closed, so that no file the program opens takes one of their places and receives its
// messages or its progress. Where the system opens files apart from the standard streams (Windows
// hands out handles, not the lowest free number), there is nothing to do.
void OpenClosedStandardStreams() noexcept;

}  // namespace vorel::crt
