#pragma once
// Text and path conversions of the Win32 backend. The engine speaks UTF-8; Windows speaks UTF-16.
#include <optional>
#include <string>
#include <string_view>

namespace vorel::win32 {

// UTF-8 to UTF-16; nullopt when text is not valid UTF-8.
std::optional<std::wstring> Widen(std::string_view text);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string Narrow(std::wstring_view text);

// path made absolute by the system's rules ('/' becomes '\\', "." and ".." are resolved), without
// a prefix; nullopt when it is not valid UTF-8 or cannot be made absolute.
std::optional<std::wstring> AbsolutePath(const std::string& path);

// The name Windows is given for path: absolute, with the "\\?\" prefix (or "\\?\UNC\" for a share)
// so that no 260-character limit applies. nullopt when the path is not valid UTF-8 or cannot be made
// absolute.
std::optional<std::wstring> SystemPath(const std::string& path);

}  // namespace vorel::win32
