/*
 * Runs jobs from one queue on a fixed set of threads. Post appends under m_lock, and each thread
 * loops in Run, taking the front job and running it with the lock released. Finish lets the queue
 * drain before it joins, while Stop empties it and signals the jobs' token. A job that throws goes
 * through Fail, which keeps the exception for Finish to rethrow.
 */
#include "platform/Worker.h"

#include <system_error>
#include <utility>

namespace vorel {

Worker::Worker(unsigned threads, std::size_t queueLimit) : m_limit(queueLimit) {
    m_threads.reserve(threads);
    for (unsigned i = 0; i < threads; ++i) {
        try {
            if (const int refused = detail::RefusedThreadStart())
                throw std::system_error(refused, std::generic_category(), "thread start");
            m_threads.emplace_back([this] { Run(); });
        } catch (const std::system_error& failure) {
            m_startFailure = failure.code();
            break;  // the system has no thread to spare: those started do the work
        }
    }
}

Worker::~Worker() {
    // Must come before the join: idle threads wait on m_queued and do not listen to the jthread's
    // own stop token.
    Stop();
    m_threads.clear();  // joins them
}

bool Worker::Post(Job job) {
    {
        std::unique_lock guard(m_lock);
        ++m_waitingForRoom;
        m_room.wait(guard, [this] { return m_jobs.size() < m_limit || m_stopped || m_closed; });
        --m_waitingForRoom;
        // The wait also ends on a stop or a close, so both are tested again before queueing.
        if (m_threads.empty() || m_stopped || m_closed) return false;
        m_jobs.push_back(std::move(job));
    }
    m_queued.notify_one();
    return true;
}

void Worker::Finish() {
    {
        std::lock_guard guard(m_lock);
        m_closed = true;
    }
    m_queued.notify_all();
    m_room.notify_all();
    m_threads.clear();  // each ends once the queue is empty
    if (m_failure) std::rethrow_exception(m_failure);
}

void Worker::Stop() {
    // Declared outside the locked block, so that the dropped jobs and what they captured are
    // destroyed after m_lock is released.
    std::deque<Job> dropped;
    {
        std::lock_guard guard(m_lock);
        m_stopped = true;
        dropped.swap(m_jobs);
    }
    m_stop.request_stop();
    m_queued.notify_all();
    m_room.notify_all();
}

void Worker::Fail(std::exception_ptr failure) {
    {
        std::lock_guard guard(m_lock);
        if (!m_failure) m_failure = std::move(failure);
    }
    // Stop takes m_lock itself, so the block above has to release it first.
    Stop();
}

void Worker::Run() {
    const std::stop_token stop = m_stop.get_token();
    for (;;) {
        Job job;
        bool roomWanted = false;
        {
            std::unique_lock guard(m_lock);
            m_queued.wait(guard, [this] { return !m_jobs.empty() || m_closed || m_stopped; });
            // A closed worker goes on while jobs remain; a stopped one leaves at once.
            if (m_stopped || m_jobs.empty()) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
            roomWanted = m_waitingForRoom > 0;
        }
        if (roomWanted) m_room.notify_one();
        try {
            job(stop);
        } catch (...) {
            Fail(std::current_exception());
            return;
        }
    }
}

}  // namespace vorel
