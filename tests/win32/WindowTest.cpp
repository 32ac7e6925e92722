// vorel.exe under Wine, driven as a user would: each case starts the program fresh in a folder
// of its own, drops files on its window, presses its buttons and reads its boxes.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <utility>
#include <string>
#include <vector>

#include "win32/GuiDriver.h"

namespace vorel::gui {
namespace {

constexpr int kGo = 1001;
constexpr int kGoPicture = 1002;
const std::string kWarning = "警告";

// The folder with the source the Linux build split, and what it wrote.
std::string ReferenceFolder() {
    const char* folder = std::getenv("VOREL_GUI_REFERENCE");
    return folder == nullptr ? std::string() : folder;
}

std::string Pattern(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i) {
        seed = seed * 1103515245u + 12345u;
        bytes[i] = static_cast<char>(seed >> 16);
    }
    return bytes;
}

struct Box {
    HWND window = nullptr;
    std::string caption;
    std::string text;
    std::vector<Button> buttons;
};

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { folder = NewFolder(); }

    // Starts vorel.exe in folder and waits for its window.
    void Start() {
        program = std::make_unique<Program>(folder);
        window = program->WaitForDialog("Vorel");
        ASSERT_NE(window, nullptr) << "the window did not come";
    }

    // The next box over the window, waited for.
    Box NextBox(std::vector<HWND> besides = {}) {
        Box box;
        besides.push_back(window);
        box.window = program->WaitForOtherDialog(besides);
        if (box.window == nullptr) return box;
        box.caption = TextOf(box.window);
        box.text = BoxText(box.window);
        box.buttons = Buttons(box.window);
        return box;
    }

    // Presses the button of box that reads text, and waits until the box has gone.
    void Answer(const Box& box, const std::string& text) {
        for (const Button& button : box.buttons) {
            if (button.text != text) continue;
            Press(box.window, button.id);
            ASSERT_TRUE(WaitGone(box.window)) << "the box stayed";
            return;
        }
        FAIL() << "no button " << text << " in the box: " << box.text;
    }

    void DropAndGo(const std::vector<std::wstring>& paths) {
        DropFiles(*program, window, paths);
        ASSERT_TRUE(WaitVisible(window, kGo, true)) << "the Go button did not come";
        Press(window, kGo);
    }

    std::wstring In(const std::string& name) const { return folder + L"\\" + Wide(name); }

    std::wstring folder;
    std::unique_ptr<Program> program;
    HWND window = nullptr;
};

TEST_F(WindowTest, OpensAt71By71DialogUnitsWithItsCaptionThePictureAndTheDefaultSettingsFile) {
    Start();
    RECT client;
    ASSERT_TRUE(::GetClientRect(window, &client));
    const SIZE expected = DialogUnitsToPixels(L"ＭＳ Ｐゴシック", 9, 71, 71);
    EXPECT_EQ(client.right, expected.cx);
    EXPECT_EQ(client.bottom, expected.cy);
    EXPECT_GT(expected.cx, 71);  // a font was found: a unit is more than a pixel
    EXPECT_EQ(TextOf(window), "Vorel");
    Snap(window, "windows-idle");
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(window, kGoPicture)));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(window, kGo)));
    const LONG extended = ::GetWindowLongW(window, GWL_EXSTYLE);
    EXPECT_TRUE(extended & WS_EX_APPWINDOW);
    EXPECT_TRUE(extended & WS_EX_ACCEPTFILES);  // DragAcceptFiles
    // The start directory's dvs.x, written with the default size, read-only.
    const std::string settings = ReadFile(In("dvs.x"));
    EXPECT_EQ(settings.size(), 24u);
    EXPECT_EQ(settings.substr(settings.size() - 9), "1457664\r\n");
    EXPECT_TRUE(::GetFileAttributesW(In("dvs.x").c_str()) & FILE_ATTRIBUTE_READONLY);
    std::printf("client %ld x %ld pixels\n", client.right, client.bottom);
}

TEST_F(WindowTest, DropOfAFolderAndAFileThenGoWritesWhatTheLinuxBuildWrites) {
    const std::string reference = ReferenceFolder();
    if (reference.empty()) {
        if (std::getenv("CI") != nullptr) FAIL() << "VOREL_GUI_REFERENCE is not set";
        GTEST_SKIP() << "VOREL_GUI_REFERENCE is not set (the runner sets it from the Linux build)";
    }
    const std::wstring linux = FromUnix(reference);
    WriteFile(In("photos.bin"), ReadFile(linux + L"\\photos.bin"));
    ASSERT_TRUE(::CreateDirectoryW(In("album").c_str(), nullptr));
    Start();
    DropAndGo({In("album"), In("photos.bin")});

    const Box done = NextBox();
    ASSERT_NE(done.window, nullptr);
    EXPECT_EQ(done.caption, kWarning);
    EXPECT_EQ(done.text, "ファイルの分割が終了しました。");
    ASSERT_EQ(done.buttons.size(), 1u);
    EXPECT_EQ(done.buttons[0].id, IDOK);
    Answer(done, "OK");
    EXPECT_TRUE(WaitVisible(window, kGoPicture, true));
    EXPECT_FALSE(::IsWindowVisible(::GetDlgItem(window, kGo)));

    const std::vector<std::string> expected{"album", "dvs.x", "photos.bat", "photos.bin", "photos.c00",
                                            "photos.c01", "photos.c02", "photos.sha256"};
    EXPECT_EQ(Names(folder), expected);
    for (const char* name : {"photos.c00", "photos.c01", "photos.c02", "photos.bat", "photos.sha256"})
        EXPECT_EQ(ReadFile(In(name)), ReadFile(linux + L"\\" + Wide(name))) << name;
}

TEST_F(WindowTest, RefusesAFileOfAtMostTheDivideSizeAndOneOfMoreThan100Pieces) {
    WriteFile(In("small.txt"), "a few bytes");
    // 100 pieces of the default size and one byte: sparse, nothing is read before the refusal.
    HANDLE big = ::CreateFileW(In("big.iso").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    LARGE_INTEGER size;
    size.QuadPart = 1457664LL * 100 + 1;
    ::SetFilePointerEx(big, size, nullptr, FILE_BEGIN);
    ::SetEndOfFile(big);
    ::CloseHandle(big);
    Start();
    DropAndGo({In("small.txt"), In("big.iso")});

    const Box noSplit = NextBox();
    ASSERT_NE(noSplit.window, nullptr);
    EXPECT_EQ(noSplit.caption, kWarning);
    EXPECT_EQ(noSplit.text,
              "small.txtについて。\r\n\r\nファイルサイズが分割サイズ以下になっています。\r\n"
              "ファイルを分割する必要はありません。");
    ASSERT_EQ(noSplit.buttons.size(), 1u);
    Answer(noSplit, "OK");

    const Box tooMany = NextBox();
    ASSERT_NE(tooMany.window, nullptr);
    EXPECT_EQ(tooMany.caption, kWarning);
    EXPECT_EQ(tooMany.text,
              "big.isoについて。\r\n\r\n分割後のファイル枚数は、最大で 100 枚までとなっています。\r\n"
              "そのために最小の分割サイズに制限があります。\r\n\r\n"
              "分割サイズを、1457665 バイト以上にして分割をやり直してください。");
    Answer(tooMany, "OK");
    EXPECT_TRUE(WaitVisible(window, kGoPicture, true));
    EXPECT_FALSE(Exists(In("small.c00")));
    EXPECT_FALSE(Exists(In("big.c00")));
}

TEST_F(WindowTest, TheOverwriteQuestionDefaultsToYesAndNoKeepsWhatIsThere) {
    WriteFile(In("photos.bin"), Pattern(1457664 + 10, 7));
    WriteFile(In("photos.c00"), "old piece");
    Start();
    DropFiles(*program, window, {In("photos.bin")});
    ASSERT_TRUE(WaitVisible(window, kGo, true));
    Snap(window, "windows-after-drop");
    for (const std::string answer : {"いいえ(&N)", "はい(&Y)"}) {
        DropAndGo({In("photos.bin")});
        const Box question = NextBox();
        ASSERT_NE(question.window, nullptr);
        Snap(question.window, "windows-question");
        EXPECT_EQ(question.caption, kWarning);
        EXPECT_EQ(question.text, "photos.binについて。\r\n\r\nすでに､構成ファイルの一部が存在しています｡\r\n(＜ " +
                                     Utf8(In("photos.c00")) + " など )\r\n\r\n上書きしますか ？");
        ASSERT_EQ(question.buttons.size(), 2u);
        EXPECT_EQ(question.buttons[0].id, IDYES);
        EXPECT_EQ(question.buttons[1].id, IDNO);
        EXPECT_TRUE(question.buttons[0].isDefault);
        Answer(question, answer);
        if (answer == "いいえ(&N)") {
            EXPECT_TRUE(WaitVisible(window, kGoPicture, true));
            EXPECT_EQ(ReadFile(In("photos.c00")), "old piece");
            EXPECT_FALSE(Exists(In("photos.bat")));
        }
    }
    const Box done = NextBox();
    ASSERT_NE(done.window, nullptr);
    EXPECT_EQ(done.text, "ファイルの分割が終了しました。");
    Answer(done, "OK");
    EXPECT_EQ(ReadFile(In("photos.c01")).size(), 10u);
    EXPECT_EQ(ReadFile(In("photos.c00")), Pattern(1457664 + 10, 7).substr(0, 1457664));
}

TEST_F(WindowTest, AFileFailureIsReportedAndRemovesWhatTheSplitMade) {
    WriteFile(In("photos.bin"), Pattern(3 * 1457664, 3));
    WriteFile(In("photos.c02"), "held");
    // The last piece is held open by another program, sharing nothing: it cannot be replaced.
    HANDLE held = ::CreateFileW(In("photos.c02").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Start();
    DropAndGo({In("photos.bin")});
    const Box question = NextBox();
    ASSERT_NE(question.window, nullptr);
    Answer(question, "はい(&Y)");
    const Box failure = NextBox();
    ::CloseHandle(held);
    ASSERT_NE(failure.window, nullptr);
    EXPECT_EQ(failure.caption, "Vorel");
    EXPECT_NE(failure.text.find("photos.c02"), std::string::npos) << failure.text;
    ASSERT_EQ(failure.buttons.size(), 1u);
    std::printf("%s\n", failure.text.c_str());
    Answer(failure, "OK");
    EXPECT_FALSE(Exists(In("photos.c00")));
    EXPECT_FALSE(Exists(In("photos.bat")));
    // The window takes the next drop: its Go button stays for the list that failed.
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(window, kGo)));
}


// The items of a menu: text (empty for a separator) and command id.
std::vector<std::pair<std::string, UINT>> MenuItems(HMENU menu) {
    std::vector<std::pair<std::string, UINT>> items;
    for (int at = 0, count = ::GetMenuItemCount(menu); at < count; ++at) {
        wchar_t text[256] = {};
        ::GetMenuStringW(menu, static_cast<UINT>(at), text, 256, MF_BYPOSITION);
        items.emplace_back(Utf8(text), ::GetMenuItemID(menu, at));
    }
    return items;
}

HWND WaitForPopupMenu(const Program& program) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        HWND found = nullptr;
        for (HWND menu = ::FindWindowExW(nullptr, nullptr, L"#32768", nullptr); menu != nullptr;
             menu = ::FindWindowExW(nullptr, menu, L"#32768", nullptr)) {
            DWORD process = 0;
            ::GetWindowThreadProcessId(menu, &process);
            if (process == program.Id() && ::IsWindowVisible(menu)) found = menu;
        }
        if (found != nullptr) return found;
        ::Sleep(20);
    }
    return nullptr;
}

TEST_F(WindowTest, TheRightButtonOpensThePopupAtItsPointAndEachCommandDoesItsWork) {
    Start();
    ::PostMessageW(window, WM_RBUTTONUP, 0, MAKELPARAM(10, 12));
    HWND popup = WaitForPopupMenu(*program);
    ASSERT_NE(popup, nullptr) << "no popup menu";
    POINT corner{10, 12};
    ::ClientToScreen(window, &corner);
    RECT placed;
    ::GetWindowRect(popup, &placed);
    EXPECT_EQ(placed.left, corner.x);
    EXPECT_EQ(placed.top, corner.y);
    // A menu is its process's own: its items are read from the program's resources.
    HMODULE resources = ::LoadLibraryExW(FromUnix(VOREL_GUI_PROGRAM).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(resources, nullptr);
    HMENU loaded = ::LoadMenuW(resources, MAKEINTRESOURCEW(134));
    ASSERT_NE(loaded, nullptr);
    HMENU menu = ::GetSubMenu(loaded, 0);
    const std::vector<std::pair<std::string, UINT>> expected{
        {"アイコン化(&Ｉ)", 32774}, {"", 0}, {"設定(&Ｓ)", 32773}, {"ヘルプ(&H)", 57667}, {"", 0},
        {"バージョン情報(&V)", 32775}};
    EXPECT_EQ(MenuItems(menu), expected);
    ::DestroyMenu(loaded);
    wchar_t about[128] = {};
    ::LoadStringW(resources, 101, about, 128);
    EXPECT_EQ(Utf8(about), "ﾊﾞｰｼﾞｮﾝ情報(Vorel) (&A)...");
    ::FreeLibrary(resources);
    // Escape closes it and issues nothing.
    ::PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(WaitGone(popup));
    EXPECT_EQ(program->Dialogs(), std::vector<HWND>{window});

    // The version box, from the popup's command and from the system menu's entry alike.
    for (const auto& [message, id] : {std::pair<UINT, WPARAM>{WM_COMMAND, 32775}, {WM_SYSCOMMAND, 0x0010},
                                      {WM_SYSCOMMAND, 0x001F}}) {
        ::PostMessageW(window, message, id, 0);
        HWND version = program->WaitForDialog("Version Info Vorel.exe");
        ASSERT_NE(version, nullptr) << id;
        if (id == 32775) Snap(version, "windows-version");
        RECT inside;
        ::GetClientRect(version, &inside);
        const SIZE size = DialogUnitsToPixels(L"ＭＳ Ｐゴシック", 9, 167, 143);
        EXPECT_EQ(inside.right, size.cx);
        EXPECT_EQ(inside.bottom, size.cy);
        const std::vector<Button> buttons = Buttons(version);
        ASSERT_EQ(buttons.size(), 1u);
        EXPECT_EQ(buttons[0].text, "OK");
        Press(version, IDOK);
        ASSERT_TRUE(WaitGone(version));
    }
    // Enter and Escape close nothing; iconify minimises the window and keeps its look.
    ::PostMessageW(window, WM_COMMAND, IDOK, 0);
    ::PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
    ::PostMessageW(window, WM_COMMAND, 32774, 0);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!::IsIconic(window) && std::chrono::steady_clock::now() < end) ::Sleep(20);
    EXPECT_TRUE(::IsIconic(window));
    EXPECT_EQ(program->WaitForExit(std::chrono::milliseconds(0)), static_cast<DWORD>(STILL_ACTIVE));
    ::ShowWindow(window, SW_RESTORE);
    EXPECT_TRUE(::IsWindowVisible(::GetDlgItem(window, kGoPicture)));

    // The close box ends the program.
    ::PostMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_EQ(program->WaitForExit(), 0u);
}

// A source long enough to copy for the progress box to come and a stop to find the copy still
// going: sparse, 60 pieces of the 10,000,000 bytes the settings file beside it gives.
void WriteLongSource(const std::wstring& folder, const std::wstring& path) {
    WriteFile(folder + L"\\dvs.x", "[ DivSize ] =\r\n10000000\r\n");
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    LARGE_INTEGER size;
    size.QuadPart = 600'000'000;
    ::SetFilePointerEx(file, size, nullptr, FILE_BEGIN);
    ::SetEndOfFile(file);
    ::CloseHandle(file);
}

TEST_F(WindowTest, TheProgressBoxComesInALongSplitAndItsStopLeavesNothingOfThatFile) {
    WriteLongSource(folder, In("big.bin"));
    Start();
    DropAndGo({In("big.bin")});
    HWND progress = program->WaitForDialog("分割中…");
    ASSERT_NE(progress, nullptr) << "no progress box";
    Snap(progress, "windows-progress");
    EXPECT_EQ(TextOf(::GetDlgItem(progress, 1011)), "big.bin");
    EXPECT_EQ(TextOf(::GetDlgItem(progress, 1012)), "1 / 1 個目のファイルを分割しています。");
    const std::vector<Button> buttons = Buttons(progress);
    ASSERT_EQ(buttons.size(), 1u);
    EXPECT_EQ(buttons[0].text, "中止");
    EXPECT_FALSE(buttons[0].isDefault);
    // The window goes on answering meanwhile, and refuses a drop.
    DWORD_PTR answer = 0;
    EXPECT_NE(::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer), 0);
    Press(progress, 1014);
    const Box stopped = NextBox({progress});
    ASSERT_NE(stopped.window, nullptr);
    EXPECT_EQ(stopped.caption, kWarning);
    EXPECT_EQ(stopped.text.rfind("big.binについて。\r\n\r\n", 0), 0u) << stopped.text;
    Answer(stopped, "OK");
    EXPECT_FALSE(::IsWindowVisible(progress));
    EXPECT_TRUE(WaitVisible(window, kGoPicture, true));
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"big.bin", "dvs.x"}));
}

TEST_F(WindowTest, ClosingWhileASplitRunsAsksFirstAndOnYesStopsAndEnds) {
    WriteLongSource(folder, In("big.bin"));
    Start();
    DropAndGo({In("big.bin")});
    HWND progress = program->WaitForDialog("分割中…");
    ASSERT_NE(progress, nullptr) << "no progress box";
    for (const std::string answer : {"いいえ(&N)", "はい(&Y)"}) {
        ::PostMessageW(window, WM_CLOSE, 0, 0);
        const Box question = NextBox({progress});
        ASSERT_NE(question.window, nullptr);
        EXPECT_EQ(question.caption, kWarning);
        EXPECT_EQ(question.text, "ファイルの分割中です。\r\n分割を中止して終了しますか ？");
        ASSERT_EQ(question.buttons.size(), 2u);
        Answer(question, answer);
        if (answer == "いいえ(&N)") {
            // The run goes on, its box back.
            ASSERT_NE(program->WaitForDialog("分割中…"), nullptr);
        }
    }
    EXPECT_EQ(program->WaitForExit(), 0u);
    EXPECT_EQ(Names(folder), (std::vector<std::string>{"big.bin", "dvs.x"}));
}

TEST_F(WindowTest, FilesOnTheCommandLineAreSplitAtOnceAndJoinRestoresTheirFile) {
    const std::string original = Pattern(2 * 1457664 + 99, 11);
    WriteFile(In("photos.bin"), original);
    // As the Send To menu starts it: the files, the window never shown.
    program = std::make_unique<Program>(folder, L"photos.bin");
    Box done;
    done.window = program->WaitForDialog(kWarning);
    ASSERT_NE(done.window, nullptr);
    EXPECT_EQ(TextOf(done.window), kWarning);
    EXPECT_EQ(BoxText(done.window), "ファイルの分割が終了しました。");
    EXPECT_EQ(::GetWindow(done.window, GW_OWNER), nullptr);
    Press(done.window, IDOK);
    EXPECT_EQ(program->WaitForExit(), 0u);
    EXPECT_EQ(ReadFile(In("photos.c02")), original.substr(2 * 1457664));

    ASSERT_TRUE(::DeleteFileW(In("photos.bin").c_str()));
    program = std::make_unique<Program>(folder, L"--join photos.bat");
    HWND joined = program->WaitForDialog(kWarning);
    ASSERT_NE(joined, nullptr);
    EXPECT_EQ(TextOf(joined), kWarning);
    const std::string text = BoxText(joined);
    EXPECT_NE(text.find("photos.bin"), std::string::npos) << text;
    Press(joined, IDOK);
    EXPECT_EQ(program->WaitForExit(), 0u);
    EXPECT_EQ(ReadFile(In("photos.bin")), original);
}

// Under an English locale (the runner's second run): every text from the catalogue, the
// Japanese font linked behind the English ones.
TEST_F(WindowTest, EnglishTextsUnderAnEnglishLocale) {
    WriteFile(In("small.txt"), "a few bytes");
    Start();
    RECT client;
    ::GetClientRect(window, &client);
    const SIZE expected = DialogUnitsToPixels(L"ＭＳ Ｐゴシック", 9, 71, 71);
    EXPECT_EQ(client.right, expected.cx);
    EXPECT_EQ(client.bottom, expected.cy);
    DropAndGo({In("small.txt")});
    const Box noSplit = NextBox();
    ASSERT_NE(noSplit.window, nullptr);
    EXPECT_EQ(noSplit.caption, "Warning");
    EXPECT_EQ(noSplit.text, "small.txt:\r\n\r\nThe file is no larger than the piece size.\r\nThere is no need to split it.");
    Answer(noSplit, "OK");
    ::PostMessageW(window, WM_COMMAND, 32773, 0);
    HWND settings = program->WaitForDialog("Settings");
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(TextOf(::GetDlgItem(settings, 1009)), "   Custom");
    Press(settings, IDCANCEL);
    ASSERT_TRUE(WaitGone(settings));
}

// Runs a program of this machine (not a Windows one: Wine starts it as it is) and waits for it;
// its exit code.
DWORD RunUnix(const std::wstring& command, bool wait = true) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    std::wstring line = command;
    if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return 255;
    DWORD code = 0;
    if (wait) {
        ::WaitForSingleObject(process.hProcess, 20000);
        ::GetExitCodeProcess(process.hProcess, &code);
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return code;
}

// A drag from another program of the X display, as from a file manager: Wine turns the XDND
// drop into WM_DROPFILES, which reaches the window only because it accepts dropped files.
TEST_F(WindowTest, FilesDraggedFromAnXProgramAreTakenAsADrop) {
    const char* source = std::getenv("VOREL_DRAG_SOURCE");
    const char* work = std::getenv("VOREL_GUI_WORK");
    if (source == nullptr || work == nullptr) {
        if (std::getenv("CI") != nullptr) FAIL() << "VOREL_DRAG_SOURCE is not set";
        GTEST_SKIP() << "VOREL_DRAG_SOURCE is not set (the runner sets it from the Linux build)";
    }
    const std::string unixFolder = std::string(work) + "/xdnd";
    folder = FromUnix(unixFolder);
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    const std::string original = Pattern(1457664 + 5, 5);
    WriteFile(In("photos.bin"), original);
    Start();
    RunUnix(FromUnix(source) + L" " + Wide(unixFolder) + L"/photos.bin", false);
    const std::wstring xdotool = L"Z:\\usr\\bin\\xdotool";
    const auto x = [&](const std::wstring& arguments) { return RunUnix(xdotool + L" " + arguments); };
    ASSERT_EQ(x(L"search --sync --name vorel-drag-source windowmove %@ 20 40"), 0u);
    ASSERT_EQ(x(L"search --name ^Vorel$ windowmove %@ 400 300"), 0u);
    ::Sleep(500);
    RECT to;
    ::GetWindowRect(window, &to);
    const int sx = 80, sy = 100;
    const int tx = (to.left + to.right) / 2, ty = (to.top + to.bottom) / 2;
    // Pressed on the source, moved across in steps as a hand would, released over the window;
    // repeated where a loaded machine let a step come too early.
    bool dropped = false;
    for (int attempt = 0; attempt < 3 && !dropped; ++attempt) {
        x(L"mousemove " + std::to_wstring(sx) + L" " + std::to_wstring(sy));
        ::Sleep(300);
        x(L"mousedown 1");
        for (int step = 1; step <= 20; ++step) {
            x(L"mousemove " + std::to_wstring(sx + (tx - sx) * step / 20) + L" " + std::to_wstring(sy + (ty - sy) * step / 20));
            ::Sleep(60);
        }
        ::Sleep(500);
        x(L"mouseup 1");
        dropped = WaitVisible(window, kGo, true, std::chrono::seconds(3));
    }
    ASSERT_TRUE(dropped) << "the drag brought no drop";
    Press(window, kGo);
    const Box done = NextBox();
    ASSERT_NE(done.window, nullptr);
    EXPECT_EQ(done.text, "ファイルの分割が終了しました。");
    Answer(done, "OK");
    EXPECT_EQ(ReadFile(In("photos.c01")), original.substr(1457664));
}

class SettingsTest : public WindowTest {
protected:
    // The file's bytes once they are no longer before (or still them after a while).
    static std::string WaitForChange(const std::wstring& path, const std::string& before) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        std::string now;
        do {
            now = Exists(path) ? ReadFile(path) : std::string();
            if (now != before) return now;
            ::Sleep(20);
        } while (std::chrono::steady_clock::now() < end);
        return now;
    }
    HWND OpenSettings() {
        ::PostMessageW(window, WM_COMMAND, 32773, 0);
        return program->WaitForDialog("設定");
    }
    static bool Checked(HWND dialog, int id) {
        return ::SendMessageW(::GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED;
    }
    // Types text into the edit over what it holds, as keys would.
    static void Type(HWND dialog, const std::wstring& text) {
        HWND edit = ::GetDlgItem(dialog, 1010);
        ::SendMessageW(edit, EM_SETSEL, 0, -1);
        ::SendMessageW(edit, WM_CHAR, '\b', 0);
        for (wchar_t c : text) ::SendMessageW(edit, WM_CHAR, c, 0);
    }
    static bool ReadOnly(HWND dialog) { return (::GetWindowLongW(::GetDlgItem(dialog, 1010), GWL_STYLE) & ES_READONLY) != 0; }
    // The radio buttons checked, by id.
    static std::vector<int> CheckedRadios(HWND dialog) {
        std::vector<int> checked;
        for (int id = 1005; id <= 1009; ++id)
            if (Checked(dialog, id)) checked.push_back(id);
        return checked;
    }
};

TEST_F(SettingsTest, PresetsFreeSizeAndTheRefusalOfASizeBelowOneWriteTheSettingsFile) {
    Start();
    HWND settings = OpenSettings();
    ASSERT_NE(settings, nullptr);
    Snap(settings, "windows-settings");
    RECT inside;
    ::GetClientRect(settings, &inside);
    const SIZE size = DialogUnitsToPixels(L"ＭＳ Ｐゴシック", 9, 231, 125);
    EXPECT_EQ(inside.right, size.cx);
    EXPECT_EQ(inside.bottom, size.cy);
    EXPECT_EQ(TextOf(::GetDlgItem(settings, 1005)), "   230MB (＜ 226,250,752 )");
    EXPECT_EQ(TextOf(::GetDlgItem(settings, 1006)), "   1.44ＭB (＜ 1,457,664 )");
    EXPECT_EQ(TextOf(::GetDlgItem(settings, 1009)), "   自由");
    // No text is cut: each button is at least as wide as its text.
    for (int id = 1005; id <= 1009; ++id) {
        HWND radio = ::GetDlgItem(settings, id);
        RECT place;
        ::GetWindowRect(radio, &place);
        // The check circle and its gap come before the text.
        EXPECT_GT(place.right - place.left,
                  TextWidth(L"ＭＳ Ｐゴシック", 9, TextOf(radio)) + ::GetSystemMetrics(SM_CXMENUCHECK) + 4)
            << id;
    }
    // The default size: its preset checked, the edit empty and read-only.
    EXPECT_EQ(CheckedRadios(settings), std::vector<int>{1006});
    EXPECT_EQ(TextOf(::GetDlgItem(settings, 1010)), "");
    EXPECT_TRUE(ReadOnly(settings));

    // Free, with nothing a number: refused in a box over the dialog, which stays.
    Press(settings, 1009);
    ASSERT_TRUE(WaitVisible(settings, 1010, true));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (ReadOnly(settings) && std::chrono::steady_clock::now() < end) ::Sleep(20);
    EXPECT_FALSE(ReadOnly(settings));
    Type(settings, L"-5");
    Press(settings, IDOK);
    HWND refusal = program->WaitForOtherDialog({window, settings});
    ASSERT_NE(refusal, nullptr);
    EXPECT_EQ(TextOf(refusal), "警告");
    EXPECT_EQ(BoxText(refusal), "分割サイズは、1 バイト以上としてください。");
    EXPECT_EQ(::GetWindow(refusal, GW_OWNER), settings);
    Press(refusal, IDOK);
    ASSERT_TRUE(WaitGone(refusal));
    EXPECT_TRUE(::IsWindowVisible(settings));

    // 12abc is 12: taken, saved, and shown as the free size at the next opening.
    const std::string before = ReadFile(In("dvs.x"));
    Type(settings, L"12abc");
    Press(settings, IDOK);
    ASSERT_TRUE(WaitGone(settings));
    // The file is saved once the dialog has ended.
    const std::string saved = WaitForChange(In("dvs.x"), before);
    // Its header line, the digits, CR LF: 17 bytes and the digits.
    EXPECT_EQ(saved.size(), 19u);
    EXPECT_EQ(saved.substr(saved.size() - 4), "12\r\n");
    EXPECT_TRUE(::GetFileAttributesW(In("dvs.x").c_str()) & FILE_ATTRIBUTE_READONLY);
    settings = OpenSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(CheckedRadios(settings), std::vector<int>{1009});
    EXPECT_EQ(TextOf(::GetDlgItem(settings, 1010)), "12");

    // A preset over a typed size: the preset is taken; Cancel after it changes nothing.
    Press(settings, 1008);
    Press(settings, IDCANCEL);
    ASSERT_TRUE(WaitGone(settings));
    EXPECT_EQ(ReadFile(In("dvs.x")), saved);
    settings = OpenSettings();
    ASSERT_NE(settings, nullptr);
    Type(settings, L"5000");
    Press(settings, 1005);
    Press(settings, IDOK);
    ASSERT_TRUE(WaitGone(settings));
    EXPECT_EQ(WaitForChange(In("dvs.x"), saved).substr(15), "226250752\r\n");
    settings = OpenSettings();
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(CheckedRadios(settings), std::vector<int>{1005});
    EXPECT_TRUE(ReadOnly(settings));
    Press(settings, IDCANCEL);
    ASSERT_TRUE(WaitGone(settings));
}

}  // namespace
}  // namespace vorel::gui
