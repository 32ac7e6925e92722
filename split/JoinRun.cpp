// The join: the pieces copied into a temporary file beside the restored one (by the system where
// it can), what reached that file checked by worker threads as the copy goes on, and the file
// put in place only when every check has passed. Or, for a stream, each chunk checked as it is
// sent on.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/Digest.h"
#include "platform/File.h"
#include "platform/Runtime.h"
#include "platform/ReplacingFile.h"
#include "split/Join.h"
#include "split/JoinRepair.h"
#include "split/Messages.h"
#include "split/RangeHasher.h"

namespace vorel {
namespace {

constexpr std::uint32_t kCopyChunk = 128 << 10;
// One copy by the system at most this long: between two, a stop is heard and progress told.
constexpr std::uint64_t kSystemCopyChunk = 64 << 20;
// The whole file's checks follow the copy in ranges this long, so that they read what the
// copy has just written (still in memory) and end soon after it.
constexpr std::uint64_t kWholeCheckStep = 8 << 20;
constexpr std::uint64_t kWriteBackStep = 8 << 20;
constexpr unsigned kReadAheadThreads = 3;

std::string NameOf(const std::string& path) {
    std::string title, ext;
    crt::_splitpath(path, nullptr, nullptr, &title, &ext);
    return title + ext;
}

// Whether an open piece is the file the plan measured, as it was then.
bool Unchanged(const JoinPiece& planned, const FileIdentity& now) {
    return now.kind == FileIdentity::regular && now.SameFile(planned.identity) && now.size == planned.size &&
           now.modified == planned.identity.modified && now.changed == planned.identity.changed;
}

// The narrowest permission bits of the pieces, without execution: the restored file lets no one
// read it who could not read every piece.
std::uint32_t NarrowestPermissions(const JoinPlan& plan) {
    std::uint32_t bits = 0666;
    for (const JoinPiece& piece : plan.pieces) bits &= piece.identity.permissions;
    return bits;
}

// What a finished copy left to compare: the digests of what was written.
struct Digests {
    std::vector<Sha256Digest> pieces;  // one per piece when every piece has its line
    std::optional<Sha256Digest> whole;
    std::optional<std::uint32_t> crc;
};

// What a failed check is about: the file, what is wrong with it, and what became of the
// restored bytes.
struct Mismatch {
    std::string path;
    const char* body;
    const char* closing;
};

// Why a set failed its check, or nullopt when it passed. closing ends the messages (what became
// of the restored bytes).
std::optional<Mismatch> FirstMismatch(const JoinPlan& plan, const Digests& digests, const char* pieceClosing,
                                      const char* wholeClosing, const char* wholeSha = messages::Tr(messages::kJoinWholeShaMismatch),
                                      const char* wholeCrc = messages::Tr(messages::kJoinCrcMismatch)) {
    for (std::size_t i = 0; i < digests.pieces.size(); ++i) {
        if (digests.pieces[i] != *plan.pieceSha256[i])
            return Mismatch{plan.pieces[i].path, messages::Tr(messages::kJoinPieceDamaged), pieceClosing};
    }
    if (digests.whole && *digests.whole != *plan.targetSha256) return Mismatch{plan.checksumPath, wholeSha, wholeClosing};
    if (digests.crc && *digests.crc != plan.crc->crc32) return Mismatch{plan.checksumPath, wholeCrc, wholeClosing};
    return std::nullopt;
}

// Shows a box of a join or a check about path, told of by the user's file name: name + "について。"
// and body, path named below it, then closing.
Answer ShowNaming(MessageService& messages, BoxKind kind, const std::string& name, const std::string& path,
                  const std::string& body, const char* closing) {
    return messages::ShowWholeAbout(messages, kind, path, body + "\r\n" + closing,
                                    messages::AboutFile(name, messages::NamingFile(body, path, closing)));
}

// The checks a plan has, on worker threads, reading ranges of one file.
struct Hashers {
    // With piece lines only, the pieces are hashed on several threads at once. The whole file's
    // check reads ahead on a few threads while one hashes, since what the system copied may have
    // to come from the disk (a cloned file is not in memory yet); with piece lines beside it
    // (checked too, not instead: a file whose lines disagree fails), the pieces' digests come
    // from the same reads on a thread of their own, so that every byte is read once.
    explicit Hashers(const JoinPlan& plan)
        : eachWithWhole(!plan.pieceSha256.empty() && plan.targetSha256), pieceCount(plan.pieceSha256.size()) {
        if (!plan.pieceSha256.empty() && !eachWithWhole)
            pieces.emplace(RangeHasher::Mode::eachRange, RangeHasher::Algorithm::sha256);
        if (plan.targetSha256)
            whole.emplace(RangeHasher::Mode::allInOrder, RangeHasher::Algorithm::sha256,
                          RangeHasher::Where::besideTheCaller, kReadAheadThreads, eachWithWhole);
        if (plan.crc)
            crc.emplace(RangeHasher::Mode::allInOrder, RangeHasher::Algorithm::crc32,
                        RangeHasher::Where::besideTheCaller, kReadAheadThreads);
    }
    // The next bytes of the joined file, from offset; pieceEnds when they end a piece.
    void AddWhole(const std::shared_ptr<const CFile>& file, std::uint64_t offset, std::uint64_t size, bool pieceEnds) {
        if (whole && (size > 0 || (pieceEnds && eachWithWhole))) whole->Add(file, offset, size, pieceEnds);
        if (crc && size > 0) crc->Add(file, offset, size);
    }
    void AddPiece(const std::shared_ptr<const CFile>& file, std::uint64_t offset, std::uint64_t size) {
        if (pieces) pieces->Add(file, offset, size);
    }
    Digests Finish() {
        Digests digests;
        if (pieces) digests.pieces = pieces->Finish().sha256;
        if (whole) {
            RangeHasher::Results results = whole->Finish();
            digests.whole = results.sha256.front();
            if (eachWithWhole) digests.pieces = std::move(results.ranges);
        }
        // Every piece that has a line has its digest, or nothing counts as checked.
        if (pieceCount != 0 && digests.pieces.size() != pieceCount)
            throw CFileException(CFileException::genericException, 0, "");
        if (crc) digests.crc = crc->Finish().crc32.front();
        return digests;
    }
    bool eachWithWhole;
    std::size_t pieceCount;
    std::optional<RangeHasher> pieces, whole, crc;
};

class Joiner {
public:
    Joiner(const JoinPlan& plan, const JoinRequest& request, MessageService& messages, SplitProgress* progress)
        : m_plan(plan),
          m_request(request),
          m_target(request.output.empty() ? plan.dir + plan.targetName : request.output),
          m_name(NameOf(request.path)),
          m_messages(messages),
          m_progress(progress) {}

    JoinOutcome Run() {
        if (m_request.deletePieces && m_plan.checksumPath.empty())
            return RefuseGiven(messages::Tr(messages::kJoinNothingToDelete));
        if (m_request.stream != nullptr) return RunToStream();
        if (IsPartOfSet(m_plan, m_target)) return RefuseGiven(messages::Tr(messages::kJoinTargetIsPartOfSet));
        // An existing file (or a link) is replaced as a name after a yes; anything else never.
        FileIdentity existing;
        if (CFile::GetIdentity(m_target, existing, CFile::Links::dontFollow)) {
            if (existing.kind != FileIdentity::regular && existing.kind != FileIdentity::symbolicLink)
                return Refuse(m_target, messages::Tr(messages::kJoinTargetIsDirectory), messages::Tr(messages::kJoinCannotRestore));
            m_targetExisted = true;
            const Answer answer = ShowNaming(m_messages, BoxKind::question, m_name, m_target,
                                             messages::Tr(messages::kJoinOverwrite),
                                             messages::Tr(messages::kJoinOverwriteClosing));
            // A stop asked while the question waited (a signal ends a terminal's wait for its answer).
            if (StopAsked()) return Stopped();
            if (answer == Answer::no) return JoinOutcome::declined;
            CFile::CheckMayReplace(m_target);
        }
        if (StopAsked()) return Stopped();

        m_output.emplace(m_target, NarrowestPermissions(m_plan), ReplacingFile::Naming::claimed);
        if (!m_output->RemovedLeftovers().empty()) {
            std::string text = messages::Tr(messages::kJoinLeftoversRemoved);
            for (const std::string& leftover : m_output->RemovedLeftovers()) text += messages::NamedFile(leftover);
            messages::ShowWholeAbout(m_messages, BoxKind::notice, m_target, messages::Tr(messages::kJoinLeftoversRemoved),
                                     messages::AboutFile(m_name, text));
        }
        m_written = m_output->OpenToRead();
        m_checks.emplace(m_plan);

        if (m_progress) m_progress->FileStarted(0, 1, m_target, m_plan.totalSize);
        switch (CopyPieces()) {
        case CopyEnd::stopped:
            return Stopped();
        case CopyEnd::changed:
            m_checks.reset();
            m_written.reset();
            m_output.reset();
            return Refuse(m_changed, messages::Tr(messages::kJoinPieceChanged), messages::Tr(messages::kJoinNothingKept));
        case CopyEnd::done:
            break;
        }
        if (m_progress) Report(m_plan.totalSize, true);

        const Digests digests = m_checks->Finish();
        if (auto mismatch = FirstMismatch(m_plan, digests, messages::Tr(messages::kJoinCopyAgain), messages::Tr(messages::kJoinNothingKept))) {
            m_checks.reset();
            m_written.reset();
            m_output.reset();
            return Refuse(mismatch->path, mismatch->body, mismatch->closing);
        }
        // The last point where a stop is heard: the file is complete and checked. A stop asked
        // during the flush (long on slow media) finds the join done, as one asked after a split's
        // last piece finds the split done; the restored name never holds less than the whole.
        if (StopAsked()) return Stopped();
        m_checks.reset();
        m_written.reset();
        m_output->Commit();
        return Done();
    }

private:
    enum class CopyEnd { done, stopped, changed };

    // Copies every piece into the temporary file and hands what reached it to the checks. Each
    // piece is open only while it is copied.
    CopyEnd CopyPieces() {
        std::uint64_t copied = 0;
        for (const JoinPiece& planned : m_plan.pieces) {
            CFile piece;
            piece.OpenToRead(planned.path);
            if (!Unchanged(planned, piece.Identity())) return Changed(planned);
            const std::uint64_t start = copied;
            std::uint64_t done = 0;
            while (done < planned.size) {
                const std::uint64_t moved = CopyChunk(piece, planned, done);
                done += moved;
                copied += moved;
                // The disk works while the copy goes on, instead of all of it at the rename.
                if (copied - m_writtenBack >= kWriteBackStep) {
                    m_output->StartWriteBack();
                    m_writtenBack = copied;
                }
                if (copied - m_wholeChecked >= kWholeCheckStep) CheckWholeUpTo(copied, false);
                if (m_progress) Report(copied, false);
                if (StopAsked()) return CopyEnd::stopped;
            }
            // A piece written to while it was read (a sync tool still at work) would restore
            // neither its old bytes nor its new ones.
            if (!Unchanged(planned, piece.Identity())) return Changed(planned);
            piece.Close();
            CheckWholeUpTo(copied, true);
            m_checks->AddPiece(m_written, start, planned.size);
        }
        return CopyEnd::done;
    }

    // Copies the next bytes of piece from offset done, by the system while it can, and returns
    // how many.
    std::uint64_t CopyChunk(CFile& piece, const JoinPiece& planned, std::uint64_t done) {
        const std::uint64_t left = planned.size - done;
        if (m_systemCopies) {
            const auto moved = m_output->CopyFrom(piece, done, std::min(kSystemCopyChunk, left));
            if (moved && *moved == 0) throw CFileException(CFileException::endOfFile, 0, planned.path);
            if (moved) return *moved;
            m_systemCopies = false;  // through the buffer from here on
        }
        if (m_buffer.empty()) m_buffer.resize(kCopyChunk);
        const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(kCopyChunk, left));
        if (piece.ReadAt(done, m_buffer.data(), want) < want)
            throw CFileException(CFileException::endOfFile, 0, planned.path);
        m_output->Write(m_buffer.data(), want);
        return want;
    }

    void CheckWholeUpTo(std::uint64_t end, bool pieceEnds) {
        m_checks->AddWhole(m_written, m_wholeChecked, end - m_wholeChecked, pieceEnds);
        m_wholeChecked = end;
    }

    CopyEnd Changed(const JoinPiece& planned) {
        m_changed = planned.path;
        return CopyEnd::changed;
    }

    // The join to a stream: every chunk read once, checked and sent on; a piece is compared with
    // its line as soon as it has passed, so that no byte after a damaged piece is sent.
    JoinOutcome RunToStream() {
        const bool eachPiece = !m_plan.pieceSha256.empty();
        Sha256 pieceSha, wholeSha;
        Digests digests;
        std::uint32_t crc = 0;
        std::vector<char> buffer(kCopyChunk);
        std::uint64_t copied = 0;
        if (m_progress) m_progress->FileStarted(0, 1, m_target, m_plan.totalSize);
        for (std::size_t i = 0; i < m_plan.pieces.size(); ++i) {
            const JoinPiece& planned = m_plan.pieces[i];
            CFile piece;
            piece.OpenToRead(planned.path);
            if (!Unchanged(planned, piece.Identity())) return StreamChanged(planned);
            for (std::uint64_t done = 0; done < planned.size;) {
                const auto want = static_cast<std::uint32_t>(std::min<std::uint64_t>(kCopyChunk, planned.size - done));
                if (piece.ReadAt(done, buffer.data(), want) < want)
                    throw CFileException(CFileException::endOfFile, 0, planned.path);
                if (eachPiece) pieceSha.Update(buffer.data(), want);
                if (m_plan.targetSha256) wholeSha.Update(buffer.data(), want);
                if (m_plan.crc) crc = Crc32(crc, buffer.data(), want);
                m_request.stream->Write(buffer.data(), want);
                done += want;
                copied += want;
                if (m_progress) Report(copied, false);
                if (StopAsked()) return Stopped();
            }
            if (!Unchanged(planned, piece.Identity())) return StreamChanged(planned);
            if (eachPiece && pieceSha.Finish() != *m_plan.pieceSha256[i]) {
                return Refuse(planned.path, messages::Tr(messages::kJoinPieceDamaged),
                              messages::Tr(messages::kJoinStreamCannotTakeBack));
            }
        }
        if (m_progress) Report(m_plan.totalSize, true);
        if (m_plan.targetSha256) digests.whole = wholeSha.Finish();
        if (m_plan.crc) digests.crc = crc;
        if (auto mismatch = FirstMismatch(m_plan, digests, messages::Tr(messages::kJoinStreamCannotTakeBack),
                                          messages::Tr(messages::kJoinStreamCannotTakeBack))) {
            return Refuse(mismatch->path, mismatch->body, mismatch->closing);
        }
        return Done();
    }

    JoinOutcome StreamChanged(const JoinPiece& planned) {
        return Refuse(planned.path, messages::Tr(messages::kJoinPieceChanged), messages::Tr(messages::kJoinStreamCannotTakeBack));
    }

    // The completion message, then the set's files removed when that was asked.
    JoinOutcome Done() {
        const bool verified = !m_plan.checksumPath.empty();
        const char* how = !verified ? messages::Tr(messages::kJoinUnverified)
                          : m_plan.crc ? messages::Tr(messages::kJoinVerifiedCrc)
                                       : messages::Tr(messages::kJoinVerifiedSha);
        // A stream wrote no file: the message names the set it came from.
        const bool toStream = m_request.stream != nullptr;
        const std::string reason =
            std::string(messages::Tr(toStream ? messages::kJoinDoneToStream : messages::kJoinDone)) + "\r\n" + how;
        messages::Tell(m_messages, toStream ? m_request.path : m_target, reason,
                       toStream ? messages::AboutFile(m_name, reason) : reason + messages::NamedFile(m_target));
        if (verified && m_request.deletePieces && !DeleteSet()) return JoinOutcome::setKept;
        return verified ? JoinOutcome::verified : JoinOutcome::unverified;
    }

    // Removes the set's files (as names: a link goes, never what it points at), each only while
    // it is the file that was checked, and says which went; one that changed since its check is
    // kept and named, and then false is returned. The script and the checksum file go first
    // and their removal reaches the disk before any piece goes: a crash never leaves a script
    // or a checksum file that names pieces already gone. The pieces' removal reaches the disk
    // before it is reported. Throws on the first file that cannot be removed.
    bool DeleteSet() {
        std::vector<std::string> kept;
        std::vector<bool> gone(m_plan.pieces.size());
        auto remove = [&](const std::string& path, const FileIdentity& checked) {
            FileIdentity now;
            if (path.empty() || !CFile::GetIdentity(path, now, CFile::Links::follow)) return false;
            if (!now.SameFile(checked) || now.size != checked.size || now.modified != checked.modified) {
                kept.push_back(path);
                return false;
            }
            return CFile::Remove(path);
        };
        const bool scriptGone = remove(m_plan.scriptPath, m_plan.scriptIdentity);
        const bool checksumGone = remove(m_plan.checksumPath, m_plan.checksumIdentity);
        if (scriptGone || checksumGone) CFile::SyncFolder(m_plan.dir);
        bool anyPiece = false;
        for (std::size_t i = 0; i < m_plan.pieces.size(); ++i) {
            gone[i] = remove(m_plan.pieces[i].path, m_plan.pieces[i].identity);
            anyPiece = anyPiece || gone[i];
        }
        if (anyPiece) CFile::SyncFolder(m_plan.dir);

        std::string removed;
        for (std::size_t i = 0; i < m_plan.pieces.size(); ++i)
            if (gone[i]) removed += messages::NamedFile(m_plan.pieces[i].path);
        if (scriptGone) removed += messages::NamedFile(m_plan.scriptPath);
        if (checksumGone) removed += messages::NamedFile(m_plan.checksumPath);
        if (!removed.empty())
            messages::Tell(m_messages, m_request.path, messages::Tr(messages::kJoinPiecesDeleted),
                           messages::Tr(messages::kJoinPiecesDeleted) + removed);
        for (const std::string& path : kept) {
            const char* reason = messages::Tr(messages::kJoinChangedKept);
            messages::ShowWholeAbout(m_messages, BoxKind::refusal, path, reason,
                                     messages::AboutFile(m_name, reason + messages::NamedFile(path)));
        }
        return kept.empty();
    }

    bool StopAsked() const { return m_progress != nullptr && m_progress->StopRequested(); }

    // The checks end at their next chunk and let go of the file, the temporary file goes, and
    // only then is the user told: nothing of the join is open or left behind while the box shows.
    JoinOutcome Stopped() {
        m_checks.reset();
        m_written.reset();
        m_output.reset();
        const bool toStream = m_request.stream != nullptr;
        std::string reason = messages::Tr(toStream ? messages::kJoinStreamStopped : messages::kJoinStopped);
        std::string text = reason;
        if (m_targetExisted) {
            reason += std::string("\r\n") + messages::Tr(messages::kJoinExistingKept);
            text += std::string("\r\n") + messages::Tr(messages::kJoinExistingKept) + messages::NamedFile(m_target);
        }
        messages::ShowWholeAbout(m_messages, BoxKind::notice, toStream ? m_request.path : m_target, reason,
                                 messages::AboutFile(m_name, text));
        return JoinOutcome::stopped;
    }

    void Report(std::uint64_t done, bool final) {
        if (m_reports.Due(final)) m_progress->BytesDone(done, m_plan.totalSize);
    }

    // A check that failed about the file at path: the set is not joined.
    JoinOutcome Refuse(const std::string& path, const std::string& body, const char* closing) {
        ShowNaming(m_messages, BoxKind::refusal, m_name, path, body, closing);
        return JoinOutcome::refused;
    }
    // The same about the file the user named.
    JoinOutcome RefuseGiven(const std::string& body) {
        messages::ShowWholeAbout(m_messages, BoxKind::refusal, m_request.path, body, messages::AboutFile(m_name, body));
        return JoinOutcome::refused;
    }

    const JoinPlan& m_plan;
    const JoinRequest& m_request;
    std::string m_target;
    std::string m_name;
    bool m_targetExisted = false;  // a file of the restored name was there: a stop leaves it as it was
    MessageService& m_messages;
    SplitProgress* m_progress;
    std::optional<ReplacingFile> m_output;
    // Declared after m_output: they end first, and hold the temporary file open until they do.
    std::shared_ptr<const CFile> m_written;
    std::optional<Hashers> m_checks;
    bool m_systemCopies = true;
    std::vector<char> m_buffer;
    std::uint64_t m_writtenBack = 0;
    std::uint64_t m_wholeChecked = 0;
    std::string m_changed;
    ProgressPacer m_reports;
};

}  // namespace

JoinOutcome JoinFile(const JoinRequest& request, MessageService& messages, SplitProgress* progress) {
    if (!RepairBeforeJoin(request.path, messages)) return JoinOutcome::refused;
    const auto planned = PlanJoin(request.path);
    if (const auto* refusal = std::get_if<JoinRefusal>(&planned)) {
        messages::ShowWholeAbout(messages, BoxKind::refusal, refusal->path, refusal->reason, refusal->text);
        return JoinOutcome::refused;
    }
    const JoinPlan& plan = std::get<JoinPlan>(planned);
    // An output that is a folder (or a link to one) takes the restored file under its own name.
    JoinRequest into = request;
    CFileStatus output;
    if (!request.output.empty() && CFile::GetStatus(request.output, output) && (output.m_attribute & CFile::directory)) {
        into.output = request.output;
        if (!crt::IsPathSeparator(into.output.back())) into.output += crt::PathSeparator();
        into.output += plan.targetName;
    }
    Joiner joiner(plan, into, messages, progress);
    return joiner.Run();
}

CheckOutcome CheckSet(const std::string& path, MessageService& messages, SplitProgress* progress) {
    if (!RepairBeforeJoin(path, messages)) return CheckOutcome::bad;
    const auto planned = PlanJoin(path, true);
    if (const auto* refusal = std::get_if<JoinRefusal>(&planned)) {
        messages::ShowWholeAbout(messages, BoxKind::refusal, refusal->path, refusal->reason, refusal->text);
        return CheckOutcome::refused;
    }
    const JoinPlan& plan = std::get<JoinPlan>(planned);
    // Every box is about the file the user named, as a join's are.
    const std::string name = NameOf(path);
    auto tellAbout = [&](BoxKind kind, const std::string& about, const char* body) {
        messages::ShowWholeAbout(messages, kind, about, body, messages::AboutFile(name, body));
    };
    // The pieces that are there, and the checks that can still be made: a missing piece leaves
    // the whole file nothing to be compared with.
    JoinPlan present = plan;
    present.pieces.clear();
    present.pieceSha256.clear();
    std::vector<std::size_t> presentIndex;
    for (std::size_t i = 0; i < plan.pieces.size(); ++i) {
        if (plan.pieces[i].missing) continue;
        presentIndex.push_back(i);
        present.pieces.push_back(plan.pieces[i]);
        if (!plan.pieceSha256.empty()) present.pieceSha256.push_back(plan.pieceSha256[i]);
    }
    const bool complete = presentIndex.size() == plan.pieces.size();
    if (!complete) {
        present.targetSha256.reset();
        present.crc.reset();
    }
    auto reportMissing = [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) {
            if (plan.pieces[i].missing)
                ShowNaming(messages, BoxKind::refusal, name, plan.pieces[i].path, messages::Tr(messages::kJoinPieceMissing),
                           messages::Tr(messages::kCheckCopyAgain));
        }
    };
    if (plan.checksumPath.empty()) {
        if (!complete) {
            reportMissing(0, plan.pieces.size());
            return CheckOutcome::bad;
        }
        tellAbout(BoxKind::notice, path, messages::Tr(messages::kCheckNothingToCheck));
        return CheckOutcome::nothingToCheck;
    }
    const auto stopAsked = [&] { return progress != nullptr && progress->StopRequested(); };
    if (progress) progress->FileStarted(0, 1, plan.dir + plan.targetName, plan.totalSize);
    std::uint64_t added = 0;
    {
        Hashers checks(present);
        for (const JoinPiece& planned : present.pieces) {
            auto piece = std::make_shared<CFile>();
            piece->OpenToRead(planned.path);
            if (!Unchanged(planned, piece->Identity()))
                throw CFileException(CFileException::endOfFile, 0, planned.path);
            checks.AddPiece(piece, 0, planned.size);
            checks.AddWhole(piece, 0, planned.size, true);
            added += planned.size;
            if (progress) progress->BytesDone(added, plan.totalSize);
            if (stopAsked()) {
                tellAbout(BoxKind::notice, path, messages::Tr(messages::kCheckStopped));
                return CheckOutcome::stopped;
            }
        }
        const Digests digests = checks.Finish();
        // Every bad piece in the order of the set, missing or damaged.
        bool bad = !complete;
        std::size_t reported = 0;
        for (std::size_t k = 0; k < digests.pieces.size(); ++k) {
            if (digests.pieces[k] == *present.pieceSha256[k]) continue;
            const std::size_t i = presentIndex[k];
            reportMissing(reported, i);
            reported = i + 1;
            bad = true;
            ShowNaming(messages, BoxKind::refusal, name, plan.pieces[i].path, messages::Tr(messages::kJoinPieceDamaged),
                       messages::Tr(messages::kCheckCopyAgain));
        }
        reportMissing(reported, plan.pieces.size());
        Digests wholeOnly{{}, digests.whole, digests.crc};
        if (auto mismatch = FirstMismatch(present, wholeOnly, "", messages::Tr(messages::kCheckSomePieceDamaged),
                                          messages::Tr(messages::kCheckWholeShaMismatch), messages::Tr(messages::kCheckCrcMismatch))) {
            bad = true;
            ShowNaming(messages, BoxKind::refusal, name, mismatch->path, mismatch->body, mismatch->closing);
        }
        if (bad) return CheckOutcome::bad;
    }
    messages::Tell(messages, plan.checksumPath, messages::Tr(messages::kCheckGood),
                   messages::Tr(messages::kCheckGood) + messages::NamedFile(plan.checksumPath));
    return CheckOutcome::good;
}

}  // namespace vorel
