#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/File.h"
#include "split/ChecksumFile.h"
#include "split/RangeHasher.h"

namespace vorel {

// The SHA-256 of every piece of a source and of the whole source, computed on worker threads
// from the open source while its pieces are copied.
class SourceChecksums {
public:
    // Opens path for the hashing threads, which read it at their own offsets while the copy
    // reads source; throws CFileException (endOfFile) when path is no longer the file source has
    // open, or when it cannot be opened.
    SourceChecksums(const CFile& source, const std::string& path);

    // The next piece: size bytes of the source from offset. Call before copying it, so that the
    // hashing runs beside the copy.
    void AddPiece(std::uint64_t offset, std::uint64_t size);

    // Waits for the hashing and returns the checksum file's lines: one per piece, named
    // pieceNames[i] (bare names), then the source's, named sourceName. Throws CFileException when
    // the source could not be read.
    std::vector<ChecksumLine> Finish(const std::vector<std::string>& pieceNames, const std::string& sourceName);

private:
    std::shared_ptr<CFile> m_source;
    RangeHasher m_pieces{RangeHasher::Mode::eachRange, RangeHasher::Algorithm::sha256};
    RangeHasher m_whole{RangeHasher::Mode::allInOrder, RangeHasher::Algorithm::sha256};
};

}  // namespace vorel
