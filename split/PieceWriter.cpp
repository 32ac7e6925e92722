// Copies the current source into its pieces and writes the rejoin script beside them. Nothing is
// written through an existing name: an old piece is removed and a new file made in its place, and
// the script appears complete or not at all.
//
// The order of writing leaves a set that restores the source after a power cut at any moment:
// the old script and checksum file go, and their removal is on the disk, before the first piece
// is touched; every piece's data is on the disk, and then their names, before the checksum file
// and the script are written; those are written under temporary names, synced, renamed and
// their folder synced before the split is reported done. So there is either no script, or one
// whose pieces are all there.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ReplacingFile.h"
#include "platform/Runtime.h"
#include "split/PieceCrew.h"
#include "split/RejoinScript.h"
#include "split/SourceChecksums.h"
#include "split/SplitJob.h"
#include "split/WriteBehind.h"

namespace vorel {
namespace {

// How much of a split may wait for its sync in complete pieces: the pieces are synced together,
// one commit of the file system for all of them, and a stop still waits for no more than this.
constexpr std::size_t kHeldPiecesAtMost = 64;
constexpr std::uint64_t kHeldBytesAtMost = 8 * kWriteBehindWindow;

// Whether a file is as it was when it was looked at before: the same file, not written to
// since.
bool Unchanged(const FileIdentity& now, const FileIdentity& before) {
    return now.SameFile(before) && now.size == before.size && now.modified == before.modified &&
           now.changed == before.changed;
}

}  // namespace

void SplitJob::WritePieces() {
    readOffset = 0;
    m_reports = {};
    m_bytesReported = 0;
    m_copyEndedTold = false;
    m_sourcePosition = 0;
    m_kernelPace = {};
    m_writtenPieces.clear();
    m_heldPieces.clear();
    m_heldBytes = m_heldSettled = m_syncedBytes = 0;
    m_kernelCopy = true;
    const bool synced = durability == Durability::synced;
    // A source that cannot be opened any more ends the run before any piece is touched, so
    // that pieces of an earlier split stay whole.
    sourceFile.OpenToRead(sourcePath);
    // A checksum file of an earlier split would not describe the new pieces: it goes before
    // the first of them is touched, and the new one is written only once they are complete.
    checksumLines.clear();
    std::optional<SourceChecksums> checksums;
    try {
        const FileIdentity before = sourceFile.Identity();
        if (before.kind != FileIdentity::regular)
            throw CFileException(CFileException::invalidFile, EINVAL, sourcePath);
        m_outputPermissions = before.permissions & 0777;

        RemoveOldScriptAndChecksum();
        sourceCrc32.reset();
        m_crcWritten = false;
        const bool crc = m_format->WritesCrc() && crt::PathFits(CrcFileName());
        if ((writeChecksum && crt::PathFits(ChecksumFileName())) || crc)
            checksums.emplace(sourceFile, sourcePath, sourceSize, crc);
        m_checksums = checksums ? &*checksums : nullptr;
        // The room of old pieces is given back while the new ones are written, unless the new
        // ones need it.
        FileRemover oldPieces(m_roomToSpare ? FileRemover::Room::meanwhile : FileRemover::Room::atOnce);
        // Large pieces of a fresh split are copied several at a time once the first one shows
        // that the system copies them. Over old pieces they go one at a time: the old ones must
        // stay as they are until the copy reaches them.
        unsigned threads = !m_oldPieces && PieceSize(0) >= kTogetherPieceSize ? PieceCrew::ThreadsHere() : 0;
        for (int index = 0; index < pieceCount;) {
            if (index > 0 && threads > 0 && m_kernelCopy) {
                const int next = WritePiecesTogether(index, threads, oldPieces);
                if (next == index) threads = 0;  // no thread could be started: one at a time here
                index = next;
                continue;
            }
            WritePiece(index, PieceSize(index), oldPieces);
            ++index;
        }
        if (m_format->ReadUpToAGap()) RemoveEarlierPiecesBeyondTheLast();
        // Every piece's data, then the pieces' names and the removals of old pieces beyond the
        // new last one.
        SyncHeldPieces();
        if (synced) CFile::SyncFolder(OutputDir());
        ReportBytesDone(readOffset, true);
        // A source that grew, or was written to, since it was measured would be restored
        // without its new end or with a mix of old and new bytes: it is not reported as split.
        if (sourceSize != before.size || !Unchanged(sourceFile.Identity(), before))
            throw CFileException(CFileException::endOfFile, 0, sourcePath);
        if (checksums) {
            std::vector<std::string> names;
            for (int i = 0; i < pieceCount; ++i) names.push_back(PieceFileName(i));
            checksumLines = checksums->Finish(names, sourceTitle + sourceExt);
            sourceCrc32 = checksums->WholeCrc32();
        }
        m_checksums = nullptr;
        sourceFile.Close();
    } catch (const SplitStopped&) {
        m_checksums = nullptr;
        checksums.reset();  // stops the hashing before the source closes
        sourceFile.Abort();
        m_heldPieces.clear();  // closed before they are removed
        RemoveWrittenPieces();
        throw;
    } catch (...) {
        m_checksums = nullptr;
        checksums.reset();  // stops the hashing before the source closes
        sourceFile.Abort();
        m_heldPieces.clear();
        throw;
    }
}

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
    // Otherwise a power cut could bring the old script back beside new pieces.
    if (removed && durability == Durability::synced) CFile::SyncFolder(OutputDir());
}

void SplitJob::WritePiece(int index, std::int64_t size, FileRemover& oldPieces) {
    if (m_checksums) m_checksums->AddPiece(readOffset, static_cast<std::uint64_t>(size));
    const std::uint64_t start = readOffset;
    try {
        CopyPiece(index, size, oldPieces);
    } catch (const CFileException& failure) {
        // The room that old pieces were still giving back may be what the disk lacked (a disk
        // that said it had more, a quota): once it is back, the piece is written again.
        if (failure.m_cause != CFileException::diskFull || !oldPieces.GiveBackNow()) throw;
        if (m_writtenPieces.size() > static_cast<std::size_t>(index)) {
            RemoveIfOurs(static_cast<std::size_t>(index));
            m_writtenPieces.pop_back();
        }
        readOffset = start;
        CopyPiece(index, size, oldPieces);
    }
}

void SplitJob::CopyPiece(int index, std::int64_t size, FileRemover& oldPieces) {
    auto piece = std::make_unique<CFile>();
    OpenPiece(index, *piece, oldPieces);
    WriteBehind behind(*piece, durability);
    CopyInto(*piece, static_cast<std::uint64_t>(size), behind);
    behind.Settle();
    FinishPiece(index, std::move(piece), behind.Settled());
    ReportBytesDone(m_syncedBytes + m_heldSettled, false);
}

void SplitJob::OpenPiece(int index, CFile& piece, FileRemover& oldPieces) {
    const std::string& pieceName = pieceNames[index];
    // An old piece is replaced as a name: writing into it would write through a link, or into
    // every other name of a hard-linked file.
    CFile::CheckMayReplace(pieceName);
    oldPieces.Remove(pieceName);
    piece.CreateNew(pieceName, m_outputPermissions);
    m_writtenPieces.push_back(piece.Identity());
}

void SplitJob::CopyInto(CFile& piece, std::uint64_t count, WriteBehind& behind) {
    // Through the buffer: read at readOffset, append to the piece (whose position is its end:
    // every write and copy into it appended). A short read means the source shrank since it was
    // measured; the stale rest of copyBuffer must never reach the piece.
    auto copyThroughBuffer = [&](std::uint32_t count) {
        if (m_sourcePosition != readOffset) {
            sourceFile.Seek(static_cast<std::int64_t>(readOffset), CFile::begin);
            m_sourcePosition = readOffset;
        }
        if (sourceFile.Read(copyBuffer.data(), count) < count)
            throw CFileException(CFileException::endOfFile, 0, sourcePath);
        m_sourcePosition += count;
        piece.Write(copyBuffer.data(), count);
        return count;
    };
    // Inside the system, in bounded steps so that the copy never runs long between two chunks.
    // A copy that ends early leaves the rest to the buffer, which tells a source that shrank
    // from a file system that merely copies nothing.
    KernelCopyPace& pace = m_kernelPace;
    auto copyInKernel = [&](std::uint64_t count) -> std::uint64_t {
        const auto start = std::chrono::steady_clock::now();
        const std::optional<std::uint64_t> copied = sourceFile.CopyRangeTo(piece, readOffset, count);
        pace.Took(copied.value_or(0), std::chrono::steady_clock::now() - start);
        if (copied && *copied > 0) return *copied;
        m_kernelCopy = false;
        return 0;
    };

    std::uint64_t left = count;
    while (left > 0) {
        if (StopRequested()) throw SplitStopped(sourcePath);
        std::uint64_t done = 0;
        if (m_kernelCopy) done = copyInKernel(std::min<std::uint64_t>(left, pace.Next()));
        if (!m_kernelCopy)
            done = copyThroughBuffer(static_cast<std::uint32_t>(std::min<std::uint64_t>(left, kCopyBufferSize)));
        readOffset += done;
        left -= done;
        if (readOffset == sourceSize) CopyEnded();
        behind.Wrote(behind.Written() + done);
        SettleLastHeld();
        ReportBytesDone(m_syncedBytes + m_heldSettled + behind.Settled(), false);
    }
}

void SplitJob::FinishPiece(int index, std::unique_ptr<CFile> piece, std::uint64_t settled) {
    // The first piece never becomes read-only: the script's first copy would pass the bit on to
    // the restored file, and every append after it would then be refused. The status goes to
    // the file just written, not to whatever has its name by now.
    CFileStatus status = fileStatus;
    status.m_attribute &= static_cast<std::uint8_t>(~CFile::directory);
    if (index == 0) status.m_attribute &= static_cast<std::uint8_t>(~CFile::readOnly);
    piece->SetStatus(status);
    const std::uint64_t length = piece->GetLength();
    if (durability != Durability::synced) {
        piece->Close();
        m_syncedBytes += length;
        return;
    }
    SettleLastHeld();
    m_heldBytes += length;
    m_heldSettled += settled;
    m_heldPieces.push_back({std::move(piece), length, settled});
    if (m_heldPieces.size() >= kHeldPiecesAtMost || m_heldBytes >= kHeldBytesAtMost) SyncHeldPieces();
}

void SplitJob::SettleLastHeld() {
    if (m_heldPieces.empty()) return;
    HeldPiece& last = m_heldPieces.back();
    if (last.settled == last.length) return;
    if (last.file->WaitWriteBack(last.settled, last.length - last.settled)) {
        m_heldSettled += last.length - last.settled;
        last.settled = last.length;
    } else {
        SyncHeldPieces();  // where the system cannot wait for a part, a sync counts it
    }
}

void SplitJob::SyncHeldPieces() {
    for (HeldPiece& piece : m_heldPieces) {
        piece.file->SyncData();
        piece.file->Close();
    }
    m_heldPieces.clear();
    m_syncedBytes += m_heldBytes;
    m_heldBytes = m_heldSettled = 0;
}

int SplitJob::WritePiecesTogether(int first, unsigned threads, FileRemover& oldPieces) {
    using Copy = PieceCrew::Copy;
    // The run ends as the copy one piece at a time would: every piece before the first that
    // failed complete, that one as far as it got, and none after it.
    int failedAt = pieceCount;
    std::exception_ptr failure;
    std::vector<std::unique_ptr<Copy>> copies;  // pieces first on, in order; outlive the crew
    auto fail = [&](int index, std::exception_ptr why) {
        if (index >= failedAt) return;
        failedAt = index;
        failure = std::move(why);
        for (auto& copy : copies)
            if (copy->index > index) copy->halt = true;
    };
    const std::uint64_t start = readOffset;
    std::uint64_t offset = start;
    int next = first;
    {
        PieceCrew crew(sourceFile, threads, durability);
        if (crew.Threads() == 0) return first;
        for (;;) {
            while (next < pieceCount && crew.Busy() < crew.Threads() && m_kernelCopy && failedAt == pieceCount) {
                auto copy = std::make_unique<Copy>();
                copy->index = next;
                copy->offset = offset;
                copy->size = static_cast<std::uint64_t>(PieceSize(next));
                if (m_checksums) m_checksums->AddPiece(copy->offset, copy->size);
                try {
                    OpenPiece(next, *copy->file, oldPieces);
                } catch (const CFileException&) {
                    fail(next, std::current_exception());
                    break;
                }
                offset += copy->size;
                ++next;
                crew.Start(*copy);
                copies.push_back(std::move(copy));
            }
            if (crew.Busy() == 0) break;
            for (Copy* copy : crew.TakeEnded(std::chrono::milliseconds(10))) {
                if (copy->failure) {
                    fail(copy->index, copy->failure);
                } else if (copy->index > failedAt) {
                    // Halted, or complete after a piece that failed: it goes below.
                } else if (copy->systemGaveUp) {
                    // The buffer copies the rest below, and the pieces after those under way are
                    // copied one at a time.
                    m_kernelCopy = false;
                } else {
                    try {
                        FinishPiece(copy->index, std::move(copy->file), copy->settled);
                    } catch (const CFileException&) {
                        fail(copy->index, std::current_exception());
                    }
                }
            }
            // Once a piece has failed the run ends with its failure, as the single copy's would.
            if (failedAt == pieceCount && StopRequested()) throw SplitStopped(sourcePath);
            SettleLastHeld();
            // A finished piece counts among the held or synced ones, one under way by itself.
            std::uint64_t done = start, settled = m_syncedBytes + m_heldSettled;
            for (const auto& copy : copies) {
                done += copy->done;
                if (copy->file) settled += copy->settled;
            }
            readOffset = done;
            if (readOffset == sourceSize) CopyEnded();
            ReportBytesDone(settled, false);
        }
    }
    for (const auto& copy : copies) {
        if (!copy->systemGaveUp || copy->index > failedAt) continue;
        readOffset = copy->offset + copy->done;
        try {
            WriteBehind behind(*copy->file, durability, copy->done);
            CopyInto(*copy->file, copy->size - copy->done, behind);
            behind.Settle();
            FinishPiece(copy->index, std::move(copy->file), behind.Settled());
        } catch (const CFileException&) {
            fail(copy->index, std::current_exception());
        }
    }
    readOffset = offset;
    if (!failure) return next;
    copies.clear();  // closes the pieces
    m_heldPieces.clear();
    RemoveWrittenPieces(static_cast<std::size_t>(failedAt) + 1);
    std::rethrow_exception(failure);
}

std::int64_t SplitJob::PieceSize(int index) const {
    return static_cast<std::int64_t>(m_plan.pieces[static_cast<std::size_t>(index)].size);
}

void SplitJob::RemoveWrittenPieces(std::size_t from) noexcept {
    for (std::size_t i = from; i < m_writtenPieces.size(); ++i) {
        try {
            RemoveIfOurs(i);
        } catch (const CFileException&) {
            // The stop or the failure goes on; a piece that cannot be removed stays without a script.
        }
    }
    if (from < m_writtenPieces.size()) m_writtenPieces.resize(from);
}

void SplitJob::RemoveIfOurs(std::size_t index) {
    FileIdentity now;
    if (!CFile::GetIdentity(pieceNames[index], now, CFile::Links::dontFollow)) return;
    if (!now.SameFile(m_writtenPieces[index])) return;  // someone else's by now
    CFile::Remove(pieceNames[index]);
}

void SplitJob::ReportBytesDone(std::uint64_t done, bool final) {
    // A piece that the system gave up on is finished after later ones: its position is behind
    // what was reported already.
    // Nothing new reaches no one, and leaves the next report its turn.
    if (!final && done <= m_bytesReported) return;
    m_bytesReported = std::max(m_bytesReported, done);
    if (progress && m_reports.Due(final)) progress->BytesDone(m_bytesReported, sourceSize);
}

void SplitJob::CopyEnded() {
    if (m_copyEndedTold) return;
    m_copyEndedTold = true;
    if (progress) progress->Finishing();
}

std::string SplitJob::ScriptFileName() const { return OutputDir() + m_format->ScriptName(sourceTitle, sourceExt); }

void SplitJob::WriteRejoinScript() {
    const std::string scriptName = ScriptFileName();
    if (!m_format->WritesScript()) {
        m_writtenPieces.clear();
        return;
    }
    std::optional<std::string> script = m_format->RejoinScript(sourceTitle, sourceExt, static_cast<int>(pieceCount));
    // The size check refuses such names; a caller that skipped it gets a file failure.
    if (!script) throw CFileException(CFileException::badPath, 0, scriptName);

    // The script is never read-only: it gets the source's permission and its owner may write it.
    ReplacingFile file(scriptName, m_outputPermissions | 0200, ReplacingFile::Naming::random, durability);
    file.Write(script->data(), static_cast<std::uint32_t>(script->size()));
    file.Commit();
    m_writtenPieces.clear();
}

}  // namespace vorel
