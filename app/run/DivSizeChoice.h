#pragma once
#include <cstdint>
#include <string>

namespace vorel::run {

// How many characters the free edit takes: every digit of the largest divide size.
inline constexpr int kSizeEditLimit = 19;
// The sizes of the dialog's four preset buttons, in the order of their buttons; the fifth
// button is the free size.
std::int64_t PresetSize(int index);
inline constexpr int kPresetCount = 4;
// The preset button (0 to 3) that size is, or kPresetCount (the free button) when it is none.
int PresetIndexOf(std::int64_t size);

// The divide size the settings dialog's free edit holds, read from its text as the dialog reads
// it (leading blanks, a sign, digits up to the first other character; no digits give 0).
struct TypedSize {
    std::int64_t value = 0;
    bool beyondLimit = false;  // a positive number too large to be one
};
TypedSize ReadTypedSize(const std::string& text);

// Why OK may not take size: the warning's text (in the current language), or nullptr when it
// may. Checked before the dialog ends with OK.
const char* DivSizeRefusal(const TypedSize& size);

}  // namespace vorel::run
