#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/File.h"
#include "split/ChecksumFile.h"
#include "split/RangeHasher.h"

namespace vorel {

// Sources smaller than this are hashed on the thread that splits them, once they are copied:
// hashing them takes less time than starting the threads that would hash them beside the copy.
inline constexpr std::uint64_t kHashBesideTheCopySize = 1u << 20;

// The SHA-256 of every piece of a source and of the whole source, computed on worker threads
// from the open source while its pieces are copied: where the processor hashes two streams in one
// loop, both from one pass on one thread; elsewhere the pieces on threads of their own beside the
// whole's pass.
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
    std::optional<RangeHasher> m_pieces;  // where the whole's pass does not give the pieces' digests
    RangeHasher m_whole;
    std::unique_ptr<RangeHasher> m_crc;
    std::optional<std::uint32_t> m_wholeCrc32;
};

}  // namespace vorel
