// The split run of the main window: the engine works on a thread of its own, so that the window
// keeps painting, moving and answering while a file is copied to slow media. Every box the
// engine asks for, and every progress report, is handed to the window's thread.
#include <QCloseEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <QTimer>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <optional>
#include <system_error>
#include <utility>

#include "app/LauncherEntry.h"
#include "app/MessageBoxes.h"
#include "app/SplitDlg.h"
#include "app/SplitProgressDlg.h"
#include "platform/StopSignals.h"
#include "platform/Digest.h"
#include "platform/Language.h"
#include "platform/Worker.h"
#include "split/Messages.h"

namespace vorel {

// The engine's side of the window's progress: called on the worker thread, it posts every
// report to the window and answers the stop question from the window's flag.
class CSplitDlg::RunProgress : public SplitProgress {
public:
    explicit RunProgress(CSplitDlg& window) : m_window(window) {}

    void FileStarted(int index, int count, const std::string& path, std::uint64_t) override {
        QMetaObject::invokeMethod(
            &m_window, [this, index, count, path] { m_window.OnFileStarted(index, count, path); },
            Qt::QueuedConnection);
    }
    void BytesDone(std::uint64_t done, std::uint64_t size) override {
        QMetaObject::invokeMethod(
            &m_window, [this, done, size] { m_window.OnBytesDone(done, size); },
            Qt::QueuedConnection);
    }
    void Finishing() override {
        QMetaObject::invokeMethod(&m_window, [this] { m_window.OnFinishing(); }, Qt::QueuedConnection);
    }
    bool StopRequested() override { return m_window.m_stopRequested.load() || CaughtStopSignal() != 0; }

private:
    CSplitDlg& m_window;
};

void CSplitDlg::RunSplit() {
    m_fileIndex = -1;
    m_fileCount = 0;
    m_runOutcomes.clear();
    m_fileCount = static_cast<int>(job.fileList.size());
    RunOnWorker([this](SplitProgress& progress) {
        job.progress = &progress;
        m_runOutcomes = job.SplitFileList();
    });
    job.progress = nullptr;
    const SplitOutcome* end = RunEnd(m_runOutcomes);
    if (end == nullptr) return;
    // The failure is reported as any handler's is.
    if (end->result == SplitResult::failed) std::rethrow_exception(end->end);
    // A close that asked for the stop has ended the window: the user asked to end, not to hear
    // what was stopped.
    if (m_closeWhenStopped) return;
    const std::string name =
        end->source.empty() ? std::string() : QFileInfo(QString::fromStdString(end->source)).fileName().toStdString();
    messages::Warn(*this, messages::SplitStoppedReport(name, m_fileCount - m_fileIndex - 1));
}

namespace {

// The window whose worker runs, for the exit handler.
std::atomic<CSplitDlg*> g_workerOwner{nullptr};

}  // namespace

void CSplitDlg::ArrangeStopAtExit() {
    static std::once_flag arranged;
    std::call_once(arranged, [] {
        // Exit handlers run in the reverse order of their arrival: the hashing library arranges
        // its clean-up when it is first used, so it is used here first, and its clean-up then
        // comes after ours.
        Sha256 warmUp;
        warmUp.Finish();
        std::atexit(&CSplitDlg::StopRunAtExit);
    });
}

void CSplitDlg::StopRunAtExit() {
    CSplitDlg* window = g_workerOwner.load();
    if (window == nullptr) return;  // a plain end
    window->m_stopRequested = true;
    std::unique_lock lock(window->m_workerLock);
    window->m_leaving = true;
    window->m_workerChanged.notify_all();
    // A worker stuck in a system call (a file server that went away too) is not waited for
    // without end: the program leaves all the same, only without having cleaned up.
    window->m_workerChanged.wait_for(lock, std::chrono::seconds(60), [window] { return window->m_workerDone; });
    std::fflush(nullptr);
    // Nothing was done: the status of a run that failed. The static destructors stay unrun,
    // for the worker's thread still exists.
    std::_Exit(2);
}

void CSplitDlg::RunOnWorker(const std::function<void(SplitProgress&)>& work) {
    ArrangeStopAtExit();
    // The thread comes first: where the system cannot start one, the run fails before anything
    // of it began, and the window stays ready for the next drop.
    Worker worker(1);
    if (worker.Threads() == 0) throw std::system_error(worker.StartFailure());
    m_splitting = true;
    m_workEnded = false;
    m_closeWhenStopped = false;
    m_stopRequested = false;
    RunProgress progress(*this);

    // The window's own event loop goes on inside this one until the worker has ended; the
    // handlers refuse drops, the popup and Go meanwhile.
    QEventLoop waiting;
    std::exception_ptr failure;
    {
        std::lock_guard lock(m_workerLock);
        m_workerDone = false;
        m_leaving = false;
    }
    g_workerOwner = this;
    const bool posted = worker.Post([this, &work, &progress, &failure, &waiting](std::stop_token) {
        try {
            work(progress);
        } catch (const SplitStopped&) {
            // The stop the user asked for: the engine removed the pieces of the file it was
            // copying and wrote no script for it. Nothing to report.
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard lock(m_workerLock);
            m_workerDone = true;
        }
        m_workerChanged.notify_all();
        // Posted after every report of the run, so the loop ends once all of them are shown.
        QMetaObject::invokeMethod(
            &waiting,
            [this, &waiting] {
                OnWorkEnded();
                waiting.quit();
            },
            Qt::QueuedConnection);
    });
    if (posted) waiting.exec();
    else failure = std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)));
    worker.Finish();
    g_workerOwner = nullptr;

    m_splitting = false;
    HideProgress();
    m_launcher->Clear();
    if (m_closeWhenStopped) OnClose();
    if (failure) std::rethrow_exception(failure);
}

void CSplitDlg::RequestStop() {
    if (!m_splitting) return;
    m_stopRequested = true;
    progressDialog->ShowStopping();
    // Removing what the run made and ending its threads takes a while (seconds, for large pieces
    // on a busy disk): until the run has ended the box says that it is stopping, shown at once
    // whether it was up before (a click on its button) or not (a Yes to a question, which hid it).
    m_progressDelay->stop();
    progressDialog->show();
}

void CSplitDlg::OnFileStarted(int index, int count, const std::string& path) {
    m_fileIndex = index;
    progressDialog->ShowFile(index, count, QFileInfo(QString::fromStdString(path)).fileName());
    if (m_stopRequested) progressDialog->ShowStopping();
    // A question about the run stands alone; its No brings the box back.
    if (!m_openQuestion) m_progressDelay->start(kProgressDelayMs);
    m_launcher->SetProgress(0.0);
}

void CSplitDlg::OnFinishing() { progressDialog->ShowFinishing(); }

void CSplitDlg::OnWorkEnded() {
    m_workEnded = true;
    // A question about the run that is still open no longer asks anything.
    if (m_openQuestion) m_openQuestion->done(QMessageBox::No);
}

Answer CSplitDlg::AskAboutTheRun(const char* question) {
    const bool progressShown = progressDialog->isVisible();
    HideProgress();
    const Answer answer = ShowMessageBox(isVisible() ? this : nullptr, question, messages::Tr(messages::kWarningCaption),
                                         messages::kQuestionType, &m_openQuestion);
    m_openQuestion = nullptr;
    if (answer != Answer::yes && m_splitting && !m_workEnded) {
        // The run goes on: its box comes back as it was, or after its usual delay.
        m_progressDelay->start(progressShown ? 0 : kProgressDelayMs);
    }
    return answer;
}

void CSplitDlg::OnProgressClosed() {
    if (!m_splitting || m_workEnded || m_stopRequested) return;
    const Answer answer = AskAboutTheRun(m_joining ? messages::Tr(messages::kStopJoinQuestion) : messages::Tr(messages::kStopSplitQuestion));
    if (answer == Answer::yes && m_splitting && !m_workEnded) RequestStop();
    ShowHeldBox();
}

void CSplitDlg::ShowHeldBox() {
    if (!m_heldBox) return;
    const std::function<void()> show = std::exchange(m_heldBox, nullptr);
    show();
}

void CSplitDlg::OnBytesDone(std::uint64_t done, std::uint64_t size) {
    progressDialog->ShowBytes(done, size);
    m_launcher->SetProgress(size == 0 ? 1.0 : static_cast<double>(done) / static_cast<double>(size));
}

void CSplitDlg::HideProgress() {
    m_progressDelay->stop();
    progressDialog->hide();
}

Answer CSplitDlg::MessageBox(const std::string& text, const std::string& caption, BoxType type) {
    if (QThread::currentThread() != thread()) {
        // Asked by the worker: the box is shown by the window's thread, and the worker waits,
        // unless the program leaves first: then the box is never shown, and the answer is No.
        struct Reply {
            Answer answer = Answer::ok;
            bool given = false;
        };
        auto reply = std::make_shared<Reply>();
        QMetaObject::invokeMethod(
            this,
            [this, reply, text, caption, type] {
                auto show = [this, reply, text, caption, type] {
                    // A question that a stop has made moot is not asked: the run stops whatever
                    // its answer would be.
                    const Answer answer = IsQuestion(type) && m_stopRequested ? Answer::no : ShowBox(text, caption, type);
                    std::lock_guard lock(m_workerLock);
                    reply->answer = answer;
                    reply->given = true;
                    m_workerChanged.notify_all();
                };
                // No box of the run comes over the question whether to stop it: the run waits
                // for the answer, so that a Yes still stops it before its next step.
                if (m_openQuestion) m_heldBox = std::move(show);
                else show();
            },
            Qt::QueuedConnection);
        std::unique_lock lock(m_workerLock);
        m_workerChanged.wait(lock, [&] { return reply->given || m_leaving; });
        if (reply->given) return reply->answer;
        return IsQuestion(type) ? Answer::no : Answer::ok;
    }
    return ShowBox(text, caption, type);
}

Answer CSplitDlg::Show(const Box& box) {
    BoxType type = box.type;
    if ((box.kind == BoxKind::done || box.kind == BoxKind::succeeded) &&
        language::Current() != language::Language::japanese)
        type = ButtonsOf(type) | BoxType::iconInformation;
    return MessageBox(box.text, box.caption, type);
}

void CSplitDlg::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (!m_splitting) {
        OnClose();
        event->accept();
        return;
    }
    if (m_closeWhenStopped) return;
    const Answer answer = AskAboutTheRun(messages::Tr(messages::kStopQuestion));
    if (answer != Answer::yes) {
        ShowHeldBox();
        return;
    }
    if (!m_splitting) {
        // The run ended while the question was open.
        OnClose();
        return;
    }
    m_closeWhenStopped = true;
    RequestStop();
    ShowHeldBox();
}

}  // namespace vorel
