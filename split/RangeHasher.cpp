#include "split/RangeHasher.h"

#include <algorithm>
#include <system_error>

#include "platform/Processors.h"

namespace vorel {
namespace {

constexpr std::uint32_t kChunk = 1 << 20;
constexpr std::size_t kMaxQueued = 32;
// Read ahead: chunks of this size, at most this many read and waiting (memory), and at most
// this many queued in all (the caller then waits, as it does for kMaxQueued ranges).
constexpr std::uint32_t kAheadChunk = 2 << 20;
constexpr std::size_t kMaxAhead = 16;
constexpr std::size_t kMaxChunksQueued = 128;

}  // namespace

// A few threads: the copy keeps one processor, and hashing from the page cache saturates well
// before memory does.
unsigned RangeHasher::WorkersHere() {
    const unsigned processors = UsableProcessors();
    return std::clamp(processors > 1 ? processors - 1 : 1u, 1u, 4u);
}

RangeHasher::RangeHasher(Mode mode, Algorithm algorithm, Where where, unsigned readers, bool eachToo)
    : m_mode(mode),
      m_algorithm(algorithm),
      m_eachToo(eachToo && mode == Mode::allInOrder && algorithm == Algorithm::sha256) {
    if (m_mode == Mode::allInOrder && m_algorithm == Algorithm::sha256)
        m_wholeSha = std::make_unique<Sha256>();
    if (where == Where::onTheCaller) return;
    if (m_mode == Mode::allInOrder && readers > 0 && StartReadAhead(readers)) return;
    const unsigned count = m_mode == Mode::allInOrder ? 1 : WorkersHere();
    for (unsigned i = 0; i < count; ++i) {
        try {
            m_workers.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            break;  // the system has no thread to spare: those started do the work
        }
    }
}

// Starts the threads of the read-ahead: true when the hashing one (and the ranges' one, for
// eachToo) and at least one reader run; otherwise none is left running.
bool RangeHasher::StartReadAhead(unsigned readers) {
    m_readAhead = true;
    unsigned started = 0;
    try {
        m_workers.emplace_back([this] { HashReadChunks(); });
        if (m_eachToo) m_workers.emplace_back([this] { HashEachRange(); });
        for (; started < readers; ++started) m_workers.emplace_back([this] { ReadAhead(); });
    } catch (const std::system_error&) {
        // Those started do the work, if a reader is among them.
    }
    if (started > 0) return true;
    m_stop = true;
    {
        std::lock_guard guard(m_lock);
        m_closed = true;
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers) worker.join();
    m_workers.clear();
    m_stop = false;
    m_closed = false;
    m_inOrderDone = false;
    m_readAhead = false;
    return false;
}

RangeHasher::~RangeHasher() {
    m_stop = true;
    {
        std::lock_guard guard(m_lock);
        m_closed = true;
    }
    m_changed.notify_all();
    for (std::thread& worker : m_workers) worker.join();
}

void RangeHasher::Add(std::shared_ptr<const CFile> file, std::uint64_t offset, std::uint64_t size,
                      bool endsRange) {
    std::unique_lock guard(m_lock);
    if (m_readAhead) {
        for (std::uint64_t done = 0; done < size && !m_failure;) {
            m_changed.wait(guard, [&] { return m_chunks.size() < kMaxChunksQueued || m_failure; });
            if (m_failure) break;
            const auto part = static_cast<std::uint32_t>(std::min<std::uint64_t>(kAheadChunk, size - done));
            done += part;
            m_chunks.push_back({file, offset + done - part, part, endsRange && done == size});
            m_changed.notify_all();
        }
        if (size == 0 && endsRange && m_eachToo) m_chunks.push_back({file, offset, 0, true});
        m_changed.notify_all();
        return;  // a failure: Finish reports it
    }
    if (!m_workers.empty()) m_changed.wait(guard, [&] { return m_queue.size() < kMaxQueued || m_failure; });
    if (m_failure) return;  // Finish reports it
    const std::size_t index = m_added++;
    if (m_mode == Mode::eachRange) {
        m_results.sha256.resize(m_algorithm == Algorithm::sha256 ? m_added : 0);
        m_results.crc32.resize(m_algorithm == Algorithm::crc32 ? m_added : 0);
    }
    m_queue.push_back({index, std::move(file), offset, size, endsRange});
    guard.unlock();
    m_changed.notify_all();
}

RangeHasher::Results RangeHasher::Finish() {
    {
        std::lock_guard guard(m_lock);
        m_closed = true;
    }
    m_changed.notify_all();
    const bool onTheCaller = m_workers.empty();
    for (std::thread& worker : m_workers) worker.join();
    m_workers.clear();
    if (onTheCaller) Work();  // every range queued, the queue closed: it returns once they are hashed
    if (m_failure) std::rethrow_exception(m_failure);
    if (m_mode == Mode::allInOrder) {
        if (m_wholeSha) m_results.sha256 = {m_wholeSha->Finish()};
        else m_results.crc32 = {m_wholeCrc};
    }
    return std::move(m_results);
}

void RangeHasher::Work() {
    std::vector<char> buffer(kChunk);
    Sha256 sha;  // eachRange, and allInOrder's ranges for eachToo: one stream per range
    for (;;) {
        Task task;
        {
            std::unique_lock guard(m_lock);
            m_changed.wait(guard, [&] { return !m_queue.empty() || m_closed; });
            if (m_queue.empty() || m_stop || m_failure) return;
            task = std::move(m_queue.front());
            m_queue.pop_front();
        }
        m_changed.notify_all();
        try {
            if (m_mode == Mode::allInOrder) {
                Hash(task, *(m_wholeSha ? m_wholeSha.get() : &sha), m_wholeCrc, buffer, m_eachToo ? &sha : nullptr);
                if (m_eachToo && task.endsRange) {
                    const Sha256Digest digest = sha.Finish();
                    std::lock_guard guard(m_lock);
                    m_results.ranges.push_back(digest);
                }
                continue;
            }
            std::uint32_t crc = 0;
            Hash(task, sha, crc, buffer, nullptr);
            std::lock_guard guard(m_lock);
            if (m_algorithm == Algorithm::sha256) m_results.sha256[task.index] = sha.Finish();
            else m_results.crc32[task.index] = crc;
        } catch (...) {
            std::lock_guard guard(m_lock);
            if (!m_failure) m_failure = std::current_exception();
            m_changed.notify_all();
            return;
        }
    }
}

void RangeHasher::Fail() {
    std::lock_guard guard(m_lock);
    if (!m_failure) m_failure = std::current_exception();
    m_changed.notify_all();
}

// A reader: takes the first chunk no one has claimed, within kMaxAhead of the front, and reads
// it. The chunk stays where it is in m_chunks (a deque keeps its elements in place as others
// come and go at its ends), and only the hashing thread removes it, once it is ready.
void RangeHasher::ReadAhead() {
    for (;;) {
        Chunk* chunk = nullptr;
        {
            std::unique_lock guard(m_lock);
            m_changed.wait(guard, [&] {
                return m_stop || m_failure || (m_claimed < m_chunks.size() && m_claimed < kMaxAhead) ||
                       (m_closed && m_claimed >= m_chunks.size());
            });
            if (m_stop || m_failure || m_claimed >= m_chunks.size()) return;
            chunk = &m_chunks[m_claimed++];
            chunk->claimed = true;
        }
        try {
            std::vector<char> bytes(chunk->size);
            if (chunk->file->ReadAt(chunk->offset, bytes.data(), chunk->size) < chunk->size)
                throw CFileException(CFileException::endOfFile, 0, chunk->file->GetFilePath());
            std::lock_guard guard(m_lock);
            chunk->bytes = std::move(bytes);
            chunk->ready = true;
            m_changed.notify_all();
        } catch (...) {
            Fail();
            return;
        }
    }
}

// The hashing thread of the read-ahead: the chunks in their order, each once it is read.
void RangeHasher::HashReadChunks() {
    for (;;) {
        std::vector<char> bytes;
        bool endsRange = false;
        {
            std::unique_lock guard(m_lock);
            m_changed.wait(guard, [&] {
                return m_stop || m_failure || (!m_chunks.empty() && m_chunks.front().ready) ||
                       (m_closed && m_chunks.empty());
            });
            if (m_stop || m_failure || m_chunks.empty()) {
                m_inOrderDone = true;
                m_changed.notify_all();
                return;
            }
            bytes = std::move(m_chunks.front().bytes);
            endsRange = m_chunks.front().endsRange;
            m_chunks.pop_front();
            --m_claimed;
        }
        m_changed.notify_all();
        if (m_eachToo) {
            auto shared = std::make_shared<const std::vector<char>>(std::move(bytes));
            {
                std::unique_lock guard(m_lock);
                m_changed.wait(guard, [&] { return m_forEach.size() < kMaxAhead || m_stop || m_failure; });
                m_forEach.push_back({shared, endsRange});
            }
            m_changed.notify_all();
            m_wholeSha->Update(shared->data(), shared->size());
            continue;
        }
        if (m_wholeSha) m_wholeSha->Update(bytes.data(), bytes.size());
        else m_wholeCrc = Crc32(m_wholeCrc, bytes.data(), bytes.size());
    }
}

// The digests of the ranges, from the bytes the in-order thread hashed, in the same order.
void RangeHasher::HashEachRange() {
    Sha256 sha;
    for (;;) {
        ReadBytes next;
        {
            std::unique_lock guard(m_lock);
            m_changed.wait(guard, [&] { return m_stop || m_failure || !m_forEach.empty() || m_inOrderDone; });
            if (m_stop || m_failure || m_forEach.empty()) return;
            next = std::move(m_forEach.front());
            m_forEach.pop_front();
        }
        m_changed.notify_all();
        sha.Update(next.bytes->data(), next.bytes->size());
        if (!next.endsRange) continue;
        const Sha256Digest digest = sha.Finish();
        std::lock_guard guard(m_lock);
        m_results.ranges.push_back(digest);
    }
}

void RangeHasher::Hash(const Task& task, Sha256& sha, std::uint32_t& crc, std::vector<char>& buffer,
                       Sha256* rangeSha) {
    std::uint64_t done = 0;
    while (done < task.size && !m_stop) {
        const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(kChunk, task.size - done));
        const std::uint32_t got = task.file->ReadAt(task.offset + done, buffer.data(), want);
        if (got < want) throw CFileException(CFileException::endOfFile, 0, task.file->GetFilePath());
        if (m_algorithm == Algorithm::sha256) sha.Update(buffer.data(), got);
        if (rangeSha != nullptr) rangeSha->Update(buffer.data(), got);
        else crc = Crc32(crc, buffer.data(), got);
        done += got;
    }
}

}  // namespace vorel
