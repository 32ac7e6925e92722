#include "cli/ParseArgs.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <string_view>

#include "settings/DivSizeFile.h"
#include "split/Limits.h"

namespace vorel::cli {

namespace {

// Every option vorel-cli knows: the words the command line is read for, and what CLI11 is told.
struct OptionName {
    std::string_view shortName;  // "-s", or empty
    std::string_view longName;
    bool takesValue;
};

constexpr OptionName kOptions[] = {
    {"-h", "--help", false},
    {"", "--version", false},
    {"-s", "--size", true},
    {"-p", "--preset", true},
    {"", "--save", false},
    {"", "--no-checksum", false},
    {"", "--no-sync", false},
    {"-r", "--recovery", true},
    {"-y", "--yes", false},
    {"-n", "--no", false},
    {"-q", "--quiet", false},
    {"", "--progress", false},
    {"", "--no-progress", false},
    {"", "--pieces", true},
    {"-f", "--format", true},
    {"", "--no-crc", false},
    {"", "--no-script", false},
    {"-d", "--output-dir", true},
    {"", "--name", true},
    {"", "--join", true},
    {"-o", "--output", true},
    {"", "--delete-pieces", false},
    {"", "--check", true},
};

// Matches whole names only, so an abbreviation such as "--pre" is unknown. The test for an empty
// short name keeps an empty word from matching an option that has none.
const OptionName* FindOption(std::string_view word) {
    for (const OptionName& option : kOptions)
        if (word == option.longName || (!option.shortName.empty() && word == option.shortName)) return &option;
    return nullptr;
}

// A unit after a size's digits: the letter, the powers it may have been written with, and the
// letters accepted in its place (split -b takes "k" and "m" for K and M, but no "g", "t", "p" or
// "e"). Z and Y, and the larger ones, are beyond the largest size.
struct SizeUnit {
    char letter;
    char lowerCase;  // '\0': upper case only
    // The exponent applied to 1024 or 1000: 2 makes "M" 1024 * 1024 = 1048576 and "MB" 1000 * 1000
    // = 1000000.
    int power;
};
constexpr SizeUnit kSizeUnits[] = {{'K', 'k', 1}, {'M', 'm', 2}, {'G', '\0', 3},
                                   {'T', '\0', 4}, {'P', '\0', 5}, {'E', '\0', 6}};
// "b": blocks of 512 bytes, with no B or iB after it.
constexpr std::uint64_t kBlockBytes = 512;

// What one unit's power is worth: "K" and "KiB" in powers of 1024, "KB" of 1000, "b" 512; nullopt
// when suffix is none of the units.
std::optional<std::uint64_t> UnitValue(std::string_view suffix) {
    if (suffix.empty()) return 1;
    if (suffix == "b") return kBlockBytes;
    for (const SizeUnit& unit : kSizeUnits) {
        if (suffix[0] != unit.letter && (unit.lowerCase == '\0' || suffix[0] != unit.lowerCase)) continue;
        const std::string_view rest = suffix.substr(1);
        std::uint64_t base = 0;
        if (rest.empty() || rest == "iB") base = 1024;
        else if (rest == "B") base = 1000;
        else return std::nullopt;
        std::uint64_t value = 1;
        for (int i = 0; i < unit.power; ++i) value *= base;
        return value;
    }
    return std::nullopt;
}

}  // namespace

// Reads digits followed directly by an optional unit: "5K" gives 5 * 1024 = 5120. A sign, a space
// or a fraction ends the digits and is then refused as an unknown unit or as a missing number. The
// result lies between 1 and kMaxDivSize.
std::optional<std::int64_t> ParseSize(std::string_view text) {
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0) return std::nullopt;
    std::uint64_t number = 0;
    for (char c : text.substr(0, digits)) {
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tests before multiplying that number * 10 + digit stays within kMaxDivSize, so the sum
        // can't wrap round and pass for a small size.
        if (number > (static_cast<std::uint64_t>(kMaxDivSize) - digit) / 10) return std::nullopt;
        number = number * 10 + digit;
    }
    const std::optional<std::uint64_t> unit = UnitValue(text.substr(digits));
    // Dividing the limit by the unit avoids an overflow that multiplying first could cause. Zero
    // is refused here too, whatever its unit.
    if (!unit || number < 1 || number > static_cast<std::uint64_t>(kMaxDivSize) / *unit) return std::nullopt;
    return static_cast<std::int64_t>(number * *unit);
}

namespace {

// Nine digits at most keep the value at or below 999999999, which fits an int, so std::stoi can't
// throw on a text accepted here. Leading zeros pass: "007" counts as 7.
bool IsCount(std::string_view text) {
    return !text.empty() && text.size() <= 9 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::optional<std::int64_t> ParsePreset(std::string_view text) {
    const DivSizePreset* preset = FindDivSizePreset(text);
    if (preset == nullptr) return std::nullopt;
    return preset->bytes;
}

// The arguments sorted into the files and the options, these in the one spelling CLI11 is
// given: "--size=5000" and "-s5000" become "--size" and "5000", so that an empty value stays a
// value and a value is never taken for an option. CLI11 would also read "-yn" as two flags,
// "--save=1" as a flag's value, "-5" as a file and "[a,b]" as two files; here the first three
// are usage errors and the last is a file of that name.
struct Words {
    std::vector<std::string> options;
    std::vector<std::string> files;
    int readsInput = 0;  // the FILEs "-" before any "--"
};

// Works from left to right and stops at the first error. Options keep their order on the command
// line, which LastOf relies on later.
std::variant<Words, UsageError> ReadWords(const std::vector<std::string>& args) {
    Words read;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Everything after "--" is a file, even if it looks like an option. A "-" there isn't
        // counted in readsInput, so it doesn't ask for standard input.
        if (arg == "--") {
            read.files.insert(read.files.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
            return read;
        }
        // The length test catches both the lone "-" and the empty argument. The empty one is kept
        // as a file here and refused in ParseArgs.
        if (arg.size() < 2 || arg[0] != '-') {
            if (arg == kStandardInputName) ++read.readsInput;
            read.files.push_back(arg);
            continue;
        }
        std::string name = arg;
        // Unset means no value was attached; an empty string means one was, as in "--name=". The
        // second must not swallow the next argument.
        std::optional<std::string> attached;
        if (arg.rfind("--", 0) == 0) {
            // Splits at the first '=', so "--name=a=b" has the value "a=b".
            if (const auto eq = arg.find('='); eq != std::string::npos) {
                name = arg.substr(0, eq);
                attached = arg.substr(eq + 1);
            }
        } else if (arg.size() > 2) {
            // A short option's value starts right after its letter: "-s5000" gives "5000", and
            // "-s=5" gives "=5".
            name = arg.substr(0, 2);
            attached = arg.substr(2);
        }
        const OptionName* option = FindOption(name);
        // A short flag with more letters behind it, such as "-yn", counts as an unknown option as
        // a whole. A long flag with a value passes on to the clearer message below.
        if (option == nullptr || (attached && !option->takesValue && name.rfind("--", 0) != 0))
            return UsageError{"unknown option '" + arg + "'"};
        // Returns at once, so mistakes further right are not reported; those to the left already
        // have been. The files read so far go along for the help.
        if (option->longName == "--help" || option->longName == "--version") {
            if (attached) return UsageError{"option '" + name + "' takes no value"};
            read.options.push_back(std::string(option->longName));
            return read;
        }
        if (!option->takesValue) {
            if (attached) return UsageError{"option '" + name + "' takes no value"};
            // split -n N cuts into N pieces; here -n answers the question about existing pieces.
            if (name == "-n" && i + 1 < args.size() && IsCount(args[i + 1]))
                return UsageError{"-n is --no (keep existing pieces): for " + args[i + 1] + " pieces give --pieces " +
                                  args[i + 1] + ", for a FILE of that name ./" + args[i + 1]};
            read.options.push_back(std::string(option->longName));
            continue;
        }
        // The next argument is taken as it stands, even with a leading '-': "-o -" yields "-", and
        // "--size --yes" yields the value "--yes". Advancing i keeps it from being read again as a
        // word.
        if (!attached) {
            if (i + 1 >= args.size()) return UsageError{"option '" + name + "' needs a value"};
            attached = args[++i];
        }
        read.options.push_back(std::string(option->longName));
        read.options.push_back(*attached);
    }
    return read;
}

// What CLI11 collected: each option's values in order (a flag: one empty value each time).
class GivenOptions {
public:
    // Registers the whole table with the app. CLI11 keeps references to the map elements passed to
    // it, which stay valid while the maps grow because std::map never moves its elements. The app
    // must outlive this object.
    explicit GivenOptions(CLI::App& app) : m_app(app) {
        for (const OptionName& option : kOptions) {
            const std::string names =
                option.shortName.empty() ? std::string(option.longName)
                                         : std::string(option.shortName) + "," + std::string(option.longName);
            CLI::Option* added = option.takesValue
                                     ? m_app.add_option(names, m_values[option.longName])->expected(1)->allow_extra_args(false)
                                     : m_app.add_flag(names, m_counts[option.longName]);
            // Repeated options are all kept instead of being refused by CLI11, so that ParseArgs
            // can count them and word its own message.
            added->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
            m_options[option.longName] = added;
        }
    }

    // at() throws for a name that isn't in the table, so a misspelt query fails instead of reading
    // as not given.
    std::size_t Count(std::string_view longName) const { return m_options.at(longName)->count(); }
    bool Has(std::string_view longName) const { return Count(longName) != 0; }
    // The value of an option given once; empty when it was not given.
    std::string Value(std::string_view longName) const {
        const auto& results = m_options.at(longName)->results();
        return results.empty() ? std::string() : results.front();
    }
    // Which of two flags was given last; nullopt when neither was.
    std::optional<bool> LastOf(std::string_view first, std::string_view second) const {
        std::optional<bool> last;
        // Later matches overwrite earlier ones, so "--progress --no-progress" gives false and the
        // reverse order gives true.
        for (const CLI::Option* option : m_app.parse_order()) {
            if (option == m_options.at(first)) last = true;
            if (option == m_options.at(second)) last = false;
        }
        return last;
    }

private:
    CLI::App& m_app;
    std::map<std::string_view, CLI::Option*> m_options;
    // Where CLI11 converts the values to; they are read from the options' own results.
    std::map<std::string_view, std::vector<std::string>> m_values;
    std::map<std::string_view, std::int64_t> m_counts;
};

}  // namespace

std::string PresetNameList() {
    std::string list;
    const std::size_t count = std::size(kDivSizePresets);
    for (std::size_t i = 0; i < count; ++i) {
        // The last name is joined with " or " and the ones between with commas, so three names
        // read "A, B or C".
        if (i > 0) list += i + 1 == count ? " or " : ", ";
        list += kDivSizePresets[i].name;
    }
    return list;
}

ParsedArgs ParseArgs(const std::vector<std::string>& args) {
    auto read = ReadWords(args);
    if (auto* error = std::get_if<UsageError>(&read)) return *error;
    Words& words = std::get<Words>(read);

    CLI::App app;
    app.set_help_flag();
    GivenOptions given(app);
    try {
        // CLI11 reads its arguments from the back.
        std::vector<std::string> reversed(words.options.rbegin(), words.options.rend());
        app.parse(reversed);
    } catch (const CLI::ParseError& error) {
        return UsageError{error.what()};
    }

    CliOptions options;
    if (given.Has("--help")) {
        options.action = CliOptions::Action::Help;
        options.files = words.files;
        return options;
    }
    if (given.Has("--version")) {
        options.action = CliOptions::Action::Version;
        return options;
    }

    options.files = std::move(words.files);
    if (std::find(options.files.begin(), options.files.end(), std::string()) != options.files.end())
        return UsageError{"empty file name"};

    const bool haveSize = given.Has("--size") || given.Has("--preset");
    if (given.Count("--size") + given.Count("--preset") > 1)
        return UsageError{"give the divide size only once (-s or -p)"};
    if (given.Has("--size")) {
        const std::string value = given.Value("--size");
        options.divSize = ParseSize(value);
        if (!options.divSize)
            return UsageError{"invalid size '" + value + "': give a whole number of bytes from 1 to " +
                              std::to_string(kMaxDivSize) + ", or of " + kSizeUnitsText};
    }
    if (given.Has("--preset")) {
        const std::string value = given.Value("--preset");
        options.divSize = ParsePreset(value);
        if (!options.divSize) return UsageError{"unknown preset '" + value + "': choose " + PresetNameList()};
    }
    if (given.Has("--format")) {
        if (given.Count("--format") > 1) return UsageError{"give '--format' only once"};
        const std::string value = given.Value("--format");
        if (value != "numbered" && value != "c00")
            return UsageError{"unknown format '" + value + "': choose c00 (NAME.c00...) or numbered (NAME.EXT.001...)"};
        options.numbered = value == "numbered";
    }
    options.crc = !given.Has("--no-crc");
    options.script = !given.Has("--no-script");
    if ((!options.crc || !options.script) && !options.numbered)
        return UsageError{"--no-crc and --no-script are for --format numbered"};
    if (given.Has("--pieces")) {
        if (haveSize) return UsageError{"give either a divide size (-s, -p) or --pieces, not both"};
        if (given.Count("--pieces") > 1) return UsageError{"give '--pieces' only once"};
        const std::string value = given.Value("--pieces");
        const int limit = options.numbered ? kMaxNumberedPieces : kMaxPieces;
        if (!IsCount(value) || std::stoi(value) < 2 || std::stoi(value) > limit)
            return UsageError{"invalid number of pieces '" + value + "': give a whole number from 2 to " +
                              std::to_string(limit)};
        options.pieces = std::stoi(value);
    }
    if (given.Count("--output-dir") > 1) return UsageError{"give the output directory only once (-d)"};
    if (given.Has("--output-dir")) {
        options.outputDir = given.Value("--output-dir");
        if (options.outputDir->empty()) return UsageError{"empty directory name"};
    }
    if (given.Has("--name")) {
        const std::string value = given.Value("--name");
        if (value.empty()) return UsageError{"option '--name' needs a non-empty value"};
        if (given.Count("--name") > 1) return UsageError{"give '--name' only once"};
        // The pieces go to the current folder or -d: a folder in the name would say otherwise.
        if (value.find_first_of("/\\") != std::string::npos || value == "." || value == "..")
            return UsageError{"--name takes a file name without a folder: '" + value + "'"};
        options.streamName = value;
    }
    for (const auto& [name, slot] : {std::pair{"--join", &options.joinFile}, std::pair{"--check", &options.checkFile},
                                     std::pair{"--output", &options.output}}) {
        if (!given.Has(name)) continue;
        *slot = given.Value(name);
        if (slot->empty()) return UsageError{std::string("option '") + name + "' needs a non-empty value"};
        if (given.Count(name) > 1) return UsageError{std::string("give '") + name + "' only once"};
    }
    if (given.Has("--recovery")) {
        if (given.Count("--recovery") > 1) return UsageError{"give '--recovery' only once"};
        std::string value = given.Value("--recovery");
        if (!value.empty() && value.back() == '%') value.pop_back();
        if (!IsCount(value) || value.size() > 3 || std::stoi(value) < 1 || std::stoi(value) > 100)
            return UsageError{"invalid recovery size '" + given.Value("--recovery") +
                              "': give a whole per cent from 1 to 100 (10 or 10%)"};
        options.recoveryPercent = std::stoi(value);
    }
    options.deletePieces = given.Has("--delete-pieces");
    options.checksum = !given.Has("--no-checksum");
    options.sync = !given.Has("--no-sync");
    options.quiet = given.Has("--quiet");
    options.save = given.Has("--save");
    options.progress = given.LastOf("--progress", "--no-progress");
    const bool haveYes = given.Has("--yes");
    const bool haveNo = given.Has("--no");
    if (haveYes) options.overwrite = OverwriteAnswer::Yes;
    if (haveNo) options.overwrite = OverwriteAnswer::No;

    const int readsInput = words.readsInput;
    if (haveYes && haveNo) return UsageError{"-y and -n cannot be given together"};
    if ((readsInput != 0 || !options.streamName.empty()) && (!options.joinFile.empty() || !options.checkFile.empty()))
        return UsageError{"'-' (standard input) and --name are for a split only"};
    if (!options.streamName.empty() && readsInput == 0) return UsageError{"--name is for '-' (standard input) only"};
    if (readsInput != 0 && options.streamName.empty())
        return UsageError{"'-' (standard input) needs --name NAME for its pieces"};
    if (readsInput != 0 && options.pieces)
        return UsageError{"--pieces needs a FILE of known length: standard input ('-') has none"};
    if (readsInput != 0 && options.files.size() != 1)
        return UsageError{"'-' (standard input) is split alone: give no other FILE"};
    if (!options.checkFile.empty()) {
        if (!options.joinFile.empty()) return UsageError{"--check and --join cannot be given together"};
        if (haveSize || options.pieces || given.Has("--format") || options.save || !options.checksum ||
            options.recoveryPercent != 0 || options.outputDir || !options.output.empty() ||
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
        if (haveSize || options.pieces || options.save || !options.checksum)
            return UsageError{"--join takes no divide size, --pieces, --save or --no-checksum"};
        if (options.recoveryPercent != 0)
            return UsageError{"--recovery is for a split: a join repairs from the recovery files it finds"};
        if (given.Has("--format")) return UsageError{"--format is for a split: a join reads every format"};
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
    // More FILEs than a run's list holds are no usage error: the run splits as many as it holds
    // and names the first it left out, as the window keeps the first of a larger drop.
    return options;
}

}  // namespace vorel::cli
