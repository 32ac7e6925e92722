// The pieces of a stream: written as its bytes arrive, with their digests taken on the way, as
// a file's are in its durable order.
#include <algorithm>
#include <cstdint>
#include <string>

#include "platform/Digest.h"
#include "platform/Runtime.h"
#include "split/Messages.h"
#include "split/RejoinScript.h"
#include "split/SplitJob.h"
#include "split/WriteBehind.h"

namespace vorel {

bool SplitJob::WriteStreamPieces(ByteStream& stream) {
    checksumLines.clear();
    const bool hashing = writeChecksum && crt::PathFits(ChecksumFileName());
    const bool crc = m_format->WritesCrc() && crt::PathFits(CrcFileName());
    sourceCrc32.reset();
    m_crcWritten = false;
    std::uint32_t wholeCrc = 0;
    auto refuse = [&](const std::string& body) {
        RemoveWrittenPieces();
        messages::ShowAbout(m_messages, BoxKind::refusal, sourcePath, sourceTitle + sourceExt, body);
        return false;
    };
    try {
        RemoveOldScriptAndChecksum();
        Sha256 whole, pieceHash;
        FileRemover oldPieces(FileRemover::Room::atOnce);
        const auto pieceSize = static_cast<std::uint64_t>(divSize);
        auto readAtMost = [&](std::uint64_t count) {
            return stream.Read(copyBuffer.data(),
                               static_cast<std::uint32_t>(std::min<std::uint64_t>(count, copyBuffer.size())));
        };
        int written = 0;
        bool ended = false;
        while (!ended) {
            if (StopRequested()) throw SplitStopped(sourcePath);
            // A piece is made only for bytes that came: a stream that ends on a piece's
            // boundary leaves no empty piece behind it.
            std::uint32_t got = readAtMost(pieceSize);
            if (got == 0) break;
            if (written == m_format->MaxPieces())
                return refuse(messages::Format(messages::kStreamTooLong, m_format->MaxPieces()));
            CFile piece;
            OpenPiece(written, piece, oldPieces);
            WriteBehind behind(piece, durability);
            std::uint64_t inPiece = 0;
            while (got > 0) {
                piece.Write(copyBuffer.data(), got);
                if (crc) wholeCrc = Crc32(wholeCrc, copyBuffer.data(), got);
                if (hashing) {
                    whole.Update(copyBuffer.data(), got);
                    pieceHash.Update(copyBuffer.data(), got);
                }
                inPiece += got;
                sourceSize += got;
                behind.Wrote(inPiece);
                if (inPiece == pieceSize) break;
                if (StopRequested()) throw SplitStopped(sourcePath);
                got = readAtMost(pieceSize - inPiece);
                ended = got == 0;
            }
            behind.Settle();
            if (durability == Durability::synced) piece.SyncData();
            piece.Close();
            if (hashing) checksumLines.push_back({pieceHash.Finish(), PieceFileName(written)});
            ++written;
        }
        // A stop often closes the pipe as well (the writer got the same signal): its end is no
        // end of the data.
        if (StopRequested()) throw SplitStopped(sourcePath);
        pieceCount = written;
        if (written <= 1) return refuse(messages::Tr(messages::kNoSplit));
        // The pieces' names are on the disk before the checksum file and the script name them.
        if (durability == Durability::synced) CFile::SyncFolder(OutputDir());
        if (hashing) checksumLines.push_back({whole.Finish(), sourceTitle + sourceExt});
        if (crc) sourceCrc32 = wholeCrc;
        return true;
    } catch (const SplitStopped&) {
        RemoveWrittenPieces();
        throw;
    }
}

}  // namespace vorel
