// The steps that copy the current source into its pieces (its SourceCopy does the copy) and
// write the rejoin script beside them. Nothing is written through an existing name: an old piece
// is removed and a new file made in its place, and the script appears complete or not at all.
//
// The order of writing leaves a set that restores the source after a power cut at any moment:
// the old script and checksum file go, and their removal is on the disk, before the first piece
// is touched; every piece's data is on the disk, and then their names, before the checksum file
// and the script are written; those are written under temporary names, synced, renamed and
// their folder synced before the split is reported done. So there is either no script, or one
// whose pieces are all there.
#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ReplacingFile.h"
#include "platform/Runtime.h"
#include "split/PieceCrew.h"
#include "split/RecoveryFiles.h"
#include "split/RejoinScript.h"
#include "split/SplitJob.h"

namespace vorel {

void SplitJob::WritePieces(bool scriptAhead) {
    const bool synced = durability == Durability::synced;
    SourceCopy::Pieces pieces{{pieceNames.begin(), pieceNames.begin() + pieceCount}, m_plan.pieces, fileStatus};
    pieces.namesFree = !m_oldPieces;
    m_copy = std::make_unique<SourceCopy>(sourcePath, sourceSize, std::move(pieces), durability, progress);
    SourceCopy& copy = *m_copy;
    // A source that cannot be opened any more ends the run before any piece is touched, so
    // that pieces of an earlier split stay whole.
    const FileIdentity before = copy.OpenSource();
    // A checksum file of an earlier split would not describe the new pieces: it goes before
    // the first of them is touched, and the new one is written only once they are complete.
    checksumLines.clear();
    m_laterChecksums.reset();
    try {
        if (before.kind != FileIdentity::regular)
            throw CFileException(CFileException::invalidFile, EINVAL, sourcePath);
        m_outputPermissions = before.permissions & 0777;

        RemoveOldScriptAndChecksum();
        sourceCrc32.reset();
        m_crcWritten = false;
        m_recoveryWritten.clear();
        const bool sha256 = writeChecksum && crt::PathFits(ChecksumFileName());
        const bool crc32 = m_format->WritesCrc() && crt::PathFits(CrcFileName());
        // A source that waits in a batch is hashed later, on the run's hashing threads, while
        // the sources after it are copied: its checksum file is written with the batch's.
        if (!m_pendAfterCopy) copy.HashAlong(sha256, crc32);
        // The room of old pieces is given back while the new ones are written, unless the new
        // ones need it.
        FileRemover oldPieces(m_roomToSpare ? FileRemover::Room::meanwhile : FileRemover::Room::atOnce);
        // Large pieces of a fresh split are copied several at a time once the first one shows
        // that the system copies them. Over old pieces they go one at a time: the old ones must
        // stay as they are until the copy reaches them.
        const bool large = m_plan.pieces.front().size >= kTogetherPieceSize;
        unsigned threads = !m_oldPieces && large ? PieceCrew::ThreadsHere() : 0;
        if (m_pendAfterCopy) copy.LeaveSyncsToBatch();
        for (int index = 0; index < pieceCount;) {
            if (index > 0 && threads > 0 && copy.SystemCopies()) {
                const int next = copy.WriteTogether(index, threads, oldPieces);
                if (next == index) threads = 0;  // no thread could be started: one at a time here
                index = next;
                continue;
            }
            WritePiece(index, oldPieces);
            ++index;
        }
        if (m_format->ReadUpToAGap()) RemoveEarlierPiecesBeyondTheLast();
        // Every piece's data, then the pieces' names and the removals of old pieces beyond the
        // new last one; a source that waits in a batch has them synced with the batch's.
        if (!m_pendAfterCopy) {
            copy.SyncHeldPieces();
            if (synced) CFile::SyncFolder(OutputDir());
            copy.ReportAllDone();
        }
        // A source that grew, or was written to, since it was measured would be restored
        // without its new end or with a mix of old and new bytes: it is not reported as split.
        if (sourceSize != before.size || !Unchanged(copy.SourceNow(), before))
            throw CFileException(CFileException::endOfFile, 0, sourcePath);
        // The script needs no digest: it is written and synced while the hashing ends, so that
        // the wait for the checksums holds the disk's wait for it too.
        if (scriptAhead && !m_pendAfterCopy && m_format->WritesScript()) {
            m_scriptAhead = StartRejoinScript();
            m_scriptAhead->Sync();
        }
        std::vector<std::string> names;
        for (int i = 0; i < pieceCount; ++i) names.push_back(PieceFileName(i));
        checksumLines = copy.FinishHashing(names, sourceTitle + sourceExt, sourceCrc32);
        if (m_pendAfterCopy && (sha256 || crc32))
            m_laterChecksums = std::make_unique<LaterChecksums>(BatchHashers(), sourcePath, before, m_plan.pieces,
                                                                std::move(names), sourceTitle + sourceExt, sha256, crc32);
    } catch (const SplitStopped&) {
        copy.Abandon();
        copy.RemoveWrittenPieces();
        throw;
    } catch (...) {
        copy.Abandon();
        throw;
    }
}

void SplitJob::WritePiece(int index, FileRemover& oldPieces) { m_copy->WritePiece(index, oldPieces); }

void SplitJob::RemoveEarlierPiecesBeyondTheLast() {
    const auto newNames = pieceNames.begin() + pieceCount;
    for (const EarlierPiece& piece : m_earlierSet) {
        // A name the new set has holds its new piece (which may even have the old one's inode
        // number); what is gone already, or was replaced by someone else, stays as it is.
        if (std::find(pieceNames.begin(), newNames, piece.name) == newNames && piece.StillThere())
            CFile::Remove(piece.name);
    }
}

void SplitJob::RemoveOldScriptAndChecksum() {
    // The old script goes before the first piece is touched too: a script on disk must never
    // restore a mix of old and new pieces.
    const std::string scriptName = ScriptFileName();
    CFile::CheckMayReplace(scriptName);
    bool removed = CFile::Remove(scriptName);
    const std::string checksumName = ChecksumFileName();
    if (crt::PathFits(checksumName) && CFile::Remove(checksumName)) removed = true;
    const std::string crcName = CrcFileName();
    if (!crcName.empty() && crt::PathFits(crcName) && CFile::Remove(crcName)) removed = true;
    // Recovery files of the earlier pieces would rebuild those, not the new ones.
    for (const std::string& name : FindRecoveryFiles(OutputDir(), m_format->RecoveryStem(sourceTitle, sourceExt)))
        if (CFile::Remove(OutputDir() + name)) removed = true;
    // Otherwise a power cut could bring the old script back beside new pieces.
    if (removed && durability == Durability::synced) CFile::SyncFolder(OutputDir());
}

void SplitJob::RemoveWrittenPieces(std::size_t from) noexcept {
    if (m_copy) m_copy->RemoveWrittenPieces(from);
}

std::string SplitJob::ScriptFileName() const { return OutputDir() + m_format->ScriptName(sourceTitle, sourceExt); }

std::unique_ptr<ReplacingFile> SplitJob::StartRejoinScript() const {
    const std::string scriptName = ScriptFileName();
    std::optional<std::string> script = m_format->RejoinScript(sourceTitle, sourceExt, static_cast<int>(pieceCount));
    // The size check refuses such names; a caller that skipped it gets a file failure.
    if (!script) throw CFileException(CFileException::badPath, 0, scriptName);
    // The script is never read-only: it gets the source's permission and its owner may write it.
    return StartOutput(scriptName, *script, m_outputPermissions | 0200);
}

}  // namespace vorel
