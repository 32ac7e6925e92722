#include <climits>
#include <string>

#include "platform/CodePage.h"
#include "platform/win32/Text.h"
#include <windows.h>

namespace vorel {
namespace {

constexpr UINT kCodePage932 = 932;

}  // namespace

std::optional<std::string> ToCodePage932(std::string_view systemText) {
    if (systemText.empty()) return std::string();
    const auto wide = win32::Widen(systemText);
    if (!wide || wide->size() > INT_MAX / 2) return std::nullopt;
    const int size = static_cast<int>(wide->size());

    // No best fit: a character without its own code must fail, not turn into a look-alike.
    int usedDefault = 0;  // the system writes its yes or no as an int
    const int length = ::WideCharToMultiByte(kCodePage932, WC_NO_BEST_FIT_CHARS, wide->data(), size,
                                             nullptr, 0, nullptr, &usedDefault);
    if (length <= 0 || usedDefault) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(kCodePage932, WC_NO_BEST_FIT_CHARS, wide->data(), size, bytes.data(),
                          length, nullptr, &usedDefault);
    if (usedDefault) return std::nullopt;

    // Several characters share one code (the NEC and IBM duplicates): only a text that comes back
    // exactly counts.
    const auto back = FromCodePage932(bytes);
    if (!back || *back != systemText) return std::nullopt;
    return bytes;
}

std::optional<std::string> FromCodePage932(std::string_view cp932) {
    if (cp932.empty()) return std::string();
    if (cp932.size() > INT_MAX) return std::nullopt;
    const int size = static_cast<int>(cp932.size());
    const int length =
        ::MultiByteToWideChar(kCodePage932, MB_ERR_INVALID_CHARS, cp932.data(), size, nullptr, 0);
    if (length <= 0) return std::nullopt;
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(kCodePage932, MB_ERR_INVALID_CHARS, cp932.data(), size, wide.data(), length);
    return win32::Narrow(wide);
}

}  // namespace vorel
