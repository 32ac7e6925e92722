#pragma once
#include <cstdint>
#include <string>

namespace vorel {

// An exclusive lock on a name, for every process of this user on this machine: a small file that
// is there only while the lock is held, or after its holder was killed, in a folder only the
// user can write to (on POSIX /tmp/vorel-EUID, made 0700 and checked to be the user's own; the
// user's temporary folder on Windows). Two users do not see each other's locks, and no one else
// can make a file at a lock's name.
class NameLock {
public:
    enum class Outcome {
        taken,      // held until Release
        inUse,      // another holder has it
        unguarded,  // no lock can be made there (a temporary folder that is not there, a system
                    // without locks): nothing is held, and the caller goes on without one
    };

    NameLock() = default;
    ~NameLock() { Release(); }
    NameLock(const NameLock&) = delete;
    NameLock& operator=(const NameLock&) = delete;

    // Takes the lock called name (letters, digits, '-' and '.': it becomes a file's name) without
    // waiting. A lock already held is released first.
    Outcome TryTake(const std::string& name);
    // Lets the lock go and removes its file; nothing happens when none is held.
    void Release() noexcept;
    bool Held() const { return m_handle != -1; }

#ifndef _WIN32
    // The folder of this user's locks, under temporary: temporary/vorel-EUID, made when it is
    // missing, when it is a folder of the user's own with no permission for others; else
    // runtimeDir/vorel when runtimeDir (XDG_RUNTIME_DIR) is such a folder; else empty, and no
    // lock can be had.
    static std::string LockFolder(const std::string& temporary, const char* runtimeDir);
#endif

private:
    std::intptr_t m_handle = -1;  // the descriptor on POSIX, the handle on Windows
    std::string m_path;
};

}  // namespace vorel
