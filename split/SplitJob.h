#pragma once
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/FileRemover.h"
#include "platform/MessageService.h"
#include "platform/NameLock.h"
#include "platform/ReplacingFile.h"
#include "platform/Worker.h"
#include "split/ChecksumFile.h"
#include "split/Limits.h"
#include "split/PieceFormat.h"
#include "split/Progress.h"
#include "split/SourceChecksums.h"
#include "split/SourceCopy.h"
#include "split/SourcePlan.h"
#include "split/SplitOutcome.h"

namespace vorel {

// What a check before the copy of a source decided.
enum class Verdict {
    proceed,   // the next step may go on
    refused,   // the source is not split; the user has been told why
    declined,  // the user said No to replacing what has the outputs' names
};


// The split state the main window holds for the whole run: the dropped files, the divide size,
// the start directory and the fields of the source being split, whose copy is its SourceCopy.
class SplitJob {
public:
    // Every warning, question and completion message goes to messages.
    explicit SplitJob(MessageService& messages) : m_out(messages), m_messages(*this, messages) {}
    SplitJob(const SplitJob&) = delete;
    SplitJob& operator=(const SplitJob&) = delete;

    // Lists paths for the next SplitFileList, in order: at most kMaxListedFiles; returns how many
    // of the last paths were left out (0 when all fit).
    int SetFileList(const std::vector<std::string>& paths);
    // Splits every listed file in order, and returns what became of each it reached. A refused
    // or declined file is skipped; a file failure or a stop ends the run, as its last outcome.
    // A source that another split holds is a file failure.
    SplitOutcomes SplitFileList();
    // Splits what stream brings into pieces named as a file called name (a bare file name) would
    // be split, in outputDir or else startDir, written as the bytes come. Refuses what a file of
    // that name would be refused for by its name, a stream of at most one piece (after removing
    // it) and one that would need more than kMaxPieces pieces (after removing what it wrote).
    // The overwrite question, the output lock, the failures and the stop are a file's; the
    // outcome's source is the path the pieces are named after.
    SplitOutcome SplitStream(ByteStream& stream, const std::string& name);
    // Decomposes and measures sourcePath, or refuses it (the user has been warned). Only a
    // regular file is opened, and without waiting.
    Verdict CheckSourceSize();
    // Checks that the pieces, the script and the checksum file fit in the free room of the folder
    // they go to; refused when they cannot (the user has been warned how much is needed and how
    // much there is). Room that the files it replaces give back counts as free. A disk that fills up
    // anyway is left to the copy's failure.
    Verdict CheckFreeSpace();
    // Names the pieces; refused for what has their names or the script's (the source itself,
    // anything but a regular file or a link, an output of this run); declined when the user
    // said No to overwriting existing pieces or a script not ours.
    Verdict NamePieces();
    // Of the current source's script, checksum file and .crc file, those that exist and are not
    // files this program writes (a script that does not begin as a rejoin script, a checksum file
    // that does not list this set's pieces from the first, a .crc file that cannot be read as
    // one), as full paths in that order. A piece cannot tell who wrote it: pieces are never named.
    std::vector<std::string> ExistingOutputsNotOurs() const;
    // Removes the source's old script, then copies the source into new pieces, each replacing
    // any old one as a name and getting the source's status; a source that changes meanwhile is
    // a failure. Throws CFileException, or SplitStopped after removing this call's pieces.
    // scriptAhead: once the pieces are on the disk, and while the checksums are still being
    // hashed, also writes the script under its temporary name and syncs it (m_scriptAhead), for
    // WriteChecksumAndScript to put in place; not where the source waits in a batch.
    void WritePieces(bool scriptAhead = false);
    // Copies piece index into a new file, after the pieces before it. Where the disk runs out of
    // room that old pieces were still giving back, waits for it and copies the piece again.
    void WritePiece(int index, FileRemover& oldPieces);
    // The copy of the current source, from WritePieces or SplitStream on; null before the first.
    const SourceCopy* CurrentCopy() const { return m_copy.get(); }
    // ChecksumFileName() from checksumLines, and CrcFileName() from sourceCrc32, written under
    // temporary names (see StartOutput). Throw CFileException.
    std::unique_ptr<ReplacingFile> StartChecksumFile() const;
    std::unique_ptr<ReplacingFile> StartCrcFile() const;
    // Writes the recovery files over the current source's pieces (recoveryPercent), each complete
    // or not at all; returns their bare names. Throws CFileException.
    std::vector<std::string> WriteRecoveryFiles();
    // OutputDir() + the start of the recovery files' names (see PieceFormat::RecoveryStem).
    std::string RecoveryStem() const;
    // OutputDir() + the format's name, size and CRC-32 file (written or not), or empty when it
    // has none.
    std::string CrcFileName() const;
    // OutputDir() + the format's script name: the rejoin script.
    std::string ScriptFileName() const;
    // OutputDir() + the format's checksum name: the SHA-256 of every piece and of the source.
    std::string ChecksumFileName() const;

    // How the outputs are named; DefaultPieceFormat() unless set. The format must outlive the job.
    const PieceFormat& Format() const { return *m_format; }
    void SetFormat(const PieceFormat& format) { m_format = &format; }

    // The name of the lock that a split of the current source holds on its outputs, from before
    // it looks at their names until its script is written: the output folder (by identity) and
    // the title they share, without regard to case. A second split of outputs of those names, in
    // this program or another, is refused meanwhile.
    std::string OutputLockName() const;

    MessageService& Messages() { return m_out; }
    // The folder the pieces and the script go to, with its trailing separator: outputDir, or
    // the source's own folder when outputDir is empty.
    const std::string& OutputDir() const { return outputDir.empty() ? sourceDir : outputDir; }

    std::vector<std::string> fileList;  // full paths, at most kMaxListedFiles
    std::vector<std::string> pieceNames;  // full paths, set by NamePieces
    std::int64_t pieceCount = 0;
    std::uint64_t sourceSize = 0;
    CFileStatus fileStatus;
    std::string sourcePath;
    std::string sourceDir;
    std::string sourceTitle;
    std::string sourceExt;
    std::string startDir;
    // Where the settings file is kept; empty: in startDir.
    std::string settingsDir;
    bool noSettingsFile = false;  // no home to keep it in: the default size, and no file at all
    std::int64_t divSize = kDefaultDivSize;
    // Nonzero: every source is cut into exactly this many pieces (2 to the format's limit)
    // instead, each of its length / exactPieces bytes and the last with the rest as well, and
    // divSize is set per source. A source of fewer bytes than pieces is refused.
    int exactPieces = 0;
    // Told which file is copied and how far it is, and asked whether to stop; null: nobody is.
    SplitProgress* progress = nullptr;
    // Nonzero (1 to 100): each split also writes PAR2 recovery files over its pieces with this
    // per cent of their blocks (at least one piece's worth), after the checksum file and before
    // the script. A source then never waits in a batch.
    int recoveryPercent = 0;
    // Whether each split also writes its checksum file; the lines WritePieces computed for it.
    bool writeChecksum = true;
    std::vector<ChecksumLine> checksumLines;
    // The source's CRC-32, computed beside the SHA-256 where the format has a CrcFileName().
    std::optional<std::uint32_t> sourceCrc32;
    // Where the pieces and the script are written, with its trailing separator; empty: beside
    // each source.
    std::string outputDir;
    // synced: every piece, the checksum file and the script are on the disk, in an order that
    // leaves a restorable set after a power cut at any moment, before a split is reported done;
    // progress counts what reached the disk. leftToSystem: the system writes them when it will.
    Durability durability = Durability::synced;
    // Whether SplitFileList may leave a small source that replaces nothing pending once its
    // pieces are copied, with its locks and its pieces held open and its checksums computed on
    // the run's hashing threads meanwhile, until its batch is finished: the batch's pieces made
    // durable together (one sync of each file system where it can, else each piece and folder),
    // then every checksum file and script written and made durable, then renamed and the renames
    // made durable; only then is each reported done, in order. The terminal sets it; the window
    // shows each file's completion as it comes.
    bool batchSmallSources = false;

private:
    // The job's fields that describe the current source, kept aside while it waits in a batch.
    struct SourceFields {
        std::string path, dir, title, ext;
        std::vector<std::string> pieceNames;
        std::int64_t pieceCount = 0;
        std::uint64_t size = 0;
        std::vector<ChecksumLine> checksumLines;
        std::optional<std::uint32_t> crc32;
        std::uint32_t permissions = 0666;
        bool crcWritten = false;
        std::unique_ptr<SourceCopy> copy;
        std::unique_ptr<LaterChecksums> laterChecksums;
    };
    // A listed source whose pieces are copied and held, waiting for the rest of its batch.
    struct PendingSource {
        int index = 0;  // in fileList
        SourceFields fields;
        std::unique_ptr<CFile> sourceLock;
        std::unique_ptr<NameLock> outputLock;
        std::string lockName;  // OutputLockName()
        std::size_t fileSystem = kNoFileSystem;  // of its outputs, in m_fileSystems
        bool checksumWritten = false;
        bool scriptWritten = false;
    };
    // Shows every box of the job, after finishing the pending batch: what the user hears of a
    // later source comes after the earlier ones are reported.
    class BatchFirst : public MessageService {
    public:
        BatchFirst(SplitJob& job, MessageService& out) : m_job(job), m_out(out) {}
        Answer MessageBox(const std::string& text, const std::string& caption, BoxType type) override;
        Answer Show(const Box& box) override;

    private:
        SplitJob& m_job;
        MessageService& m_out;
    };
    // Thrown through a source's steps when finishing the batch before them failed: the run ends
    // there, its outcomes recorded.
    struct BatchFailed {};

    // Moves the current source's fields out of the job, or back in.
    SourceFields TakeFields();
    void PutFields(SourceFields fields);
    // Whether the current source, checked and named, may wait in the batch after its copy.
    bool JoinsBatch() const;
    // After the current source's copy: keeps it pending with its locks and held pieces.
    void HoldForBatch(int index);
    // Whether the batch has reached its bound of sources, pieces or bytes.
    bool BatchFull() const;
    // The file system of the current source's outputs in m_fileSystems, added the first time
    // one of the run's batches writes to it; kNoFileSystem where its folder cannot be looked up.
    std::size_t BatchFileSystem();
    // The run's threads that hash the sources waiting in a batch, started when the first needs them.
    Worker& BatchHashers();
    // Finishes the pending sources and records their outcomes, in order; the current source's
    // fields stay as they were. False when one of them failed: its failure is the run's last
    // outcome, the sources after it in the batch are removed and not reported.
    bool FinishBatch();
    // FinishBatch, throwing BatchFailed where it failed.
    void FinishBatchOrEnd();
    // The batch's finish up to the reports: returns the first source that failed (the batch's
    // size when none did), with its failure in failure.
    std::size_t WriteBatchOutputs(std::exception_ptr& failure);
    // The current source's script, in code page 932, written under a temporary name. Throws.
    std::unique_ptr<ReplacingFile> StartRejoinScript() const;
    // Writes text for output name under a temporary name beside it, with permissions; its Commit
    // syncs it (unless Sync did) and puts it in place. Throws CFileException.
    std::unique_ptr<ReplacingFile> StartOutput(const std::string& name, const std::string& text,
                                               std::uint32_t permissions) const;

    // The refusals of the source's name alone (sourceTitle, sourceExt); true when refused.
    bool RefuseSourceName();
    // Takes the output lock of the current source; true when another split holds it (the user
    // has been told).
    bool RefuseLockedOutputs();
    // Removes the old script and checksum file of the current source's outputs, durably where
    // synced, before the first piece is touched.
    void RemoveOldScriptAndChecksum();
    // After the pieces: the checksum file (checksumWritten set once it is there) and the script,
    // each complete and durable under its temporary name, then renamed in that order and their
    // folder synced once; then releases the output lock.
    void WriteChecksumAndScript(bool& checksumWritten);
    // Records the current source's outputs as this run's and tells the user it is split.
    void ShowSplitDone(bool checksumWritten);
    // SplitFileList's work for listed file index of count; a failure or a stop is thrown.
    // nullopt: it waits in the batch.
    std::optional<SplitResult> SplitListedFile(int index, int count);
    // SplitStream's work, as SplitListedFile's.
    SplitResult SplitStreamNamed(ByteStream& stream, const std::string& name);
    // SplitStream's copy: the pieces as the bytes come, with their checksum lines; false when
    // the stream was refused for its length (the pieces are gone and the user has been told).
    bool WriteStreamPieces(ByteStream& stream);
    bool StopRequested() const { return progress != nullptr && progress->StopRequested(); }
    // The pieces, the script and the checksum file, in that order.
    std::vector<std::string> OutputNames() const;
    // The refusals of NamePieces for what has an output's name; true when refused. Otherwise
    // existing is the first piece or checksum file that has a name already (a dangling link
    // too), or empty.
    bool CheckOutputs(std::string& existing);
    // Removes the pieces the current source's copy made from piece from on, where they still
    // are ours, and forgets them.
    void RemoveWrittenPieces(std::size_t from = 0) noexcept;
    // After failure in the current source's split: removes the pieces this run made for it (and
    // the checksum file, when it was written) and says so in failure's clean-up text.
    void RemoveOutputsOfFailedSplit(CFileException& failure, bool checksumWritten);
    // Notes the pieces of an earlier split that the current source's split finds: those its own
    // names cover and those that continue their numbering.
    void RecordEarlierSet();
    // For a format read up to the first missing number: removes the pieces RecordEarlierSet
    // noted that are still there as they were (those beyond the new last piece), before the
    // pieces' folder is synced. Throws CFileException.
    void RemoveEarlierPiecesBeyondTheLast();
    // After a stop in the current source's split, once its old script is gone: removes the
    // pieces RecordEarlierSet noted that are still there as they were. Returns how many went.
    int RemoveEarlierSet();
    // How this run's outputs are told apart: the folder and the name without regard to case.
    std::string OutputKey(const std::string& folderKey, const std::string& path) const;
    std::string FolderKey() const;

    MessageService& m_out;
    BatchFirst m_messages;
    const PieceFormat* m_format = &DefaultPieceFormat();
    // The bare name of piece index of the current source.
    std::string PieceFileName(int index) const { return m_format->PieceName(sourceTitle, sourceExt, index); }
    // Whether the disk holds the current source's outputs without the room of those they replace.
    bool m_roomToSpare = false;
    // Whether any piece name of the current source was taken when NamePieces looked.
    bool m_oldPieces = false;
    bool m_crcWritten = false;  // the current source's CrcFileName() is this split's
    std::vector<std::string> m_recoveryWritten;  // the current source's recovery files, bare names
    SourcePlan m_plan;                       // of the current source, by CheckSourceSize
    FileIdentity m_source;                   // the source as CheckSourceSize measured it
    // Held while a source's pieces and script are written.
    std::unique_ptr<CFile> m_sourceLock = std::make_unique<CFile>();
    // Held from the checks of a source's outputs to its script.
    std::unique_ptr<NameLock> m_outputLock = std::make_unique<NameLock>();
    // Whether none of the current source's outputs had its name when NamePieces looked.
    bool m_replacesNothing = false;
    // Whether WritePieces leaves the current source's syncs to its batch.
    bool m_pendAfterCopy = false;
    bool m_finishing = false;  // FinishBatch is under way
    int m_lastStarted = -1;    // the listed file progress was last told of
    std::uint32_t m_outputPermissions = 0666;  // the source's permission bits, for its outputs
    std::unique_ptr<SourceCopy> m_copy;  // of the current source
    // The current source's script, complete under its temporary name once the pieces are on the
    // disk, while the checksums are still being hashed; put in place with the checksum file.
    std::unique_ptr<ReplacingFile> m_scriptAhead;
    struct EarlierPiece {
        std::string name;
        FileIdentity identity;  // of the name itself
        // Whether the name still has the file that was found there.
        bool StillThere() const {
            FileIdentity now;
            return CFile::GetIdentity(name, now, CFile::Links::dontFollow) && now.SameFile(identity);
        }
    };
    std::vector<EarlierPiece> m_earlierSet;  // what RecordEarlierSet found
    std::set<std::string> m_runOutputs;      // every output of this SplitFileList, by OutputKey
    bool m_toldUnguarded = false;            // the run was told that no output lock could be had
    bool m_outputMissing = false;            // this source's split could not write one of its outputs
    std::vector<std::unique_ptr<PendingSource>> m_batch;  // in list order
    // A file system the run's batches write to, synced as a whole where the system can.
    struct BatchFileSystemSync {
        std::uint64_t device = 0;
        std::unique_ptr<FileSystemSync> sync;
    };
    static constexpr std::size_t kNoFileSystem = static_cast<std::size_t>(-1);
    std::vector<BatchFileSystemSync> m_fileSystems;  // for the whole run
    std::size_t m_fileSystem = kNoFileSystem;       // of the current source, while it may join a batch
    std::unique_ptr<LaterChecksums> m_laterChecksums;  // of the current source, where it waits in a batch
    std::unique_ptr<Worker> m_batchHashers;
    SplitOutcomes* m_outcomes = nullptr;  // where SplitFileList records what became of each file
};

}  // namespace vorel
