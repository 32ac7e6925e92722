#pragma once
// The copy of one source into its pieces: the source open for reading, how far the copy has
// come, the pieces it made and those that wait for their sync, the hashing beside the copy and
// the progress of that source. The run makes one per source from its plan and hands it the
// pieces to write, one at a time, several at a time on the crew, or as a stream brings them.
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Digest.h"
#include "platform/File.h"
#include "platform/FileRemover.h"
#include "split/ChecksumFile.h"
#include "split/KernelCopyPace.h"
#include "split/Progress.h"
#include "split/SourcePlan.h"

namespace vorel {

class SourceChecksums;
class WriteBehind;

// A split stopped at the user's request (SplitProgress::StopRequested): the pieces this run wrote
// for source are removed, no script is written for it, and no later file is split. source is
// empty when the stop came between two files.
class SplitStopped : public std::exception {
public:
    explicit SplitStopped(std::string source) : m_source(std::move(source)) {}
    const char* what() const noexcept override { return "the split was stopped"; }
    const std::string& Source() const { return m_source; }
    // How many pieces of an earlier split of source, which the stopped run had not reached,
    // went with it: their script was gone.
    int EarlierPiecesRemoved() const { return m_earlierPiecesRemoved; }
    void SetEarlierPiecesRemoved(int count) { m_earlierPiecesRemoved = count; }

private:
    std::string m_source;
    int m_earlierPiecesRemoved = 0;
};

// Bytes that arrive once, in order, and whose length is known only at their end: a pipe.
class ByteStream {
public:
    virtual ~ByteStream() = default;
    // Up to count bytes; 0 only at the end. Throws CFileException.
    virtual std::uint32_t Read(void* buffer, std::uint32_t count) = 0;
};

class SourceCopy {
public:
    // What the pieces of the source are.
    struct Pieces {
        std::vector<std::string> names;    // full paths; a stream's up to the format's limit
        std::vector<PlannedPiece> layout;  // where each is cut from the source; empty for a stream
        CFileStatus status;                // what each receives (the first is never read-only)
        std::uint32_t permissions = 0666;  // the bits each is created with; a file source's own
        // Whether no name of the pieces was taken when the run looked, just before the copy: a
        // piece is then made without looking again, and only a name taken since is replaced.
        bool namesFree = false;
        // Whether each piece is written under a fresh name beside its own and takes its name only
        // in PutInPlace: until then whatever has the pieces' names stays as it is (a stream's,
        // which is known to be a set only at its end).
        bool heldAside = false;
    };

    // For the source at path of size bytes (0 for a stream, counted as it comes), written with
    // durability; progress (null: nobody) is told how far the copy is and asked whether to stop.
    SourceCopy(std::string path, std::uint64_t size, Pieces pieces, Durability durability, SplitProgress* progress);
    // Closes the pieces still held and the source, after stopping the hashing.
    ~SourceCopy();
    SourceCopy(const SourceCopy&) = delete;
    SourceCopy& operator=(const SourceCopy&) = delete;

    // Opens the source for the copy and returns what it is; the pieces get its permission bits.
    // Throws CFileException.
    FileIdentity OpenSource();
    // Hashes beside the copy: the SHA-256 of each piece and the whole where sha256, the CRC-32
    // of the whole where crc32. Call after OpenSource, before the first piece. Throws.
    void HashAlong(bool sha256, bool crc32);
    // The source as it is now; only while it is open.
    FileIdentity SourceNow() const { return m_source.Identity(); }
    bool SourceOpen() const { return m_source.IsOpen(); }
    // Once every piece is copied: waits for the hashing and returns the checksum lines (bare
    // names pieceNames, then sourceName), and the whole's CRC-32 in crc32 where it was asked
    // for. Then closes the source. Throws CFileException.
    std::vector<ChecksumLine> FinishHashing(const std::vector<std::string>& pieceNames, const std::string& sourceName,
                                            std::optional<std::uint32_t>& crc32);
    // After a failure or a stop: stops the hashing, closes the source without a word and
    // closes the held pieces (their syncs are of no use now).
    void Abandon() noexcept;

    // Copies piece index into a new file that replaces its name. Where the disk runs out of room
    // that old pieces were still giving back, waits for it and copies the piece again.
    void WritePiece(int index, FileRemover& oldPieces);
    // Writes the pieces from first on, several at a time on threads threads. Returns the first
    // piece it did not write: the last one's index + 1, or where the system stopped copying and
    // the rest goes one at a time, or first when no thread could start. A failure ends the copy
    // as a single copy's would: the pieces before the failed one complete, none after it.
    int WriteTogether(int first, unsigned threads, FileRemover& oldPieces);
    // Whether the source is still copied inside the system; false once the system could not.
    bool SystemCopies() const { return m_kernelCopy; }

    // What WriteStream found.
    struct StreamEnd {
        int pieces = 0;         // written
        bool tooLong = false;   // more bytes came after the last name's piece (nothing removed yet)
        std::vector<Sha256Digest> pieceDigests;  // where hashed, one a piece
        std::optional<Sha256Digest> whole;       // where hashed
        std::optional<std::uint32_t> crc32;        // where asked for
    };
    // Writes what stream brings into pieces of pieceSize bytes, each synced and closed as it
    // ends (where synced), hashing as asked. The source's size grows as the bytes come.
    StreamEnd WriteStream(ByteStream& stream, std::uint64_t pieceSize, bool sha256, bool crc32);

    // With Pieces::heldAside, once the pieces are complete: renames each written piece over its
    // own name, in order, replacing what had it (a link is replaced, never followed). The
    // renames are the caller's to make durable. Throws CFileException.
    void PutInPlace();

    // Syncs and closes the complete pieces held since the last such sync, in a row: their data is
    // mostly written back by then, and the first sync commits what the file system records of
    // all of them. Throws CFileException.
    void SyncHeldPieces();
    // Closes the complete pieces held since the last sync, which a sync of their whole file
    // system has made durable. Throws CFileException.
    void CloseHeldPieces();
    // From now on every complete piece is held for one SyncHeldPieces at the end, however many
    // there are, and nothing waits for their writeback before it: the run syncs them with
    // other sources' pieces.
    void LeaveSyncsToBatch() { m_batched = true; }
    // Tells progress that every byte of the source is on the disk, however recently it was told.
    void ReportAllDone();

    // Bytes of the source copied into pieces so far (for a stream: that came).
    std::uint64_t BytesCopied() const { return m_copied; }
    // The pieces this copy made, in order of index; forgotten once their script is written.
    const std::vector<FileIdentity>& WrittenPieces() const { return m_written; }
    // After a failure or a stop: closes the pieces held for their sync, then removes the pieces
    // this copy made from piece from on, where their names still have them, and forgets them.
    void RemoveWrittenPieces(std::size_t from = 0) noexcept;
    // Once the script names the pieces: they are the set's, and nothing here removes them.
    void ForgetWrittenPieces() {
        m_written.clear();
        m_writtenAt.clear();
    }
    // The name each of WrittenPieces() has now: its own, or the one it is held aside under.
    const std::vector<std::string>& WrittenNames() const { return m_writtenAt; }

private:
    struct HeldPiece {
        std::unique_ptr<CFile> file;
        std::uint64_t length = 0;
        std::uint64_t settled = 0;  // bytes on the disk
    };

    bool StopRequested() const { return m_progress != nullptr && m_progress->StopRequested(); }
    std::uint64_t PieceSize(int index) const { return m_pieces.layout[static_cast<std::size_t>(index)].size; }
    // Replaces piece index's name with a new file and copies it from m_readAt.
    void CopyPiece(int index, FileRemover& oldPieces);
    // Replaces piece index's name with the new file piece, open for writing, and records it.
    void OpenPiece(int index, CFile& piece, FileRemover& oldPieces);
    // Copies count bytes of the source from m_readAt (advanced) to the end of piece, whose
    // writing behind watches: inside the system while it can, then through the buffer; reports
    // progress, hears a stop.
    void CopyInto(CFile& piece, std::uint64_t count, WriteBehind& behind);
    // Gives piece index the pieces' status, and closes it or, where the pieces must be on the
    // disk, holds it until SyncHeldPieces. settled: its bytes already on the disk (see
    // WriteBehind::Settled).
    void FinishPiece(int index, std::unique_ptr<CFile> piece, std::uint64_t settled);
    // Waits for the writeback of the piece held last, which the copy since gave its time, so
    // that its bytes count as on the disk. Throws.
    void SettleLastHeld();
    // Removes written piece index where its name still has it. Throws CFileException.
    void RemoveIfOurs(std::size_t index);
    // Tells progress that done bytes of the source are on the disk (or as many as it was told
    // before, if more); unless final, only when a report is due, so that the copy stays as fast.
    void ReportBytesDone(std::uint64_t done, bool final);
    // Tells progress, once, that every byte is copied and only the last writes are left.
    void CopyEnded();
    // The buffer of the copy that goes through memory, made when it is first needed.
    char* Buffer();

    std::string m_path;
    std::uint64_t m_size;
    Pieces m_pieces;
    Durability m_durability;
    SplitProgress* m_progress;

    CFile m_source;
    std::unique_ptr<char[]> m_buffer;  // kCopyBufferSize bytes
    std::unique_ptr<SourceChecksums> m_checksums;
    // Where the next piece's copy reads the source from.
    std::uint64_t m_readAt = 0;
    // Bytes of the source in pieces so far, whichever piece they went to: with several pieces
    // copied at once, more than m_readAt's piece start and less than the last one's end.
    std::uint64_t m_copied = 0;
    // Where the buffer copy's next read of the source starts without a seek.
    std::uint64_t m_sourcePosition = 0;
    bool m_kernelCopy = true;
    bool m_batched = false;  // see LeaveSyncsToBatch
    KernelCopyPace m_kernelPace;  // of the pieces copied one at a time, from one to the next

    std::vector<FileIdentity> m_written;  // the pieces made, in order
    std::vector<std::string> m_writtenAt;  // the name each has now: its own, or one held aside
    std::vector<HeldPiece> m_heldPieces;  // complete, not yet synced
    std::uint64_t m_heldBytes = 0;        // in m_heldPieces
    std::uint64_t m_heldSettled = 0;      // of m_heldBytes, those already on the disk
    std::uint64_t m_syncedBytes = 0;      // in pieces that are synced and closed

    ProgressPacer m_reports;
    std::uint64_t m_bytesReported = 0;  // never less than before
    bool m_copyEndedTold = false;
};

}  // namespace vorel
