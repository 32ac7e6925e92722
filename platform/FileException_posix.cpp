// The POSIX side of the file failure: errno values, their causes and their names.
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/File.h"

namespace vorel {

CFileException::Cause CFileException::CauseFromErrno(int osError) {
    switch (osError) {
        case 0: return none;
        case ENOENT: return fileNotFound;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP: return badPath;
        case EMFILE:
        case ENFILE: return tooManyOpenFiles;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return accessDenied;
        case EBADF: return invalidFile;
        case EBUSY:
        case ETXTBSY: return sharingViolation;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return diskFull;
        case EIO: return hardIO;
        case ESPIPE:
        case EOVERFLOW: return badSeek;
        default: return genericException;
    }
}

void CFileException::ThrowOsError(int osError, const std::string& fileName) {
    throw CFileException(CauseFromErrno(osError), osError, fileName);
}

std::string CFileException::OsErrorName(int osError) {
    const char* name = strerrorname_np(osError);
    return name != nullptr ? name : std::to_string(osError);
}

std::string CFileException::OsErrorText(int osError) { return std::strerror(osError); }

}  // namespace vorel
