#include "platform/FileRemover.h"

#include <system_error>

#include "platform/File.h"
#include "platform/posix/SysCalls.h"

namespace vorel {

FileRemover::~FileRemover() { EndWorker(); }

bool FileRemover::GiveBackNow() {
    m_room = Room::atOnce;
    const bool waiting = m_worker.joinable();
    EndWorker();
    return waiting;
}

void FileRemover::EndWorker() {
    if (!m_worker.joinable()) return;
    {
        std::lock_guard guard(m_lock);
        m_finished = true;
    }
    m_queued.notify_one();
    m_worker.join();
}

BOOL FileRemover::Remove(const std::string& path) {
    if (m_room == Room::atOnce) return CFile::Remove(path);
    // Held open, the file outlives its name until the worker closes it, and the closing frees
    // the blocks. The hold reads and writes nothing and follows no link, whatever has the name.
    const int held = sys::Hold(path.c_str());
    BOOL removed = FALSE;
    try {
        removed = CFile::Remove(path);
    } catch (...) {
        if (held >= 0) sys::Close(held);
        throw;
    }
    if (held < 0) return removed;
    if (removed) {
        Release(held);
    } else {
        sys::Close(held);  // the name went between the hold and the removal
    }
    return removed;
}

void FileRemover::Release(int held) {
    if (!m_worker.joinable()) {
        try {
            m_worker = std::thread([this] { ReleaseAll(); });
        } catch (const std::system_error&) {
            sys::Close(held);  // no worker to be had: the room comes back now
            return;
        }
    }
    {
        std::lock_guard guard(m_lock);
        m_held.push_back(held);
    }
    m_queued.notify_one();
}

void FileRemover::ReleaseAll() {
    std::unique_lock guard(m_lock);
    for (;;) {
        m_queued.wait(guard, [this] { return m_finished || !m_held.empty(); });
        if (m_held.empty()) return;
        const int held = m_held.front();
        m_held.pop_front();
        guard.unlock();
        sys::Close(held);
        guard.lock();
    }
}

}  // namespace vorel
