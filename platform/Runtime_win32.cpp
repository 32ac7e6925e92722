/*
 * Implements the same helpers on the wide-character Windows API. UTF-8 paths go through
 * win32::Widen before a system call or a length check, and a path it cannot convert counts as a
 * failure. Text from the system returns through win32::Narrow.
 */
#include <string>
#include <vector>

#include "platform/Runtime.h"
#include "platform/win32/Text.h"
#include <windows.h>

namespace vorel::crt {
namespace {

bool IsDriveLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool HasDrive(std::string_view path) {
    return path.size() >= 2 && IsDriveLetter(path[0]) && path[1] == ':';
}

// The longest path the system takes with the "\\?\" prefix, in UTF-16 units, and the longest
// name of one directory entry.
constexpr std::size_t kMaxPathUnits = 32'767 - 4;
constexpr std::size_t kMaxNameUnits = 255;

}  // namespace

void _splitpath(const std::string& path, std::string* drive, std::string* dir, std::string* fname,
                std::string* ext) {
    // Paths are UTF-8 here, where neither separator nor ':' nor '.' occurs inside a character.
    const std::size_t driveEnd = HasDrive(path) ? 2 : 0;
    // Starting after the drive makes "C:a.txt" split into "C:", an empty dir, "a" and ".txt".
    std::size_t nameStart = driveEnd;
    for (std::size_t i = driveEnd; i < path.size(); ++i)
        if (IsPathSeparator(path[i])) nameStart = i + 1;
    const auto dot = path.rfind('.');
    // The last dot counts only inside the name: "C:\a.d\file" has no extension, and "b.tar.gz" has
    // ".gz".
    const std::size_t extStart = dot == std::string::npos || dot < nameStart ? path.size() : dot;

    if (drive) drive->assign(path, 0, driveEnd);
    if (dir) dir->assign(path, driveEnd, nameStart - driveEnd);
    if (fname) fname->assign(path, nameStart, extStart - nameStart);
    if (ext) ext->assign(path, extStart, std::string::npos);
}

std::string _getcwd() {
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetCurrentDirectoryW(static_cast<DWORD>(buffer.size()), buffer.data());
        if (length == 0) return {};
        // On success the length leaves out the terminating zero, so it is below the buffer size;
        // otherwise it is the size needed, zero included.
        if (length < buffer.size()) return win32::Narrow(std::wstring_view(buffer.data(), length));
        // The loop asks again after growing, since the directory may have changed to a longer one
        // between the calls.
        buffer.resize(length + 1);
    }
}

int _chdir(const std::string& path) {
    const auto wide = win32::Widen(path);
    if (!wide || wide->empty()) return -1;
    return ::SetCurrentDirectoryW(wide->c_str()) ? 0 : -1;
}

int _mkdir(const std::string& path) {
    const auto wide = win32::Widen(path);
    if (!wide || wide->empty()) return -1;
    return ::CreateDirectoryW(wide->c_str(), nullptr) ? 0 : -1;
}

bool IsAbsolutePath(std::string_view path) {
    // "C:notes.txt" counts as absolute too, so FullPath leaves it as given.
    return (!path.empty() && IsPathSeparator(path.front())) || HasDrive(path);
}

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

char PathSeparator() { return '\\'; }

bool ForbiddenInName(char c) { return std::string_view("<>:\"|?*").find(c) != std::string_view::npos; }

std::string HomeFromUserDatabase() { return {}; }

bool PathFits(const std::string& path) {
    const auto wide = win32::Widen(path);
    // The limits count UTF-16 units, not UTF-8 bytes: a three-byte character such as the euro sign
    // is one unit.
    if (!wide || wide->size() > kMaxPathUnits) return false;
    std::size_t nameLength = 0;
    for (wchar_t c : *wide) {
        if (c == L'\\' || c == L'/') {
            nameLength = 0;
        } else if (++nameLength > kMaxNameUnits) {
            // Each separator restarts the count, so a component of 255 units passes and the 256th
            // unit fails.
            return false;
        }
    }
    return true;
}

void OpenClosedStandardStreams() noexcept {}

}  // namespace vorel::crt
