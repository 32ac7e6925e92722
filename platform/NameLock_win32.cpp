#include <string>

#include "platform/NameLock.h"

#include <windows.h>

namespace vorel {

NameLock::Outcome NameLock::TryTake(const std::string& name) {
    Release();
    wchar_t folder[MAX_PATH + 1] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 1, folder);
    if (length == 0 || length > MAX_PATH) return Outcome::unguarded;
    std::wstring path(folder, length);
    path += L"vorel-";
    path.append(name.begin(), name.end());  // the name is ASCII

    // The system removes the file when its last handle closes, a killed holder's too. While it
    // is being removed nobody can open it: that holder has only just let go, or another took the
    // doomed file over as it went; a moment later the name is free again.
    for (int turn = 0; turn < 50; ++turn) {
        HANDLE handle = ::CreateFileW(path.c_str(), GENERIC_READ | DELETE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                      OPEN_ALWAYS, FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE,
                                      nullptr);
        if (handle == INVALID_HANDLE_VALUE) {
            if (::GetLastError() != ERROR_ACCESS_DENIED) return Outcome::unguarded;
            ::Sleep(10);
            continue;
        }
        OVERLAPPED where{};
        if (::LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
            m_handle = reinterpret_cast<std::intptr_t>(handle);
            return Outcome::taken;
        }
        const DWORD error = ::GetLastError();
        ::CloseHandle(handle);
        return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING ? Outcome::inUse : Outcome::unguarded;
    }
    return Outcome::unguarded;
}

void NameLock::Release() noexcept {
    if (m_handle == -1) return;
    ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));  // which removes the file
    m_handle = -1;
}

}  // namespace vorel
