/*
 * Runs the main dialog on Win32: DialogProc and Handle turn window messages into calls on the
 * split job, and m_run puts the long work on a worker thread. The worker's reports come back
 * through Post as window messages, so the progress box is updated on the window's thread. While a
 * run lasts, RunEventsUntil keeps dispatching messages from inside the waiting handler, so
 * handlers can be entered again and those that would disturb the run ask m_run.Busy() first.
 * SplitAtOnce and JoinAtOnce set m_atOnce before DoModal; the dialog then hides, does that one
 * piece of work and ends.
 */
#include "app/win32/MainWindow.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>
#include <memory>

#include "app/run/FileIntake.h"
#include "app/win32/Ids.h"
#include "app/win32/SettingsDialog.h"
#include "platform/File.h"
#include "platform/Language.h"
#include "platform/Runtime.h"
#include "platform/win32/Text.h"
#include "settings/DivSizeFile.h"
#include "split/ExitStatus.h"
#include "split/Join.h"
#include "split/Messages.h"

namespace vorel::win32 {

namespace {

// A task posted to the window's thread: its lParam is a std::function the handler owns.
constexpr UINT kRunTask = WM_APP + 1;
constexpr UINT_PTR kProgressTimer = 1;
// The bar's range: per mille, so that sizes beyond an int's range fit.
constexpr int kBarRange = 1000;

int BarValue(std::uint64_t done, std::uint64_t size) {
    if (size == 0 || done >= size) return kBarRange;
    // Above UINT64_MAX / 1000 the product in the last line could wrap, so size is divided first.
    // Below that, 300 of 1200 bytes gives 300 * 1000 / 1200 = 250.
    if (size > UINT64_MAX / kBarRange) return static_cast<int>(std::min<std::uint64_t>(kBarRange, done / (size / kBarRange)));
    return static_cast<int>(done * kBarRange / size);
}

// Only the first occurrence is replaced, and a text without the placeholder stays as it is, so
// FileStarted can also pass the joining text, which has none.
void Replace(std::string& text, const std::string& place, const std::string& by) {
    if (const auto at = text.find(place); at != std::string::npos) text.replace(at, place.size(), by);
}

void CentreOver(HWND box, HWND owner) {
    RECT outer, inner;
    ::GetWindowRect(owner, &outer);
    ::GetWindowRect(box, &inner);
    // left + right is twice the owner's middle: an owner from 100 to 500 and a box 200 wide give
    // (600 - 200) / 2 = 200. A negative corner is raised to 0 below.
    const int x = (outer.left + outer.right - (inner.right - inner.left)) / 2;
    const int y = (outer.top + outer.bottom - (inner.bottom - inner.top)) / 2;
    ::SetWindowPos(box, nullptr, x < 0 ? 0 : x, y < 0 ? 0 : y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Text that cannot be converted becomes an empty string, so callers can pass the result on without
// a check.
std::wstring Wide(const std::string& text) { return Widen(text).value_or(std::wstring()); }

std::string WindowText(HWND window) {
    const int length = ::GetWindowTextLengthW(window);
    // The reported length leaves out the terminating null, hence the extra character. It may also
    // exceed the real length, so the count the copy returns sets the final size.
    std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
    text.resize(static_cast<std::size_t>(::GetWindowTextW(window, text.data(), length + 1)));
    return Narrow(text);
}

// The text of a version box's first line stays as it is; the lines after it are translated.
std::string Translated(const std::string& japanese) {
    const auto lineEnd = japanese.find('\n');
    // The lookup gets everything from the first newline on, the newline included, so the
    // catalogue's key for these lines has to begin with the line break.
    if (japanese.rfind("          Vorel.exe", 0) == 0 && lineEnd != std::string::npos)
        return japanese.substr(0, lineEnd) + language::Tr(japanese.substr(lineEnd).c_str());
    return language::Tr(japanese.c_str());
}

BOOL CALLBACK TranslateChild(HWND child, LPARAM) {
    const std::string text = WindowText(child);
    if (!text.empty()) ::SetWindowTextW(child, Wide(Translated(text)).c_str());
    return TRUE;
}

// The menu's items in the language the program speaks.
void TranslateMenu(HMENU menu) {
    for (int at = 0, count = ::GetMenuItemCount(menu); at < count; ++at) {
        wchar_t buffer[256] = {};
        MENUITEMINFOW item{};
        item.cbSize = sizeof item;
        item.fMask = MIIM_STRING | MIIM_FTYPE;
        item.dwTypeData = buffer;
        item.cch = 255;
        // A separator has no text to look up, and an item that cannot be read keeps what it shows.
        if (!::GetMenuItemInfoW(menu, static_cast<UINT>(at), TRUE, &item) || (item.fType & MFT_SEPARATOR)) continue;
        const std::wstring text = Wide(language::Tr(Narrow(buffer).c_str()));
        // The mask is narrowed so that only the text is written back, not the type read above. The
        // cast is needed because the same field also serves as the buffer for reading.
        item.fMask = MIIM_STRING;
        item.dwTypeData = const_cast<wchar_t*>(text.c_str());
        ::SetMenuItemInfoW(menu, static_cast<UINT>(at), TRUE, &item);
    }
}

std::string LoadText(HINSTANCE instance, UINT id) {
    const wchar_t* text = nullptr;
    // With a buffer size of 0, LoadStringW stores a pointer to the resource's own text instead of
    // copying it. That text need not end in a null, so the returned length has to bound it.
    const int length = ::LoadStringW(instance, id, reinterpret_cast<wchar_t*>(&text), 0);
    return length > 0 ? Narrow(std::wstring_view(text, static_cast<std::size_t>(length))) : std::string();
}

INT_PTR CALLBACK AboutProc(HWND box, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        TranslateTexts(box);
        return TRUE;
    case WM_COMMAND:
        // Enter and Escape reach a dialog as IDOK and IDCANCEL, so the keys close the box as the
        // button does.
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            ::EndDialog(box, LOWORD(wParam));
            return TRUE;
        }
        break;
    default:
        break;
    }
    return FALSE;
}

}  // namespace

// The Japanese text a window shows is itself the key for the lookup, so this has to run while the
// window still holds its original texts. The window is handled separately because EnumChildWindows
// visits only what lies inside it.
void TranslateTexts(HWND window) {
    if (language::Current() == language::Language::japanese) return;
    TranslateChild(window, 0);
    ::EnumChildWindows(window, &TranslateChild, 0);
}

// The window hands itself to m_run twice: as the thread that takes posted tasks and as the view
// that shows the run's reports.
MainWindow::MainWindow(HINSTANCE instance)
    : job(*this), m_instance(instance), m_threadId(::GetCurrentThreadId()), m_run(*this, *this) {
    m_icon = ::LoadIconW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME));
}

INT_PTR MainWindow::DoModal() {
    return ::DialogBoxParamW(m_instance, MAKEINTRESOURCEW(IDD_MAIN), nullptr, &MainWindow::DialogProc,
                             reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK MainWindow::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        // The object comes in as the parameter DoModal gave. m_window has to be set before Handle
        // sees this message, because the first thing done there may be a Post to that window.
        auto* self = reinterpret_cast<MainWindow*>(lParam);
        ::SetWindowLongPtrW(window, DWLP_USER, lParam);
        self->m_window = window;
    }
    auto* self = reinterpret_cast<MainWindow*>(::GetWindowLongPtrW(window, DWLP_USER));
    // A dialog gets some messages, WM_SETFONT for one, before WM_INITDIALOG. No object is stored
    // yet at that point, so they are left to the default handling.
    return self == nullptr ? FALSE : self->Handle(message, wParam, lParam);
}

INT_PTR MainWindow::Handle(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        if (m_atOnce) {
            // The command line's work needs no settings file (a join needs no divide size at
            // all); it runs once the dialog's own loop takes its events.
            Post([this] { RunAtOnce(); });
        }
        OnInitDialog();
        return TRUE;
    case kRunTask: {
        // Takes back the function that Post allocated, so it is freed even when the task throws.
        std::unique_ptr<std::function<void()>> task(reinterpret_cast<std::function<void()>*>(lParam));
        (*task)();
        return TRUE;
    }
    case WM_TIMER:
        if (wParam != kProgressTimer) return FALSE;
        ::KillTimer(m_window, kProgressTimer);
        // The timer fires once, as it is killed on its first tick. A tick already queued survives
        // KillTimer, so m_progressDue tells whether the box is still wanted, and Busy() whether
        // there is still a run to show.
        if (m_progressDue && m_run.Busy()) {
            CentreOver(m_progress, m_window);
            ::ShowWindow(m_progress, SW_SHOW);
        }
        m_progressDue = false;
        return TRUE;
    case WM_DROPFILES:
        OnDropFiles(reinterpret_cast<HDROP>(wParam));
        return TRUE;
    case WM_SYSCOMMAND:
        // FALSE leaves moving, closing and the other system commands to the default handling.
        return OnSysCommand(wParam) ? TRUE : FALSE;
    case WM_PAINT:
        if (!::IsIconic(m_window)) return FALSE;
        OnPaint();
        return TRUE;
    case WM_QUERYDRAGICON:
        // This is one of the few messages whose result a dialog procedure returns directly instead
        // of storing it in DWLP_MSGRESULT.
        return reinterpret_cast<INT_PTR>(m_icon);
    case WM_DRAWITEM:
        if (wParam == IDC_GO) {
            OnDrawItem(*reinterpret_cast<const DRAWITEMSTRUCT*>(lParam));
            return TRUE;
        }
        return FALSE;
    case WM_COMMAND:
        OnCommand(LOWORD(wParam));
        return TRUE;
    case WM_RBUTTONUP:
        // The cast to short keeps the sign: a low word of 0xFFFF means -1, a point just left of
        // the client area, not 65535.
        OnRButtonUp({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return TRUE;
    case WM_CLOSE:
        OnClose();
        return TRUE;
    default:
        return FALSE;
    }
}

// A failure ends here as a message box and the caller is told nothing. One that needs to know has
// to see it from what the handler left undone, as SplitAtOnce does with its failed flag.
void MainWindow::Dispatch(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const CFileException& failure) {
        MessageBox(DescribeFileFailure(failure), kFileFailureCaption, BoxType::ok | BoxType::iconExclamation);
    } catch (const std::exception& failure) {
        // Nothing else is expected here, but no exception may leave through the window procedure.
        MessageBox(messages::Format(messages::kCannotContinue, failure.what()), kFileFailureCaption,
                   BoxType::ok | BoxType::iconExclamation);
    }
}

void MainWindow::OnInitDialog() {
    TranslateTexts(m_window);
    // The version entry at the end of the system menu, after a separator.
    const std::string aboutText = language::Tr(LoadText(m_instance, IDS_ABOUTBOX).c_str());
    if (HMENU system = ::GetSystemMenu(m_window, FALSE); system != nullptr && !aboutText.empty()) {
        ::AppendMenuW(system, MF_SEPARATOR, 0, nullptr);
        ::AppendMenuW(system, MF_STRING, IDM_ABOUTBOX, Wide(aboutText).c_str());
    }
    ::SendMessageW(m_window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(m_icon));
    ::SendMessageW(m_window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(m_icon));
    // The work posted for the command line resolves its paths against startDir. It cannot run
    // before this line, because posted tasks wait for the dialog's message loop.
    job.startDir = crt::_getcwd();
    ::DragAcceptFiles(m_window, TRUE);
    m_goUp = static_cast<HBITMAP>(::LoadImageW(m_instance, L"GOU", IMAGE_BITMAP, 0, 0, 0));
    m_goDown = static_cast<HBITMAP>(::LoadImageW(m_instance, L"GOD", IMAGE_BITMAP, 0, 0, 0));
    // The button takes the size of its bitmaps.
    BITMAP face{};
    // Without the bitmap the button keeps the size its template gave it.
    if (m_goUp != nullptr && ::GetObjectW(m_goUp, sizeof face, &face) != 0)
        ::SetWindowPos(::GetDlgItem(m_window, IDC_GO), nullptr, 0, 0, face.bmWidth, face.bmHeight,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    // Nothing is listed yet, so the picture stands in Go's place until a drop lists a file.
    ShowGoButton(false);
    // The progress bar's window class has to be registered before a dialog that holds such a bar
    // is created.
    INITCOMMONCONTROLSEX controls{sizeof controls, ICC_PROGRESS_CLASS};
    ::InitCommonControlsEx(&controls);
    // The box is made once and then shown and hidden for each run. If it cannot be made,
    // m_progress stays null, the methods that use it do nothing, and runs go on without a display.
    m_progress = ::CreateDialogParamW(m_instance, MAKEINTRESOURCEW(IDD_PROGRESS), m_window, &MainWindow::ProgressProc,
                                      reinterpret_cast<LPARAM>(this));
    if (m_progress != nullptr) {
        TranslateTexts(m_progress);
        if (m_joining) ::SetWindowTextW(m_progress, Wide(language::Tr("復元中…")).c_str());
        ::SendDlgItemMessageW(m_progress, IDC_PROGRESS_BAR, PBM_SETRANGE32, 0, kBarRange);
    }
    if (m_joining) return;  // a join needs no divide size: no settings file is read or made
    // Last: the settings file lives in the start directory captured above. A file that cannot
    // be read or made leaves the default, and its failure is reported.
    Dispatch([this] {
        // Two statements on purpose: an exception from LoadDivSize skips only the second
        // assignment.
        job.divSize = kDefaultDivSize;
        job.divSize = LoadDivSize({job.startDir, job.settingsDir});
    });
}

int MainWindow::SplitAtOnce(const std::vector<std::string>& paths) {
    // Holds the failure status from the start, so a dialog that cannot be opened does not count as
    // a success. The lambda below may refer to the locals and parameters because DoModal returns
    // only after the dialog has ended.
    int status = kExitJoinFailed;
    m_atOnce = [this, &paths, &status] {
        std::vector<std::string> full;
        for (const std::string& path : paths) full.push_back(crt::FullPath(path, job.startDir));
        int listed = 0;
        SplitOutcomes outcomes;
        Dispatch([this, &full, &listed] { listed = run::ListFiles(job, full); });
        // Once something is listed, the work counts as failed until the last statement of the
        // handler below clears the flag. Dispatch swallows the exception, so this is the only
        // trace of a throw on the way.
        bool failed = listed != 0;
        if (listed != 0) {
            Dispatch([this, &outcomes, &failed] {
                m_run.Run([this, &outcomes](SplitProgress& progress) {
                    job.progress = &progress;
                    outcomes = job.SplitFileList();
                });
                job.progress = nullptr;
                HideProgress();
                // A file's failure is kept in its outcome and does not come out of Run; it is
                // thrown again so that Dispatch shows it.
                if (const SplitOutcome* end = RunEnd(outcomes); end != nullptr && end->result == SplitResult::failed)
                    std::rethrow_exception(end->end);
                failed = false;
            });
        } else {
            messages::Warn(*this, messages::Tr(messages::kNothingToSplit));
        }
        // A failure outside the run (the window's own) ends it as a file's would.
        if (failed && RunEnd(outcomes) == nullptr) outcomes.push_back({{}, SplitResult::failed, nullptr});
        status = SplitExitStatus(outcomes, paths.size(), 0);
    };
    DoModal();
    return status;
}

int MainWindow::JoinAtOnce(const std::string& path) {
    int status = kExitJoinFailed;
    // Set before DoModal, because OnInitDialog reads it to choose the progress box's title and to
    // leave the settings file alone.
    m_joining = true;
    m_atOnce = [this, &path, &status] {
        const JoinRequest request{crt::FullPath(path, job.startDir), ""};
        // Stays empty when the join throws and Dispatch has reported it; the status is then
        // kExitJoinFailed.
        std::optional<JoinOutcome> outcome;
        Dispatch([this, &request, &outcome] {
            m_run.Run([this, &request, &outcome](SplitProgress& progress) { outcome = JoinFile(request, *this, &progress); });
        });
        HideProgress();
        // A stop from the progress box joins nothing: 2, as a no.
        status = outcome && *outcome != JoinOutcome::stopped ? JoinExitStatus(*outcome) : kExitJoinFailed;
    };
    DoModal();
    return status;
}

void MainWindow::RunAtOnce() {
    ::ShowWindow(m_window, SW_HIDE);
    // The boxes of a hidden window stand on their own, in the middle of the screen.
    RECT screen;
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &screen, 0);
    // The window is centred although it is hidden, because CentreOver places the progress box by
    // this window's rectangle.
    RECT own;
    ::GetWindowRect(m_window, &own);
    ::SetWindowPos(m_window, nullptr, (screen.left + screen.right - (own.right - own.left)) / 2,
                   (screen.top + screen.bottom - (own.bottom - own.top)) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    // A moved-from std::function is left in an unspecified state, so the member is emptied
    // explicitly before the work runs.
    const std::function<void()> work = std::move(m_atOnce);
    m_atOnce = nullptr;
    work();
    ::EndDialog(m_window, IDOK);
}

// Go and the picture share one place and just one of them is shown. OnCommand takes Go's
// visibility as the sign that a list may be run.
void MainWindow::ShowGoButton(bool show) {
    HWND go = ::GetDlgItem(m_window, IDC_GO);
    HWND picture = ::GetDlgItem(m_window, IDC_GO_PICTURE);
    if (!show) {
        // A hidden button that kept the focus would still take Space and run the last list again.
        if (::GetFocus() == go) ::SetFocus(m_window);
        ::ShowWindow(go, SW_HIDE);
        ::ShowWindow(picture, SW_SHOW);
    } else {
        ::ShowWindow(go, SW_SHOW);
        ::ShowWindow(picture, SW_HIDE);
    }
}

void MainWindow::OnDropFiles(HDROP drop) {
    std::vector<std::string> paths;
    // The index 0xFFFFFFFF asks for the number of dropped items instead of a name.
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        const UINT length = ::DragQueryFileW(drop, i, nullptr, 0);
        // The length comes without the terminating null, so the buffer holds one character more
        // and the second call's count trims it off: a path of 8 characters gets a buffer of 9 and
        // ends with size 8.
        std::wstring path(length + 1, L'\0');
        path.resize(::DragQueryFileW(drop, i, path.data(), length + 1));
        if (!path.empty()) paths.push_back(Narrow(path));
    }
    ::DragFinish(drop);
    // While a run goes a drop would replace the list the engine is reading.
    if (m_run.Busy()) return;
    Dispatch([this, &paths] {
        if (run::ListFiles(job, paths) != 0) ShowGoButton(true);
    });
}

void MainWindow::OnGo() {
    if (m_run.Busy()) return;  // a click or key that reached Go while its own run goes on
    SplitOutcomes outcomes;
    // Kept for StoppedReport, which works out how many files were left: with 5 listed and a stop
    // in the second (index 1), 5 - 1 - 1 = 3 were not split.
    const int listed = static_cast<int>(job.fileList.size());
    try {
        m_run.Run([this, &outcomes](SplitProgress& progress) {
            job.progress = &progress;
            outcomes = job.SplitFileList();
        });
    } catch (...) {
        // The progress object lives only as long as Run, so the job's pointer to it is cleared on
        // this path as well as on the normal one.
        job.progress = nullptr;
        HideProgress();
        throw;
    }
    job.progress = nullptr;
    HideProgress();
    // Throwing here also skips the last line, so Go stays visible after a failure and the same
    // list can be run again.
    if (const SplitOutcome* end = RunEnd(outcomes); end != nullptr && end->result == SplitResult::failed)
        std::rethrow_exception(end->end);
    // MayClose refused the close while the run was still stopping; the close is carried out here.
    if (m_run.CloseWhenStopped()) {
        ::EndDialog(m_window, IDOK);
        return;
    }
    if (const std::string report = m_run.StoppedReport(outcomes, listed); !report.empty())
        messages::Warn(*this, report);
    ShowGoButton(false);
}

void MainWindow::OnCommand(int id) {
    switch (id) {
    case IDC_GO:
        // A hidden button cannot be clicked: a click from a hidden Go came from a key.
        if (::IsWindowVisible(::GetDlgItem(m_window, IDC_GO))) Dispatch([this] { OnGo(); });
        return;
    case ID_HELP_HTML:
    case ID_HELP:
        if (!m_run.Busy()) Dispatch([this] { OnHelpHtml(); });
        return;
    case ID_MENU_SETTINGS:
        // The settings write job.divSize, which belongs to the job the worker is using, so they
        // are refused during a run. The version box below touches nothing of the job and stays
        // available.
        if (!m_run.Busy()) Dispatch([this] { OnMenuSettings(); });
        return;
    case ID_MENU_ICONIFY:
        OnMenuIconify();
        return;
    case ID_MENU_VERSION:
        Dispatch([this] { OnMenuVersion(); });
        return;
    default:
        // IDOK and IDCANCEL (Enter and Escape) close nothing.
        return;
    }
}

void MainWindow::OnRButtonUp(POINT point) {
    if (m_run.Busy()) return;  // no menu while a split runs: its commands would change the run
    HMENU menu = ::LoadMenuW(m_instance, MAKEINTRESOURCEW(IDR_POPUP));
    if (menu == nullptr) return;
    // The top level of a menu resource is a bar, and its first submenu is the popup. The menu is
    // loaded afresh for each click, so TranslateMenu always meets the original Japanese texts, and
    // destroying the bar destroys the popup with it.
    HMENU popup = ::GetSubMenu(menu, 0);
    TranslateMenu(popup);
    ::ClientToScreen(m_window, &point);
    ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, point.x, point.y, 0, m_window, nullptr);
    ::DestroyMenu(menu);
}

bool MainWindow::OnSysCommand(WPARAM id) {
    // The system uses the low four bits of the id for itself, so they are masked off before
    // comparing: 0x0013 & 0xFFF0 is 0x0010, the version entry.
    if ((id & 0xFFF0) != IDM_ABOUTBOX) return false;  // the system's own handling
    Dispatch([this] { OnMenuVersion(); });
    return true;
}

// During a run this does not close the window even on Yes; the dialog is ended by OnGo or
// RunAtOnce once the run has stopped.
void MainWindow::OnClose() {
    const bool mayClose = m_run.MayClose([this](const char* question) { return AskAboutTheRun(question); });
    if (mayClose) ::EndDialog(m_window, IDOK);
}

void MainWindow::OnPaint() {
    PAINTSTRUCT paint;
    HDC dc = ::BeginPaint(m_window, &paint);
    ::SendMessageW(m_window, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    const int iconWidth = ::GetSystemMetrics(SM_CXICON);
    const int iconHeight = ::GetSystemMetrics(SM_CYICON);
    RECT client;
    ::GetClientRect(m_window, &client);
    // The + 1 rounds an odd remainder up: a client area 37 wide and an icon of 32 give (5 + 1) / 2
    // = 3.
    const int x = (client.right - client.left - iconWidth + 1) / 2;
    const int y = (client.bottom - client.top - iconHeight + 1) / 2;
    ::DrawIcon(dc, x, y, m_icon);
    ::EndPaint(m_window, &paint);
}

void MainWindow::OnDrawItem(const DRAWITEMSTRUCT& item) {
    HBITMAP face = (item.itemState & ODS_SELECTED) != 0 && m_goDown != nullptr ? m_goDown : m_goUp;
    if (face == nullptr) return;
    HDC memory = ::CreateCompatibleDC(item.hDC);
    // The DC's former bitmap is selected back before the DC is deleted, so the face is free to be
    // selected again at the next drawing.
    HGDIOBJ old = ::SelectObject(memory, face);
    BITMAP size{};
    ::GetObjectW(face, sizeof size, &size);
    ::BitBlt(item.hDC, 0, 0, size.bmWidth, size.bmHeight, memory, 0, 0, SRCCOPY);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
    if ((item.itemState & ODS_FOCUS) != 0) {
        // Drawn after the bitmap, which would cover it, and 4 pixels inside the button's edge.
        RECT focus = item.rcItem;
        ::InflateRect(&focus, -4, -4);
        ::DrawFocusRect(item.hDC, &focus);
    }
}

void MainWindow::OnMenuIconify() {
    ::ShowWindow(m_window, SW_SHOWMINIMIZED);
    ::SetWindowPos(m_window, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE);
}

void MainWindow::OnMenuVersion() {
    ::DialogBoxParamW(m_instance, MAKEINTRESOURCEW(IDD_ABOUTBOX), m_window, &AboutProc, 0);
}

void MainWindow::OnMenuSettings() {
    const std::optional<std::int64_t> chosen = RunSettingsDialog(m_instance, m_window, job.divSize);
    if (!chosen) return;
    job.divSize = *chosen;
    // The job already has the new size, so it holds for this session even when saving throws and
    // Dispatch reports the failure.
    SaveDivSize(job.divSize, {job.startDir, job.settingsDir});
}

void MainWindow::OnHelpHtml() {
    // help.html of the start directory, else the one installed beside the program.
    const char* name = language::Current() == language::Language::japanese ? "help.html" : "help-en.html";
    std::wstring document = Wide(crt::FullPath(name, job.startDir));
    if (::GetFileAttributesW(document.c_str()) == INVALID_FILE_ATTRIBUTES) {
        wchar_t program[MAX_PATH] = {};
        const DWORD length = ::GetModuleFileNameW(nullptr, program, MAX_PATH);
        std::wstring folder(program, length);
        // The last backslash is kept so that the name can follow it directly. Without any
        // backslash, npos + 1 wraps to 0 and the folder becomes empty.
        folder.erase(folder.find_last_of(L'\\') + 1);
        document = folder + Wide(name);
    }
    ::ShellExecuteW(m_window, nullptr, document.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

Answer MainWindow::ShowBox(const std::string& text, const std::string& caption, BoxType type) {
    // A box never competes with the progress box.
    HideProgress();
    UINT flags = IsQuestion(type) ? MB_YESNO : MB_OK;
    if (IconOf(type) == BoxType::iconExclamation) flags |= MB_ICONEXCLAMATION;
    // A hidden window is not used as owner, which is the case in command-line runs.
    HWND owner = m_window != nullptr && ::IsWindowVisible(m_window) ? m_window : nullptr;
    const int pressed = ::MessageBoxW(owner, Wide(text).c_str(), Wide(caption).c_str(), flags);
    if (!IsQuestion(type)) return Answer::ok;
    // Whatever is not Yes counts as No, including the IDNO that WorkEnded posts and the 0 returned
    // when no box could be shown.
    return pressed == IDYES ? Answer::yes : Answer::no;
}

Answer MainWindow::MessageBox(const std::string& text, const std::string& caption, BoxType type) {
    // Capturing by reference is sound even when the worker asks, because Show keeps the worker
    // waiting until the box has been answered.
    return m_run.Show([this, &text, &caption, type] { return ShowBox(text, caption, type); });
}

void MainWindow::Post(std::function<void()> task) {
    // A message can carry only a pointer, so the task moves to the heap. Once posted, it belongs
    // to the kRunTask handler; if posting fails, it is deleted here and does not run.
    auto* posted = new std::function<void()>(std::move(task));
    if (!::PostMessageW(m_window, kRunTask, 0, reinterpret_cast<LPARAM>(posted))) delete posted;
}

void MainWindow::RunEventsUntil(const std::function<bool()>& done) {
    MSG message;
    bool quit = false;
    int quitCode = 0;
    // The task that makes done() true arrives as a message too, so GetMessageW wakes for it and
    // the loop does not sleep past the end of the run.
    while (!done()) {
        const BOOL got = ::GetMessageW(&message, nullptr, 0, 0);
        if (got == 0) {
            // A quit asked for meanwhile is the program's, after the run.
            quit = true;
            // GetMessageW has taken the quit out of the queue. Its code is kept and posted again
            // after the loop, or the dialog's own loop would not learn of it.
            quitCode = static_cast<int>(message.wParam);
            continue;
        }
        if (got == -1) continue;
        // Each dialog handles Tab, Enter and Escape only for its own controls, so the progress box
        // is offered the message first, then the main window. IsDialogMessageW dispatches what it
        // accepts, so only a message both refuse is dispatched here.
        if ((m_progress == nullptr || !::IsDialogMessageW(m_progress, &message)) &&
            !::IsDialogMessageW(m_window, &message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
    if (quit) ::PostQuitMessage(quitCode);
}

void MainWindow::FileStarted(int index, int count, const std::string& name) {
    if (m_progress == nullptr) return;
    ::SetDlgItemTextW(m_progress, IDC_PROGRESS_NAME, Wide(name).c_str());
    std::string line = m_joining ? language::Tr("構成ファイルを結合して、ファイルを復元しています。")
                                 : language::Tr("%1 / %2 個目のファイルを分割しています。");
    // index counts from 0 and the text from 1, so index 0 of 3 files reads 1 / 3.
    Replace(line, "%1", std::to_string(index + 1));
    Replace(line, "%2", std::to_string(count));
    ::SetDlgItemTextW(m_progress, IDC_PROGRESS_COUNT, Wide(line).c_str());
    ::SendDlgItemMessageW(m_progress, IDC_PROGRESS_BAR, PBM_SETPOS, 0, 0);
    ::EnableWindow(::GetDlgItem(m_progress, IDC_PROGRESS_STOP), TRUE);
    if (!::IsWindowVisible(m_progress)) {
        // The box comes only after a delay, so a short run does not make it flash up. Setting a
        // timer that already exists starts it anew, so while the box is hidden the delay counts
        // from the latest file's start.
        m_progressDue = true;
        ::SetTimer(m_window, kProgressTimer, kProgressDelayMs, nullptr);
    }
}

void MainWindow::BytesDone(std::uint64_t done, std::uint64_t size) {
    if (m_progress != nullptr) ::SendDlgItemMessageW(m_progress, IDC_PROGRESS_BAR, PBM_SETPOS, BarValue(done, size), 0);
}

void MainWindow::Finishing() {
    if (m_progress != nullptr)
        ::SetDlgItemTextW(m_progress, IDC_PROGRESS_COUNT, Wide(messages::Tr(messages::kFinishingText)).c_str());
}

// The button stays disabled until the next FileStarted enables it. A file's report can still be
// under way when the stop is asked for, which is why RunControl calls this again after showing
// such a report.
void MainWindow::Stopping() {
    if (m_progress == nullptr) return;
    ::EnableWindow(::GetDlgItem(m_progress, IDC_PROGRESS_STOP), FALSE);
    ::SetDlgItemTextW(m_progress, IDC_PROGRESS_COUNT,
                      Wide(m_joining ? language::Tr("復元を中止しています…") : language::Tr("分割を中止しています…")).c_str());
}

void MainWindow::WorkEnded() {
    // This arrives as a posted task, which the open message box's own loop dispatches; that is how
    // it can run while ShowBox is still waiting.
    if (!m_asking) return;
    // The question about the run asks nothing any more: it goes, answered No.
    struct Search {
        HWND owner;
        HWND progress;
    } search{m_window, m_progress};
    ::EnumThreadWindows(
        ::GetCurrentThreadId(),
        [](HWND box, LPARAM parameter) -> BOOL {
            const auto& search = *reinterpret_cast<const Search*>(parameter);
            // The question is recognised among the thread's visible windows by its No button. A
            // box with only OK has none and stays open.
            if (box != search.owner && box != search.progress && ::IsWindowVisible(box) &&
                ::GetDlgItem(box, IDNO) != nullptr)
                ::PostMessageW(box, WM_COMMAND, IDNO, 0);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
}

void MainWindow::HideProgress() {
    if (m_progress == nullptr) return;
    ::KillTimer(m_window, kProgressTimer);
    m_progressDue = false;
    ::ShowWindow(m_progress, SW_HIDE);
}

Answer MainWindow::AskAboutTheRun(const char* question) {
    // Noted before ShowBox, which hides the progress box.
    const bool progressShown = m_progress != nullptr && ::IsWindowVisible(m_progress);
    m_asking = true;
    const Answer answer = ShowBox(question, messages::Tr(messages::kWarningCaption), messages::kQuestionType);
    m_asking = false;
    // Busy() alone does not tell whether the work goes on: Run cannot return while this question
    // is open above it on the stack, so it stays true after the worker has ended. WorkerEnded()
    // covers that case.
    if (answer != Answer::yes && m_run.Busy() && !m_run.WorkerEnded()) {
        // The run goes on: its box comes back as it was, or after its usual delay.
        m_progressDue = true;
        ::SetTimer(m_window, kProgressTimer, progressShown ? 1 : kProgressDelayMs, nullptr);
    }
    return answer;
}

INT_PTR CALLBACK MainWindow::ProgressProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_INITDIALOG) {
        ::SetWindowLongPtrW(box, DWLP_USER, lParam);
        return TRUE;
    }
    auto* self = reinterpret_cast<MainWindow*>(::GetWindowLongPtrW(box, DWLP_USER));
    if (self == nullptr) return FALSE;
    // Handed over for RunControl to call if needed: ProgressClosed asks nothing once a stop has
    // been requested or the work has ended.
    const auto ask = [self](const char* question) { return self->AskAboutTheRun(question); };
    switch (message) {
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_PROGRESS_STOP) {
            self->m_run.RequestStop();
            return TRUE;
        }
        // Escape: a key that may have been meant for another window, so the window asks first.
        if (LOWORD(wParam) == IDCANCEL) {
            self->m_run.ProgressClosed(self->m_joining, ask);
            return TRUE;
        }
        return FALSE;
    case WM_CLOSE:
        self->m_run.ProgressClosed(self->m_joining, ask);
        // TRUE matters here: the default handling turns a close into an IDCANCEL command, which
        // would lead to ProgressClosed a second time.
        return TRUE;
    default:
        return FALSE;
    }
}

}  // namespace vorel::win32
