#pragma once
#include <chrono>
#include <cstdint>
#include <string>

namespace vorel {

// What a front end learns while a split runs, and how it asks the run to stop. Every function is
// called on the thread that runs the split, between chunks of the copy; the defaults do nothing.
class SplitProgress {
public:
    virtual ~SplitProgress() = default;
    // A listed file's copy begins (after its checks and question): index 0 to count - 1, size in bytes.
    virtual void FileStarted([[maybe_unused]] int index, [[maybe_unused]] int count,
                             [[maybe_unused]] const std::string& path,
                             [[maybe_unused]] std::uint64_t size) {}
    // done of size bytes of the current file are on the disk (copied, where the run leaves the
    // writing to the system): about 30 a second at most, and done == size last, once every
    // piece is on the disk.
    virtual void BytesDone([[maybe_unused]] std::uint64_t done, [[maybe_unused]] std::uint64_t size) {}
    // Every byte of the current file is copied; what is left is waiting for the last of its data to
    // reach the disk and writing its checksum file and script. Called once a file, after the last
    // BytesDone of the copy; the one that says done == size follows once the last data is on the
    // disk. The file is done when the next FileStarted comes or the run ends.
    virtual void Finishing() {}
    // True when the user wants the run to stop; asked between chunks of the copy.
    virtual bool StopRequested() { return false; }
};

// Paces BytesDone: about 30 reports a second, enough for a bar and a rate, and one clock read
// per chunk costs nothing next to copying it.
class ProgressPacer {
public:
    // Whether a report is due now; a final one always is.
    bool Due(bool final) {
        const auto now = std::chrono::steady_clock::now();
        if (!final && now < m_next) return false;
        m_next = now + std::chrono::milliseconds(33);
        return true;
    }

private:
    std::chrono::steady_clock::time_point m_next{};
};

}  // namespace vorel
