#include "app/SplitDlg.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QMetaObject>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <memory>

#include "app/BitmapButton.h"
#include "app/CommandLine.h"
#include "app/DialogUnits.h"
#include "app/DropIntake.h"
#include "app/IconPlacement.h"
#include "app/LauncherEntry.h"
#include "app/MessageBoxes.h"
#include "app/ProgramImages.h"
#include "app/Resource.h"
#include "app/SplitApp.h"
#include "app/SplitProgressDlg.h"
#include "platform/File.h"
#include "platform/Runtime.h"
#include "platform/StopSignals.h"
#include "settings/DivSizeFile.h"
#include "split/Messages.h"

namespace vorel {

namespace {

// A window that stays hidden (a command-line run) in the screen's middle, so that the progress
// box placed over it comes up there.
void CentreOnScreen(QWidget& window) {
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window.move(screen->availableGeometry().center() - window.rect().center());
}

}  // namespace

CSplitDlg::CSplitDlg(QWidget* parent)
    : QDialog(parent), job(*this) {
    UseProgramResources();
    setObjectName(QStringLiteral("IDD_MAIN"));
    // A window of its own, with a taskbar entry, and no minimise or maximise button.
    const DialogUnits units = SetUpFromTemplate(*this, QStringLiteral("Vorel"), 71, 71, Qt::Window);

    // The two controls share one place; only one of them is shown at a time.
    const QRect place = units.Rect(24, 23, 22, 25);
    goButton = new CBitmapButton(this);
    goButton->setObjectName(QStringLiteral("IDC_GO"));
    goButton->setText(QStringLiteral("Go"));
    goButton->setGeometry(place);
    // Nobody can click a hidden button: a click from a hidden Go came from a key that still
    // reached it, and must not run the last list again.
    connect(goButton, &CBitmapButton::clicked, this, [this] {
        if (goButton->isVisible()) OnCommand(Command::go);
    });

    goPicture = new QLabel(this);
    goPicture->setObjectName(QStringLiteral("IDC_GO_PICTURE"));
    const QPixmap picture = PixelArt(QStringLiteral(":/images/picture.png"), devicePixelRatioF());
    goPicture->setPixmap(picture);
    // A picture control takes the size of its bitmap.
    goPicture->setGeometry(QRect(place.topLeft(), picture.isNull() ? place.size()
                                                                  : picture.deviceIndependentSize().toSize()));

    appIcon = ProgramIcon();

    progressDialog = new CSplitProgressDlg(this);
    connect(progressDialog, &CSplitProgressDlg::cancelRequested, this, &CSplitDlg::RequestStop);
    connect(progressDialog, &CSplitProgressDlg::closeRequested, this, &CSplitDlg::OnProgressClosed);
    m_progressDelay = new QTimer(this);
    m_progressDelay->setSingleShot(true);
    connect(m_progressDelay, &QTimer::timeout, this, [this] {
        if (m_splitting) progressDialog->show();
    });
    m_launcher = std::make_unique<LauncherEntry>();
}

CSplitDlg::~CSplitDlg() = default;

Answer CSplitDlg::ShowBox(const std::string& text, const std::string& caption, BoxType type) {
    HideProgress();
    // A split from the command line never shows the window: its boxes stand on their own.
    return ShowMessageBox(isVisible() ? this : nullptr, text, caption, type, &m_openBox);
}

void CSplitDlg::Dispatch(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const CFileException& failure) {
        MessageBox(DescribeFileFailure(failure), kFileFailureCaption, BoxType::ok | BoxType::iconExclamation);
    } catch (const std::exception& failure) {
        // Nothing else is expected here, but no exception may leave through the event loop.
        MessageBox(messages::Format(messages::kCannotContinue, failure.what()),
                   kFileFailureCaption, BoxType::ok | BoxType::iconExclamation);
    }
}

bool CSplitDlg::OnCommand(Command id) {
    switch (id) {
    case Command::go:
        Dispatch([this] { OnGo(); });
        return true;
    case Command::helpHtml:
        Dispatch([this] { OnHelpHtml(); });
        return true;
    case Command::menuSettings:
        Dispatch([this] { OnMenuSettings(); });
        return true;
    case Command::menuIconify:
        Dispatch([this] { OnMenuIconify(); });
        return true;
    case Command::menuVersion:
        Dispatch([this] { OnMenuVersion(); });
        return true;
    default: {
        bool handled = false;
        Dispatch([&handled, id] {
            if (CSplitApp* app = AfxGetApp()) handled = app->OnCmdMsg(id);
        });
        return handled;
    }
    }
}

int CSplitDlg::DoModal() {
    OnInitDialog();
    return exec();
}

SplitOutcomes CSplitDlg::SplitAtOnce(const std::vector<std::string>& paths) {
    const StopSignalCatcher catcher;
    // A signal is taken on the window's thread: the run stops at its next chunk, and the box
    // that waits for an answer goes, as if the user had said no.
    QTimer signalWatch;
    connect(&signalWatch, &QTimer::timeout, this, [this] {
        if (CaughtStopSignal() == 0) return;
        if (m_splitting) RequestStop();
        m_stopRequested = true;
        for (QDialog* box : {m_openBox.data(), m_openQuestion.data()})
            if (box != nullptr) box->done(QMessageBox::No);
    });
    signalWatch.start(50);

    OnInitDialog();
    CentreOnScreen(*this);
    std::vector<std::string> full;
    for (const std::string& path : paths) full.push_back(crt::FullPath(path, job.startDir));
    int listed = 0;
    Dispatch([this, &full, &listed] { listed = ListFiles(full); });
    bool failed = true;
    m_runOutcomes.clear();
    if (listed != 0) {
        Dispatch([this, &failed] {
            OnGo();
            failed = false;
        });
    } else {
        failed = false;
        messages::Warn(*this, messages::Tr(messages::kNothingToSplit));
    }

    // A failure outside the run (the window's own) ends it as a file's would.
    if (failed && RunEnd(m_runOutcomes) == nullptr) m_runOutcomes.push_back({{}, SplitResult::failed, nullptr});
    return m_runOutcomes;
}

void CSplitDlg::JoinAtOnce(const std::string& path) {
    // No settings file is read or written: the join needs no divide size.
    setWindowIcon(appIcon);
    job.startDir = crt::_getcwd();
    CentreOnScreen(*this);
    progressDialog->SetJoining();
    m_joining = true;
    const JoinRequest request{crt::FullPath(path, job.startDir), ""};
    Dispatch([this, &request] {
        RunOnWorker([this, &request](SplitProgress& progress) { m_joinOutcome = JoinFile(request, *this, &progress); });
    });
}

void CSplitDlg::OnInitDialog() {
    setWindowIcon(appIcon);
    job.startDir = crt::_getcwd();
    setAcceptDrops(true);
    goButton->AutoLoad();
    ShowGoButton(false);
    // Last: the settings file lives in the start directory captured above.
    // A file that cannot be read or made leaves the default, and its failure is reported.
    Dispatch([this] {
        job.divSize = kDefaultDivSize;
        if (job.noSettingsFile) messages::Warn(*this, messages::Tr(messages::kNoSettingsFile));
        job.divSize = LoadDivSize({job.startDir, job.settingsDir, job.noSettingsFile});
    });
}

void CSplitDlg::ShowGoButton(bool show) {
    if (!show) {
        // A hidden button that kept the focus would still take Space (and run the last list
        // again): the keys go to the window instead. Asked while the window is not active
        // (a progress box has just gone), hasFocus() says no, yet the window would give the
        // focus back to the button once active again: so the focus is cleared whenever the
        // button is the window's focus widget.
        if (focusWidget() == goButton) goButton->clearFocus();
        goButton->hide();
        goPicture->show();
    } else {
        goButton->show();
        goPicture->hide();
    }
}

void CSplitDlg::OnGo() {
    if (m_splitting) return;  // a click or key that reached Go while its own run goes on
    RunSplit();
    ShowGoButton(false);
}

void CSplitDlg::OnPaint() {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const QSize iconSize(32, 32);
    painter.drawPixmap(IconPosition(size(), iconSize), appIcon.pixmap(iconSize, devicePixelRatioF()));
}

void CSplitDlg::OnClose() { done(IDOK); }


void CSplitDlg::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        OnOK();
        event->accept();
        return;
    case Qt::Key_Escape:
        OnCancel();
        event->accept();
        return;
    case Qt::Key_Space:
        if (event->modifiers() == Qt::AltModifier) {
            Dispatch([this] { ShowSystemMenu(); });
            event->accept();
            return;
        }
        break;
    default:
        break;
    }
    QDialog::keyPressEvent(event);
}

void CSplitDlg::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton && m_splitting) {
        event->accept();  // no menu while a split runs: its commands would change the run
        return;
    }
    if (event->button() == Qt::RightButton) {
        const QPoint point = event->position().toPoint();
        Dispatch([this, point] { OnRButtonUp(point); });
        event->accept();
        return;
    }
    QDialog::mouseReleaseEvent(event);
}

bool CSplitDlg::TakesDrag(QDropEvent& event) const {
    // While a split runs a drop would replace the list the engine is reading. Only local files
    // are taken: a web address is no file to split, and is refused as other data is. And only
    // as a copy, whatever the drag proposed: the window never takes a file away from where it
    // is, and a source told that its file was moved may delete its original. A drag that cannot
    // be a copy (its source offers a move or a link alone) is refused.
    // A list of no items at all is a drop of nothing, which empties the file list.
    const QMimeData& data = *event.mimeData();
    const bool files = data.hasUrls() && (data.urls().isEmpty() || !DroppedLocalPaths(data).empty());
    if (m_splitting || !(event.possibleActions() & Qt::CopyAction) || !files) {
        event.ignore();
        return false;
    }
    event.setDropAction(Qt::CopyAction);
    event.accept();
    return true;
}

void CSplitDlg::dragEnterEvent(QDragEnterEvent* event) { TakesDrag(*event); }

void CSplitDlg::dragMoveEvent(QDragMoveEvent* event) { TakesDrag(*event); }

void CSplitDlg::dropEvent(QDropEvent* event) {
    const QMimeData* drop = event->mimeData();
    if (drop == nullptr || !TakesDrag(*event)) return;
    // The drop is taken once the drag has ended, as the desktop delivers dropped files: a
    // warning it shows must not hold up the program the files came from. The drag's data lives
    // only as long as the event, so the list of items is copied.
    auto items = std::make_shared<QMimeData>();
    items->setUrls(drop->urls());
    QMetaObject::invokeMethod(
        this,
        [this, items] {
            if (!m_splitting) Dispatch([this, &items] { OnDropFiles(*items); });
        },
        Qt::QueuedConnection);
}

void CSplitDlg::paintEvent(QPaintEvent* event) {
    if (!isMinimized()) {
        QDialog::paintEvent(event);
        return;
    }
    OnPaint();
}

}  // namespace vorel
