#pragma once
// Drives vorel.exe from another Windows program in the same Wine session: starts it fresh in a
// folder of its own, finds its windows and boxes, drops files on it, presses its buttons and
// reads its texts, and ends it by its process when the case is over.
#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

namespace vorel::gui {

std::wstring Wide(const std::string& utf8);
std::string Utf8(const std::wstring& wide);

// A window's text, as UTF-8.
std::string TextOf(HWND window);

// A button of a dialog or box.
struct Button {
    int id;
    std::string text;
    bool isDefault;
};

// A running vorel.exe.
class Program {
public:
    // Starts vorel.exe in folder (its start directory) with arguments; waits for nothing.
    Program(const std::wstring& folder, const std::wstring& arguments = L"");
    ~Program();  // ends the process and waits for it
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    DWORD Id() const { return m_process.dwProcessId; }
    HANDLE Handle() const { return m_process.hProcess; }
    // The process's visible top-level dialog of that caption, waited for; nullptr after timeout.
    HWND WaitForDialog(const std::string& caption,
                       std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // A visible dialog of the process other than the ones in except, waited for.
    HWND WaitForOtherDialog(const std::vector<HWND>& except,
                            std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;
    // Every visible top-level dialog of the process.
    std::vector<HWND> Dialogs() const;
    // Waits until the process has ended; its exit code, or STILL_ACTIVE after timeout.
    DWORD WaitForExit(std::chrono::milliseconds timeout = std::chrono::seconds(10)) const;

private:
    PROCESS_INFORMATION m_process{};
};

// Drops paths (full Windows paths) on window of the process, as the shell does: a DROPFILES
// block written into that process, then WM_DROPFILES.
void DropFiles(const Program& program, HWND window, const std::vector<std::wstring>& paths);
// A box's text (its static control 0xFFFF) and its buttons in order.
std::string BoxText(HWND box);
std::vector<Button> Buttons(HWND dialog);
// Presses the button id of a dialog, as a click does.
void Press(HWND dialog, int id);
// Waits until window is gone or hidden; false after timeout.
bool WaitGone(HWND window, std::chrono::milliseconds timeout = std::chrono::seconds(10));
// Waits until the control id of dialog is visible (or hidden, with visible false).
bool WaitVisible(HWND dialog, int id, bool visible, std::chrono::milliseconds timeout = std::chrono::seconds(10));

// The size in pixels that width x height dialog units have in a dialog of that font, as the
// system maps them (MapDialogRect in a dialog of this process made with the same font).
SIZE DialogUnitsToPixels(const std::wstring& font, int points, int width, int height);

// Where VOREL_GUI_SCREENSHOTS names a folder: the screen under window (its frame included) as
// NAME.bmp there, after a moment for it to be drawn. Otherwise nothing.
void Snap(HWND window, const std::string& name);

// The width in pixels of text in a dialog of that font.
int TextWidth(const std::wstring& font, int points, const std::string& text);

// Files of the test: made, read and compared.
void WriteFile(const std::wstring& path, const std::string& bytes);
std::string ReadFile(const std::wstring& path);
bool Exists(const std::wstring& path);
// A new empty folder under the temporary folder.
std::wstring NewFolder();
// The names in folder, sorted.
std::vector<std::string> Names(const std::wstring& folder);
// A Unix path of this machine as Wine names it (Z:).
std::wstring FromUnix(const std::string& path);

}  // namespace vorel::gui
