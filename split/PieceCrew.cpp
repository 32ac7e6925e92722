#include "split/PieceCrew.h"

#include <algorithm>
#include <optional>
#include <system_error>

#include "platform/Processors.h"
#include "platform/Worker.h"

#include "split/KernelCopyPace.h"
#include "split/WriteBehind.h"

namespace vorel {

unsigned PieceCrew::ThreadsHere() {
    const unsigned processors = UsableProcessors();
    return processors > 1 ? std::min(processors, 6u) : 0u;
}

PieceCrew::PieceCrew(CFile& source, unsigned threads, Durability durability)
    : m_source(source), m_durability(durability) {
    m_threads.reserve(threads);  // no allocation between two starts: a thread never goes unjoined
    for (unsigned i = 0; i < threads; ++i) {
        try {
            if (const int refused = detail::RefusedThreadStart())
                throw std::system_error(refused, std::generic_category(), "thread start");
            m_threads.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            break;  // the system has no thread to spare: fewer copies run at once
        }
    }
}

PieceCrew::~PieceCrew() {
    for (Copy* copy : m_started) copy->halt = true;
    {
        std::lock_guard guard(m_lock);
        m_closing = true;
    }
    m_queued.notify_all();
    for (std::thread& thread : m_threads) thread.join();
}

void PieceCrew::Start(Copy& copy) {
    {
        std::lock_guard guard(m_lock);
        m_queue.push_back(&copy);
    }
    m_started.push_back(&copy);
    ++m_busy;
    m_queued.notify_one();
}

std::vector<PieceCrew::Copy*> PieceCrew::TakeEnded(std::chrono::milliseconds timeout) {
    std::unique_lock guard(m_lock);
    m_ended.wait_for(guard, timeout, [&] { return !m_endedCopies.empty(); });
    std::vector<Copy*> ended;
    ended.swap(m_endedCopies);
    m_busy -= ended.size();
    return ended;
}

void PieceCrew::Work() {
    for (;;) {
        Copy* copy = nullptr;
        {
            std::unique_lock guard(m_lock);
            m_queued.wait(guard, [&] { return !m_queue.empty() || m_closing; });
            if (m_queue.empty()) return;
            copy = m_queue.front();
            m_queue.pop_front();
        }
        try {
            CopyPiece(*copy);
        } catch (...) {
            copy->failure = std::current_exception();
        }
        {
            std::lock_guard guard(m_lock);
            m_endedCopies.push_back(copy);
        }
        m_ended.notify_one();
    }
}

// In bounded chunks, as the single copy does, so that a halt is heard soon.
void PieceCrew::CopyPiece(Copy& copy) {
    WriteBehind behind(*copy.file, m_durability);
    std::uint64_t done = 0;
    KernelCopyPace pace;
    while (done < copy.size && !copy.halt) {
        const std::uint64_t want = std::min<std::uint64_t>(copy.size - done, pace.Next());
        const auto start = std::chrono::steady_clock::now();
        const std::optional<std::uint64_t> copied = m_source.CopyRangeTo(*copy.file, copy.offset + done, want);
        pace.Took(copied.value_or(0), std::chrono::steady_clock::now() - start);
        if (!copied || *copied == 0) {
            copy.systemGaveUp = true;
            return;
        }
        done += *copied;
        copy.done = done;
        behind.Wrote(done);
        copy.settled = behind.Settled();
    }
    if (done < copy.size) return;  // halted
    behind.Settle();
    copy.settled = behind.Settled();
}

}  // namespace vorel
