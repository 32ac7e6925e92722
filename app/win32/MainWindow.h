#pragma once
#include <windows.h>
#include <shellapi.h>
// windows.h names MessageBox after MessageBoxW: the message service's own function keeps its name.
#undef MessageBox

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/run/RunControl.h"
#include "platform/MessageService.h"
#include "split/SplitJob.h"

namespace vorel::win32 {

// The main window on Windows: the dialog IDD_MAIN the user drops files on. It owns the split
// state, shows the engine's boxes with MessageBoxW, and leaves every rule of a run to the run
// control.
class MainWindow : public MessageService, public run::WindowThread, public run::RunView {
public:
    explicit MainWindow(HINSTANCE instance);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Creates the window from its template and runs it until it is closed; the result it ended
    // with (IDOK).
    INT_PTR DoModal();
    // The command line's split: the window hidden, paths listed as a drop lists them (a relative
    // one taken from the start directory) and split as Go splits them; a list with no file gets
    // a warning. The program's exit status for the outcome.
    int SplitAtOnce(const std::vector<std::string>& paths);
    // vorel --join: restores the file of the set path belongs to, the window hidden, its boxes
    // and progress box as for a split. The program's exit status for the outcome.
    int JoinAtOnce(const std::string& path);

    Answer MessageBox(const std::string& text, const std::string& caption, BoxType type) override;

    void Post(std::function<void()> task) override;
    void RunEventsUntil(const std::function<bool()>& done) override;
    bool IsWindowThread() const override { return ::GetCurrentThreadId() == m_threadId; }

    SplitJob job;

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR Handle(UINT message, WPARAM wParam, LPARAM lParam);

    // Runs a handler; a file failure it raises is shown in a box, and the window stays open.
    void Dispatch(const std::function<void()>& handler);
    void OnInitDialog();
    void ShowGoButton(bool show);
    void OnDropFiles(HDROP drop);
    void OnGo();
    // What the window does at once instead of waiting for the user, with the window hidden.
    void RunAtOnce();
    void OnCommand(int id);
    void OnRButtonUp(POINT point);
    bool OnSysCommand(WPARAM id);
    void OnClose();
    void OnPaint();
    void OnDrawItem(const DRAWITEMSTRUCT& item);
    void OnMenuIconify();
    void OnMenuVersion();
    void OnMenuSettings();
    void OnHelpHtml();
    Answer ShowBox(const std::string& text, const std::string& caption, BoxType type);

    // The run's progress box (RunView), shown once a file's copy has run for kProgressDelayMs.
    void FileStarted(int index, int count, const std::string& name) override;
    void BytesDone(std::uint64_t done, std::uint64_t size) override;
    void Finishing() override;
    void Stopping() override;
    void WorkEnded() override;
    static INT_PTR CALLBACK ProgressProc(HWND box, UINT message, WPARAM wParam, LPARAM lParam);
    void HideProgress();
    // Asks question (Yes/No) over the window while the run goes on; a run that ends meanwhile
    // closes it with No. The progress box comes back after a No.
    Answer AskAboutTheRun(const char* question);
    static constexpr UINT kProgressDelayMs = 500;

    HINSTANCE m_instance;
    HWND m_window = nullptr;
    DWORD m_threadId;
    HICON m_icon = nullptr;
    HBITMAP m_goUp = nullptr;
    HBITMAP m_goDown = nullptr;
    HWND m_progress = nullptr;  // the progress box, hidden between runs
    bool m_progressDue = false;  // its delay runs
    bool m_joining = false;      // the run restores a file (vorel --join)
    bool m_asking = false;       // a question about the run is open
    std::function<void()> m_atOnce;  // the command line's work, run once the window is up
    run::RunControl m_run;
};

// A window's caption and its controls' texts in the language the program speaks (they are
// Japanese in the resources).
void TranslateTexts(HWND window);

}  // namespace vorel::win32
