// Threads the system cannot start: whichever start is refused, or every one, the split and the
// join do all their work with the threads that did start or on the calling thread, and end as
// they would with all of them: the same pieces, the same checks, nothing left open.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include "SplitFixture.h"
#include "fixtures/ExpectedOutput.h"
#include "fixtures/Sha256Oracle.h"
#include "platform/FileRemover.h"
#include "split/Join.h"

namespace vorel {
namespace {

using namespace vorel::testing;
namespace fs = std::filesystem;
using ThreadStart = SplitFixture;

// Large enough for every crew: pieces copied several at a time, hashed beside the copy.
constexpr std::uint64_t kSize = 9 * kTogetherPieceSize + 1000;

struct Refusal {
    const char* label;
    int nth;      // the start refused
    bool sticky;  // and every one after it
};
// The first row refuses nothing: it counts the starts of a plain run, and a row refusing a start
// beyond them (fewer processors here) is left out.
const Refusal kRefusals[] = {
    {"nothing", 0, false},
    {"the first start", 1, false}, {"the second start", 2, false}, {"the third start", 3, false},
    {"the fourth start", 4, false}, {"every start", 1, true},
};

void Refuse(const Refusal& refusal) {
    if (refusal.nth > 0)
        fault::Install({.op = fault::Op::StartThread, .nth = refusal.nth, .error = EAGAIN, .sticky = refusal.sticky});
}

TEST_F(ThreadStart, ARefusedThreadLeavesTheSplitAsItWouldBe) {
    const std::string bytes = PatternBytes(kSize, 11);
    int starts = 0;
    for (const Refusal& refusal : kRefusals) {
        if (refusal.nth > starts) continue;
        SCOPED_TRACE(refusal.label);
        TempDir local;
        WriteFile(local / "s.bin", bytes);
        RecordingMessages boxes;
        SplitJob run(boxes);
        run.divSize = kTogetherPieceSize;
        ASSERT_EQ(run.SetFileList({local / "s.bin"}), 0);
        fault::Clear();
        Refuse(refusal);

        run.SplitFileList();

        if (refusal.nth == 0) starts = fault::CallCount(fault::Op::StartThread);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].kind, BoxKind::done);
        std::string joined;
        for (int i = 0; i < 10; ++i) joined += ReadFile(local / PieceName("s", i));
        EXPECT_TRUE(joined == bytes);
        EXPECT_EQ(ReadFile(local / "s.sha256"), ExpectedChecksums("s", ".bin", bytes, kTogetherPieceSize));
        EXPECT_TRUE(OpenFilesUnder(local.path()).empty());
    }
    EXPECT_GE(starts, 2);  // the copy's hashers at least
}

// The three checks of a join each read ahead on threads of their own: refused, the check still
// reads every byte, and a damaged piece still fails it.
TEST_F(ThreadStart, ARefusedThreadLeavesTheJoinsChecksAsTheyWouldBe) {
    const std::string bytes = PatternBytes(kSize, 12);
    const std::uint64_t piece = kSize / 4 + 1;
    auto ours = [&](const TempDir& local) {
        WriteFile(local / "s.bin", bytes);
        RecordingMessages boxes;
        SplitJob run(boxes);
        run.divSize = static_cast<std::int64_t>(piece);
        ASSERT_EQ(run.SetFileList({local / "s.bin"}), 0);
        run.SplitFileList();
        fs::remove(local / "s.bin");
    };
    auto numberedWithCrc = [&](const TempDir& local) {
        for (std::uint64_t at = 0, i = 1; at < kSize; at += piece, ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "s.%03d", static_cast<int>(i));
            WriteFile(local / name, bytes.substr(at, piece));
        }
        const auto crc = crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size()));
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08lX", crc);
        WriteFile(local / "s.crc",
                  "filename=s.bin\r\nsize=" + std::to_string(kSize) + "\r\ncrc32=" + hex + "\r\n");
    };
    const struct {
        const char* label;
        std::function<void(const TempDir&)> layOut;
        const char* given;
        const char* damaged;  // a piece whose byte is flipped, or nullptr
    } sets[] = {
        {"the whole file and each piece by SHA-256", ours, "s.bat", nullptr},
        {"a damaged piece by SHA-256", ours, "s.bat", "s.c02"},
        {"the whole file by CRC-32", numberedWithCrc, "s.crc", nullptr},
        {"a damaged piece by CRC-32", numberedWithCrc, "s.crc", "s.003"},
    };
    for (const auto& set : sets) {
        int starts = 0;
        for (const Refusal& refusal : kRefusals) {
            if (refusal.nth > starts) continue;
            SCOPED_TRACE(std::string(set.label) + ", refused: " + refusal.label);
            TempDir local;
            ASSERT_NO_FATAL_FAILURE(set.layOut(local));
            if (set.damaged != nullptr) {
                std::string damaged = ReadFile(local / set.damaged);
                damaged[damaged.size() / 2] ^= 0x20;
                WriteFile(local / set.damaged, damaged);
            }
            RecordingMessages boxes;
            fault::Clear();
            Refuse(refusal);

            const JoinOutcome outcome = JoinFile({local / set.given, ""}, boxes);

            if (refusal.nth == 0) starts = fault::CallCount(fault::Op::StartThread);
            if (set.damaged != nullptr) {
                EXPECT_EQ(outcome, JoinOutcome::refused);
                EXPECT_FALSE(fs::exists(local / "s.bin"));
            } else {
                EXPECT_EQ(outcome, JoinOutcome::verified);
                EXPECT_TRUE(ReadFile(local / "s.bin") == bytes);
            }
            EXPECT_TRUE(OpenFilesUnder(local.path()).empty());
        }
        EXPECT_GE(starts, 4);  // the hashing thread and its three readers
    }
}

TEST_F(ThreadStart, ARefusedThreadGivesTheRoomOfARemovedFileBackAtOnce) {
    const std::string path = Source("old.c00", 100'000);
    fault::Install({.op = fault::Op::StartThread, .error = EAGAIN, .sticky = true});
    FileRemover remover(FileRemover::Room::meanwhile);

    EXPECT_TRUE(remover.Remove(path));

    EXPECT_FALSE(fs::exists(path));
    EXPECT_EQ(fault::CallCount(fault::Op::Hold), 1);  // it was held for a thread to close
    EXPECT_TRUE(OpenFilesUnder(dir.path()).empty());
    EXPECT_FALSE(remover.GiveBackNow());  // nothing was left to come back
}

}  // namespace
}  // namespace vorel
