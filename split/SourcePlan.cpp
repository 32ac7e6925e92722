#include "split/SourcePlan.h"

#include <algorithm>

#include "platform/Runtime.h"
#include "split/Limits.h"
#include "split/Messages.h"
#include "split/RejoinScript.h"

namespace vorel {
namespace {

// a / b rounded up, for b >= 1; never overflows.
constexpr std::uint64_t DivideRoundingUp(std::uint64_t a, std::uint64_t b) {
    return a / b + (a % b != 0 ? 1 : 0);
}

}  // namespace

std::string RefusalText(const Refusal& refusal) {
    switch (refusal.reason) {
    case Refusal::Reason::sourceMissing:
        return messages::Tr(messages::kSourceMissing);
    case Refusal::Reason::pathTooLong:
        return messages::Tr(messages::kSourcePathTooLong);
    case Refusal::Reason::sourceIsDirectory:
        return messages::Tr(messages::kSourceIsDirectory);
    case Refusal::Reason::sourceNotRegular:
        return messages::Tr(messages::kSourceNotRegular);
    case Refusal::Reason::nameRefused:
        return DescribeNameFault(refusal.nameFault);
    case Refusal::Reason::nameTooLong:
        return messages::Tr(messages::kNameTooLong);
    case Refusal::Reason::nameIsOwnPiece:
        return messages::Tr(messages::kNameIsOwnPiece);
    case Refusal::Reason::noSplit:
        return messages::Tr(messages::kNoSplit);
    case Refusal::Reason::tooManyPieces:
        if (refusal.pieces != 0 && refusal.pieces != kMaxPieces)
            return messages::Format(messages::kTooManyPiecesOf, refusal.pieces, refusal.minDivSize);
        return messages::Format(messages::kTooManyPieces, refusal.minDivSize);
    case Refusal::Reason::fewerBytesThanPieces:
        return messages::Format(messages::kFewerBytesThanPieces, refusal.size, refusal.pieces);
    }
    return {};
}

std::variant<SourcePlan, Refusal> PlanSource(const std::string& path, const PlanOptions& options) {
    using Reason = Refusal::Reason;
    const PieceFormat& format = *options.format;
    SourcePlan plan;
    plan.path = path;
    std::string drive;
    crt::_splitpath(path, &drive, &plan.dir, &plan.title, &plan.ext);
    plan.dir.insert(0, drive);
    plan.outputDir = options.outputDir.empty() ? plan.dir : options.outputDir;

    // The source's own status is what its pieces receive. A missing source is never created.
    // A path the system cannot take whole (a folder deeper than its limit) is not a missing file.
    if (!crt::PathFits(path)) return Refusal{Reason::pathTooLong};
    if (!CFile::GetStatus(path, plan.status)) return Refusal{Reason::sourceMissing};
    if (plan.status.m_attribute & CFile::directory) return Refusal{Reason::sourceIsDirectory};
    // A FIFO, device or socket is never opened for data: it could wait for ever, or answer a
    // read with something other than a file's bytes.
    FileIdentity named;
    if (CFile::GetIdentity(path, named, CFile::Links::follow) && named.kind != FileIdentity::regular)
        return Refusal{Reason::sourceNotRegular};

    // A name the script or the .crc cannot hold matters only where one of them is written; the
    // checksum file holds any name.
    if (format.WritesScript() || format.WritesCrc()) {
        const ScriptNameClass nameClass = ClassifyScriptName(plan.title, plan.ext);
        if (nameClass.kind == ScriptNameKind::refused) return Refusal{Reason::nameRefused, nameClass.fault};
    }
    // The outputs' names may be longer than the source's own: where the system cannot hold
    // them, the split would stop at its first piece and end the run for every later file.
    if (!crt::PathFits(plan.outputDir + format.PieceName(plan.title, plan.ext, 0))) return Refusal{Reason::nameTooLong};

    {
        CFile measure;
        measure.OpenToRead(path);
        plan.identity = measure.Identity();
        measure.Close();
    }
    // What the system makes up as it is read (/proc, /sys), and what only reaches a file
    // through the device folder (/dev/stdin), has no folder of its own to hold the pieces.
    if (plan.identity.kind != FileIdentity::regular || plan.identity.generated ||
        CFile::IsSystemFolder(plan.dir.empty() ? "." : plan.dir))
        return Refusal{Reason::sourceNotRegular};

    // The arithmetic is unsigned 64-bit: a file holds at most 2^63 - 1 bytes, so the piece
    // count and the minimum divide size fit an int64_t as well.
    plan.size = plan.identity.size;
    const auto divSize = static_cast<std::uint64_t>(options.divSize);
    const auto maxPieces = static_cast<std::uint64_t>(format.MaxPieces());
    const std::uint64_t minDivSize = DivideRoundingUp(plan.size, maxPieces);
    if (options.exactPieces != 0) {
        const auto pieces = static_cast<std::uint64_t>(options.exactPieces);
        if (format.IsOwnOutput(plan.title, plan.ext, options.exactPieces))
            return Refusal{Reason::nameIsOwnPiece, {}, 0, plan.size};
        if (pieces < 2 || pieces > maxPieces)
            return Refusal{Reason::tooManyPieces, {}, 0, plan.size, static_cast<int>(maxPieces)};
        if (plan.size < pieces) return Refusal{Reason::fewerBytesThanPieces, {}, 0, plan.size, options.exactPieces};
        const std::uint64_t each = plan.size / pieces;
        for (std::uint64_t i = 0; i < pieces; ++i) {
            plan.pieces.push_back({i * each, i + 1 < pieces ? each : plan.size - i * each});
            plan.pieceNames.push_back(plan.outputDir + format.PieceName(plan.title, plan.ext, static_cast<int>(i)));
        }
    }
    const std::uint64_t count = plan.pieces.empty() ? DivideRoundingUp(plan.size, divSize) : plan.pieces.size();
    if (plan.pieces.empty() && format.IsOwnOutput(plan.title, plan.ext, static_cast<int>(std::min(count, maxPieces))))
        return Refusal{Reason::nameIsOwnPiece, {}, 0, plan.size};
    if (count <= 1) return Refusal{Reason::noSplit, {}, 0, plan.size};
    if (plan.pieces.empty() && divSize < minDivSize)
        return Refusal{Reason::tooManyPieces, {}, minDivSize, plan.size, static_cast<int>(maxPieces)};

    for (std::uint64_t offset = 0; plan.pieceNames.size() < count && offset < plan.size; offset += divSize) {
        plan.pieces.push_back({offset, std::min(divSize, plan.size - offset)});
        plan.pieceNames.push_back(
            plan.outputDir + format.PieceName(plan.title, plan.ext, static_cast<int>(plan.pieceNames.size())));
    }
    // A numbered name grows with the number (".999", ".1000"): every piece name must fit, or the
    // split would stop at the first that does not and end the run for every later file.
    const auto longest = std::max_element(plan.pieceNames.begin(), plan.pieceNames.end(),
                                          [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
    if (longest != plan.pieceNames.end() && !crt::PathFits(*longest))
        return Refusal{Reason::nameTooLong, {}, 0, plan.size};
    plan.scriptName = plan.outputDir + format.ScriptName(plan.title, plan.ext);
    plan.checksumName = plan.outputDir + format.ChecksumName(plan.title, plan.ext);
    return plan;
}

}  // namespace vorel
