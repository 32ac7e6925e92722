/*
 * Feeds argument lists to ParseArgs and compares the returned variant, CliOptions or UsageError,
 * with what each list should give. Two tables drive parameterized tests, one test for each row,
 * named after the row. Fields the good table has no column for, such as pieces, outputDir and
 * checkFile, are checked by separate tests further down. The last test skips the parser: it hands
 * options built in place to RunSplitCommand and reads the warnings back from a string stream.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "cli/ParseArgs.h"
#include "cli/SplitCommand.h"
#include "cli/TerminalMessages.h"
#include "fixtures/TempDir.h"

namespace vorel::cli {
namespace {

using Args = std::vector<std::string>;
using Action = CliOptions::Action;

// Numbers in the names count from zero, so ManyFiles(1000) ends with f999, the thousandth name.
// Only names are made, nothing is put on disk, and a count of zero gives an empty list.
std::vector<std::string> ManyFiles(int count) {
    std::vector<std::string> files;
    for (int i = 0; i < count; ++i) files.push_back("f" + std::to_string(i));
    return files;
}

// One accepted command line: args goes in, and the fields from action on are compared one by one
// with the result. An empty divSize means that the command line set no size, which is not the same
// as a size of zero.
struct GoodCase {
    const char* name;
    Args args;
    Action action;
    std::optional<std::int64_t> divSize;
    bool save;
    OverwriteAnswer overwrite;
    Args files;
};
// GoogleTest finds this overload through the namespace of GoodCase, so it has to stay beside the
// type. Without it a failing row would be shown as raw bytes instead of its name.
void PrintTo(const GoodCase& c, std::ostream* os) { *os << c.name; }

const auto kAsk = OverwriteAnswer::Ask;
const auto kYes = OverwriteAnswer::Yes;
const auto kNo = OverwriteAnswer::No;

// The sizes probe the edges of the number parser: 2147483648 is one more than a 32-bit int holds,
// INT64_MAX is the largest value taken, 42kB is 42 * 1000, and 010 is ten, not octal eight. Order
// matters in the help row: --help ends the parsing, so --bogus after it is not reported, while the
// file before it is kept. After the first -- every argument is a file, even a second --. With
// --save a size alone is enough and the file list may be empty.
const GoodCase kGoodCases[] = {
    {"OneFile", {"a.zip"}, Action::Split, std::nullopt, false, kAsk, {"a.zip"}},
    {"FilesKeepTheirOrder", {"b", "a", "c"}, Action::Split, std::nullopt, false, kAsk, {"b", "a", "c"}},
    {"SizeSeparate", {"-s", "5000", "a"}, Action::Split, 5000, false, kAsk, {"a"}},
    {"SizeAttached", {"-s5000", "a"}, Action::Split, 5000, false, kAsk, {"a"}},
    {"SizeLong", {"--size", "5000", "a"}, Action::Split, 5000, false, kAsk, {"a"}},
    {"SizeLongWithEquals", {"--size=5000", "a"}, Action::Split, 5000, false, kAsk, {"a"}},
    {"SmallestSize", {"-s", "1", "a"}, Action::Split, 1, false, kAsk, {"a"}},
    {"BeyondInt", {"-s", "2147483648", "a"}, Action::Split, 2'147'483'648, false, kAsk, {"a"}},
    {"Fat32Size", {"-s", "4294967295", "a"}, Action::Split, 4'294'967'295, false, kAsk, {"a"}},
    {"LargestSize", {"-s", "9223372036854775807", "a"}, Action::Split, INT64_MAX, false, kAsk, {"a"}},
    {"SizeWithUnit", {"-s", "42kB", "a"}, Action::Split, 42'000, false, kAsk, {"a"}},
    {"LeadingZerosAreStillDecimal", {"-s", "010", "a"}, Action::Split, 10, false, kAsk, {"a"}},
    {"Preset230MB", {"-p", "230MB", "a"}, Action::Split, 226'250'752, false, kAsk, {"a"}},
    {"Preset144MB", {"-p", "1.44MB", "a"}, Action::Split, 1'457'664, false, kAsk, {"a"}},
    {"Preset125MB", {"--preset", "1.25MB", "a"}, Action::Split, 1'250'304, false, kAsk, {"a"}},
    {"Preset720KBAnyCase", {"--preset=720kb", "a"}, Action::Split, 730'112, false, kAsk, {"a"}},
    {"PresetFat32", {"-p", "FAT32", "a"}, Action::Split, 4'294'967'295, false, kAsk, {"a"}},
    {"PresetCd", {"-p", "cd", "a"}, Action::Split, 737'280'000, false, kAsk, {"a"}},
    {"PresetDvd", {"-pDVD", "a"}, Action::Split, 4'700'372'992, false, kAsk, {"a"}},
    {"PresetDvdDl", {"--preset", "dvd-dl", "a"}, Action::Split, 8'543'666'176, false, kAsk, {"a"}},
    {"PresetBd", {"--preset=BD", "a"}, Action::Split, 25'025'314'816, false, kAsk, {"a"}},
    {"SaveAndSplit", {"-s", "5000", "--save", "a"}, Action::Split, 5000, true, kAsk, {"a"}},
    {"SaveAlone", {"-p", "720KB", "--save"}, Action::Split, 730'112, true, kAsk, {}},
    {"Yes", {"-y", "a"}, Action::Split, std::nullopt, false, kYes, {"a"}},
    {"NoAfterTheFile", {"a", "--no"}, Action::Split, std::nullopt, false, kNo, {"a"}},
    {"YesTwice", {"-y", "a", "--yes"}, Action::Split, std::nullopt, false, kYes, {"a"}},
    {"DashNBeforeANameIsNo", {"-n", "3a"}, Action::Split, std::nullopt, false, kNo, {"3a"}},
    {"DashDashEndsOptions", {"-n", "--", "-y", "--help", "--"}, Action::Split, std::nullopt, false,
     kNo, {"-y", "--help", "--"}},
    {"BracketedNameIsOneFile", {"[a,b]", "-y"}, Action::Split, std::nullopt, false, kYes, {"[a,b]"}},
    {"LoneDashAfterDashDashIsAFile", {"--", "-"}, Action::Split, std::nullopt, false, kAsk, {"-"}},
    {"Help", {"--help"}, Action::Help, std::nullopt, false, kAsk, {}},
    {"HelpShort", {"-h"}, Action::Help, std::nullopt, false, kAsk, {}},
    {"HelpBeforeAnError", {"a", "--help", "--bogus"}, Action::Help, std::nullopt, false, kAsk, {"a"}},
    {"Version", {"--version"}, Action::Version, std::nullopt, false, kAsk, {}},
};

// Carries no state; it exists to tie the parameter type to a suite name, and it is separate from
// the bad cases because their rows have another type.
class ParseArgsGoodTest : public ::testing::TestWithParam<GoodCase> {};

TEST_P(ParseArgsGoodTest, GivesTheOptions) {
    const GoodCase& c = GetParam();
    const ParsedArgs parsed = ParseArgs(c.args);
    // A fatal check, because std::get<CliOptions> below would throw if the parser had returned an
    // error. The streamed part is evaluated only on failure, so reading the UsageError there does
    // not throw for a row that parsed.
    ASSERT_TRUE(std::holds_alternative<CliOptions>(parsed)) << std::get<UsageError>(parsed).message;
    const CliOptions& options = std::get<CliOptions>(parsed);
    EXPECT_EQ(options.action, c.action);
    EXPECT_EQ(options.divSize, c.divSize);
    EXPECT_EQ(options.save, c.save);
    EXPECT_EQ(options.overwrite, c.overwrite);
    EXPECT_EQ(options.files, c.files);
}

// The lambda makes the row's name part of the test name, in place of an index. GoogleTest
// therefore requires the names in a table to be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ParseArgsGoodTest, ::testing::ValuesIn(kGoodCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One refused command line. The message is a part of the expected text, not all of it, so a row
// can stop early: the row for 101 pieces leaves out the allowed range that the row for 1 piece
// spells out.
struct BadCase {
    const char* name;
    Args args;
    const char* message;
};
void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

// The large sizes catch different kinds of overflow: 9223372036854775808 is INT64_MAX plus one,
// and 18446744073709551617 is 2^64 + 1, which would wrap round to a valid-looking 1 in unsigned
// 64-bit arithmetic. Units depend on case, so 42kb is refused although 42kB is taken, while preset
// names do not. An argument after -s is its value even with a leading dash, so -s -5 is an invalid
// size but -5 alone is an unknown option. A bare number after -n gets a hint towards --pieces,
// whereas 3a in the good table is simply a file.
const BadCase kBadCases[] = {
    {"Nothing", {}, "no FILE given"},
    {"OptionsButNoFile", {"-y", "-s", "5"}, "no FILE given"},
    {"SizeZero", {"-s", "0", "a"}, "invalid size '0'"},
    {"SizeBeyondInt64", {"-s", "9223372036854775808", "a"}, "invalid size '9223372036854775808'"},
    {"SizeBeyondUnsignedInt64", {"-s", "18446744073709551617", "a"}, "invalid size '18446744073709551617'"},
    {"SizeFarBeyond", {"-s", "99999999999999999999", "a"}, "invalid size '99999999999999999999'"},
    {"SizeNegative", {"-s", "-5", "a"}, "invalid size '-5'"},
    {"SizePlusSign", {"-s", "+5", "a"}, "invalid size '+5'"},
    {"SizeWithAnUnknownUnit", {"-s", "42kb", "a"}, "invalid size '42kb'"},
    {"SizeWithBlank", {"-s", " 42", "a"}, "invalid size ' 42'"},
    {"SizeEmpty", {"--size=", "a"}, "invalid size ''"},
    {"SizeMissing", {"a", "-s"}, "option '-s' needs a value"},
    {"PresetUnknown", {"-p", "100MB", "a"},
     "unknown preset '100MB': choose 230MB, 1.44MB, 1.25MB, 720KB, FAT32, CD, DVD, DVD-DL or BD"},
    {"PresetMissing", {"a", "--preset"}, "option '--preset' needs a value"},
    {"TwoSizes", {"-s", "5", "-p", "720KB", "a"}, "give the divide size only once"},
    {"YesAndNo", {"-y", "-n", "a"}, "-y and -n cannot be given together"},
    {"SaveWithoutSize", {"--save", "a"}, "--save needs a size"},
    {"UnknownLong", {"--frobnicate", "a"}, "unknown option '--frobnicate'"},
    {"UnknownShort", {"-x", "a"}, "unknown option '-x'"},
    {"NegativeNumberIsNoFile", {"-5"}, "unknown option '-5'"},
    {"ShortFlagsDoNotCombine", {"-yn", "a"}, "unknown option '-yn'"},
    {"FlagWithValue", {"--save=1", "-s", "5"}, "option '--save' takes no value"},
    {"EmptyFileName", {"a", ""}, "empty file name"},
    {"EmptyFileNameAfterDashDash", {"--", ""}, "empty file name"},
    {"OutputDirMissing", {"a", "-d"}, "option '-d' needs a value"},
    {"TwoOutputDirs", {"-d", "x", "--output-dir", "y", "a"}, "give the output directory only once"},
    {"EmptyOutputDir", {"--output-dir=", "a"}, "empty directory name"},
    {"OutputDirWithJoin", {"--join", "a.c00", "-d", "out"}, "-d is for a split"},
    {"DeletePiecesWithoutJoin", {"--delete-pieces", "a"}, "--delete-pieces is for --join only"},
    {"DeletePiecesToStandardOutput", {"--join", "a.c00", "-o", "-", "--delete-pieces"}, "not with -o -"},
    {"CheckAndJoin", {"--check", "a.c00", "--join", "a.c00"}, "--check and --join cannot be given together"},
    {"CheckWithOutput", {"--check", "a.c00", "-o", "x"}, "--check takes only FILE"},
    {"CheckWithYes", {"--check", "a.c00", "-y"}, "--check takes only FILE"},
    {"PiecesWithSize", {"--pieces", "3", "-s", "1K", "a"}, "give either a divide size (-s, -p) or --pieces"},
    {"PiecesWithPreset", {"-p", "CD", "--pieces=3", "a"}, "give either a divide size (-s, -p) or --pieces"},
    {"PiecesOne", {"--pieces", "1", "a"}, "invalid number of pieces '1': give a whole number from 2 to 100"},
    {"PiecesBeyondTheLimit", {"--pieces", "101", "a"}, "invalid number of pieces '101'"},
    {"PiecesNotANumber", {"--pieces", "3k", "a"}, "invalid number of pieces '3k'"},
    {"PiecesFromStandardInput", {"--pieces", "3", "--name", "x", "-"}, "--pieces needs a FILE of known length"},
    {"PiecesWithJoin", {"--join", "a.bat", "--pieces", "3"}, "--join takes no divide size, --pieces"},
    {"DashNBeforeACount", {"-n", "3", "a"}, "-n is --no (keep existing pieces): for 3 pieces give --pieces 3"},
    {"CheckTwoFiles", {"--check", "a.c00", "b.c00"}, "--check takes one FILE: 'b.c00' is one more"},
};

class ParseArgsBadTest : public ::testing::TestWithParam<BadCase> {};

// Each row is checked twice: its text must occur somewhere in the message, and the message must
// hold no line break, which keeps that rule in force for every error listed in the table.
TEST_P(ParseArgsBadTest, IsAUsageError) {
    const BadCase& c = GetParam();
    const ParsedArgs parsed = ParseArgs(c.args);
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
    const std::string& message = std::get<UsageError>(parsed).message;
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
    EXPECT_EQ(message.find('\n'), std::string::npos) << "a usage error is one line";
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseArgsBadTest, ::testing::ValuesIn(kBadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// std::get is used without a check first: if one of these lines were refused it would throw, and
// GoogleTest reports the exception as a failure. The last case also shows that joining to standard
// output leaves deletePieces off unless it is asked for.
TEST(ParseArgsJoin, CheckDeletePiecesAndStandardOutput) {
    const auto check = std::get<CliOptions>(ParseArgs({"--check=a.bat", "--no-progress"}));
    EXPECT_EQ(check.action, Action::Check);
    EXPECT_EQ(check.checkFile, "a.bat");
    const auto join = std::get<CliOptions>(ParseArgs({"--join", "a.bat", "--delete-pieces", "-o", "out"}));
    EXPECT_EQ(join.action, Action::Join);
    EXPECT_TRUE(join.deletePieces);
    const auto piped = std::get<CliOptions>(ParseArgs({"--join", "a.bat", "-o", "-"}));
    EXPECT_EQ(piped.output, kStandardOutputName);
    EXPECT_FALSE(piped.deletePieces);
}

// 2 and 100 are the two ends of the accepted range; their neighbours 1 and 101 are refused in the
// table of bad cases. 007 has to give 7, so leading zeros are allowed here as they are for sizes.
TEST(ParseArgsPieces, TakesTheCountFrom2ToTheLimitInEveryForm) {
    for (const auto& [args, pieces] : {std::pair{Args{"--pieces", "2", "a"}, 2}, std::pair{Args{"--pieces=100", "a"}, 100},
                                       std::pair{Args{"a", "--pieces", "007"}, 7}}) {
        const ParsedArgs parsed = ParseArgs(args);
        ASSERT_TRUE(std::holds_alternative<CliOptions>(parsed)) << std::get<UsageError>(parsed).message;
        EXPECT_EQ(std::get<CliOptions>(parsed).pieces, pieces);
        // A count must not fill in a size as well, since the two are alternatives and giving both
        // is a usage error.
        EXPECT_EQ(std::get<CliOptions>(parsed).divSize, std::nullopt);
    }
}

// Covers the separate, attached and equals forms, and the absence of the option, which must leave
// the optional empty. In the last row the value itself starts with a dash: after the equals sign
// it is taken as it stands and not read as another option.
TEST(ParseArgsOutputDir, TakesTheFolderInEveryForm) {
    const struct {
        Args args;
        std::optional<std::string> outputDir;
    } cases[] = {
        {{"a"}, std::nullopt},
        {{"-d", "out", "a"}, "out"},
        {{"-dout", "a"}, "out"},
        {{"a", "--output-dir", "/media/stick"}, "/media/stick"},
        {{"--output-dir=-odd", "a"}, "-odd"},
    };
    for (const auto& c : cases) {
        const ParsedArgs parsed = ParseArgs(c.args);
        ASSERT_TRUE(std::holds_alternative<CliOptions>(parsed)) << std::get<UsageError>(parsed).message;
        EXPECT_EQ(std::get<CliOptions>(parsed).outputDir, c.outputDir) << c.args[0];
        // Shows that the folder was consumed as the option's value and did not slip into the file
        // list.
        EXPECT_EQ(std::get<CliOptions>(parsed).files, Args{"a"});
    }
}

// More FILEs than a run holds are no usage error: the first 999 are split, and the rest named.
TEST(ParseArgsFileCount, AnyCountOfFilesIsTaken) {
    // 999 is the most a run splits and 1000 the first count beyond it. ParseArgs keeps all the
    // names; the cut is made later, in RunSplitCommand, as the next test shows.
    for (std::size_t count : {999u, 1000u, 1500u}) {
        const auto parsed = ParseArgs(ManyFiles(static_cast<int>(count)));
        ASSERT_TRUE(std::holds_alternative<CliOptions>(parsed)) << count;
        EXPECT_EQ(std::get<CliOptions>(parsed).files.size(), count);
    }
}

// Of the names f0 to f999 the first 999, up to f998, are tried and each gets a warning, while f999
// appears only in the closing message about the files left out.
TEST(RunSplitCommandFileCount, TakesAt999WhenGivenMore) {
    testing::TempDir dir;
    const auto before = std::filesystem::current_path();
    // The names are relative, so the run moves into a new folder, where no file of the starting
    // directory can happen to be called f0.
    std::filesystem::current_path(dir.path());
    CliOptions options;
    options.divSize = 10;
    options.files = ManyFiles(1000);  // none exists: each listed one is warned about
    std::ostringstream out, err;
    std::istringstream in;
    TerminalMessages messages(out, err, in, OverwriteAnswer::No, false);

    const int status = RunSplitCommand(options, messages);
    // The working directory belongs to the whole process, so it is put back before the checks;
    // tests that run later would otherwise start in the temporary folder.
    std::filesystem::current_path(before);

    EXPECT_EQ(status, kExitSkipped);
    const std::string text = err.str();
    std::size_t warnings = 0;
    // Counts the "file not found" warnings. Each search starts one byte after the last match,
    // without which it would find the same warning for ever.
    for (auto at = text.find(": ファイルが見つかりません。"); at != std::string::npos;
         at = text.find(": ファイルが見つかりません。", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 999u);
    EXPECT_NE(text.find("vorel-cli: f998: "), std::string::npos);
    // The colon after the name matters: f999 does occur in the message about too many files, but
    // must not have a warning of its own.
    EXPECT_EQ(text.find("vorel-cli: f999: "), std::string::npos);
    EXPECT_NE(text.find("vorel-cli: too many files: 999 are split at a time; the last 1, from f999 on, are left out "
                        "(give them to another run)\n"),
              std::string::npos);
}

}  // namespace
}  // namespace vorel::cli
