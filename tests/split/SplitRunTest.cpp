/*
 * Takes a split job from the size of its source to the pieces on disk, and checks what the user is
 * told on the way. Tests that drive the steps themselves call CheckSourceSize first, because it
 * sets the piece count and the path parts from which NamePieces builds the names. The others hand
 * a list to SplitFileList and read its outcomes; RethrowRunEnd turns a failure or stop among them
 * into an exception, so an unexpected end fails the test. Messages collect in the fixture's
 * recorder, and an answer must be queued there before the call that asks. One job and one recorder
 * often serve a whole table of cases, so the loops set the job's inputs again and clear the boxes.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/FaultInjection.h"
#include "split/ExitStatus.h"
#include "split/Messages.h"
#include "SplitFixture.h"
#include "platform/CodePage.h"

namespace vorel {
namespace {

using namespace vorel::testing;
using Naming = SplitFixture;
using SplitRun = SplitFixture;

// A source size against a divide size, and what the check makes of it.
struct SizeCase {
    const char* name;
    std::uint64_t size;
    std::int64_t divSize;
    // 0 marks a case that must be refused. ExpectVerdict takes 2 or more as accepted, since a
    // source that fits in one piece is not split.
    std::int64_t pieceCount;  // when accepted
    // Compared as digits inside the whole message text. Empty in a refused case selects the other
    // refusal, that the source is no larger than the divide size.
    std::string minDivSize;   // when there would be more than 100 pieces
};

class SizeCheck : public SplitFixture {
protected:
    // Checks src.bin, whose size is c.size, and expects c's verdict.
    void ExpectVerdict(const SizeCase& c) {
        job.sourcePath = dir / "src.bin";
        job.divSize = c.divSize;
        const bool accepted = c.pieceCount >= 2;

        EXPECT_EQ(job.CheckSourceSize(), accepted ? Verdict::proceed : Verdict::refused);
        // The measured size is expected on the job after a refusal as well as after an acceptance.
        EXPECT_EQ(job.sourceSize, c.size);
        if (accepted) {
            EXPECT_TRUE(messages.boxes.empty());
            EXPECT_EQ(job.pieceCount, c.pieceCount);
        } else if (c.minDivSize.empty()) {
            ExpectOneBox(NoSplitText("src.bin"));
        } else {
            ExpectOneBox(TooManyText("src.bin", c.minDivSize));
        }
    }
};

// The piece count is the size divided by the divide size, rounded up, and 2 to 100 is accepted. 11
// bytes by 10 make 2 pieces. 1001 by 10 would make 101, so the warning gives the smallest size
// that works: 1001 / 100 rounded up, 11. 1000 by 9 would make 112, and since 1000 / 100 is exact
// the answer is 10, not 11.
TEST_F(SizeCheck, AcceptsOrWarnsByPieceCount) {
    const SizeCase cases[] = {
        {"zero bytes", 0, 10, 0, ""},
        {"exactly the divide size", 10, 10, 0, ""},
        {"divide size larger than the source", 5, 1'000'000, 0, ""},
        {"divide size plus one", 11, 10, 2, ""},
        {"three full pieces", 30, 10, 3, ""},
        {"divide size of one", 100, 1, 100, ""},
        {"exactly a hundred pieces", 1000, 10, 100, ""},
        {"a hundred and one pieces", 1001, 10, 0, "11"},
        {"size a multiple of 100", 1000, 9, 0, "10"},
        {"default size, a hundred pieces", 145'766'400, kDefaultDivSize, 100, ""},
        {"default size, one byte more", 145'766'401, kDefaultDivSize, 0, "1457665"},
        {"2 GiB less one byte", 2'147'483'647, kDefaultDivSize, 0, "21474837"},
        {"2 GiB", 2'147'483'648, 1'073'741'824, 2, ""},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The recorder lives as long as the test, so a box left by the previous case would break
        // the count in ExpectOneBox or the check for no box.
        messages.boxes.clear();
        // Only the size matters to the check, so the 2 GiB cases need no data on disk.
        SparseSource("src.bin", c.size);
        ExpectVerdict(c);
        // Holds for both verdicts: accepting a size creates no output yet.
        EXPECT_EQ(Listing(), std::set<std::string>{"src.bin"});
    }
}

// Sizes around every 32-bit boundary and up to the largest a file can have, reported by the
// test seam so that no large file is needed.
TEST_F(SizeCheck, SixtyFourBitBoundaries) {
    // These have to be compile-time constants. The braces in std::int64_t{k2G} refuse an unsigned
    // value unless the compiler can see that it fits.
    constexpr std::uint64_t k2G = std::uint64_t{1} << 31, k4G = std::uint64_t{1} << 32;
    constexpr std::uint64_t kFat32 = 4'294'967'295, kMax = INT64_MAX;
    constexpr std::int64_t kTera = std::int64_t{1} << 40;
    // The rows catch arithmetic that is cut to 32 bits or overflows 64. 100 * kFat32 + 1 would
    // need 101 pieces, and its smallest divide size, 429496729501 / 100 rounded up, is 4294967296,
    // one more than 32 bits hold. With a size of 2^63 - 1, rounding up as size + divSize - 1 in
    // signed 64 bits would overflow for any divide size above 1.
    const SizeCase cases[] = {
        {"2^31 - 1 in pieces of 2^31", k2G - 1, std::int64_t{k2G}, 0, ""},
        {"2^31 in pieces of 2^31 - 1", k2G, std::int64_t{k2G - 1}, 2, ""},
        {"2^31 at the default size", k2G, kDefaultDivSize, 0, "21474837"},
        {"2^32 - 1 in pieces of 2^31", k4G - 1, std::int64_t{k2G}, 2, ""},
        {"2^32 - 1 in FAT32 pieces", k4G - 1, std::int64_t{kFat32}, 0, ""},
        {"2^32 in FAT32 pieces", k4G, std::int64_t{kFat32}, 2, ""},
        {"2^32 + 1 in FAT32 pieces", k4G + 1, std::int64_t{kFat32}, 2, ""},
        {"2^32 + 1 in pieces of 2^31", k4G + 1, std::int64_t{k2G}, 3, ""},
        {"2^32 at the default size", k4G, kDefaultDivSize, 0, "42949673"},
        {"100 FAT32 pieces", 100 * kFat32, std::int64_t{kFat32}, 100, ""},
        {"one byte more than 100 FAT32 pieces", 100 * kFat32 + 1, std::int64_t{kFat32}, 0, "4294967296"},
        {"2^40 in pieces of 2^31", std::uint64_t{kTera}, std::int64_t{k2G}, 0, "10995116278"},
        {"2^40 + 1 in pieces of 2^40", std::uint64_t{kTera} + 1, kTera, 2, ""},
        {"2^63 - 1 in pieces of 2^40", kMax, kTera, 0, "92233720368547759"},
        {"2^63 - 1 in its smallest pieces", kMax, 92'233'720'368'547'759, 100, ""},
        {"2^63 - 1 in pieces of 2^63 - 1", kMax, INT64_MAX, 0, ""},
        {"2^63 - 1 in pieces of one byte", kMax, 1, 0, "92233720368547759"},
    };
    // The file stays empty on disk; the sizes in the table reach the check only through the faked
    // stat.
    SparseSource("src.bin", 0);
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(c.name);
        messages.boxes.clear();
        // Takes away the previous case's fake size before the next is installed, so that two
        // faults for src.bin never stand side by side.
        fault::Clear();
        fault::Install({.op = fault::Op::Stat, .pathContains = "src.bin", .fakeSize = c.size, .sticky = true});
        ExpectVerdict(c);
    }
}

// The extension starts at the last dot of the last path component, and the title is what stands
// before it: archive.tar.gz gives archive.tar and .gz. The dot in v1.2/notes belongs to the
// directory, so that file has no extension. A name like .zip is all extension with an empty title,
// which differs from std::filesystem::path, where a leading dot starts the stem.
TEST_F(SizeCheck, DecomposesThePathIntoDirectoryTitleAndExtension) {
    struct Case {
        const char* relative;
        const char* dirPart;
        const char* title;
        const char* ext;
    };
    // In the last row the backslash is part of a directory's name, where it is accepted and does
    // not act as a separator. In the file's own name it is refused, as
    // RefusesBeforeAnythingIsWritten checks.
    const Case cases[] = {
        {"data.zip", "", "data", ".zip"},
        {"archive.tar.gz", "", "archive.tar", ".gz"},
        {"README", "", "README", ""},
        {".zip", "", "", ".zip"},
        {"v1.2/notes", "v1.2/", "notes", ""},
        {"back\\slash/a.b", "back\\slash/", "a", ".b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        // Source does not make directories, so v1.2 and back\slash have to exist first. For the
        // plain names the parent is the test directory itself, and create_directories takes an
        // existing one without error.
        std::filesystem::create_directories(std::filesystem::path(dir / c.relative).parent_path());
        job.sourcePath = Source(c.relative, 3);
        // 3 bytes by 2 give two pieces, the fewest that are accepted, so pieceNames[0] and
        // pieceNames[1] both exist below.
        job.divSize = 2;
        ASSERT_EQ(job.CheckSourceSize(), Verdict::proceed);
        // The directory part keeps its closing slash, so a title can be appended to it directly.
        EXPECT_EQ(job.sourceDir, dir.path().string() + "/" + c.dirPart);
        EXPECT_EQ(job.sourceTitle, c.title);
        EXPECT_EQ(job.sourceExt, c.ext);
        ASSERT_EQ(job.NamePieces(), Verdict::proceed);
        // The source's extension does not go into the piece names: data.zip gives data.c00, and
        // .zip gives just .c00.
        EXPECT_EQ(job.pieceNames[0], job.sourceDir + c.title + ".c00");
        EXPECT_EQ(job.pieceNames[1], job.sourceDir + c.title + ".c01");
    }
}

// Each source would pass by its size where it has one, 25 bytes by 10, so the refusal can come
// only from its name or from what the path is.
TEST_F(SizeCheck, RefusesBeforeAnythingIsWritten) {
    struct Case {
        const char* name;
        const char* file;    // created with size bytes unless size is -1 (missing) or -2 (folder)
        std::int64_t size;
        std::string body;
    };
    using namespace vorel::messages;
    // 25 bytes by 10 would write x.c00 to x.c02 and x.bat. A source with one of those names would
    // be overwritten by its own split, and the comparison ignores case, so x.C02 and x.BaT are
    // refused too.
    const Case cases[] = {
        {"missing source", "gone.zip", -1, kSourceMissing},
        {"folder", "folder.d", -2, kSourceIsDirectory},
        {"its own first piece", "x.c00", 25, kNameIsOwnPiece},
        {"its own piece in upper case", "x.C02", 25, kNameIsOwnPiece},
        {"its own script", "x.bat", 25, kNameIsOwnPiece},
        {"its own script in mixed case", "x.BaT", 25, kNameIsOwnPiece},
        {"double quote", "a\"b.zip", 25, kNameHasForbiddenCharacter},
        {"tab", "a\tb.zip", 25, kNameHasForbiddenCharacter},
        {"backslash", "a\\b.zip", 25, kNameHasForbiddenCharacter},
        {"ends in a dot", "a.", 25, kNameEndsInDotOrSpace},
        {"device name", "nul.txt", 25, kNameIsDevice},
        {"not text", "caf\xff.zip", 25, kNameNotText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messages.boxes.clear();
        // A new directory for each case, so that the count of entries below sees this case's
        // source and nothing else.
        TempDir local;
        const std::string path = local / c.file;
        if (c.size == -2) {
            std::filesystem::create_directory(path);
        } else if (c.size >= 0) {
            WriteFile(path, "");
            // Grows the empty file to its size without writing data.
            std::filesystem::resize_file(path, static_cast<std::uint64_t>(c.size));
        }
        job.sourcePath = path;
        job.divSize = 10;

        EXPECT_EQ(job.CheckSourceSize(), Verdict::refused);
        ExpectOneBox(std::string(c.file) + "について。\r\n\r\n" + c.body);
        // The directory holds what it held before the check: nothing for the missing source,
        // otherwise the one file or folder.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(local.path()), {}),
                  c.size == -1 ? 0 : 1);
    }
}

// The collision check goes by the names this split would really write, not by an extension that
// looks like a piece's. x.c03 is the first number past the end, x.c1 has one digit too few and
// x.cab has no number at all.
TEST_F(SizeCheck, PieceNameBeyondThePieceCountIsNoCollision) {
    for (const char* name : {"x.c03", "x.C07", "x.c99", "x.c1", "x.cab"}) {
        SCOPED_TRACE(name);
        TempDir local;
        job.sourcePath = local / name;
        WriteFile(job.sourcePath, PatternBytes(25));  // three pieces: x.c00 to x.c02
        job.divSize = 10;
        EXPECT_EQ(job.CheckSourceSize(), Verdict::proceed);
        EXPECT_EQ(job.pieceCount, 3);
        EXPECT_TRUE(messages.boxes.empty());
    }
}

TEST_F(Naming, QuestionNamesTheFirstExistingPiece) {
    job.sourcePath = Source("data.zip", 60);
    // 60 bytes by 10 make six pieces, data.c00 to data.c05, so the existing data.c05 is the last
    // one and is found only if the search runs through all of them.
    job.divSize = 10;
    WriteFile(dir / "data.c05", "old");
    WriteFile(dir / "data.c09", "old");  // beyond this split's six pieces
    ASSERT_EQ(job.CheckSourceSize(), Verdict::proceed);
    // NamePieces asks the question itself, so the answer has to be waiting before it is called.
    messages.answers = {Answer::yes};
    EXPECT_EQ(job.NamePieces(), Verdict::proceed);
    ExpectOneBox(OverwriteText("data.zip", dir / "data.c05"), kYesNoType);
    EXPECT_EQ(job.pieceNames[5], dir / "data.c05");
}

// Of the script's name, only what this program did not write is asked about.
TEST_F(Naming, OnlyPiecesAndAScriptNotOursAreLookedFor) {
    // The script is recognised by its bytes in code page 932. The literal here is UTF-8, so
    // without the conversion the Japanese part of the header line would not match.
    const std::string ours = *ToCodePage932(
        "@echo off\r\nREM // -------- \"data.zip\" ファイルを復元するためのバッチファイル\r\n\r\n"
        "copy /b data.c00 data.zip\r\n");
    const struct {
        const char* name;
        std::string script;
        bool asked;
    } cases[] = {
        {"a script of an earlier split", ours, false},
        {"the script of an earlier split of another name", "@echo off\r\nREM // -------- \"other.bin\"" + ours.substr(ours.find("\" ")), false},
        {"a script of the user's own", "old script", true},
        {"only the first line of ours", "@echo off\r\nREM something else\r\n", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir local;
        messages.boxes.clear();
        job.sourcePath = local / "data.zip";
        WriteFile(job.sourcePath, PatternBytes(60));
        job.divSize = 10;
        WriteFile(local / "data.bat", c.script);
        // 60 bytes by 10 end at data.c05. This piece is one past the end, would not be replaced,
        // and so must not bring up the question.
        WriteFile(local / "data.c06", "old piece of an earlier, finer split");
        ASSERT_EQ(job.CheckSourceSize(), Verdict::proceed);
        // With a No waiting, the verdict itself tells whether the question was asked: declined if
        // it was, proceed if it was not.
        messages.answers = {Answer::no};
        EXPECT_EQ(job.NamePieces(), c.asked ? Verdict::declined : Verdict::proceed);
        if (c.asked) {
            // The script appears twice in the text: as the first existing output, since there is
            // no piece in the way, and in the list of files that are not ours.
            ExpectOneBox(OverwriteText("data.zip", local / "data.bat", {local / "data.bat"}), kYesNoType);
        } else {
            EXPECT_TRUE(messages.boxes.empty());
        }
    }
}

// The files a Yes replaces that this program did not write are named in the question (and
// given to the front end in the box): a script, checksum file or .crc file of the user's own.
// An earlier split's own outputs and the pieces are not.
TEST_F(Naming, TheQuestionSaysWhichExistingFilesAreNotOurs) {
    // A recorder of its own for the earlier split, so that its boxes do not mix with the one
    // question counted below.
    RecordingMessages earlier;
    // Whose a file is goes by its content, not its name. A data.sha256 that lists only data.zip,
    // or that lists other.c00, counts as the user's although an earlier split writes a file of
    // that name. Pieces are not listed, whatever is in them.
    const struct {
        const char* name;
        bool numbered;
        bool earlierSplit;                           // data.zip split before, its outputs left
        std::vector<std::pair<const char*, std::string>> files;  // written over what is there
        // File names without the directory, in the order of the outputs and not the order of
        // writing: data.bat comes before data.sha256 even where the checksum file is written
        // first.
        std::vector<const char*> notOurs;
    } cases[] = {
        {"an earlier split's own outputs", false, true, {}, {}},
        {"only a script of the user's own", false, false, {{"data.bat", "@echo off\r\ninstall\r\n"}}, {"data.bat"}},
        {"the user's checksum file of the whole", false, true,
         {{"data.sha256", std::string(64, '0') + "  data.zip\n"}}, {"data.sha256"}},
        {"a checksum file that is no checksum file", false, false, {{"data.sha256", "notes\n"}}, {"data.sha256"}},
        {"a checksum file naming other pieces", false, true,
         {{"data.sha256", std::string(64, '0') + "  other.c00\n" + std::string(64, '0') + "  data.zip\n"}}, {"data.sha256"}},
        {"both of the user's, in the order of the outputs", false, false,
         {{"data.sha256", "notes\n"}, {"data.bat", "my own\r\n"}}, {"data.bat", "data.sha256"}},
        {"a piece alone, whoever wrote it", false, false, {{"data.c02", "any bytes"}}, {}},
        {"numbered: an earlier split's .crc", true, true, {}, {}},
        {"numbered: a .crc that is none", true, true, {{"data.zip.crc", "hello\n"}}, {"data.zip.crc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir local;
        // The job keeps its format from case to case, so the default has to be set again as well
        // as the numbered one.
        job.SetFormat(c.numbered ? NumberedPieceFormat() : DefaultPieceFormat());
        job.sourcePath = local / "data.zip";
        WriteFile(job.sourcePath, PatternBytes(60, 3));
        job.divSize = 10;
        if (c.earlierSplit) {
            // A real split makes the earlier outputs, so recognition is tested against what the
            // engine writes and not against a copy of its formats kept here.
            SplitJob first(earlier);
            first.SetFormat(job.Format());
            first.divSize = 10;
            first.SetFileList({job.sourcePath});
            // If the earlier split fails or stops, this throws and ends the test, so no case runs
            // on half-made outputs.
            RethrowRunEnd(first.SplitFileList());
            ASSERT_EQ(earlier.boxes.back().kind, BoxKind::done);
        }
        // Must come after the earlier split, whose own script or checksum file would otherwise
        // replace the user's.
        for (const auto& [name, bytes] : c.files) WriteFile(local / name, bytes);
        std::vector<std::string> notOurs;
        for (const char* name : c.notOurs) notOurs.push_back(local / name);

        messages.boxes.clear();
        messages.answers = {Answer::no};
        ASSERT_EQ(job.CheckSourceSize(), Verdict::proceed);
        EXPECT_EQ(job.NamePieces(), Verdict::declined);
        EXPECT_EQ(job.ExistingOutputsNotOurs(), notOurs);
        ASSERT_EQ(messages.boxes.size(), 1u);
        const auto& question = messages.boxes.back();
        EXPECT_EQ(question.notOurs, notOurs);
        // The first existing output differs from case to case: data.bat where only a script is
        // there, a piece after an earlier split. The expected text therefore takes it from the
        // box.
        EXPECT_EQ(question.text, OverwriteText("data.zip", question.outputs.at(0), notOurs));
    }
}

// Before the question, the file whose pieces would be replaced, where the script or the
// checksum file of the earlier split names another; -y or not, the question stays as it was.
TEST_F(Naming, PiecesOfAnotherFileAreNamedBeforeTheQuestion) {
    const struct {
        const char* name;
        const char* earlier;  // the source split before data.zip, or nullptr
        bool withScript;
        bool withChecksum;
        std::string script;   // written in place of the earlier script when not empty
        const char* told;     // the other file the warning names, or nullptr
    } cases[] = {
        {"the script and checksum file of another file", "data.pdf", true, true, "", "data.pdf"},
        {"only the script of another file", "data.pdf", true, false, "", "data.pdf"},
        {"only the checksum file of another file", "data.pdf", false, true, "", "data.pdf"},
        {"an earlier split of the same file", "data.zip", true, true, "", nullptr},
        {"pieces with neither", "data.pdf", false, false, "", nullptr},
        {"a script that is not ours", "data.pdf", false, false, "old script", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir local;
        RecordingMessages earlier;
        SplitJob first(earlier);
        // data.pdf and data.zip have the same title, so both use data.c00 to data.c02, data.bat
        // and data.sha256. That is how splitting one can destroy the pieces of the other.
        first.divSize = 10;
        WriteFile(local / c.earlier, PatternBytes(30, 7));
        first.SetFileList({local / c.earlier});
        RethrowRunEnd(first.SplitFileList());
        ASSERT_EQ(earlier.boxes.back().kind, BoxKind::done);
        // Taking away the script, the checksum file or both leaves the pieces with only the
        // evidence the case is about. With neither, nothing names the other source and no warning
        // is expected.
        if (!c.withScript) std::filesystem::remove(local / "data.bat");
        if (!c.withChecksum) std::filesystem::remove(local / "data.sha256");
        if (!c.script.empty()) WriteFile(local / "data.bat", c.script);
        // In the case of the same file, data.zip is already there from the earlier split and is
        // left alone.
        if (std::string(c.earlier) == "data.pdf") WriteFile(local / "data.zip", PatternBytes(30, 8));
        // Taken after the setup and before the run, so that any change the declined run makes
        // shows up at the end.
        const auto before = Contents(local.path());

        messages.boxes.clear();
        messages.answers = {Answer::no};
        job.divSize = 10;
        job.SetFileList({local / "data.zip"});
        RethrowRunEnd(job.SplitFileList());

        std::vector<std::string> expected;
        if (c.told) expected.push_back(OtherSourceText("data.zip", local / c.told));
        expected.push_back(OverwriteText("data.zip", local / "data.c00",
                                         c.script.empty() ? std::vector<std::string>{} : std::vector<std::string>{local / "data.bat"}));
        // The texts are compared as a whole list, which checks the order of warning and question
        // and also that there is no further box.
        std::vector<std::string> shown;
        for (const auto& box : messages.boxes) shown.push_back(box.text);
        EXPECT_EQ(shown, expected);
        EXPECT_EQ(messages.boxes.back().type, kYesNoType);
        if (c.told) EXPECT_EQ(messages.boxes.front().type, kOkType);
        EXPECT_EQ(Contents(local.path()), before) << "No leaves everything as it was";
    }
}

// A No skips one file and does not end the run: a.zip stays unsplit while b.zip, next in the list,
// is split in full.
TEST_F(SplitRun, NoLeavesEverythingUntouchedAndGoesOn) {
    const std::string first = Source("a.zip", 25, 1);
    const std::string second = Source("b.zip", 25, 2);
    WriteFile(dir / "a.c01", "old piece");
    WriteFile(dir / "a.bat", "old script");
    // An old write time shows that the piece was not written again, which its content alone could
    // not prove.
    SetTimes(dir / "a.c01", 1'000'000, 1'000'000);
    List({first, second});
    job.divSize = 10;
    // One answer is enough, because b.zip finds none of its outputs in place and asks nothing.
    messages.answers = {Answer::no};

    RethrowRunEnd(job.SplitFileList());

    ASSERT_EQ(messages.boxes.size(), 2u);
    // a.c01 is named as the first existing output, since the pieces come before the script. a.bat
    // is listed because its content is not that of a script from this program.
    EXPECT_EQ(messages.boxes[0].text, OverwriteText("a.zip", dir / "a.c01", {dir / "a.bat"}));
    EXPECT_EQ(messages.boxes[0].type, kYesNoType);
    EXPECT_EQ(messages.boxes[1].kind, BoxKind::done);
    EXPECT_EQ(ReadFile(dir / "a.c01"), "old piece");
    EXPECT_EQ(MtimeOf(dir / "a.c01"), 1'000'000);
    EXPECT_EQ(ReadFile(dir / "a.bat"), "old script");
    // The pieces that were not there before must not appear either.
    EXPECT_FALSE(std::filesystem::exists(dir / "a.c00"));
    EXPECT_EQ(ReadFile(dir / "b.c00") + ReadFile(dir / "b.c01") + ReadFile(dir / "b.c02"),
              ReadFile(second));
}

// A refusal does not end the run: two.zip is split after three refusals in a row. At 10 bytes a
// piece, small.txt fits in one piece, gone.dat does not exist, and many.bin with 1001 bytes would
// need 101.
TEST_F(SplitRun, SeveralFilesInListOrder) {
    const std::string one = Source("one.zip", 25, 1);
    const std::string small = Source("small.txt", 10, 2);
    const std::string gone = dir / "gone.dat";
    const std::string many = Source("many.bin", 1001, 3);
    const std::string two = Source("two.zip", 11, 4);
    List({one, small, gone, many, two});
    job.divSize = 10;

    const SplitOutcomes outcomes = job.SplitFileList();

    const std::vector<std::pair<std::string, SplitResult>> expected = {
        {one, SplitResult::split},     {small, SplitResult::refused}, {gone, SplitResult::refused},
        {many, SplitResult::refused},  {two, SplitResult::split},
    };
    ASSERT_EQ(outcomes.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(outcomes[i].source, expected[i].first);
        EXPECT_EQ(outcomes[i].result, expected[i].second) << expected[i].first;
        // The exception of an outcome that ended the run; it is null for a file after which the
        // run could go on.
        EXPECT_FALSE(outcomes[i].end);
    }

    // What the user is told about each, in the list's order.
    ASSERT_EQ(messages.boxes.size(), 5u);
    EXPECT_EQ(messages.boxes[0].text, kDone);
    EXPECT_EQ(messages.boxes[1].text, NoSplitText("small.txt"));
    EXPECT_EQ(messages.boxes[2].text, "gone.datについて。\r\n\r\n" + std::string(messages::kSourceMissing));
    EXPECT_EQ(messages.boxes[3].text, TooManyText("many.bin", "11"));
    EXPECT_EQ(messages.boxes[4].text, kDone);
    for (const auto& box : messages.boxes) {
        EXPECT_EQ(box.caption, kCaption);
        EXPECT_EQ(box.type, kOkType);
    }
    // Each split source gains its pieces, a script and a checksum file, and the refused ones gain
    // nothing.
    EXPECT_EQ(Listing(), (std::set<std::string>{"one.zip", "one.c00", "one.c01", "one.c02", "one.bat",
                                                "one.sha256", "small.txt", "many.bin", "two.zip",
                                                "two.c00", "two.c01", "two.bat", "two.sha256"}));
}

// Where no lock of the outputs can be had, the run says so once and splits unguarded.
TEST_F(SplitRun, NoOutputLockIsToldOnceAndTheFilesAreSplit) {
    const std::string one = Source("one.zip", 25, 1);
    const std::string two = Source("two.zip", 11, 4);
    List({one, two});
    job.divSize = 10;
    fault::Scope seam;
    // Fails the locks on paths with outputs- in them with ENOLCK, the error for no locks being
    // available.
    fault::Install({.op = fault::Op::Lock, .error = ENOLCK, .pathContains = "outputs-"});

    const SplitOutcomes outcomes = job.SplitFileList();

    ASSERT_EQ(outcomes.size(), 2u);
    for (const auto& outcome : outcomes) EXPECT_EQ(outcome.result, SplitResult::split) << outcome.source;
    // The notice comes once, under the name of the first file, and then one box for each finished
    // split. A notice repeated for two.zip would make four.
    ASSERT_EQ(messages.boxes.size(), 3u);
    EXPECT_EQ(messages.boxes[0].kind, BoxKind::notice);
    EXPECT_EQ(messages.boxes[0].text, "one.zipについて。\r\n\r\n" + std::string(messages::kOutputsUnguarded));
    EXPECT_EQ(messages.boxes[1].text, kDone);
    EXPECT_EQ(messages.boxes[2].text, kDone);
}

// The plan is a value: each piece's offset and size and every output's name, or the refusal's
// reason with what its message needs; nothing is shown and nothing written.
TEST_F(SplitRun, PlanSourceReturnsThePiecesOrTheRefusal) {
    const std::string source = Source("data.zip", 25);
    const auto planned = PlanSource(source, {10, &DefaultPieceFormat(), ""});
    const SourcePlan* plan = std::get_if<SourcePlan>(&planned);
    // An ASSERT and not an EXPECT, because the pointer is followed in the next lines.
    ASSERT_NE(plan, nullptr);
    EXPECT_EQ(plan->size, 25u);
    ASSERT_EQ(plan->pieces.size(), 3u);
    // 25 bytes by 10: each piece starts where the one before it ends, and the last takes the 5
    // bytes that remain.
    const std::uint64_t offsets[] = {0, 10, 20}, sizes[] = {10, 10, 5};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(plan->pieces[i].offset, offsets[i]);
        EXPECT_EQ(plan->pieces[i].size, sizes[i]);
    }
    EXPECT_EQ(plan->pieceNames, (std::vector<std::string>{dir / "data.c00", dir / "data.c01", dir / "data.c02"}));
    EXPECT_EQ(plan->scriptName, dir / "data.bat");
    EXPECT_EQ(plan->checksumName, dir / "data.sha256");
    // Another output directory changes only where the outputs are named; the source is still
    // measured at its own path.
    const auto elsewhere = PlanSource(source, {10, &DefaultPieceFormat(), "/tmp/out/"});
    EXPECT_EQ(std::get<SourcePlan>(elsewhere).pieceNames.back(), "/tmp/out/data.c02");

    const struct {
        const char* name;
        std::string path;
        std::int64_t divSize;
        Refusal::Reason reason;
    } refusals[] = {
        {"missing", dir / "gone.zip", 10, Refusal::Reason::sourceMissing},
        {"a folder", dir.path().string(), 10, Refusal::Reason::sourceIsDirectory},
        {"one piece", source, 25, Refusal::Reason::noSplit},
        {"its own piece", Source("data.c01", 25), 10, Refusal::Reason::nameIsOwnPiece},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.name);
        const auto refused = PlanSource(c.path, {c.divSize, &DefaultPieceFormat(), ""});
        ASSERT_TRUE(std::holds_alternative<Refusal>(refused));
        EXPECT_EQ(std::get<Refusal>(refused).reason, c.reason);
    }
    const auto tooMany = PlanSource(Source("big.zip", 1001), {10, &DefaultPieceFormat(), ""});
    ASSERT_TRUE(std::holds_alternative<Refusal>(tooMany));
    EXPECT_EQ(std::get<Refusal>(tooMany).reason, Refusal::Reason::tooManyPieces);
    // The limit is 100 pieces, and 1001 / 100 rounded up is 11.
    EXPECT_EQ(std::get<Refusal>(tooMany).minDivSize, 11u);
    // RefusalText gives only the reason, without the heading that names the file, so the heading
    // is cut off the expected text.
    EXPECT_EQ(RefusalText(std::get<Refusal>(tooMany)), TooManyText("big.zip", "11").substr(std::string("big.zipについて。\r\n\r\n").size()));
    EXPECT_TRUE(messages.boxes.empty());
}

// Stops when asked once the run has started its nth file.
class StopInFile : public SplitProgress {
public:
    explicit StopInFile(int nth) : m_nth(nth) {}
    // The index counts from 0, so index + 1 is the number of files started so far.
    void FileStarted(int index, int, const std::string&, std::uint64_t) override { m_started = index + 1; }
    // False until the nth file has started, then true each time it is asked. With nth 1, the run
    // still gets as far as starting its first file.
    bool StopRequested() override { return m_started >= m_nth; }

private:
    int m_nth;
    int m_started = 0;
};

// The run's own account of each file it reached: a refusal, a No, and the failure or the stop
// that ends it, which is the last.
TEST_F(SplitRun, EachFileReachedHasItsOutcome) {
    const std::string small = Source("small.txt", 5, 1);
    const std::string asked = Source("asked.zip", 25, 2);
    // A first piece already in place makes the run ask about asked.zip, which the waiting No then
    // declines.
    WriteFile(dir / "asked.c00", "someone's");
    const std::string broken = Source("broken.zip", 25, 3);
    const std::string stopped = Source("stopped.zip", 25, 4);
    const std::string never = Source("never.zip", 25, 5);
    job.divSize = 10;
    messages.answers = {Answer::no};

    List({small, asked, broken, never});
    fault::Install({.op = fault::Op::Open, .error = EACCES, .pathContains = "broken.c01"});
    SplitOutcomes outcomes = job.SplitFileList();
    // small.txt and asked.zip do not end the run, but the failure in broken.zip does, so the
    // fourth file has no outcome at all.
    ASSERT_EQ(outcomes.size(), 3u) << "never.zip is not reached";
    EXPECT_EQ(outcomes[0].result, SplitResult::refused);
    EXPECT_EQ(outcomes[1].result, SplitResult::declined);
    EXPECT_EQ(outcomes[2].source, broken);
    EXPECT_EQ(outcomes[2].result, SplitResult::failed);
    // Points into the vector itself, so the pointer is good only until outcomes is assigned again
    // for the second run below.
    EXPECT_EQ(RunEnd(outcomes), &outcomes[2]);
    // rethrow_exception does not return, and an exception of another type leaves this block and
    // fails the test, so nothing needs checking after it.
    try {
        std::rethrow_exception(outcomes[2].end);
    } catch (const CFileException& failure) {
        EXPECT_EQ(failure.m_strFileName, dir / "broken.c01");
    }
    EXPECT_THROW(RethrowRunEnd(outcomes), CFileException);

    StopInFile stop(1);
    job.progress = &stop;
    List({stopped, never});
    outcomes = job.SplitFileList();
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].source, stopped);
    EXPECT_EQ(outcomes[0].result, SplitResult::stopped);
    EXPECT_THROW(RethrowRunEnd(outcomes), SplitStopped);
    // The stop came once the file had started, and no first piece of it remains.
    EXPECT_FALSE(std::filesystem::exists(dir / "stopped.c00"));
    // The job belongs to the fixture and outlives this test's body, while stop is a local in it,
    // so the pointer must not be left behind.
    job.progress = nullptr;
}

// One status for a run, read from its outcomes.
TEST(SplitExitStatus, FollowsTheOutcomes) {
    // No exception is attached to any of these, not even to the failed one: the status is read
    // from the result alone.
    const SplitOutcome split{"a", SplitResult::split, nullptr};
    const SplitOutcome refused{"b", SplitResult::refused, nullptr};
    const SplitOutcome declined{"c", SplitResult::declined, nullptr};
    const SplitOutcome failed{"d", SplitResult::failed, nullptr};
    const SplitOutcome stopped{"", SplitResult::stopped, nullptr};
    // A stop gives 128 plus the signal's number, so SIGTERM, 15, gives 143; without a signal it is
    // 130, the value for SIGINT. A failure gives 2 even where fewer files were reached than named,
    // so it outranks the 1 for files left unsplit.
    const struct {
        const char* name;
        SplitOutcomes outcomes;
        // How many files the user named. If there are fewer outcomes than this, some file was
        // never reached, and the status is 1 even when all the outcomes are splits.
        std::size_t named;
        int signal;
        int status;
    } cases[] = {
        {"every file split", {split, split}, 2, 0, 0},
        {"one refused", {split, refused}, 2, 0, 1},
        {"one declined", {declined, split}, 2, 0, 1},
        {"one named but never listed", {split}, 2, 0, 1},
        {"a failure", {split, failed}, 3, 0, 2},
        {"a stop", {split, stopped}, 2, 0, 130},
        {"a stop by SIGTERM", {split, stopped}, 2, 15, 143},
        {"nothing named", {}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SplitExitStatus(c.outcomes, c.named, c.signal), c.status);
    }
}

TEST_F(SplitRun, FileListTakesAt999) {
    auto names = [](int count) {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) paths.push_back("f" + std::to_string(i));
        return paths;
    };
    for (const int count : {999, 1000, 1005}) {
        SCOPED_TRACE(count);
        // The return value is the number of paths that did not fit: 1005 paths leave 6 over, and
        // the first 999 are kept in order. The files need not exist, since only the list is filled
        // here.
        EXPECT_EQ(job.SetFileList(names(count)), count - 999);
        EXPECT_EQ(job.fileList, names(999));
    }
    // A shorter list after a longer one ends where it ends.
    EXPECT_EQ(job.SetFileList(names(2)), 0);
    EXPECT_EQ(job.fileList, names(2));
    EXPECT_EQ(job.SetFileList({}), 0);
    EXPECT_TRUE(job.fileList.empty());
}

TEST_F(SplitRun, EmptyListDoesNothing) {
    Source("a.zip", 25);
    RethrowRunEnd(job.SplitFileList());
    // The closing message belongs to a split file, so an empty run does not show one.
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_EQ(Listing(), std::set<std::string>{"a.zip"});
}

// Split in two runs, the second finds the pieces of the first and asks; within one run it would
// undo the first split, which is reported as done: it is refused instead.
TEST_F(SplitRun, SourcesDifferingInTheirExtensionShareTheirPieces) {
    const std::string zip = Source("data.zip", 25, 1);
    const std::string txt = Source("data.txt", 25, 2);
    List({zip});
    job.divSize = 10;
    RethrowRunEnd(job.SplitFileList());
    List({txt});
    RethrowRunEnd(job.SplitFileList());

    // One box for the first run, then three for the second: the warning that the pieces belong to
    // data.zip, the question, and the end. No answer is queued here, and the run is expected to go
    // on as after a Yes.
    ASSERT_EQ(messages.boxes.size(), 4u);
    EXPECT_EQ(messages.boxes[0].kind, BoxKind::done);
    EXPECT_EQ(messages.boxes[1].text, OtherSourceText("data.txt", dir / "data.zip"));
    EXPECT_EQ(messages.boxes[2].text, OverwriteText("data.txt", dir / "data.c00"));
    EXPECT_EQ(messages.boxes[3].kind, BoxKind::done);
    EXPECT_EQ(ReadFile(dir / "data.c00") + ReadFile(dir / "data.c01") + ReadFile(dir / "data.c02"),
              ReadFile(txt));
    // The script was replaced together with the pieces, and now rebuilds data.txt.
    EXPECT_NE(ReadFile(dir / "data.bat").find("copy /b data.c00 data.txt\r\n"), std::string::npos);

    messages.boxes.clear();
    // DATA.bin would write DATA.c00, which differs from data.c00 only in case. The clash is
    // refused even where the file system keeps the two names apart.
    List({zip, txt, Source("DATA.bin", 25, 3)});
    RethrowRunEnd(job.SplitFileList());
    // Three boxes for data.zip, whose outputs replace those of data.txt from the run before, then
    // a single refusal for each of the other two. They are not asked about, since a Yes would undo
    // a split of this same run.
    ASSERT_EQ(messages.boxes.size(), 5u);
    EXPECT_EQ(messages.boxes[0].text, OtherSourceText("data.zip", dir / "data.txt"));
    EXPECT_EQ(messages.boxes[1].type, kYesNoType);
    EXPECT_EQ(messages.boxes[2].kind, BoxKind::done);
    for (const char* second : {"data.txt", "DATA.bin"}) {
        SCOPED_TRACE(second);
        const std::size_t at = std::string(second) == "data.txt" ? 3 : 4;
        EXPECT_EQ(messages.boxes[at].text,
                  std::string(second) + "について。\r\n\r\n構成ファイルか復元用バッチファイルの名前が、"
                  "先に分割したファイルのものと重なります (大文字と小文字の違いだけのものも含みます)。\r\n(＜ " +
                      (dir / (std::string(second) == "data.txt" ? "data.c00" : "DATA.c00")) +
                      " )\r\nこのファイルは分割できません。");
        EXPECT_EQ(messages.boxes[at].type, kOkType);
    }
    EXPECT_EQ(ReadFile(dir / "data.c00") + ReadFile(dir / "data.c01") + ReadFile(dir / "data.c02"),
              ReadFile(zip)) << "the first split of the run stands";
    EXPECT_FALSE(std::filesystem::exists(dir / "DATA.c00"));
}

TEST_F(SplitRun, PathsOfMoreThan260BytesAreSplit) {
    std::filesystem::path deep = dir.path();
    // The length comes from the depth: four directories of 150 bytes, each below the 255 bytes
    // that Linux file systems commonly allow for one name.
    for (int i = 0; i < 4; ++i) deep /= std::string(150, static_cast<char>('a' + i));
    std::filesystem::create_directories(deep);
    // 240 bytes leave room for the longest ending added to the title, .sha256, which makes 247 and
    // stays below 255.
    const std::string title(240, 'n');
    const std::string source = (deep / (title + ".bin")).string();
    // Guards the setup: the four directories, the name and the slashes come to 849 bytes, and the
    // path of the test directory is added to that.
    ASSERT_GT(source.size(), 850u);
    WriteFile(source, PatternBytes(25));
    List({source});
    job.divSize = 10;

    RethrowRunEnd(job.SplitFileList());

    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].kind, BoxKind::done);
    const std::string base = (deep / title).string();
    EXPECT_EQ(ReadFile(base + ".c00") + ReadFile(base + ".c01") + ReadFile(base + ".c02"),
              ReadFile(source));
    EXPECT_TRUE(std::filesystem::exists(base + ".bat"));
}

}  // namespace
}  // namespace vorel
