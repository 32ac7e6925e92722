// The built vorel-cli, run in a temporary directory: what it prints, its exit status, and the
// files it leaves.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fixtures/CliOutput.h"
#include "fixtures/ExpectedOutput.h"
#include "fixtures/Process.h"
#include "fixtures/Sha256Oracle.h"
#include "fixtures/TempDir.h"
#include "platform/CodePage.h"
#include "platform/File.h"

namespace vorel {
namespace {

namespace fs = std::filesystem;
using testing::ExpectedScript;
using testing::ExpectedChecksums;
using testing::FailureShown;
using testing::RefusalShown;
using testing::SplitLine;
using testing::PatternBytes;
using testing::ReadFile;
using testing::Contents;
using testing::TempDir;
using testing::WriteFile;

using RunResult = testing::ProcessResult;

// GoogleTest builds a new fixture object for each test, so no test sees another's files. Runs
// within one test share the directory, and several tests depend on that: what one run leaves is
// what the next one finds.
class VorelCliRun : public ::testing::Test {
protected:
    // Runs vorel-cli with args in work, standard input from /dev/null (not a terminal).
    RunResult Run(const std::vector<std::string>& args) {
        // The program's path comes first and the arguments follow as separate strings, with no
        // shell command line in between.
        std::vector<std::string> argv{VOREL_CLI_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        return testing::RunProcess(argv, {.dir = work.path()});
    }

    // The program's messages name pieces by this path even when the arguments are relative, so the
    // expected texts are built with it.
    std::string InWork(const std::string& name) const { return work / name; }

    // The working directory of the runs started through Run, so a plain name such as data.bin in
    // the arguments means a file here.
    TempDir work;
};

TEST_F(VorelCliRun, SplitsIntoPiecesAndScript) {
    // 2500 bytes at 1000 make pieces of 1000, 1000 and 500, so the last one is short.
    const std::string data = PatternBytes(2500);
    WriteFile(InWork("data.bin"), data);
    fs::create_directory(work.path() / "sub");

    // The directory comes before the file, so the split of data.bin also shows that a refused
    // argument does not end the run.
    const RunResult run = Run({"-s", "1000", "sub", "data.bin"});

    EXPECT_EQ(run.exitStatus, 1) << "a skipped directory makes the run incomplete";
    EXPECT_EQ(run.out, "vorel-cli: data.bin: 3 pieces (data.c00–data.c02), data.sha256, data.bat\n");
    EXPECT_EQ(run.err, "vorel-cli: sub: フォルダーは分割できません。\n");
    // The whole directory is compared, so a file too many fails the test just as a missing or
    // wrong one does.
    const std::map<std::string, std::string> expected = {
        {"data.bin", data},
        {"data.c00", data.substr(0, 1000)},
        {"data.c01", data.substr(1000, 1000)},
        {"data.c02", data.substr(2000)},
        {"data.bat", ExpectedScript("data", ".bin", 3)},
        {"data.sha256", ExpectedChecksums("data", ".bin", data, 1000)},
        {"sub", "<dir>"},
    };
    EXPECT_EQ(Contents(work.path()), expected) << "-s without --save leaves dvs.x alone";

    // --save stores the size; a size read back from dvs.x splits again.
    fs::remove(work.path() / "sub");
    // The size is stored even though the split is then refused: 2500 bytes fit into one piece of
    // 730112, hence exit status 1 together with a written dvs.x.
    const RunResult again = Run({"-p", "720KB", "--save", "-y", "data.bin"});
    EXPECT_EQ(again.exitStatus, 1) << "2500 bytes need no split at 730112";
    EXPECT_EQ(ReadFile(InWork("dvs.x")), "[ DivSize ] =\r\n730112\r\n");

    // Makes sure the owner may write the file before the test replaces its content, whatever mode
    // the run left it with.
    fs::permissions(InWork("dvs.x"), fs::perms::owner_write, fs::perm_options::add);
    // 1200 also cuts 2500 bytes into three pieces, of 1200, 1200 and 100. The count is the same as
    // at 1000, so it is the contents checked below that prove the size came from the file.
    WriteFile(InWork("dvs.x"), "[ DivSize ] =\r\n1200\r\n");
    const RunResult fromFile = Run({"--yes", "data.bin"});
    EXPECT_EQ(fromFile.exitStatus, 0);
    EXPECT_EQ(fromFile.out, SplitLine("data.bin", "data", 3));
    // Pieces from the first run are all still there, but the message names just the first of them.
    EXPECT_EQ(fromFile.err, "vorel-cli: data.bin: replacing the existing pieces (-y): " + InWork("data.c00") + "\n")
        << "-y does not print the question";
    EXPECT_EQ(ReadFile(InWork("data.c00")), data.substr(0, 1200));
    // The third piece starts at 2 * 1200 and holds the last 100 bytes; at the earlier size it
    // would start at 2000.
    EXPECT_EQ(ReadFile(InWork("data.c02")), data.substr(2400));
}

// However few processors the run may use, the checksum file is that of the bytes: one pass for
// the whole file and every piece where processors are few, threads of their own where there are
// more, and the copy on threads or on the calling one.
TEST_F(VorelCliRun, TheChecksumsAreTheSameOnOneTwoFourAndEveryProcessor) {
    // At 3,000,000 bytes a piece this gives four full pieces and a fifth of 500,000, data.c00 to
    // data.c04.
    const std::string data = PatternBytes(12'500'000, 7);
    WriteFile(InWork("data.bin"), data);
    const std::string expected = ExpectedChecksums("data", ".bin", data, 3'000'000);
    // 0 means that taskset is left out, so the run keeps whatever processors the test itself has.
    for (const int processors : {1, 2, 4, 0}) {
        SCOPED_TRACE(processors == 0 ? "every processor" : std::to_string(processors) + " processors");
        // -y is needed from the second round on, because the pieces of the round before are still
        // in the directory.
        std::vector<std::string> argv{VOREL_CLI_PATH, "--no-sync", "-y", "-s", "3000000", "data.bin"};
        if (processors > 0) {
            const std::optional<std::string> list = testing::FirstProcessors(processors);
            // Without a list for this many processors the round is skipped, not failed.
            if (!list) continue;
            // taskset goes in front of the program's path: it sets the processors and then runs
            // the rest of the line as its command.
            argv.insert(argv.begin(), {"taskset", "-c", *list});
        }
        const RunResult run = testing::RunProcess(argv, {.dir = work.path()});
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        // Comparing inside EXPECT_TRUE keeps a mismatch from printing the contents; for the piece
        // below that would be half a million bytes.
        EXPECT_TRUE(ReadFile(InWork("data.sha256")) == expected);
        EXPECT_TRUE(ReadFile(InWork("data.c04")) == data.substr(12'000'000));
    }
}

TEST_F(VorelCliRun, RefusalWritesNothing) {
    const std::string data = PatternBytes(3000);
    WriteFile(InWork("small.txt"), data);

    // Neither -s nor a dvs.x gives a size here, so the refusal is measured against the built-in
    // default.
    const RunResult run = Run({"small.txt"});

    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err,
              "vorel-cli: small.txt: ファイルサイズが分割サイズ以下になっています。 "
              "ファイルを分割する必要はありません。\n");
    EXPECT_EQ(Contents(work.path()), (std::map<std::string, std::string>{{"small.txt", data}}))
        << "the default size is used and no dvs.x is written";
}

// The folder a run starts in gets a settings file only from --save; without one, the run takes
// the default size. A folder that may not be written (by its mode bits) is never written to.
TEST_F(VorelCliRun, OnlySaveWritesTheSettingsFile) {
    // The cases without -s expect two pieces of this file, which holds for a default size from
    // 1,000,000 up to 1,999,999 bytes. The given sizes cut it evenly: 500,000 into four pieces and
    // 1,000,000 into two, with no empty piece after them.
    const std::string data = PatternBytes(2'000'000);
    fs::create_directories(work.path() / "here");
    fs::create_directories(work.path() / "out");
    WriteFile(InWork("data.bin"), data);
    // Source and output folder both lie outside the folder the run starts in, so anything found in
    // that folder afterwards was put there as settings. The relative paths in args start from it,
    // hence the leading "../".
    const struct {
        const char* name;
        std::vector<std::string> args;
        bool readOnlyFolder;
        int exitStatus;
        bool settingsWritten;
        std::size_t pieces;  // in out/
    } cases[] = {
        {"default size", {"-y", "-d", "../out", "../data.bin"}, false, 0, false, 2},
        {"missing file", {"-y", "-d", "../out", "../missing.bin"}, false, 1, false, 0},
        {"read-only folder", {"-y", "-d", "../out", "../data.bin"}, true, 0, false, 2},
        {"size given", {"-y", "-s", "500000", "-d", "../out", "../data.bin"}, true, 0, false, 4},
        {"saved", {"-y", "-s", "1000000", "--save", "-d", "../out", "../data.bin"}, false, 0, true, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path here = work.path() / "here";
        // Both folders are made anew for each case; a dvs.x or pieces left from the case before
        // would change the size used and the counts.
        fs::remove_all(here);
        fs::remove_all(work.path() / "out");
        fs::create_directories(here);
        fs::create_directories(work.path() / "out");
        // Takes the write bits from owner, group and others alike. The cases that set this still
        // expect exit status 0: a split into another folder needs no write access here.
        if (c.readOnlyFolder) fs::permissions(here, fs::perms::owner_write | fs::perms::group_write |
                                                        fs::perms::others_write,
                                              fs::perm_options::remove);
        std::vector<std::string> argv{VOREL_CLI_PATH};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const RunResult run = testing::RunProcess(argv, {.dir = here});
        // Gives the owner full access again before the checks list the folder and the next round
        // removes it.
        fs::permissions(here, fs::perms::owner_all, fs::perm_options::add);

        EXPECT_EQ(run.exitStatus, c.exitStatus) << run.err;
        EXPECT_EQ(fs::exists(here / "dvs.x"), c.settingsWritten);
        // With the check above, a size of 1 means that dvs.x is the only entry, and 0 that the
        // folder is still empty.
        EXPECT_EQ(Contents(here).size(), c.settingsWritten ? 1u : 0u);
        std::size_t pieces = 0;
        // Adds 1 for each name containing ".c", such as data.c00; data.bat and data.sha256 do not
        // count.
        for (const auto& [name, content] : Contents(work.path() / "out")) pieces += name.find(".c") != std::string::npos;
        EXPECT_EQ(pieces, c.pieces);
    }
}

TEST_F(VorelCliRun, DeclinedOverwriteLeavesThePiecesAndGoesOn) {
    const std::string data = PatternBytes(2500);
    const std::string other = PatternBytes(1500, 2);
    WriteFile(InWork("data.bin"), data);
    // One existing piece is enough to raise the question, even a middle one with no data.c00
    // beside it.
    WriteFile(InWork("data.c01"), "old piece");
    WriteFile(InWork("other.bin"), other);
    // Shared by the last two cases: a question that cannot be asked counts as a refusal, and -q
    // does not hide it.
    const std::string notATerminal =
        "vorel-cli: data.bin: not split: standard input is not a terminal to ask on (give -y to overwrite)\n";

    // -q shows the refusals and failures only: not what -n was told to do, not the split file.
    const struct {
        const char* name;
        std::vector<std::string> args;
        std::string err;
        bool quiet;
    } cases[] = {
        {"with -n", {"-s", "1000", "-n", "data.bin", "other.bin"},
         "vorel-cli: data.bin: not split: the existing pieces are kept (-n): " + InWork("data.c01") + "\n", false},
        {"with -n, quiet", {"-q", "-s", "1000", "-n", "data.bin", "other.bin"}, "", true},
        {"not a terminal", {"-s", "1000", "data.bin", "other.bin"}, notATerminal, false},
        {"not a terminal, quiet", {"--quiet", "-s", "1000", "data.bin", "other.bin"}, notATerminal, true},
    };
    // Every case names data.bin first and other.bin second, so other.bin is split only if the run
    // goes on after the declined file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const RunResult run = Run(c.args);
        EXPECT_EQ(run.exitStatus, 1) << "the exit status does not depend on what is shown";
        EXPECT_EQ(run.out, c.quiet ? "" : SplitLine("other.bin", "other", 2)) << "other.bin is split";
        EXPECT_EQ(run.err, c.err);
        // There is no data.c00, data.bat or data.sha256 here: a declined split writes none of its
        // outputs, not even those whose names were free.
        const std::map<std::string, std::string> expected = {
            {"data.bin", data},
            {"data.c01", "old piece"},
            {"other.bin", other},
            {"other.c00", other.substr(0, 1000)},
            {"other.c01", other.substr(1000)},
            {"other.bat", ExpectedScript("other", ".bin", 2)},
            {"other.sha256", ExpectedChecksums("other", ".bin", other, 1000)},
        };
        EXPECT_EQ(Contents(work.path()), expected);
        // These would raise the same question about other.bin in the next round, which gives no
        // -y. The old data.c01 has to stay, since each round needs it.
        for (const char* piece : {"other.c00", "other.c01", "other.bat", "other.sha256"})
            fs::remove(work.path() / piece);
    }
}

// report.pdf split yesterday, report.docx today: before the question (answered by -y) a line
// names the file whose pieces are replaced.
TEST_F(VorelCliRun, PiecesOfAnotherFileAreNamedBeforeTheyAreReplaced) {
    // Both sources lose their extension in the piece names, so report.pdf and report.docx compete
    // for the same report.c00, report.bat and report.sha256.
    const std::string docx = PatternBytes(2500, 3);
    WriteFile(InWork("report.pdf"), PatternBytes(2500, 4));
    WriteFile(InWork("report.docx"), docx);
    // This split has to succeed, since its files are what the second run must recognize as
    // belonging to report.pdf.
    ASSERT_EQ(Run({"-s", "1000", "report.pdf"}).exitStatus, 0);

    const RunResult run = Run({"-s", "1000", "-y", "report.docx"});

    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, SplitLine("report.docx", "report", 3));
    // The warning names report.pdf although this run was not given that file, and it comes before
    // the line about replacing. -y answers the question but does not silence the warning.
    EXPECT_EQ(run.err, "vorel-cli: report.docx: すでにある構成ファイルは、別のファイルを分割したものです。 (＜ " +
                           InWork("report.pdf") + " ) 上書きすると、そのファイルは復元できなくなります。\n"
                           "vorel-cli: report.docx: replacing the existing pieces (-y): " + InWork("report.c00") + "\n");
    // Joined in order, the pieces of 1000, 1000 and 500 bytes give report.docx again, so none of
    // the earlier pieces is left among them.
    EXPECT_EQ(ReadFile(InWork("report.c00")) + ReadFile(InWork("report.c01")) + ReadFile(InWork("report.c02")), docx);
}

// A piece name that a folder has cannot be replaced by a file: that source is refused before
// anything is written, and the run goes on.
TEST_F(VorelCliRun, AFolderWithAPieceNameRefusesThatFileOnly) {
    const std::string data = PatternBytes(2500);
    const std::string next = PatternBytes(1500, 3);
    WriteFile(InWork("data.bin"), data);
    WriteFile(InWork("next.bin"), next);
    fs::create_directory(work.path() / "data.c00");

    // -y is given on purpose: agreeing to overwrite does not extend to a name held by a folder.
    const RunResult run = Run({"-s", "1000", "-y", "data.bin", "next.bin"});

    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, SplitLine("next.bin", "next", 2));
    EXPECT_EQ(run.err, "vorel-cli: data.bin: 構成ファイルか復元用バッチファイルの名前に、通常のファイルではないもの"
                       " (フォルダー、FIFO、デバイスなど) があります。 (＜ " +
                           InWork("data.c00") + " ) このファイルは分割できません。\n");
    EXPECT_TRUE(fs::is_directory(InWork("data.c00")));
    // With data.c01 and data.bat both missing, the refusal came before any output was started, so
    // there is nothing half written to clear away.
    EXPECT_FALSE(fs::exists(InWork("data.c01")));
    EXPECT_FALSE(fs::exists(InWork("data.bat")));
    EXPECT_EQ(ReadFile(InWork("next.c01")), next.substr(1000));
}

TEST_F(VorelCliRun, UnreadableSettingsAreReportedOnce) {
    WriteFile(InWork("data.bin"), PatternBytes(2500));
    // A directory in place of the settings file can be found but not read as a file, which gives
    // EISDIR for any user, root included.
    fs::create_directory(work.path() / "dvs.x");

    const RunResult run = Run({"data.bin"});

    // 2 is neither the 1 of a refused file nor the 64 of a usage error. Settings that exist but
    // cannot be read stop the run; the default size is used only when there are none.
    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, FailureShown(EISDIR, "dvs.x"));
    EXPECT_FALSE(fs::exists(InWork("data.c00")));
}

// The user's own install.bat under the script's name: every answer to the question says it is
// not this program's, -y that what it held is lost, and the question itself names it.
TEST_F(VorelCliRun, TheAnswersNameTheUsersOwnFileThatAYesReplaces) {
    testing::WriteFile(work / "install.zip", testing::PatternBytes(25'000, 4));
    // The same ending follows all three answers, so it is kept in one place; the -y case adds the
    // warning about the loss after it.
    const std::string notOurs = "; not written by Vorel: " + InWork("install.bat");
    // The case that splits is last, because it leaves install.c00 and the other pieces behind.
    // Until then install.bat is the only existing output, so the script's name alone raises the
    // question.
    const struct {
        const char* label;
        std::vector<std::string> args;
        std::string err;
        bool replaced;
    } cases[] = {
        {"-n", {"-s", "10000", "-n", "install.zip"},
         "vorel-cli: install.zip: not split: the existing pieces are kept (-n): " + InWork("install.bat") + notOurs + "\n",
         false},
        {"no terminal", {"-s", "10000", "install.zip"},
         "vorel-cli: install.zip: not split: standard input is not a terminal to ask on (give -y to overwrite)" + notOurs +
             "\n",
         false},
        {"-y", {"-s", "10000", "-y", "install.zip"},
         "vorel-cli: install.zip: replacing the existing pieces (-y): " + InWork("install.bat") + notOurs +
             " (what they held is lost)\n",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Written anew for every case, so that each starts from the user's own content.
        testing::WriteFile(work / "install.bat", "echo mine\r\n");
        const RunResult run = Run(c.args);
        EXPECT_EQ(run.err, c.err);
        // The file must equal the user's text exactly when it was not replaced, so one comparison
        // covers both outcomes.
        EXPECT_EQ(testing::ReadFile(work / "install.bat") == "echo mine\r\n", !c.replaced);
    }
    // Asked on a terminal, the question names it.
    testing::WriteFile(work / "install.bat", "echo mine\r\n");
    // Run gives the program no terminal, and the question would be refused; here it gets one, and
    // the test reads the prompt and types the answer.
    testing::Process asked({VOREL_CLI_PATH, "-s", "10000", "install.zip"},
                           {.dir = work.path(), .terminal = testing::Terminal::all});
    // The answer is typed only after the prompt has appeared. If it never does, the test ends here
    // and does not go on to wait for a run that was not answered.
    ASSERT_TRUE(asked.ReadUntil("[y/N] "));
    asked.Type("n\n");
    const testing::ProcessResult shown = asked.Wait();
    EXPECT_NE(shown.out.find("Vorel が作ったものではありません。"), std::string::npos) << shown.out;
    EXPECT_NE(shown.out.find("(＜ " + InWork("install.bat") + " )"), std::string::npos) << shown.out;
    EXPECT_EQ(testing::ReadFile(work / "install.bat"), "echo mine\r\n");
}

TEST_F(VorelCliRun, UsageErrorsAndInformation) {
    // data.bin does not exist in this test, yet the complaint is about the size: the options are
    // checked before the files are looked at.
    const RunResult bad = Run({"-s", "0", "data.bin"});
    EXPECT_EQ(bad.exitStatus, 64);
    EXPECT_EQ(bad.out, "");
    EXPECT_EQ(bad.err,
              "vorel-cli: invalid size '0': give a whole number of bytes from 1 to 9223372036854775807, or of "
              "K M G T P E (1024, 1024^2, ...; also KiB MiB ... EiB), KB MB GB TB PB EB (1000, 1000^2, ...) "
              "or b (512)\n"
              "Try 'vorel-cli --help' for more information.\n");
    EXPECT_TRUE(fs::is_empty(work.path())) << "a usage error touches nothing";

    const RunResult version = Run({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    EXPECT_EQ(version.out, "vorel-cli 2.05\n");

    const RunResult help = Run({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    // rfind with position 0 can match only at the very start, so the result 0 means that the help
    // begins with this usage text.
    EXPECT_EQ(help.out.rfind("Usage: vorel-cli [-s SIZE | -p PRESET | --pieces N] [-f FORMAT [--no-crc] [--no-script]] [--save] [--no-checksum] [--no-sync] [-r PCT] [-y | -n] [-q] [--[no-]progress] [-d DIR] FILE...\n"
                             "       vorel-cli [-s SIZE | -p PRESET] [--no-checksum] [--no-sync] [-r PCT] [-y | -n] [-q] [-d DIR] --name NAME -\n"
                             "       vorel-cli --join FILE [-o OUT | -o -] [--delete-pieces] [-y | -n] [-q] [--[no-]progress]\n"
                             "       vorel-cli --check FILE [-q] [--[no-]progress]\n", 0), 0u);
    for (const char* word : {"--size", "--preset", "--save", "--yes", "--no", "--no-checksum", "--no-sync", "--join",
                             "--output", "--output-dir", "--delete-pieces", "--check", "--quiet", "Exit status", "64"})
        EXPECT_NE(help.out.find(word), std::string::npos) << word;
    // The block is matched with its line breaks and indentation up to the start of the next
    // option, so a preset added, dropped or wrapped differently has to be changed here too.
    EXPECT_NE(help.out.find("  -p, --preset PRESET   230MB (226250752), 1.44MB (1457664), 1.25MB (1250304),\n"
                            "                        720KB (730112), FAT32 (4294967295), CD (737280000),\n"
                            "                        DVD (4700372992), DVD-DL (8543666176)\n"
                            "                        or BD (25025314816)\n"
                            "                        A preset's name is no unit: -p 230MB = 226250752 bytes\n"
                            "                        but -s 230MB = 230000000; -p 720KB = 730112 bytes but\n"
                            "                        -s 720KB = 720000.\n"
                            "      --pieces "),
              std::string::npos)
        << help.out;
    // Help that was asked for is normal output and goes to standard output, with nothing on
    // standard error.
    EXPECT_EQ(help.err, "");
}

TEST_F(VorelCliRun, PiecesPastTheTenthAreNamedWithTwoDigits) {
    // 1150 bytes at 100 make eleven full pieces and one of 50, data.c00 to data.c11.
    const std::string data = PatternBytes(1150);
    WriteFile(InWork("data.bin"), data);

    const RunResult run = Run({"-s", "100", "data.bin"});

    EXPECT_EQ(run.exitStatus, 0) << run.err;
    std::map<std::string, std::string> expected = {{"data.bin", data},
                                                   {"data.bat", ExpectedScript("data", ".bin", 12)},
                                                   {"data.sha256", ExpectedChecksums("data", ".bin", data, 100)}};
    // For the last piece substr(1100, 100) stops at the end of the data and gives the remaining 50
    // bytes, so it needs no case of its own.
    for (int i = 0; i < 12; ++i) expected[testing::PieceName("data", i)] = data.substr(i * 100, 100);
    EXPECT_EQ(Contents(work.path()), expected);
    // Checks the expectation itself: the twelfth name must be data.c11, whatever the helper that
    // builds the names does.
    EXPECT_TRUE(expected.contains("data.c11"));
}

TEST_F(VorelCliRun, OutputDirTakesThePiecesAndTheScript) {
    const std::string data = PatternBytes(2500);
    fs::create_directories(work.path() / "in");
    fs::create_directories(work.path() / "out");
    WriteFile(InWork("in/data.bin"), data);
    // Files beside the source that would be outputs without -d are none of this split's business.
    WriteFile(InWork("in/data.c00"), "not a piece of this split");
    WriteFile(InWork("in/data.bat"), "not its script");
    WriteFile(InWork("in/data.sha256"), "not its checksums");
    // The only existing output in the folder given by -d, so it must be the one that the message
    // names, and not the data.c00 beside the source.
    WriteFile(InWork("out/data.c02"), "old piece");

    // The folder is written as "./out/", but the message is expected to show the plain path
    // without the dot or the final slash.
    const RunResult run = Run({"-s", "1000", "-y", "-d", "./out/", "in/data.bin"});

    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, SplitLine("in/data.bin", "data", 3));
    EXPECT_EQ(run.err, "vorel-cli: in/data.bin: replacing the existing pieces (-y): " + InWork("out/data.c02") + "\n");
    const std::map<std::string, std::string> expected = {
        {"data.c00", data.substr(0, 1000)},
        {"data.c01", data.substr(1000, 1000)},
        {"data.c02", data.substr(2000)},
        {"data.bat", ExpectedScript("data", ".bin", 3)},
    };
    auto written = Contents(work.path() / "out");
    // erase returns how many entries it removed, so 1 proves that the file was there. Taking it
    // out lets the remaining four be compared as a whole.
    EXPECT_EQ(written.erase("data.sha256"), 1u) << "the checksum file goes with the pieces";
    EXPECT_EQ(written, expected);
    // The files beside the source keep their content even though -y was given and their names
    // match the outputs.
    EXPECT_EQ(Contents(work.path() / "in"),
              (std::map<std::string, std::string>{{"data.bin", data},
                                                  {"data.c00", "not a piece of this split"},
                                                  {"data.bat", "not its script"},
                                                  {"data.sha256", "not its checksums"}}));
}

TEST_F(VorelCliRun, OutputDirThatIsNoDirectoryIsAUsageError) {
    WriteFile(InWork("data.bin"), PatternBytes(2500));
    WriteFile(InWork("file"), "a file");
    // A name that does not exist, one that is a plain file, and one whose parent is missing as
    // well; the program creates none of them.
    const struct {
        const char* dir;
        const char* complaint;
    } cases[] = {
        {"missing", "vorel-cli: output directory 'missing' does not exist\n"},
        {"file", "vorel-cli: output directory 'file' is not a directory\n"},
        {"missing/deeper", "vorel-cli: output directory 'missing/deeper' does not exist\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dir);
        const RunResult run = Run({"-d", c.dir, "data.bin"});
        EXPECT_EQ(run.exitStatus, 64);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.complaint);
        // The two files are the ones the test wrote itself, so no piece, script or settings file
        // was added.
        EXPECT_EQ(Contents(work.path()).size(), 2u) << "nothing is written";
    }
}

TEST_F(VorelCliRun, DashDashAllowsNamesWithALeadingDash) {
    const std::string data = PatternBytes(2500);
    // The name begins with the letters of the -y option, so without the "--" it would be read as
    // options.
    WriteFile(InWork("-y.bin"), data);

    const RunResult run = Run({"-s", "2000", "--", "-y.bin"});

    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // The piece names keep the dash, and 2500 bytes at 2000 make two pieces, the second holding
    // the last 500.
    EXPECT_EQ(run.out, SplitLine("-y.bin", "-y", 2));
    EXPECT_EQ(ReadFile(InWork("-y.c01")), data.substr(2000));
}

}  // namespace
}  // namespace vorel
