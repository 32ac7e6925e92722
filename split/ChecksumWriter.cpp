// NAME.sha256: hashed beside the copy, written after the last piece and before the script.
#include <memory>
#include <string>
#include <vector>

#include "platform/Processors.h"
#include "platform/ReplacingFile.h"
#include "split/ChecksumFile.h"
#include "split/CrcFile.h"
#include "split/RejoinScript.h"
#include "split/SourceChecksums.h"
#include "split/SplitJob.h"

namespace vorel {

namespace {

RangeHasher::Where WhereToHash(std::uint64_t size) {
    return size < kHashBesideTheCopySize ? RangeHasher::Where::onTheCaller : RangeHasher::Where::besideTheCaller;
}

// The whole source's digest is one pass on one thread, the longest job of a fresh split: a thread
// reading ahead for it leaves that thread nothing but the hashing. Where that pass gives the
// pieces' digests too, it pays even on two processors; else only where the pieces' threads leave
// processors over.
unsigned WholeReaders() {
    const unsigned processors = UsableProcessors();
    return processors >= (Sha256Pair::InterleavedHere() ? 2u : 4u) ? 1 : 0;
}
constexpr std::uint32_t kWholeChunk = 512 << 10;

}  // namespace

// One pass costs the pieces' digests little beside the whole's where the two streams share one
// loop: that leaves the copy every other processor, and reads the source once.
SourceChecksums::SourceChecksums(const CFile& source, const std::string& path, std::uint64_t size, bool crc32)
    : m_source(std::make_shared<CFile>()),
      m_whole(RangeHasher::Mode::allInOrder, RangeHasher::Algorithm::sha256, WhereToHash(size), WholeReaders(),
              Sha256Pair::InterleavedHere(), kWholeChunk) {
    if (!Sha256Pair::InterleavedHere())
        m_pieces.emplace(RangeHasher::Mode::eachRange, RangeHasher::Algorithm::sha256, WhereToHash(size));
    if (crc32)
        m_crc = std::make_unique<RangeHasher>(RangeHasher::Mode::allInOrder, RangeHasher::Algorithm::crc32,
                                              WhereToHash(size));
    m_source->OpenToRead(path);
    if (!m_source->Identity().SameFile(source.Identity()))
        throw CFileException(CFileException::endOfFile, 0, path);
}

void SourceChecksums::AddPiece(std::uint64_t offset, std::uint64_t size) {
    if (m_pieces) m_pieces->Add(m_source, offset, size);
    m_whole.Add(m_source, offset, size);
    if (m_crc) m_crc->Add(m_source, offset, size);
}

std::vector<ChecksumLine> SourceChecksums::Finish(const std::vector<std::string>& pieceNames,
                                                  const std::string& sourceName) {
    std::vector<Sha256Digest> pieces = m_pieces ? m_pieces->Finish().sha256 : std::vector<Sha256Digest>();
    RangeHasher::Results whole = m_whole.Finish();
    if (!m_pieces) pieces = std::move(whole.ranges);
    if (m_crc) m_wholeCrc32 = m_crc->Finish().crc32.front();
    std::vector<ChecksumLine> lines;
    for (std::size_t i = 0; i < pieces.size() && i < pieceNames.size(); ++i)
        lines.push_back({pieces[i], pieceNames[i]});
    lines.push_back({whole.sha256.front(), sourceName});
    return lines;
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

void SplitJob::WriteCrcFile() {
    const std::string text = FormatCrcFile(sourceTitle + sourceExt, sourceSize, sourceCrc32.value_or(0));
    StartOutput(CrcFileName(), text, m_outputPermissions & 0666)->Commit();
}

void SplitJob::WriteChecksumFile() {
    // No wider permission than the source's: the digests tell about its content.
    StartOutput(ChecksumFileName(), FormatChecksumFile(checksumLines), m_outputPermissions & 0666)->Commit();
}

}  // namespace vorel
