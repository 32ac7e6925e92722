#pragma once
#include <cstdint>
#include <string>

namespace vorel {

// An exclusive lock on a name, for every process of this user on this machine: a small file in
// the system's temporary folder (/tmp; the user's temporary folder on Windows) that is there only
// while the lock is held, or after its holder was killed. Two users do not see each other's locks.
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

private:
    std::intptr_t m_handle = -1;  // the descriptor on POSIX, the handle on Windows
    std::string m_path;
};

}  // namespace vorel
