#pragma once
// PAR2 2.0 recovery files over a set's pieces: STEM.par2 (the description of the pieces and of
// every block's checksums) and STEM.volFIRST+COUNT.par2 (recovery blocks, each file one piece's
// worth), readable by any PAR2 client run in the pieces' folder. Each piece is one file of the
// recovery set, cut into blocks of one size that fit it a whole number of times or nearly, so
// that a lost piece needs as many recovery blocks as it has blocks, and a few bad sectors
// scattered over the set need one each.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Digest.h"
#include "platform/File.h"

namespace vorel {

// Blocks of the largest piece, fewer where the set has too many pieces for the format's limit of
// kMaxRecoverySourceBlocks blocks.
inline constexpr std::uint32_t kRecoveryBlocksPerPiece = 8;
inline constexpr std::uint32_t kMaxRecoverySourceBlocks = 32768;
// The recovery blocks computed in one pass over the pieces are held in at most this many bytes;
// more are computed in further passes.
inline constexpr std::uint64_t kRecoveryMemory = std::uint64_t{128} << 20;

struct RecoveryLayout {
    std::uint64_t blockSize = 0;        // a multiple of 4
    std::uint32_t blocksPerPiece = 0;   // of the largest piece
    std::uint32_t sourceBlocks = 0;     // over all pieces
    std::uint32_t recoveryBlocks = 0;   // at least blocksPerPiece
};

// The layout for pieces of these sizes (each at least 1 byte, at most kMaxRecoverySourceBlocks of
// them) at percent (1 to 100) of the source's blocks, rounded up. Pure.
RecoveryLayout PlanRecovery(const std::vector<std::uint64_t>& pieceSizes, int percent);

struct RecoveryFileName {
    std::string name;               // bare
    std::uint32_t firstExponent = 0;
    std::uint32_t blocks = 0;       // recovery blocks in it; 0 for STEM.par2
};
// STEM.par2, then the volume files in the order of their blocks. Pure.
std::vector<RecoveryFileName> NameRecoveryFiles(std::string_view stem, const RecoveryLayout& layout);

// The bytes of each recovery file, in NameRecoveryFiles's order, for pieces of these bare names
// and sizes. Pure.
std::vector<std::uint64_t> RecoveryFileSizes(const RecoveryLayout& layout, const std::vector<std::string>& pieceNames,
                                             const std::vector<std::uint64_t>& pieceSizes);

// Writes the recovery files of the pieces (full paths, all in folder, which ends in its
// separator) into folder, each complete or not at all (temporary name, synced unless
// leftToSystem, renamed, folder synced), with the given permission bits. threads: how many may
// compute. Returns the bare names written, STEM.par2 first. Throws CFileException.
std::vector<std::string> WriteRecoveryFiles(const std::vector<std::string>& piecePaths, const std::string& folder,
                                            std::string_view stem, int percent, Durability durability,
                                            std::uint32_t permissions, unsigned threads);

// What a repair from the recovery files beside a set found and did.
struct RepairReport {
    enum class Kind {
        noRecoveryFiles,  // no readable PAR2 set about these pieces
        whole,            // every piece matches the recovery files: nothing to rebuild
        repaired,         // rebuilt: each named piece was rebuilt, checked and put in place
        tooFew,           // more recovery blocks are needed (neededMore); nothing was written
        failed,           // a rebuilt piece did not match its checksums; nothing was put in place
    };
    Kind kind = Kind::noRecoveryFiles;
    std::vector<std::string> rebuilt;  // bare names, in the set's order
    std::uint32_t neededMore = 0;
    std::string failedPiece;           // the bare name that did not match, for failed
};

// The recovery files whose names start with stem + "." and end in ".par2" in folder (which ends
// in its separator), by bare name; empty when there are none.
std::vector<std::string> FindRecoveryFiles(const std::string& folder, std::string_view stem);

// Checks the pieces that the recovery files beside them (FindRecoveryFiles) describe, block by
// block; rebuilds those damaged or missing into temporary files beside them, checks each
// against the recovery files' MD5 and against expectedSha256 (the piece's line, where it has
// one), and only when every one matches puts them in place. Only pieces of the recovery set
// whose names are bare names are touched. threads: how many may compute. Throws CFileException
// on a failed read or write.
RepairReport RepairFromRecoveryFiles(
    const std::string& folder, std::string_view stem,
    const std::function<std::optional<Sha256Digest>(const std::string& pieceName)>& expectedSha256,
    Durability durability, unsigned threads);

}  // namespace vorel
