#include "split/RangeHasher.h"

#include <algorithm>
#include <system_error>

#include "platform/Processors.h"

namespace vorel {
namespace {

constexpr std::uint32_t kChunk = 1 << 20;
constexpr std::size_t kMaxQueued = 32;

}  // namespace

// A few threads: the copy keeps one processor, and hashing from the page cache saturates well
// before memory does.
unsigned RangeHasher::WorkersHere() {
    const unsigned processors = UsableProcessors();
    return std::clamp(processors > 1 ? processors - 1 : 1u, 1u, 4u);
}

RangeHasher::RangeHasher(Mode mode, Algorithm algorithm, Where where) : m_mode(mode), m_algorithm(algorithm) {
    if (m_mode == Mode::allInOrder && m_algorithm == Algorithm::sha256)
        m_wholeSha = std::make_unique<Sha256>();
    if (where == Where::onTheCaller) return;
    const unsigned count = m_mode == Mode::allInOrder ? 1 : WorkersHere();
    for (unsigned i = 0; i < count; ++i) {
        try {
            m_workers.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            break;  // the system has no thread to spare: those started do the work
        }
    }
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

void RangeHasher::Add(std::shared_ptr<const CFile> file, std::uint64_t offset, std::uint64_t size) {
    std::unique_lock guard(m_lock);
    if (!m_workers.empty()) m_changed.wait(guard, [&] { return m_queue.size() < kMaxQueued || m_failure; });
    if (m_failure) return;  // Finish reports it
    const std::size_t index = m_added++;
    if (m_mode == Mode::eachRange) {
        m_results.sha256.resize(m_algorithm == Algorithm::sha256 ? m_added : 0);
        m_results.crc32.resize(m_algorithm == Algorithm::crc32 ? m_added : 0);
    }
    m_queue.push_back({index, std::move(file), offset, size});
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
    Sha256 sha;  // eachRange: one stream per range, started over by Finish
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
                Hash(task, *(m_wholeSha ? m_wholeSha.get() : &sha), m_wholeCrc, buffer);
                continue;
            }
            std::uint32_t crc = 0;
            Hash(task, sha, crc, buffer);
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

void RangeHasher::Hash(const Task& task, Sha256& sha, std::uint32_t& crc, std::vector<char>& buffer) {
    std::uint64_t done = 0;
    while (done < task.size && !m_stop) {
        const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(kChunk, task.size - done));
        const std::uint32_t got = task.file->ReadAt(task.offset + done, buffer.data(), want);
        if (got < want) throw CFileException(CFileException::endOfFile, 0, task.file->GetFilePath());
        if (m_algorithm == Algorithm::sha256) sha.Update(buffer.data(), got);
        else crc = Crc32(crc, buffer.data(), got);
        done += got;
    }
}

}  // namespace vorel
