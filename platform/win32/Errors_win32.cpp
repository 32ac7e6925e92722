/*
 * Translates Win32 error codes to errno values and throws the result as a file exception.
 * ThrowLastError reads the calling thread's last error and passes it through ErrnoFromError, so it
 * has to run before another system call replaces that error.
 */
#include "platform/win32/Errors.h"

#include <cerrno>

#include "platform/File.h"
#include <windows.h>

namespace vorel::win32 {

// Several codes share one result, so the original code cannot be recovered from it. ERROR_SUCCESS
// gives 0, not an exception or EINVAL.
int ErrnoFromError(unsigned long error) {
    switch (error) {
        case ERROR_SUCCESS: return 0;
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_NET_NAME:
        case ERROR_BAD_PATHNAME:
        // A name Windows cannot accept counts as a missing file, just like a drive or share that
        // is not there.
        case ERROR_INVALID_NAME: return ENOENT;
        case ERROR_FILENAME_EXCED_RANGE: return ENAMETOOLONG;
        case ERROR_DIRECTORY: return ENOTDIR;
        case ERROR_CANT_RESOLVE_FILENAME:
        case ERROR_CANT_ACCESS_FILE: return ELOOP;
        case ERROR_TOO_MANY_OPEN_FILES: return EMFILE;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
        case ERROR_PRIVILEGE_NOT_HELD:
        case ERROR_CURRENT_DIRECTORY: return EACCES;
        case ERROR_INVALID_HANDLE: return EBADF;
        // A file in use gives EBUSY, which keeps it apart from the EACCES of missing rights.
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
        case ERROR_BUSY: return EBUSY;
        case ERROR_HANDLE_DISK_FULL:
        case ERROR_DISK_FULL: return ENOSPC;
        case ERROR_FILE_TOO_LARGE: return EFBIG;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS: return EEXIST;
        case ERROR_DIR_NOT_EMPTY: return ENOTEMPTY;
        case ERROR_NOT_SAME_DEVICE: return EXDEV;
        case ERROR_NOT_READY:
        case ERROR_CRC:
        case ERROR_READ_FAULT:
        case ERROR_WRITE_FAULT:
        case ERROR_GEN_FAILURE:
        case ERROR_IO_DEVICE: return EIO;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY: return ENOMEM;
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION: return ENOTSUP;
        // These two share the default's result; a code not listed ends here as well.
        case ERROR_NEGATIVE_SEEK:
        case ERROR_SEEK:
        default: return EINVAL;
    }
}

void ThrowLastError(const std::string& fileName) {
    CFileException::ThrowOsError(ErrnoFromError(::GetLastError()), fileName);
}

}  // namespace vorel::win32
