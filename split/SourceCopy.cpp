// The copy of one source into its pieces. Nothing is written through an existing name: an old
// piece is removed and a new file made in its place. Where the split is synced, complete pieces
// are held open and synced a few at a time, before the run writes anything that names them.
#include "split/SourceCopy.h"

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
#include "platform/Worker.h"
#include "split/Limits.h"
#include "split/PieceCrew.h"
#include "split/SourceChecksums.h"
#include "split/WriteBehind.h"

namespace vorel {
namespace {

// How much of a split may wait for its sync in complete pieces: the pieces are synced together,
// one commit of the file system for all of them, and a stop still waits for no more than this.
constexpr std::size_t kHeldPiecesAtMost = 64;
constexpr std::uint64_t kHeldBytesAtMost = 8 * kWriteBehindWindow;

}  // namespace

SourceCopy::SourceCopy(std::string path, std::uint64_t size, Pieces pieces, Durability durability,
                       SplitProgress* progress)
    : m_path(std::move(path)),
      m_size(size),
      m_pieces(std::move(pieces)),
      m_durability(durability),
      m_progress(progress) {}

SourceCopy::~SourceCopy() { Abandon(); }

FileIdentity SourceCopy::OpenSource() {
    m_source.OpenToRead(m_path);
    m_sourcePosition = 0;
    const FileIdentity identity = m_source.Identity();
    m_pieces.permissions = identity.permissions & 0777;  // no piece is more open than its source
    return identity;
}

void SourceCopy::HashAlong(bool sha256, bool crc32) {
    // The CRC-32 comes from the same ranges as the digests, so either asks for the hashing.
    if (sha256 || crc32) m_checksums = std::make_unique<SourceChecksums>(m_source, m_path, m_size, crc32);
}

std::vector<ChecksumLine> SourceCopy::FinishHashing(const std::vector<std::string>& pieceNames,
                                                    const std::string& sourceName,
                                                    std::optional<std::uint32_t>& crc32) {
    std::vector<ChecksumLine> lines;
    crc32.reset();
    if (m_checksums) {
        lines = m_checksums->Finish(pieceNames, sourceName);
        crc32 = m_checksums->WholeCrc32();
        m_checksums.reset();
    }
    m_source.Close();
    return lines;
}

void SourceCopy::Abandon() noexcept {
    m_checksums.reset();  // stops the hashing before the source closes
    m_source.Abort();
    m_heldPieces.clear();  // closed, as they must be before they are removed
    m_heldBytes = m_heldSettled = 0;
}

char* SourceCopy::Buffer() {
    if (!m_buffer) m_buffer = std::make_unique_for_overwrite<char[]>(kCopyBufferSize);
    return m_buffer.get();
}

void SourceCopy::WritePiece(int index, FileRemover& oldPieces) {
    if (m_checksums) m_checksums->AddPiece(m_readAt, PieceSize(index));
    const std::uint64_t readAt = m_readAt, copied = m_copied;
    try {
        CopyPiece(index, oldPieces);
    } catch (const CFileException& failure) {
        // The room that old pieces were still giving back may be what the disk lacked (a disk
        // that said it had more, a quota): once it is back, the piece is written again.
        if (failure.m_cause != CFileException::diskFull || !oldPieces.GiveBackNow()) throw;
        if (m_written.size() > static_cast<std::size_t>(index)) {
            RemoveIfOurs(static_cast<std::size_t>(index));
            m_written.pop_back();
            m_writtenAt.pop_back();
        }
        m_readAt = readAt;
        m_copied = copied;
        CopyPiece(index, oldPieces);
    }
}

void SourceCopy::CopyPiece(int index, FileRemover& oldPieces) {
    auto piece = std::make_unique<CFile>();
    OpenPiece(index, *piece, oldPieces);
    WriteBehind behind(*piece, m_durability);
    CopyInto(*piece, PieceSize(index), behind);
    if (m_batched) behind.StartRest();
    else behind.Settle();
    FinishPiece(index, std::move(piece), behind.Settled());
    ReportBytesDone(m_syncedBytes + m_heldSettled, false);
}

void SourceCopy::OpenPiece(int index, CFile& piece, FileRemover& oldPieces) {
    const std::string& pieceName = m_pieces.names[static_cast<std::size_t>(index)];
    if (m_pieces.heldAside) {
        const std::string aside = piece.CreateUnique(TemporaryPrefixBeside(pieceName), m_pieces.permissions);
        m_written.push_back(piece.Identity());
        m_writtenAt.push_back(aside);
        return;
    }
    // Where the names were free a moment ago, the new file is made at once: the creation
    // refuses a name that is taken, which then goes the way of an old piece's below.
    bool made = false;
    if (m_pieces.namesFree) {
        try {
            piece.CreateNew(pieceName, m_pieces.permissions);
            made = true;
        } catch (const CFileException& failure) {
            if (failure.m_lOsError != EEXIST) throw;
        }
    }
    if (!made) {
        // An old piece is replaced as a name: writing into it would write through a link, or
        // into every other name of a hard-linked file.
        CFile::CheckMayReplace(pieceName);
        oldPieces.Remove(pieceName);
        piece.CreateNew(pieceName, m_pieces.permissions);
    }
    m_written.push_back(piece.Identity());
    m_writtenAt.push_back(pieceName);
}

void SourceCopy::PutInPlace() {
    for (std::size_t i = 0; i < m_written.size(); ++i) {
        const std::string& name = m_pieces.names[i];
        if (m_writtenAt[i] == name) continue;
        CFile::CheckMayReplace(name);
        CFile::Rename(m_writtenAt[i], name);
        m_writtenAt[i] = name;
    }
}

void SourceCopy::CopyInto(CFile& piece, std::uint64_t count, WriteBehind& behind) {
    // Through the buffer: read at m_readAt, append to the piece (whose position is its end:
    // every write and copy into it appended). A short read means the source shrank since it was
    // measured; the stale rest of the buffer must never reach the piece.
    auto copyThroughBuffer = [&](std::uint32_t count) {
        if (m_sourcePosition != m_readAt) {
            m_source.Seek(static_cast<std::int64_t>(m_readAt), CFile::begin);
            m_sourcePosition = m_readAt;
        }
        char* buffer = Buffer();
        if (m_source.Read(buffer, count) < count) throw CFileException(CFileException::endOfFile, 0, m_path);
        m_sourcePosition += count;
        piece.Write(buffer, count);
        return count;
    };
    // Inside the system, in bounded steps so that the copy never runs long between two chunks.
    // A copy that ends early leaves the rest to the buffer, which tells a source that shrank
    // from a file system that merely copies nothing.
    KernelCopyPace& pace = m_kernelPace;
    auto copyInKernel = [&](std::uint64_t count) -> std::uint64_t {
        const auto start = std::chrono::steady_clock::now();
        const std::optional<std::uint64_t> copied = m_source.CopyRangeTo(piece, m_readAt, count);
        pace.Took(copied.value_or(0), std::chrono::steady_clock::now() - start);
        if (copied && *copied > 0) return *copied;
        m_kernelCopy = false;
        return 0;
    };

    std::uint64_t left = count;
    while (left > 0) {
        if (StopRequested()) throw SplitStopped(m_path);
        std::uint64_t done = 0;
        if (m_kernelCopy) done = copyInKernel(std::min<std::uint64_t>(left, pace.Next()));
        if (!m_kernelCopy)
            done = copyThroughBuffer(static_cast<std::uint32_t>(std::min<std::uint64_t>(left, kCopyBufferSize)));
        m_readAt += done;
        m_copied += done;
        left -= done;
        if (m_copied == m_size) CopyEnded();
        behind.Wrote(behind.Written() + done);
        SettleLastHeld();
        ReportBytesDone(m_syncedBytes + m_heldSettled + behind.Settled(), false);
    }
}

void SourceCopy::FinishPiece(int index, std::unique_ptr<CFile> piece, std::uint64_t settled) {
    // The first piece never becomes read-only: the script's first copy would pass the bit on to
    // the restored file, and every append after it would then be refused. The status goes to
    // the file just written, not to whatever has its name by now.
    CFileStatus status = m_pieces.status;
    status.m_attribute &= static_cast<std::uint8_t>(~CFile::directory);
    if (index == 0) status.m_attribute &= static_cast<std::uint8_t>(~CFile::readOnly);
    piece->SetStatus(status);
    const std::uint64_t length = PieceSize(index);  // every copy into it ended complete, or threw
    if (m_durability != Durability::synced) {
        piece->Close();
        m_syncedBytes += length;
        return;
    }
    SettleLastHeld();
    m_heldBytes += length;
    m_heldSettled += settled;
    m_heldPieces.push_back({std::move(piece), length, settled});
    if (m_batched) return;
    if (m_heldPieces.size() >= kHeldPiecesAtMost || m_heldBytes >= kHeldBytesAtMost) SyncHeldPieces();
}

void SourceCopy::SettleLastHeld() {
    if (m_heldPieces.empty() || m_batched) return;
    HeldPiece& last = m_heldPieces.back();
    if (last.settled == last.length) return;
    if (last.file->WaitWriteBack(last.settled, last.length - last.settled)) {
        m_heldSettled += last.length - last.settled;
        last.settled = last.length;
    } else {
        SyncHeldPieces();  // where the system cannot wait for a part, a sync counts it
    }
}

void SourceCopy::SyncHeldPieces() {
    for (HeldPiece& piece : m_heldPieces) piece.file->SyncData();
    CloseHeldPieces();
}

void SourceCopy::CloseHeldPieces() {
    for (HeldPiece& piece : m_heldPieces) piece.file->Close();
    m_heldPieces.clear();
    m_syncedBytes += m_heldBytes;
    m_heldBytes = m_heldSettled = 0;
}

int SourceCopy::WriteTogether(int first, unsigned threads, FileRemover& oldPieces) {
    using Copy = PieceCrew::Copy;
    const int pieceCount = static_cast<int>(m_pieces.layout.size());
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
    const std::uint64_t copiedBefore = m_copied;
    std::uint64_t offset = m_readAt;
    int next = first;
    {
        PieceCrew crew(m_source, threads, m_durability);
        if (crew.Threads() == 0) return first;
        for (;;) {
            // One piece more than there are threads is opened and queued: a thread whose copy
            // ends takes the next at once, without waiting for this thread to close one piece
            // and open another.
            while (next < pieceCount && crew.Busy() < crew.Threads() + 1 && m_kernelCopy && failedAt == pieceCount) {
                auto copy = std::make_unique<Copy>();
                copy->index = next;
                copy->offset = offset;
                copy->size = PieceSize(next);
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
            if (failedAt == pieceCount && StopRequested()) throw SplitStopped(m_path);
            SettleLastHeld();
            // A finished piece counts among the held or synced ones, one under way by itself.
            std::uint64_t copied = copiedBefore, settled = m_syncedBytes + m_heldSettled;
            for (const auto& copy : copies) {
                copied += copy->done;
                if (copy->file) settled += copy->settled;
            }
            m_copied = copied;
            if (m_copied == m_size) CopyEnded();
            ReportBytesDone(settled, false);
        }
    }
    for (const auto& copy : copies) {
        if (!copy->systemGaveUp || copy->index > failedAt) continue;
        m_readAt = copy->offset + copy->done;
        try {
            WriteBehind behind(*copy->file, m_durability, copy->done);
            CopyInto(*copy->file, copy->size - copy->done, behind);
            behind.Settle();
            FinishPiece(copy->index, std::move(copy->file), behind.Settled());
        } catch (const CFileException&) {
            fail(copy->index, std::current_exception());
        }
    }
    m_readAt = offset;
    if (!failure) return next;
    copies.clear();  // closes the pieces
    m_heldPieces.clear();
    RemoveWrittenPieces(static_cast<std::size_t>(failedAt) + 1);
    std::rethrow_exception(failure);
}

SourceCopy::StreamEnd SourceCopy::WriteStream(ByteStream& stream, std::uint64_t pieceSize, bool sha256, bool crc32) {
    StreamEnd end;
    std::uint32_t wholeCrc = 0;
    Sha256 whole, pieceHash;
    FileRemover oldPieces(FileRemover::Room::atOnce);
    char* buffer = Buffer();
    auto readAtMost = [&](std::uint64_t count) {
        return stream.Read(buffer, static_cast<std::uint32_t>(std::min<std::uint64_t>(count, kCopyBufferSize)));
    };
    const int maxPieces = static_cast<int>(m_pieces.names.size());
    bool ended = false;
    while (!ended) {
        if (StopRequested()) throw SplitStopped(m_path);
        // A piece is made only for bytes that came: a stream that ends on a piece's boundary
        // leaves no empty piece behind it.
        std::uint32_t got = readAtMost(pieceSize);
        if (got == 0) break;
        if (end.pieces == maxPieces) {
            end.tooLong = true;
            return end;
        }
        CFile piece;
        OpenPiece(end.pieces, piece, oldPieces);
        WriteBehind behind(piece, m_durability);
        std::uint64_t inPiece = 0;
        while (got > 0) {
            piece.Write(buffer, got);
            if (crc32) wholeCrc = Crc32(wholeCrc, buffer, got);
            if (sha256) {
                whole.Update(buffer, got);
                pieceHash.Update(buffer, got);
            }
            inPiece += got;
            m_size += got;
            m_copied += got;
            behind.Wrote(inPiece);
            if (inPiece == pieceSize) break;
            if (StopRequested()) throw SplitStopped(m_path);
            got = readAtMost(pieceSize - inPiece);
            ended = got == 0;
        }
        behind.Settle();
        if (m_durability == Durability::synced) piece.SyncData();
        piece.Close();
        if (sha256) end.pieceDigests.push_back(pieceHash.Finish());
        ++end.pieces;
    }
    // A stop often closes the pipe as well (the writer got the same signal): its end is no end
    // of the data.
    if (StopRequested()) throw SplitStopped(m_path);
    if (sha256) end.whole = whole.Finish();
    if (crc32) end.crc32 = wholeCrc;
    return end;
}

void SourceCopy::RemoveWrittenPieces(std::size_t from) noexcept {
    // A piece still held for its sync is closed before its name goes.
    m_heldPieces.clear();
    m_heldBytes = m_heldSettled = 0;
    auto remove = [this](std::size_t i) {
        try {
            RemoveIfOurs(i);
        } catch (const CFileException&) {
            // The stop or the failure goes on; a piece that cannot be removed stays without a script.
        }
    };
    // Removing a large piece frees its blocks, tens of milliseconds each on some file systems:
    // a stop late in the split of a large file would wait for every one in turn. Several threads
    // free them side by side; without them, this thread removes them all.
    const std::size_t count = from < m_written.size() ? m_written.size() - from : 0;
    std::size_t next = from;
    if (count > 1) {
        try {
            Worker removers(static_cast<unsigned>(std::min<std::size_t>(count, kRemovingThreads)));
            for (; next < m_written.size() && removers.Post([&remove, next](std::stop_token) { remove(next); }); ++next) {
            }
            removers.Finish();
        } catch (...) {
            // A worker that could not be had leaves the rest to this thread.
        }
    }
    for (; next < m_written.size(); ++next) remove(next);
    if (from < m_written.size()) {
        m_written.resize(from);
        m_writtenAt.resize(from);
    }
}

void SourceCopy::RemoveIfOurs(std::size_t index) {
    FileIdentity now;
    const std::string& name = m_writtenAt[index];
    if (!CFile::GetIdentity(name, now, CFile::Links::dontFollow)) return;
    if (!now.SameFile(m_written[index])) return;  // someone else's by now
    CFile::Remove(name);
}

void SourceCopy::ReportAllDone() { ReportBytesDone(m_copied, true); }

void SourceCopy::ReportBytesDone(std::uint64_t done, bool final) {
    // A piece that the system gave up on is finished after later ones: its position is behind
    // what was reported already.
    // Nothing new reaches no one, and leaves the next report its turn.
    if (!final && done <= m_bytesReported) return;
    m_bytesReported = std::max(m_bytesReported, done);
    if (m_progress && m_reports.Due(final)) m_progress->BytesDone(m_bytesReported, m_size);
}

void SourceCopy::CopyEnded() {
    if (m_copyEndedTold) return;
    m_copyEndedTold = true;
    if (m_progress) m_progress->Finishing();
}

}  // namespace vorel
