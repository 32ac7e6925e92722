// The program on a real X server: another program drags two files onto the running window,
// a click presses Go, and the pieces appear on disk. Needs Xvfb, openbox and xdotool; without
// them the test is skipped, except under CI=true, where a missing tool is a failure.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/TempDir.h"
#include "fixtures/XSession.h"

namespace vorel::testing {
namespace {

using namespace std::chrono_literals;

struct Geometry {
    int x = 0, y = 0, width = 0, height = 0;
};

Geometry GeometryOf(XSession& session, const std::string& window) {
    std::map<std::string, int> values;
    std::stringstream lines(session.Xdotool({"getwindowgeometry", "--shell", window}).out);
    for (std::string line; std::getline(lines, line);) {
        const auto eq = line.find('=');
        if (eq != std::string::npos) values[line.substr(0, eq)] = std::atoi(line.c_str() + eq + 1);
    }
    return {values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]};
}

TEST(DesktopEndToEnd, FilesDraggedFromAnotherProgramAreSplitWhenGoIsClicked) {
    VOREL_REQUIRE_XSESSION();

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

    XSession session(temp / "x");
    ASSERT_TRUE(session.Start());
    XProcess& vorel = session.Launch("vorel", {VOREL_PROGRAM}, work, {{"VOREL_TEST_MESSAGE_LOG", messageLog}});
    session.Launch("drag-source", {VOREL_DRAG_SOURCE, a, b});
    // Generous for the sanitizer build on a loaded machine, where the programs start slowly.
    const auto windows = session.WaitForWindows({"Vorel", "vorel-drag-source"}, 60s);
    ASSERT_TRUE(windows) << session.Failure();
    const std::string target = (*windows)[0], from = (*windows)[1];

    // The window manager places both; keep them apart so that the drag crosses from one to the other.
    ASSERT_TRUE(session.Do({"windowmove", from, "20", "40"}));
    ASSERT_TRUE(session.Do({"windowmove", target, "300", "200"}));
    std::this_thread::sleep_for(500ms);
    const Geometry to = GeometryOf(session, target), start = GeometryOf(session, from);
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
        return Occurrences(ReadFile(messageLog), "ファイルの分割が終了しました。") == 2;
    };
    bool written = false;
    for (int attempt = 0; attempt < 3 && !written; ++attempt) {
        ASSERT_TRUE(session.Do({"mousemove", std::to_string(sx), std::to_string(sy)}));
        std::this_thread::sleep_for(300ms);
        ASSERT_TRUE(session.Do({"mousedown", "1"}));
        for (int step = 1; step <= 20; ++step) {
            const int x = sx + (tx - sx) * step / 20, y = sy + (ty - sy) * step / 20;
            ASSERT_TRUE(session.Do({"mousemove", std::to_string(x), std::to_string(y)}));
            std::this_thread::sleep_for(60ms);
        }
        std::this_thread::sleep_for(500ms);
        ASSERT_TRUE(session.Do({"mouseup", "1"}));
        std::this_thread::sleep_for(1s);
        ASSERT_TRUE(session.Do({"mousemove", std::to_string(tx), std::to_string(ty), "click", "1"}));
        written = WaitFor(split, 10s);
    }
    ASSERT_TRUE(written) << "messages:\n" << ReadFile(messageLog) << session.Diagnosis();
    EXPECT_TRUE(ReadFile(input + "/a.c00") + ReadFile(input + "/a.c01") + ReadFile(input + "/a.c02") ==
                PatternBytes(2500, 1));
    EXPECT_EQ(std::filesystem::file_size(input + "/b.c01"), 500u);
    EXPECT_TRUE(vorel.Running()) << "the window closed: vorel " << vorel.State();
}

}  // namespace
}  // namespace vorel::testing
