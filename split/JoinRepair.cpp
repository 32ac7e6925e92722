// The repair that comes before a join or a check: the pieces against the recovery files, and
// those damaged or missing rebuilt from them.
#include "split/JoinRepair.h"

#include <cctype>
#include <optional>
#include <vector>

#include "platform/File.h"
#include "platform/Processors.h"
#include "split/ChecksumFile.h"
#include "split/Messages.h"
#include "split/RecoveryFiles.h"

namespace vorel {
namespace {

// 16 MiB, or 16777216 bytes: bounds what ReadChecksumFile allocates and keeps the size within the
// 32-bit count that its one read takes.
constexpr std::uint64_t kMaxChecksumFileBytes = 16 << 20;

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

bool AllDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// A missing, irregular or oversized file gives nullopt, which the caller treats as having no
// checksum lines; links are followed.
std::optional<std::string> ReadChecksumFile(const std::string& path) {
    FileIdentity identity;
    if (!CFile::GetIdentity(path, identity, CFile::Links::follow) || identity.kind != FileIdentity::regular ||
        identity.size > kMaxChecksumFileBytes)
        return std::nullopt;
    CFile file;
    file.OpenToRead(path);
    std::string bytes(static_cast<std::size_t>(identity.size), '\0');
    // The file may have shrunk since its size was taken: cutting to the count read keeps filler
    // zeros out of the parser.
    bytes.resize(file.Read(bytes.data(), static_cast<std::uint32_t>(bytes.size())));
    return bytes;
}

}  // namespace

// Extensions are tried in order and the first match returns, so at most one layer comes off; the
// .sha256, .bat, .crc and .par2 comparisons are case-sensitive.
std::string RecoveryStemOf(std::string_view name) {
    for (std::string_view ext : {".sha256", ".bat", ".crc"})
        if (EndsWith(name, ext)) return std::string(name.substr(0, name.size() - ext.size()));
    if (EndsWith(name, ".par2")) {
        name.remove_suffix(5);
        const std::size_t vol = name.rfind(".vol");
        if (vol != std::string_view::npos) {
            // For NAME.vol00+08 the counts are "00+08", digits on both sides of the plus, so NAME
            // remains. NAME.volume.par2 has no plus there and keeps NAME.volume.
            const std::string_view counts = name.substr(vol + 4);
            const std::size_t plus = counts.find('+');
            if (plus != std::string_view::npos && AllDigits(counts.substr(0, plus)) && AllDigits(counts.substr(plus + 1)))
                name = name.substr(0, vol);
        }
        return std::string(name);
    }
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return std::string(name);
    // The size tests come before ext[0] is read, since a name ending in a dot has an empty ext.
    // NAME.c3 and NAME.12 are too short to match and stay whole.
    const std::string_view ext = name.substr(dot + 1);
    // NAME.cNN, and the numbered NAME.EXT.001 (and .000) onwards.
    if ((ext.size() == 3 && (ext[0] == 'c' || ext[0] == 'C') && AllDigits(ext.substr(1))) ||
        (ext.size() >= 3 && AllDigits(ext)))
        return std::string(name.substr(0, dot));
    return std::string(name);
}

// Both callers run this before PlanJoin, so the plan measures the pieces as they stand after a
// rebuild.
bool RepairBeforeJoin(const std::string& path, MessageService& messages) {
    const std::size_t slash = path.find_last_of(std::string_view("/\\", 2));
    // The folder keeps its separator, so names are appended directly; a bare name gives an empty
    // folder.
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string stem = RecoveryStemOf(name);
    if (FindRecoveryFiles(folder, stem).empty()) return true;

    std::vector<ChecksumLine> lines;
    if (const std::optional<std::string> text = ReadChecksumFile(folder + stem + ".sha256")) {
        auto parsed = ParseChecksumFile(*text);
        // A checksum file that does not parse leaves lines empty, and the repair goes on without
        // expected digests.
        if (auto* read = std::get_if<std::vector<ChecksumLine>>(&parsed)) lines = std::move(*read);
    }
    // Names must match exactly, and the first of duplicate lines wins.
    const auto expected = [&](const std::string& piece) -> std::optional<Sha256Digest> {
        for (const ChecksumLine& line : lines)
            if (line.name == piece) return line.digest;
        return std::nullopt;
    };
    const RepairReport report = RepairFromRecoveryFiles(folder, stem, expected, Durability::synced, UsableProcessors());
    const auto tell = [&](BoxKind kind, const std::string& reason) {
        messages::ShowWholeAbout(messages, kind, path, reason, messages::AboutFile(name, reason));
    };
    switch (report.kind) {
        case RepairReport::Kind::noRecoveryFiles:
        case RepairReport::Kind::whole:
            return true;
        case RepairReport::Kind::repaired: {
            std::string names;
            for (const std::string& piece : report.rebuilt) names += (names.empty() ? "" : ", ") + piece;
            tell(BoxKind::notice, messages::Format(messages::kRecoveryRebuilt, names));
            return true;
        }
        // The one result that stops the caller: JoinFile then returns refused and CheckSet bad.
        case RepairReport::Kind::tooFew:
            tell(BoxKind::refusal, messages::Format(messages::kRecoveryTooFew, report.neededMore));
            return false;
        case RepairReport::Kind::failed:
            // The pieces are as they were: the join's own checks decide.
            tell(BoxKind::notice, messages::Format(messages::kRecoveryMismatch, messages::NameInText(report.failedPiece)));
            return true;
    }
    // Reached only if kind matches no case above; the join then goes on.
    return true;
}

}  // namespace vorel
