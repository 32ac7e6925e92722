#pragma once
#include <array>
#include <cstdint>

namespace vorel {

// The media presets of the divide size, in the order of the settings dialog's radio buttons
// IDC_RADIO_230MB to IDC_RADIO_720KB.
inline constexpr std::array<std::int32_t, 4> divSizePresets = {226'250'752, 1'457'664, 1'250'304,
                                                               730'112};

}  // namespace vorel
