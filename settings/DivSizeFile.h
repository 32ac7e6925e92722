#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Runtime.h"

namespace vorel {

// Where the settings file is: "dvs.x" in settingsDir, or in startDir when settingsDir is empty.
// Every operation makes startDir current first.
struct SettingsPlace {
    std::string startDir;
    std::string settingsDir;
    // No settings file at all (no home to keep it in): the default size, nothing read or written.
    bool none = false;
};

// The divide size in the settings file, writing the default file when it is missing or empty;
// a damaged number gives kDefaultDivSize. Throws CFileException when the file cannot be read
// or made: the caller's size should then be kDefaultDivSize.
std::int64_t LoadDivSize(const SettingsPlace& place);
// As LoadDivSize, but writes nothing: nullopt when there is no file to read a size from (the
// default holds).
std::optional<std::int64_t> ReadDivSize(const SettingsPlace& place);
// Rewrites the settings file with divSize (1 to kMaxDivSize) and leaves it read-only, creating
// settingsDir (and the folders above it) when it is missing; nothing with place.none. Throws
// CFileException.
void SaveDivSize(std::int64_t divSize, const SettingsPlace& place);

// The folder of the desktop's settings: xdgConfigHome + "/vorel" when it is an absolute path,
// otherwise home + "/.config/vorel". Empty when neither is usable (a home of "/" is not).
std::string DesktopSettingsDir(std::string_view xdgConfigHome, std::string_view home);

// The user's home folder: homeVariable (HOME's value, or null when it is unset) when it is an
// absolute path other than "/", else the account's home from the user database when that is;
// empty when there is none.
std::string AccountHome(const char* homeVariable);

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
