// The pieces of a stream: written as its bytes arrive, with their digests taken on the way, as
// a file's are in its durable order.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/Runtime.h"
#include "split/Messages.h"
#include "split/RejoinScript.h"
#include "split/SplitJob.h"

namespace vorel {

bool SplitJob::WriteStreamPieces(ByteStream& stream) {
    checksumLines.clear();
    const bool hashing = writeChecksum && crt::PathFits(ChecksumFileName());
    const bool crc = m_format->WritesCrc() && crt::PathFits(CrcFileName());
    sourceCrc32.reset();
    m_crcWritten = false;
    m_recoveryWritten.clear();
    m_copy = std::make_unique<SourceCopy>(sourcePath, 0, SourceCopy::Pieces{pieceNames, {}, fileStatus}, durability,
                                          progress);
    auto refuse = [&](const std::string& body) {
        RemoveWrittenPieces();
        messages::ShowAbout(m_messages, BoxKind::refusal, sourcePath, sourceTitle + sourceExt, body);
        return false;
    };
    try {
        RemoveOldScriptAndChecksum();
        const SourceCopy::StreamEnd end =
            m_copy->WriteStream(stream, static_cast<std::uint64_t>(divSize), hashing, crc);
        sourceSize = m_copy->BytesCopied();
        if (end.tooLong) return refuse(messages::Format(messages::kStreamTooLong, m_format->MaxPieces()));
        pieceCount = end.pieces;
        if (end.pieces <= 1) return refuse(messages::Tr(messages::kNoSplit));
        // The pieces' names are on the disk before the checksum file and the script name them.
        if (durability == Durability::synced) CFile::SyncFolder(OutputDir());
        if (hashing) {
            for (int i = 0; i < end.pieces; ++i)
                checksumLines.push_back({end.pieceDigests[static_cast<std::size_t>(i)], PieceFileName(i)});
            checksumLines.push_back({*end.whole, sourceTitle + sourceExt});
        }
        sourceCrc32 = end.crc32;
        return true;
    } catch (const SplitStopped&) {
        RemoveWrittenPieces();
        throw;
    }
}

}  // namespace vorel
