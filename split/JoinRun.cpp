// The join: the pieces copied into a temporary file beside the restored one while worker
// threads check them, and the file put in place only when every check has passed.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/File.h"
#include "platform/Runtime.h"
#include "platform/ReplacingFile.h"
#include "split/Join.h"
#include "split/Messages.h"
#include "split/RangeHasher.h"

namespace vorel {
namespace {

constexpr std::uint32_t kCopyChunk = 128 << 10;
constexpr std::uint64_t kWriteBackStep = 8 << 20;

std::string NameOf(const std::string& path) {
    std::string title, ext;
    crt::_splitpath(path, nullptr, nullptr, &title, &ext);
    return title + ext;
}

class Joiner {
public:
    Joiner(const JoinPlan& plan, std::string target, MessageService& messages, SplitProgress* progress)
        : m_plan(plan),
          m_target(std::move(target)),
          m_name(NameOf(m_target)),
          m_messages(messages),
          m_progress(progress) {}

    JoinOutcome Run() {
        if (IsPartOfSet(m_plan, m_target)) return Warn(messages::kJoinTargetIsPartOfSet);
        // An existing file (or a link) is replaced as a name after a yes; anything else never.
        FileIdentity existing;
        if (CFile::GetIdentity(m_target, existing, CFile::Links::dontFollow)) {
            if (existing.kind != FileIdentity::regular && existing.kind != FileIdentity::symbolicLink)
                return Warn(messages::NamingFile(messages::kJoinTargetIsDirectory, m_target,
                                                 messages::kJoinCannotRestore));
            const int answer = m_messages.MessageBox(
                messages::AboutFile(m_name, messages::NamingFile(messages::kJoinOverwrite, m_target,
                                                                 messages::kJoinOverwriteClosing)),
                messages::kWarningCaption, messages::kQuestionType);
            // A stop asked while the question waited (a signal ends a terminal's wait for its answer).
            if (StopAsked()) return Stopped();
            if (answer == IDNO) return JoinOutcome::declined;
            CFile::CheckMayReplace(m_target);
        }
        if (StopAsked()) return Stopped();

        // The restored file gets the first piece's permission bits, no wider.
        FileIdentity first;
        const std::uint32_t permissions =
            CFile::GetIdentity(m_plan.pieces.front().path, first, CFile::Links::follow) ? first.permissions & 0666
                                                                                        : 0666;
        m_output.emplace(m_target, permissions);
        if (!m_plan.pieceSha256.empty()) {
            // Every piece has its line: checking them (on several threads) checks every byte.
            m_pieceSha.emplace(RangeHasher::Mode::eachRange, RangeHasher::Algorithm::sha256);
        } else if (m_plan.targetSha256) {
            m_wholeSha.emplace(RangeHasher::Mode::allInOrder, RangeHasher::Algorithm::sha256);
        }
        if (m_plan.crc) m_wholeCrc.emplace(RangeHasher::Mode::allInOrder, RangeHasher::Algorithm::crc32);

        if (m_progress) m_progress->FileStarted(0, 1, m_target, m_plan.totalSize);
        if (!CopyPieces()) return Stopped();
        if (m_progress) Report(m_plan.totalSize, true);

        if (m_pieceSha) {
            const auto digests = m_pieceSha->Finish().sha256;
            for (std::size_t i = 0; i < digests.size(); ++i) {
                if (digests[i] == *m_plan.pieceSha256[i]) continue;
                m_output.reset();
                return Warn(messages::NamingFile(messages::kJoinPieceDamaged, m_plan.pieces[i].path,
                                                 messages::kJoinCopyAgain));
            }
        }
        if (m_wholeSha && m_wholeSha->Finish().sha256.front() != *m_plan.targetSha256) {
            m_output.reset();
            return Warn(messages::NamingFile(messages::kJoinWholeShaMismatch, m_plan.checksumPath,
                                             messages::kJoinNothingKept));
        }
        if (m_wholeCrc && m_wholeCrc->Finish().crc32.front() != m_plan.crc->crc32) {
            m_output.reset();
            return Warn(messages::NamingFile(messages::kJoinCrcMismatch, m_plan.checksumPath,
                                             messages::kJoinNothingKept));
        }
        // The last point where a stop is heard: the file is complete and checked. A stop asked
        // during the flush (long on slow media) finds the join done, as one asked after a split's
        // last piece finds the split done; the restored name never holds less than the whole.
        if (StopAsked()) return Stopped();
        m_output->Commit();

        const bool verified = !m_plan.checksumPath.empty();
        const char* how = !verified ? messages::kJoinUnverified
                          : m_plan.crc ? messages::kJoinVerifiedCrc
                                       : messages::kJoinVerifiedSha;
        messages::Warn(m_messages, std::string(messages::kJoinDone) + "\r\n" + how + messages::NamedFile(m_target));
        return verified ? JoinOutcome::verified : JoinOutcome::unverified;
    }

private:
    // Copies every piece into the temporary file, handing each to the checks; false when a stop
    // was asked between chunks. Every piece is closed when it returns (the checks may still
    // hold them).
    bool CopyPieces() {
        std::vector<char> buffer(kCopyChunk);
        std::uint64_t copied = 0;
        std::uint64_t writtenBack = 0;
        for (const JoinPiece& planned : m_plan.pieces) {
            auto piece = std::make_shared<CFile>();
            piece->OpenToRead(planned.path);
            // A piece that changed since the plan measured it would restore a different file.
            const FileIdentity identity = piece->Identity();
            if (identity.kind != FileIdentity::regular) throw CFileException(CFileException::invalidFile, 0, planned.path);
            if (identity.size != planned.size) throw CFileException(CFileException::endOfFile, 0, planned.path);
            for (auto* hasher : {&m_pieceSha, &m_wholeSha, &m_wholeCrc})
                if (*hasher) (*hasher)->Add(piece, 0, planned.size);
            std::uint64_t done = 0;
            while (done < planned.size) {
                const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(kCopyChunk, planned.size - done));
                // At an offset, as the checking threads read the same file.
                if (piece->ReadAt(done, buffer.data(), want) < want)
                    throw CFileException(CFileException::endOfFile, 0, planned.path);
                m_output->Write(buffer.data(), want);
                done += want;
                copied += want;
                // The disk works while the copy goes on, instead of all of it at the rename.
                if (copied - writtenBack >= kWriteBackStep) {
                    m_output->StartWriteBack();
                    writtenBack = copied;
                }
                if (m_progress) Report(copied, false);
                if (StopAsked()) return false;
            }
        }
        return true;
    }

    bool StopAsked() const { return m_progress != nullptr && m_progress->StopRequested(); }

    // The checks end at their next chunk and let go of the pieces, the temporary file goes, and
    // only then is the user told: nothing of the join is open or left behind while the box shows.
    JoinOutcome Stopped() {
        for (auto* hasher : {&m_pieceSha, &m_wholeSha, &m_wholeCrc}) hasher->reset();
        m_output.reset();
        messages::Warn(m_messages, messages::AboutFile(m_name, messages::kJoinStopped));
        return JoinOutcome::stopped;
    }

    void Report(std::uint64_t done, bool final) {
        if (m_reports.Due(final)) m_progress->BytesDone(done, m_plan.totalSize);
    }

    JoinOutcome Warn(const std::string& body) {
        messages::Warn(m_messages, messages::AboutFile(m_name, body));
        return JoinOutcome::refused;
    }

    const JoinPlan& m_plan;
    std::string m_target;
    std::string m_name;
    MessageService& m_messages;
    SplitProgress* m_progress;
    std::optional<ReplacingFile> m_output;
    // Declared after m_output: they end first, and hold the pieces open until they do.
    std::optional<RangeHasher> m_pieceSha, m_wholeSha, m_wholeCrc;
    ProgressPacer m_reports;
};

}  // namespace

JoinOutcome JoinFile(const JoinRequest& request, MessageService& messages, SplitProgress* progress) {
    const auto planned = PlanJoin(request.path);
    if (const auto* refusal = std::get_if<JoinRefusal>(&planned)) {
        messages::Warn(messages, refusal->text);
        return JoinOutcome::refused;
    }
    const JoinPlan& plan = std::get<JoinPlan>(planned);
    Joiner joiner(plan, request.output.empty() ? plan.dir + plan.targetName : request.output, messages,
                  progress);
    return joiner.Run();
}

}  // namespace vorel
