// The file managers' split actions, run as the file managers run them, on a real X server: the
// Dolphin service menu's and the Nemo action's Exec line with %F expanded to two files, and the
// script of GNOME Files and Nemo with the files' names. Vorel splits both files without a window
// step and ends. Needs Xvfb; without it the test is skipped, except under CI=true.
#include <gtest/gtest.h>


#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/Ci.h"
#include "fixtures/TempDir.h"
#include "fixtures/XSession.h"
#include "fixtures/Process.h"

namespace vorel::testing {
namespace {

const std::string kSource = VOREL_SOURCE_DIR;

// The value of key in [group] of a desktop-entry style file.
std::string EntryValue(const std::string& path, const std::string& group, const std::string& key) {
    std::stringstream lines(ReadFile(path));
    bool inGroup = false;
    for (std::string line; std::getline(lines, line);) {
        if (!line.empty() && line.front() == '[') inGroup = line == "[" + group + "]";
        else if (inGroup && line.rfind(key + "=", 0) == 0) return line.substr(key.size() + 1);
    }
    return {};
}

// An Exec line as a launcher expands it: split at spaces (these lines quote nothing), %F
// replaced by the files, the program "vorel" by the test build of it.
std::vector<std::string> Expand(const std::string& exec, const std::vector<std::string>& files) {
    std::vector<std::string> argv;
    std::stringstream words(exec);
    for (std::string word; words >> word;) {
        if (word == "%F") argv.insert(argv.end(), files.begin(), files.end());
        else if (argv.empty() && word == "vorel") argv.push_back(VOREL_PROGRAM);
        else argv.push_back(word);
    }
    return argv;
}

struct ActionCase {
    const char* name;
    // How the file manager starts the action, in the files' folder: the Exec line of file's
    // group with the two files' full paths, or the script file with their bare names.
    enum Kind { ExecLine, Script } kind;
    std::string file;
    std::string group;
};

void PrintTo(const ActionCase& c, std::ostream* out) { *out << c.name; }

class FileManagerActions : public ::testing::TestWithParam<ActionCase> {
protected:
    // One X server for the cases; no window manager, as the actions show no window.
    static void SetUpTestSuite() {
        if (!OnPath("Xvfb")) return;
        sessionDir = new TempDir;
        session = new XSession(*sessionDir / "x", XSessionOptions{.windowManager = false});
        startFailure = session->Start() ? "" : session->Failure();
    }
    static void TearDownTestSuite() {
        delete session;
        delete sessionDir;
        session = nullptr;
        sessionDir = nullptr;
    }
    static TempDir* sessionDir;
    static XSession* session;
    static std::string startFailure;
};
TempDir* FileManagerActions::sessionDir = nullptr;
XSession* FileManagerActions::session = nullptr;
std::string FileManagerActions::startFailure;

TEST_P(FileManagerActions, SplitBothFilesAtOnceAndEnd) {
    if (!OnPath("Xvfb")) {
        if (UnderCi()) FAIL() << "Xvfb is missing under CI";
        GTEST_SKIP() << "needs Xvfb (install with scripts/install-deps --test)";
    }
    ASSERT_EQ(startFailure, "");
    const ActionCase& c = GetParam();

    TempDir temp;
    const std::string home = temp / "home", input = temp / "files", bin = temp / "bin";
    for (const std::string& dir : {home, input, bin}) std::filesystem::create_directory(dir);
    std::filesystem::create_directories(home + "/.config/vorel");
    WriteFile(home + "/.config/vorel/dvs.x", "[ DivSize ] =\r\n1000\r\n");
    WriteFile(input + "/a.bin", PatternBytes(2500, 1));
    WriteFile(input + "/b b.txt", PatternBytes(1500, 2));
    const std::string messageLog = temp / "messages.log";

    // File managers start an action in the folder of the chosen files.
    ProcessOptions options{.dir = input};
    for (const auto& [name, value] : session->Environment()) options.env[name] = value;
    options.env["HOME"] = home;
    options.env["XDG_CONFIG_HOME"] = std::nullopt;
    options.env["VOREL_TEST_MESSAGE_LOG"] = messageLog;
    std::vector<std::string> argv;
    if (c.kind == ActionCase::ExecLine) {
        const std::string exec = EntryValue(kSource + "/res/filemanager/" + c.file, c.group, "Exec");
        ASSERT_NE(exec.find("%F"), std::string::npos) << exec;
        argv = Expand(exec, {input + "/a.bin", input + "/b b.txt"});
    } else {
        // The script finds the program on the PATH, as an installed one would.
        std::filesystem::create_symlink(VOREL_PROGRAM, bin + "/vorel");
        options.env["PATH"] = bin + ":" + std::getenv("PATH");
        argv = {kSource + "/res/filemanager/scripts/" + c.file, "a.bin", "b b.txt"};
    }

    const ProcessResult run = RunProcess(argv, options);

    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // Compared whole, so that a failure does not print the bytes.
    EXPECT_TRUE(ReadFile(input + "/a.c00") + ReadFile(input + "/a.c01") + ReadFile(input + "/a.c02") ==
                PatternBytes(2500, 1));
    EXPECT_TRUE(ReadFile(input + "/b b.c00") + ReadFile(input + "/b b.c01") == PatternBytes(1500, 2));
    EXPECT_TRUE(std::filesystem::exists(input + "/a.bat"));
    EXPECT_TRUE(std::filesystem::exists(input + "/b b.bat"));
    const std::string messages = ReadFile(messageLog);
    int done = 0;
    for (auto at = messages.find("ファイルの分割が終了しました。"); at != std::string::npos;
         at = messages.find("ファイルの分割が終了しました。", at + 1))
        ++done;
    EXPECT_EQ(done, 2) << messages;
    // The divide size came from the desktop's settings folder (with the default both files would
    // have been refused as too small); none was left beside the files or in the home directory.
    EXPECT_FALSE(std::filesystem::exists(input + "/dvs.x"));
    EXPECT_FALSE(std::filesystem::exists(home + "/dvs.x"));
}

INSTANTIATE_TEST_SUITE_P(
    Actions, FileManagerActions,
    ::testing::Values(
        ActionCase{"DolphinServiceMenu", ActionCase::ExecLine, "vorel-split.desktop", "Desktop Action split"},
        ActionCase{"NemoAction", ActionCase::ExecLine, "vorel-split.nemo_action", "Nemo Action"},
        ActionCase{"FileManagerScript", ActionCase::Script, "Vorel で分割", ""}),
    [](const ::testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace vorel::testing
