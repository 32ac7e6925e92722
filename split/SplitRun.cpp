// The split run: for each listed file, the size check, the piece names and the overwrite
// question, then the pieces and the rejoin script.
#include <algorithm>
#include <utility>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/DiskSpace.h"
#include "platform/ReplacingFile.h"
#include "platform/Runtime.h"
#include "split/ChecksumFile.h"
#include "split/CrcFile.h"
#include "split/Messages.h"
#include "split/RecoveryFiles.h"
#include "split/RejoinScript.h"
#include "split/SourcePlan.h"
#include "split/SplitJob.h"

namespace vorel {
namespace {

// a / b rounded up, for b >= 1; never overflows.
constexpr std::uint64_t DivideRoundingUp(std::uint64_t a, std::uint64_t b) {
    return a / b + (a % b != 0 ? 1 : 0);
}

// The first limit bytes of the regular file path (a link is not followed), or nullopt when it
// is not one or cannot be read.
std::optional<std::string> ReadHead(const std::string& path, std::uint32_t limit) {
    FileIdentity name;
    if (!CFile::GetIdentity(path, name, CFile::Links::dontFollow) || name.kind != FileIdentity::regular)
        return std::nullopt;
    try {
        CFile file;
        file.OpenToRead(path);
        std::string head(limit, '\0');
        head.resize(file.Read(head.data(), limit));
        return head;
    } catch (const CFileException&) {
        return std::nullopt;
    }
}

// Whether the script name needs no question before it is replaced: nothing has it, or a script
// of ours does. What cannot be read is the user's.
bool NoScriptOrOurs(const std::string& scriptName) {
    FileIdentity name;
    if (!CFile::GetIdentity(scriptName, name, CFile::Links::dontFollow)) return true;
    const std::optional<std::string> head = ReadHead(scriptName, 1024);
    return head && BeginsLikeRejoinScript(*head);
}

// Whether the checksum file at path is one a split of title + ext into pieces named by format
// writes: a line for each piece in order from the first, then the whole file's. What cannot be
// read is the user's.
bool ChecksumFileOfTheSet(const std::string& path, const PieceFormat& format, const std::string& title,
                          const std::string& ext) {
    // Far above the checksum file of the most pieces of the longest names.
    constexpr std::uint32_t kLimit = 4 * 1024 * 1024;
    const std::optional<std::string> text = ReadHead(path, kLimit);
    if (!text) return false;
    const auto read = ParseChecksumFile(*text);
    const auto* lines = std::get_if<std::vector<ChecksumLine>>(&read);
    if (lines == nullptr || lines->size() < 2 || lines->size() - 1 > static_cast<std::size_t>(format.MaxPieces()))
        return false;
    for (std::size_t i = 0; i + 1 < lines->size(); ++i)
        if ((*lines)[i].name != format.PieceName(title, ext, static_cast<int>(i))) return false;
    return true;
}

// Whether the .crc file at path reads as one. What cannot be read is the user's.
bool CrcFileReads(const std::string& path) {
    constexpr std::uint32_t kLimit = 64 * 1024;
    const std::optional<std::string> text = ReadHead(path, kLimit);
    return text && std::holds_alternative<CrcFile>(ParseCrcFile(*text));
}

// The file that the existing script or checksum file of an earlier split says its pieces were
// cut from, when that is not name; empty when neither says, or both name name itself.
std::string EarlierSourceOtherThan(const std::string& name, const std::string& scriptName,
                                   const std::string& checksumName) {
    // A script of 100 pieces of the longest names is far below this; a larger file is not ours.
    constexpr std::uint32_t kLimit = 256 * 1024;
    if (const std::optional<std::string> script = ReadHead(scriptName, kLimit)) {
        const auto read = ReadRejoinScript(*script);
        if (const auto* contents = std::get_if<RejoinScriptContents>(&read)) {
            const std::string named = contents->title + contents->ext;
            return named == name ? std::string() : named;
        }
    }
    if (const std::optional<std::string> checksums = ReadHead(checksumName, kLimit)) {
        const auto read = ParseChecksumFile(*checksums);
        // The whole file's line comes last, after the pieces'.
        if (const auto* lines = std::get_if<std::vector<ChecksumLine>>(&read)) {
            const std::string& named = lines->back().name;
            std::string title, ext;
            crt::_splitpath(named, nullptr, nullptr, &title, &ext);
            if (!PieceIndexOf(ext) && named != name) return named;
        }
    }
    return {};
}

// The name of path without its folder.
std::string NameOf(const std::string& path) {
    std::string name, ext;
    crt::_splitpath(path, nullptr, nullptr, &name, &ext);
    return name + ext;
}

// The outcome of a source that a check stopped.
SplitResult ResultOf(Verdict verdict) {
    return verdict == Verdict::declined ? SplitResult::declined : SplitResult::refused;
}

}  // namespace

int SplitJob::SetFileList(const std::vector<std::string>& paths) {
    const std::size_t listed = std::min(paths.size(), static_cast<std::size_t>(kMaxListedFiles));
    fileList.assign(paths.begin(), paths.begin() + static_cast<std::ptrdiff_t>(listed));
    return static_cast<int>(paths.size() - listed);
}

namespace {

// The outcome of a run that ended in source with the exception in flight.
SplitOutcome EndOfRun(std::string source) {
    try {
        throw;
    } catch (const SplitStopped& stop) {
        return {stop.Source(), SplitResult::stopped, std::current_exception()};
    } catch (...) {
        return {std::move(source), SplitResult::failed, std::current_exception()};
    }
}

}  // namespace

SplitOutcomes SplitJob::SplitFileList() {
    m_runOutputs.clear();
    SplitOutcomes outcomes;
    m_outcomes = &outcomes;
    m_lastStarted = -1;
    struct ForgetAtEnd {
        SplitJob& job;
        ~ForgetAtEnd() {
            job.m_outcomes = nullptr;
            job.m_pendAfterCopy = false;
            job.m_laterChecksums.reset();
            job.m_batchHashers.reset();
            job.m_fileSystems.clear();
        }
    } forgetAtEnd{*this};
    const int count = static_cast<int>(fileList.size());
    for (int i = 0; i < count; ++i) {
        try {
            const std::optional<SplitResult> result = SplitListedFile(i, count);
            // A source that waits in the batch gets its outcome when the batch is finished.
            if (!result) continue;
            FinishBatchOrEnd();
            outcomes.push_back({fileList[i], *result, nullptr, std::exchange(m_outputMissing, false)});
        } catch (const BatchFailed&) {
            break;  // the batch's outcomes are in, its failure last
        } catch (...) {
            // The sources of the batch are reported before the stop or the failure, as they
            // were done before it.
            if (FinishBatch()) outcomes.push_back(EndOfRun(fileList[i]));
            break;
        }
    }
    FinishBatch();
    return outcomes;
}

std::optional<SplitResult> SplitJob::SplitListedFile(int i, int count) {
    if (StopRequested()) throw SplitStopped({});
    sourcePath = fileList[i];
    if (CheckSourceSize() != Verdict::proceed) return SplitResult::refused;
    // Two splits whose outputs share names would mix their pieces: the one that comes
    // second is refused before it looks at them.
    struct ReleaseAtEnd {
        std::unique_ptr<NameLock>& lock;  // whichever lock the job holds by then
        ~ReleaseAtEnd() { lock->Release(); }
    } releaseAtEnd{m_outputLock};
    if (RefuseLockedOutputs()) return SplitResult::refused;
    if (CheckFreeSpace() != Verdict::proceed) return SplitResult::refused;
    // A stop asked for while the overwrite question waited is a stop whatever the answer,
    // for the last file too: nothing of this file has been written yet.
    const Verdict named = NamePieces();
    if (StopRequested()) throw SplitStopped({});
    if (named != Verdict::proceed) return ResultOf(named);
    m_pendAfterCopy = JoinsBatch();
    if (!m_pendAfterCopy) FinishBatchOrEnd();
    // Before its first piece: a failed write of it is reported by the file system's sync
    // however early the system writes it.
    m_fileSystem = m_pendAfterCopy ? BatchFileSystem() : kNoFileSystem;

    // One split of a source at a time, in this program or another: a second one would
    // replace the pieces the first is writing.
    m_copy.reset();
    bool checksumWritten = false;
    m_sourceLock->OpenToRead(sourcePath);
    try {
        if (!m_sourceLock->TryLock())
            throw CFileException(CFileException::sharingViolation, EWOULDBLOCK, sourcePath);
        if (progress) progress->FileStarted(i, count, sourcePath, sourceSize);
        m_lastStarted = i;
        WritePieces(true);
        if (StopRequested()) {
            RemoveWrittenPieces();
            throw SplitStopped(sourcePath);
        }
        if (!m_pendAfterCopy) {
            WriteChecksumAndScript(checksumWritten);
            m_sourceLock->Close();
        }
    } catch (CFileException& failure) {
        m_laterChecksums.reset();
        m_scriptAhead.reset();
        m_sourceLock->Abort();
        RemoveOutputsOfFailedSplit(failure, checksumWritten);
        throw;
    } catch (SplitStopped& stop) {
        m_laterChecksums.reset();
        m_scriptAhead.reset();
        m_sourceLock->Abort();
        stop.SetEarlierPiecesRemoved(RemoveEarlierSet());
        throw;
    } catch (...) {
        m_scriptAhead.reset();
        m_sourceLock->Abort();
        throw;
    }
    if (m_pendAfterCopy) {
        HoldForBatch(i);
        if (BatchFull()) FinishBatchOrEnd();
        return std::nullopt;
    }
    ShowSplitDone(checksumWritten);
    return SplitResult::split;
}

bool SplitJob::RefuseLockedOutputs() {
    // A source waiting in the batch holds the lock until it is finished, as it would have
    // before this source's checks.
    const std::string lockName = OutputLockName();
    if (std::any_of(m_batch.begin(), m_batch.end(), [&](const auto& pending) { return pending->lockName == lockName; }))
        FinishBatchOrEnd();
    const NameLock::Outcome lock = m_outputLock->TryTake(lockName);
    if (lock == NameLock::Outcome::unguarded && !std::exchange(m_toldUnguarded, true))
        messages::ShowAbout(m_messages, BoxKind::notice, sourcePath, sourceTitle + sourceExt, messages::Tr(messages::kOutputsUnguarded));
    if (lock != NameLock::Outcome::inUse) return false;
    messages::ShowAbout(m_messages, BoxKind::refusal, sourcePath, sourceTitle + sourceExt,
                        messages::Tr(messages::kOutputsInUse) + messages::NamedFile(OutputDir() + PieceFileName(0)) +
                            "\r\n" + messages::Tr(messages::kCannotSplitClosing));
    return true;
}

void SplitJob::WriteChecksumAndScript(bool& checksumWritten) {
    std::unique_ptr<ReplacingFile> checksum, crc, script = std::move(m_scriptAhead);
    if (writeChecksum && crt::PathFits(ChecksumFileName())) {
        checksum = StartChecksumFile();
        checksum->Sync();
    } else if (writeChecksum) {
        messages::ShowAbout(m_messages, BoxKind::notice, sourcePath, sourceTitle + sourceExt,
                            messages::Tr(messages::kChecksumNameTooLong));
        m_outputMissing = true;
    }
    if (sourceCrc32) {
        crc = StartCrcFile();
        crc->Sync();
    }
    if (!script && m_format->WritesScript()) {
        script = StartRejoinScript();
        script->Sync();
    }
    // Each is durable under its temporary name: the renames, the script's last, then one sync of
    // their folder for all of them.
    constexpr ReplacingFile::Folder kFolderLater = ReplacingFile::Folder::leftToCaller;
    if (checksum) {
        checksum->Commit(kFolderLater);
        checksumWritten = true;
    }
    if (crc) {
        crc->Commit(kFolderLater);
        m_crcWritten = true;
    }
    m_recoveryWritten.clear();
    if (recoveryPercent > 0) m_recoveryWritten = WriteRecoveryFiles();
    if (script) {
        script->Commit(kFolderLater);
        try {
            if (durability == Durability::synced) CFile::SyncFolder(OutputDir());
        } catch (const CFileException&) {
            // Its pieces go with the failure: the script that names them goes first.
            try {
                CFile::Remove(ScriptFileName());
            } catch (const CFileException&) {
                // The failure is what the user must hear of.
            }
            throw;
        }
    } else if ((checksum || crc) && durability == Durability::synced) {
        CFile::SyncFolder(OutputDir());
    }
    if (m_copy) m_copy->ForgetWrittenPieces();
    m_outputLock->Release();
}

void SplitJob::ShowSplitDone(bool checksumWritten) {
    const std::string folder = FolderKey();
    for (const std::string& output : OutputNames()) m_runOutputs.insert(OutputKey(folder, output));
    Box done;
    done.kind = BoxKind::done;
    done.file = sourcePath;
    done.reason = done.text = messages::Tr(messages::kSplitDone);
    done.caption = messages::Tr(messages::kDoneCaption);
    done.type = messages::kWarningType;
    for (int piece = 0; piece < pieceCount; ++piece) done.outputs.push_back(PieceFileName(piece));
    done.pieces = done.outputs.size();
    if (checksumWritten) done.outputs.push_back(NameOf(ChecksumFileName()));
    if (m_crcWritten) done.outputs.push_back(NameOf(CrcFileName()));
    done.outputs.insert(done.outputs.end(), m_recoveryWritten.begin(), m_recoveryWritten.end());
    if (m_format->WritesScript()) done.outputs.push_back(NameOf(ScriptFileName()));
    m_messages.Show(done);
}

bool SplitJob::RefuseSourceName() {
    auto refuse = [&](const std::string& body) {
        messages::ShowAbout(m_messages, BoxKind::refusal, sourcePath, sourceTitle + sourceExt, body);
        return true;
    };
    if (m_format->WritesScript() || m_format->WritesCrc()) {
        const ScriptNameClass nameClass = ClassifyScriptName(sourceTitle, sourceExt);
        if (nameClass.kind == ScriptNameKind::refused) return refuse(DescribeNameFault(nameClass.fault));
    }
    // The pieces and the script are named title + four bytes (".c00", ".bat"), which may be longer
    // than the source's own name: where the system cannot hold them, the split would stop at its
    // first piece and end the run for every later file.
    if (!crt::PathFits(OutputDir() + PieceFileName(0))) return refuse(messages::Tr(messages::kNameTooLong));
    return false;
}

SplitOutcome SplitJob::SplitStream(ByteStream& stream, const std::string& name) {
    try {
        const SplitResult result = SplitStreamNamed(stream, name);
        return {sourcePath, result, nullptr};
    } catch (...) {
        return EndOfRun(sourcePath);
    }
}

SplitResult SplitJob::SplitStreamNamed(ByteStream& stream, const std::string& name) {
    m_runOutputs.clear();
    m_source = {};
    fileStatus = {};
    sourceSize = 0;
    sourceDir.clear();
    if (!startDir.empty() && !crt::IsPathSeparator(startDir.back())) sourceDir = startDir + crt::PathSeparator();
    else sourceDir = startDir;
    sourcePath = OutputDir() + name;
    crt::_splitpath(name, nullptr, nullptr, &sourceTitle, &sourceExt);
    if (RefuseSourceName()) return SplitResult::refused;
    // Any of the names up to the limit may be reached: every one of them is looked at and
    // asked about.
    pieceCount = m_format->MaxPieces();
    if (m_format->IsOwnOutput(sourceTitle, sourceExt, static_cast<int>(pieceCount))) {
        messages::ShowAbout(m_messages, BoxKind::refusal, sourcePath, name, messages::Tr(messages::kNameIsOwnPiece));
        return SplitResult::refused;
    }
    struct ReleaseAtEnd {
        std::unique_ptr<NameLock>& lock;  // whichever lock the job holds by then
        ~ReleaseAtEnd() { lock->Release(); }
    } releaseAtEnd{m_outputLock};
    if (RefuseLockedOutputs()) return SplitResult::refused;
    const Verdict named = NamePieces();
    if (StopRequested()) throw SplitStopped({});
    if (named != Verdict::proceed) return ResultOf(named);

    m_copy.reset();
    m_outputPermissions = 0666;
    bool checksumWritten = false;
    try {
        if (!WriteStreamPieces(stream)) return SplitResult::refused;
        WriteChecksumAndScript(checksumWritten);
    } catch (CFileException& failure) {
        RemoveOutputsOfFailedSplit(failure, checksumWritten);
        throw;
    }
    // A stop comes only while the stream's pieces are held aside: the earlier set is whole.
    ShowSplitDone(checksumWritten);
    return SplitResult::split;
}

void SplitJob::RemoveOutputsOfFailedSplit(CFileException& failure, bool checksumWritten) {
    // Without its script a part of a set restores nothing, and a cut piece looks whole to
    // anyone who copies the folder: what this split made goes, as after a stop.
    if (!m_copy || m_copy->WrittenPieces().empty()) return;
    const std::vector<FileIdentity> written = m_copy->WrittenPieces();
    const std::vector<std::string> names = m_copy->WrittenNames();
    RemoveWrittenPieces();
    if (checksumWritten || m_crcWritten) {
        try {
            if (checksumWritten) CFile::Remove(ChecksumFileName());
            if (m_crcWritten) CFile::Remove(CrcFileName());
        } catch (const CFileException&) {
            // It describes pieces that are gone; the failure is what the user must hear of.
        }
    }
    for (const std::string& name : m_recoveryWritten) {
        try {
            CFile::Remove(OutputDir() + name);
        } catch (const CFileException&) {
            // It describes pieces that are gone; the failure is what the user must hear of.
        }
    }
    std::size_t left = 0;
    for (std::size_t i = 0; i < written.size(); ++i) {
        FileIdentity now;
        if (CFile::GetIdentity(names[i], now, CFile::Links::dontFollow) && now.SameFile(written[i])) ++left;
    }
    failure.m_strCleanUp = messages::PiecesRemovedAfterFailure(sourceTitle + sourceExt, left);
}

Verdict SplitJob::CheckSourceSize() {
    std::variant<SourcePlan, Refusal> planned = PlanSource(sourcePath, {divSize, m_format, outputDir, exactPieces});
    if (const Refusal* refusal = std::get_if<Refusal>(&planned)) {
        m_plan = {};
        sourceSize = refusal->size;
        std::string drive;
        crt::_splitpath(sourcePath, &drive, &sourceDir, &sourceTitle, &sourceExt);
        sourceDir.insert(0, drive);
        Box box = messages::AboutBox(BoxKind::refusal, sourcePath, sourceTitle + sourceExt, RefusalText(*refusal));
        if (refusal->reason == Refusal::Reason::tooManyPieces) {
            box.smallestDivSize = refusal->minDivSize;
            box.pieceLimit = m_format->MaxPieces();
        }
        m_messages.Show(box);
        return Verdict::refused;
    }
    m_plan = std::move(std::get<SourcePlan>(planned));
    sourceDir = m_plan.dir;
    sourceTitle = m_plan.title;
    sourceExt = m_plan.ext;
    fileStatus = m_plan.status;
    m_source = m_plan.identity;
    sourceSize = m_plan.size;
    pieceCount = static_cast<std::int64_t>(m_plan.pieces.size());
    return Verdict::proceed;
}

Verdict SplitJob::CheckFreeSpace() {
    const std::string& dir = OutputDir();
    const std::optional<DiskSpace> space = GetDiskSpace(dir.empty() ? "." : dir);
    m_roomToSpare = false;
    if (!space) return Verdict::proceed;  // the system cannot tell: the copy finds out

    // Every file takes whole blocks. Sizes stay below 2^63, so these sums cannot overflow.
    const std::uint64_t block = space->blockSize != 0 ? space->blockSize : 1;
    auto room = [block](std::uint64_t bytes) { return DivideRoundingUp(bytes, block) * block; };
    const std::optional<std::string> script =
        m_format->RejoinScript(sourceTitle, sourceExt, static_cast<int>(pieceCount));
    std::uint64_t needed = room(script && m_format->WritesScript() ? script->size() : 0);
    for (const PlannedPiece& piece : m_plan.pieces) needed += room(piece.size);
    if (m_format->WritesCrc()) needed += room(FormatCrcFile(sourceTitle + sourceExt, sourceSize, 0).size());
    // The checksum file's length does not depend on the digests.
    const bool checksum = writeChecksum && crt::PathFits(ChecksumFileName());
    if (checksum) {
        std::vector<ChecksumLine> lines;
        for (int i = 0; i < pieceCount; ++i) lines.push_back({{}, PieceFileName(i)});
        lines.push_back({{}, sourceTitle + sourceExt});
        needed += room(FormatChecksumFile(lines).size());
    }

    if (recoveryPercent > 0) {
        std::vector<std::string> names;
        std::vector<std::uint64_t> sizes;
        for (int i = 0; i < pieceCount; ++i) {
            names.push_back(PieceFileName(i));
            sizes.push_back(m_plan.pieces[i].size);
        }
        for (std::uint64_t bytes : RecoveryFileSizes(PlanRecovery(sizes, recoveryPercent), names, sizes))
            needed += room(bytes);
    }

    // The files that this split replaces give their room back as it goes.
    m_roomToSpare = needed <= space->freeBytes;
    std::uint64_t available = space->freeBytes;
    for (int i = 0; i < pieceCount; ++i)
        available += RoomFreedByRemoving(dir + PieceFileName(i));
    available += RoomFreedByRemoving(ScriptFileName());
    if (checksum) available += RoomFreedByRemoving(ChecksumFileName());
    if (needed <= available) return Verdict::proceed;

    messages::ShowAbout(m_messages, BoxKind::refusal, sourcePath, sourceTitle + sourceExt,
                        messages::Format(messages::kNoRoom, fmt::arg("needed", messages::GroupedDigits(needed)),
                                         fmt::arg("free", messages::GroupedDigits(available))));
    return Verdict::refused;
}

Verdict SplitJob::NamePieces() {
    pieceNames.clear();
    for (int i = 0; i < pieceCount; ++i) pieceNames.push_back(OutputDir() + PieceFileName(i));
    std::string existing;
    if (CheckOutputs(existing)) return Verdict::refused;
    // The pieces come before the checksum file in the outputs: the first name taken is a piece's
    // when any is.
    m_oldPieces = !existing.empty() && existing != ChecksumFileName();
    RecordEarlierSet();

    // A script of an earlier split is replaced without a question; anything else of that name
    // is the user's, and asked about as a piece is.
    const std::string scriptName = ScriptFileName();
    if (existing.empty() && !NoScriptOrOurs(scriptName)) existing = scriptName;
    if (existing.empty()) return Verdict::proceed;

    // The question names a piece, which says nothing of whose it is: where the earlier split was
    // of another file, the user hears of that file first.
    const std::string other = EarlierSourceOtherThan(sourceTitle + sourceExt, scriptName, ChecksumFileName());
    if (!other.empty()) {
        messages::ShowAbout(m_messages, BoxKind::notice, sourcePath, sourceTitle + sourceExt,
                            messages::Format(messages::kOtherSourcesPieces, messages::NameInText(OutputDir() + other)));
    }

    // A file of the user's own under an output's name is said to be one, in the question itself:
    // a Yes replaces it with the rest.
    Box question;
    question.kind = BoxKind::question;
    question.file = sourcePath;
    question.notOurs = ExistingOutputsNotOurs();
    question.reason = messages::OverwriteQuestion(existing, question.notOurs);
    question.text = messages::AboutFile(sourceTitle + sourceExt, question.reason);
    question.caption = messages::Tr(messages::kWarningCaption);
    question.type = messages::kQuestionType;
    question.outputs = {existing};
    const Answer answer = m_messages.Show(question);
    return answer == Answer::no ? Verdict::declined : Verdict::proceed;
}

std::vector<std::string> SplitJob::ExistingOutputsNotOurs() const {
    std::vector<std::string> notOurs;
    const auto exists = [](const std::string& path) {
        FileIdentity name;
        return !path.empty() && CFile::GetIdentity(path, name, CFile::Links::dontFollow);
    };
    const std::string scriptName = ScriptFileName();
    if (exists(scriptName) && !NoScriptOrOurs(scriptName)) notOurs.push_back(scriptName);
    const std::string checksumName = ChecksumFileName();
    if (exists(checksumName) && !ChecksumFileOfTheSet(checksumName, *m_format, sourceTitle, sourceExt))
        notOurs.push_back(checksumName);
    const std::string crcName = CrcFileName();
    if (exists(crcName) && !CrcFileReads(crcName)) notOurs.push_back(crcName);
    return notOurs;
}

void SplitJob::RecordEarlierSet() {
    m_earlierSet.clear();
    if (!m_oldPieces) return;
    for (int i = 0; i < m_format->MaxPieces(); ++i) {
        const std::string name = OutputDir() + PieceFileName(i);
        FileIdentity identity;
        if (!CFile::GetIdentity(name, identity, CFile::Links::dontFollow)) {
            if (i >= pieceCount) break;  // beyond its own names, only an unbroken run of numbers
            continue;
        }
        if (identity.kind == FileIdentity::regular || identity.kind == FileIdentity::symbolicLink)
            m_earlierSet.push_back({name, identity});
    }
}

int SplitJob::RemoveEarlierSet() {
    // The stopped run removed the old script before its first piece; until then the old set is
    // whole and stays.
    FileIdentity script;
    if (CFile::GetIdentity(ScriptFileName(), script, CFile::Links::dontFollow)) return 0;
    int removed = 0;
    for (const EarlierPiece& piece : m_earlierSet) {
        // A piece the run reached was replaced, and its own went with the stop.
        if (!piece.StillThere()) continue;
        try {
            if (CFile::Remove(piece.name)) ++removed;
        } catch (const CFileException&) {
            // The stop goes on; a piece that cannot be removed stays.
        }
    }
    m_earlierSet.clear();
    return removed;
}

std::vector<std::string> SplitJob::OutputNames() const {
    std::vector<std::string> outputs(pieceNames.begin(), pieceNames.begin() + pieceCount);
    outputs.push_back(ScriptFileName());
    outputs.push_back(ChecksumFileName());
    if (!CrcFileName().empty()) outputs.push_back(CrcFileName());
    return outputs;
}

bool SplitJob::CheckOutputs(std::string& existing) {
    auto refuse = [&](const char* body, const std::string& output, const char* closing) {
        messages::ShowAbout(m_messages, BoxKind::refusal, sourcePath, sourceTitle + sourceExt,
                            body + messages::NamedFile(output) + "\r\n" + closing);
        return true;
    };
    const std::string folder = FolderKey();
    const std::vector<std::string> outputs = OutputNames();
    const std::string scriptName = ScriptFileName();
    existing.clear();
    m_replacesNothing = true;
    for (const std::string& output : outputs) {
        if (m_runOutputs.count(OutputKey(folder, output)) != 0)
            return refuse(messages::Tr(messages::kOutputsCollide), output, messages::Tr(messages::kCannotSplitClosing));
        FileIdentity name;
        if (!CFile::GetIdentity(output, name, CFile::Links::dontFollow)) continue;
        m_replacesNothing = false;
        // Any name counts, a dangling link too: it is replaced as well. The checksum file is
        // replaced with the pieces, so an existing one is asked about as they are.
        if (existing.empty() && output != scriptName) existing = output;
        FileIdentity target = name;
        if (name.kind == FileIdentity::symbolicLink &&
            !CFile::GetIdentity(output, target, CFile::Links::follow))
            continue;  // a dangling link
        if (target.SameFile(m_source))
            return refuse(messages::Tr(messages::kOutputIsSource), output, messages::Tr(messages::kOutputIsSourceClosing));
        // A link is replaced as a name whatever it leads to; a FIFO, device, socket or folder of
        // that name is the user's and cannot be replaced by a file.
        if (name.kind != FileIdentity::regular && name.kind != FileIdentity::symbolicLink)
            return refuse(messages::Tr(messages::kOutputNotRegular), output, messages::Tr(messages::kCannotSplitClosing));
    }
    return false;
}

std::string SplitJob::OutputLockName() const {
    // The key is hashed (FNV-1a, 64 bits) into a name that fits any file system; two keys of
    // one hash would only make two unrelated splits wait for each other's end.
    std::uint64_t hash = 14695981039346656037u;
    for (const char c : OutputKey(FolderKey(), sourceTitle)) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 1099511628211u;
    }
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name = "outputs-";
    for (int shift = 60; shift >= 0; shift -= 4) name += kHex[(hash >> shift) & 0xF];
    return name + ".lock";
}

std::string SplitJob::FolderKey() const {
    FileIdentity folder;
    const std::string& dir = OutputDir();
    if (!CFile::GetIdentity(dir.empty() ? "." : dir, folder, CFile::Links::follow)) return dir;
    return std::to_string(folder.device) + ":" + std::to_string(folder.inode);
}

std::string SplitJob::OutputKey(const std::string& folderKey, const std::string& path) const {
    std::string name, ext;
    crt::_splitpath(path, nullptr, nullptr, &name, &ext);
    name += ext;
    // The command prompt and the file systems of removable media see names without regard to case.
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return folderKey + "/" + name;
}

}  // namespace vorel
