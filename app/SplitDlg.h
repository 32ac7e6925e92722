#pragma once
#include <QDialog>
#include <QIcon>
#include <QPointer>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "app/Resource.h"
#include "platform/MessageService.h"
#include "split/Join.h"
#include "split/SplitJob.h"

class QCloseEvent;
class QDragEnterEvent;
class QDragMoveEvent;
class QDropEvent;
class QKeyEvent;
class QLabel;
class QMimeData;
class QMouseEvent;
class QPaintEvent;
class QPoint;
class QTimer;

namespace vorel {

class CBitmapButton;

class CSplitProgressDlg;
class LauncherEntry;

// The main window: the tiny dialog the user drops files on. It owns the split state and is the
// engine's message service.
class CSplitDlg : public QDialog, public MessageService {
    Q_OBJECT

public:
    explicit CSplitDlg(QWidget* parent = nullptr);
    ~CSplitDlg() override;

    // Modal box over this window: warning icon, OK or Yes/No; Answer::yes/Answer::no/Answer::ok as pressed.
    Answer MessageBox(const std::string& text, const std::string& caption, BoxType type) override;
    // As MessageBox; a completion in a language other than Japanese, which it tells under the
    // program's name, is shown without the warning's icon (with the information icon).
    Answer Show(const Box& box) override;

    // Runs one handler; a file failure it raises is reported in a box naming the file and the
    // reason, and the window stays open.
    void Dispatch(const std::function<void()>& handler);
    // The command table: a command id goes to its handler (through Dispatch); ids the window
    // does not handle go to the application object. false when nobody handles the id.
    bool OnCommand(Command id);

    // --- start-up, Go button, painting, closing, drops (SplitDlg.cpp, DropIntake.cpp) ---
    // Initialises the window and runs it modally; the result the run ended with.
    int DoModal();
    // Sets the window up before it is first shown: its icon, the start directory, drops, the
    // picture in the Go button's place, and the divide size from the settings file.
    void OnInitDialog();
    // true: the Go button in its place; false: the picture. Asked again, nothing changes.
    void ShowGoButton(bool show);
    void OnGo();
    void OnDropFiles(const QMimeData& drop);
    // Lists paths as a drop does (directories and unreadable items skipped, at most 999, the
    // rest left out with a warning) and shows the Go button when one was listed; how many were.
    int ListFiles(const std::vector<std::string>& paths);
    // The command line's split: initialises the window without showing it, lists paths (a
    // relative one taken from the start directory) as a drop would and splits them as Go does.
    // A command line that lists no file gets a warning.
    // SIGINT and SIGTERM stop the run meanwhile, as the cancel button does, and close the box
    // that is open. Returns the outcome of each file the run reached.
    SplitOutcomes SplitAtOnce(const std::vector<std::string>& paths);
    // Restores the file of the set path belongs to (vorel --join), the window hidden: its boxes
    // and its progress box come up as for a split. joinOutcome() tells how it ended.
    void JoinAtOnce(const std::string& path);
    std::optional<JoinOutcome> joinOutcome() const { return m_joinOutcome; }
    // The outcome of each file the last split run (Go, or the command line's) reached.
    const SplitOutcomes& runOutcomes() const { return m_runOutcomes; }
    void OnPaint();
    // Enter, Escape and the dialog's own accept and reject close nothing.
    void OnOK() {}
    void OnCancel() {}
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }
    void OnClose();
    QIcon OnQueryDragIcon() const { return appIcon; }

    // --- menus, settings, version box, help document (SplitDlgMenus.cpp) ---
    // The right button released at point (in the window's coordinates): the popup menu there.
    void OnRButtonUp(const QPoint& point);
    void OnSysCommand(SysCommand id);
    void OnMenuIconify();
    void OnMenuVersion();
    void OnHelpHtml();
    void OnMenuSettings();
    // Alt+Space: the window's own system menu at its top-left corner.
    void ShowSystemMenu();

    // --- the split run on a thread of its own, its progress and its stop (SplitDlgRun.cpp) ---
    // Splits the listed files on a worker thread while this window goes on painting and taking
    // events; the engine's boxes are shown here, on the window's thread. Returns when the run
    // has ended and rethrows the failure that ended it.
    void RunSplit();
    // Runs work on a worker thread in the same way, with the window's progress for it.
    void RunOnWorker(const std::function<void(SplitProgress&)>& work);
    bool IsSplitting() const { return m_splitting; }
    // Asks the running split to stop at its next chunk; the progress box says it is stopping.
    void RequestStop();
    // How long a file's copy runs before the progress box comes up.
    static constexpr int kProgressDelayMs = 500;

    SplitJob job;
    CBitmapButton* goButton = nullptr;  // IDC_GO, owned by the window
    QLabel* goPicture = nullptr;        // IDC_GO_PICTURE, owned by the window
    QIcon appIcon;
    CSplitProgressDlg* progressDialog = nullptr;  // owned by the window, shown in a long split

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    class RunProgress;
    // Accepts the drag or drop event as a copy where it carries a local file and may be a copy,
    // and no split runs; ignores it otherwise. Whether it was accepted.
    bool TakesDrag(QDropEvent& event) const;
    // Makes a program end that leaves while a worker runs (the display gone: the toolkit then
    // calls exit) a stop: StopRunAtExit runs before the other exit handlers and static
    // destructors. Once per process.
    static void ArrangeStopAtExit();
    // At exit, with a worker running: stops it, answers its boxes with No, waits until it has
    // ended (its files removed, its threads joined) and ends the program with status 2.
    static void StopRunAtExit();
    void OnFileStarted(int index, int count, const std::string& path);
    void OnBytesDone(std::uint64_t done, std::uint64_t size);
    void OnFinishing();
    // On the window's thread once the worker has ended, before the run's own loop ends.
    void OnWorkEnded();
    // Escape or the close button of the progress box: asks, and stops the run on Yes.
    void OnProgressClosed();
    // Asks question (Yes/No) over the window while the run goes on; a run that ends meanwhile
    // closes it, and the answer is then Answer::no. The progress box comes back after a No.
    // A box the run asks for meanwhile is held until the caller has acted on the answer
    // (ShowHeldBox).
    Answer AskAboutTheRun(const char* question);
    // Shows the box the run asked for while a question about it was open, if any.
    void ShowHeldBox();
    // Hides the progress box, so that a message box never competes with it.
    void HideProgress();
    Answer ShowBox(const std::string& text, const std::string& caption, BoxType type);

    bool m_splitting = false;
    bool m_workEnded = false;  // the worker of the current run has ended
    bool m_joining = false;    // the run restores a file (vorel --join)
    QPointer<QDialog> m_openQuestion;  // a question about the run, while it is open
    std::function<void()> m_heldBox;   // shows the box the run waits for, held by that question
    bool m_closeWhenStopped = false;
    std::atomic<bool> m_stopRequested{false};
    QTimer* m_progressDelay = nullptr;
    std::unique_ptr<LauncherEntry> m_launcher;
    std::optional<JoinOutcome> m_joinOutcome;  // unset: no join ran, or a file failure ended it
    int m_fileIndex = -1;  // of the file whose copy began last; -1 before the first
    int m_fileCount = 0;   // listed files of the run
    SplitOutcomes m_runOutcomes;  // of the last run
    QPointer<QDialog> m_openBox;  // any box of the window, while it is open
    // Between the worker and the window's thread: a box the worker asked for has been answered,
    // the worker has ended, or the program is leaving and nothing will be answered any more.
    std::mutex m_workerLock;
    std::condition_variable m_workerChanged;
    bool m_workerDone = false;
    bool m_leaving = false;
};

}  // namespace vorel
