#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Digest.h"
#include "platform/File.h"
#include "platform/MessageService.h"
#include "split/CrcFile.h"
#include "split/JoinOutcome.h"
#include "split/Progress.h"

// Joining a set of pieces back into the file they were cut from: ours (NAME.c00... with NAME.bat
// and NAME.sha256), and the numbered sets of other splitters (NAME.EXT.001..., and NAME.001...
// with NAME.crc).
namespace vorel {

enum class JoinSetKind {
    ours,             // NAME.cNN, named by the rejoin script or by NAME.sha256 when there is one
    numbered,         // NAME.EXT.001 (or .000) onwards, nothing to check
    numberedWithCrc,  // NAME.001 onwards and NAME.crc
    splitSuffixes,    // PREFIXaa, PREFIXab, ... or PREFIX00, PREFIX01, ...: split's default names
};

struct JoinPiece {
    std::string path;
    std::uint64_t size = 0;
    bool missing = false;   // only in a plan for a check: the piece is not there
    FileIdentity identity;  // as the plan found it, links followed: a change since is a failure
};

// Which pieces make which file, and what can be checked. Every name in it has passed the name
// checks: a bare name, no directory part, nothing that would leave the set's folder.
struct JoinPlan {
    JoinSetKind kind = JoinSetKind::ours;
    std::string dir;         // the set's folder, with its trailing '/'
    std::string targetName;  // the restored file's bare name
    std::string scriptPath;  // the rejoin script the names came from, or empty
    FileIdentity scriptIdentity;  // the script as it was read, links followed
    std::vector<JoinPiece> pieces;
    std::uint64_t totalSize = 0;

    std::string checksumPath;  // NAME.sha256 or NAME.crc; empty: nothing can be checked
    FileIdentity checksumIdentity;  // the checksum file as it was read, links followed
    std::vector<std::optional<Sha256Digest>> pieceSha256;  // one per piece when NAME.sha256 has lines
    std::optional<Sha256Digest> targetSha256;
    std::optional<CrcFile> crc;
};

// Why a set cannot be joined: the text the user is told (system text, CR LF line breaks), and
// the file it is about (a full path) with what is said of it, for a line that names it.
struct JoinRefusal {
    std::string text;
    std::string path;
    std::string reason;
};

// Finds the set that path belongs to (a rejoin script, any piece, or the set's checksum file)
// and checks it before anything is written: the names, every piece present and a regular file
// (a link only to a file in the set's folder), every piece but the last of one size, the last
// not larger, the checksum file readable and about this set. path must be absolute. Reads the
// script and the checksum file; writes nothing.
// For a check (missingPieces true), a missing piece is marked in the plan instead of refused,
// and the sizes are not compared where every piece has a line of its own, so that each bad
// piece can be named.
std::variant<JoinPlan, JoinRefusal> PlanJoin(const std::string& path, bool missingPieces = false);

// Whether name can be created in a folder without reaching outside it: not empty, not "." or
// "..", no '/' or '\', no control character, none the system refuses in a name (crt::ForbiddenInName).
bool IsBareFileName(std::string_view name);

// Whether path names one of the plan's pieces, its script or its checksum file: by text, without
// regard to ASCII case, or as another name (a link, a hard link, another way there) of the same
// file.
bool IsPartOfSet(const JoinPlan& plan, const std::string& path);

// Where a join can send the restored bytes instead of a file: a pipe, in order, once.
class JoinStream {
public:
    virtual ~JoinStream() = default;
    // Writes all count bytes or throws CFileException.
    virtual void Write(const void* bytes, std::size_t count) = 0;
};

struct JoinRequest {
    std::string path;    // absolute: a rejoin script, any piece, or the checksum file
    // Absolute path of the restored file, or of a folder that takes it under its own name;
    // empty: beside the pieces.
    std::string output;
    // Not null: the restored bytes go here, checked as they pass, and output is not used. What
    // was written before a check failed stays written.
    JoinStream* stream = nullptr;
    // Remove the pieces, the script and the checksum file once the restored file is in place and
    // checked; a set with nothing to check is then refused before anything is written. A file
    // of the set that is no longer the one that was checked (another file moved over its name,
    // or it was written to) is kept, and the join ends JoinOutcome::setKept.
    bool deletePieces = false;
};

// Joins the set: the plan's checks, each piece's identity, size and times the same before and
// after it is read, the question when the restored file exists, the copy into
// a temporary file beside it (by the system where it can, else through a buffer; on a file
// system that shares extents, the pieces' are shared), the checksums computed from what reached
// that file, and, only when they all match, the file flushed to disk and renamed to the restored
// file's name, with no wider permission than the narrowest piece's. Leftovers of earlier joins
// of the same target that were killed are removed, and the user told. Every warning,
// question and completion message goes to messages. A file failure throws CFileException; as
// with a failed check, nothing is then left under the restored file's name, and the pieces are
// only ever read. progress, when not null, hears of the copy as of one file's split (index 0 of
// 1, the restored file's path and size) and is asked whether to stop after the question,
// between chunks and once the checks have passed; a stop shows its box after every piece is
// closed and the temporary file is gone.
JoinOutcome JoinFile(const JoinRequest& request, MessageService& messages,
                     SplitProgress* progress = nullptr);

// Checks the set that path belongs to as a join would, reading the pieces only: writes nothing.
// Each piece that does not match its line is named in a message of its own; a whole that does
// not match (NAME.crc, or the last line of NAME.sha256) in one more. Throws CFileException on a
// failed read.
CheckOutcome CheckSet(const std::string& path, MessageService& messages, SplitProgress* progress = nullptr);

}  // namespace vorel
