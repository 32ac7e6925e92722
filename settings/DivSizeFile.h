#pragma once
#include <cstdint>
#include <string_view>

#include "platform/Runtime.h"

namespace vorel {

class SplitJob;

// Reads job.divSize from "dvs.x" in job.startDir, writing the default file when it is missing
// or empty. Makes startDir current. Throws CFileException when the file cannot be read or made;
// divSize is then the default.
void LoadDivSize(SplitJob& job);
// Rewrites "dvs.x" in job.startDir from job.divSize and leaves it read-only. Makes startDir
// current. Throws CFileException.
void SaveDivSize(const SplitJob& job);

// A named divide size: the media presets offered by the settings dialog and by the CLI's -p.
struct DivSizePreset {
    std::string_view name;  // as --help shows it and -p takes it (ASCII letters in any case)
    std::int64_t bytes;
};

// Every preset, in the order --help and the usage error list them. The settings dialog shows a
// radio button for each preset it names.
inline constexpr DivSizePreset kDivSizePresets[] = {
    {"230MB", 226'250'752},
    {"1.44MB", 1'457'664},
    {"1.25MB", 1'250'304},
    {"720KB", 730'112},
    {"FAT32", 4'294'967'295},  // the largest file FAT32 holds
    {"CD", 737'280'000},
    {"DVD", 4'700'372'992},
    {"DVD-DL", 8'543'666'176},
    {"BD", 25'025'314'816},
};

// The preset called name, ASCII letters compared without regard to case; null when none is.
constexpr const DivSizePreset* FindDivSizePreset(std::string_view name) {
    for (const DivSizePreset& preset : kDivSizePresets)
        if (crt::EqualsIgnoringAsciiCase(preset.name, name)) return &preset;
    return nullptr;
}

}  // namespace vorel
