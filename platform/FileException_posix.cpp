// The POSIX side of the file failure: the names of errno values.
#include <cerrno>
#include <cstring>
#include <string>

#include "platform/File.h"

namespace vorel {

std::string CFileException::OsErrorName(int osError) {
    const char* name = strerrorname_np(osError);
    return name != nullptr ? name : std::to_string(osError);
}

}  // namespace vorel
