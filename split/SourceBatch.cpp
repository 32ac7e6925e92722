// Small sources of one run, finished together. Each sync waits for the disk, and a small source
// would pay several (its pieces, their folder, its checksum file and script, their folder) for
// little data; a batch of them pays those waits once. The order that leaves a restorable set
// after a power cut holds for the batch as a whole: every piece of the batch and the folders'
// records of them are on the disk before the first checksum file or script is written, and
// those are complete and synced under temporary names before the first is renamed. Only sources
// that replace nothing wait in a batch, so no old script is ever found beside new pieces.
//
// Where the system can, each of those steps is one sync of the whole file system the outputs are
// on, not one sync a file: the disk is waited for three times a batch. That sync writes what
// other programs left unwritten on the file system too, and the batch waits for it: a price
// worth paying only for many small files, so a larger source never waits in a batch and keeps
// its own syncs. A file system whose sync fails has that step's files synced one at a time, which
// tells which of them failed.
//
// A source's checksums are computed after its copy, on the run's hashing threads, while the
// sources after it are copied; the batch waits for them before it writes the checksum files.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Processors.h"
#include "platform/ReplacingFile.h"
#include "platform/Runtime.h"
#include "split/ChecksumFile.h"
#include "split/CrcFile.h"
#include "split/SplitJob.h"

namespace vorel {
namespace {

// A batch ends at whichever comes first. The bytes bound how far the progress runs ahead of
// what is on the disk; the sources and pieces bound the files held open meanwhile.
constexpr std::size_t kBatchSourcesAtMost = 100;
constexpr std::int64_t kBatchPiecesAtMost = 200;
constexpr std::uint64_t kBatchBytesAtMost = 32u << 20;
// A larger source pays for its own syncs with its copy's time.
constexpr std::uint64_t kBatchSourceAtMost = 8u << 20;
// How soon a stop is heard while the batch waits for a source's checksums.
constexpr std::chrono::milliseconds kStopHeardWithin{50};

}  // namespace

Answer SplitJob::BatchFirst::MessageBox(const std::string& text, const std::string& caption, BoxType type) {
    m_job.FinishBatchOrEnd();
    return m_out.MessageBox(text, caption, type);
}

Answer SplitJob::BatchFirst::Show(const Box& box) {
    m_job.FinishBatchOrEnd();
    return m_out.Show(box);
}

SplitJob::SourceFields SplitJob::TakeFields() {
    SourceFields fields;
    fields.path = std::move(sourcePath);
    fields.dir = std::move(sourceDir);
    fields.title = std::move(sourceTitle);
    fields.ext = std::move(sourceExt);
    fields.pieceNames = std::move(pieceNames);
    fields.pieceCount = pieceCount;
    fields.size = sourceSize;
    fields.checksumLines = std::move(checksumLines);
    fields.crc32 = sourceCrc32;
    fields.permissions = m_outputPermissions;
    fields.crcWritten = m_crcWritten;
    fields.copy = std::move(m_copy);
    fields.laterChecksums = std::move(m_laterChecksums);
    return fields;
}

void SplitJob::PutFields(SourceFields fields) {
    sourcePath = std::move(fields.path);
    sourceDir = std::move(fields.dir);
    sourceTitle = std::move(fields.title);
    sourceExt = std::move(fields.ext);
    pieceNames = std::move(fields.pieceNames);
    pieceCount = fields.pieceCount;
    sourceSize = fields.size;
    checksumLines = std::move(fields.checksumLines);
    sourceCrc32 = fields.crc32;
    m_outputPermissions = fields.permissions;
    m_crcWritten = fields.crcWritten;
    m_copy = std::move(fields.copy);
    m_laterChecksums = std::move(fields.laterChecksums);
}

bool SplitJob::JoinsBatch() const {
    // A checksum name too long to be written is told of after the copy, in its place.
    return batchSmallSources && recoveryPercent == 0 && m_replacesNothing && sourceSize <= kBatchSourceAtMost &&
           (!writeChecksum || crt::PathFits(ChecksumFileName()));
}

void SplitJob::HoldForBatch(int index) {
    auto pending = std::make_unique<PendingSource>();
    pending->index = index;
    pending->lockName = OutputLockName();
    pending->fileSystem = m_fileSystem;
    pending->sourceLock = std::exchange(m_sourceLock, std::make_unique<CFile>());
    pending->outputLock = std::exchange(m_outputLock, std::make_unique<NameLock>());
    pending->fields = TakeFields();
    m_batch.push_back(std::move(pending));
}

bool SplitJob::BatchFull() const {
    std::int64_t pieces = 0;
    std::uint64_t bytes = 0;
    for (const auto& pending : m_batch) {
        pieces += pending->fields.pieceCount;
        bytes += pending->fields.size;
    }
    return m_batch.size() >= kBatchSourcesAtMost || pieces >= kBatchPiecesAtMost || bytes >= kBatchBytesAtMost;
}

void SplitJob::FinishBatchOrEnd() {
    if (!FinishBatch()) throw BatchFailed{};
}

std::size_t SplitJob::BatchFileSystem() {
    if (durability != Durability::synced) return kNoFileSystem;
    FileIdentity folder;
    const std::string& dir = OutputDir();
    if (!CFile::GetIdentity(dir.empty() ? std::string(".") : dir, folder, CFile::Links::follow)) return kNoFileSystem;
    for (std::size_t i = 0; i < m_fileSystems.size(); ++i)
        if (m_fileSystems[i].device == folder.device) return i;
    m_fileSystems.push_back({folder.device, std::make_unique<FileSystemSync>(dir)});
    return m_fileSystems.size() - 1;
}

Worker& SplitJob::BatchHashers() {
    // The copy keeps a processor; the queue holds no more than a batch.
    if (!m_batchHashers)
        m_batchHashers = std::make_unique<Worker>(std::max(1u, UsableProcessors() - 1), kBatchSourcesAtMost);
    return *m_batchHashers;
}

std::size_t SplitJob::WriteBatchOutputs(std::exception_ptr& failure) {
    const std::size_t count = m_batch.size();
    std::size_t failedAt = count;
    auto failAt = [&](std::size_t index) {
        failedAt = index;
        failure = std::current_exception();
    };
    const bool synced = durability == Durability::synced;
    // A stop that came before the finish began was heard by the copy it came in, or between two
    // sources: the pending ones are finished then.
    const bool hearStop = !StopRequested();
    // Each file system the sources before the first failure write to, synced once as a whole
    // where the system can: one wait for the disk for all of their files and names. Returns, a
    // source each, whether its file system was; the files of the others are synced one at a time,
    // which tells which of them failed.
    auto syncFileSystems = [&] {
        std::vector<bool> whole(count, false);
        if (!synced) return whole;
        std::vector<std::optional<bool>> done(m_fileSystems.size());
        for (std::size_t i = 0; i < failedAt; ++i) {
            const std::size_t fileSystem = m_batch[i]->fileSystem;
            if (fileSystem == kNoFileSystem) continue;
            if (!done[fileSystem]) done[fileSystem] = m_fileSystems[fileSystem].sync->Sync();
            whole[i] = *done[fileSystem];
        }
        return whole;
    };
    // Each folder not synced with its file system once, in the order the sources come: a folder
    // that cannot be synced fails the first source in it, and every source before that one has
    // its folder synced.
    auto syncFolders = [&](const std::vector<bool>& whole) {
        if (!synced) return;
        std::vector<std::string> done;
        for (std::size_t i = 0; i < failedAt; ++i) {
            if (whole[i]) continue;
            const SourceFields& fields = m_batch[i]->fields;
            const std::string dir = outputDir.empty() ? fields.dir : outputDir;
            if (std::find(done.begin(), done.end(), dir) != done.end()) continue;
            try {
                CFile::SyncFolder(dir);
            } catch (const CFileException&) {
                failAt(i);
            }
            done.push_back(dir);
        }
    };

    // Every piece's data, then the folders' records of the pieces.
    const std::vector<bool> piecesWhole = syncFileSystems();
    for (std::size_t i = 0; i < failedAt; ++i) {
        try {
            if (piecesWhole[i]) m_batch[i]->fields.copy->CloseHeldPieces();
            else m_batch[i]->fields.copy->SyncHeldPieces();
        } catch (const CFileException&) {
            failAt(i);
        }
    }
    syncFolders(piecesWhole);

    // The checksums, hashed meanwhile. Their hashing was a part of the copy, and a stop asked
    // for while a source's is awaited stops that source, as it would have stopped its copy.
    for (std::size_t i = 0; i < failedAt; ++i) {
        SourceFields& fields = m_batch[i]->fields;
        if (!fields.laterChecksums) continue;
        try {
            while (hearStop && !fields.laterChecksums->Ready(kStopHeardWithin))
                if (StopRequested()) throw SplitStopped(fields.path);
            LaterChecksums::Sums sums = fields.laterChecksums->Wait();
            fields.checksumLines = std::move(sums.lines);
            fields.crc32 = sums.crc32;
        } catch (const CFileException&) {
            failAt(i);
        } catch (const SplitStopped&) {
            failAt(i);
        }
        fields.laterChecksums.reset();
    }

    // Every checksum file and script, complete under a temporary name, then all made durable: by
    // the file system's sync, or each synced, the first sync committing the names of all of them
    // and the others waiting only for their data.
    struct Output {
        enum class What { checksum, crc, script } what;
        std::unique_ptr<ReplacingFile> file;
    };
    std::vector<std::vector<Output>> outputs(count);
    for (std::size_t i = 0; i < failedAt; ++i) {
        PutFields(std::move(m_batch[i]->fields));
        try {
            if (writeChecksum)
                outputs[i].push_back({Output::What::checksum, StartOutput(ChecksumFileName(),
                                                                          FormatChecksumFile(checksumLines),
                                                                          m_outputPermissions & 0666)});
            if (sourceCrc32) {
                const std::string text = FormatCrcFile(sourceTitle + sourceExt, sourceSize, *sourceCrc32);
                outputs[i].push_back({Output::What::crc, StartOutput(CrcFileName(), text, m_outputPermissions & 0666)});
            }
            if (m_format->WritesScript()) outputs[i].push_back({Output::What::script, StartRejoinScript()});
        } catch (const CFileException&) {
            failAt(i);
        }
        m_batch[i]->fields = TakeFields();
    }
    const std::vector<bool> outputsWhole = syncFileSystems();
    for (std::size_t i = 0; i < failedAt; ++i) {
        try {
            for (Output& output : outputs[i]) {
                if (outputsWhole[i]) output.file->SyncedWithItsFileSystem();
                else output.file->Sync();
            }
        } catch (const CFileException&) {
            failAt(i);
        }
    }

    // Renamed in place, then their names made durable.
    for (std::size_t i = 0; i < failedAt; ++i) {
        PendingSource& pending = *m_batch[i];
        for (Output& output : outputs[i]) {
            try {
                output.file->Commit(ReplacingFile::Folder::leftToCaller);
            } catch (const CFileException&) {
                failAt(i);
                break;
            }
            if (output.what == Output::What::checksum) pending.checksumWritten = true;
            if (output.what == Output::What::crc) pending.fields.crcWritten = true;
            if (output.what == Output::What::script) pending.scriptWritten = true;
        }
    }
    syncFolders(syncFileSystems());
    return failedAt;
}

bool SplitJob::FinishBatch() {
    if (m_batch.empty() || m_finishing) return true;
    m_finishing = true;
    SourceFields current = TakeFields();
    std::exception_ptr failure;
    const std::size_t failedAt = WriteBatchOutputs(failure);

    for (std::size_t i = 0; i < m_batch.size(); ++i) {
        PendingSource& pending = *m_batch[i];
        PutFields(std::move(pending.fields));
        pending.outputLock->Release();
        if (i < failedAt) {
            pending.sourceLock->Close();
            m_copy->ForgetWrittenPieces();
            // The progress shows the file it was told of last: the batch's last, unless a later
            // source has started since (a stop, a failure).
            if (pending.index == m_lastStarted) m_copy->ReportAllDone();
            ShowSplitDone(pending.checksumWritten);
            if (m_outcomes) m_outcomes->push_back({sourcePath, SplitResult::split, nullptr});
            continue;
        }
        pending.sourceLock->Abort();
        // It replaced nothing: a script of its own that names pieces now gone goes with them.
        if (pending.scriptWritten) {
            try {
                CFile::Remove(ScriptFileName());
            } catch (const CFileException&) {
                // The failure is what the user must hear of.
            }
        }
        if (i == failedAt) {
            try {
                std::rethrow_exception(failure);
            } catch (CFileException& why) {
                RemoveOutputsOfFailedSplit(why, pending.checksumWritten);
                if (m_outcomes) m_outcomes->push_back({sourcePath, SplitResult::failed, std::current_exception()});
            } catch (const SplitStopped&) {
                RemoveWrittenPieces();
                if (m_outcomes) m_outcomes->push_back({sourcePath, SplitResult::stopped, std::current_exception()});
            }
        } else {
            // After the failure the run ends: what the later sources wrote goes, unreported.
            CFileException unreported(CFileException::genericException, 0, sourcePath);
            RemoveOutputsOfFailedSplit(unreported, pending.checksumWritten);
        }
    }
    m_batch.clear();
    PutFields(std::move(current));
    m_finishing = false;
    return !failure;
}

}  // namespace vorel
