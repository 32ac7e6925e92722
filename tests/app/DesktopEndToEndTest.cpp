// The program on a real X server: another program drags two files onto the running window,
// a click presses Go, and the pieces appear on disk. Needs Xvfb, openbox and xdotool; without
// them the test is skipped, except under CI=true, where a missing tool is a failure.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/Ci.h"
#include "fixtures/TempDir.h"

namespace vorel::testing {
namespace {

using namespace std::chrono_literals;

bool OnPath(const std::string& tool) {
    const char* path = std::getenv("PATH");
    std::stringstream dirs(path != nullptr ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(dirs, dir, ':');) {
        if (!dir.empty() && ::access((dir + "/" + tool).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// A process of the test, ended (SIGTERM, then SIGKILL) when the object goes.
class Child {
public:
    Child() = default;
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;
    ~Child() { Stop(); }

    // Starts argv in dir (empty: the test's own) with extra environment; keepFd stays open in
    // the child. Output goes to log (empty: inherited).
    bool Start(const std::vector<std::string>& argv, const std::string& dir = {},
               const std::map<std::string, std::string>& env = {}, int keepFd = -1,
               const std::string& log = {}) {
        m_pid = ::fork();
        if (m_pid < 0) return false;
        if (m_pid == 0) {
            ::setpgid(0, 0);
            if (!dir.empty() && ::chdir(dir.c_str()) != 0) ::_exit(126);
            for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
            if (!log.empty()) {
                const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
                if (fd >= 0) {
                    ::dup2(fd, 1);
                    ::dup2(fd, 2);
                }
            }
            if (keepFd >= 0) ::fcntl(keepFd, F_SETFD, 0);
            std::vector<char*> args;
            for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
            args.push_back(nullptr);
            ::execvp(args[0], args.data());
            ::_exit(127);
        }
        return true;
    }

    bool Running() {
        if (m_pid <= 0) return false;
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            return false;
        }
        return true;
    }

    void Stop() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGTERM);
        for (int i = 0; i < 50; ++i) {
            int status = 0;
            if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                return;
            }
            std::this_thread::sleep_for(20ms);
        }
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
};

// Runs a command of the X tools and returns what it printed.
std::string Output(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) out += buffer;
        ::pclose(pipe);
    }
    return out;
}

std::string WaitForWindow(const std::string& title) {
    for (int i = 0; i < 600; ++i) {
        std::string id = Output("xdotool search --onlyvisible --name '^" + title + "$'");
        if (const auto end = id.find('\n'); end != std::string::npos) id.resize(end);
        if (!id.empty()) return id;
        std::this_thread::sleep_for(100ms);
    }
    return {};
}

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

Geometry GeometryOf(const std::string& window) {
    std::map<std::string, int> values;
    std::stringstream lines(Output("xdotool getwindowgeometry --shell " + window));
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    }
    return {values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
}

void Xdotool(const std::string& arguments) {
    ASSERT_EQ(std::system(("xdotool " + arguments + " >/dev/null 2>&1").c_str()), 0) << arguments;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(100ms);
    }
    return condition();
}

int Count(const std::string& text, const std::string& what) {
    int count = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

TEST(DesktopEndToEnd, FilesDraggedFromAnotherProgramAreSplitWhenGoIsClicked) {
    std::vector<std::string> missing;
    for (const char* tool : {"Xvfb", "openbox", "xdotool"})
        if (!OnPath(tool)) missing.push_back(tool);
    if (!missing.empty()) {
        std::string list;
        for (const auto& tool : missing) list += " " + tool;
        if (UnderCi()) FAIL() << "missing under CI:" << list;
        GTEST_SKIP() << "needs" << list << " (install with scripts/install-deps --test)";
    }

    TempDir temp;
    const std::string work = temp / "start";
    const std::string input = temp / "files";
    std::filesystem::create_directory(work);
    std::filesystem::create_directory(input);
    WriteFile(work + "/dvs.x", "[ DivSize ] =\r\n1000\r\n");
    const std::string a = input + "/a.bin", b = input + "/b.txt";
    WriteFile(a, PatternBytes(2500, 1));
    WriteFile(b, PatternBytes(1500, 2));
    const std::string messageLog = temp / "messages.log";
    const std::string programLog = temp / "programs.log";

    // The X server tells its display number through a pipe.
    int fds[2];
    ASSERT_EQ(::pipe2(fds, O_CLOEXEC), 0);
    Child xvfb;
    ASSERT_TRUE(xvfb.Start({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0",
                            "800x600x24", "-nolisten", "tcp"},
                           {}, {}, fds[1], programLog));
    ::close(fds[1]);
    std::string display;
    pollfd ready{fds[0], POLLIN, 0};
    while (::poll(&ready, 1, 10000) > 0) {
        char c;
        if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
        display += c;
    }
    ::close(fds[0]);
    ASSERT_FALSE(display.empty()) << "Xvfb gave no display; see " << programLog;
    ::setenv("DISPLAY", (":" + display).c_str(), 1);

    const std::map<std::string, std::string> x11{{"DISPLAY", ":" + display},
                                                 {"QT_QPA_PLATFORM", "xcb"}};
    Child wm;
    ASSERT_TRUE(wm.Start({"openbox"}, {}, x11, -1, programLog));

    auto env = x11;
    env["VOREL_TEST_MESSAGE_LOG"] = messageLog;
    Child vorel;
    ASSERT_TRUE(vorel.Start({VOREL_PROGRAM}, work, env, -1, programLog));
    Child source;
    ASSERT_TRUE(source.Start({VOREL_DRAG_SOURCE, a, b}, {}, x11, -1, programLog));

    const std::string target = WaitForWindow("Vorel");
    const std::string from = WaitForWindow("vorel-drag-source");
    ASSERT_FALSE(target.empty()) << "no Vorel window; the programs said:\n" << ReadFile(programLog);
    ASSERT_FALSE(from.empty()) << "no drag source window; the programs said:\n" << ReadFile(programLog);
    // The window manager places both; keep them apart so that the drag crosses from one to the other.
    Xdotool("windowmove " + from + " 20 40");
    Xdotool("windowmove " + target + " 300 200");
    std::this_thread::sleep_for(500ms);
    const Geometry to = GeometryOf(target), start = GeometryOf(from);
    ASSERT_GT(to.width, 0);

    // Press on the source, move across in steps as a hand would, release over the window, then
    // click where the Go button comes up. On a loaded machine a step may come too early for one
    // of the programs, so the gesture is repeated (a drop replaces the list, and a click where
    // the picture still stands does nothing) until the pieces are there.
    const int sx = start.x + start.width / 2, sy = start.y + start.height / 2;
    const int tx = to.x + to.width / 2, ty = to.y + to.height / 2;
    const std::vector<std::string> pieces{"a.c00", "a.c01", "a.c02", "a.bat",
                                          "b.c00", "b.c01", "b.bat"};
    auto split = [&] {
        for (const std::string& piece : pieces)
            if (!std::filesystem::exists(input + "/" + piece)) return false;
        return Count(ReadFile(messageLog), "ファイルの分割が終了しました。") == 2;
    };
    bool written = false;
    for (int attempt = 0; attempt < 3 && !written; ++attempt) {
        Xdotool("mousemove " + std::to_string(sx) + " " + std::to_string(sy));
        std::this_thread::sleep_for(300ms);
        Xdotool("mousedown 1");
        for (int step = 1; step <= 20; ++step) {
            const int x = sx + (tx - sx) * step / 20, y = sy + (ty - sy) * step / 20;
            Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y));
            std::this_thread::sleep_for(60ms);
        }
        std::this_thread::sleep_for(500ms);
        Xdotool("mouseup 1");
        std::this_thread::sleep_for(1s);
        Xdotool("mousemove " + std::to_string(tx) + " " + std::to_string(ty) + " click 1");
        written = WaitFor(split, 10s);
    }
    ASSERT_TRUE(written) << "messages:\n" << ReadFile(messageLog) << "programs:\n" << ReadFile(programLog);
    EXPECT_TRUE(ReadFile(input + "/a.c00") + ReadFile(input + "/a.c01") + ReadFile(input + "/a.c02") ==
                PatternBytes(2500, 1));
    EXPECT_EQ(std::filesystem::file_size(input + "/b.c01"), 500u);
    EXPECT_TRUE(vorel.Running()) << "the window closed";
}

}  // namespace
}  // namespace vorel::testing
