#pragma once
#include <array>
#include <cstdint>
#include <deque>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include "platform/Digest.h"
#include "platform/File.h"
#include "platform/Sha256Pair.h"
#include "platform/Worker.h"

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
    // that says so), from the same reads: on the hashing thread, both streams in one loop, where
    // a Sha256Pair of engine pairs interleaves them; else as a second Sha256, with readers on a
    // thread of its own.
    // aheadChunk: the size of the chunks the readers read; kMaxAhead of them wait at most.
    RangeHasher(Mode mode, Algorithm algorithm, Where where = Where::besideTheCaller, unsigned readers = 0,
                bool eachToo = false, std::uint32_t aheadChunk = kAheadChunk,
                Sha256Pair::Engine pairs = Sha256Pair::Engine::fastest);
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

    // The read-ahead's chunks unless the constructor is given others: large enough that a file
    // coming from the disk comes in long reads.
    static constexpr std::uint32_t kAheadChunk = 2 << 20;

private:
    static constexpr std::size_t kMaxAhead = 16;  // chunks read ahead and waiting to be hashed, at most

    struct Task {
        std::shared_ptr<const CFile> file;
        std::uint64_t offset;
        std::uint64_t size;
        bool endsRange = true;
    };
    // What the read-ahead hands on: the bytes a reader read, and whether they end a range.
    struct ReadBytes {
        std::shared_ptr<const char[]> bytes;
        std::uint32_t size = 0;
        bool endsRange = false;
    };
    // The read-ahead's chunk buffers, each back here once its bytes are hashed, so that a split
    // reuses a few rather than asking the system for new memory every chunk. The first together
    // of them share one allocation, which the system gives back in one step when the hashing
    // ends (the caller waits for that before it writes the checksums); any more come one by one.
    class Buffers : public std::enable_shared_from_this<Buffers> {
    public:
        Buffers(std::uint32_t size, std::size_t together) : m_size(size), m_together(together) {}
        // A buffer of the chunk size, given back when the last holder lets go.
        std::shared_ptr<char[]> Take();

    private:
        void Give(char* bytes) noexcept;
        std::uint32_t m_size;
        std::size_t m_together;
        std::mutex m_lock;
        std::unique_ptr<char[]> m_block;  // made at the first Take
        std::size_t m_blockTaken = 0;     // buffers handed out of it, in order
        std::vector<std::unique_ptr<char[]>> m_more;  // beyond the block
        // Given back, in the block or in m_more; room for all of them is kept, so that a buffer
        // given back never needs memory.
        std::vector<char*> m_free;
    };

    bool StartReadAhead(unsigned readers);
    void AddReadAhead(const std::shared_ptr<const CFile>& file, std::uint64_t offset, std::uint64_t size,
                      bool endsRange);
    void PostChunk(const std::shared_ptr<const CFile>& file, std::uint64_t offset, std::uint32_t size,
                   bool endsRange);
    // Hashes task in order with the ranges before it (allInOrder).
    void HashInOrder(const Task& task, char* buffer, const std::stop_token& stop);
    void HashRead(const ReadBytes& read);
    void AddToRange(const ReadBytes& read);
    // size bytes of file from offset, through buffer (kChunk bytes), into sha, crc, rangeSha and
    // pair, those given.
    void Hash(const Task& task, Sha256* sha, std::uint32_t* crc, Sha256* rangeSha, Sha256Pair* pair, char* buffer,
              const std::stop_token& stop) const;

    Mode m_mode;
    Algorithm m_algorithm;
    std::uint32_t m_aheadChunk;
    bool m_eachToo = false;  // the ranges' digests are wanted beside the whole one
    // eachRange: one digest per range in the order added, each filled by the job that hashes
    // its range (a deque keeps its elements in place while more are added).
    std::deque<Sha256Digest> m_eachSha;
    std::deque<std::uint32_t> m_eachCrc;
    // allInOrder: the running state, used by one thread at a time.
    std::unique_ptr<Sha256> m_wholeSha;
    std::uint32_t m_wholeCrc = 0;
    std::unique_ptr<Sha256> m_rangeSha;  // eachToo: the range under way
    // eachToo where the pair interleaves: the whole and the range under way, instead of the two.
    std::unique_ptr<Sha256Pair> m_pair;
    std::vector<Sha256Digest> m_ranges;  // eachToo: the ranges ended so far
    // Where no thread hashes: the ranges, for Finish.
    std::vector<Task> m_onTheCaller;
    // The read-ahead: a chunk is read only once the one kMaxAhead places before it is hashed
    // (the last kMaxAhead chunks' "hashed" here, by position), so that few wait in memory.
    std::array<std::shared_future<void>, kMaxAhead> m_hashedBefore;
    std::uint64_t m_chunksAdded = 0;
    std::shared_ptr<Buffers> m_buffers;  // with the read-ahead
    // The threads, each with its queue: those that hash (eachRange: several, one range a job;
    // allInOrder: one, in order: ranges, or with the read-ahead, the chunks its readers read),
    // the readers, and for eachToo with the read-ahead, the one that hashes each range from the
    // same bytes. Last: they end before what their jobs use goes.
    std::optional<Worker> m_readers;
    std::optional<Worker> m_eachRange;
    std::optional<Worker> m_hashing;
};

}  // namespace vorel
