#pragma once
#include <chrono>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/File.h"
#include "split/ChecksumFile.h"
#include "split/RangeHasher.h"
#include "split/SourcePlan.h"

namespace vorel {

// Whether a file is as it was when it was looked at before: the same file, not written to
// since.
inline bool Unchanged(const FileIdentity& now, const FileIdentity& before) {
    return now.SameFile(before) && now.size == before.size && now.modified == before.modified &&
           now.changed == before.changed;
}

// Sources smaller than this are hashed on the thread that splits them, once they are copied:
// hashing them takes less time than starting the threads that would hash them beside the copy.
inline constexpr std::uint64_t kHashBesideTheCopySize = 1u << 20;

// The SHA-256 of every piece of a source and of the whole source, computed on worker threads
// from the open source while its pieces are copied: where the processor hashes two streams in one
// loop and processors are few, both from one pass on one thread; elsewhere the pieces on threads
// of their own beside the whole's pass.
class SourceChecksums {
public:
    // Opens path for the hashing threads, which read it at their own offsets while the copy
    // reads source; throws CFileException (endOfFile) when path is no longer the file source has
    // open, or when it cannot be opened. A source of fewer than kHashBesideTheCopySize bytes
    // (size) is hashed in Finish, on the caller's thread.
    // crc32: also the CRC-32 of the whole source, from the same ranges.
    SourceChecksums(const CFile& source, const std::string& path, std::uint64_t size, bool crc32 = false);

    // The next piece: size bytes of the source from offset. Call before copying it, so that the
    // hashing runs beside the copy.
    void AddPiece(std::uint64_t offset, std::uint64_t size);

    // Waits for the hashing and returns the checksum file's lines: one per piece, named
    // pieceNames[i] (bare names), then the source's, named sourceName. Throws CFileException when
    // the source could not be read.
    std::vector<ChecksumLine> Finish(const std::vector<std::string>& pieceNames, const std::string& sourceName);
    // Once Finish returned: the whole source's CRC-32, where the constructor was asked for it.
    std::optional<std::uint32_t> WholeCrc32() const { return m_wholeCrc32; }

private:
    std::shared_ptr<CFile> m_source;
    // Where the whole's pass does not give the pieces' digests: made with the first piece.
    std::optional<RangeHasher> m_pieces;
    RangeHasher m_whole;
    RangeHasher::Where m_where;
    bool m_piecesApart;
    std::unique_ptr<RangeHasher> m_crc;
    std::optional<std::uint32_t> m_wholeCrc32;
};

// The checksums of a source whose pieces are copied already, computed on a worker thread while
// the run copies the sources after it: each piece's SHA-256, the whole source's and, where asked
// for, its CRC-32, from one read of every byte. The job reads the file, not a copy of it in
// memory, so that the jobs queued hold nothing but their names.
class LaterChecksums {
public:
    struct Sums {
        std::vector<ChecksumLine> lines;      // the checksum file's, as SourceChecksums::Finish gives
        std::optional<std::uint32_t> crc32;  // where asked for
    };
    // Queues the hashing of path, which the copy found to be source, cut into pieces (the bare
    // names pieceNames), on workers; where they take no job, Wait hashes on its caller's thread.
    // The lines name the whole sourceName.
    LaterChecksums(Worker& workers, std::string path, const FileIdentity& source, std::vector<PlannedPiece> pieces,
                   std::vector<std::string> pieceNames, std::string sourceName, bool sha256, bool crc32);
    // Stops the hashing at its next read, and waits for it.
    ~LaterChecksums();
    LaterChecksums(const LaterChecksums&) = delete;
    LaterChecksums& operator=(const LaterChecksums&) = delete;

    // Waits up to wait for the sums; true once Wait will not wait for the workers.
    bool Ready(std::chrono::milliseconds wait) const {
        return !m_sums.valid() || m_sums.wait_for(wait) == std::future_status::ready;
    }
    // Waits for the sums. Throws CFileException where the source could not be read, or
    // (endOfFile) where path is no longer the file the copy read or it changed since.
    Sums Wait();

private:
    struct Job;
    std::shared_ptr<Job> m_job;
    std::future<Sums> m_sums;  // not valid: hashed in Wait
};

}  // namespace vorel
