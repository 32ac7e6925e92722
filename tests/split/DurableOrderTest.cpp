// The order in which a split reaches the disk, read from the calls the file service makes: what
// a power cut at any moment would leave must be a set that restores the source, or no script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "SplitFixture.h"
#include "fixtures/ExpectedOutput.h"
#include "fixtures/FaultInjection.h"
#include "fixtures/Process.h"
#include "split/Progress.h"
#include "split/WriteBehind.h"

namespace vorel {
namespace {

using namespace vorel::testing;
using fault::Call;
using fault::Op;

// Records, for every box, its kind and how many calls the file service had made when it was
// shown.
class BoxMoments : public MessageService {
public:
    Answer Show(const Box& box) override { return Record(box.kind, box.type, box.file); }
    Answer MessageBox(const std::string&, const std::string&, BoxType type) override {
        return Record(std::nullopt, type, {});
    }
    std::vector<std::optional<BoxKind>> kinds;
    std::vector<std::string> files;  // the source each is about
    std::vector<std::size_t> at;

private:
    Answer Record(std::optional<BoxKind> kind, BoxType type, const std::string& file) {
        kinds.push_back(kind);
        files.push_back(file);
        at.push_back(fault::Recorded().size());
        return IsQuestion(type) ? Answer::yes : Answer::ok;
    }
};

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The recorded calls of one split of dir/s.bin, and where in them things happened.
class Record {
public:
    Record(std::vector<Call> calls, const TempDir& dir) : m_calls(std::move(calls)), m_dir(dir.path().string()) {}

    bool IsFolder(const std::string& path) const { return path == m_dir || path == m_dir + "/"; }
    std::string Path(const std::string& name) const { return m_dir + "/" + name; }

    // Index of the first (last) call matching, or nullopt.
    template <typename Match>
    std::optional<std::size_t> First(Match match, std::size_t from = 0) const {
        for (std::size_t i = from; i < m_calls.size(); ++i)
            if (match(m_calls[i])) return i;
        return std::nullopt;
    }
    template <typename Match>
    std::optional<std::size_t> Last(Match match) const {
        for (std::size_t i = m_calls.size(); i-- > 0;)
            if (match(m_calls[i])) return i;
        return std::nullopt;
    }
    std::optional<std::size_t> FirstOn(Op op, const std::string& path, std::size_t from = 0) const {
        return First([&](const Call& c) { return c.op == op && c.path == path; }, from);
    }
    std::optional<std::size_t> FolderSyncAfter(std::size_t from) const {
        return First([&](const Call& c) { return c.op == Op::Sync && IsFolder(c.path); }, from);
    }
    int Count(Op op) const {
        return static_cast<int>(std::count_if(m_calls.begin(), m_calls.end(), [op](const Call& c) { return c.op == op; }));
    }
    const std::vector<Call>& Calls() const { return m_calls; }

private:
    std::vector<Call> m_calls;
    std::string m_dir;
};

// A file written under a temporary name and renamed to name: synced before its rename, and
// the rename synced before the box at boxAt. Returns the rename's index.
std::size_t ExpectReplacedDurably(const Record& record, const std::string& name, std::size_t boxAt) {
    SCOPED_TRACE(name);
    const auto rename = record.FirstOn(Op::Rename, record.Path(name));
    if (!rename) {
        ADD_FAILURE() << "never renamed into place";
        return 0;
    }
    const auto synced = record.Last([&](const Call& c) {
        return c.op == Op::Sync && c.path.find("/." + name + ".") != std::string::npos;
    });
    const auto folder = record.FolderSyncAfter(*rename);
    EXPECT_TRUE(synced && *synced < *rename) << "the temporary file is synced before its rename";
    EXPECT_TRUE(folder && *folder < boxAt) << "the rename is synced before the box";
    return *rename;
}

// A pipe's bytes, in reads of at most a page, as a pipe gives them.
class BytesOf : public ByteStream {
public:
    explicit BytesOf(std::string bytes) : m_bytes(std::move(bytes)) {}
    std::uint32_t Read(void* buffer, std::uint32_t count) override {
        const std::size_t n = std::min<std::size_t>({count, 4096, m_bytes.size() - m_at});
        std::copy_n(m_bytes.data() + m_at, n, static_cast<char*>(buffer));
        m_at += n;
        return static_cast<std::uint32_t>(n);
    }

private:
    std::string m_bytes;
    std::size_t m_at = 0;
};

class DurableOrder : public SplitFixture {
protected:
    // Splits dir/s.bin (made of size bytes unless it exists) into pieces of divSize, recording
    // every call from the moment the run starts; streamed: its bytes come through a pipe, as
    // the pieces of a file named s.bin.
    Record Split(std::uint64_t size, std::int64_t divSize, bool checksum = true, bool streamed = false) {
        if (!std::filesystem::exists(dir / "s.bin")) Source("s.bin", size);
        SplitJob run(boxes);
        run.SetFileList({dir / "s.bin"});
        run.startDir = dir.path().string();
        run.divSize = divSize;
        run.writeChecksum = checksum;
        run.recoveryPercent = recoveryPercent;
        run.durability = durability;
        run.progress = progress;
        boxes = {};
        fault::Clear();
        fault::StartRecording();
        if (streamed) {
            BytesOf stream(ReadFile(dir / "s.bin"));
            RethrowRunEnd(run.SplitStream(stream, "s.bin"));
        } else {
            RethrowRunEnd(run.SplitFileList());
        }
        pieceCount = static_cast<int>(run.pieceCount);
        return Record(fault::Recorded(), dir);
    }

    BoxMoments boxes;
    Durability durability = Durability::synced;
    SplitProgress* progress = nullptr;
    int recoveryPercent = 0;
    int pieceCount = 0;
};

TEST_F(DurableOrder, PiecesThenTheirNamesThenTheChecksumFileAndTheScriptThenTheBox) {
    struct Case {
        const char* name;
        std::uint64_t size;
        std::int64_t divSize;
        bool checksum;
        bool again;  // over the outputs of the same split made before
        bool streamed = false;
        int recovery = 0;  // per cent of recovery files
    };
    const Case cases[] = {
        {"small pieces, fresh", 2500, 1000, true, false},
        {"small pieces over old ones", 2500, 1000, true, true},
        {"large pieces copied several at a time", 3 * (1u << 20) + 5, 1 << 20, true, false},
        {"large pieces over old ones", 3 * (1u << 20) + 5, 1 << 20, true, true},
        {"without a checksum file, over old ones", 2500, 1000, false, true},
        {"a stream, fresh", 2500, 1000, true, false, true},
        {"a stream over old pieces", 3 * (1u << 20) + 5, 1 << 20, true, true, true},
        {"recovery files, over old ones", 2500, 1000, true, true, false, 10},
        {"recovery files of a stream", 3 * (1u << 20) + 5, 1 << 20, true, false, true, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directory(dir.path());
        recoveryPercent = c.recovery;
        if (c.again) Split(c.size, c.divSize, true);
        const Record record = Split(c.size, c.divSize, c.checksum, c.streamed);
        ASSERT_FALSE(boxes.kinds.empty());
        ASSERT_EQ(boxes.kinds.back(), BoxKind::done);
        const std::size_t boxAt = boxes.at.back();

        // The old script and checksum file go, and that is on the disk, before any piece is touched.
        const auto firstPieceTouched = record.First([&](const Call& call) {
            return call.op != Op::Stat && EndsWith(call.path, "/s.c00");
        });
        ASSERT_TRUE(firstPieceTouched);
        if (c.again) {
            const auto script = record.FirstOn(Op::Unlink, record.Path("s.bat"));
            const auto sums = record.FirstOn(Op::Unlink, record.Path("s.sha256"));
            ASSERT_TRUE(script && sums);
            const auto folder = record.FolderSyncAfter(std::max(*script, *sums));
            ASSERT_TRUE(folder);
            EXPECT_LT(*folder, *firstPieceTouched);
            if (c.recovery) {
                const auto recovery = record.Last([&](const Call& call) {
                    return call.op == Op::Unlink && EndsWith(call.path, ".par2");
                });
                ASSERT_TRUE(recovery);
                EXPECT_LT(*recovery, *firstPieceTouched);
                EXPECT_TRUE(record.FirstOn(Op::Unlink, record.Path("s.par2")));
                EXPECT_LT(*record.FolderSyncAfter(*recovery), *firstPieceTouched);
            }
        }

        // Each piece synced after its last byte, and the folder synced after all of them, before
        // the checksum file or the script is begun. A stream's pieces are written under names of
        // their own beside the set's and renamed to them once the stream has ended.
        std::size_t lastPieceSync = 0;
        for (int i = 0; i < pieceCount; ++i) {
            const std::string name = testing::PieceName("s", i);
            const std::string piece = record.Path(name);
            std::string written = piece;
            if (c.streamed) {
                const auto made = record.First([&](const Call& call) {
                    return call.op == Op::Open && call.path.find("/." + name + ".") != std::string::npos;
                });
                ASSERT_TRUE(made) << piece;
                written = record.Calls()[*made].path;
                const auto renamed = record.FirstOn(Op::Rename, piece);
                ASSERT_TRUE(renamed) << piece;
                lastPieceSync = std::max(lastPieceSync, *renamed);
            }
            const auto lastByte = record.Last([&](const Call& call) {
                return (call.op == Op::Write || call.op == Op::CopyRange) && call.path == written;
            });
            const auto synced = record.FirstOn(Op::DataSync, written);
            ASSERT_TRUE(lastByte && synced) << piece;
            EXPECT_LT(*lastByte, *synced) << piece;
            lastPieceSync = std::max(lastPieceSync, *synced);
        }
        const auto namesSynced = record.FolderSyncAfter(lastPieceSync);
        ASSERT_TRUE(namesSynced);
        const auto outputBegun = record.First([&](const Call& call) {
            return call.op == Op::Open && (call.path.find("/.s.bat.") != std::string::npos ||
                                           call.path.find("/.s.sha256.") != std::string::npos ||
                                           call.path.find(".par2.") != std::string::npos);
        });
        ASSERT_TRUE(outputBegun);
        EXPECT_LT(*namesSynced, *outputBegun);

        const std::size_t script = ExpectReplacedDurably(record, "s.bat", boxAt);
        const std::size_t sums = c.checksum ? ExpectReplacedDurably(record, "s.sha256", boxAt) : 0;
        if (c.checksum) EXPECT_LT(sums, script) << "the script comes last";
        // The recovery files after the checksum file and before the script.
        int recoveryFiles = 0;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            const std::string name = entry.path().filename().string();
            if (!EndsWith(name, ".par2")) continue;
            ++recoveryFiles;
            const std::size_t renamed = ExpectReplacedDurably(record, name, boxAt);
            EXPECT_LT(sums, renamed) << name;
            EXPECT_LT(renamed, script) << name;
        }
        EXPECT_EQ(recoveryFiles, c.recovery ? 2 : 0);
        EXPECT_EQ(ReadFile(dir / "s.c00") + ReadFile(dir / "s.c01"), ReadFile(dir / "s.bin").substr(0, 2 * c.divSize));
    }
}

TEST_F(DurableOrder, AStreamThatFailsInAPieceLeavesNoneOfItsOutputs) {
    const std::string data = PatternBytes(2500);
    SplitJob run(boxes);
    run.startDir = dir.path().string();
    run.divSize = 1000;
    fault::Clear();
    fault::Install({.op = Op::Write, .error = ENOSPC, .pathContains = "s.c01"});
    BytesOf stream(data);
    try {
        RethrowRunEnd(run.SplitStream(stream, "s.tar"));
        ADD_FAILURE() << "the full disk was not a failure";
    } catch (const CFileException& failure) {
        EXPECT_EQ(failure.m_cause, CFileException::diskFull);
        EXPECT_FALSE(failure.m_strCleanUp.empty()) << "the failure says what was removed";
    }
    fault::Clear();
    EXPECT_TRUE(Contents(dir.path()).empty()) << "the pieces it wrote went with the failure";
}

// Small pieces are synced in runs after they are written, not one at a time between copies: one
// commit of the file system serves a run. A run is bounded, so that a stop never waits for many.
TEST_F(DurableOrder, SmallPiecesAreSyncedTogetherInBoundedRuns) {
    struct Case {
        std::uint64_t size;
        std::int64_t divSize;
        int runs;
    };
    for (const Case& c : {Case{20 * 1000, 1000, 1}, Case{99 * 100, 100, 2}}) {
        SCOPED_TRACE(c.size / static_cast<std::uint64_t>(c.divSize));
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directory(dir.path());
        const Record record = Split(c.size, c.divSize, false);
        ASSERT_EQ(boxes.kinds.back(), BoxKind::done);
        auto isPiece = [](const Call& call) { return call.path.find("/s.c") != std::string::npos; };
        int runs = 0, synced = 0;
        bool syncing = false;
        for (const Call& call : record.Calls()) {
            if (!isPiece(call)) continue;
            if (call.op == Op::DataSync) {
                runs += syncing ? 0 : 1;
                syncing = true;
                ++synced;
            } else if (call.op == Op::Write || call.op == Op::CopyRange) {
                syncing = false;
            }
        }
        EXPECT_EQ(synced, pieceCount);
        EXPECT_EQ(runs, c.runs);
    }
}

TEST_F(DurableOrder, AFreshSplitRemovesNothingAndSyncsNoFolderBeforeItsPieces) {
    const Record record = Split(2500, 1000);
    const auto firstPiece = record.First([&](const Call& call) { return EndsWith(call.path, "/s.c00") && call.op == Op::Open; });
    ASSERT_TRUE(firstPiece);
    const auto folder = record.First([&](const Call& call) { return call.op == Op::Sync && record.IsFolder(call.path); });
    ASSERT_TRUE(folder);
    EXPECT_GT(*folder, *firstPiece) << "nothing was removed that a folder sync would keep removed";
}

TEST_F(DurableOrder, LeftToTheSystemNothingIsSyncedNorWaitedFor) {
    durability = Durability::leftToSystem;
    for (std::int64_t divSize : {std::int64_t{40'000}, std::int64_t{1} << 20}) {
        SCOPED_TRACE(divSize);
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directory(dir.path());
        const Record record = Split(3 * (1u << 20) + 5, divSize);
        ASSERT_EQ(boxes.kinds, std::vector<std::optional<BoxKind>>{BoxKind::done});
        for (Op op : {Op::Sync, Op::DataSync, Op::StartWriteBack, Op::WaitWriteBack})
            EXPECT_EQ(record.Count(op), 0) << static_cast<int>(op);
        EXPECT_TRUE(std::filesystem::exists(dir / "s.bat"));
        EXPECT_TRUE(std::filesystem::exists(dir / "s.sha256"));
    }
}

// A sync that fails is a failure of the file it concerned, as a failed write is; the script never
// appears, and nor does a temporary file.
TEST_F(DurableOrder, AFailedSyncEndsTheRunWithoutAScript) {
    struct Case {
        const char* name;
        fault::Rule rule;
        std::string named;  // the file the failure names, in dir ("" for dir itself)
        bool last = false;  // the rule's call is the run's last sync, counted in a run before
    };
    const Case cases[] = {
        {"a piece's data", {.op = Op::DataSync, .error = EIO, .pathContains = "s.c01"}, "s.c01"},
        {"the folder after the pieces", {.op = Op::Sync, .nth = 1, .error = EIO}, ""},
        {"the checksum file", {.op = Op::Sync, .error = ENOSPC, .pathContains = ".s.sha256."}, "s.sha256"},
        {"the script", {.op = Op::Sync, .error = EIO, .pathContains = ".s.bat."}, "s.bat"},
        {"the folder after the renames", {.op = Op::Sync, .error = EIO}, "", true},
    };
    const auto splitOnce = [&] {
        SplitJob run(boxes);
        run.SetFileList({dir / "s.bin"});
        run.divSize = 1000;
        RethrowRunEnd(run.SplitFileList());
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directory(dir.path());
        Source("s.bin", 2500);
        if (c.last) {
            fault::Clear();
            fault::StartRecording();
            splitOnce();
            const Record record(fault::Recorded(), dir);
            const auto last = record.Last([](const Call& call) { return call.op == Op::Sync; });
            ASSERT_TRUE(last && record.IsFolder(record.Calls()[*last].path));
            c.rule.nth = record.Count(Op::Sync);
            std::filesystem::remove_all(dir.path());
            std::filesystem::create_directory(dir.path());
            Source("s.bin", 2500);
        }
        fault::Clear();
        fault::Install(c.rule);
        try {
            splitOnce();
            ADD_FAILURE() << "the failed sync went unnoticed";
        } catch (const CFileException& failure) {
            const std::string named = failure.m_strFileName;
            if (c.named.empty()) {
                EXPECT_TRUE(named == dir.path().string() || named == dir / "") << named;
            } else {
                EXPECT_EQ(named, dir / c.named);
            }
            EXPECT_EQ(failure.m_lOsError, c.rule.error);
        }
        EXPECT_FALSE(std::filesystem::exists(dir / "s.bat"));
        for (const std::string& name : Listing()) EXPECT_NE(name.front(), '.') << name;
    }
}

// Counts the bytes on the disk from the calls made so far: a piece's bytes count once it was
// synced, or as far as a wait for its writeback reached.
std::uint64_t BytesOnDisk(const std::vector<Call>& calls, const std::map<std::string, std::uint64_t>& pieceSizes) {
    std::map<std::string, std::uint64_t> settled;
    for (const Call& call : calls) {
        const auto piece = pieceSizes.find(call.path);
        if (piece == pieceSizes.end()) continue;
        if (call.op == Op::DataSync) settled[call.path] = piece->second;
        if (call.op == Op::WaitWriteBack)
            settled[call.path] = std::max<std::uint64_t>(settled[call.path], static_cast<std::uint64_t>(call.offset + call.count));
    }
    std::uint64_t total = 0;
    for (const auto& [path, bytes] : settled) total += bytes;
    return total;
}

// Checks every report against what the calls so far put on the disk.
class DiskProgress : public SplitProgress {
public:
    explicit DiskProgress(std::map<std::string, std::uint64_t> pieceSizes) : m_pieceSizes(std::move(pieceSizes)) {}
    void BytesDone(std::uint64_t done, std::uint64_t size) override {
        const std::vector<Call> calls = fault::Recorded();
        EXPECT_LE(done, BytesOnDisk(calls, m_pieceSizes)) << "reported as done before it reached the disk";
        if (done > 0 && done < size) ++between;
        last = done;
        if (finishingAt) ++afterFinishing;
    }
    void Finishing() override {
        EXPECT_FALSE(finishingAt) << "told twice";
        finishingAt = fault::Recorded().size();
    }

    int between = 0;
    std::uint64_t last = 0;
    std::optional<std::size_t> finishingAt;
    int afterFinishing = 0;

private:
    std::map<std::string, std::uint64_t> m_pieceSizes;
};

TEST_F(DurableOrder, ProgressCountsWhatReachedTheDisk) {
    constexpr std::uint64_t kPiece = 3 * kWriteBehindWindow;
    for (bool buffered : {false, true}) {
        SCOPED_TRACE(buffered ? "through the buffer" : "inside the system");
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directory(dir.path());
        const std::uint64_t size = 2 * kPiece + 12345;
        std::map<std::string, std::uint64_t> sizes;
        for (int i = 0; i < 3; ++i) sizes[dir / testing::PieceName("s", i)] = i < 2 ? kPiece : 12345;
        DiskProgress watch(sizes);
        progress = &watch;
        Source("s.bin", size);
        SplitJob run(boxes);
        run.SetFileList({dir / "s.bin"});
        run.divSize = static_cast<std::int64_t>(kPiece);
        run.progress = &watch;
        fault::Clear();
        if (buffered) fault::Install({.op = Op::CopyRange, .error = EXDEV, .sticky = true});
        // A slow disk: every wait for a window takes a while, so that reports come between them.
        fault::Install({.op = Op::WaitWriteBack, .sticky = true, .delayMicroseconds = 40'000});
        fault::StartRecording();
        RethrowRunEnd(run.SplitFileList());
        const Record record(fault::Recorded(), dir);

        EXPECT_GT(watch.between, 2) << "the reports follow the disk while the copy goes on";
        EXPECT_EQ(watch.last, size);
        // Told once the last byte is copied, before the last piece is synced; the report of the
        // whole file follows once it is.
        ASSERT_TRUE(watch.finishingAt);
        auto isPiece = [](const Call& call) { return call.path.find("/s.c0") != std::string::npos; };
        const auto lastCopy = record.Last([&](const Call& call) {
            return (call.op == Op::CopyRange || call.op == Op::Write) && isPiece(call);
        });
        const auto lastPieceSync = record.Last([&](const Call& call) { return call.op == Op::DataSync && isPiece(call); });
        ASSERT_TRUE(lastCopy && lastPieceSync);
        EXPECT_LT(*lastCopy, *watch.finishingAt);
        EXPECT_LE(*watch.finishingAt, *lastPieceSync);
        EXPECT_GE(watch.afterFinishing, 1);
    }
}

// Several small sources of one run that replace nothing: their pieces are made durable together,
// then every checksum file and script is written and made durable under a temporary name, then
// renamed and the renames made durable, before the first of them is reported done. Each step is
// one sync of the file system where it can be synced as a whole, and otherwise the pieces' syncs
// and their folder's, the temporaries' syncs, and the folder's again.
class DurableBatch : public DurableOrder {
protected:
    // Splits the sources named (2,500 bytes each unless they exist) into pieces of 1,000 bytes in
    // one run that batches them; returns the outcomes, with the calls in record.
    SplitOutcomes SplitAll(const std::vector<std::string>& names, SplitProgress* watch = nullptr) {
        std::vector<std::string> paths;
        for (const std::string& name : names) {
            if (!std::filesystem::exists(dir / name)) Source(name, 2500, static_cast<std::uint32_t>(paths.size() + 1));
            paths.push_back(dir / name);
        }
        SplitJob run(boxes);
        run.SetFileList(paths);
        run.divSize = 1000;
        run.batchSmallSources = true;
        run.progress = watch;
        boxes = {};
        fault::StartRecording();
        SplitOutcomes outcomes = run.SplitFileList();
        record.emplace(fault::Recorded(), dir);
        return outcomes;
    }
    // Whether path is a temporary file of output name.
    static bool TemporaryOf(const std::string& path, const std::string& name) {
        return path.find("/." + name + ".") != std::string::npos;
    }
    void ClearDir() {
        std::filesystem::remove_all(dir.path());
        std::filesystem::create_directory(dir.path());
    }
    std::optional<Record> record;
};

TEST_F(DurableBatch, EveryPieceThenEveryScriptThenTheRenamesThenTheBoxes) {
    const std::vector<std::string> titles = {"a", "b", "c"};
    const std::vector<std::string> outputExts = {".sha256", ".bat"};
    for (const bool whole : {true, false}) {
        SCOPED_TRACE(whole ? "the file system synced as a whole" : "where it cannot be: each file synced");
        ClearDir();
        fault::Clear();
        if (!whole) fault::Install({.op = Op::SyncFs, .error = EIO, .sticky = true});
        const SplitOutcomes outcomes = SplitAll({"a.bin", "b.bin", "c.bin"});
        ASSERT_EQ(outcomes.size(), 3u);
        for (const SplitOutcome& outcome : outcomes) EXPECT_EQ(outcome.result, SplitResult::split) << outcome.source;
        EXPECT_EQ(boxes.files, (std::vector<std::string>{dir / "a.bin", dir / "b.bin", dir / "c.bin"}));
        const auto& calls = record->Calls();
        auto isPiece = [&](const std::string& path) {
            for (const std::string& title : titles)
                for (int i = 0; i < 3; ++i)
                    if (path == record->Path(testing::PieceName(title.c_str(), i))) return true;
            return false;
        };
        auto isTemporary = [&](const std::string& path) {
            for (const std::string& title : titles)
                for (const std::string& ext : outputExts)
                    if (TemporaryOf(path, title + ext)) return true;
            return false;
        };
        const auto firstOutput = record->First([&](const Call& call) { return call.op == Op::Open && isTemporary(call.path); });
        const auto firstRename = record->First([](const Call& call) { return call.op == Op::Rename; });
        const auto lastRename = record->Last([](const Call& call) { return call.op == Op::Rename; });
        const auto lastOutputWrite = record->Last([&](const Call& call) { return call.op == Op::Write && isTemporary(call.path); });
        ASSERT_TRUE(firstOutput && firstRename && lastRename && lastOutputWrite);
        EXPECT_EQ(record->Count(Op::Rename), 6);

        // Where each step is made durable: the file system's syncs, or each file's and folder's.
        std::optional<std::size_t> piecesDurable, outputsDurable, renamesDurable;
        if (whole) {
            const auto lastPieceWrite = record->Last([&](const Call& call) {
                return (call.op == Op::Write || call.op == Op::CopyRange) && isPiece(call.path);
            });
            ASSERT_TRUE(lastPieceWrite);
            auto fileSystemSyncAfter = [&](std::size_t from) {
                return record->First([&](const Call& call) { return call.op == Op::SyncFs && record->IsFolder(call.path); }, from);
            };
            piecesDurable = fileSystemSyncAfter(*lastPieceWrite);
            outputsDurable = fileSystemSyncAfter(*lastOutputWrite);
            renamesDurable = fileSystemSyncAfter(*lastRename);
            // One wait a step, and no file or folder synced on its own.
            EXPECT_EQ(record->Count(Op::SyncFs), 3);
            EXPECT_EQ(record->Count(Op::DataSync), 0);
            EXPECT_EQ(record->Count(Op::Sync), 0);
        } else {
            std::size_t lastPieceSync = 0;
            for (const std::string& title : titles)
                for (int i = 0; i < 3; ++i) {
                    const auto synced = record->FirstOn(Op::DataSync, record->Path(testing::PieceName(title.c_str(), i)));
                    ASSERT_TRUE(synced) << title << i;
                    lastPieceSync = std::max(lastPieceSync, *synced);
                }
            piecesDurable = record->FolderSyncAfter(lastPieceSync);
            std::size_t lastOutputSync = 0;
            for (const std::string& title : titles)
                for (const std::string& ext : outputExts) {
                    const auto synced = record->First([&](const Call& call) {
                        return call.op == Op::Sync && TemporaryOf(call.path, title + ext);
                    });
                    ASSERT_TRUE(synced) << title << ext;
                    lastOutputSync = std::max(lastOutputSync, *synced);
                }
            EXPECT_GT(lastOutputSync, *lastOutputWrite);
            outputsDurable = lastOutputSync;
            renamesDurable = record->FolderSyncAfter(*lastRename);
            // The waits are the batch's: the folder is synced twice in all, not three times a source.
            const int folderSyncs = static_cast<int>(std::count_if(calls.begin(), calls.end(),
                [&](const Call& call) { return call.op == Op::Sync && record->IsFolder(call.path); }));
            EXPECT_EQ(folderSyncs, 2);
        }
        ASSERT_TRUE(piecesDurable && outputsDurable && renamesDurable);
        EXPECT_LT(*piecesDurable, *firstOutput) << "a script or checksum file begun before every piece was on the disk";
        EXPECT_LT(*outputsDurable, *firstRename) << "a temporary renamed before every one was on the disk";
        EXPECT_LT(*renamesDurable, boxes.at.front()) << "a source reported before the renames were on the disk";
        for (const std::string& title : titles) {
            const ProcessResult check =
                RunProcess({"sha256sum", "--quiet", "--strict", "-c", title + ".sha256"}, {.dir = dir.path()});
            EXPECT_EQ(check.exitStatus, 0) << check.out << check.err;
        }
    }
}

// A source over earlier outputs keeps the path of a single split, and the batch before it is
// finished and reported before its question.
TEST_F(DurableBatch, ASourceOverEarlierOutputsEndsTheBatchBeforeItsQuestion) {
    WriteFile(dir / "b.c00", "an earlier piece");
    fault::Clear();
    const SplitOutcomes outcomes = SplitAll({"a.bin", "b.bin", "c.bin"});
    ASSERT_EQ(outcomes.size(), 3u);
    ASSERT_EQ(boxes.kinds.size(), 4u);
    EXPECT_EQ(boxes.kinds[0], BoxKind::done);
    EXPECT_EQ(boxes.kinds[1], BoxKind::question);
    EXPECT_EQ(boxes.files[0], dir / "a.bin");
    const auto aScript = record->FirstOn(Op::Rename, record->Path("a.bat"));
    const auto bFirstPiece = record->FirstOn(Op::Open, record->Path("b.c00"));
    ASSERT_TRUE(aScript && bFirstPiece);
    EXPECT_LT(*aScript, *bFirstPiece);
    EXPECT_LT(*aScript, boxes.at[1]);
}

// A failure while a batch is finished: the sources before the failing one are split and
// reported, the failing one fails as it would alone, and the later ones leave nothing and are
// not reported.
TEST_F(DurableBatch, AFailureInTheFinishKeepsTheSourcesBeforeIt) {
    struct Case {
        const char* name;
        std::vector<fault::Rule> rules;
        std::string failing;  // the source that fails: those before it are split
        std::string named;    // the file its failure names
        int error;
    };
    // Where the file system's sync fails, the files of that step are synced one at a time, and the
    // failure is the first of theirs.
    const Case cases[] = {
        {"a piece's sync",
         {{.op = Op::SyncFs, .nth = 1, .error = EIO}, {.op = Op::DataSync, .error = EIO, .pathContains = "b.c01"}},
         "b", "b.c01", EIO},
        {"a checksum file's sync",
         {{.op = Op::SyncFs, .nth = 2, .error = EIO}, {.op = Op::Sync, .error = ENOSPC, .pathContains = "/.b.sha256."}},
         "b", "b.sha256", ENOSPC},
        // The renames' folder, the first source's as well.
        {"the folder's sync after the renames", {{.op = Op::SyncFs, .nth = 3, .error = EIO}, {.op = Op::Sync, .error = EIO}},
         "a", "", EIO},
        {"a script's rename", {{.op = Op::Rename, .error = EIO, .pathContains = "/b.bat"}}, "b", "b.bat", EIO},
        // Read after its copy, while later sources are copied, a source must still be readable.
        {"the source's read for its checksums", {{.op = Op::ReadAt, .error = EIO, .pathContains = "/b.bin"}}, "b",
         "b.bin", EIO},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearDir();
        fault::Clear();
        for (const fault::Rule& rule : c.rules) fault::Install(rule);
        const SplitOutcomes outcomes = SplitAll({"a.bin", "b.bin", "c.bin"});
        const std::size_t before = c.failing == "a" ? 0 : 1;
        ASSERT_EQ(outcomes.size(), before + 1);
        if (before == 1) EXPECT_EQ(outcomes[0].result, SplitResult::split);
        EXPECT_EQ(outcomes[before].result, SplitResult::failed);
        EXPECT_EQ(outcomes[before].source, dir / (c.failing + ".bin"));
        try {
            std::rethrow_exception(outcomes[before].end);
        } catch (const CFileException& failure) {
            EXPECT_EQ(failure.m_strFileName, dir / c.named);
            EXPECT_EQ(failure.m_lOsError, c.error);
            EXPECT_FALSE(failure.m_strCleanUp.empty());
        }
        std::set<std::string> left = {"a.bin", "b.bin", "c.bin"};
        if (before == 1) {
            EXPECT_EQ(boxes.files, std::vector<std::string>{dir / "a.bin"});
            left.insert({"a.c00", "a.c01", "a.c02", "a.sha256", "a.bat"});
        } else {
            EXPECT_TRUE(boxes.files.empty());
        }
        EXPECT_EQ(Listing(), left);
    }
}

// A source hashed after its copy, while it waits in the batch, that changes before it is hashed:
// its checksums would not be those of its pieces. It fails, and nothing of it is reported done.
TEST_F(DurableBatch, ASourceThatChangesBeforeItIsHashedFails) {
    class ChangeTheFirst : public SplitProgress {
    public:
        explicit ChangeTheFirst(std::function<void()> change) : m_change(std::move(change)) {}
        void FileStarted(int index, int, const std::string&, std::uint64_t) override {
            if (index == 1) m_change();
        }

    private:
        std::function<void()> m_change;
    };
    const std::string first = dir / "a.bin";
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"shrunk", [&] { std::filesystem::resize_file(first, 1800); }},
        {"written over, its length kept", [&] { WriteFile(first, std::string(2500, 'x')); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        ClearDir();
        fault::Clear();
        // The hashing's reads wait, so that the change comes first.
        fault::Install({.op = Op::ReadAt, .pathContains = "/a.bin", .sticky = true, .delayMicroseconds = 200'000});
        ChangeTheFirst watch(change);
        const SplitOutcomes outcomes = SplitAll({"a.bin", "b.bin", "c.bin"}, &watch);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].source, first);
        EXPECT_EQ(outcomes[0].result, SplitResult::failed);
        try {
            std::rethrow_exception(outcomes[0].end);
        } catch (const CFileException& failure) {
            EXPECT_EQ(failure.m_cause, CFileException::endOfFile);
            EXPECT_EQ(failure.m_strFileName, first);
        }
        EXPECT_TRUE(boxes.files.empty());
        EXPECT_EQ(Listing(), (std::set<std::string>{"a.bin", "b.bin", "c.bin"}));
    }
}

// Stopped during a later source, the run finishes and reports the pending ones first, as they
// were done before the stop.
TEST_F(DurableBatch, AStopDuringALaterSourceFinishesThePendingOnes) {
    class StopAtThird : public SplitProgress {
    public:
        void FileStarted(int index, int, const std::string&, std::uint64_t) override { stop = index == 2; }
        bool StopRequested() override { return stop; }
        bool stop = false;
    } watch;
    fault::Clear();
    const SplitOutcomes outcomes = SplitAll({"a.bin", "b.bin", "c.bin"}, &watch);
    ASSERT_EQ(outcomes.size(), 3u);
    EXPECT_EQ(outcomes[0].result, SplitResult::split);
    EXPECT_EQ(outcomes[1].result, SplitResult::split);
    EXPECT_EQ(outcomes[2].result, SplitResult::stopped);
    EXPECT_EQ(boxes.files, (std::vector<std::string>{dir / "a.bin", dir / "b.bin"}));
    EXPECT_EQ(Listing(), (std::set<std::string>{"a.bin", "b.bin", "c.bin", "a.c00", "a.c01", "a.c02", "a.sha256",
                                                "a.bat", "b.c00", "b.c01", "b.c02", "b.sha256", "b.bat"}));
    const auto bScript = record->FirstOn(Op::Rename, record->Path("b.bat"));
    const auto cPiece = record->FirstOn(Op::Open, record->Path("c.c00"));
    ASSERT_TRUE(bScript && cPiece);
    EXPECT_LT(*cPiece, *bScript) << "b waited in the batch while c was copied";
}

}  // namespace
}  // namespace vorel
