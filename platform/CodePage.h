#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace vorel {

// System text (UTF-8) to code page 932 bytes. nullopt unless every character converts and the
// bytes convert back to exactly the same text.
std::optional<std::string> ToCodePage932(std::string_view systemText);
// Code page 932 bytes to system text; nullopt when they are not valid code page 932.
std::optional<std::string> FromCodePage932(std::string_view cp932);

}  // namespace vorel
