/*
 * Runs piece copies as jobs of a Worker and gives them back to the calling thread through a list
 * that m_lock guards. Start queues a copy, Run carries it out on a crew thread and appends it to
 * the list, and TakeEnded empties the list. Failures travel inside the copy, so nothing is thrown
 * across threads.
 */
#include "split/PieceCrew.h"

#include <algorithm>
#include <optional>

#include "platform/Processors.h"

#include "split/KernelCopyPace.h"
#include "split/WriteBehind.h"

namespace vorel {

// One processor gives 0, four give 4, sixteen give 6.
unsigned PieceCrew::ThreadsHere() {
    const unsigned processors = UsableProcessors();
    return processors > 1 ? std::min(processors, 6u) : 0u;
}

PieceCrew::PieceCrew(CFile& source, unsigned threads, Durability durability)
    : m_source(source), m_durability(durability), m_worker(threads) {}

PieceCrew::~PieceCrew() {
    for (Copy* copy : m_started) copy->halt = true;
    m_worker.Stop();
}

void PieceCrew::Start(Copy& copy) {
    m_started.push_back(&copy);
    ++m_busy;
    if (m_worker.Post([this, &copy](std::stop_token stop) { Run(copy, stop); })) return;
    // No thread takes it (none could start): the caller copies it all through its buffer.
    copy.systemGaveUp = true;
    // No notify is needed here: TakeEnded, on this same thread, tests the list before it sleeps.
    std::lock_guard guard(m_lock);
    m_endedCopies.push_back(&copy);
}

std::vector<PieceCrew::Copy*> PieceCrew::TakeEnded(std::chrono::milliseconds timeout) {
    std::unique_lock guard(m_lock);
    m_ended.wait_for(guard, timeout, [&] { return !m_endedCopies.empty(); });
    std::vector<Copy*> ended;
    // After a timeout the list is still empty, so the caller gets an empty vector and m_busy stays
    // as it was.
    ended.swap(m_endedCopies);
    m_busy -= ended.size();
    return ended;
}

void PieceCrew::Run(Copy& copy, const std::stop_token& stop) {
    try {
        CopyPiece(copy, stop);
    } catch (...) {
        copy.failure = std::current_exception();
    }
    {
        // Taking the lock also publishes failure and systemGaveUp, which are not atomic: the
        // caller reads them after TakeEnded has held the same lock.
        std::lock_guard guard(m_lock);
        m_endedCopies.push_back(&copy);
    }
    m_ended.notify_one();
}

// In bounded chunks, as the single copy does, so that a halt is heard soon.
void PieceCrew::CopyPiece(Copy& copy, const std::stop_token& stop) {
    WriteBehind behind(*copy.file, m_durability);
    std::uint64_t done = 0;
    KernelCopyPace pace;
    while (done < copy.size && !copy.halt && !stop.stop_requested()) {
        const std::uint64_t want = std::min<std::uint64_t>(copy.size - done, pace.Next());
        const auto start = std::chrono::steady_clock::now();
        const std::optional<std::uint64_t> copied = m_source.CopyRangeTo(*copy.file, copy.offset + done, want);
        pace.Took(copied.value_or(0), std::chrono::steady_clock::now() - start);
        // copy.done keeps what was copied up to here, so the caller knows where the rest begins.
        if (!copied || *copied == 0) {
            copy.systemGaveUp = true;
            return;
        }
        done += *copied;
        copy.done = done;
        behind.Wrote(done);
        copy.settled = behind.Settled();
    }
    // Halted: a piece whose removal follows need not reach the disk first.
    if (done < copy.size || copy.halt || stop.stop_requested()) return;
    behind.Settle();
    copy.settled = behind.Settled();
}

}  // namespace vorel
