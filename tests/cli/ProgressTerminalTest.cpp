// The built vorel-cli with its standard error on a pseudo-terminal, as a user runs it, or in a
// file, as a script's redirection does: the progress line, and an interrupt from the keyboard.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/CliOutput.h"
#include "fixtures/Process.h"
#include "fixtures/TempDir.h"

namespace vorel {
namespace {

namespace fs = std::filesystem;
using testing::SplitFiles;
using testing::SplitLine;
using testing::PatternBytes;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

// vorel-cli (or program) started in dir with args, its standard error on a pseudo-terminal of
// 100 columns that is also its standard input and controlling terminal, or on a file when not
// errOnTerminal; standard output captured, or on the terminal too with allOnTerminal.
testing::Process StartCli(const fs::path& dir, const std::vector<std::string>& args, bool errOnTerminal = true,
                          bool allOnTerminal = false, const std::string& program = VOREL_CLI_PATH,
                          std::map<std::string, std::optional<std::string>> env = {}) {
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    using testing::Terminal;
    return testing::Process(argv, {.dir = dir,
                                   .env = std::move(env),
                                   .terminal = !errOnTerminal ? Terminal::none
                                               : allOnTerminal ? Terminal::all
                                                               : Terminal::errors,
                                   .terminalColumns = 100,
                                   .limit = std::chrono::seconds(60)});
}

// The SHA-256 of a file, as sha256sum gives it.
std::string Sha256Of(const fs::path& path) {
    const testing::ProcessResult sum = testing::RunProcess({"sha256sum", path.string()});
    return sum.out.size() >= 64 ? sum.out.substr(0, 64) : std::string();
}

class ProgressTerminal : public ::testing::Test {
protected:
    TempDir work;
};

constexpr const char* kEraseLine = "\r\x1b[K";

TEST_F(ProgressTerminal, LineOnlyOnATerminalUnlessForced) {
    const std::string source = PatternBytes(3'000'000, 5);
    WriteFile(work / "a.bin", source);
    struct Case {
        const char* label;
        std::vector<std::string> options;
        bool errOnTerminal;
        bool progress;
    } cases[] = {
        {"terminal", {}, true, true},
        {"no terminal", {}, false, false},
        {"no terminal, --progress", {"--progress"}, false, true},
        {"terminal, --no-progress", {"--no-progress"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> args = c.options;
        for (const char* arg : {"-s", "1000000", "-y", "a.bin"}) args.push_back(arg);
        testing::Process child = StartCli(work.path(), args, c.errOnTerminal);
        const testing::ProcessResult run = child.Wait();
        ASSERT_EQ(run.exitStatus, 0);

        // The completion line reads exactly as before, whatever the progress did.
        EXPECT_EQ(run.out, SplitLine("a.bin", "a", 3));
        const std::string& err = run.err;
        if (c.progress) {
            EXPECT_NE(err.find("\ra.bin  100%"), std::string::npos) << err;
            // Cleared before the program's next line, and at the end.
            EXPECT_EQ(err.substr(err.size() - std::string(kEraseLine).size()), kEraseLine) << err;
        } else {
            EXPECT_EQ(err.find('%'), std::string::npos) << err;
            EXPECT_EQ(err.find('\x1b'), std::string::npos) << err;
        }
        EXPECT_EQ(ReadFile(work / "a.c00") + ReadFile(work / "a.c01") + ReadFile(work / "a.c02"),
                  source);
    }
}

TEST_F(ProgressTerminal, WarningsAndQuestionsStartOnAClearedLine) {
    WriteFile(work / "a.bin", PatternBytes(2'500'000, 1));
    WriteFile(work / "small.txt", "tiny");
    WriteFile(work / "b.bin", PatternBytes(2'500'000, 2));
    WriteFile(work / "b.c00", "old");
    testing::Process child = StartCli(work.path(), {"-s", "1000000", "-n", "a.bin", "small.txt", "b.bin"}, true, true);
    const testing::ProcessResult run = child.Wait();
    EXPECT_EQ(run.exitStatus, 1);

    const std::string& err = run.out;  // both streams, as the user's terminal shows them
    // Every line of the program's own starts on a line where the progress line was erased, or
    // none was drawn; never after a part of one.
    EXPECT_NE(err.find("\r[1/3] a.bin  100%"), std::string::npos) << err;
    for (const char* line : {"vorel-cli: a.bin: 3 pieces", "vorel-cli: small.txt: ",
                             "vorel-cli: b.bin: not split: the existing pieces are kept (-n)"}) {
        const std::size_t at = err.find(line);
        ASSERT_NE(at, std::string::npos) << line << " in " << err;
        const std::size_t lineStart = err.rfind('\n', at);
        const std::string before = err.substr(lineStart == std::string::npos ? 0 : lineStart + 1,
                                              at - (lineStart == std::string::npos ? 0 : lineStart + 1));
        EXPECT_TRUE(before.empty() || before.ends_with(kEraseLine)) << line << " follows '" << before << "'";
    }
}

// Ctrl+C on the terminal while a source is copied (its reads slowed, so that the copy is under
// way for a second): the copy stops, the pieces of that file go, no script is written for it,
// the source is untouched, and the progress line is cleared before the program's last words.
TEST_F(ProgressTerminal, InterruptFromTheKeyboardStopsTheSplitAndLeavesNothingOfIt) {
    const std::string first = PatternBytes(1'500'000, 3);  // two pieces
    WriteFile(work / "first.bin", first);
    WriteFile(work / "big.bin", PatternBytes(4'000'000, 4));  // four pieces, a read of 250 ms each
    const std::string before = Sha256Of(work / "big.bin");

    testing::Process child = StartCli(work.path(), {"-s", "1000000", "-y", "first.bin", "big.bin"}, true, false,
                                      VOREL_TEST_CLI_PATH, {{"VOREL_TEST_SLOW_READS", "big.bin:250000"}});
    ASSERT_TRUE(child.ReadUntil("\r[2/2] big.bin")) << child.TerminalText();
    ASSERT_TRUE(child.Type("\x03"));  // Ctrl+C
    const testing::ProcessResult stopped = child.Wait();
    EXPECT_EQ(stopped.exitStatus, 130) << stopped.err;

    for (const auto& entry : fs::directory_iterator(work.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.rfind("big.", 0) != 0 || name == "big.bin") << name << " was left";
    }
    EXPECT_EQ(Sha256Of(work / "big.bin"), before);
    EXPECT_TRUE(ReadFile(work / "first.c00") + ReadFile(work / "first.c01") == first) << "the earlier file stays split";
    EXPECT_TRUE(fs::exists(work / "first.bat"));
    EXPECT_EQ(stopped.out, SplitLine("first.bin", "first", 2)) << "only first.bin was split";
    // The last line of the program starts on a cleared line.
    const std::string& err = stopped.err;
    const std::size_t lastLine = err.rfind('\n', err.size() - 3);
    const std::size_t lastErase = err.rfind(kEraseLine);
    ASSERT_NE(lastErase, std::string::npos);
    EXPECT_TRUE(lastLine == std::string::npos || lastErase > lastLine) << err;
}

// Ctrl+C at the overwrite question stops the run, whether files follow or not: nothing of that
// file is written and no later file is split.
TEST_F(ProgressTerminal, InterruptAtTheOverwriteQuestionIsAStop) {
    const struct {
        const char* name;
        std::vector<std::string> files;
    } cases[] = {
        {"last file", {"a.bin"}},
        {"files follow", {"a.bin", "b.bin"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& entry : fs::directory_iterator(work.path())) fs::remove(entry.path());
        WriteFile(work / "a.bin", PatternBytes(2'500'000, 1));
        WriteFile(work / "a.c00", "old");
        WriteFile(work / "b.bin", PatternBytes(2'500'000, 2));
        std::vector<std::string> args{"-s", "1000000"};
        args.insert(args.end(), c.files.begin(), c.files.end());

        testing::Process child = StartCli(work.path(), args);
        ASSERT_TRUE(child.ReadUntil("[y/N] ")) << child.TerminalText();
        // A user presses Ctrl+C once the question is on the screen, by then the program waits
        // for the answer; a busy machine may not have it waiting the moment the prompt arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_TRUE(child.Type("\x03"));  // Ctrl+C
        const testing::ProcessResult stopped = child.Wait();
        EXPECT_EQ(stopped.exitStatus, 130) << stopped.err;

        EXPECT_EQ(ReadFile(work / "a.c00"), "old");
        EXPECT_EQ(testing::Contents(work.path()).size(), 3u) << "no piece, script or checksum file is written";
        EXPECT_EQ(stopped.out, "");
        EXPECT_EQ(stopped.err.find("no answer"), std::string::npos) << stopped.err;
    }
}

}  // namespace
}  // namespace vorel
