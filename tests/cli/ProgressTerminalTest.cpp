// The built vorel-cli with its standard error on a pseudo-terminal, as a user runs it, or on a
// pipe, as a script does: the progress line, and an interrupt from the keyboard.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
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

// A running vorel-cli: standard error to a pseudo-terminal of 100 columns (which is also its
// controlling terminal and standard input) or to a pipe; standard output to outFile, or to the
// terminal too when outFile is empty.
class Child {
public:
    Child(const fs::path& dir, const std::vector<std::string>& args, bool errOnTerminal,
          const fs::path& outFile) {
        int errWrite = -1;
        if (errOnTerminal) {
            struct winsize size {};
            size.ws_col = 100;
            size.ws_row = 24;
            int slave = -1;
            if (openpty(&m_reader, &slave, nullptr, nullptr, &size) != 0) return;
            errWrite = slave;
        } else {
            int fds[2];
            if (pipe(fds) != 0) return;
            m_reader = fds[0];
            errWrite = fds[1];
        }
        m_pid = fork();
        if (m_pid == 0) {
            if (errOnTerminal) {
                setsid();
                ioctl(errWrite, TIOCSCTTY, 0);
                dup2(errWrite, STDIN_FILENO);
            } else {
                const int null = open("/dev/null", O_RDONLY);
                dup2(null, STDIN_FILENO);
            }
            if (outFile.empty()) {
                dup2(errWrite, STDOUT_FILENO);
            } else {
                const int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
                dup2(out, STDOUT_FILENO);
            }
            dup2(errWrite, STDERR_FILENO);
            close(m_reader);
            if (chdir(dir.c_str()) != 0) _exit(126);
            std::vector<char*> argv{const_cast<char*>(VOREL_CLI_PATH)};
            for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
            argv.push_back(nullptr);
            execv(VOREL_CLI_PATH, argv.data());
            _exit(127);
        }
        close(errWrite);
    }
    ~Child() {
        if (m_pid > 0 && !m_reaped) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_reader >= 0) close(m_reader);
    }

    // Reads standard error until it holds text (true) or the child has closed it (false).
    bool ReadUntil(const std::string& text) {
        while (m_err.find(text) == std::string::npos) {
            if (!ReadSome()) return false;
        }
        return true;
    }
    // Reads to the end, then returns the exit status (-1: ended by a signal).
    int Finish() {
        while (ReadSome()) {
        }
        int status = 0;
        waitpid(m_pid, &status, 0);
        m_reaped = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Types the terminal's interrupt character, as Ctrl+C does.
    void Interrupt() {
        const char interrupt = '\x03';
        ASSERT_EQ(write(m_reader, &interrupt, 1), 1);
    }
    const std::string& err() const { return m_err; }

private:
    bool ReadSome() {
        struct pollfd ready {m_reader, POLLIN, 0};
        if (poll(&ready, 1, 60'000) <= 0) return false;
        char buffer[4096];
        const ssize_t got = read(m_reader, buffer, sizeof buffer);
        if (got <= 0) return false;  // a pseudo-terminal reports EIO once the child is gone
        m_err.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    pid_t m_pid = -1;
    int m_reader = -1;
    bool m_reaped = false;
    std::string m_err;
};

// The SHA-256 of a file, as sha256sum gives it.
std::string Sha256Of(const fs::path& path) {
    const testing::ProcessResult sum = testing::RunProcess({"sha256sum", path.string()});
    return sum.out.size() >= 64 ? sum.out.substr(0, 64) : std::string();
}

class ProgressTerminal : public ::testing::Test {
protected:
    TempDir work;
    TempDir output;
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
        {"pipe", {}, false, false},
        {"pipe, --progress", {"--progress"}, false, true},
        {"terminal, --no-progress", {"--no-progress"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> args = c.options;
        for (const char* arg : {"-s", "1000000", "-y", "a.bin"}) args.push_back(arg);
        Child child(work.path(), args, c.errOnTerminal, output / "out");
        ASSERT_EQ(child.Finish(), 0);

        // The completion line reads exactly as before, whatever the progress did.
        EXPECT_EQ(ReadFile(output / "out"), SplitLine("a.bin", "a", 3));
        const std::string& err = child.err();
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
    Child child(work.path(), {"-s", "1000000", "-n", "a.bin", "small.txt", "b.bin"}, true, {});
    EXPECT_EQ(child.Finish(), 1);

    const std::string& err = child.err();  // both streams, as the user's terminal shows them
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

// Ctrl+C on the terminal while a 400 MB source is copied: the copy stops, the pieces of that file
// go, no script is written for it, the source is untouched, and the progress line is cleared
// before the program's last words.
TEST_F(ProgressTerminal, InterruptFromTheKeyboardStopsTheSplitAndLeavesNothingOfIt) {
    constexpr std::size_t kSize = 400'000'000;
    const std::string first = PatternBytes(5'000'000, 3);  // two pieces
    WriteFile(work / "first.bin", first);
    {
        // A pattern that differs from block to block, written in blocks of 1 MB.
        FILE* out = std::fopen((work / "big.bin").c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::string block(1'000'000, '\0');
        for (std::size_t i = 0; i < kSize / block.size(); ++i) {
            for (std::size_t k = 0; k < block.size(); k += 4096) block[k] = static_cast<char>(i + k / 4096);
            ASSERT_EQ(std::fwrite(block.data(), 1, block.size(), out), block.size());
        }
        std::fclose(out);
    }
    const std::string before = Sha256Of(work / "big.bin");

    Child child(work.path(), {"-s", "4000000", "-y", "first.bin", "big.bin"}, true, output / "out");
    ASSERT_TRUE(child.ReadUntil("\r[2/2] big.bin")) << child.err();
    child.Interrupt();
    EXPECT_EQ(child.Finish(), 130) << child.err();

    for (const auto& entry : fs::directory_iterator(work.path())) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name.rfind("big.", 0) != 0 || name == "big.bin") << name << " was left";
    }
    EXPECT_EQ(Sha256Of(work / "big.bin"), before);
    EXPECT_TRUE(ReadFile(work / "first.c00") + ReadFile(work / "first.c01") == first) << "the earlier file stays split";
    EXPECT_TRUE(fs::exists(work / "first.bat"));
    EXPECT_EQ(ReadFile(output / "out"), SplitLine("first.bin", "first", 2)) << "only first.bin was split";
    // The last line of the program starts on a cleared line.
    const std::string& err = child.err();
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

        Child child(work.path(), args, true, output / "out");
        ASSERT_TRUE(child.ReadUntil("[y/N] ")) << child.err();
        // A user presses Ctrl+C once the question is on the screen, by then the program waits
        // for the answer; a busy machine may not have it waiting the moment the prompt arrives.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        child.Interrupt();
        EXPECT_EQ(child.Finish(), 130) << child.err();

        EXPECT_EQ(ReadFile(work / "a.c00"), "old");
        EXPECT_EQ(testing::Contents(work.path()).size(), 3u) << "no piece, script or checksum file is written";
        EXPECT_EQ(ReadFile(output / "out"), "");
        EXPECT_EQ(child.err().find("no answer"), std::string::npos) << child.err();
    }
}

}  // namespace
}  // namespace vorel
