/*
 * Measures free room and the room a removal gives back through Win32 calls. Both public functions
 * first turn the name into a wide system path and report nullopt or 0 when that fails. Both then
 * rely on ClusterSize: one passes it on as the block size, the other rounds a file's size up with
 * it.
 */
#include <windows.h>

#include <string>
#include <vector>

#include "platform/DiskSpace.h"
#include "platform/win32/Text.h"

namespace vorel {

namespace {

// The cluster size of the volume holding name, or 0 when the system does not say.
std::uint64_t ClusterSize(const std::wstring& name) {
    // Two characters more than the name: room for the backslash that ends a volume root and for
    // the terminating null.
    std::vector<wchar_t> root(name.size() + 2);
    if (!::GetVolumePathNameW(name.c_str(), root.data(), static_cast<DWORD>(root.size()))) return 0;
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
    if (!::GetDiskFreeSpaceW(root.data(), &sectorsPerCluster, &bytesPerSector, &freeClusters, &clusters))
        return 0;
    return static_cast<std::uint64_t>(sectorsPerCluster) * bytesPerSector;
}

}  // namespace

std::optional<DiskSpace> GetDiskSpace(const std::string& dir) {
    const std::optional<std::wstring> name = win32::SystemPath(dir);
    if (!name) return std::nullopt;
    ULARGE_INTEGER available{}, total{}, free{};
    if (!::GetDiskFreeSpaceExW(name->c_str(), &available, &total, &free)) return std::nullopt;
    // An unknown cluster size does not fail the call: blockSize is then 0, so a caller must check
    // it before dividing by it.
    return DiskSpace{available.QuadPart, ClusterSize(*name)};
}

std::uint64_t RoomFreedByRemoving(const std::string& path) {
    const std::optional<std::wstring> name = win32::SystemPath(path);
    if (!name) return 0;
    // The name itself: a link gives back nothing of what it points at.
    HANDLE handle = ::CreateFileW(name->c_str(), FILE_READ_ATTRIBUTES,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT,
                                  nullptr);
    if (handle == INVALID_HANDLE_VALUE) return 0;
    BY_HANDLE_FILE_INFORMATION info;
    const bool known = ::GetFileInformationByHandle(handle, &info) != 0;
    ::CloseHandle(handle);
    if (!known || info.nNumberOfLinks != 1) return 0;
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) return 0;
    // What the file takes on the disk, in whole clusters.
    DWORD high = 0;
    const DWORD low = ::GetCompressedFileSizeW(name->c_str(), &high);
    // 0xFFFFFFFF is also a valid low half of a large size, so only the last error tells a failure
    // from a size.
    if (low == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR) return 0;
    const std::uint64_t bytes = (static_cast<std::uint64_t>(high) << 32) | low;
    const std::uint64_t cluster = ClusterSize(*name);
    // Rounds up: 5000 bytes in 4096-byte clusters give 9095 / 4096 = 2 clusters, 8192 bytes. The
    // test for 0 prevents a division by zero.
    return cluster == 0 ? bytes : (bytes + cluster - 1) / cluster * cluster;
}

}  // namespace vorel
