#include "app/run/RunControl.h"

#include <exception>
#include <memory>
#include <system_error>

#include "platform/StopSignals.h"
#include "platform/Worker.h"
#include "split/Messages.h"
#include "split/SourceCopy.h"

namespace vorel::run {

namespace {

std::string FileNameOf(const std::string& path) {
#ifdef _WIN32
    const auto slash = path.find_last_of("\\/");
#else
    const auto slash = path.find_last_of('/');
#endif
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// The engine's side of the window's progress: on the worker thread, it posts every report to
// the window's thread and answers the stop question from the control's flag.
class RunControl::Progress : public SplitProgress {
public:
    explicit Progress(RunControl& control) : m_control(control) {}

    void FileStarted(int index, int count, const std::string& path, std::uint64_t) override {
        RunControl& control = m_control;
        const std::string name = FileNameOf(path);
        control.m_thread.Post([&control, index, count, name] {
            control.m_fileIndex = index;
            control.m_view.FileStarted(index, count, name);
            if (control.m_stopRequested) control.m_view.Stopping();
        });
    }
    void BytesDone(std::uint64_t done, std::uint64_t size) override {
        RunControl& control = m_control;
        control.m_thread.Post([&control, done, size] { control.m_view.BytesDone(done, size); });
    }
    void Finishing() override {
        RunControl& control = m_control;
        control.m_thread.Post([&control] { control.m_view.Finishing(); });
    }
    bool StopRequested() override { return m_control.m_stopRequested.load() || CaughtStopSignal() != 0; }

private:
    RunControl& m_control;
};

void RunControl::Run(const std::function<void(SplitProgress&)>& work) {
    // The thread comes first: where the system cannot start one, nothing of the run begins.
    Worker worker(1);
    if (worker.Threads() == 0) throw std::system_error(worker.StartFailure());
    m_running = true;
    m_workEnded = false;
    m_closeWhenStopped = false;
    m_stopRequested = false;
    m_fileIndex = -1;
    Progress progress(*this);

    std::exception_ptr failure;
    bool ended = false;  // on the window's thread, once every report before it was shown
    const bool posted = worker.Post([this, &work, &progress, &failure, &ended](std::stop_token) {
        try {
            work(progress);
        } catch (const SplitStopped&) {
            // The stop the user asked for: the engine removed what it had made of that file.
        } catch (...) {
            failure = std::current_exception();
        }
        m_thread.Post([this, &ended] {
            m_workEnded = true;
            m_view.WorkEnded();
            ended = true;
        });
    });
    if (posted) m_thread.RunEventsUntil([&ended] { return ended; });
    else failure = std::make_exception_ptr(std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again)));
    worker.Finish();
    m_running = false;
    if (failure) std::rethrow_exception(failure);
}

Answer RunControl::Show(const std::function<Answer()>& show) {
    if (m_thread.IsWindowThread()) return show();
    // Asked by the worker: the window's thread shows the box, the worker waits for its answer.
    struct Reply {
        Answer answer = Answer::ok;
        bool given = false;
    };
    auto reply = std::make_shared<Reply>();
    m_thread.Post([this, reply, show] {
        const Answer answer = show();
        std::lock_guard lock(m_lock);
        reply->answer = answer;
        reply->given = true;
        m_changed.notify_all();
    });
    std::unique_lock lock(m_lock);
    m_changed.wait(lock, [&] { return reply->given; });
    return reply->answer;
}

void RunControl::RequestStop() {
    if (!m_running) return;
    m_stopRequested = true;
    m_view.Stopping();
}

bool RunControl::MayClose(const std::function<Answer(const char*)>& ask) {
    if (!m_running) return true;
    if (m_closeWhenStopped) return false;  // already leaving once the run has stopped
    const Answer answer = ask(messages::Tr(messages::kStopQuestion));
    if (answer != Answer::yes) return false;
    if (!m_running) return true;  // the run ended while the question was open
    m_closeWhenStopped = true;
    RequestStop();
    return false;
}

void RunControl::ProgressClosed(bool joining, const std::function<Answer(const char*)>& ask) {
    if (!m_running || m_workEnded || m_stopRequested) return;
    const Answer answer =
        ask(joining ? messages::Tr(messages::kStopJoinQuestion) : messages::Tr(messages::kStopSplitQuestion));
    if (answer == Answer::yes && m_running && !m_workEnded) RequestStop();
}

std::string RunControl::StoppedReport(const SplitOutcomes& outcomes, int listed) const {
    const SplitOutcome* end = RunEnd(outcomes);
    if (end == nullptr || end->result != SplitResult::stopped || m_closeWhenStopped) return {};
    return messages::SplitStoppedReport(end->source.empty() ? std::string() : FileNameOf(end->source),
                                        listed - m_fileIndex - 1);
}

}  // namespace vorel::run
