#include "platform/ReplacingFile.h"

#include <cerrno>

#include "platform/Runtime.h"

namespace vorel {

std::string TemporaryPrefixBeside(const std::string& target) {
    std::string drive, dir, fname, ext;
    crt::_splitpath(target, &drive, &dir, &fname, &ext);
    dir.insert(0, drive);
    std::string prefix = dir + "." + fname + ext + ".";
    if (!crt::PathFits(prefix + "XXXXXX")) prefix = dir + ".vorel.";
    return prefix;
}

std::vector<std::string> ClaimedNamesBeside(const std::string& target) {
    // A few runs for one target at once are many; each later run reclaims what a killed one left.
    constexpr int kSlots = 8;
    std::string drive, dir, fname, ext;
    crt::_splitpath(target, &drive, &dir, &fname, &ext);
    dir.insert(0, drive);
    std::vector<std::string> names;
    for (int slot = 0; slot < kSlots; ++slot) {
        std::string name = dir + "." + fname + ext + ".vorel-" + std::to_string(slot);
        if (!crt::PathFits(name)) name = dir + ".vorel-" + std::to_string(slot);
        names.push_back(std::move(name));
    }
    return names;
}

ReplacingFile::ReplacingFile(std::string target, std::uint32_t permissions, Naming naming, Durability durability)
    : m_target(std::move(target)), m_durability(durability) {
    if (naming == Naming::claimed) {
        for (const std::string& name : ClaimedNamesBeside(m_target)) {
            if (!Claim(name, permissions)) continue;
            RemoveLeftovers();
            return;
        }
        // Every claimed name is held by a run under way, or by something that is not ours.
    }
    try {
        m_temporary = m_file.CreateUnique(TemporaryPrefixBeside(m_target), permissions);
    } catch (const CFileException& failure) {
        throw CFileException(failure.m_cause, failure.m_lOsError, m_target);
    }
}

// Creates name and locks it; false when the name is taken, or was lost to a run that removed it
// as a leftover in the moment between its creation and the lock.
bool ReplacingFile::Claim(const std::string& name, std::uint32_t permissions) {
    try {
        m_file.CreateNew(name, permissions);
    } catch (const CFileException& failure) {
        if (failure.m_lOsError == EEXIST) return false;
        throw CFileException(failure.m_cause, failure.m_lOsError, m_target);
    }
    FileIdentity byName;
    if (m_file.TryLock() && CFile::GetIdentity(name, byName, CFile::Links::dontFollow) &&
        byName.SameFile(m_file.Identity())) {
        m_temporary = name;
        return true;
    }
    // Whoever holds the lock, or the name now, decides what becomes of it.
    m_file.Abort();
    return false;
}

// Removes the claimed names beside the target that hold a regular file of this user that no run
// holds locked: what a killed run left. The name is looked at again once the lock is held, so
// that a file another run has just created under it is never taken for a leftover.
void ReplacingFile::RemoveLeftovers() {
    const FileIdentity mine = m_file.Identity();
    for (const std::string& name : ClaimedNamesBeside(m_target)) {
        if (name == m_temporary) continue;
        try {
            FileIdentity byName;
            if (!CFile::GetIdentity(name, byName, CFile::Links::dontFollow)) continue;
            if (byName.kind != FileIdentity::regular || byName.owner != mine.owner) continue;
            CFile leftover;
            leftover.OpenToRead(name);
            if (!leftover.Identity().SameFile(byName) || !leftover.TryLock()) continue;
            FileIdentity still;
            if (!CFile::GetIdentity(name, still, CFile::Links::dontFollow) || !still.SameFile(byName)) continue;
            if (CFile::Remove(name)) m_removedLeftovers.push_back(name);
        } catch (const CFileException&) {
            // Gone meanwhile, or not ours to open: left as it is.
        }
    }
}

ReplacingFile::~ReplacingFile() {
    if (m_committed || m_temporary.empty()) return;
    m_file.Abort();
    try {
        CFile::Remove(m_temporary);
    } catch (const CFileException&) {
        // Nothing more can be done for a name that cannot be removed.
    }
}

void ReplacingFile::Fail(const CFileException& failure) {
    throw CFileException(failure.m_cause, failure.m_lOsError, m_target);
}

void ReplacingFile::Write(const void* buffer, std::uint32_t count) {
    try {
        m_file.Write(buffer, count);
        m_written += count;
        m_synced = false;
    } catch (const CFileException& failure) {
        Fail(failure);
    }
}

std::optional<std::uint64_t> ReplacingFile::CopyFrom(CFile& source, std::uint64_t offset, std::uint64_t count) {
    try {
        const std::optional<std::uint64_t> copied = source.CopyRangeTo(m_file, offset, count);
        if (copied) m_written += *copied;
        m_synced = false;
        return copied;
    } catch (const CFileException& failure) {
        // A failure of the temporary file is the target's; one of the source stays the source's.
        if (failure.m_strFileName == m_temporary) Fail(failure);
        throw;
    }
}

std::shared_ptr<const CFile> ReplacingFile::OpenToRead() const {
    auto reader = std::make_shared<CFile>();
    try {
        reader->OpenToRead(m_temporary);
        // The name is in a folder others may write: it must still be the file being written.
        if (!reader->Identity().SameFile(m_file.Identity()))
            throw CFileException(CFileException::accessDenied, 0, m_temporary);
    } catch (const CFileException& failure) {
        throw CFileException(failure.m_cause, failure.m_lOsError, m_target);
    }
    return reader;
}

void ReplacingFile::StartWriteBack() noexcept {
    m_file.StartWriteBack(m_writtenBack, m_written - m_writtenBack);
    m_writtenBack = m_written;
}

void ReplacingFile::SetReadOnly() {
    CFileStatus status;  // no times: only the attribute is given
    status.m_attribute = CFile::readOnly;
    try {
        m_file.SetStatus(status);
        m_synced = false;
    } catch (const CFileException& failure) {
        Fail(failure);
    }
}

void ReplacingFile::Sync() {
    if (m_durability != Durability::synced) return;
    try {
        m_file.Flush();
    } catch (const CFileException& failure) {
        Fail(failure);
    }
    m_synced = true;
}

void ReplacingFile::Commit(Folder folder) {
    const bool synced = m_durability == Durability::synced;
    try {
        if (synced && !m_synced) m_file.Flush();
        m_file.Close();
        CFile::Rename(m_temporary, m_target);
    } catch (const CFileException& failure) {
        Fail(failure);
    }
    m_committed = true;
    // Without it the rename may be lost in a power cut, and the old file come back.
    try {
        if (synced && folder == Folder::synced) CFile::SyncFolderOf(m_target);
    } catch (const CFileException& failure) {
        Fail(failure);
    }
}

}  // namespace vorel
