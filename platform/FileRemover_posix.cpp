#include "platform/FileRemover.h"

#include "platform/File.h"
#include "platform/posix/SysCalls.h"

namespace vorel {

FileRemover::~FileRemover() { EndWorker(); }

bool FileRemover::GiveBackNow() {
    m_room = Room::atOnce;
    const bool waiting = m_worker && m_worker->Threads() > 0;
    EndWorker();
    return waiting;
}

void FileRemover::EndWorker() {
    if (!m_worker) return;
    m_worker->Finish();  // its jobs only close files: nothing to rethrow
    m_worker.reset();
}

bool FileRemover::Remove(const std::string& path) {
    if (m_room == Room::atOnce) return CFile::Remove(path);
    // Held open, the file outlives its name until the worker closes it, and the closing frees
    // the blocks. The hold reads and writes nothing and follows no link, whatever has the name.
    const int held = sys::Hold(path.c_str());
    bool removed = false;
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
    if (!m_worker || m_worker->Threads() == 0) m_worker.emplace(1);
    if (!m_worker->Post([held](std::stop_token) { sys::Close(held); }))
        sys::Close(held);  // no worker to be had: the room comes back now
}

}  // namespace vorel
