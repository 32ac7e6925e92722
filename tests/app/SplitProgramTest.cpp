// `vorel FILE...`, as the file managers' split actions start it: the test build of the program
// splits the files with its boxes answered and logged, and ends with the exit status vorel-cli
// would give the same run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/Ci.h"
#include "fixtures/Process.h"
#include "fixtures/TempDir.h"
#include "fixtures/XSession.h"

namespace vorel::testing {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SplitProgram : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directory(dir / "folder");
        WriteFile(dir / "dvs.x", "[ DivSize ] =\r\n1000\r\n");
        WriteFile(dir / "a.bin", PatternBytes(2500, 1));
        WriteFile(dir / "b.bin", PatternBytes(3500, 2));
        WriteFile(dir / "small.txt", "too small to split");
    }

    std::map<std::string, std::string> Environment() const {
        return {{"QT_QPA_PLATFORM", "offscreen"}, {"VOREL_TEST_MESSAGE_LOG", dir / "boxes"}};
    }

    TempDir dir;
};

TEST_F(SplitProgram, ExitsWithTheStatusOfTheCommandLineSplit) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::map<std::string, std::string> env;
        int status;
    } cases[] = {
        {"EveryFileSplit", {"a.bin", "b.bin"}, {}, 0},
        {"ASmallFileRefused", {"a.bin", "small.txt", "b.bin"}, {}, 1},
        {"AFolderSkipped", {"a.bin", "folder"}, {}, 1},
        {"AMissingFileSkipped", {"a.bin", "gone.bin"}, {}, 1},
        {"NothingToSplit", {"folder", "gone.bin"}, {}, 1},
        {"AWriteFails", {"a.bin", "b.bin"}, {{"VOREL_TEST_FAILING_WRITES", "b.c02"}}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProcessOptions options{.dir = dir.path()};
        for (const auto& [name, value] : Environment()) options.env[name] = value;
        for (const auto& [name, value] : c.env) options.env[name] = value;
        std::vector<std::string> argv{VOREL_TEST_PROGRAM, "--at-once"};
        argv.insert(argv.end(), c.files.begin(), c.files.end());
        fs::remove(dir / "boxes");

        const ProcessResult run = RunProcess(argv, options);

        EXPECT_EQ(run.exitStatus, c.status) << ReadFile(dir / "boxes") << run.err;
    }
}

// Started as from the desktop (--home) with no home at all, HOME unset and an account the user
// database does not know: the default size, no settings file anywhere (never one under "/"),
// and a note that says so.
TEST_F(SplitProgram, WithoutAHomeNoSettingsFileAndANote) {
    if (::geteuid() != 0) GTEST_SKIP() << "an account the system does not know is taken by root";
    const auto setpriv = FoundOnPath("setpriv");
    if (!setpriv) {
        if (UnderCi()) FAIL() << "setpriv (util-linux) is missing";
        GTEST_SKIP() << "setpriv (util-linux) is missing";
    }
    TempDir place;
    fs::permissions(place.path(), fs::perms::all);
    WriteFile(place / "a.bin", PatternBytes(2500, 1));
    fs::permissions(place.path() / "a.bin", fs::perms(0644));
    ProcessOptions options{.dir = place.path()};
    options.env = {{"HOME", std::nullopt}, {"XDG_CONFIG_HOME", std::nullopt}, {"QT_QPA_PLATFORM", "offscreen"},
                   {"VOREL_TEST_MESSAGE_LOG", place / "boxes"}};
    const ProcessResult run =
        RunProcess({*setpriv, "--reuid=4242", "--regid=4242", "--clear-groups", VOREL_PROGRAM, "--home", place / "a.bin"}, options);
    const std::string boxes = ReadFile(place / "boxes");
    EXPECT_NE(boxes.find("ホームフォルダーがわからないため、設定ファイルは使いません。"), std::string::npos) << boxes << run.err;
    EXPECT_EQ(boxes.find("/.config"), std::string::npos) << "a settings folder under /: " << boxes;
    EXPECT_FALSE(fs::exists(place.path() / "dvs.x")) << "a settings file in the folder it started in";
    EXPECT_EQ(run.exitStatus, 1) << "a.bin is smaller than the default size";
}

// A signal stops the run as the cancel button does: the pieces of the file being split go, it
// gets no script, and the status tells which signal it was.
TEST_F(SplitProgram, SigtermStopsTheSplitRemovesItsPiecesAndExitsWith143) {
    WriteFile(dir / "slow.bin", PatternBytes(3'000'000, 3));  // 3 reads (one a piece) of a second: 3 s
    WriteFile(dir / "dvs.x", "[ DivSize ] =\r\n1000000\r\n");
    auto env = Environment();
    env["VOREL_TEST_SLOW_READS"] = "slow.bin:1000000";
    XProcess program("vorel", dir / "log");
    ASSERT_TRUE(program.Start({VOREL_TEST_PROGRAM, "--at-once", "slow.bin"}, dir.path(), env));
    ASSERT_TRUE(WaitFor([&] { return fs::exists(dir / "slow.c00"); }, 20s)) << ReadFile(dir / "log");
    std::this_thread::sleep_for(200ms);

    program.Stop();  // SIGTERM first; SIGKILL only after two seconds

    EXPECT_EQ(program.State(), "exited with status 143") << ReadFile(dir / "log");
    for (const char* name : {"slow.c00", "slow.c01", "slow.c02", "slow.bat", "slow.sha256"})
        EXPECT_FALSE(fs::exists(dir / name)) << name;
    EXPECT_TRUE(ReadFile(dir / "slow.bin") == PatternBytes(3'000'000, 3));
}

}  // namespace
}  // namespace vorel::testing
