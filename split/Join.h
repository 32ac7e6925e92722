#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/Digest.h"
#include "platform/MessageService.h"
#include "split/CrcFile.h"
#include "split/Progress.h"

// Joining a set of pieces back into the file they were cut from: ours (NAME.c00... with NAME.bat
// and NAME.sha256), and the numbered sets of other splitters (NAME.EXT.001..., and NAME.001...
// with NAME.crc).
namespace vorel {

enum class JoinSetKind {
    ours,             // NAME.cNN, named by the rejoin script or by NAME.sha256 when there is one
    numbered,         // NAME.EXT.001 (or .000) onwards, nothing to check
    numberedWithCrc,  // NAME.001 onwards and NAME.crc
};

struct JoinPiece {
    std::string path;
    std::uint64_t size = 0;
};

// Which pieces make which file, and what can be checked. Every name in it has passed the name
// checks: a bare name, no directory part, nothing that would leave the set's folder.
struct JoinPlan {
    JoinSetKind kind = JoinSetKind::ours;
    std::string dir;         // the set's folder, with its trailing '/'
    std::string targetName;  // the restored file's bare name
    std::string scriptPath;  // the rejoin script the names came from, or empty
    std::vector<JoinPiece> pieces;
    std::uint64_t totalSize = 0;

    std::string checksumPath;  // NAME.sha256 or NAME.crc; empty: nothing can be checked
    std::vector<std::optional<Sha256Digest>> pieceSha256;  // one per piece when NAME.sha256 has lines
    std::optional<Sha256Digest> targetSha256;
    std::optional<CrcFile> crc;
};

// Why a set cannot be joined: the text the user is told (system text, CR LF line breaks).
struct JoinRefusal {
    std::string text;
};

// Finds the set that path belongs to (a rejoin script, any piece, or the set's checksum file)
// and checks it before anything is written: the names, every piece present and a regular file,
// every piece but the last of one size, the last not larger, the checksum file readable and
// about this set. path must be absolute. Reads the script and the checksum file; writes nothing.
std::variant<JoinPlan, JoinRefusal> PlanJoin(const std::string& path);

// Whether name can be created in a folder without reaching outside it: not empty, not "." or
// "..", no '/' or '\', no control character.
bool IsBareFileName(std::string_view name);

// Whether path names one of the plan's pieces, its script or its checksum file (by text, without
// regard to ASCII case).
bool IsPartOfSet(const JoinPlan& plan, const std::string& path);

// path with "." and ".." steps and repeated '/' taken out, as text (no file is looked at).
std::string LexicallyNormal(std::string_view path);

enum class JoinOutcome {
    verified,    // joined, and every byte checked against NAME.sha256 or NAME.crc
    unverified,  // joined; the set has nothing to check against
    refused,     // a check failed; the user has been told which; nothing was kept
    declined,    // the restored file exists and the user said no
    stopped,     // progress asked to stop before the rename; nothing was kept
};

struct JoinRequest {
    std::string path;    // absolute: a rejoin script, any piece, or the checksum file
    std::string output;  // absolute path of the restored file; empty: beside the pieces
};

// Joins the set: the plan's checks, the question when the restored file exists, the copy into
// a temporary file beside it with the checksums computed alongside, and, only when they match,
// the temporary file flushed to disk and renamed to the restored file's name. Every warning,
// question and completion message goes to messages. A file failure throws CFileException; as
// with a failed check, nothing is then left under the restored file's name, and the pieces are
// only ever read. progress, when not null, hears of the copy as of one file's split (index 0 of
// 1, the restored file's path and size) and is asked whether to stop after the question,
// between chunks and once the checks have passed; a stop shows its box after every piece is
// closed and the temporary file is gone.
JoinOutcome JoinFile(const JoinRequest& request, MessageService& messages,
                     SplitProgress* progress = nullptr);

}  // namespace vorel
