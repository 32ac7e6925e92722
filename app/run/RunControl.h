#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

#include "platform/MessageService.h"
#include "split/Progress.h"
#include "split/SplitOutcome.h"

// The rules of a run that every window follows, whatever draws it: the engine works on a thread
// of its own while the window goes on taking its events; its boxes and its progress are handed
// to the window's thread; drops, the popup and Go are refused meanwhile; a stop or a close is
// asked about first.
namespace vorel::run {

// What a run needs of the window's thread.
class WindowThread {
public:
    // Runs task on the window's thread as soon as it takes its events; called from any thread.
    virtual void Post(std::function<void()> task) = 0;
    // On the window's thread: takes the window's events (posted tasks among them) until done()
    // holds, asked after each event.
    virtual void RunEventsUntil(const std::function<bool()>& done) = 0;
    virtual bool IsWindowThread() const = 0;

protected:
    ~WindowThread() = default;
};

// What the window shows of a run; every call comes on the window's thread.
class RunView {
public:
    // A file's copy begins: index 0 to count - 1, name without its folder.
    virtual void FileStarted(int /*index*/, int /*count*/, const std::string& /*name*/) {}
    virtual void BytesDone(std::uint64_t /*done*/, std::uint64_t /*size*/) {}
    // Copied; its checksum file and script are being written.
    virtual void Finishing() {}
    // A stop was asked for: the progress says the run is stopping.
    virtual void Stopping() {}
    // The worker has ended: a question about the run that is still open asks nothing any more
    // and goes (answered No).
    virtual void WorkEnded() {}

protected:
    ~RunView() = default;
};

class RunControl {
public:
    RunControl(WindowThread& thread, RunView& view) : m_thread(thread), m_view(view) {}
    RunControl(const RunControl&) = delete;
    RunControl& operator=(const RunControl&) = delete;

    // While a run goes: the window refuses drops, its popup and Go.
    bool Busy() const { return m_running; }
    // Runs work on a worker thread, with a progress whose reports reach the view, while the
    // window takes its events; returns once the worker has ended and every report is shown.
    // A stop the user asked for ends it quietly; any other failure is thrown again here. Where
    // no thread can be started, nothing runs and the failure is thrown.
    void Run(const std::function<void(SplitProgress&)>& work);
    // A box: shown by show on the window's thread. Asked by the worker, the worker waits for
    // the answer.
    Answer Show(const std::function<Answer()>& show);
    // Asks the run to stop at its next chunk.
    void RequestStop();
    bool StopRequested() const { return m_stopRequested.load(); }
    // The worker of the current run has ended (its last reports may still be on their way).
    bool WorkerEnded() const { return m_workEnded; }
    // The window's close asked for: true when it may close now. While a run goes, ask shows the
    // question (Yes/No); on Yes the run stops and CloseWhenStopped() holds, and the window
    // closes once Run has returned.
    bool MayClose(const std::function<Answer(const char* question)>& ask);
    bool CloseWhenStopped() const { return m_closeWhenStopped; }
    // The progress box closed by the user (Escape, its close box): on Yes to the question the
    // run stops; No lets it go on.
    void ProgressClosed(bool joining, const std::function<Answer(const char* question)>& ask);
    // Of the last run: the file whose copy began last (-1 before the first) and the listed count.
    int FileIndex() const { return m_fileIndex; }

    // The report after a split run that a stop ended (nothing when it was not stopped, or
    // when a close asked for the stop): the file stopped and how many were not split.
    std::string StoppedReport(const SplitOutcomes& outcomes, int listed) const;

private:
    class Progress;
    WindowThread& m_thread;
    RunView& m_view;
    bool m_running = false;
    bool m_workEnded = false;
    bool m_closeWhenStopped = false;
    int m_fileIndex = -1;
    std::atomic<bool> m_stopRequested{false};
    std::mutex m_lock;
    std::condition_variable m_changed;
};

}  // namespace vorel::run
