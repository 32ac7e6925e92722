#include "split/PieceCrew.h"

#include <algorithm>
#include <chrono>
#include <optional>

#include "platform/Processors.h"

#include "split/KernelCopyPace.h"
#include "split/WriteBehind.h"

namespace vorel {

unsigned PieceCrew::ThreadsHere() {
    const unsigned processors = UsableProcessors();
    return processors > 1 ? std::min(processors, 6u) : 0u;
}

PieceCrew::PieceCrew(CFile& source, unsigned threads, Durability durability)
    : m_source(source), m_durability(durability), m_worker(threads) {}

void PieceCrew::Start(Copy& copy) {
    m_busy.push_back(&copy);
    const bool queued = m_worker.Post([this, &copy](std::stop_token stop) {
        try {
            CopyPiece(copy, stop);
        } catch (...) {
            copy.failure = std::current_exception();
        }
        copy.ended = true;
        Tell();
    });
    if (queued) return;
    // No thread takes it: the caller copies it all through its buffer.
    copy.systemGaveUp = true;
    copy.ended = true;
    Tell();
}

std::vector<PieceCrew::Copy*> PieceCrew::TakeEnded() {
    m_news.wait(m_newsSeen);
    m_newsSeen = m_news.load();
    std::vector<Copy*> ended;
    std::erase_if(m_busy, [&ended](Copy* copy) {
        if (!copy->ended) return false;
        ended.push_back(copy);
        return true;
    });
    return ended;
}

void PieceCrew::Tell() {
    ++m_news;
    m_news.notify_one();
}

// In bounded chunks, as the single copy does, so that a halt is heard soon.
void PieceCrew::CopyPiece(Copy& copy, std::stop_token stop) {
    WriteBehind behind(*copy.file, m_durability);
    std::uint64_t done = 0;
    KernelCopyPace pace;
    while (done < copy.size && !copy.halt && !stop.stop_requested()) {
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
        Tell();
    }
    if (done < copy.size) return;  // halted
    behind.Settle();
    copy.settled = behind.Settled();
}

}  // namespace vorel
