#include "cli/ParseArgs.h"

#include <cstdint>
#include <iterator>
#include <string_view>

#include "settings/DivSizeFile.h"
#include "split/Limits.h"

namespace vorel::cli {

namespace {

// Only plain decimal digits in 1..kMaxDivSize: a size must not be guessed from a typo.
std::optional<std::int64_t> ParseSize(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        if (value > (static_cast<std::uint64_t>(kMaxDivSize) - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    if (value < 1) return std::nullopt;
    return static_cast<std::int64_t>(value);
}

std::optional<std::int64_t> ParsePreset(std::string_view text) {
    const DivSizePreset* preset = FindDivSizePreset(text);
    if (preset == nullptr) return std::nullopt;
    return preset->bytes;
}

// Splits "--size=5000" into its name and value, "-s5000" likewise.
struct OptionWord {
    std::string name;
    std::optional<std::string> attached;
};

OptionWord SplitOptionWord(const std::string& arg) {
    if (arg.rfind("--", 0) == 0) {
        const auto eq = arg.find('=');
        if (eq == std::string::npos) return {arg, std::nullopt};
        return {arg.substr(0, eq), arg.substr(eq + 1)};
    }
    if (arg.size() > 2) return {arg.substr(0, 2), arg.substr(2)};
    return {arg, std::nullopt};
}

}  // namespace

std::string PresetNameList() {
    std::string list;
    const std::size_t count = std::size(kDivSizePresets);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) list += i + 1 == count ? " or " : ", ";
        list += kDivSizePresets[i].name;
    }
    return list;
}

ParsedArgs ParseArgs(const std::vector<std::string>& args) {
    CliOptions options;
    bool haveYes = false;
    bool haveNo = false;
    bool haveSize = false;
    bool optionsEnded = false;
    int readsInput = 0;  // the FILEs "-" before any "--"

    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
            if (arg.empty()) return UsageError{"empty file name"};
            // After "--" it is a file of that name.
            if (!optionsEnded && arg == kStandardInputName) ++readsInput;
            options.files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            optionsEnded = true;
            continue;
        }

        const OptionWord word = SplitOptionWord(arg);
        const std::string& name = word.name;

        auto takeValue = [&](std::string& value) -> bool {
            if (word.attached) {
                value = *word.attached;
                return true;
            }
            if (i + 1 >= args.size()) return false;
            value = args[++i];
            return true;
        };
        auto noValue = [&]() -> std::optional<UsageError> {
            if (!word.attached) return std::nullopt;
            if (name.rfind("--", 0) == 0) return UsageError{"option '" + name + "' takes no value"};
            return UsageError{"unknown option '" + arg + "'"};
        };

        if (name == "-h" || name == "--help") {
            if (auto error = noValue()) return *error;
            options.action = CliOptions::Action::Help;
            return options;
        }
        if (name == "--version") {
            if (auto error = noValue()) return *error;
            options.action = CliOptions::Action::Version;
            return options;
        }
        if (name == "-s" || name == "--size" || name == "-p" || name == "--preset") {
            const bool preset = name == "-p" || name == "--preset";
            std::string value;
            if (!takeValue(value)) return UsageError{"option '" + name + "' needs a value"};
            if (haveSize) return UsageError{"give the divide size only once (-s or -p)"};
            haveSize = true;
            options.divSize = preset ? ParsePreset(value) : ParseSize(value);
            if (!options.divSize) {
                if (preset)
                    return UsageError{"unknown preset '" + value + "': choose " +
                                      PresetNameList()};
                return UsageError{"invalid size '" + value +
                                  "': give a whole number of bytes from 1 to " +
                                  std::to_string(kMaxDivSize)};
            }
            continue;
        }
        if (name == "-d" || name == "--output-dir") {
            std::string value;
            if (!takeValue(value)) return UsageError{"option '" + name + "' needs a value"};
            if (options.outputDir) return UsageError{"give the output directory only once (-d)"};
            if (value.empty()) return UsageError{"empty directory name"};
            options.outputDir = value;
            continue;
        }
        if (name == "--name") {
            std::string value;
            if (!takeValue(value)) return UsageError{"option '" + name + "' needs a value"};
            if (value.empty()) return UsageError{"option '" + name + "' needs a non-empty value"};
            if (!options.streamName.empty()) return UsageError{"give '" + name + "' only once"};
            // The pieces go to the current folder or -d: a folder in the name would say otherwise.
            if (value.find_first_of("/\\") != std::string::npos || value == "." || value == "..")
                return UsageError{"--name takes a file name without a folder: '" + value + "'"};
            options.streamName = value;
            continue;
        }
        if (name == "--join" || name == "-o" || name == "--output" || name == "--check") {
            std::string value;
            if (!takeValue(value)) return UsageError{"option '" + name + "' needs a value"};
            if (value.empty()) return UsageError{"option '" + name + "' needs a non-empty value"};
            std::string& slot = name == "--join"    ? options.joinFile
                                : name == "--check" ? options.checkFile
                                                    : options.output;
            if (!slot.empty()) return UsageError{"give '" + name + "' only once"};
            slot = value;
            continue;
        }
        if (name == "--delete-pieces") {
            if (auto error = noValue()) return *error;
            options.deletePieces = true;
            continue;
        }
        if (name == "--no-checksum") {
            if (auto error = noValue()) return *error;
            options.checksum = false;
            continue;
        }
        if (name == "--no-sync") {
            if (auto error = noValue()) return *error;
            options.sync = false;
            continue;
        }
        if (name == "-y" || name == "--yes") {
            if (auto error = noValue()) return *error;
            haveYes = true;
            options.overwrite = OverwriteAnswer::Yes;
            continue;
        }
        if (name == "-n" || name == "--no") {
            if (auto error = noValue()) return *error;
            haveNo = true;
            options.overwrite = OverwriteAnswer::No;
            continue;
        }
        if (name == "-q" || name == "--quiet") {
            if (auto error = noValue()) return *error;
            options.quiet = true;
            continue;
        }
        if (name == "--save") {
            if (auto error = noValue()) return *error;
            options.save = true;
            continue;
        }
        if (name == "--progress" || name == "--no-progress") {
            if (auto error = noValue()) return *error;
            options.progress = name == "--progress";  // the last one given counts
            continue;
        }
        return UsageError{"unknown option '" + arg + "'"};
    }

    if (haveYes && haveNo) return UsageError{"-y and -n cannot be given together"};
    if ((readsInput != 0 || !options.streamName.empty()) && (!options.joinFile.empty() || !options.checkFile.empty()))
        return UsageError{"'-' (standard input) and --name are for a split only"};
    if (!options.streamName.empty() && readsInput == 0) return UsageError{"--name is for '-' (standard input) only"};
    if (readsInput != 0 && options.streamName.empty())
        return UsageError{"'-' (standard input) needs --name NAME for its pieces"};
    if (readsInput != 0 && options.files.size() != 1)
        return UsageError{"'-' (standard input) is split alone: give no other FILE"};
    if (!options.checkFile.empty()) {
        if (!options.joinFile.empty()) return UsageError{"--check and --join cannot be given together"};
        if (haveSize || options.save || !options.checksum || options.outputDir || !options.output.empty() ||
            haveYes || haveNo || options.deletePieces)
            return UsageError{"--check takes only FILE and --[no-]progress"};
        if (!options.files.empty())
            return UsageError{"--check takes one FILE: '" + options.files.front() + "' is one more"};
        options.action = CliOptions::Action::Check;
        return options;
    }
    if (options.deletePieces && options.joinFile.empty()) return UsageError{"--delete-pieces is for --join only"};
    // Bytes sent down a pipe may still be lost after the check (a reader that fails): the pieces
    // are then the only copy.
    if (options.deletePieces && options.output == kStandardOutputName)
        return UsageError{"--delete-pieces needs a joined file: not with -o -"};
    if (!options.joinFile.empty()) {
        if (haveSize || options.save || !options.checksum)
            return UsageError{"--join takes no divide size, --save or --no-checksum"};
        if (!options.sync) return UsageError{"--no-sync is for a split: a join always syncs"};
        if (!options.files.empty())
            return UsageError{"--join takes one FILE: '" + options.files.front() + "' is one more"};
        if (options.outputDir) return UsageError{"-d is for a split: give the joined file with -o"};
        options.action = CliOptions::Action::Join;
        return options;
    }
    if (!options.output.empty()) return UsageError{"-o is for --join only"};
    if (options.save && !options.divSize) return UsageError{"--save needs a size (-s or -p)"};
    if (options.files.empty() && !options.save) return UsageError{"no FILE given"};
    if (options.files.size() > static_cast<std::size_t>(kMaxListedFiles))
        return UsageError{"too many files: " + std::to_string(options.files.size()) +
                          " given, at most " + std::to_string(kMaxListedFiles) + " at a time"};
    return options;
}

}  // namespace vorel::cli
