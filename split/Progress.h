#pragma once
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
    // done of size bytes of the current file are copied: about 30 a second at most, and done == size last.
    virtual void BytesDone([[maybe_unused]] std::uint64_t done, [[maybe_unused]] std::uint64_t size) {}
    // True when the user wants the run to stop; asked between chunks of the copy.
    virtual bool StopRequested() { return false; }
};

}  // namespace vorel
