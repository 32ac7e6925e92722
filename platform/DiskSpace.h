#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace vorel {

// The room on the file system that holds a folder.
struct DiskSpace {
    std::uint64_t freeBytes = 0;  // what a writer without privileges may still take
    std::uint64_t blockSize = 0;  // the unit in which files take that room
};

// The room of the file system holding dir; nullopt when the system cannot tell.
std::optional<DiskSpace> GetDiskSpace(const std::string& dir);

// The room that removing the name path gives back: the blocks of a regular file that has no
// other name, else 0 (a missing name, a link, a file that another name keeps).
std::uint64_t RoomFreedByRemoving(const std::string& path);

}  // namespace vorel
