#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>


namespace vorel::cli {

// How the question about existing pieces is answered.
enum class OverwriteAnswer { Ask, Yes, No };

struct CliOptions {
    enum class Action { Split, Join, Check, Help, Version };
    Action action = Action::Split;
    std::optional<std::int64_t> divSize;  // from -s or -p; unset: read dvs.x
    std::optional<int> pieces;            // --pieces N: each FILE cut into exactly N pieces
    bool numbered = false;                // --format numbered: NAME.EXT.001... instead of NAME.c00...
    bool crc = true;                      // numbered: also NAME.EXT.crc (--no-crc: not)
    bool script = true;                   // numbered: also NAME.EXT.bat (--no-script: not)
    bool save = false;                    // store divSize in dvs.x (SaveDivSize) before splitting
    OverwriteAnswer overwrite = OverwriteAnswer::Ask;
    bool quiet = false;                   // -q: only refusals and failures are shown
    std::optional<bool> progress;         // --progress / --no-progress; unset: when stderr is a terminal
    std::optional<std::string> outputDir;  // from -d: the folder for the pieces and scripts
    std::vector<std::string> files;       // as given, in order
    bool checksum = true;                 // split: also write NAME.sha256 (--no-checksum: not)
    bool sync = true;                     // split: on the disk before done (--no-sync: left to the system)
    int recoveryPercent = 0;              // split: -r PCT, PAR2 recovery files of PCT per cent; 0: none
    std::string joinFile;                 // --join FILE: a rejoin script or any piece of a set
    std::string output;                   // -o OUT with --join; empty: beside the pieces; "-": standard output
    bool deletePieces = false;            // --delete-pieces with --join: remove the set once checked
    std::string checkFile;                // --check FILE: a set to check without joining
    std::string streamName;               // --name NAME: split standard input ("-") as a file NAME
};

// A command line that cannot be run; message is one line without the program name.
// The -o value that sends the joined bytes to standard output.
inline constexpr const char* kStandardOutputName = "-";

// The FILE that splits standard input, under the name given with --name; after "--" it is a
// file of that name.
inline constexpr const char* kStandardInputName = "-";

struct UsageError {
    std::string message;
};

using ParsedArgs = std::variant<CliOptions, UsageError>;

// Parses the arguments that follow the program name. --help and --version end the parsing at
// once; "--" ends the options, so that later arguments are files even with a leading '-'.
ParsedArgs ParseArgs(const std::vector<std::string>& args);

// A divide size as -s takes it: decimal digits, then nothing (bytes) or a unit of kSizeUnitsText,
// in 1..kMaxDivSize; nullopt otherwise (a sign, a blank, a fraction, an overflow, another unit).
std::optional<std::int64_t> ParseSize(std::string_view text);
inline constexpr const char* kSizeUnitsText =
    "K M G T P E (1024, 1024^2, ...; also KiB MiB ... EiB), KB MB GB TB PB EB (1000, 1000^2, ...) or b (512)";

// The preset names for a sentence: "230MB, 1.44MB, 1.25MB or 720KB".
std::string PresetNameList();

}  // namespace vorel::cli
