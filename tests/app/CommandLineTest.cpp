// The desktop program's command line: its parsing, and `vorel FILE...`, which splits the files
// as a drop would list them, without showing the window.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/CommandLine.h"
#include "split/Messages.h"
#include "tests/app/WindowTestSupport.h"

namespace vorel::testing {
namespace {

using Action = ProgramOptions::Action;

// One command line and what parsing it must give. The last two fields have defaults, so a case
// without --home or --join can leave them out; one with --join must spell out home to reach
// joinFile.
struct ArgsCase {
    const char* name;
    std::vector<std::string> args;
    Action action;
    std::vector<std::string> files;
    bool home = false;
    std::string joinFile;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name in its messages
// instead of the struct's raw bytes.
void PrintTo(const ArgsCase& c, std::ostream* out) { *out << c.name; }

class ProgramArgsCases : public ::testing::TestWithParam<ArgsCase> {};

TEST_P(ProgramArgsCases, GiveTheActionAndTheFilesInOrder) {
    const ArgsCase& c = GetParam();
    const ParsedProgramArgs parsed = ParseProgramArgs(c.args);
    const auto* options = std::get_if<ProgramOptions>(&parsed);
    // The parser returns either options or a usage error. The message after << is evaluated only
    // when the assertion fails, which is when the variant does hold the error.
    ASSERT_NE(options, nullptr) << std::get<ProgramUsageError>(parsed).message;
    EXPECT_EQ(options->action, c.action);
    EXPECT_EQ(options->files, c.files);
    EXPECT_EQ(options->home, c.home);
    EXPECT_EQ(options->joinFile, c.joinFile);
}

// Arguments are taken from left to right, and --help or --version stops there: the files and
// --home before it are kept, and what follows is not looked at, even if it is wrong. After "--"
// everything is a file, so {"--home", "a", "--", "--home"} sets home once and lists a file called
// --home. The lambda at the end turns each name into a test name, so names must be unique and hold
// only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Args, ProgramArgsCases,
    ::testing::Values(
        ArgsCase{"NothingOpensTheWindow", {}, Action::Window, {}},
        ArgsCase{"FilesAreSplit", {"b.txt", "/data/a b.zip"}, Action::Split, {"b.txt", "/data/a b.zip"}},
        ArgsCase{"DashAloneIsAFile", {"-"}, Action::Split, {"-"}},
        ArgsCase{"DoubleDashEndsTheOptions", {"--", "-x", "--help"}, Action::Split, {"-x", "--help"}},
        ArgsCase{"HelpEndsTheParsing", {"a", "--help", "--bogus"}, Action::Help, {"a"}},
        ArgsCase{"ShortHelp", {"-h"}, Action::Help, {}},
        ArgsCase{"Version", {"--version"}, Action::Version, {}},
        ArgsCase{"HomeWithFiles", {"--home", "a", "--", "--home"}, Action::Split, {"a", "--home"}, true},
        ArgsCase{"HomeAloneOpensTheWindow", {"--home"}, Action::Window, {}, true},
        ArgsCase{"JoinTakesItsFile", {"--join", "data.bat"}, Action::Join, {}, false, "data.bat"},
        ArgsCase{"JoinWithEqualsAndHome", {"--home", "--join=-x.c00"}, Action::Join, {}, true, "-x.c00"},
        ArgsCase{"JoinTakesTheNextArgumentWhateverItIs", {"--join", "--help"}, Action::Join, {}, false,
                 "--help"},
        ArgsCase{"HelpEndsTheParsingBeforeAJoin", {"--home", "--help", "--join"}, Action::Help, {}, true},
        ArgsCase{"VersionEndsTheParsingBeforeAnEmptyName", {"--version", ""}, Action::Version, {}},
        // Names are bytes: one that is no valid UTF-8 comes back as it was given.
        ArgsCase{"NamesKeepTheirBytes", {"--join=\xff.bat"}, Action::Join, {}, false, "\xff.bat"},
        ArgsCase{"NamesKeepTheirBytesWhenSplit", {"caf\xe9.bin", "\xe3\x81\x82"}, Action::Split,
                 {"caf\xe9.bin", "\xe3\x81\x82"}}),
    [](const ::testing::TestParamInfo<ArgsCase>& info) { return std::string(info.param.name); });

// An empty argument is told differently by its place: on its own it is an empty file name, but
// after --join or "--join=" it counts as a missing FILE. A second --join is refused as a repeat
// before its own value is looked for, so {"--join", "a.bat", "--join"} complains of the repeat.
TEST(ProgramArgs, UnknownOptionsAndEmptyNamesAreUsageErrors) {
    for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"a", "-x"}, "unknown option '-x'"},
             {{"--size=5"}, "unknown option '--size=5'"},
             {{"a", ""}, "empty file name"},
             {{"--join"}, "option '--join' needs a FILE"},
             {{"--join", "a.bat", "b.bat"}, "--join takes one FILE: 'b.bat' is one more"},
             {{"--join", "a.bat", "--join", "b.bat"}, "give '--join' only once"},
             {{"--join", "a.bat", "--join"}, "give '--join' only once"},
             {{"a", "--join"}, "option '--join' needs a FILE"},
             {{"--join="}, "option '--join' needs a FILE"},
             {{"--join", "", "b"}, "option '--join' needs a FILE"},
             // The first argument that cannot be run is the one told, whatever follows it.
             {{"--bogus", "--help"}, "unknown option '--bogus'"},
             {{"", "--bogus"}, "empty file name"},
             {{"--join=", "--join", "a"}, "option '--join' needs a FILE"},
             // A one-dash word is no cluster of one-letter options, and a flag takes no value.
             {{"-hh"}, "unknown option '-hh'"},
             {{"-xh"}, "unknown option '-xh'"},
             {{"-home"}, "unknown option '-home'"},
             {{"--home=yes"}, "unknown option '--home=yes'"},
             {{"--help=me"}, "unknown option '--help=me'"}}) {
        const ParsedProgramArgs parsed = ParseProgramArgs(args);
        // Stops the test if the arguments were accepted, since std::get below would throw on the
        // other alternative.
        ASSERT_TRUE(std::holds_alternative<ProgramUsageError>(parsed)) << message;
        EXPECT_EQ(std::get<ProgramUsageError>(parsed).message, message);
    }
}

TEST(ProgramArgs, HomeStartsInTheHomeDirectoryWithTheFilesFromTheCurrentOne) {
    TempDir here, home;
    // The current directory belongs to the whole process, so it is kept here and put back before
    // the checks and before the temporary directories go away; later tests would otherwise start
    // in a deleted one.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(here.path());
    // Read back from the system instead of taken from here.path(), because the path may come back
    // with symbolic links resolved. The check of the home directory uses canonical for the same
    // reason.
    const std::string hereDir = std::filesystem::current_path().string();

    ProgramOptions options{Action::Split, {"a.bin", "sub/b.txt", "/data/c"}, true};
    StartInHome(options, home.path().string());
    const std::string now = std::filesystem::current_path().string();
    // Relative names get the old directory in front, as they would otherwise point into the home
    // directory; /data/c is absolute and stays as it is.
    EXPECT_EQ(options.files,
              (std::vector<std::string>{hereDir + "/a.bin", hereDir + "/sub/b.txt", "/data/c"}));

    // A home directory that cannot be entered leaves the directory and the names as they were.
    ProgramOptions unreachable{Action::Split, {"a.bin"}, true};
    StartInHome(unreachable, (home / "missing"));
    const std::string after = std::filesystem::current_path().string();
    std::filesystem::current_path(previous);

    EXPECT_EQ(now, std::filesystem::canonical(home.path()).string());
    // The second call began in the home directory the first had entered, so staying put means
    // still being there.
    EXPECT_EQ(after, now);
    EXPECT_EQ(unreachable.files, std::vector<std::string>{"a.bin"});
}

class SplitAtOnceTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Sets pieces of 1000 bytes, which the numbers below rest on: 2500 bytes make pieces of
        // 1000, 1000 and 500, and 1500 bytes make 1000 and 500.
        WriteFile(dir / "dvs.x", "[ DivSize ] =\r\n1000\r\n");
    }
};

TEST_F(SplitAtOnceTest, SplitsTheFilesAsADropListsThemWithoutShowingTheWindow) {
    std::filesystem::create_directory(dir.path() / "in");
    File("in/a.bin", PatternBytes(2500, 1));
    File("b.txt", PatternBytes(1500, 2));
    Folder("G");

    // A relative name is taken from the start directory; the folder and the missing name are
    // skipped as a drop skips them.
    const SplitOutcomes outcomes = dlg->SplitAtOnce({dir / "in/a.bin", "G", "gone.txt", "b.txt"});

    // Joining the pieces in order must give back the source. The comparison sits inside
    // EXPECT_TRUE so that a failure does not print thousands of bytes.
    EXPECT_TRUE(ReadFile(dir / "in/a.c00") + ReadFile(dir / "in/a.c01") + ReadFile(dir / "in/a.c02") ==
                PatternBytes(2500, 1));
    EXPECT_TRUE(std::filesystem::exists(dir / "in/a.bat"));
    EXPECT_EQ(std::filesystem::file_size(dir / "b.c01"), 500u);
    EXPECT_TRUE(std::filesystem::exists(dir / "b.bat"));
    EXPECT_EQ(Listed(), (std::vector<std::string>{dir / "in/a.bin", dir / "b.txt"}));
    // Four names went in, but the skipped folder and missing file add no outcome, so a caller
    // cannot match outcomes to its arguments by position.
    EXPECT_EQ(ResultsOf(outcomes), (std::vector<SplitResult>{SplitResult::split, SplitResult::split}));
    EXPECT_EQ(messages.boxes.size(), 2u);
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->job.divSize, 1000);
}

TEST_F(SplitAtOnceTest, ACommandLineWithNoFileToSplitIsToldSo) {
    Folder("G");
    dlg->SplitAtOnce({"G", "gone.txt"});

    // Must stop the test when no box was shown, as boxes[0] is read next.
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text, messages::kNothingToSplit);
    EXPECT_EQ(messages.boxes[0].caption, "警告");
    EXPECT_EQ(messages.boxes[0].type, BoxType{48});
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(SplitAtOnceTest, ExistingPiecesAreAskedAboutAndADeclinedFileIsLeftAsItWas) {
    File("a.bin", PatternBytes(2500, 1));
    File("a.c00", "old");
    // Queued before the call, because the question is asked and answered while SplitAtOnce runs.
    messages.answers = {Answer::no};

    dlg->SplitAtOnce({"a.bin"});

    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_TRUE(IsQuestion(messages.boxes[0].type));
    // The old content shows that the piece was not overwritten, and the absent script that the
    // split did not go on past the refusal.
    EXPECT_EQ(ReadFile(dir / "a.c00"), "old");
    EXPECT_FALSE(std::filesystem::exists(dir / "a.bat"));
}

}  // namespace
}  // namespace vorel::testing
