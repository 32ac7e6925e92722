// vorel --join, as the file managers' join actions start it: the self-answering test build of the
// program restores a set with its boxes (logged here) and ends with the join's exit status.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "fixtures/Ci.h"
#include "fixtures/Process.h"
#include "fixtures/TempDir.h"
#include "platform/CodePage.h"
#include "split/RejoinScript.h"

namespace vorel::testing {
namespace {

namespace fs = std::filesystem;

struct ProgramRun {
    int exitStatus = -1;
    std::string boxes;  // the message log
};

// Runs the program as a separate process inside dir. The message log goes to a directory of its
// own, so the set's directory gains nothing from the logging.
ProgramRun JoinWithTheProgram(const fs::path& dir, const std::string& file,
                              std::map<std::string, std::optional<std::string>> env = {}) {
    TempDir logDir;
    ProcessOptions options;
    options.dir = dir;
    options.env = std::move(env);
    // These two are assigned after the caller's variables are taken over, so a caller cannot
    // replace them.
    options.env["QT_QPA_PLATFORM"] = "offscreen";
    options.env["VOREL_TEST_MESSAGE_LOG"] = logDir / "boxes";
    const ProcessResult run = RunProcess({VOREL_PROGRAM, "--join", file}, options);
    return {run.exitStatus, ReadFile(logDir / "boxes")};
}

// data.zip's three pieces, its script and its checksum file, as a split leaves them.
std::string LayOutSet(const TempDir& dir) {
    const std::string data = PatternBytes(30, 11);
    // Piece i holds bytes i * 10 to i * 10 + 9, so data.c01 gets bytes 10 to 19 of the 30.
    for (int i = 0; i < 3; ++i) WriteFile(dir / ("data.c0" + std::to_string(i)), data.substr(i * 10, 10));
    WriteFile(dir / "data.bat", BuildRejoinScript("data", ".zip", 3).value());
    // Running inside dir keeps the names in the checksum lines bare, without a path.
    const ProcessResult sums = RunProcess({"sha256sum", "data.c00", "data.c01", "data.c02"}, {.dir = dir.path()});
    WriteFile(dir / "full", data);
    const ProcessResult whole = RunProcess({"sha256sum", "full"}, {.dir = dir.path()});
    // The whole file was needed only for its checksum; the set must not contain the data the join
    // is to restore.
    fs::remove(dir.path() / "full");
    // A sha256sum line starts with 64 hex digits and two separator characters. Keeping those 66
    // replaces the name "full" with "data.zip".
    WriteFile(dir / "data.sha256", sums.out + whole.out.substr(0, 66) + "data.zip\n");
    return data;
}

TEST(JoinProgram, RestoresWithItsBoxesAndTheJoinsExitStatus) {
    TempDir dir;
    const std::string data = LayOutSet(dir);

    const ProgramRun run = JoinWithTheProgram(dir.path(), "data.bat");

    EXPECT_EQ(run.exitStatus, 0) << run.boxes;
    EXPECT_EQ(run.boxes, "caption: 警告\ntype: 48\nファイルの復元が終了しました。\n照合用ファイルの SHA-256 と一致しました。\n(＜ " +
                             (dir / "data.zip") + " )\n--\n");
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing the raw bytes.
    EXPECT_TRUE(ReadFile(dir / "data.zip") == data);
    EXPECT_FALSE(fs::exists(dir.path() / "dvs.x")) << "a join reads and writes no settings file";
}

// Under the program's name and with the information icon (type 64): a completion, not a warning.
TEST(JoinProgram, InEnglishTheCompletionIsUnderTheProgramsName) {
    TempDir dir;
    LayOutSet(dir);

    const ProgramRun run = JoinWithTheProgram(
        dir.path(), "data.bat", {{"LANG", "en_US.UTF-8"}, {"LC_MESSAGES", std::nullopt}, {"LC_ALL", std::nullopt}});

    EXPECT_EQ(run.exitStatus, 0) << run.boxes;
    EXPECT_EQ(run.boxes, "caption: Vorel\ntype: 64\nThe file has been restored.\nMatches the SHA-256 of the checksum "
                         "file.\n(" + (dir / "data.zip") + ")\n--\n");
}

TEST(JoinProgram, ADamagedPieceIsNamedAndNothingIsKept) {
    TempDir dir;
    LayOutSet(dir);
    // The replacement is also 10 bytes long, so the piece's size gives nothing away and only its
    // content can show the damage.
    WriteFile(dir / "data.c01", "0123456789");

    // The join is started from the first piece here instead of the script.
    const ProgramRun run = JoinWithTheProgram(dir.path(), "data.c00");

    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_NE(run.boxes.find("構成ファイルが壊れています。"), std::string::npos) << run.boxes;
    EXPECT_NE(run.boxes.find(dir / "data.c01"), std::string::npos) << run.boxes;
    EXPECT_FALSE(fs::exists(dir.path() / "data.zip"));
}

// The window's join repairs from recovery files as the terminal's does: here a set the user
// protected with par2 create, one of whose pieces is lost.
TEST(JoinProgram, ALostPieceIsRebuiltFromTheRecoveryFilesBesideTheSet) {
    if (!OnPath("par2")) {
        if (UnderCi()) FAIL() << "par2 is missing (install with scripts/install-deps --test)";
        GTEST_SKIP() << "needs par2 (install with scripts/install-deps --test)";
    }
    TempDir dir;
    const std::string data = LayOutSet(dir);
    const ProcessResult created = RunProcess(
        {"par2", "create", "-q", "-t1", "-s4", "-r50", "-n1", "data.par2", "data.c00", "data.c01", "data.c02"},
        {.dir = dir.path()});
    ASSERT_EQ(created.exitStatus, 0) << created.out << created.err;
    fs::remove(dir.path() / "data.c01");

    const ProgramRun run = JoinWithTheProgram(dir.path(), "data.bat");

    EXPECT_EQ(run.exitStatus, 0) << run.boxes;
    EXPECT_NE(run.boxes.find("回復用ファイルから作り直しました。\n(＜ data.c01 )"), std::string::npos) << run.boxes;
    EXPECT_TRUE(ReadFile(dir / "data.zip") == data);
    EXPECT_TRUE(ReadFile(dir / "data.c01") == data.substr(10, 10));
}

}  // namespace
}  // namespace vorel::testing
