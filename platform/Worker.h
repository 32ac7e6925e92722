#pragma once
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <limits>
#include <mutex>
#include <stop_token>
#include <system_error>
#include <thread>
#include <vector>

namespace vorel {

// A few threads and the one queue they take their jobs from: each job runs on the first thread
// free, in the order queued. A job hears a stop through its stop_token: the worker's end, Stop,
// or a job that failed. A thread the system cannot start (std::system_error from its
// constructor) is never fatal: the worker runs with those that started, Threads() says how many,
// and with none the caller does the work itself or reports that it cannot.
class Worker {
public:
    using Job = std::function<void(std::stop_token)>;
    static constexpr std::size_t kUnlimited = std::numeric_limits<std::size_t>::max();

    // Starts up to threads threads. Post waits while queueLimit jobs wait to be taken.
    explicit Worker(unsigned threads, std::size_t queueLimit = kUnlimited);
    // Stops, and waits for the threads: a job under way hears the stop, the jobs still queued
    // are dropped unrun.
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    unsigned Threads() const { return static_cast<unsigned>(m_threads.size()); }
    // Why a thread did not start, where one did not; empty otherwise.
    std::error_code StartFailure() const { return m_startFailure; }

    // Queues job, first waiting for room in the queue. False, and the job dropped unrun, where
    // no thread runs jobs: none started, or the worker has stopped or finished.
    bool Post(Job job);

    // Waits until every job queued has run, and ends the threads. Rethrows the first exception
    // a job let out (a job that fails stops the worker: the jobs after it are dropped).
    void Finish();

    // Asks the jobs under way to stop at their next step, and drops those queued.
    void Stop();

private:
    void Run();
    void Fail(std::exception_ptr failure);

    std::size_t m_limit;
    std::error_code m_startFailure;
    // Plain condition variables, with the stop told under m_lock: a wait that also listened to
    // a stop_token would register with the stop on every wait, and a condition_variable_any
    // locks a mutex of its own on every notify, which the threads then queue on. Either cost
    // the crew of copies a switch of threads on most of its pieces.
    std::mutex m_lock;
    std::condition_variable m_queued;  // a job came, the queue closed, or the worker stopped
    std::condition_variable m_room;    // a job was taken, or the worker stopped or closed
    std::deque<Job> m_jobs;
    std::size_t m_waitingForRoom = 0;  // Posts waiting on m_room
    bool m_closed = false;   // Finish: no more jobs come, the threads end once the queue is empty
    bool m_stopped = false;
    std::exception_ptr m_failure;
    std::stop_source m_stop;  // the jobs' stop
    std::vector<std::jthread> m_threads;  // last: they end before the rest goes
};

namespace detail {
// Asked before each thread is started: 0, or the error number its start fails with, as the
// system's would. Only the tests' stand-in for the system calls ever refuses.
int RefusedThreadStart();
}  // namespace detail

}  // namespace vorel
