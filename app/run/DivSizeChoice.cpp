/*
 * Turns the settings dialog's choice into a divide size and back: preset names are looked up for
 * their byte counts, and typed text is parsed, then checked before it is taken.
 */
#include "app/run/DivSizeChoice.h"

#include "platform/Runtime.h"
#include "settings/DivSizeFile.h"
#include "split/Messages.h"

namespace vorel::run {

namespace {
constexpr const char* kPresetNames[kPresetCount] = {"230MB", "1.44MB", "1.25MB", "720KB"};
}  // namespace

std::int64_t PresetSize(int index) { return FindDivSizePreset(kPresetNames[index])->bytes; }

int PresetIndexOf(std::int64_t size) {
    for (int index = 0; index < kPresetCount; ++index)
        if (PresetSize(index) == size) return index;
    return kPresetCount;
}

TypedSize ReadTypedSize(const std::string& text) {
    const crt::LenientNumber64 number = crt::ParseLenient64(text);
    // An out-of-range number whose value is not positive keeps beyondLimit false and so gets
    // DivSizeRefusal's below-one text.
    return {number.value, number.outOfRange && number.value > 0};
}

const char* DivSizeRefusal(const TypedSize& size) {
    if (size.value < 1) return messages::Tr(messages::kSizeBelowOne);
    if (size.beyondLimit) return messages::Tr(messages::kSizeBeyondLimit);
    return nullptr;
}

}  // namespace vorel::run
