#pragma once
#include <cstdint>
#include <string>

#include "platform/File.h"

namespace vorel {

// A file that takes the place of target only once it is complete: written under a fresh name
// beside target, made durable, then renamed over it. Until then target keeps what it held, and
// a reader never sees it empty or cut short. Every failure names target. Not committed, the
// temporary file is removed.
class ReplacingFile {
public:
    // Creates the temporary file in target's folder with the given permission bits (the umask
    // still applies). Throws.
    ReplacingFile(std::string target, std::uint32_t permissions);
    ~ReplacingFile();  // removes the temporary file unless Commit succeeded
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Writes all count bytes or throws.
    void Write(const void* buffer, std::uint32_t count);
    // Starts writing what was written so far to the disk, so that Commit waits for less (a hint).
    void StartWriteBack() noexcept;
    // Makes the file read-only (CFile's read-only bit) before it takes target's place. Throws.
    void SetReadOnly();
    // Flushes, closes and renames the file over target (whatever name target was: a link is
    // replaced, never followed). Throws; the temporary file is then gone.
    void Commit();

    const std::string& TemporaryName() const { return m_temporary; }

private:
    [[noreturn]] void Fail(const CFileException& failure);

    std::string m_target;
    std::string m_temporary;
    CFile m_file;
    bool m_committed = false;
    std::uint64_t m_written = 0;
    std::uint64_t m_writtenBack = 0;
};

// A name in target's folder that nothing has, for a file that will be renamed to target:
// "." + target's name + "." + six random letters and digits, or ".vorel." + six where that
// would be too long. Pure; the caller creates it exclusively and tries another when it is taken.
std::string TemporaryNameBeside(const std::string& target);

}  // namespace vorel
