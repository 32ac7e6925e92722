#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/Digest.h"
#include "platform/File.h"

namespace vorel {

// Hashes ranges of open files on worker threads, beside whatever the caller does meanwhile (the
// copy). The files are read with CFile::ReadAt, so the caller may go on using them.
class RangeHasher {
public:
    enum class Mode {
        eachRange,   // one digest per range, the ranges spread over several threads
        allInOrder,  // one digest of every range in the order added, on one thread
    };
    enum class Algorithm { sha256, crc32 };
    // Where the hashing runs: on worker threads while the caller goes on, or on the caller's
    // thread in Finish (for little to hash, where starting threads costs more than it gains).
    enum class Where { besideTheCaller, onTheCaller };

    // Where a worker thread cannot be started, the hashing runs with those that could, or on the
    // caller's thread in Finish.
    // readers: for allInOrder beside the caller, threads that read the ranges ahead of the one
    // that hashes them, a few chunks at once, so that a file that must come from the disk (a
    // cloned one) comes at the disk's pace rather than one read at a time; 0 for none.
    // eachToo: for allInOrder and sha256, also one digest per range (a range ends with the Add
    // that says so), from the same reads; with readers on a thread of its own.
    RangeHasher(Mode mode, Algorithm algorithm, Where where = Where::besideTheCaller, unsigned readers = 0,
                bool eachToo = false);
    // Stops the workers at their next chunk and waits for them.
    ~RangeHasher();
    RangeHasher(const RangeHasher&) = delete;
    RangeHasher& operator=(const RangeHasher&) = delete;

    // Queues size bytes of file from offset. The file must stay open until Finish returns or
    // the hasher is destroyed. Beside the caller, waits while many ranges are queued, so that
    // the caller, which may open a file for each range, keeps few open.
    // endsRange: for eachToo, whether this range is the last part of one that gets a digest.
    void Add(std::shared_ptr<const CFile> file, std::uint64_t offset, std::uint64_t size,
             bool endsRange = true);

    struct Results {
        std::vector<Sha256Digest> sha256;  // eachRange: one per range in the order added;
        std::vector<std::uint32_t> crc32;  // allInOrder: one
        std::vector<Sha256Digest> ranges;  // allInOrder with eachToo: one per range
    };
    // Waits for every queued range. Rethrows the first failure of a worker (a CFileException
    // of a read, or a range that ended early: endOfFile naming the file).
    Results Finish();

    // How many threads hash the ranges of Mode::eachRange beside the caller here: one fewer
    // than the processors this process may use (the copy keeps one), from 1 to 4.
    static unsigned WorkersHere();

private:
    struct Task {
        std::size_t index;
        std::shared_ptr<const CFile> file;
        std::uint64_t offset;
        std::uint64_t size;
        bool endsRange = true;
    };
    // A piece of a range read ahead: claimed by a reader, then ready to hash.
    struct Chunk {
        std::shared_ptr<const CFile> file;
        std::uint64_t offset;
        std::uint32_t size;
        bool endsRange = false;
        bool claimed = false;
        bool ready = false;
        std::vector<char> bytes;
    };
    struct ReadBytes {
        std::shared_ptr<const std::vector<char>> bytes;
        bool endsRange;
    };
    void Work();
    void Hash(const Task& task, Sha256& sha, std::uint32_t& crc, std::vector<char>& buffer, Sha256* rangeSha);
    bool StartReadAhead(unsigned readers);
    void ReadAhead();
    void HashReadChunks();
    void HashEachRange();
    void Fail();

    Mode m_mode;
    Algorithm m_algorithm;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Task> m_queue;
    std::size_t m_added = 0;
    bool m_closed = false;
    std::atomic<bool> m_stop{false};
    std::exception_ptr m_failure;
    Results m_results;
    std::vector<std::thread> m_workers;
    // eachToo: the ranges' digests are wanted. With read-ahead: the chunks in order (the front one
    // hashed next), how many at the front a reader has claimed, and what the in-order thread has
    // hashed, for the thread of the ranges' digests.
    bool m_eachToo = false;
    bool m_readAhead = false;
    std::deque<Chunk> m_chunks;
    std::size_t m_claimed = 0;
    std::deque<ReadBytes> m_forEach;
    bool m_inOrderDone = false;
    // allInOrder: the running state, used by the one worker only.
    std::unique_ptr<Sha256> m_wholeSha;
    std::uint32_t m_wholeCrc = 0;
};

}  // namespace vorel
