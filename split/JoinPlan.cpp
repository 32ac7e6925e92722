// Which pieces make which file: the set found from any of its files, checked before anything
// is written.
#include <algorithm>
#include <climits>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/File.h"
#include "platform/Runtime.h"
#include "split/ChecksumFile.h"
#include "split/Join.h"
#include "split/Messages.h"
#include "split/RejoinScript.h"
#include "split/Limits.h"

namespace vorel {
namespace {

// Our largest script (100 pieces of a 255-byte name, every character doubled) is far below this;
// the checksum files too.
constexpr std::uint64_t kMaxScriptBytes = 1 << 20;
constexpr std::uint64_t kMaxChecksumBytes = 1 << 20;
// A numbered set runs on while pieces are found; past its last piece this many names in a row
// are looked for, so that a gap that long before a later piece is still seen as a gap.
constexpr int kNumberedLookAhead = 1000;

bool Exists(const std::string& path) {
    CFileStatus status;
    return CFile::GetStatus(path, status);
}

bool IsDigits(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool IsNumberedSuffix(std::string_view ext) {
    if (ext.size() < 4 || !IsDigits(ext.substr(1))) return false;
    return ext.size() == 4 || ext[1] != '0';
}

// path without "." steps, doubled separators and the steps that ".." takes back, as text: no
// file is looked at.
std::string LexicallyNormal(const std::string& path) {
    return crt::FromPath(crt::ToPath(path).lexically_normal());
}

std::string FolderOf(const std::string& path) {
    std::string drive, dir;
    crt::_splitpath(path, &drive, &dir, nullptr, nullptr);
    dir.insert(0, drive);
    while (dir.size() > 1 && crt::IsPathSeparator(dir.back())) dir.pop_back();
    return dir;
}

// The whole of a small regular file; nullopt when it is longer than limit or no regular file (a
// FIFO is opened without waiting and never read). read, when given, is what was read. Throws
// CFileException.
std::optional<std::string> ReadSmallFile(const std::string& path, std::uint64_t limit, FileIdentity* read = nullptr) {
    CFile file;
    file.OpenToRead(path);
    const FileIdentity identity = file.Identity();
    if (read != nullptr) *read = identity;
    if (identity.kind != FileIdentity::regular || identity.generated) return std::nullopt;
    const std::uint64_t length = identity.size;
    if (length > limit) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    bytes.resize(file.Read(bytes.data(), static_cast<std::uint32_t>(length)));
    file.Close();
    return bytes;
}

// The lines of a text one at a time, without their LF or CR LF ends.
class LineReader {
public:
    explicit LineReader(std::string_view text) : m_text(text) {}
    bool AtEnd() const { return m_at >= m_text.size(); }
    // The next line, or nullopt past the last.
    std::optional<std::string_view> Next() {
        if (AtEnd()) return std::nullopt;
        std::size_t end = m_text.find('\n', m_at);
        if (end == std::string_view::npos) end = m_text.size();
        std::string_view line = m_text.substr(m_at, end - m_at);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        m_at = end + 1;
        return line;
    }

private:
    std::string_view m_text;
    std::size_t m_at = 0;
};

// The names split gives its pieces by default, after a prefix (its "x", or the one given):
// letters (aa, ab, ... yz, then zaaa ... zyzz, then zzaaaa ...) or, with -d, digits (00 ... 89,
// then 9000 ... 9899, then 990000 ...). A suffix grows by two once the first letter of the
// current length would be the last of the alphabet, so that the names still sort in order.
struct SplitSuffixes {
    std::string_view alphabet;  // in order
    // The suffix of piece index, from 0.
    std::string At(std::uint64_t index) const {
        const std::uint64_t radix = alphabet.size();
        std::string grown;  // the leading last-letters of a longer suffix
        std::uint64_t width = 2, first = radix - 1;  // names of this width whose first digit is not the last
        for (;;) {
            std::uint64_t count = first;
            for (std::uint64_t i = 1; i < width - grown.size(); ++i) count *= radix;
            if (index < count) break;
            index -= count;
            grown += alphabet.back();
            width += 2;
        }
        std::string digits(width - grown.size(), alphabet.front());
        for (std::size_t at = digits.size(); at-- > 0;) {
            digits[at] = alphabet[index % radix];
            index /= radix;
        }
        return grown + digits;
    }
    // The index of suffix, or nullopt when it is none of these names.
    std::optional<std::uint64_t> IndexOf(std::string_view suffix) const {
        std::uint64_t skipped = 0;
        const std::uint64_t radix = alphabet.size();
        for (std::size_t grown = 0, width = 2; width <= suffix.size(); ++grown, width += 2) {
            std::uint64_t count = radix - 1;
            for (std::uint64_t i = 1; i < width - grown; ++i) count *= radix;
            if (width == suffix.size()) {
                if (suffix.substr(0, grown).find_first_not_of(alphabet.back()) != std::string_view::npos) return std::nullopt;
                std::uint64_t index = 0;
                for (std::size_t at = grown; at < width; ++at) {
                    const std::size_t digit = alphabet.find(suffix[at]);
                    if (digit == std::string_view::npos || (at == grown && digit == radix - 1)) return std::nullopt;
                    index = index * radix + digit;
                }
                return skipped + index;
            }
            skipped += count;
        }
        return std::nullopt;
    }
};
constexpr SplitSuffixes kSplitLetters{"abcdefghijklmnopqrstuvwxyz"};
constexpr SplitSuffixes kSplitDigits{"0123456789"};

class Planner {
public:
    Planner(const std::string& path, bool missingPieces) : m_missingPieces(missingPieces), m_givenPath(path) {
        std::string drive, title, ext;
        crt::_splitpath(path, &drive, &m_plan.dir, &title, &ext);
        m_plan.dir.insert(0, drive);
        m_given = title + ext;
    }

    std::variant<JoinPlan, JoinRefusal> Plan(const std::string& path) {
        std::string title, ext;
        crt::_splitpath(path, nullptr, nullptr, &title, &ext);
        const bool ourPiece = PieceIndexOf(ext).has_value();
        const bool numbered = IsNumberedSuffix(ext);
        auto is = [&](std::string_view kind) { return crt::EqualsIgnoringAsciiCase(ext, kind); };

        // NAME.EXT.bat and NAME.EXT.sha256 of a numbered set of ours, beside NAME.EXT.001.
        const bool numberedOfOurs = Exists(m_plan.dir + title + ".001") && !Exists(OurPiece(title, 0));
        if (is(".bat") && numberedOfOurs) return FromNumberedScript(path, title);
        if (is(".sha256") && numberedOfOurs) return FromNumbered(title, false, true);
        if (is(".bat")) return FromScript(path);
        if (ourPiece || is(".sha256")) {
            const std::string script = m_plan.dir + title + ".bat";
            if (Exists(script)) return FromScript(script);
            return FromPieces(title);
        }
        if (numbered || is(".crc")) {
            // A numbered set of ours holds both: its SHA-256 checks more than the CRC-32.
            const bool sha256 = numbered && Exists(m_plan.dir + title + ".sha256");
            if (!sha256 && Exists(m_plan.dir + title + ".crc")) return FromNumbered(title, true, false);
            if (numbered) return FromNumbered(title, false, sha256);
        }
        if (auto fromSplit = FromSplitSuffixes(m_given)) return *fromSplit;
        return Refuse(messages::Tr(messages::kJoinNotASet));
    }

private:
    JoinRefusal Refuse(const std::string& body) const {
        return {messages::AboutFile(m_given, body), m_givenPath, body};
    }
    JoinRefusal RefuseAbout(const std::string& body, const std::string& path) const {
        const char* closing = messages::Tr(messages::kJoinCannotRestore);
        return {messages::AboutFile(m_given, messages::NamingFile(body, path, closing)), path,
                body + "\r\n" + closing};
    }

    std::string OurPiece(const std::string& title, int index) const {
        return m_plan.dir + PieceName(title, index);
    }

    std::variant<JoinPlan, JoinRefusal> FromScript(const std::string& scriptPath) {
        m_plan.kind = JoinSetKind::ours;
        m_plan.scriptPath = scriptPath;
        const std::optional<std::string> bytes = ReadSmallFile(scriptPath, kMaxScriptBytes, &m_plan.scriptIdentity);
        if (!bytes) return Refuse(messages::Tr(messages::kJoinScriptTooLarge));
        const auto read = ReadRejoinScript(*bytes);
        if (const auto* error = std::get_if<RejoinScriptError>(&read)) {
            return Refuse(messages::Format(messages::kJoinScriptLine, fmt::arg("number", error->lineNumber),
                                          fmt::arg("line", error->line)));
        }
        const auto& contents = std::get<RejoinScriptContents>(read);
        if (!IsBareFileName(contents.title + ".c00")) return Refuse(messages::Tr(messages::kJoinBadTargetName));
        m_plan.targetName = contents.title + contents.ext;
        for (int i = 0; i < contents.pieceCount; ++i) m_plan.pieces.push_back({OurPiece(contents.title, i)});
        if (auto refusal = ReadSha256(contents.title)) return *refusal;
        return Finish();
    }

    // Without a script: NAME.sha256 lists the pieces when it is there, else they run from .c00
    // up to the last one present, and a gap before it is missing.
    std::variant<JoinPlan, JoinRefusal> FromPieces(const std::string& title) {
        m_plan.kind = JoinSetKind::ours;
        if (!IsBareFileName(title + ".c00")) return Refuse(messages::Tr(messages::kJoinBadTargetName));
        m_plan.targetName = title;
        if (auto refusal = ReadSha256(title)) return *refusal;

        int count = 0;
        for (const ChecksumLine& line : m_sha256Lines) {
            for (int i = 0; i < kMaxPieces; ++i)
                if (line.name == PieceName(title, i)) count = std::max(count, i + 1);
        }
        if (!m_sha256Lines.empty() && !IsPieceName(title, m_sha256Lines.back().name))
            m_plan.targetName = m_sha256Lines.back().name;
        if (count == 0) {
            for (int i = 0; i < kMaxPieces; ++i)
                if (Exists(OurPiece(title, i))) count = i + 1;
        }
        if (count == 0) count = 1;  // names .c00 as the missing piece
        for (int i = 0; i < count; ++i) m_plan.pieces.push_back({OurPiece(title, i)});
        return Finish();
    }

    bool IsPieceName(const std::string& title, const std::string& name) const {
        if (name.size() != title.size() + 4 || !name.starts_with(title)) return false;
        const std::string_view ext = std::string_view(name).substr(title.size());
        return ext.starts_with(".c") && IsDigits(ext.substr(2));
    }

    // NAME.EXT.001 onwards (or .000, when there is one), up to the last present, of any count.
    // withSha256: base + ".sha256" names the pieces and the restored file, as ours does.
    std::variant<JoinPlan, JoinRefusal> FromNumbered(const std::string& base, bool withCrc, bool withSha256) {
        m_plan.kind = withCrc ? JoinSetKind::numberedWithCrc : JoinSetKind::numbered;
        if (!IsBareFileName(base + ".001")) return Refuse(messages::Tr(messages::kJoinBadTargetName));
        m_plan.targetName = base;
        if (withSha256) {
            if (auto refusal = ReadSha256(base)) return *refusal;
            if (!m_sha256Lines.empty()) m_plan.targetName = m_sha256Lines.back().name;
        }
        if (withCrc) {
            m_plan.checksumPath = m_plan.dir + base + ".crc";
            const std::optional<std::string> text = ReadSmallFile(m_plan.checksumPath, kMaxChecksumBytes, &m_plan.checksumIdentity);
            const auto parsed = text ? ParseCrcFile(*text) : std::variant<CrcFile, CrcFileError>(CrcFileError{1});
            if (const auto* error = std::get_if<CrcFileError>(&parsed))
                return RefuseChecksumLine(error->lineNumber == 0 ? 1 : error->lineNumber);
            m_plan.crc = std::get<CrcFile>(parsed);
            m_plan.targetName = RestoredName(*m_plan.crc);
        }
        const int first = Exists(m_plan.dir + base + ".000") ? 0 : 1;
        int last = first;
        for (int i = first; i <= last + kNumberedLookAhead && i < INT_MAX - kNumberedLookAhead; ++i)
            if (Exists(m_plan.dir + base + NumberedSuffix(i))) last = i;
        for (int i = first; i <= last; ++i) m_plan.pieces.push_back({m_plan.dir + base + NumberedSuffix(i)});
        return Finish();
    }

    // The set of a numbered script of ours: its pieces as found, and the script must be the one
    // this program writes for them, line for line (LF or CR LF), or it is refused.
    std::variant<JoinPlan, JoinRefusal> FromNumberedScript(const std::string& scriptPath, const std::string& base) {
        FileIdentity scriptIdentity;
        const std::optional<std::string> bytes = ReadSmallFile(scriptPath, kMaxNumberedScriptBytes, &scriptIdentity);
        if (!bytes) return Refuse(messages::Tr(messages::kJoinScriptTooLarge));
        auto planned = FromNumbered(base, false, Exists(m_plan.dir + base + ".sha256"));
        if (std::holds_alternative<JoinRefusal>(planned)) return planned;
        std::string title, ext;
        crt::_splitpath(base, nullptr, nullptr, &title, &ext);
        const std::string expected =
            BuildNumberedRejoinScript(title, ext, static_cast<int>(m_plan.pieces.size())).value_or("");
        // Line by line, each read in place: a script of the largest size costs no more than itself.
        LineReader have(*bytes), want(expected);
        for (std::size_t number = 1; !have.AtEnd() || !want.AtEnd(); ++number) {
            const std::optional<std::string_view> line = have.Next(), wanted = want.Next();
            if (line && wanted && *line == *wanted) continue;
            return Refuse(messages::Format(messages::kJoinScriptLine, fmt::arg("number", number),
                                           fmt::arg("line", std::string(line.value_or("")))));
        }
        std::get<JoinPlan>(planned).scriptPath = scriptPath;
        std::get<JoinPlan>(planned).scriptIdentity = scriptIdentity;
        return planned;
    }

    // A set of split's default names that name belongs to: the prefix whose first piece (aa or 00)
    // is beside it; its pieces up to the last present, a gap before it missing. The restored
    // file takes the prefix's name without its closing dot (data.bin. gives data.bin). Nothing
    // to check. nullopt when name is no such piece.
    std::optional<std::variant<JoinPlan, JoinRefusal>> FromSplitSuffixes(const std::string& name) {
        for (const SplitSuffixes* names : {&kSplitLetters, &kSplitDigits}) {
            // The longest suffix first: big.zaax is piece 650 after big., not piece 23 after big.za.
            for (std::size_t width = 6; width >= 2; width -= 2) {
                if (width >= name.size()) continue;
                const std::string prefix = name.substr(0, name.size() - width);
                if (!names->IndexOf(std::string_view(name).substr(prefix.size()))) continue;
                if (!Exists(m_plan.dir + prefix + names->At(0))) continue;
                m_plan.kind = JoinSetKind::splitSuffixes;
                m_plan.targetName = prefix.ends_with('.') ? prefix.substr(0, prefix.size() - 1) : prefix;
                std::uint64_t last = 0;
                for (std::uint64_t i = 0; i <= last + kNumberedLookAhead; ++i)
                    if (Exists(m_plan.dir + prefix + names->At(i))) last = i;
                for (std::uint64_t i = 0; i <= last; ++i) m_plan.pieces.push_back({m_plan.dir + prefix + names->At(i)});
                return Finish();
            }
        }
        return std::nullopt;
    }

    JoinRefusal RefuseChecksumLine(std::size_t lineNumber) const {
        return RefuseAbout(messages::Format(messages::kJoinChecksumUnreadable, lineNumber), m_plan.checksumPath);
    }

    // Reads NAME.sha256 when there is one; a refusal when it cannot be read.
    std::optional<JoinRefusal> ReadSha256(const std::string& title) {
        const std::string path = m_plan.dir + title + ".sha256";
        if (!Exists(path)) return std::nullopt;
        m_plan.checksumPath = path;
        const std::optional<std::string> text = ReadSmallFile(path, kMaxChecksumBytes, &m_plan.checksumIdentity);
        if (!text) return RefuseChecksumLine(1);
        auto parsed = ParseChecksumFile(*text);
        if (const auto* error = std::get_if<ChecksumFileError>(&parsed)) return RefuseChecksumLine(error->lineNumber);
        m_sha256Lines = std::move(std::get<std::vector<ChecksumLine>>(parsed));
        return std::nullopt;
    }

    std::string NameOf(const std::string& path) const { return path.substr(m_plan.dir.size()); }

    // The checks every kind of set shares.
    std::variant<JoinPlan, JoinRefusal> Finish() {
        if (!IsBareFileName(m_plan.targetName)) return Refuse(messages::Tr(messages::kJoinBadTargetName));
        if (!crt::PathFits(m_plan.dir + m_plan.targetName)) return Refuse(messages::Tr(messages::kJoinPathTooLong));
        if (IsPartOfSet(m_plan, m_plan.dir + m_plan.targetName)) return Refuse(messages::Tr(messages::kJoinTargetIsPartOfSet));

        const std::string folder = CFile::ResolveLinks(m_plan.dir);
        for (JoinPiece& piece : m_plan.pieces) {
            FileIdentity name;
            if (!CFile::GetIdentity(piece.path, name, CFile::Links::dontFollow)) {
                if (!m_missingPieces) return RefuseAbout(messages::Tr(messages::kJoinPieceMissing), piece.path);
                piece.missing = true;
                continue;
            }
            // A link would let a set read any file this user can (and put its bytes where the
            // set's owner may read them): only one to a file beside it is followed.
            if (name.kind == FileIdentity::symbolicLink) {
                const std::string resolved = CFile::ResolveLinks(piece.path);
                if (resolved.empty()) return RefuseAbout(messages::Tr(messages::kJoinPieceMissing), piece.path);
                if (folder.empty() || FolderOf(resolved) != FolderOf(folder + "/x"))
                    return RefuseAbout(messages::Tr(messages::kJoinPieceLinksOutside), piece.path);
            }
            if (!CFile::GetIdentity(piece.path, piece.identity, CFile::Links::follow))
                return RefuseAbout(messages::Tr(messages::kJoinPieceMissing), piece.path);
            if (piece.identity.kind != FileIdentity::regular)
                return RefuseAbout(messages::Tr(messages::kJoinPieceNotAFile), piece.path);
            piece.size = piece.identity.size;
        }
        if (m_missingPieces) return FinishForCheck();
        const std::uint64_t size = m_plan.pieces.front().size;
        for (std::size_t i = 0; i < m_plan.pieces.size(); ++i) {
            const JoinPiece& piece = m_plan.pieces[i];
            const bool last = i + 1 == m_plan.pieces.size();
            // A set cut into a number of pieces gives the last one the rest of the division as
            // well: fewer bytes than there are pieces.
            const std::uint64_t lastAtMost = size + m_plan.pieces.size() - 1;
            const bool fits =
                last ? piece.size <= lastAtMost && (piece.size > 0 || i == 0) : piece.size == size;
            if (!fits) return RefuseAbout(messages::Tr(messages::kJoinPieceSizes), piece.path);
            m_plan.totalSize += piece.size;
        }

        if (m_plan.crc && m_plan.crc->size != m_plan.totalSize) {
            return RefuseAbout(messages::Format(messages::kJoinCrcSize, fmt::arg("total", m_plan.totalSize),
                                               fmt::arg("expected", m_plan.crc->size)),
                               m_plan.checksumPath);
        }
        return MatchSha256();
    }

    // A check's plan: where every piece has its line, each piece is checked on its own and a
    // piece of the wrong size fails its line; otherwise the sizes must fit as for a join. A
    // missing piece makes the whole's check impossible, and is named by the check.
    std::variant<JoinPlan, JoinRefusal> FinishForCheck() {
        auto planned = MatchSha256();
        if (std::holds_alternative<JoinRefusal>(planned)) return planned;
        JoinPlan& plan = std::get<JoinPlan>(planned);
        const bool eachPiece = !plan.pieceSha256.empty();
        const auto present = std::find_if(plan.pieces.begin(), plan.pieces.end(),
                                          [](const JoinPiece& piece) { return !piece.missing; });
        const std::uint64_t size = present == plan.pieces.end() ? 0 : present->size;
        for (std::size_t i = 0; i < plan.pieces.size(); ++i) {
            const JoinPiece& piece = plan.pieces[i];
            if (piece.missing) continue;
            const bool last = i + 1 == plan.pieces.size();
            const bool fits = last ? piece.size <= size + plan.pieces.size() - 1 : piece.size == size;
            if (!fits && !eachPiece) return RefuseAbout(messages::Tr(messages::kJoinPieceSizes), piece.path);
            plan.totalSize += piece.size;
        }
        const bool complete = present != plan.pieces.end() &&
                              std::none_of(plan.pieces.begin(), plan.pieces.end(),
                                           [](const JoinPiece& piece) { return piece.missing; });
        if (complete && plan.crc && plan.crc->size != plan.totalSize) {
            return RefuseAbout(messages::Format(messages::kJoinCrcSize, fmt::arg("total", plan.totalSize),
                                               fmt::arg("expected", plan.crc->size)),
                               plan.checksumPath);
        }
        return planned;
    }

    // Every line must name a piece or the restored file, and together they must cover every byte.
    std::variant<JoinPlan, JoinRefusal> MatchSha256() {
        if (m_plan.checksumPath.empty() || m_plan.crc) return m_plan;
        m_plan.pieceSha256.assign(m_plan.pieces.size(), std::nullopt);
        for (const ChecksumLine& line : m_sha256Lines) {
            bool known = false;
            if (line.name == m_plan.targetName && !m_plan.targetSha256) {
                m_plan.targetSha256 = line.digest;
                known = true;
            }
            for (std::size_t i = 0; i < m_plan.pieces.size() && !known; ++i) {
                if (line.name != NameOf(m_plan.pieces[i].path) || m_plan.pieceSha256[i]) continue;
                m_plan.pieceSha256[i] = line.digest;
                known = true;
            }
            if (!known) return RefuseAbout(messages::Tr(messages::kJoinChecksumNotThisSet), m_plan.checksumPath);
        }
        const bool everyPiece = std::all_of(m_plan.pieceSha256.begin(), m_plan.pieceSha256.end(),
                                            [](const auto& digest) { return digest.has_value(); });
        if (!everyPiece && !m_plan.targetSha256)
            return RefuseAbout(messages::Tr(messages::kJoinChecksumNotThisSet), m_plan.checksumPath);
        if (!everyPiece) m_plan.pieceSha256.clear();
        return m_plan;
    }

    bool m_missingPieces;
    std::string m_givenPath;
    JoinPlan m_plan;
    std::string m_given;
    std::vector<ChecksumLine> m_sha256Lines;
};

}  // namespace

bool IsPartOfSet(const JoinPlan& plan, const std::string& path) {
    // Some file systems (and the command prompt) do not tell case apart: neither do we here.
    const std::string wanted = LexicallyNormal(path);
    FileIdentity target;
    const bool exists = CFile::GetIdentity(path, target, CFile::Links::follow);
    // The set's folder reached through a link, where the name is not there yet.
    std::string title, ext;
    crt::_splitpath(path, nullptr, nullptr, &title, &ext);
    const std::string folder = CFile::ResolveLinks(FolderOf(path) + "/.");
    const bool inSetFolder = !folder.empty() && folder == CFile::ResolveLinks(plan.dir + ".");
    auto same = [&](const std::string& other) {
        if (crt::EqualsIgnoringAsciiCase(LexicallyNormal(other), wanted)) return true;
        if (inSetFolder && crt::EqualsIgnoringAsciiCase(other.substr(plan.dir.size()), title + ext)) return true;
        FileIdentity identity;
        return exists && CFile::GetIdentity(other, identity, CFile::Links::follow) && identity.SameFile(target);
    };
    if (!plan.scriptPath.empty() && same(plan.scriptPath)) return true;
    if (!plan.checksumPath.empty() && same(plan.checksumPath)) return true;
    return std::any_of(plan.pieces.begin(), plan.pieces.end(),
                       [&](const JoinPiece& piece) { return same(piece.path); });
}

bool IsBareFileName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name)
        if (c == '/' || c == '\\' || c < 0x20 || c == 0x7F || crt::ForbiddenInName(static_cast<char>(c))) return false;
    return true;
}

std::variant<JoinPlan, JoinRefusal> PlanJoin(const std::string& path, bool missingPieces) {
    Planner planner(path, missingPieces);
    return planner.Plan(path);
}

}  // namespace vorel
