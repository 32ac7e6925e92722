#pragma once
// The Win32 backend reports failures with errno values, as the POSIX one does: the engine and
// the failure report never see a Win32 error code.
#include <string>

namespace vorel::win32 {

// The errno value closest in meaning to a Win32 error code (EINVAL for one without a match).
int ErrnoFromError(unsigned long error);

// Throws the CFileException of the calling thread's last Win32 error on fileName.
[[noreturn]] void ThrowLastError(const std::string& fileName);

}  // namespace vorel::win32
