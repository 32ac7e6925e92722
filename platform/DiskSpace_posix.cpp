#include <sys/stat.h>
#include <sys/statvfs.h>

#include "platform/DiskSpace.h"
#include "platform/posix/SysCalls.h"

namespace vorel {

std::optional<DiskSpace> GetDiskSpace(const std::string& dir) {
    struct statvfs info {};
    if (sys::StatFs(dir.c_str(), &info) != 0) return std::nullopt;
    // A file system that counts no blocks at all (some FUSE ones) does not know its room:
    // its "0 free" says nothing.
    if (info.f_blocks == 0) return std::nullopt;
    const std::uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
    return DiskSpace{static_cast<std::uint64_t>(info.f_bavail) * unit, unit};
}

std::uint64_t RoomFreedByRemoving(const std::string& path) {
    struct statx info {};
    if (sys::LinkStat(path.c_str(), &info) != 0) return 0;
    if (!S_ISREG(info.stx_mode) || info.stx_nlink != 1) return 0;
    return static_cast<std::uint64_t>(info.stx_blocks) * 512;  // statx counts 512-byte blocks
}

}  // namespace vorel
