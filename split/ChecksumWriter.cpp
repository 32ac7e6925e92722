// NAME.sha256: hashed beside the copy, written after the last piece and before the script.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <future>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include "platform/Processors.h"
#include "platform/ReplacingFile.h"
#include "platform/Sha256Pair.h"
#include "split/ChecksumFile.h"
#include "split/CrcFile.h"
#include "split/RecoveryFiles.h"
#include "split/RejoinScript.h"
#include "split/SourceChecksums.h"
#include "split/SplitJob.h"

namespace vorel {

namespace {

RangeHasher::Where WhereToHash(std::uint64_t size) {
    return size < kHashBesideTheCopySize ? RangeHasher::Where::onTheCaller : RangeHasher::Where::besideTheCaller;
}

// Where the processor hashes two streams in one loop and processors are few, the whole source's
// pass gives the pieces' digests too: one read, and the copy keeps the other processors. With
// more of them the pieces' own threads end sooner than that one loop. For 145 MB into 100 pieces,
// the pieces' threads against the one loop: 0.186 s against 0.148 s on two processors, about even
// on four and six, 0.108 s against 0.125 s on fifteen.
bool PiecesInTheWholesPass() {
    return Sha256Pair::InterleavedHere() && UsableProcessors() <= 4;
}

// The whole source's digest is one pass on one thread, the longest job of a fresh split: a thread
// reading ahead for it leaves that thread nothing but the hashing. Where that pass gives the
// pieces' digests too, it pays even on two processors; else only where the pieces' threads leave
// processors over.
unsigned WholeReaders() {
    return UsableProcessors() >= (PiecesInTheWholesPass() ? 2u : 4u) ? 1 : 0;
}
constexpr std::uint32_t kWholeChunk = 512 << 10;

// What a later hashing reads at a time, into a buffer each thread keeps for all its jobs.
constexpr std::uint32_t kLaterChunk = 512 << 10;

}  // namespace

SourceChecksums::SourceChecksums(const CFile& source, const std::string& path, std::uint64_t size, bool crc32)
    : m_source(std::make_shared<CFile>()),
      m_whole(RangeHasher::Mode::allInOrder, RangeHasher::Algorithm::sha256, WhereToHash(size), WholeReaders(),
              PiecesInTheWholesPass(), kWholeChunk),
      m_where(WhereToHash(size)),
      m_piecesApart(!PiecesInTheWholesPass()) {
    m_source->OpenToRead(path);
    if (!m_source->Identity().SameFile(source.Identity()))
        throw CFileException(CFileException::endOfFile, 0, path);
    if (crc32)
        m_crc = std::make_unique<RangeHasher>(RangeHasher::Mode::allInOrder, RangeHasher::Algorithm::crc32, m_where);
}

void SourceChecksums::AddPiece(std::uint64_t offset, std::uint64_t size) {
    // The whole's pass first, the longest: its first read is under way while the pieces'
    // threads start.
    m_whole.Add(m_source, offset, size);
    if (m_piecesApart && !m_pieces)
        m_pieces.emplace(RangeHasher::Mode::eachRange, RangeHasher::Algorithm::sha256, m_where);
    if (m_pieces) m_pieces->Add(m_source, offset, size);
    if (m_crc) m_crc->Add(m_source, offset, size);
}

std::vector<ChecksumLine> SourceChecksums::Finish(const std::vector<std::string>& pieceNames,
                                                  const std::string& sourceName) {
    std::vector<Sha256Digest> pieces = m_pieces ? m_pieces->Finish().sha256 : std::vector<Sha256Digest>();
    RangeHasher::Results whole = m_whole.Finish();
    if (!m_piecesApart) pieces = std::move(whole.ranges);
    if (m_crc) m_wholeCrc32 = m_crc->Finish().crc32.front();
    std::vector<ChecksumLine> lines;
    for (std::size_t i = 0; i < pieces.size() && i < pieceNames.size(); ++i)
        lines.push_back({pieces[i], pieceNames[i]});
    lines.push_back({whole.sha256.front(), sourceName});
    return lines;
}

struct LaterChecksums::Job {
    std::string path;
    FileIdentity source;
    std::vector<PlannedPiece> pieces;
    std::vector<std::string> pieceNames;
    std::string sourceName;
    bool sha256 = false, crc32 = false;
    std::atomic<bool> abandoned{false};

    // The sums; nothing once stopped.
    std::optional<Sums> Hash(const std::stop_token& stop) const {
        thread_local std::unique_ptr<char[]> buffer;
        if (!buffer) buffer = std::make_unique_for_overwrite<char[]>(kLaterChunk);
        CFile file;
        file.OpenToRead(path);
        if (!file.Identity().SameFile(source)) throw CFileException(CFileException::endOfFile, 0, path);
        Sha256Pair digests;  // the whole source's, and each piece's as the second stream
        std::uint32_t crc = 0;
        Sums sums;
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            for (std::uint64_t done = 0; done < pieces[i].size;) {
                if (stop.stop_requested() || abandoned.load(std::memory_order_relaxed)) return std::nullopt;
                const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(kLaterChunk, pieces[i].size - done));
                const std::uint32_t got = file.ReadAt(pieces[i].offset + done, buffer.get(), want);
                // It ended before a piece did: it shrank since its copy.
                if (got == 0) throw CFileException(CFileException::endOfFile, 0, path);
                if (sha256) digests.Update(buffer.get(), got);
                if (crc32) crc = Crc32(crc, buffer.get(), got);
                done += got;
            }
            if (sha256) sums.lines.push_back({digests.EndSecond(), i < pieceNames.size() ? pieceNames[i] : std::string()});
        }
        if (sha256) sums.lines.push_back({digests.Finish(), sourceName});
        if (crc32) sums.crc32 = crc;
        // Read after its copy, it must still be what the copy read: a write since, even of the
        // same length, would leave sums of other bytes than the pieces'.
        if (!Unchanged(file.Identity(), source)) throw CFileException(CFileException::endOfFile, 0, path);
        return sums;
    }
};

LaterChecksums::LaterChecksums(Worker& workers, std::string path, const FileIdentity& source,
                               std::vector<PlannedPiece> pieces, std::vector<std::string> pieceNames,
                               std::string sourceName, bool sha256, bool crc32)
    : m_job(std::make_shared<Job>()) {
    m_job->path = std::move(path);
    m_job->source = source;
    m_job->pieces = std::move(pieces);
    m_job->pieceNames = std::move(pieceNames);
    m_job->sourceName = std::move(sourceName);
    m_job->sha256 = sha256;
    m_job->crc32 = crc32;
    // A job the workers drop unrun, or stop, breaks its promise: Wait then hashes on its own
    // thread.
    auto promise = std::make_shared<std::promise<Sums>>();
    m_sums = promise->get_future();
    const bool queued = workers.Post([job = m_job, promise](std::stop_token stop) {
        try {
            if (std::optional<Sums> sums = job->Hash(stop)) promise->set_value(std::move(*sums));
        } catch (...) {
            promise->set_exception(std::current_exception());
        }
    });
    if (!queued) m_sums = {};
}

LaterChecksums::~LaterChecksums() {
    m_job->abandoned = true;
    if (m_sums.valid()) m_sums.wait();
}

LaterChecksums::Sums LaterChecksums::Wait() {
    if (m_sums.valid()) {
        try {
            return m_sums.get();
        } catch (const std::future_error&) {
            // dropped unrun: hashed here below
        }
    }
    return *m_job->Hash(std::stop_token());
}

std::string SplitJob::ChecksumFileName() const { return OutputDir() + m_format->ChecksumName(sourceTitle, sourceExt); }

std::string SplitJob::CrcFileName() const {
    const std::string name = m_format->CrcName(sourceTitle, sourceExt);
    return name.empty() ? name : OutputDir() + name;
}

std::unique_ptr<ReplacingFile> SplitJob::StartOutput(const std::string& name, const std::string& text,
                                                     std::uint32_t permissions) const {
    auto file = std::make_unique<ReplacingFile>(name, permissions, ReplacingFile::Naming::random, durability);
    file->Write(text.data(), static_cast<std::uint32_t>(text.size()));
    return file;
}

std::unique_ptr<ReplacingFile> SplitJob::StartChecksumFile() const {
    // No wider permission than the source's: the digests tell about its content.
    return StartOutput(ChecksumFileName(), FormatChecksumFile(checksumLines), m_outputPermissions & 0666);
}

std::unique_ptr<ReplacingFile> SplitJob::StartCrcFile() const {
    const std::string text = FormatCrcFile(sourceTitle + sourceExt, sourceSize, sourceCrc32.value_or(0));
    return StartOutput(CrcFileName(), text, m_outputPermissions & 0666);
}

std::string SplitJob::RecoveryStem() const { return OutputDir() + m_format->RecoveryStem(sourceTitle, sourceExt); }

std::vector<std::string> SplitJob::WriteRecoveryFiles() {
    std::vector<std::string> pieces(pieceNames.begin(), pieceNames.begin() + pieceCount);
    const std::string stem = m_format->RecoveryStem(sourceTitle, sourceExt);
    try {
        return vorel::WriteRecoveryFiles(pieces, OutputDir(), stem, recoveryPercent, durability,
                                         m_outputPermissions & 0666, UsableProcessors());
    } catch (const CFileException&) {
        // Those already in place go with the pieces they describe.
        for (const std::string& name : FindRecoveryFiles(OutputDir(), stem)) {
            try {
                CFile::Remove(OutputDir() + name);
            } catch (const CFileException&) {
            }
        }
        throw;
    }
}

}  // namespace vorel
