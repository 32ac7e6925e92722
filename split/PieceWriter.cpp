// Copies the current source into its pieces and writes the rejoin script beside them.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>
#include <string>

#include "platform/Runtime.h"
#include "split/RejoinScript.h"
#include "split/SourceChecksums.h"
#include "split/SplitJob.h"

namespace vorel {

void SplitJob::WritePieces() {
    readOffset = 0;
    m_nextReport = {};
    std::uint64_t remainder = sourceSize;
    int index = 0;
    m_kernelCopy = true;
    // A source that cannot be opened any more ends the run before any piece is touched, so
    // that pieces of an earlier split stay whole.
    sourceFile.Open(sourcePath, CFile::kReadExistingMode);
    // A checksum file of an earlier split would not describe the new pieces: it goes before
    // the first of them is touched, and the new one is written only once they are complete.
    checksumLines.clear();
    std::optional<SourceChecksums> checksums;
    try {
        if (crt::PathFits(ChecksumFileName())) CFile::Remove(ChecksumFileName());
        if (writeChecksum && crt::PathFits(ChecksumFileName())) checksums.emplace(sourceFile, sourcePath);
        m_checksums = checksums ? &*checksums : nullptr;
        const auto pieceSize = static_cast<std::uint64_t>(divSize);
        while (pieceSize < remainder) {
            WritePiece(index, divSize);
            remainder -= pieceSize;
            ++index;
        }
        WritePiece(index, static_cast<std::int64_t>(remainder));
        ReportBytesDone(true);
        // A source that grew since it was measured would be restored without its new end: it
        // is not reported as split.
        if (sourceFile.GetLength() != sourceSize)
            throw CFileException(CFileException::endOfFile, 0, sourcePath);
        if (checksums) {
            std::vector<std::string> names;
            for (int i = 0; i < pieceCount; ++i) names.push_back(sourceTitle + ".c" + PieceSuffix(i));
            checksumLines = checksums->Finish(names, sourceTitle + sourceExt);
        }
        m_checksums = nullptr;
        sourceFile.Close();
    } catch (...) {
        m_checksums = nullptr;
        checksums.reset();  // stops the hashing before the source closes
        sourceFile.Abort();
        throw;
    }
}

void SplitJob::WritePiece(int index, std::int64_t size) {
    const std::string& pieceName = pieceNames[index];
    if (m_checksums) m_checksums->AddPiece(readOffset, static_cast<std::uint64_t>(size));
    CFile::SetReadOnly(pieceName, false);  // an old read-only piece could not be opened

    CFile piece;
    piece.Open(pieceName, CFile::kWriteMode);
    // Through the buffer: read at readOffset, append to the piece. A short read means the source
    // shrank since it was measured; the stale rest of copyBuffer must never reach the piece.
    auto copyThroughBuffer = [&](std::uint32_t count) {
        sourceFile.Seek(static_cast<std::int64_t>(readOffset), CFile::begin);
        if (sourceFile.Read(copyBuffer.data(), count) < count)
            throw CFileException(CFileException::endOfFile, 0, sourcePath);
        piece.SeekToEnd();
        piece.Write(copyBuffer.data(), count);
        return count;
    };
    // Inside the system, in bounded steps so that the copy never runs long between two chunks.
    // A copy that ends early leaves the rest to the buffer, which tells a source that shrank
    // from a file system that merely copies nothing.
    auto copyInKernel = [&](std::uint64_t count) -> std::uint64_t {
        const std::optional<std::uint64_t> copied = sourceFile.CopyRangeTo(piece, readOffset, count);
        if (copied && *copied > 0) return *copied;
        m_kernelCopy = false;
        return 0;
    };

    auto left = static_cast<std::uint64_t>(size);
    while (left > 0) {
        std::uint64_t done = 0;
        if (m_kernelCopy) done = copyInKernel(std::min<std::uint64_t>(left, kKernelCopyChunk));
        if (!m_kernelCopy)
            done = copyThroughBuffer(static_cast<std::uint32_t>(std::min<std::uint64_t>(left, kCopyBufferSize)));
        readOffset += done;
        left -= done;
        ReportBytesDone(false);
    }
    piece.Close();

    // The first piece never becomes read-only: the script's first copy would pass the bit on to
    // the restored file, and every append after it would then be refused.
    CFileStatus status = fileStatus;
    status.m_attribute &= static_cast<std::uint8_t>(~CFile::directory);
    if (index == 0) status.m_attribute &= static_cast<std::uint8_t>(~CFile::readOnly);
    CFile::SetStatus(pieceName, status);
}

void SplitJob::ReportBytesDone(bool final) {
    // About 30 reports a second: enough for a bar and a rate, and one clock read per chunk
    // costs nothing next to copying 100,000 bytes.
    constexpr auto kReportInterval = std::chrono::milliseconds(33);
    if (!progress) return;
    const auto now = std::chrono::steady_clock::now();
    if (!final && now < m_nextReport) return;
    m_nextReport = now + kReportInterval;
    progress->BytesDone(readOffset, sourceSize);
}

void SplitJob::WriteRejoinScript() {
    const std::string scriptName = OutputDir() + sourceTitle + ".bat";
    std::optional<std::string> script = BuildRejoinScript(sourceTitle, sourceExt, pieceCount);
    // The size check refuses such names; a caller that skipped it gets a file failure.
    if (!script) throw CFileException(CFileException::badPath, 0, scriptName);

    CFile::SetReadOnly(scriptName, false);
    CFile file;
    file.Open(scriptName, CFile::kWriteMode);
    file.Write(script->data(), static_cast<std::uint32_t>(script->size()));
    file.Close();
}

}  // namespace vorel
