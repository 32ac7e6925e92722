// The pieces of a stream: written as its bytes arrive, with their digests taken on the way, as
// a file's are in its durable order.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
    // Whether the stream makes a set is known only at its end: an empty stream, one too long
    // or one that is stopped must leave an earlier set of these names as it was. The pieces are
    // held aside under fresh names until then.
    // A numbered name grows with the number: the stream can go on only as far as the system
    // holds its pieces' names.
    std::vector<std::string> names = pieceNames;
    std::size_t fitting = 0;
    while (fitting < names.size() && crt::PathFits(names[fitting])) ++fitting;
    names.resize(fitting);
    SourceCopy::Pieces pieces{std::move(names), {}, fileStatus};
    pieces.heldAside = true;
    m_copy = std::make_unique<SourceCopy>(sourcePath, 0, std::move(pieces), durability, progress);
    auto refuse = [&](const std::string& body) {
        RemoveWrittenPieces();
        messages::ShowAbout(m_messages, BoxKind::refusal, sourcePath, sourceTitle + sourceExt, body);
        return false;
    };
    SourceCopy::StreamEnd end;
    try {
        end = m_copy->WriteStream(stream, static_cast<std::uint64_t>(divSize), hashing, crc);
    } catch (const SplitStopped&) {
        RemoveWrittenPieces();
        throw;
    }
    sourceSize = m_copy->BytesCopied();
    if (end.tooLong && fitting < pieceNames.size()) return refuse(messages::Tr(messages::kNameTooLong));
    if (end.tooLong) return refuse(messages::Format(messages::kStreamTooLong, m_format->MaxPieces()));
    if (end.pieces == 0) return refuse(messages::Tr(messages::kEmptyStream));
    pieceCount = end.pieces;
    // The set takes the earlier one's place in the order of a file's split: the old script and
    // checksum file go, durably, before any name of the set is touched; then the pieces take
    // their names, an earlier numbered set's pieces beyond the new last one go, and the names
    // are on the disk before the checksum file and the script name them.
    RemoveOldScriptAndChecksum();
    m_copy->PutInPlace();
    if (m_format->ReadUpToAGap()) RemoveEarlierPiecesBeyondTheLast();
    if (durability == Durability::synced) CFile::SyncFolder(OutputDir());
    if (hashing) {
        for (int i = 0; i < end.pieces; ++i)
            checksumLines.push_back({end.pieceDigests[static_cast<std::size_t>(i)], PieceFileName(i)});
        checksumLines.push_back({*end.whole, sourceTitle + sourceExt});
    }
    sourceCrc32 = end.crc32;
    return true;
}

}  // namespace vorel
