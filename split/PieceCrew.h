#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <stop_token>
#include <vector>

#include "platform/File.h"
#include "platform/Worker.h"

namespace vorel {

// Copies pieces of a source inside the system on a few threads, several pieces at once, each into
// a file of its own. One copy into one file cannot go faster with more threads (the file system
// writes a file one writer at a time); copies into different files can. The caller's thread opens
// and closes the files and decides what a failure means; a crew thread copies, and where the
// pieces must be on the disk, writes its piece back as it goes, so that the disk's time is spent
// beside the other copies.
//
// The copies run as a Worker's jobs; the caller hears of each one's end at once, and of nothing
// else, so that the next piece starts as soon as a thread is free.
class PieceCrew {
public:
    // One piece's copy. The caller fills index to size and the open file, and keeps the copy until
    // it has ended.
    struct Copy {
        int index = 0;
        std::unique_ptr<CFile> file = std::make_unique<CFile>();  // the new piece, open for writing at its start
        std::uint64_t offset = 0;   // the piece's first byte in the source
        std::uint64_t size = 0;
        std::atomic<std::uint64_t> done{0};     // bytes copied so far
        std::atomic<std::uint64_t> settled{0};  // bytes of those on the disk
        std::atomic<bool> halt{false};       // set: the copy ends at its next chunk, incomplete
        // Once the copy has ended: whether the system stopped copying before the piece was
        // complete (it cannot copy between these files, or the source ends early: the caller
        // copies the rest through a buffer, which tells the two apart), and its failure.
        bool systemGaveUp = false;
        std::exception_ptr failure;
    };

    // threads: how many copies run at once. source stays open until the crew is destroyed.
    // Durability::synced: each piece is written back as it goes, and the writeback of its end
    // started when its copy ends; the caller syncs it.
    PieceCrew(CFile& source, unsigned threads, Durability durability);
    // Halts every copy still running at its next chunk, and waits for the threads; a copy not
    // taken by a thread by then is never begun.
    ~PieceCrew();
    PieceCrew(const PieceCrew&) = delete;
    PieceCrew& operator=(const PieceCrew&) = delete;

    // Queues copy; the first thread free takes it, in the order queued.
    void Start(Copy& copy);
    // Copies started and not yet handed back by TakeEnded.
    std::size_t Busy() const { return m_busy; }
    // Waits until some started copy has ended, or for at most timeout, and hands back the copies
    // that ended since the last call, in no particular order.
    std::vector<Copy*> TakeEnded(std::chrono::milliseconds timeout);

    // How many threads a crew has here: 0 where this process may use a single processor (nothing
    // is gained there), otherwise one a processor it may use, up to 6 (more gained nothing on a
    // fast disk).
    static unsigned ThreadsHere();
    // How many threads could be started: fewer than asked for where the system had no more, and
    // then 0 leaves every copy to the caller.
    unsigned Threads() const { return m_worker.Threads(); }

private:
    void Run(Copy& copy, const std::stop_token& stop);
    void CopyPiece(Copy& copy, const std::stop_token& stop);

    CFile& m_source;
    Durability m_durability;
    std::mutex m_lock;
    std::condition_variable m_ended;
    std::vector<Copy*> m_endedCopies;  // under m_lock
    // Touched by the caller's thread only: every copy started, and how many are not handed back.
    std::vector<Copy*> m_started;
    std::size_t m_busy = 0;
    Worker m_worker;  // last: its threads end before what their copies use goes
};

}  // namespace vorel
