/*
 * Starts the GUI program as a process of its own and works it from outside, through window handles
 * and messages. A Program owns the process; its waits find a dialog's handle, which the free
 * functions then read, press, drop files on or photograph. Whatever appears or vanishes in the
 * other process is awaited by repeated looks, since nothing here is told of it. Text crosses as
 * UTF-8 on the caller's side and UTF-16 on the system's. The rest measures fonts through hidden
 * dialogs of the calling process and handles files by wide path.
 */
#include "win32/GuiDriver.h"

#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <thread>

namespace vorel::gui {

namespace {

constexpr auto kPoll = std::chrono::milliseconds(20);

// The buffer cuts a longer class name to 15 characters, which still cannot equal the 6 of the
// dialog class.
bool IsDialog(HWND window) {
    wchar_t name[16] = {};
    ::GetClassNameW(window, name, 16);
    return std::wstring(name) == L"#32770";
}

// Looks before it checks the clock, so a zero timeout still gets one look, and what comes true
// during the last sleep is still seen. On timeout the result is Found{}: nullptr for a window,
// false for a bool.
template <class Found>
Found Poll(std::chrono::milliseconds timeout, const std::function<Found()>& look) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        if (Found found = look()) return found;
        if (std::chrono::steady_clock::now() >= end) return Found{};
        std::this_thread::sleep_for(kPoll);
    }
}

}  // namespace

// The first call only measures. The size is passed explicitly, so no terminating zero is counted
// or stored, and an empty string gives length 0 and comes back empty.
std::wstring Wide(const std::string& utf8) {
    const int length = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), length);
    return wide;
}

std::string Utf8(const std::wstring& wide) {
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), nullptr, 0,
                                             nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), length, nullptr,
                          nullptr);
    return utf8;
}

// Sends WM_GETTEXT itself because GetWindowText does not fetch the text of a control in another
// process. A window that hangs or takes over 2 seconds leaves the zeroed buffer, so the result is
// empty; longer texts are cut to 4095 characters.
std::string TextOf(HWND window) {
    wchar_t text[4096] = {};
    ::SendMessageTimeoutW(window, WM_GETTEXT, 4096, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 2000,
                          nullptr);
    return Utf8(text);
}

Program::Program(const std::wstring& folder, const std::wstring& arguments) {
    // CreateProcessW may write into the command line, so it gets a string of its own. The quotes
    // keep a program path with spaces in one piece.
    std::wstring command = L"\"" + FromUnix(VOREL_GUI_PROGRAM) + L"\"";
    if (!arguments.empty()) command += L" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    if (!::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, folder.c_str(), &startup,
                          &m_process))
        throw std::runtime_error("vorel.exe did not start");
}

Program::~Program() {
    // A wait of 0 only asks whether the process still runs. TerminateProcess returns before the
    // process has ended, hence the second wait before the handles are closed.
    if (::WaitForSingleObject(m_process.hProcess, 0) == WAIT_TIMEOUT) {
        ::TerminateProcess(m_process.hProcess, 99);
        ::WaitForSingleObject(m_process.hProcess, 10000);
    }
    ::CloseHandle(m_process.hThread);
    ::CloseHandle(m_process.hProcess);
}

// A lambda passed as a Windows callback can capture nothing, so the process id and the result list
// travel through the LPARAM.
std::vector<HWND> Program::Dialogs() const {
    struct Search {
        DWORD process;
        std::vector<HWND> found;
    } search{m_process.dwProcessId, {}};
    ::EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto& search = *reinterpret_cast<Search*>(parameter);
            DWORD process = 0;
            ::GetWindowThreadProcessId(window, &process);
            // EnumWindows goes through the top-level windows of the whole desktop; the process id
            // keeps out dialogs of other programs.
            if (process == search.process && ::IsWindowVisible(window) && IsDialog(window))
                search.found.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The dialogs are listed afresh at each look, so one opened after the call is found too. Gives
// nullptr on timeout.
HWND Program::WaitForDialog(const std::string& caption, std::chrono::milliseconds timeout) const {
    return Poll<HWND>(timeout, [&]() -> HWND {
        for (HWND window : Dialogs())
            if (TextOf(window) == caption) return window;
        return nullptr;
    });
}

// Tells windows apart by handle, not caption: pass the dialogs already known, and a new box is
// found even if its caption equals theirs.
HWND Program::WaitForOtherDialog(const std::vector<HWND>& except, std::chrono::milliseconds timeout) const {
    return Poll<HWND>(timeout, [&]() -> HWND {
        for (HWND window : Dialogs())
            if (std::find(except.begin(), except.end(), window) == except.end()) return window;
        return nullptr;
    });
}

// STILL_ACTIVE means that the process had not ended within the timeout.
DWORD Program::WaitForExit(std::chrono::milliseconds timeout) const {
    if (::WaitForSingleObject(m_process.hProcess, static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0)
        return STILL_ACTIVE;
    DWORD code = 0;
    ::GetExitCodeProcess(m_process.hProcess, &code);
    return code;
}

void DropFiles(const Program& program, HWND window, const std::vector<std::wstring>& paths) {
    // DROPFILES, then each path with its terminating zero, then one more zero.
    std::vector<char> block(sizeof(DROPFILES));
    // Valid only until the first insert below, which may move the block; the header is therefore
    // filled in first. Its other fields stay zero from the vector.
    auto* header = reinterpret_cast<DROPFILES*>(block.data());
    header->pFiles = sizeof(DROPFILES);
    header->fWide = TRUE;
    for (const std::wstring& path : paths) {
        const auto* bytes = reinterpret_cast<const char*>(path.c_str());
        // The count takes in the terminating zero: a path of 4 characters adds (4 + 1) * 2 = 10
        // bytes.
        block.insert(block.end(), bytes, bytes + (path.size() + 1) * sizeof(wchar_t));
    }
    block.insert(block.end(), sizeof(wchar_t), '\0');
    // The handle the window gets must be memory of its own process.
    void* remote = ::VirtualAllocEx(program.Handle(), nullptr, block.size(), MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
    if (remote == nullptr || !::WriteProcessMemory(program.Handle(), remote, block.data(), block.size(), nullptr))
        throw std::runtime_error("the drop could not be written into vorel.exe");
    ::PostMessageW(window, WM_DROPFILES, reinterpret_cast<WPARAM>(remote), 0);
}

std::string BoxText(HWND box) { return TextOf(::GetDlgItem(box, 0xFFFF)); }

std::vector<Button> Buttons(HWND dialog) {
    struct Search {
        HWND dialog;
        int defaultId;
        std::vector<Button> found;
    } search{dialog, 0, {}};
    const LRESULT defId = ::SendMessageW(dialog, DM_GETDEFID, 0, 0);
    // The low word is an id only when the high word says that the dialog has a default button;
    // otherwise defaultId stays 0.
    if (HIWORD(defId) == DC_HASDEFID) search.defaultId = LOWORD(defId);
    ::EnumChildWindows(
        dialog,
        [](HWND child, LPARAM parameter) -> BOOL {
            auto& search = *reinterpret_cast<Search*>(parameter);
            wchar_t name[16] = {};
            ::GetClassNameW(child, name, 16);
            const LONG style = ::GetWindowLongW(child, GWL_STYLE);
            // Check boxes, radio buttons and group boxes share the class name Button; only the
            // type bits of the style tell push buttons from them.
            const LONG kind = style & BS_TYPEMASK;
            if (std::wstring(name) == L"Button" && ::IsWindowVisible(child) &&
                (kind == BS_PUSHBUTTON || kind == BS_DEFPUSHBUTTON)) {
                const int id = ::GetDlgCtrlID(child);
                search.found.push_back({id, TextOf(child), id == search.defaultId || kind == BS_DEFPUSHBUTTON});
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Posted, not sent: a click that opens a modal box would hold a sent message until that box
// closed, and the caller could never answer it.
void Press(HWND dialog, int id) { ::PostMessageW(::GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// A window that is merely hidden counts as gone.
bool WaitGone(HWND window, std::chrono::milliseconds timeout) {
    return Poll<bool>(timeout, [&] { return !::IsWindow(window) || !::IsWindowVisible(window); });
}

// A control that does not exist counts as hidden, and so does one whose dialog is hidden.
bool WaitVisible(HWND dialog, int id, bool visible, std::chrono::milliseconds timeout) {
    return Poll<bool>(timeout, [&] { return (::IsWindowVisible(::GetDlgItem(dialog, id)) != FALSE) == visible; });
}

namespace {

// A hidden dialog of this process with that font: DLGTEMPLATE with DS_SETFONT, no menu, the
// default class, no title, then the font.
HWND DialogWithFont(const std::wstring& font, int points) {
    // Zeroed words make the item count 0, so the dialog has no controls.
    std::vector<WORD> words(sizeof(DLGTEMPLATE) / sizeof(WORD), 0);
    auto* dialog = reinterpret_cast<DLGTEMPLATE*>(words.data());
    dialog->style = WS_POPUP | DS_SETFONT;
    dialog->cx = 10;
    dialog->cy = 10;
    // The three zeros are the menu, class and title, in the order the template demands; the point
    // size follows because of DS_SETFONT.
    words.insert(words.end(), {0, 0, 0, static_cast<WORD>(points)});
    words.insert(words.end(), font.begin(), font.end());
    words.push_back(0);
    words.push_back(0);
    // Takes words.data() again, since the inserts may have moved the template away from where
    // dialog points. The caller destroys the window.
    return ::CreateDialogIndirectParamW(::GetModuleHandleW(nullptr), reinterpret_cast<DLGTEMPLATE*>(words.data()),
                                        nullptr, [](HWND, UINT, WPARAM, LPARAM) -> INT_PTR { return FALSE; }, 0);
}

}  // namespace

// MapDialogRect scales by the dialog's own font: with base units of 6 by 13 pixels, 40 by 16 units
// become 40 * 6 / 4 = 60 by 16 * 13 / 8 = 26. The rectangle starts at 0, 0, so its right and
// bottom are the size.
SIZE DialogUnitsToPixels(const std::wstring& font, int points, int width, int height) {
    HWND window = DialogWithFont(font, points);
    RECT rect{0, 0, width, height};
    ::MapDialogRect(window, &rect);
    ::DestroyWindow(window);
    return {rect.right, rect.bottom};
}

int TextWidth(const std::wstring& font, int points, const std::string& text) {
    HWND window = DialogWithFont(font, points);
    HDC dc = ::GetDC(window);
    // The font belongs to the dialog, so the old one is selected back before the window is
    // destroyed.
    HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(window, WM_GETFONT, 0, 0)));
    const std::wstring wide = Wide(text);
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, wide.c_str(), static_cast<int>(wide.size()), &extent);
    ::SelectObject(dc, old);
    ::ReleaseDC(window, dc);
    ::DestroyWindow(window);
    return extent.cx;
}

// Does nothing unless the environment variable names a folder. The picture is copied from the
// screen, so a window lying over this one shows in it; the pause gives the window time to paint.
void Snap(HWND window, const std::string& name) {
    const char* folder = std::getenv("VOREL_GUI_SCREENSHOTS");
    if (folder == nullptr || *folder == '\0' || window == nullptr) return;
    ::Sleep(300);
    RECT rect;
    ::GetWindowRect(window, &rect);
    const int width = rect.right - rect.left, height = rect.bottom - rect.top;
    HDC screen = ::GetDC(nullptr);
    HDC memory = ::CreateCompatibleDC(screen);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    // A DIB section lets the pixels be read straight from bits, but GDI may batch the copy, so
    // GdiFlush must come before they are read.
    HBITMAP bitmap = ::CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = ::SelectObject(memory, bitmap);
    ::BitBlt(memory, 0, 0, width, height, screen, rect.left, rect.top, SRCCOPY);
    ::GdiFlush();
    // Bitmap rows are padded to a multiple of 4 bytes: a width of 101 gives (303 + 3) & ~3 = 304.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    BITMAPFILEHEADER file{};
    file.bfType = 0x4D42;
    file.bfOffBits = sizeof file + sizeof info.bmiHeader;
    file.bfSize = static_cast<DWORD>(file.bfOffBits + stride * height);
    std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
    bytes.append(reinterpret_cast<const char*>(&info.bmiHeader), sizeof info.bmiHeader);
    bytes.append(static_cast<const char*>(bits), stride * height);
    WriteFile(FromUnix(std::string(folder) + "/" + name + ".bmp"), bytes);
    ::SelectObject(memory, old);
    ::DeleteObject(bitmap);
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
}

// Replaces an existing file. The leading :: on the inner call picks the system's function over
// this one of the same name.
void WriteFile(const std::wstring& path, const std::string& bytes) {
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot write " + Utf8(path));
    DWORD written = 0;
    ::WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    ::CloseHandle(file);
}

std::string ReadFile(const std::wstring& path) {
    // Sharing everything lets a file be read while the program still has it open for writing.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot read " + Utf8(path));
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (::ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got != 0) bytes.append(buffer, got);
    ::CloseHandle(file);
    return bytes;
}

bool Exists(const std::wstring& path) { return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

std::wstring NewFolder() {
    wchar_t temp[MAX_PATH] = {};
    ::GetTempPathW(MAX_PATH, temp);
    static int serial = 0;
    for (;;) {
        // The process id keeps concurrent runs apart, and the serial keeps calls within one run
        // apart. A name left over from earlier is skipped by trying the next serial; any other
        // failure throws.
        const std::wstring folder = std::wstring(temp) + L"vorel-gui-" + std::to_wstring(::GetCurrentProcessId()) +
                                    L"-" + std::to_wstring(++serial);
        if (::CreateDirectoryW(folder.c_str(), nullptr)) return folder;
        if (::GetLastError() != ERROR_ALREADY_EXISTS) throw std::runtime_error("no temporary folder");
    }
}

// Subfolders are listed too. A folder that cannot be searched gives an empty list, just as an
// empty one does. Sorting makes the result independent of the file system's order.
std::vector<std::string> Names(const std::wstring& folder) {
    std::vector<std::string> names;
    WIN32_FIND_DATAW found;
    HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE) return names;
    do {
        const std::wstring name = found.cFileName;
        if (name != L"." && name != L"..") names.push_back(Utf8(name));
    } while (::FindNextFileW(search, &found));
    ::FindClose(search);
    std::sort(names.begin(), names.end());
    return names;
}

// Wine maps drive Z: to the Unix root by default, so /tmp/a becomes Z:\tmp\a. The path must be
// absolute: without its leading slash it would be relative to the drive's current folder.
std::wstring FromUnix(const std::string& path) {
    std::wstring windows = L"Z:" + Wide(path);
    std::replace(windows.begin(), windows.end(), L'/', L'\\');
    return windows;
}

}  // namespace vorel::gui
