// The names of errno values on Win32. The Win32 backend
// turns every Win32 error into the errno value closest to it (win32/Errors.h), so that a failure
// reads the same on both systems.
#include <cerrno>
#include <string>

#include "platform/File.h"

namespace vorel {

namespace {

// The C library here has no names: these are the values the backend reports.
const char* ErrnoName(int osError) {
    switch (osError) {
        case EPERM: return "EPERM";
        case ENOENT: return "ENOENT";
        case EINTR: return "EINTR";
        case EIO: return "EIO";
        case EBADF: return "EBADF";
        case EAGAIN: return "EAGAIN";
        case ENOMEM: return "ENOMEM";
        case EACCES: return "EACCES";
        case EBUSY: return "EBUSY";
        case EEXIST: return "EEXIST";
        case EXDEV: return "EXDEV";
        case ENODEV: return "ENODEV";
        case ENOTDIR: return "ENOTDIR";
        case EISDIR: return "EISDIR";
        case EINVAL: return "EINVAL";
        case ENFILE: return "ENFILE";
        case EMFILE: return "EMFILE";
        case EFBIG: return "EFBIG";
        case ENOSPC: return "ENOSPC";
        case ESPIPE: return "ESPIPE";
        case EROFS: return "EROFS";
        case EMLINK: return "EMLINK";
        case ENAMETOOLONG: return "ENAMETOOLONG";
        case ENOTEMPTY: return "ENOTEMPTY";
        case ELOOP: return "ELOOP";
        case ENOTSUP: return "ENOTSUP";
        case EOVERFLOW: return "EOVERFLOW";
        case ETXTBSY: return "ETXTBSY";
        default: return nullptr;
    }
}

}  // namespace

std::string CFileException::OsErrorName(int osError) {
    const char* name = ErrnoName(osError);
    return name != nullptr ? name : std::to_string(osError);
}

}  // namespace vorel
