/*
 * Converts text between UTF-8 and UTF-16 and builds the path names handed to Windows. Both
 * conversions call the system twice, first for the length and then to fill a string of that size.
 * SystemPath relies on AbsolutePath, which relies on Widen, and a nullopt from either is passed
 * up.
 */
#include <climits>
#include <vector>

#include "platform/win32/Text.h"
#include <windows.h>

namespace vorel::win32 {

std::optional<std::wstring> Widen(std::string_view text) {
    // The system call rejects a size of 0, which would otherwise look like invalid text.
    if (text.empty()) return std::wstring();
    if (text.size() > INT_MAX) return std::nullopt;
    const int size = static_cast<int>(text.size());
    const int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), length);
    return wide;
}

std::string Narrow(std::wstring_view text) {
    // Text too long for an int gives the same empty result as empty text.
    if (text.empty() || text.size() > INT_MAX) return {};
    const int size = static_cast<int>(text.size());
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (length <= 0) return {};
    std::string narrow(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, narrow.data(), length, nullptr, nullptr);
    return narrow;
}

std::optional<std::wstring> AbsolutePath(const std::string& path) {
    auto wide = Widen(path);
    if (!wide || wide->empty()) return std::nullopt;

    std::vector<wchar_t> full(MAX_PATH);
    for (;;) {
        const DWORD length = ::GetFullPathNameW(wide->c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
        if (length == 0) return std::nullopt;
        // On success the length leaves out the terminator; otherwise it is the size needed with
        // it. A 300-character result first returns 301, the buffer grows to 302, and the next call
        // returns 300.
        if (length < full.size()) {
            full.resize(length);
            break;
        }
        full.resize(length + 1);
    }
    return std::wstring(full.begin(), full.end());
}

std::optional<std::wstring> SystemPath(const std::string& path) {
    // Already in the form the system takes as it is.
    if (path.rfind("\\\\?\\", 0) == 0) return Widen(path);
    auto full = AbsolutePath(path);
    if (!full) return std::nullopt;
    const std::wstring& absolute = *full;
    // Tested before the share below, whose two backslashes also begin a device name.
    if (absolute.rfind(L"\\\\.\\", 0) == 0) return absolute;  // a device: never prefixed
    // The share's own two backslashes are cut: \\server\share\a becomes \\?\UNC\server\share\a.
    if (absolute.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + absolute.substr(2);
    return L"\\\\?\\" + absolute;
}

}  // namespace vorel::win32
