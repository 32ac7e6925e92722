#pragma once
// The plan of one source's split, made before anything is written: what the source is, where
// each piece starts and how long it is, and what its outputs are called; or why it cannot be
// split. PlanSource reads the source's status and measures it, and writes nothing.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/File.h"
#include "split/PieceFormat.h"

namespace vorel {

enum class NameFault;  // RejoinScript.h

// Why a source is not split, with what its message needs.
struct Refusal {
    enum class Reason {
        sourceMissing,     // nothing has the name: the source is never created
        pathTooLong,       // the source's path is longer than the system opens (a folder past PATH_MAX)
        sourceIsDirectory,
        sourceNotRegular,  // a FIFO, device or socket; or what the system makes up as it is read
        nameRefused,       // the name cannot go into the script (nameFault says why)
        nameTooLong,       // the outputs' names would be longer than the system holds
        nameIsOwnPiece,    // the source has the name of one of its own outputs
        noSplit,           // at most one piece
        tooManyPieces,     // more pieces than the format holds (minDivSize would do)
        fewerBytesThanPieces,  // exactPieces asked for more pieces than the source has bytes
    };
    Reason reason = Reason::sourceMissing;
    NameFault nameFault{};  // none
    std::uint64_t minDivSize = 0;
    std::uint64_t size = 0;  // the source's, once it was measured
    int pieces = 0;          // fewerBytesThanPieces: as asked; tooManyPieces: the format's limit
};

// The body of the box that tells the user of refusal (after "NAME について。").
std::string RefusalText(const Refusal& refusal);

struct PlannedPiece {
    std::uint64_t offset = 0;  // in the source
    std::uint64_t size = 0;    // at least 1
};

struct SourcePlan {
    std::string path;                  // as given
    std::string dir, title, ext;       // path decomposed; dir with its trailing separator
    CFileStatus status;                // what the pieces receive
    FileIdentity identity;             // the source as it was measured
    std::uint64_t size = 0;
    std::string outputDir;             // where the outputs go, with its trailing separator
    std::vector<PlannedPiece> pieces;  // in order, covering the source
    std::vector<std::string> pieceNames;  // full paths, one a piece
    std::string scriptName, checksumName;  // full paths
};

// What a split is asked for: pieces of divSize bytes (the last the rest), named by format, in
// outputDir (with its trailing separator; empty: beside the source).
struct PlanOptions {
    std::int64_t divSize = 0;
    const PieceFormat* format = &DefaultPieceFormat();
    std::string outputDir;
    // Nonzero: exactly this many pieces instead (2 to the format's limit), each of size /
    // exactPieces bytes and the last with the rest as well, as split -n cuts them.
    int exactPieces = 0;
};

// Plans the split of path, or says why it is refused. Only a regular file is opened, and
// without waiting. Throws CFileException where a source that is there cannot be opened.
std::variant<SourcePlan, Refusal> PlanSource(const std::string& path, const PlanOptions& options);

}  // namespace vorel
