// The split engine over the Win32 backend: data.zip in three pieces byte for byte, the status the
// pieces receive (attribute byte and times, natively), a second split over read-only pieces, and
// a piece that is another file's second name.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/ExpectedOutput.h"
#include "fixtures/RecordingMessages.h"
#include "fixtures/TempDir.h"
#include "platform/CodePage.h"
#include "split/SplitJob.h"
#include "fixtures/Win32Files.h"

namespace vorel {
namespace {

using namespace vorel::testing;


// Runs the split engine on real files in a fresh temporary directory and compares what lands on
// disk with the source's bytes, attributes and times. Each test writes a source, passes it to
// Split, then reads back the recorded message boxes, the pieces and sometimes the script. The job
// and the message recorder live as long as one test, so a second Split in the same test reuses
// both, and its boxes follow those of the first unless cleared.
class Win32Split : public ::testing::Test {
protected:
    // Splits path with divSize, answering the overwrite question with answer.
    void Split(const std::string& path, std::int32_t divSize, Answer answer = Answer::yes) {
        // Queued before the run starts, because the question is asked while SplitFileList is
        // working; a run that finds nothing to overwrite gets an answer too.
        messages.answers.push_back(answer);
        job.SetFileList({path});
        job.divSize = divSize;
        RethrowRunEnd(job.SplitFileList());
    }

    TempDir dir;
    RecordingMessages messages;
    // Built from messages, so it must stay declared after it: members are initialised in
    // declaration order.
    SplitJob job{messages};
};

TEST_F(Win32Split, DataZipInThreePiecesComesOutByteForByte) {
    const std::string source = dir / "data.zip";
    const std::string bytes = PatternBytes(30);
    WriteFile(source, bytes);

    Split(source, 10);
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].kind, BoxKind::done);
    EXPECT_EQ(job.sourceDir, dir.path().string() + "\\");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ReadFile(dir / ("data.c0" + std::to_string(i))), bytes.substr(10 * i, 10)) << i;
    const std::string script = ReadFile(dir / "data.bat");
    EXPECT_EQ(script.size(), 185u);
    EXPECT_EQ(script, ToCodePage932(kDataZipInThreePiecesScript).value());
    // 30 bytes at 10 each fill exactly three pieces, so an exact multiple must not leave an empty
    // fourth.
    EXPECT_FALSE(std::filesystem::exists(dir / "data.c03"));
}

TEST_F(Win32Split, PiecesReceiveTheSourcesAttributesAndTimesButTheFirstStaysWritable) {
    const std::string source = dir / "locked.bin";
    WriteFile(source, PatternBytes(25));
    const bool creationKept = CreationTimeCanBeSet(source);
    const Ticks times{130'000'000'000'000'000ull, 131'000'000'000'000'000ull, 129'000'000'000'000'000ull};
    ASSERT_TRUE(SetTimes(source, times));
    const DWORD attributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
    ASSERT_TRUE(SetAttributes(source, attributes));

    Split(source, 10);
    ASSERT_EQ(messages.boxes.size(), 1u);
    // The source carries 0x23; the first piece must show 0x22, the same bits without read-only,
    // and the later ones the full 0x23.
    EXPECT_EQ(AttributesOf(dir / "locked.c00"), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(AttributesOf(dir / "locked.c01"), attributes);
    EXPECT_EQ(AttributesOf(dir / "locked.c02"), attributes);
    for (const char* piece : {"locked.c00", "locked.c01", "locked.c02"}) {
        const Ticks got = TimesOf(dir / piece);
        EXPECT_EQ(got.written, times.written) << piece;
        EXPECT_EQ(got.accessed, times.accessed) << piece;
        if (creationKept) {
            EXPECT_EQ(got.created, times.created) << piece;
        }
    }
    EXPECT_EQ(AttributesOf(dir / "locked.bat") & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST_F(Win32Split, ASecondSplitRewritesReadOnlyPiecesAfterYes) {
    const std::string source = dir / "again.bin";
    WriteFile(source, PatternBytes(25, 1));
    ASSERT_TRUE(SetAttributes(source, FILE_ATTRIBUTE_READONLY));
    Split(source, 10);
    ASSERT_EQ(AttributesOf(dir / "again.c01") & FILE_ATTRIBUTE_READONLY, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));

    // Read-only has to go before the source can be rewritten, and the second run's pieces must
    // then lose it as well.
    ASSERT_TRUE(SetAttributes(source, FILE_ATTRIBUTE_NORMAL));
    const std::string changed = PatternBytes(25, 2);
    WriteFile(source, changed);
    // Without this, index 0 below would be the first run's closing box instead of the overwrite
    // question.
    messages.boxes.clear();
    Split(source, 10);
    ASSERT_EQ(messages.boxes.size(), 2u);
    EXPECT_NE(messages.boxes[0].text.find("(＜ " + dir.path().string() + "\\again.c00 など )"),
              std::string::npos)
        << messages.boxes[0].text;
    EXPECT_EQ(messages.boxes[1].kind, BoxKind::done);
    EXPECT_EQ(ReadFile(dir / "again.c01"), changed.substr(10, 10));
    EXPECT_EQ(AttributesOf(dir / "again.c01") & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST_F(Win32Split, APieceThatIsAnotherFilesSecondNameIsNeverWrittenThrough) {
    const std::string source = dir / "x.bin", precious = dir / "precious.txt";
    WriteFile(source, PatternBytes(25));
    WriteFile(precious, "keep me");
    // Both names now share one file's data, so writing x.c01 in place would change precious.txt.
    ASSERT_TRUE(::CreateHardLinkW(Wide(dir / "x.c01").c_str(), Wide(precious).c_str(), nullptr));

    // Finishing and failing on x.c01 are both accepted; the contents checked afterwards must hold
    // either way.
    try {
        Split(source, 10);
    } catch (const CFileException& failure) {
        EXPECT_EQ(failure.m_strFileName, dir / "x.c01");
    }
    EXPECT_EQ(ReadFile(precious), "keep me");
    EXPECT_EQ(ReadFile(source), PatternBytes(25));
}

}  // namespace
}  // namespace vorel
