// The window on a real X server with a window manager, driven as a user drives it: keys and
// clicks through xdotool, and what the screen shows; and the progress box of vorel --join. The program is the test build of it, which
// lists the files given on its command line and can slow its reads down.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/Ci.h"
#include "fixtures/LoopMount.h"
#include "fixtures/RecordingMessages.h"
#include "fixtures/TempDir.h"
#include "fixtures/XSession.h"
#include "split/SplitJob.h"

namespace vorel::testing {
namespace {

using namespace std::chrono_literals;

struct Rect {
    int x = 0, y = 0, width = 0, height = 0;
    int CentreX2() const { return 2 * x + width; }  // twice the centre, to keep halves
    int CentreY2() const { return 2 * y + height; }
};

constexpr const char* kDone = "ファイルの分割が終了しました。";

// The ids of the visible windows with exactly this title, oldest first.
std::vector<std::string> VisibleWindows(XSession& session, const std::string& title) {
    std::vector<std::string> ids;
    std::stringstream lines(session.Xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}).out);
    for (std::string id; std::getline(lines, id);)
        if (!id.empty()) ids.push_back(id);
    return ids;
}

class WindowUnderX : public ::testing::Test {
public:
    void SetUp() override {
        std::filesystem::create_directory(start);
        std::filesystem::create_directory(files);
        WriteFile(start + "/dvs.x", "[ DivSize ] =\r\n1000\r\n");
    }

    // Starts the program listing paths, with its boxes answered and logged unless realBoxes,
    // and waits for its window.
    ::testing::AssertionResult StartProgram(const std::vector<std::string>& paths, bool realBoxes = false,
                                            const std::map<std::string, std::string>& env = {}) {
        if (!session.Start()) return ::testing::AssertionFailure() << session.Failure();
        std::vector<std::string> argv{VOREL_TEST_PROGRAM};
        argv.insert(argv.end(), paths.begin(), paths.end());
        auto all = env;
        if (!realBoxes) all["VOREL_TEST_MESSAGE_LOG"] = messageLog;
        program = &session.Launch("vorel", argv, start, all);
        const auto ids = session.WaitForWindows({"Vorel"}, 60s);
        if (!ids) return ::testing::AssertionFailure() << session.Failure();
        window = (*ids)[0];
        if (!session.Do({"windowmove", "--sync", window, "300", "200"}))
            return ::testing::AssertionFailure() << "cannot move the window";
        std::this_thread::sleep_for(300ms);
        return session.Do({"windowactivate", "--sync", window});
    }

    // data.zip (40 MB) split into four pieces of 10 MB beside its script and checksum file, the
    // source itself removed: a set for the program to join.
    void SplitASetToJoin() {
        WriteFile(files + "/data.zip", PatternBytes(40'000'000, 4));
        RecordingMessages splitMessages;
        SplitJob job(splitMessages);
        job.divSize = 10'000'000;
        job.fileList = {files + "/data.zip"};
        RethrowRunEnd(job.SplitFileList());
        ASSERT_EQ(splitMessages.boxes.back().kind, BoxKind::done);
        std::filesystem::remove(files + "/data.zip");
    }

    // The client rectangle of window on the screen, as the server has it (xdotool's own
    // geometry counts the frame's offset twice under a reparenting window manager).
    Rect Client(const std::string& id) {
        std::map<std::string, int> values;
        std::stringstream lines(session.Run({"xwininfo", "-id", id}).out);
        for (std::string line; std::getline(lines, line);) {
            const auto colon = line.find(':');
            if (colon == std::string::npos) continue;
            std::string key = line.substr(0, colon);
            key.erase(0, key.find_first_not_of(' '));
            values[key] = std::atoi(line.c_str() + colon + 1);
        }
        return {values["Absolute upper-left X"], values["Absolute upper-left Y"], values["Width"],
                values["Height"]};
    }

    // The frame the window manager put around window: its client rectangle grown by the frame's
    // extents (left, right, top, bottom) that the window manager announces.
    Rect Frame(const std::string& id) {
        const Rect client = Client(id);
        const std::string text = session.Run({"xprop", "-id", id, "_NET_FRAME_EXTENTS"}).out;
        int left = 0, right = 0, top = 0, bottom = 0;
        const auto eq = text.find('=');
        if (eq != std::string::npos)
            std::sscanf(text.c_str() + eq + 1, " %d, %d, %d, %d", &left, &right, &top, &bottom);
        return {client.x - left, client.y - top, client.width + left + right, client.height + top + bottom};
    }

    // The pixels of a rectangle of the screen.
    std::string Pixels(const Rect& r) {
        const std::string file = temp / "shot.rgb";
        std::filesystem::remove(file);
        const auto result = session.Run({"import", "-window", "root", "-crop",
                                         std::to_string(r.width) + "x" + std::to_string(r.height) + "+" +
                                             std::to_string(r.x) + "+" + std::to_string(r.y),
                                         "+repage", "rgb:" + file});
        EXPECT_TRUE(result.ok()) << result.Describe();
        return ReadFile(file);
    }

    // (No --sync: xdotool would wait for a move that never comes when the pointer is there.)
    ::testing::AssertionResult Click(const Rect& r, int button = 1) {
        return session.Do({"mousemove", std::to_string(r.x + r.width / 2), std::to_string(r.y + r.height / 2),
                           "sleep", "0.2", "click", std::to_string(button)});
    }

    int Completions() { return static_cast<int>(Occurrences(ReadFile(messageLog), kDone)); }

    // Starts the program on files/slow.bin of size bytes (every MiB read of it taking 250 ms) with
    // pieces of a million bytes and env besides, presses Go, and waits for the progress box: box
    // is its id.
    ::testing::AssertionResult StartSlowSplit(std::uint64_t size, int seed, bool realBoxes, std::string& box,
                                              std::map<std::string, std::string> env = {},
                                              const std::vector<std::string>& after = {}) {
        WriteFile(start + "/dvs.x", "[ DivSize ] =\r\n1000000\r\n");
        WriteFile(files + "/slow.bin", PatternBytes(size, seed));
        env["VOREL_TEST_SLOW_READS"] = "slow.bin:250000";
        std::vector<std::string> listed{files + "/slow.bin"};
        listed.insert(listed.end(), after.begin(), after.end());
        if (auto started = StartProgram(listed, realBoxes, env); !started) return started;
        if (auto clicked = Click(Client(window)); !clicked) return clicked;
        const auto ids = session.WaitForWindows({"分割中…"}, 20s);
        if (!ids) return ::testing::AssertionFailure() << session.Failure();
        box = (*ids)[0];
        return ::testing::AssertionSuccess();
    }

    // Whether a window with this exact title comes within limit.
    bool Comes(const std::string& title, std::chrono::milliseconds limit) {
        return WaitFor([&] {
            return !session.Xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}).out.empty();
        }, limit);
    }


    // What the program shows from a Yes to question (its id), which stops its run, until it has
    // ended: watched every tenth of a second, with the files of the stopped file (those that
    // leftOf() counts) beside it. A report box ("警告") is answered with Return once seen.
    struct StopWatch {
        int silentWithFilesLeft = 0;  // twice in a row: nothing shown while files were left
        int reportWithFilesLeft = 0;  // the stop's report while files were left
        int reports = 0;
        std::string trace;
    };
    StopWatch WatchTheStop(const std::string& progressTitle, const std::string& question,
                           const std::function<int()>& leftOf, std::chrono::seconds limit = 30s) {
        StopWatch watch;
        bool silentBefore = false;
        const auto start = std::chrono::steady_clock::now();
        while (program->Running() && std::chrono::steady_clock::now() - start < limit) {
            const int left = leftOf();
            const bool progress = !VisibleWindows(session, progressTitle).empty();
            std::vector<std::string> reports = VisibleWindows(session, "警告");
            std::erase(reports, question);  // the question itself, on its way
            const bool silent = left > 0 && !progress && reports.empty();
            if (silent && silentBefore) ++watch.silentWithFilesLeft;
            silentBefore = silent;
            char line[128];
            std::snprintf(line, sizeof line, "%.1f s: %d left, %s%s\n",
                          std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), left,
                          progress ? "the progress box" : "no progress box", reports.empty() ? "" : ", a report");
            watch.trace += line;
            if (!reports.empty()) {
                // Counted again once the report is seen: the files may have gone just before it.
                if (leftOf() > 0) ++watch.reportWithFilesLeft;
                ++watch.reports;
                session.Do({"windowactivate", "--sync", reports[0]});
                session.Do({"key", "Return"});
                std::this_thread::sleep_for(300ms);
            }
            std::this_thread::sleep_for(100ms);
        }
        return watch;
    }

    // The files in folder whose names begin with stem, but for except.
    static int FilesOf(const std::string& folder, const std::string& stem, const std::string& except) {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind(stem, 0) == 0 && name != except) ++count;
        }
        return count;
    }

    // vorel FILE on folder/big.bin of size bytes, cut into pieces of divSize, with env: Escape
    // on its progress box, the question left open for two seconds while the copy goes on, then
    // Yes. Nothing of big.bin may be left once the program ends, and while anything is, the
    // program must say that it is stopping (its progress box), never nothing and never its report.
    void StopAtTheProgressBoxsQuestion(const std::string& folder, std::uint64_t size, std::uint64_t divSize,
                                       std::map<std::string, std::string> env) {
        const std::string big = folder + "/big.bin";
        WriteFile(start + "/dvs.x", "[ DivSize ] =\r\n" + std::to_string(divSize) + "\r\n");
        WriteFile(big, PatternBytes(size, 9));
        ASSERT_TRUE(session.Start()) << session.Failure();
        program = &session.Launch("vorel", {VOREL_TEST_PROGRAM, "--at-once", big}, start, env);
        const auto box = session.WaitForWindows({"分割中…"}, 20s);
        ASSERT_TRUE(box) << session.Failure();
        ASSERT_TRUE(session.Do({"windowactivate", "--sync", (*box)[0]}));
        ASSERT_TRUE(session.Do({"key", "Escape"}));
        const auto question = session.WaitForWindows({"警告"}, 10s);
        ASSERT_TRUE(question) << session.Failure();
        const auto pieces = [&] { return FilesOf(folder, "big.", "big.bin"); };
        const int atQuestion = pieces();
        std::this_thread::sleep_for(2s);
        ASSERT_GT(pieces(), atQuestion) << "the copy did not go on behind the question";
        ASSERT_FALSE(std::filesystem::exists(folder + "/big.bat")) << "the copy ended before the Yes";
        ASSERT_TRUE(session.Do({"windowactivate", "--sync", (*question)[0]}));
        ASSERT_TRUE(session.Do({"key", "Return"}));

        const StopWatch watch = WatchTheStop("分割中…", (*question)[0], pieces);
        EXPECT_FALSE(program->Running()) << watch.trace;
        EXPECT_EQ(program->State(), "exited with status 130") << watch.trace;
        EXPECT_EQ(watch.reports, 1) << watch.trace;
        EXPECT_EQ(watch.reportWithFilesLeft, 0) << "the report came before the pieces were gone:\n" << watch.trace;
        EXPECT_EQ(watch.silentWithFilesLeft, 0) << "nothing was shown while pieces were left:\n" << watch.trace;
        EXPECT_EQ(pieces(), 0) << "pieces, a script or a checksum file of big.bin were left";
    }

    TempDir temp;
    const std::string start = temp / "start";
    const std::string files = temp / "files";
    const std::string messageLog = temp / "messages.log";
    XSessionOptions Options() {
        XSessionOptions options;
        // The desktop's own Alt+Space binding would take the key before the program sees it.
        const std::string rc = temp / "rc.xml";
        std::string config = ReadFile("/etc/xdg/openbox/rc.xml");
        const auto from = config.find("<keybind key=\"A-space\">");
        if (from != std::string::npos) {
            const auto to = config.find("</keybind>", from);
            config.erase(from, to + std::string("</keybind>").size() - from);
        }
        WriteFile(rc, config);
        options.windowManagerConfig = rc;
        return options;
    }
    XSession session{temp / "x", Options()};
    XProcess* program = nullptr;
    std::string window;
};

#define VOREL_REQUIRE_SCREEN_TOOLS()                                                     \
    do {                                                                                 \
        VOREL_REQUIRE_XSESSION();                                                        \
        if (std::system("command -v import xprop >/dev/null 2>&1") != 0) {               \
            if (UnderCi()) FAIL() << "missing under CI: import or xprop";                \
            GTEST_SKIP() << "needs import (imagemagick) and xprop (x11-utils)";           \
        }                                                                                \
    } while (0)

TEST_F(WindowUnderX, AfterARunTheHiddenGoTakesNoKeysAndAltSpaceOpensTheSystemMenu) {
    VOREL_REQUIRE_SCREEN_TOOLS();
    const std::string a = files + "/a.bin";
    WriteFile(a, PatternBytes(2500, 1));
    ASSERT_TRUE(StartProgram({a}));

    // Go takes the keyboard, then the click runs the list and the picture is back.
    ASSERT_TRUE(session.Do({"key", "Tab"}));
    ASSERT_TRUE(Click(Client(window)));
    ASSERT_TRUE(WaitFor([&] { return Completions() == 1; }, 20s)) << ReadFile(messageLog);

    // Space on the picture runs nothing again.
    ASSERT_TRUE(session.Do({"key", "space"}));
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(Completions(), 1) << ReadFile(messageLog);

    // Alt+Space is the system menu: its last entry is the version box.
    ASSERT_TRUE(session.Do({"key", "alt+space"}));
    std::this_thread::sleep_for(700ms);
    ASSERT_TRUE(session.Do({"key", "Up", "Return"}));
    EXPECT_TRUE(Comes("Version Info Vorel.exe", 10s)) << session.Diagnosis();
    EXPECT_EQ(Completions(), 1) << ReadFile(messageLog);
    EXPECT_TRUE(program->Running());
}

// Under the window manager as it comes, which takes Alt+Space for its own menu: the version box
// is still reached, from the popup menu.
TEST_F(WindowUnderX, WithTheWindowManagersOwnAltSpaceThePopupReachesTheVersionBox) {
    VOREL_REQUIRE_SCREEN_TOOLS();
    XSession desktop(temp / "default-wm");  // openbox with the system's own configuration
    ASSERT_TRUE(desktop.Start()) << desktop.Failure();
    XProcess& run = desktop.Launch("vorel", {VOREL_TEST_PROGRAM}, start, {{"VOREL_TEST_MESSAGE_LOG", messageLog}});
    const auto ids = desktop.WaitForWindows({"Vorel"}, 60s);
    ASSERT_TRUE(ids) << desktop.Failure();
    ASSERT_TRUE(desktop.Do({"windowmove", "--sync", (*ids)[0], "300", "200"}));
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(desktop.Do({"windowactivate", "--sync", (*ids)[0]}));
    std::map<std::string, int> values;
    std::stringstream lines(desktop.Run({"xwininfo", "-id", (*ids)[0]}).out);
    for (std::string line; std::getline(lines, line);) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string key = line.substr(0, colon);
        key.erase(0, key.find_first_not_of(' '));
        values[key] = std::atoi(line.c_str() + colon + 1);
    }
    const int x = values["Absolute upper-left X"] + values["Width"] / 2;
    const int y = values["Absolute upper-left Y"] + values["Height"] / 2;
    ASSERT_TRUE(desktop.Do({"mousemove", std::to_string(x), std::to_string(y), "sleep", "0.2", "click", "3"}));
    std::this_thread::sleep_for(700ms);
    ASSERT_TRUE(desktop.Do({"key", "Up", "Return"}));
    EXPECT_TRUE(WaitFor([&] {
        return !desktop.Xdotool({"search", "--onlyvisible", "--name", "^Version Info Vorel.exe$"}).out.empty();
    }, 10s)) << desktop.Diagnosis();
    EXPECT_TRUE(run.Running());
}

TEST_F(WindowUnderX, AltSpaceOnTheFocusedGoOpensTheSystemMenuToo) {
    VOREL_REQUIRE_SCREEN_TOOLS();
    const std::string a = files + "/a.bin";
    WriteFile(a, PatternBytes(2500, 1));
    ASSERT_TRUE(StartProgram({a}));
    ASSERT_TRUE(session.Do({"key", "Tab"}));

    ASSERT_TRUE(session.Do({"key", "alt+space"}));
    std::this_thread::sleep_for(700ms);
    ASSERT_TRUE(session.Do({"key", "Up", "Return"}));

    EXPECT_TRUE(Comes("Version Info Vorel.exe", 10s)) << session.Diagnosis();
    EXPECT_EQ(Completions(), 0) << "Alt+Space pressed Go: " << ReadFile(messageLog);
}

TEST_F(WindowUnderX, RightClickOpensThePopupOverThePictureButNotOverGo) {
    VOREL_REQUIRE_SCREEN_TOOLS();
    const std::string a = files + "/a.bin";
    WriteFile(a, PatternBytes(2500, 1));
    ASSERT_TRUE(StartProgram({a}));

    // Over Go: the button takes the click, and no popup comes (the keys then reach the window).
    ASSERT_TRUE(Click(Client(window), 3));
    std::this_thread::sleep_for(700ms);
    ASSERT_TRUE(session.Do({"key", "Up", "Return"}));
    EXPECT_FALSE(Comes("Version Info Vorel.exe", 2s)) << "a popup opened over Go";
    EXPECT_EQ(Completions(), 0);

    // Over the picture, after a run: the popup, whose last entry is the version box.
    ASSERT_TRUE(Click(Client(window)));
    ASSERT_TRUE(WaitFor([&] { return Completions() == 1; }, 20s)) << ReadFile(messageLog);
    std::this_thread::sleep_for(500ms);
    ASSERT_TRUE(Click(Client(window), 3));
    std::this_thread::sleep_for(700ms);
    ASSERT_TRUE(session.Do({"key", "Up", "Return"}));
    EXPECT_TRUE(Comes("Version Info Vorel.exe", 10s)) << session.Diagnosis();
}

TEST_F(WindowUnderX, TheFocusedGoShowsItsImageWithNoFocusRectangle) {
    VOREL_REQUIRE_SCREEN_TOOLS();
    const std::string a = files + "/a.bin";
    WriteFile(a, PatternBytes(2500, 1));
    ASSERT_TRUE(StartProgram({a}));
    ASSERT_TRUE(session.Do({"mousemove", "0", "0"}));
    ASSERT_TRUE(session.Do({"key", "Tab"}));  // the keyboard on Go
    std::this_thread::sleep_for(500ms);
    const Rect client = Client(window);
    const std::string focused = Pixels(client);

    // Another program's window takes the keyboard: Go has no focus then.
    session.Launch("other", {VOREL_DRAG_SOURCE, a});
    const auto other = session.WaitForWindows({"vorel-drag-source"}, 60s);
    ASSERT_TRUE(other) << session.Failure();
    ASSERT_TRUE(session.Do({"windowmove", "--sync", (*other)[0], "20", "20"}));
    ASSERT_TRUE(session.Do({"windowactivate", "--sync", (*other)[0]}));
    std::this_thread::sleep_for(700ms);
    const std::string unfocused = Pixels(client);

    ASSERT_FALSE(focused.empty());
    EXPECT_TRUE(focused == unfocused) << "the focused face differs from the unfocused one";
}

TEST_F(WindowUnderX, SettingsDialogAndMessageBoxesAreCentredOverTheWindow) {
    VOREL_REQUIRE_SCREEN_TOOLS();
    const std::string small = files + "/small.txt";
    WriteFile(small, "too small to split");
    ASSERT_TRUE(StartProgram({small}, /*realBoxes=*/true));
    const Rect main = Frame(window);

    auto expectCentred = [&](const std::string& title) {
        const auto ids = session.WaitForWindows({title}, 20s);
        ASSERT_TRUE(ids) << session.Failure();
        std::this_thread::sleep_for(300ms);
        const Rect box = Frame((*ids)[0]);
        EXPECT_NEAR(box.CentreX2(), main.CentreX2(), 3) << title;
        EXPECT_NEAR(box.CentreY2(), main.CentreY2(), 3) << title << ": the box's frame is at y " << box.y
                                                        << ", the window's at " << main.y;
    };

    // Go on a file too small to split: the warning box.
    ASSERT_TRUE(Click(Client(window)));
    expectCentred("警告");
    ASSERT_TRUE(session.Do({"key", "Return"}));
    std::this_thread::sleep_for(700ms);

    // The settings dialog, second entry of the popup.
    ASSERT_TRUE(Click(Client(window), 3));
    std::this_thread::sleep_for(700ms);
    ASSERT_TRUE(session.Do({"key", "Down", "Down", "Return"}));
    expectCentred("設定");
}

TEST_F(WindowUnderX, LongSplitShowsTheProgressBoxWhileTheWindowRepaintsAndCancelLeavesNothingOfIt) {
    VOREL_REQUIRE_SCREEN_TOOLS();
    WriteFile(start + "/dvs.x", "[ DivSize ] =\r\n1000000\r\n");
    const std::string first = files + "/first.bin", slow = files + "/slow.bin", later = files + "/later.bin";
    WriteFile(first, PatternBytes(1'500'000, 1));
    WriteFile(slow, PatternBytes(40'000'000, 2));  // 40 reads (one a piece) of 250 ms: 10 s
    WriteFile(later, PatternBytes(1'500'000, 3));
    ASSERT_TRUE(StartProgram({first, slow, later}, false, {{"VOREL_TEST_SLOW_READS", "slow.bin:250000"}}));
    const Rect before = Client(window);
    const std::string face = Pixels(before);

    ASSERT_TRUE(Click(before));
    const auto box = session.WaitForWindows({"分割中…"}, 20s);
    ASSERT_TRUE(box) << session.Failure();
    const Rect boxArea = Client((*box)[0]);
    const std::string early = Pixels(boxArea);
    // Watched, not read after a fixed pause: a loaded machine may take longer to draw.
    EXPECT_TRUE(WaitFor([&] { return Pixels(boxArea) != early; }, 5s)) << "the bar did not move";

    // The window moves and is drawn again at its new place while the copy goes on.
    ASSERT_TRUE(session.Do({"windowmove", window, "40", "40"}));
    EXPECT_TRUE(WaitFor([&] {
        const Rect moved = Client(window);
        return moved.x != before.x && Pixels(moved) == face;
    }, 5s)) << "the moved window was not repainted";
    EXPECT_EQ(Completions(), 1) << "still copying the second file";

    // The cancel button: the middle of the box's lower part.
    const Rect area = Client((*box)[0]);
    const Rect cancel{area.x + area.width / 2 - 2, area.y + area.height * 53 / 66 - 2, 4, 4};
    ASSERT_TRUE(Click(cancel));
    ASSERT_TRUE(WaitFor([&] { return Occurrences(ReadFile(messageLog), "分割を中止しました。") == 1; }, 30s))
        << ReadFile(messageLog);
    std::this_thread::sleep_for(500ms);

    EXPECT_EQ(Completions(), 1) << ReadFile(messageLog);
    for (const auto& entry : std::filesystem::directory_iterator(files)) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE((name.rfind("slow.", 0) != 0 && name.rfind("later.", 0) != 0) || name == "slow.bin" ||
                    name == "later.bin")
            << name << " was left";
    }
    EXPECT_TRUE(ReadFile(files + "/first.c00") + ReadFile(files + "/first.c01") == PatternBytes(1'500'000, 1));
    EXPECT_TRUE(std::filesystem::exists(files + "/first.bat"));
    EXPECT_TRUE(ReadFile(slow) == PatternBytes(40'000'000, 2));
    EXPECT_TRUE(program->Running());
}


// A cancel over an earlier split into more pieces: the old pieces the stopped run had not reached
// go too, since their script is gone, so the box's word that the pieces were removed holds.
TEST_F(WindowUnderX, ACancelOverAnEarlierSplitLeavesNoneOfTheOldPieces) {
    VOREL_REQUIRE_SCREEN_TOOLS();
    const std::string slow = files + "/slow.bin";
    WriteFile(slow, PatternBytes(8'000'000, 7));
    RecordingMessages earlier;
    SplitJob job(earlier);
    job.divSize = 500'000;  // 16 pieces; the window's split below makes 8
    job.fileList = {slow};
    RethrowRunEnd(job.SplitFileList());
    ASSERT_EQ(earlier.boxes.back().kind, BoxKind::done);
    ASSERT_TRUE(std::filesystem::exists(files + "/slow.c15"));

    std::string box;
    ASSERT_TRUE(StartSlowSplit(8'000'000, 7, /*realBoxes=*/false, box));  // the overwrite question: Yes
    const Rect area = Client(box);
    ASSERT_TRUE(Click({area.x + area.width / 2 - 2, area.y + area.height * 53 / 66 - 2, 4, 4}));
    ASSERT_TRUE(WaitFor([&] { return Occurrences(ReadFile(messageLog), "分割を中止しました。") == 1; }, 30s))
        << ReadFile(messageLog);
    EXPECT_EQ(Occurrences(ReadFile(messageLog), "このファイルの構成ファイルは削除し、復元用バッチファイルは作っていません。"), 1u)
        << ReadFile(messageLog);
    EXPECT_EQ(Contents(files), (std::map<std::string, std::string>{{"slow.bin", PatternBytes(8'000'000, 7)}}))
        << "only the source is left";
    EXPECT_TRUE(program->Running());
}


// The progress box takes no key as a cancel: Enter and Space do nothing, Escape asks, and after
// a No the split goes on and its box comes back; only a click on the cancel button stops it.
TEST_F(WindowUnderX, KeysOnTheProgressBoxCancelNothingWithoutAQuestionAndAClickStops) {
    VOREL_REQUIRE_SCREEN_TOOLS();
    std::string box;
    ASSERT_TRUE(StartSlowSplit(40'000'000, 2, /*realBoxes=*/true, box));  // 39 reads: 10 s
    ASSERT_TRUE(session.Do({"windowactivate", "--sync", box}));
    ASSERT_TRUE(session.Do({"key", "Return", "space", "KP_Enter"}));
    std::this_thread::sleep_for(1s);
    EXPECT_TRUE(VisibleWindows(session, "警告").empty()) << "a key stopped the split or asked";
    ASSERT_EQ(VisibleWindows(session, "分割中…").size(), 1u) << "the progress box went";
    const Rect area = Client(box);
    const std::string copying = Pixels(area);
    EXPECT_TRUE(WaitFor([&] { return Pixels(area) != copying; }, 5s)) << "the bar stopped moving";

    // Escape asks; No lets the split go on, and its box comes back.
    ASSERT_TRUE(session.Do({"key", "Escape"}));
    const auto question = session.WaitForWindows({"警告"}, 10s);
    ASSERT_TRUE(question) << session.Failure();
    EXPECT_TRUE(VisibleWindows(session, "分割中…").empty()) << "the question stands alone";
    ASSERT_TRUE(session.Do({"windowactivate", "--sync", (*question)[0]}));
    ASSERT_TRUE(session.Do({"key", "alt+n"}));
    EXPECT_TRUE(Comes("分割中…", 5s)) << "the progress box did not come back after No";
    EXPECT_FALSE(std::filesystem::exists(files + "/slow.bat"));

    // A click on the cancel button stops at once: the stop's report comes, and no piece is left.
    const Rect again = Client(VisibleWindows(session, "分割中…").at(0));
    ASSERT_TRUE(Click({again.x + again.width / 2 - 2, again.y + again.height * 53 / 66 - 2, 4, 4}));
    const auto report = session.WaitForWindows({"警告"}, 20s);
    ASSERT_TRUE(report) << session.Failure();
    ASSERT_TRUE(WaitFor([&] { return !std::filesystem::exists(files + "/slow.c00"); }, 10s));
    EXPECT_FALSE(std::filesystem::exists(files + "/slow.bat"));
    EXPECT_TRUE(program->Running());
}

// A question about the run while a file ends: no box of the run comes over it. The file's
// completion waits for the answer; No shows it and the run goes on to its next file, Yes shows
// it and stops the run before its next file, whose report then comes. The window stays.
void CompletionWaitsForTheQuestion(WindowUnderX& test, bool escape) {
    XSession& session = test.session;
    const std::string& files = test.files;
    const std::string later = files + "/later.bin";
    WriteFile(later, PatternBytes(1'500'000, 3));
    std::string box;
    ASSERT_TRUE(test.StartSlowSplit(8'000'000, 5, /*realBoxes=*/true, box, {}, {later}));  // 8 reads: 2 s
    if (escape) {
        ASSERT_TRUE(session.Do({"windowactivate", "--sync", box}));
        ASSERT_TRUE(session.Do({"key", "Escape"}));
    } else {
        ASSERT_TRUE(session.Do({"windowactivate", "--sync", test.window}));
        ASSERT_TRUE(session.Do({"key", "alt+F4"}));
    }
    const auto question = session.WaitForWindows({"警告"}, 10s);
    ASSERT_TRUE(question) << session.Failure();

    // The first file is split meanwhile; its completion does not come over the question.
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(files + "/slow.bat"); }, 30s));
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(VisibleWindows(session, "警告"), *question) << "a box came over the question";
    EXPECT_FALSE(std::filesystem::exists(files + "/later.c00")) << "the run went on";

    const auto questionGone = [&] {
        const auto now = VisibleWindows(session, "警告");
        return std::find(now.begin(), now.end(), (*question)[0]) == now.end();
    };
    ASSERT_TRUE(session.Do({"windowactivate", "--sync", (*question)[0]}));
    ASSERT_TRUE(session.Do({"key", escape ? "Return" : "alt+n"}));
    // On a loaded machine the toolkit may take the focus only after the key came. Alt+N once
    // more is harmless wherever it lands (no other box of the run has a No), so it is pressed
    // again while the question still waits; Return is not, as it would answer the next box.
    if (!escape && !WaitFor(questionGone, 3s)) {
        ASSERT_TRUE(session.Do({"windowactivate", "--sync", (*question)[0]}));
        ASSERT_TRUE(session.Do({"key", "alt+n"}));
    }
    ASSERT_TRUE(WaitFor(questionGone, 5s)) << "the question stayed";
    // The first file's completion, then the stop's report (Yes) or the second file's completion (No).
    int seen = 0;
    while (seen < 2 && WaitFor([&] { return !VisibleWindows(session, "警告").empty(); }, 10s)) {
        const std::string id = VisibleWindows(session, "警告").at(0);
        ++seen;
        ASSERT_TRUE(session.Do({"windowactivate", "--sync", id}));
        ASSERT_TRUE(session.Do({"key", "Return"}));
        ASSERT_TRUE(WaitFor([&] {
            const auto now = VisibleWindows(session, "警告");
            return std::find(now.begin(), now.end(), id) == now.end();
        }, 5s));
    }
    EXPECT_EQ(seen, 2) << "the completion and " << (escape ? "the stop's report" : "the second file's");
    std::this_thread::sleep_for(700ms);
    EXPECT_TRUE(VisibleWindows(session, "警告").empty()) << "a box more";
    EXPECT_TRUE(test.program->Running()) << "the window closed";
    EXPECT_TRUE(ReadFile(files + "/slow.c07").size() == 1'000'000);
    EXPECT_EQ(std::filesystem::exists(files + "/later.bat"), !escape) << "Yes stops the run before its next file";
    EXPECT_FALSE(std::filesystem::exists(files + "/later.c00") && escape);
}

TEST_F(WindowUnderX, AFilesCompletionWaitsForTheEscapeQuestionWhoseYesStillStopsTheRun) {
    VOREL_REQUIRE_SCREEN_TOOLS();
    CompletionWaitsForTheQuestion(*this, /*escape=*/true);
}

TEST_F(WindowUnderX, AFilesCompletionWaitsForTheCloseQuestionWhoseNoLetsTheRunGoOn) {
    VOREL_REQUIRE_SCREEN_TOOLS();
    CompletionWaitsForTheQuestion(*this, /*escape=*/false);
}

// A stop answered Yes in the progress box's question, on the machine's own disk: the copy goes on
// while the question is open, and what it made meanwhile goes with the stop, its removal slowed
// as large pieces are on a busy disk. The program says it is stopping until nothing is left.
TEST_F(WindowUnderX, AYesToTheProgressBoxsQuestionLeavesNothingAndSaysSoOnlyThen) {
    VOREL_REQUIRE_XSESSION();
    StopAtTheProgressBoxsQuestion(files, 40'000'000, 1'000'000,
                                  {{"VOREL_TEST_SLOW_READS", "big.bin:250000"}, {"VOREL_TEST_SLOW_REMOVALS", "big.c:150000"}});
}

// The same on a slow stick: a loop-mounted ext4 whose writes are throttled to 15 MB/s, the pieces
// copied by the system on the crew's threads, held for their sync, removed as the disk lets them.
TEST_F(WindowUnderX, AYesToTheProgressBoxsQuestionOnASlowStickLeavesNothing) {
    VOREL_REQUIRE_XSESSION();
    const auto missing = LoopMount::MissingReason(FileSystem::Ext4);
    if (!missing.empty()) {
        if (UnderCi() && ::geteuid() == 0) FAIL() << missing;
        GTEST_SKIP() << missing;
    }
    LoopMount stick(FileSystem::Ext4);
    ASSERT_EQ(stick.error(), "");
    ASSERT_EQ(stick.ThrottleWrites(15'000'000), "");
    StopAtTheProgressBoxsQuestion(stick.dir().string(), 64'000'000, 3'000'000, {});
}

// The window's close button while a split runs: Yes to its question stops the run, and the window
// goes only once what the stopped file made is gone; meanwhile its progress box says it is stopping.
TEST_F(WindowUnderX, AYesToTheCloseQuestionEndsTheProgramOnlyOnceNothingIsLeft) {
    VOREL_REQUIRE_SCREEN_TOOLS();
    std::string box;
    ASSERT_TRUE(StartSlowSplit(40'000'000, 8, /*realBoxes=*/true, box, {{"VOREL_TEST_SLOW_REMOVALS", "slow.c:150000"}}));
    ASSERT_TRUE(session.Do({"windowactivate", "--sync", window}));
    ASSERT_TRUE(session.Do({"key", "alt+F4"}));
    const auto question = session.WaitForWindows({"警告"}, 10s);
    ASSERT_TRUE(question) << session.Failure();
    const auto pieces = [&] { return FilesOf(files, "slow.", "slow.bin"); };
    const int atQuestion = pieces();
    std::this_thread::sleep_for(2s);
    ASSERT_GT(pieces(), atQuestion) << "the copy did not go on behind the question";
    ASSERT_TRUE(session.Do({"windowactivate", "--sync", (*question)[0]}));
    ASSERT_TRUE(session.Do({"key", "Return"}));

    const StopWatch watch = WatchTheStop("分割中…", (*question)[0], pieces);
    EXPECT_FALSE(program->Running()) << watch.trace;
    EXPECT_EQ(watch.reports, 0) << "a close asks for no report:\n" << watch.trace;
    EXPECT_EQ(watch.silentWithFilesLeft, 0) << "nothing was shown while pieces were left:\n" << watch.trace;
    EXPECT_EQ(pieces(), 0) << "pieces, a script or a checksum file of slow.bin were left";
}

// vorel --join: Yes to its progress box's question keeps nothing of the join, its temporary file
// gone before the report, which is the program's last word (status 2).
TEST_F(WindowUnderX, AYesToTheJoinsQuestionKeepsNothingAndSaysSoOnlyThen) {
    VOREL_REQUIRE_XSESSION();
    ASSERT_NO_FATAL_FAILURE(SplitASetToJoin());
    const auto before = Contents(files);

    ASSERT_TRUE(session.Start()) << session.Failure();
    program = &session.Launch("vorel", {VOREL_TEST_PROGRAM, "--join", files + "/data.bat"}, start,
                              {{"VOREL_TEST_SLOW_READS", "data.c0:25000"}, {"VOREL_TEST_SLOW_REMOVALS", ".data.zip:1500000"}});
    const auto box = session.WaitForWindows({"復元中…"}, 20s);
    ASSERT_TRUE(box) << session.Failure();
    ASSERT_TRUE(session.Do({"windowactivate", "--sync", (*box)[0]}));
    ASSERT_TRUE(session.Do({"key", "Escape"}));
    const auto question = session.WaitForWindows({"警告"}, 10s);
    ASSERT_TRUE(question) << session.Failure();
    const auto left = [&] { return FilesOf(files, ".data.zip", "") + FilesOf(files, "data.zip", ""); };
    std::this_thread::sleep_for(2s);
    ASSERT_GT(left(), 0) << "no temporary file: the copy never began";
    ASSERT_TRUE(session.Do({"windowactivate", "--sync", (*question)[0]}));
    ASSERT_TRUE(session.Do({"key", "Return"}));

    const StopWatch watch = WatchTheStop("復元中…", (*question)[0], left);
    EXPECT_EQ(program->State(), "exited with status 2") << watch.trace;
    EXPECT_EQ(watch.reports, 1) << watch.trace;
    EXPECT_EQ(watch.reportWithFilesLeft, 0) << "the report came before the temporary file was gone:\n" << watch.trace;
    EXPECT_EQ(watch.silentWithFilesLeft, 0) << "nothing was shown while the temporary file was left:\n" << watch.trace;
    EXPECT_TRUE(Contents(files) == before) << "a restored or a temporary file left, or a piece changed";
}

// Drops through XDND from a sender of its own: a file is taken as a copy whatever the drag
// proposed (a source told of a move may delete its original), in the first reply and in the last;
// a web address is refused in the drag, as other data is.
TEST_F(WindowUnderX, DropsAreAnsweredAsCopiesAndAWebAddressIsRefused) {
    VOREL_REQUIRE_SCREEN_TOOLS();
    if (std::string(VOREL_XDND_SENDER).empty()) {
        if (UnderCi()) FAIL() << "missing under CI: libx11-dev, for the XDND sender";
        GTEST_SKIP() << "needs libx11-dev for the XDND sender (scripts/install-deps --test)";
    }
    const std::string a = files + "/a.bin";
    WriteFile(a, PatternBytes(2500, 1));
    ASSERT_TRUE(StartProgram({}));
    const std::string uri = "file://" + a;
    const std::string copied = "status accept=1 action=XdndActionCopy\nfinished accept=1 action=XdndActionCopy\n";
    for (const char* proposed : {"move", "link", "copy"}) {
        SCOPED_TRACE(proposed);
        // As file managers drag: every action offered, one of them proposed.
        const auto offering = session.Run({VOREL_XDND_SENDER, window, proposed, uri, "--offering-all"});
        EXPECT_EQ(offering.out, copied) << offering.Describe();
        // A source that can do the proposed action alone: a copy is taken, anything else refused.
        const auto alone = session.Run({VOREL_XDND_SENDER, window, proposed, uri});
        EXPECT_EQ(alone.out, std::string(proposed) == "copy" ? copied : "status accept=0 action=None\n")
            << alone.Describe();
    }
    // The file was listed, and stays where it was.
    ASSERT_TRUE(Click(Client(window)));
    ASSERT_TRUE(WaitFor([&] { return Completions() == 1; }, 20s)) << ReadFile(messageLog);
    EXPECT_TRUE(ReadFile(a) == PatternBytes(2500, 1));

    const auto web = session.Run({VOREL_XDND_SENDER, window, "copy", "http://example.com/a.zip"});
    EXPECT_EQ(web.out, "status accept=0 action=None\n") << web.Describe();
    EXPECT_TRUE(program->Running());
}

// The free size's edit shows all nineteen digits of the largest size: its text stands still
// whether the caret is at its end or at its start, where an edit too narrow for it would scroll.
TEST_F(WindowUnderX, TheFreeSizeEditShowsAllNineteenDigits) {
    VOREL_REQUIRE_SCREEN_TOOLS();
    WriteFile(start + "/dvs.x", "[ DivSize ] =\r\n9223372036854775807\r\n");
    ASSERT_TRUE(StartProgram({}, /*realBoxes=*/true));
    ASSERT_TRUE(Click(Client(window), 3));
    std::this_thread::sleep_for(700ms);
    ASSERT_TRUE(session.Do({"key", "Down", "Down", "Return"}));
    const auto dialog = session.WaitForWindows({"設定"}, 20s);
    ASSERT_TRUE(dialog) << session.Failure();
    ASSERT_TRUE(session.Do({"mousemove", "0", "0"}));
    std::this_thread::sleep_for(500ms);
    const Rect area = Client((*dialog)[0]);
    // The shots are taken with the keyboard on OK, so that no caret is drawn in the edit.
    ASSERT_TRUE(session.Do({"key", "Tab"}));
    std::this_thread::sleep_for(300ms);
    const std::string caretAtEnd = Pixels(area);
    ASSERT_TRUE(session.Do({"key", "shift+Tab", "Home", "Tab"}));
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(Pixels(area) == caretAtEnd) << "the edit scrolled: not every digit is shown";

    // The shots do show the edit: taking its first digit away changes them.
    ASSERT_TRUE(session.Do({"key", "shift+Tab", "Home", "Delete", "End", "Tab"}));
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(Pixels(area) == caretAtEnd);
}

// Once every byte is copied, the box no longer says that it splits while the last data, the
// checksum file and the script are written (slowed here): its lines change, and it goes only when
// the script is there.
TEST_F(WindowUnderX, TheProgressBoxSaysWhenOnlyTheLastWritesAreLeft) {
    VOREL_REQUIRE_SCREEN_TOOLS();
    std::string box;
    ASSERT_TRUE(StartSlowSplit(8'000'000, 6, /*realBoxes=*/false, box, {{"VOREL_TEST_SLOW_SYNCS", files + ":1500000"}}));
    const Rect area = Client(box);
    const Rect lines{area.x, area.y, area.width, area.height * 28 / 66};  // the name and the line below it
    ASSERT_FALSE(std::filesystem::exists(files + "/slow.c07")) << "the copy ended before the box came";
    const std::string copying = Pixels(lines);

    // The copy is over: every piece is there, the script not yet.
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(files + "/slow.c07"); }, 20s));
    std::this_thread::sleep_for(700ms);
    ASSERT_FALSE(std::filesystem::exists(files + "/slow.bat")) << "the last writes were not slow enough to watch";
    ASSERT_EQ(VisibleWindows(session, "分割中…").size(), 1u);
    EXPECT_FALSE(Pixels(lines) == copying) << "the box still says it is splitting";
    EXPECT_EQ(Completions(), 0);

    ASSERT_TRUE(WaitFor([&] { return Completions() == 1; }, 30s)) << ReadFile(messageLog);
    EXPECT_TRUE(std::filesystem::exists(files + "/slow.bat"));
    EXPECT_TRUE(VisibleWindows(session, "分割中…").empty());
}

// vorel --join on a slowed set: its progress box comes, and its cancel button stops the join. The
// program tells so in one box and ends with the status of nothing joined; the folder holds the
// set as it was, with nothing under the restored name and no temporary file.
TEST_F(WindowUnderX, CancelInTheJoinsProgressBoxKeepsNothingAndEndsWithNothingJoined) {
    VOREL_REQUIRE_XSESSION();
    ASSERT_NO_FATAL_FAILURE(SplitASetToJoin());  // 320 reads of 25 ms: 8 s
    const auto before = Contents(files);

    ASSERT_TRUE(session.Start()) << session.Failure();
    program = &session.Launch("vorel", {VOREL_TEST_PROGRAM, "--join", files + "/data.bat"}, start,
                              {{"VOREL_TEST_MESSAGE_LOG", messageLog}, {"VOREL_TEST_SLOW_READS", "data.c0:25000"}});
    const auto box = session.WaitForWindows({"復元中…"}, 20s);
    ASSERT_TRUE(box) << session.Failure();
    // The cancel button: the middle of the box's lower part.
    const Rect area = Client((*box)[0]);
    ASSERT_TRUE(Click({area.x + area.width / 2 - 2, area.y + area.height * 53 / 66 - 2, 4, 4}));
    ASSERT_TRUE(WaitFor([&] { return !program->Running(); }, 30s)) << "still joining after the cancel";

    EXPECT_EQ(program->State(), "exited with status 2");
    EXPECT_EQ(ReadFile(messageLog),
              "caption: 警告\ntype: 48\ndata.batについて。\n\n復元を中止しました。復元したファイルは残していません。\n--\n");
    EXPECT_TRUE(Contents(files) == before) << "a restored or a temporary file left, or a piece changed";
}

// vorel --join on a slowed set when the display goes away mid-copy, or while the program asks
// whether to replace the restored file: a lost display is a stop. The join's threads end before
// the program does, nothing is kept (no temporary file, nothing under the restored name, an
// existing file of that name as it was), and it ends with the status of nothing joined, never
// by a signal.
TEST_F(WindowUnderX, ALostDisplayStopsTheJoinAndKeepsNothing) {
    VOREL_REQUIRE_XSESSION();
    WriteFile(files + "/data.zip", PatternBytes(40'000'000, 5));
    RecordingMessages splitMessages;
    SplitJob job(splitMessages);
    job.divSize = 10'000'000;
    job.SetFileList({files + "/data.zip"});
    RethrowRunEnd(job.SplitFileList());
    ASSERT_EQ(splitMessages.boxes.back().kind, BoxKind::done);
    std::filesystem::remove(files + "/data.zip");

    for (const bool atQuestion : {false, true}) {
        SCOPED_TRACE(atQuestion ? "at the overwrite question" : "mid-copy");
        if (atQuestion) WriteFile(files + "/data.zip", "an older file of that name");
        const auto before = Contents(files);
        XSession display(temp / (atQuestion ? "session-question" : "session-copy"), Options());
        ASSERT_TRUE(display.Start()) << display.Failure();
        XProcess& joining = display.Launch("vorel", {VOREL_TEST_PROGRAM, "--join", files + "/data.bat"}, start,
                                           {{"VOREL_TEST_SLOW_READS", "data.c0:25000"}});
        if (atQuestion) {
            ASSERT_TRUE(display.WaitForWindows({"警告"}, 20s)) << display.Failure();
        } else {
            ASSERT_TRUE(display.WaitForWindows({"復元中…"}, 20s)) << display.Failure();
            ASSERT_TRUE(WaitFor([&] {
                for (const auto& entry : std::filesystem::directory_iterator(files))
                    if (!before.contains(entry.path().filename().string())) return true;
                return false;
            }, 20s)) << "no temporary file: the copy never began";
        }
        display.KillServer();
        ASSERT_TRUE(WaitFor([&] { return !joining.Running(); }, 30s)) << "still running without its display";

        EXPECT_EQ(joining.State(), "exited with status 2") << ReadFile(joining.Log());
        EXPECT_TRUE(Contents(files) == before) << "a restored or a temporary file left, or a file changed";
        std::filesystem::remove(files + "/data.zip");
    }
}

}  // namespace
}  // namespace vorel::testing
