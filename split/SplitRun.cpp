// The split run: for each listed file, the size check, the piece names and the overwrite
// question, then the pieces and the rejoin script.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/DiskSpace.h"
#include "platform/Runtime.h"
#include "split/ChecksumFile.h"
#include "split/Messages.h"
#include "split/RejoinScript.h"
#include "split/SplitJob.h"

namespace vorel {
namespace {

// a / b rounded up, for b >= 1; never overflows.
constexpr std::uint64_t DivideRoundingUp(std::uint64_t a, std::uint64_t b) {
    return a / b + (a % b != 0 ? 1 : 0);
}

// True when a file with extension ext would itself be overwritten by its own split into
// pieceCount pieces: its name is the script's ("x.bat"), the checksum file's ("x.sha256") or one
// of its pieces' ("x.c00", "x.C07").
// The command prompt compares names without regard to case, so we do too.
bool IsOwnOutput(std::string_view ext, std::int64_t pieceCount) {
    if (crt::EqualsIgnoringAsciiCase(ext, ".bat")) return true;
    // Its checksum file too, which a split replaces even when it writes none.
    if (crt::EqualsIgnoringAsciiCase(ext, ".sha256")) return true;
    if (ext.size() != 4 || ext[0] != '.' || (ext[1] != 'c' && ext[1] != 'C')) return false;
    if (ext[2] < '0' || ext[2] > '9' || ext[3] < '0' || ext[3] > '9') return false;
    int index = (ext[2] - '0') * 10 + (ext[3] - '0');
    return index < pieceCount;
}

}  // namespace

int SplitJob::SetFileList(const std::vector<std::string>& paths) {
    const std::size_t listed = std::min(paths.size(), static_cast<std::size_t>(kMaxListedFiles));
    std::copy_n(paths.begin(), listed, fileList.begin());
    fileList[listed].clear();  // the end marker
    return static_cast<int>(paths.size() - listed);
}

void SplitJob::SplitFileList() {
    int count = 0;
    while (count < kFileListSlots && !fileList[count].empty()) ++count;
    for (int i = 0; i < count; ++i) {
        sourcePath = fileList[i];
        if (CheckSourceSize()) continue;
        if (CheckFreeSpace()) continue;
        if (NamePieces()) continue;
        if (progress) progress->FileStarted(i, count, sourcePath, sourceSize);
        WritePieces();
        if (writeChecksum && crt::PathFits(ChecksumFileName())) {
            WriteChecksumFile();
        } else if (writeChecksum) {
            m_messages.MessageBox(messages::AboutFile(sourceTitle + sourceExt, messages::kChecksumNameTooLong),
                                  messages::kWarningCaption, messages::kWarningType);
        }
        WriteRejoinScript();
        messages::Warn(m_messages, messages::kSplitDone);
    }
}

BOOL SplitJob::CheckSourceSize() {
    std::string drive;
    crt::_splitpath(sourcePath, &drive, &sourceDir, &sourceTitle, &sourceExt);
    sourceDir.insert(0, drive);
    const std::string name = sourceTitle + sourceExt;
    auto refuse = [&](const std::string& body) {
        messages::Warn(m_messages, messages::AboutFile(name, body));
        return TRUE;
    };

    // The source's own status is what its pieces receive. A missing source is never created.
    if (!CFile::GetStatus(sourcePath, fileStatus)) return refuse(messages::kSourceMissing);
    if (fileStatus.m_attribute & CFile::directory) return refuse(messages::kSourceIsDirectory);

    ScriptNameClass nameClass = ClassifyScriptName(sourceTitle, sourceExt);
    if (nameClass.kind == ScriptNameKind::refused) return refuse(DescribeNameFault(nameClass.fault));
    // The pieces and the script are named title + four bytes (".c00", ".bat"), which may be longer
    // than the source's own name: where the system cannot hold them, the split would stop at its
    // first piece and end the run for every later file.
    if (!crt::PathFits(OutputDir() + sourceTitle + ".c00")) return refuse(messages::kNameTooLong);

    std::uint64_t length = 0;
    {
        CFile measure;
        measure.Open(sourcePath, CFile::kReadExistingMode);
        length = measure.GetLength();
        measure.Close();
    }
    // The arithmetic is unsigned 64-bit: a file holds at most 2^63 - 1 bytes, so the piece
    // count and the minimum divide size fit an int64_t as well.
    sourceSize = length;
    const std::uint64_t minDivSize = DivideRoundingUp(sourceSize, kMaxPieces);
    const std::uint64_t count = DivideRoundingUp(sourceSize, static_cast<std::uint64_t>(divSize));
    pieceCount = static_cast<std::int64_t>(count);

    if (IsOwnOutput(sourceExt, pieceCount < kMaxPieces ? pieceCount : kMaxPieces))
        return refuse(messages::kNameIsOwnPiece);

    if (count <= 1) return refuse(messages::kNoSplit);
    if (static_cast<std::uint64_t>(divSize) >= minDivSize) return FALSE;
    return refuse(std::string(messages::kTooManyPiecesHead) +
                  crt::_i64toa(static_cast<std::int64_t>(minDivSize), 10) +
                  messages::kTooManyPiecesTail);
}

BOOL SplitJob::CheckFreeSpace() {
    const std::string& dir = OutputDir();
    const std::optional<DiskSpace> space = GetDiskSpace(dir.empty() ? "." : dir);
    if (!space) return FALSE;  // the system cannot tell: the copy finds out

    // Every file takes whole blocks. Sizes stay below 2^63, so these sums cannot overflow.
    const std::uint64_t block = space->blockSize != 0 ? space->blockSize : 1;
    auto room = [block](std::uint64_t bytes) { return DivideRoundingUp(bytes, block) * block; };
    const auto count = static_cast<std::uint64_t>(pieceCount);
    const auto pieceSize = static_cast<std::uint64_t>(divSize);
    const std::uint64_t lastSize = sourceSize - (count - 1) * pieceSize;
    const std::optional<std::string> script =
        BuildRejoinScript(sourceTitle, sourceExt, static_cast<int>(pieceCount));
    std::uint64_t needed =
        (count - 1) * room(pieceSize) + room(lastSize) + room(script ? script->size() : 0);
    // The checksum file's length does not depend on the digests.
    const bool checksum = writeChecksum && crt::PathFits(ChecksumFileName());
    if (checksum) {
        std::vector<ChecksumLine> lines;
        for (int i = 0; i < pieceCount; ++i) lines.push_back({{}, sourceTitle + ".c" + PieceSuffix(i)});
        lines.push_back({{}, sourceTitle + sourceExt});
        needed += room(FormatChecksumFile(lines).size());
    }

    // The files that this split replaces give their room back as it goes.
    std::uint64_t available = space->freeBytes;
    for (int i = 0; i < pieceCount; ++i)
        available += RoomFreedByRemoving(dir + sourceTitle + ".c" + PieceSuffix(i));
    available += RoomFreedByRemoving(dir + sourceTitle + ".bat");
    if (checksum) available += RoomFreedByRemoving(ChecksumFileName());
    if (needed <= available) return FALSE;

    messages::Warn(m_messages, messages::AboutFile(sourceTitle + sourceExt,
                                                   messages::kNoRoomHead + messages::GroupedDigits(needed) +
                                                       messages::kNoRoomMiddle +
                                                       messages::GroupedDigits(available) +
                                                       messages::kNoRoomTail));
    return TRUE;
}

BOOL SplitJob::NamePieces() {
    for (int i = 0; i < pieceCount; ++i)
        pieceNames[i] = OutputDir() + sourceTitle + ".c" + PieceSuffix(i);

    // The checksum file is replaced with the pieces, so an existing one is asked about as they are.
    std::vector<std::string> outputs(pieceNames.begin(), pieceNames.begin() + pieceCount);
    outputs.push_back(ChecksumFileName());
    for (const std::string& output : outputs) {
        CFileStatus scratch;
        if (!CFile::GetStatus(output, scratch)) continue;
        std::string question = messages::AboutFile(
            sourceTitle + sourceExt,
            std::string(messages::kOverwriteHead) + output + messages::kOverwriteTail);
        int answer =
            m_messages.MessageBox(question, messages::kWarningCaption, messages::kQuestionType);
        return answer == IDNO ? TRUE : FALSE;
    }
    return FALSE;
}

}  // namespace vorel
