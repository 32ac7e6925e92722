#pragma once
#include <optional>
#include <string>

#include "platform/Worker.h"

namespace vorel {

// Removes files by name on the caller's thread, as CFile::Remove does, and lets a worker give
// their room back: on most file systems it is the removal of the last name that frees a file's
// blocks, and for a large file that takes about as long as writing it again. The caller goes on
// writing meanwhile; one that needs the room for what it writes next asks for it at once
// (Room::atOnce). Where the system cannot keep a removed file, the room always comes back at
// once, as with CFile::Remove.
class FileRemover {
public:
    enum class Room { atOnce, meanwhile };
    explicit FileRemover(Room room) : m_room(room) {}
    // Waits until the room of every file removed here has been given back.
    ~FileRemover();
    FileRemover(const FileRemover&) = delete;
    FileRemover& operator=(const FileRemover&) = delete;

    // Removes the name path: true, or false when nothing had it. A failure throws
    // CFileException, and the file keeps its name.
    bool Remove(const std::string& path);

    // Waits until the room of every file removed so far has been given back, and from now on
    // gives it back at once: for a caller that ran out of room, which may have been that.
    // True when some room was still to come back.
    bool GiveBackNow();

private:
    void Release(int held);
    void EndWorker();

    Room m_room;
    // Started with the first file to release: it closes the removed files, kept open until then.
    std::optional<Worker> m_worker;
};

}  // namespace vorel
