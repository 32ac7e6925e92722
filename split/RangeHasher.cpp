#include "split/RangeHasher.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/Processors.h"

namespace vorel {
namespace {

constexpr std::uint32_t kChunk = 1 << 20;
constexpr std::size_t kMaxQueued = 32;
// Read ahead: at most this many chunks queued in all (the caller then waits, as it does for
// kMaxQueued ranges).
constexpr std::size_t kMaxChunksQueued = 128;

// The room a hashing thread reads its chunks into, kept for its next range and gone with it.
char* ThreadsChunkBuffer() {
    thread_local std::vector<char> buffer(kChunk);
    return buffer.data();
}

}  // namespace

// A few threads: the copy keeps one processor, and hashing from the page cache saturates well
// before memory does.
unsigned RangeHasher::WorkersHere() {
    const unsigned processors = UsableProcessors();
    return std::clamp(processors > 1 ? processors - 1 : 1u, 1u, 4u);
}

std::shared_ptr<char[]> RangeHasher::Buffers::Take() {
    char* buffer = nullptr;
    {
        std::lock_guard guard(m_lock);
        if (!m_free.empty()) {
            buffer = m_free.back();
            m_free.pop_back();
        } else {
            // Not cleared: every byte of a chunk is read into it, or the chunk fails.
            if (!m_block) {
                m_free.reserve(m_together);
                m_block = std::make_unique_for_overwrite<char[]>(std::size_t{m_size} * m_together);
            }
            if (m_blockTaken < m_together) {
                buffer = m_block.get() + std::size_t{m_size} * m_blockTaken++;
            } else {
                m_free.reserve(m_together + m_more.size() + 1);
                m_more.push_back(std::make_unique_for_overwrite<char[]>(m_size));
                buffer = m_more.back().get();
            }
        }
    }
    return {buffer, [self = shared_from_this()](char* bytes) { self->Give(bytes); }};
}

void RangeHasher::Buffers::Give(char* bytes) noexcept {
    std::lock_guard guard(m_lock);
    m_free.push_back(bytes);  // within the room kept for it
}

RangeHasher::RangeHasher(Mode mode, Algorithm algorithm, Where where, unsigned readers, bool eachToo,
                         std::uint32_t aheadChunk, Sha256Pair::Engine pairs)
    : m_mode(mode),
      m_algorithm(algorithm),
      m_aheadChunk(std::max<std::uint32_t>(aheadChunk, 1)),
      m_eachToo(eachToo && mode == Mode::allInOrder && algorithm == Algorithm::sha256) {
    // Made here, before any thread starts, so that a failure is the constructor's.
    if (m_eachToo) {
        auto pair = std::make_unique<Sha256Pair>(pairs);
        if (pair->Interleaved()) m_pair = std::move(pair);
    }
    if (m_mode == Mode::allInOrder && m_algorithm == Algorithm::sha256 && !m_pair)
        m_wholeSha = std::make_unique<Sha256>();
    if (m_eachToo && !m_pair) m_rangeSha = std::make_unique<Sha256>();
    if (where == Where::onTheCaller) return;
    if (m_mode == Mode::allInOrder && readers > 0 && StartReadAhead(readers)) return;
    m_hashing.emplace(m_mode == Mode::allInOrder ? 1 : WorkersHere(), kMaxQueued);
    if (m_hashing->Threads() == 0) m_hashing.reset();  // all of it on the caller's thread, in Finish
}

// True when the hashing thread (and the ranges' one, for eachToo without the pair) and at least one
// reader run; otherwise none is left running.
bool RangeHasher::StartReadAhead(unsigned readers) {
    // The chunks read ahead, and the one being read beside the oldest, whose buffer goes back
    // only once its hashing has ended.
    m_buffers = std::make_shared<Buffers>(m_aheadChunk, kMaxAhead + 1);
    m_hashing.emplace(1, kMaxChunksQueued);
    const bool rangesApart = m_eachToo && !m_pair;
    if (rangesApart) m_eachRange.emplace(1, kMaxAhead);
    m_readers.emplace(readers);
    if (m_hashing->Threads() > 0 && (!rangesApart || m_eachRange->Threads() > 0) && m_readers->Threads() > 0)
        return true;
    m_readers.reset();
    m_eachRange.reset();
    m_hashing.reset();
    return false;
}

RangeHasher::~RangeHasher() {
    for (std::optional<Worker>* worker : {&m_readers, &m_eachRange, &m_hashing})
        if (*worker) (*worker)->Stop();
    // The hashing thread first: its jobs hand bytes to the ranges' thread.
    m_hashing.reset();
    m_eachRange.reset();
    m_readers.reset();
}

void RangeHasher::Add(std::shared_ptr<const CFile> file, std::uint64_t offset, std::uint64_t size,
                      bool endsRange) {
    if (m_readers) {
        AddReadAhead(file, offset, size, endsRange);
        return;
    }
    Task task{std::move(file), offset, size, endsRange};
    if (!m_hashing) {
        m_onTheCaller.push_back(std::move(task));
        return;
    }
    if (m_mode == Mode::allInOrder) {
        m_hashing->Post([this, task](std::stop_token stop) { HashInOrder(task, ThreadsChunkBuffer(), stop); });
        return;  // not taken: a range failed, and Finish reports it
    }
    Sha256Digest* sha = m_algorithm == Algorithm::sha256 ? &m_eachSha.emplace_back() : nullptr;
    std::uint32_t* crc = m_algorithm == Algorithm::crc32 ? &m_eachCrc.emplace_back() : nullptr;
    m_hashing->Post([this, task, sha, crc](std::stop_token stop) {
        std::optional<Sha256> hasher;
        if (sha != nullptr) hasher.emplace();
        std::uint32_t sum = 0;
        Hash(task, hasher ? &*hasher : nullptr, crc != nullptr ? &sum : nullptr, nullptr, nullptr, ThreadsChunkBuffer(),
             stop);
        if (sha != nullptr) *sha = hasher->Finish();
        if (crc != nullptr) *crc = sum;
    });
}

void RangeHasher::AddReadAhead(const std::shared_ptr<const CFile>& file, std::uint64_t offset, std::uint64_t size,
                               bool endsRange) {
    for (std::uint64_t done = 0; done < size;) {
        const auto part = static_cast<std::uint32_t>(std::min<std::uint64_t>(m_aheadChunk, size - done));
        done += part;
        PostChunk(file, offset + done - part, part, endsRange && done == size);
    }
    if (size == 0 && endsRange && m_eachToo) PostChunk(file, offset, 0, true);
}

// The chunk's hashing goes to the one hashing thread, in order; its reading to the readers,
// which read it once the chunk kMaxAhead before it has been hashed. A chunk whose read failed
// fails its hashing with that failure; one never read (the hasher stops) fails it too.
void RangeHasher::PostChunk(const std::shared_ptr<const CFile>& file, std::uint64_t offset, std::uint32_t size,
                            bool endsRange) {
    using Bytes = std::shared_ptr<const char[]>;
    auto read = std::make_shared<std::promise<Bytes>>();
    auto hashed = std::make_shared<std::promise<void>>();
    std::shared_future<void>& slot = m_hashedBefore[m_chunksAdded++ % kMaxAhead];
    const std::shared_future<void> mayRead = std::exchange(slot, hashed->get_future().share());
    const bool queued = m_hashing->Post(
        [this, bytes = read->get_future().share(), hashed, size, endsRange](std::stop_token) {
            HashRead({bytes.get(), size, endsRange});
            hashed->set_value();
        });
    if (!queued) return;  // a chunk failed: Finish reports it
    m_readers->Post([file, offset, size, read, mayRead, buffers = m_buffers](std::stop_token stop) {
        if (mayRead.valid()) {
            mayRead.wait();
            // Nothing hashes this chunk where the one before it was not hashed.
            if (stop.stop_requested()) return;
            try {
                mayRead.get();
            } catch (const std::future_error&) {
                return;
            }
        }
        try {
            std::shared_ptr<char[]> bytes = buffers->Take();
            if (file->ReadAt(offset, bytes.get(), size) < size)
                throw CFileException(CFileException::endOfFile, 0, file->GetFilePath());
            read->set_value(std::move(bytes));
        } catch (...) {
            read->set_exception(std::current_exception());
        }
    });
}

void RangeHasher::HashRead(const ReadBytes& read) {
    if (m_pair) {
        m_pair->Update(read.bytes.get(), read.size);
        if (read.endsRange) m_ranges.push_back(m_pair->EndSecond());
        return;
    }
    // The ranges' thread hashes the same bytes meanwhile; it stops only with the hasher.
    if (m_eachToo) m_eachRange->Post([this, read](std::stop_token) { AddToRange(read); });
    if (m_wholeSha) m_wholeSha->Update(read.bytes.get(), read.size);
    else m_wholeCrc = Crc32(m_wholeCrc, read.bytes.get(), read.size);
}

void RangeHasher::AddToRange(const ReadBytes& read) {
    m_rangeSha->Update(read.bytes.get(), read.size);
    if (read.endsRange) m_ranges.push_back(m_rangeSha->Finish());
}

void RangeHasher::HashInOrder(const Task& task, char* buffer, const std::stop_token& stop) {
    const bool crc = m_algorithm == Algorithm::crc32;
    Hash(task, m_wholeSha.get(), crc ? &m_wholeCrc : nullptr, m_rangeSha.get(), m_pair.get(), buffer, stop);
    if (m_eachToo && task.endsRange) m_ranges.push_back(m_pair ? m_pair->EndSecond() : m_rangeSha->Finish());
}

RangeHasher::Results RangeHasher::Finish() {
    // Every worker ends, the first failure among them reported once all have.
    std::exception_ptr failure;
    for (std::optional<Worker>* worker : {&m_readers, &m_hashing, &m_eachRange}) {
        if (!*worker) continue;
        try {
            (*worker)->Finish();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
    if (!m_onTheCaller.empty()) {
        std::vector<char> buffer(kChunk);
        for (const Task& task : m_onTheCaller) {
            if (m_mode == Mode::allInOrder) {
                HashInOrder(task, buffer.data(), {});
                continue;
            }
            std::uint32_t crc = 0;
            if (m_algorithm == Algorithm::crc32) {
                Hash(task, nullptr, &crc, nullptr, nullptr, buffer.data(), {});
                m_eachCrc.push_back(crc);
                continue;
            }
            Sha256 sha;
            Hash(task, &sha, nullptr, nullptr, nullptr, buffer.data(), {});
            m_eachSha.push_back(sha.Finish());
        }
        m_onTheCaller.clear();
    }
    Results results;
    if (m_mode == Mode::eachRange) {
        results.sha256.assign(m_eachSha.begin(), m_eachSha.end());
        results.crc32.assign(m_eachCrc.begin(), m_eachCrc.end());
    } else if (m_pair) {
        results.sha256 = {m_pair->Finish()};
    } else if (m_wholeSha) {
        results.sha256 = {m_wholeSha->Finish()};
    } else {
        results.crc32 = {m_wholeCrc};
    }
    results.ranges = std::move(m_ranges);
    return results;
}

void RangeHasher::Hash(const Task& task, Sha256* sha, std::uint32_t* crc, Sha256* rangeSha, Sha256Pair* pair,
                       char* buffer, const std::stop_token& stop) const {
    std::uint64_t done = 0;
    while (done < task.size && !stop.stop_requested()) {
        const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(kChunk, task.size - done));
        const std::uint32_t got = task.file->ReadAt(task.offset + done, buffer, want);
        if (got < want) throw CFileException(CFileException::endOfFile, 0, task.file->GetFilePath());
        if (sha != nullptr) sha->Update(buffer, got);
        if (rangeSha != nullptr) rangeSha->Update(buffer, got);
        if (pair != nullptr) pair->Update(buffer, got);
        if (crc != nullptr) *crc = Crc32(*crc, buffer, got);
        done += got;
    }
}

}  // namespace vorel
