// vorel-cli's main paths under an English locale: a split, a refusal, the overwrite question, a
// failure and a join, each with its English text. The same runs in Japanese are the other tests.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "faults/FaultSupport.h"
#include "fixtures/Process.h"
#include "fixtures/Sha256Oracle.h"

namespace vorel {
namespace {

using namespace vorel::testing;
namespace fs = std::filesystem;

// An English user's environment (the suite's own says C for the messages).
ProcessOptions InEnglish(const fs::path& dir, std::map<std::string, std::optional<std::string>> more = {}) {
    // The folder the program runs in; relative names in a test's arguments, such as data.bin, are
    // taken from here.
    ProcessOptions options{.dir = dir};
    // LC_ALL and LC_MESSAGES take precedence over LANG, and gettext reads LANGUAGE before them, so
    // LANG settles the language only while these three hold no value.
    options.env = {{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", std::nullopt}, {"LC_ALL", std::nullopt},
                   {"LANGUAGE", std::nullopt}};
    // merge() adds only keys that are not there yet: a caller can bring in a new variable such as
    // VOREL_TEST_FAILING_WRITES, but a second LANG or LC_ALL would be left out.
    options.env.merge(more);
    return options;
}

// The program's path becomes argv[0] and args follow it; a test passes another program together
// with env when it needs a write to fail.
ProcessResult RunInEnglish(const fs::path& dir, const std::vector<std::string>& args, const char* program = VOREL_CLI_PATH,
                  std::map<std::string, std::optional<std::string>> env = {}) {
    std::vector<std::string> argv = {program};
    argv.insert(argv.end(), args.begin(), args.end());
    return RunProcess(argv, InEnglish(dir, std::move(env)));
}

// Each test gets a fixture of its own, so data.bin starts out whole and no pieces are left from
// the test before.
class EnglishCli : public ::testing::Test {
protected:
    void SetUp() override { WriteFile(work / "data.bin", data); }
    TempDir work;
    const std::string data = PatternBytes(25'000, 7);
};

TEST_F(EnglishCli, ASplitAndItsJoinReadAsSuccesses) {
    // 25,000 bytes at 10,000 a piece give 10,000 + 10,000 + 5,000, hence three pieces numbered
    // from c00 to c02.
    const ProcessResult split = RunInEnglish(work.path(), {"-s", "10000", "data.bin"});
    EXPECT_EQ(split.exitStatus, 0) << split.err;
    EXPECT_EQ(split.out, "vorel-cli: data.bin: 3 pieces (data.c00–data.c02), data.sha256, data.bat\n");
    EXPECT_EQ(split.err, "");

    // With the source moved away, the join meets no existing file to ask about, and the data.bin
    // compared below can only be the restored one.
    fs::rename(work.path() / "data.bin", work.path() / "original");
    const ProcessResult join = RunInEnglish(work.path(), {"--join", "data.bat"});
    EXPECT_EQ(join.exitStatus, 0) << join.err;
    EXPECT_EQ(join.out, "vorel-cli: data.bin: The file has been restored. Matches the SHA-256 of the checksum file.\n");
    EXPECT_TRUE(ReadFile(work / "data.bin") == data);
}

TEST_F(EnglishCli, RefusalsAndADamagedJoinSayWhyInEnglish) {
    // One piece of 100,000 bytes would hold all 25,000, so the split is refused.
    const ProcessResult refused = RunInEnglish(work.path(), {"-s", "100000", "data.bin"});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_EQ(refused.err,
              "vorel-cli: data.bin: The file is no larger than the piece size. There is no need to split it.\n");
    EXPECT_EQ(refused.out, "");

    ASSERT_EQ(RunInEnglish(work.path(), {"-s", "10000", "data.bin"}).exitStatus, 0);
    fs::remove(work.path() / "data.bin");
    // The replacement is as long as the real second piece, 10,000 bytes, so its size gives nothing
    // away and only the SHA-256 can.
    WriteFile(work / "data.c01", std::string(10'000, 'x'));
    const ProcessResult damaged = RunInEnglish(work.path(), {"--join", "data.bat"});
    EXPECT_EQ(damaged.exitStatus, 2);
    EXPECT_EQ(damaged.err, "vorel-cli: data.c01: A piece is damaged: its SHA-256 does not match the checksum file. "
                           "Copy this file again, then restore. Nothing has been written.\n");
    EXPECT_FALSE(fs::exists(work.path() / "data.bin"));
}

TEST_F(EnglishCli, TheOverwriteQuestionIsAskedInEnglish) {
    // This first split leaves the pieces that the second one, with the same arguments, has to ask
    // about.
    ASSERT_EQ(RunInEnglish(work.path(), {"-s", "10000", "data.bin"}).exitStatus, 0);
    ProcessOptions options = InEnglish(work.path());
    options.terminal = Terminal::all;
    Process cli({VOREL_CLI_PATH, "-s", "10000", "data.bin"}, options);
    // The answer is typed only once the prompt has appeared; if it never does, the test ends here.
    ASSERT_TRUE(cli.ReadUntil("[y/N] "));
    cli.Type("n\n");
    const ProcessResult asked = cli.Wait();
    EXPECT_EQ(asked.exitStatus, 1);
    // The question is searched for within the output, since a terminal can show more around it,
    // such as the typed answer.
    EXPECT_NE(asked.out.find("vorel-cli: data.bin: Some of the pieces already exist (" + (work / "data.c00") +
                             " and perhaps others) Overwrite them? [y/N] "),
              std::string::npos)
        << asked.out;
}

TEST_F(EnglishCli, AFailedWriteNamesItsFileAndWhatWasUndone) {
    // The failing write is aimed at the second piece, so that the check on data.c00 below covers a
    // piece that comes before the failure.
    const ProcessResult failed =
        RunInEnglish(work.path(), {"-s", "10000", "data.bin"}, VOREL_TEST_CLI_PATH, {{"VOREL_TEST_FAILING_WRITES", "data.c01"}});
    EXPECT_EQ(failed.exitStatus, 2);
    EXPECT_EQ(failed.out, "");
    EXPECT_EQ(failed.err, "vorel-cli: data.bin: The disk could not be read or written. (EIO) The pieces made from "
                          "data.bin were removed. No rejoin script was written.\n");
    EXPECT_FALSE(fs::exists(work.path() / "data.c00"));
}

}  // namespace
}  // namespace vorel
