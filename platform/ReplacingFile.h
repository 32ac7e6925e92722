#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/File.h"

namespace vorel {

// A file that takes the place of target only once it is complete: written under a fresh name
// beside target, made durable, then renamed over it, and the rename made durable. Until then
// target keeps what it held, and a reader never sees it empty or cut short; after a power cut
// target is either the old file or the complete new one. Every failure names target. Not
// committed, the temporary file is removed.
class ReplacingFile {
public:
    // How the temporary file is named. random: a fresh name each time. claimed: one of a few
    // names of its own beside target, locked while it is written, so that a later run for the
    // same target can tell a file left by a run that was killed from one still being written,
    // and remove it (see RemovedLeftovers).
    enum class Naming { random, claimed };

    // Creates the temporary file in target's folder with the given permission bits (the umask
    // still applies). With Durability::leftToSystem nothing is synced: the file and its name
    // reach the disk when the system writes them. Throws.
    ReplacingFile(std::string target, std::uint32_t permissions, Naming naming = Naming::random,
                  Durability durability = Durability::synced);
    ~ReplacingFile();  // removes the temporary file unless Commit succeeded
    ReplacingFile(const ReplacingFile&) = delete;
    ReplacingFile& operator=(const ReplacingFile&) = delete;

    // Writes all count bytes or throws.
    void Write(const void* buffer, std::uint32_t count);
    // Copies count bytes of source from offset on to the end of the file, inside the system
    // (CFile::CopyRangeTo; a file system that shares extents shares them). Returns the bytes
    // copied, fewer only where source ended; nullopt when the system cannot copy between the
    // two files, and nothing was copied. Throws.
    std::optional<std::uint64_t> CopyFrom(CFile& source, std::uint64_t offset, std::uint64_t count);
    // The file as written so far, opened again for reading (for a check of what reached it).
    // Throws.
    std::shared_ptr<const CFile> OpenToRead() const;
    // Naming::claimed: the leftovers of killed runs for the same target that the constructor
    // removed, by path.
    const std::vector<std::string>& RemovedLeftovers() const { return m_removedLeftovers; }
    // Starts writing what was written so far to the disk, so that Commit waits for less (a hint).
    void StartWriteBack() noexcept;
    // Makes the file read-only (CFile's read-only bit) before it takes target's place. Throws.
    void SetReadOnly();
    // Makes what was written durable under the temporary name now, so that Commit need not:
    // several files are synced one after another before any of them is renamed. Throws.
    void Sync();
    // Records that what was written is durable under the temporary name, as a sync of its whole
    // file system made it after the last write, so that Commit need not sync it.
    void SyncedWithItsFileSystem() { m_synced = true; }
    // How Commit ends: with the sync of target's folder, or leaving it to the caller, who syncs
    // the folder once for several files.
    enum class Folder { synced, leftToCaller };
    // Flushes, closes and renames the file over target (whatever name target was: a link is
    // replaced, never followed), then syncs target's folder unless folder says otherwise.
    // Throws; the temporary file is then gone.
    void Commit(Folder folder = Folder::synced);

    const std::string& TemporaryName() const { return m_temporary; }

private:
    [[noreturn]] void Fail(const CFileException& failure);
    bool Claim(const std::string& name, std::uint32_t permissions);
    void RemoveLeftovers();

    std::string m_target;
    std::string m_temporary;
    Durability m_durability;
    CFile m_file;
    bool m_committed = false;
    bool m_synced = false;  // nothing written since Sync
    std::uint64_t m_written = 0;
    std::uint64_t m_writtenBack = 0;
    std::vector<std::string> m_removedLeftovers;
};

// The start of a fresh name in target's folder for a file that will be renamed to target, to
// which CFile::CreateUnique adds six letters and digits: "." + target's name + ".", or ".vorel."
// where that name would be too long. Pure.
std::string TemporaryPrefixBeside(const std::string& target);

// The claimed temporary names beside target, in the order they are tried: "." + target's name +
// ".vorel-" + slot, or ".vorel-" + slot where that would be too long. Pure.
std::vector<std::string> ClaimedNamesBeside(const std::string& target);

}  // namespace vorel
