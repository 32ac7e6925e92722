#pragma once
#include <QDialog>
#include <QIcon>
#include <functional>

#include "platform/MessageService.h"
#include "split/SplitJob.h"

class QCloseEvent;
class QDragEnterEvent;
class QDropEvent;
class QKeyEvent;
class QLabel;
class QMimeData;
class QMouseEvent;
class QPaintEvent;
class QPoint;

namespace vorel {

class CBitmapButton;

// The main window: the tiny dialog the user drops files on. It owns the split state and is the
// engine's message service.
class CSplitDlg : public QDialog, public MessageService {
    Q_OBJECT

public:
    explicit CSplitDlg(QWidget* parent = nullptr);
    ~CSplitDlg() override;

    // Modal box over this window: warning icon, OK or Yes/No; IDYES/IDNO/IDOK as pressed.
    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override;

    // Runs one handler; a file failure it raises is reported in a box naming the file and the
    // reason, and the window stays open.
    void Dispatch(const std::function<void()>& handler);
    // The command table: a command id goes to its handler (through Dispatch); ids the window
    // does not handle go to the application object. false when nobody handles the id.
    bool OnCommand(int id);

    // --- start-up, Go button, painting, closing, drops (SplitDlg.cpp, DropIntake.cpp) ---
    // Initialises the window, runs it modally and destroys it; the result the run ended with.
    int DoModal();
    BOOL OnInitDialog();
    // The control with the given id (IDC_GO, IDC_GO_PICTURE), or null.
    QWidget* GetDlgItem(int id) const;
    void ShowGoButton(int state);
    void OnGo();
    void OnDropFiles(const QMimeData& drop);
    void OnPaint();
    // Enter, Escape and the dialog's own accept and reject close nothing.
    void OnOK() {}
    void OnCancel() {}
    void accept() override { OnOK(); }
    void reject() override { OnCancel(); }
    void OnClose();
    void OnDestroy();
    QIcon OnQueryDragIcon() const { return appIcon; }
    void WinHelp(unsigned long data, unsigned command);

    // --- menus, settings, version box, help document (SplitDlgMenus.cpp) ---
    void OnRButtonUp(unsigned flags, const QPoint& point);
    void OnSysCommand(unsigned id, long long lParam);
    void OnMenuIconify();
    void OnMenuVersion();
    void OnHelpHtml();
    void OnMenuSettings();
    // Alt+Space: the window's own system menu at its top-left corner.
    void ShowSystemMenu();

    SplitJob job;
    CBitmapButton* goButton = nullptr;  // IDC_GO, owned by the window
    QLabel* goPicture = nullptr;        // IDC_GO_PICTURE, owned by the window
    QIcon appIcon;
    // When set, the window's message boxes go here instead of to the screen (tests).
    MessageService* messageHook = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
};

}  // namespace vorel
