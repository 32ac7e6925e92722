// The join, through the engine: every kind of set joins byte for byte, and every damaged set
// ends with one warning, nothing under the restored file's name and the pieces as they were.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "fixtures/RecordingMessages.h"
#include "fixtures/Sha256Oracle.h"
#include "fixtures/TempDir.h"
#include "platform/CodePage.h"
#include "fixtures/FaultInjection.h"
#include "split/Join.h"
#include "split/RejoinScript.h"
#include "split/SplitJob.h"

namespace vorel {
namespace {

using namespace vorel::testing;
namespace fs = std::filesystem;

// Pads to at least three digits and lets longer numbers grow: 7 gives "007", 42 gives "042", 1000
// gives "1000". The sets that run past .999 depend on that last form.
std::string Three(int i) { return std::string(i < 10 ? "00" : i < 100 ? "0" : "") + std::to_string(i); }

// Takes a snapshot of one folder, file name to bytes, so that comparing two snapshots shows a
// changed, added or missing entry. It does not go down into subfolders; a folder appears just as
// "<dir>".
std::map<std::string, std::string> Contents(const fs::path& dir) {
    std::map<std::string, std::string> files;
    // The symlink test has to come first: is_directory and reading both follow a link, so a piece
    // replaced by a link to the same bytes would otherwise look unchanged.
    for (const auto& entry : fs::directory_iterator(dir))
        files[entry.path().filename().string()] =
            entry.is_symlink() ? "-> " + fs::read_symlink(entry.path()).string()
            : entry.is_directory() ? "<dir>" : ReadFile(entry.path().string());
    return files;
}

// The fixture gives a test one folder and one message recorder. The lay-out methods write a
// damaged or whole set into dir, Run joins it, and the recorded boxes and the folder's contents
// are then checked. Tables run many cases in the same fixture, so they empty the folder and, where
// they use the shared recorder, its boxes themselves.
class Join : public ::testing::Test {
public:  // the case tables' lay-out functions use these
    // Splits name (size pattern bytes) with the engine, as a split run does, and removes the source.
    std::string SplitOurs(const std::string& name, std::uint64_t size, std::int32_t divSize) {
        const std::string data = PatternBytes(size, 7);
        WriteFile(dir / name, data);
        RecordingMessages splitMessages;
        SplitJob job(splitMessages);
        job.divSize = divSize;
        job.fileList = {dir / name};
        // A split that ended in a failure is thrown here, so a broken lay-out shows up as itself
        // and not as a puzzling join result.
        RethrowRunEnd(job.SplitFileList());
        EXPECT_EQ(splitMessages.boxes.back().kind, BoxKind::done);
        // The source has to go, or the join would find a file under the restored name and ask
        // about overwriting it.
        fs::remove(dir.path() / name);
        return data;
    }

    // name.001... (or from .000) of piece bytes each; returns the data.
    std::string Numbered(const std::string& name, std::uint64_t size, std::uint64_t piece, int first = 1) {
        const std::string data = PatternBytes(size, 9);
        // The last piece takes what is left, as substr stops at the end of the data: 2500 bytes in
        // pieces of 1000 give .001 and .002 of 1000 bytes and .003 of 500. A size of 0 writes no
        // piece.
        for (std::uint64_t at = 0, i = first; at < size; at += piece, ++i)
            WriteFile(dir / (name + "." + Three(static_cast<int>(i))), data.substr(at, piece));
        return data;
    }

    // A numbered set with name.sha256 beside it, a line per piece and the whole file's last.
    std::string NumberedWithSha256(const std::string& name, std::uint64_t size, std::uint64_t piece) {
        const std::string data = Numbered(name, size, piece);
        std::string lines;
        // Walks the data in the same steps as Numbered and always counts from 1, so the names in
        // the lines match the pieces only for a set that starts at .001.
        for (std::uint64_t at = 0, i = 1; at < size; at += piece, ++i)
            lines += Sha256Hex(data.substr(at, piece)) + "  " + name + "." + Three(static_cast<int>(i)) + "\n";
        // The whole file's line names the set without a number, which is how it differs from the
        // piece lines above it.
        WriteFile(dir / (name + ".sha256"), lines + Sha256Hex(data) + "  " + name + "\n");
        return data;
    }

    // Lays out base.001 and on, with a base.crc that carries the restored name, size and CRC-32.
    // The base and fileName are separate because such a set can be called photo while it restores
    // photo.jpg. A claimedSize other than 0 is written in place of the true size, so a wrong size
    // can be staged without touching the pieces.
    std::string CrcSet(const std::string& base, const std::string& fileName, std::uint64_t size,
                       std::uint64_t piece, std::uint64_t claimedSize = 0) {
        const std::string data = Numbered(base, size, piece);
        // 0 is the starting value zlib expects for a new CRC; the whole data goes through in one
        // call.
        const auto crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
        // Eight hex digits and the closing null.
        char hex[9];
        std::snprintf(hex, sizeof hex, "%08lX", crc);
        WriteFile(dir / (base + ".crc"), "filename=" + fileName + "\r\nsize=" +
                                             std::to_string(claimedSize ? claimedSize : size) +
                                             "\r\ncrc32=" + hex + "\r\n");
        return data;
    }

    // The given name is taken inside dir, but output is passed on as it is, so a test that sets it
    // must give a full path. With an empty output the file is restored beside the pieces. A
    // CFileException from the join goes straight through to the test.
    JoinOutcome Run(const std::string& given, const std::string& output = "") {
        return JoinFile({dir / given, output}, messages);
    }

    // Public, like the methods, because the tables' lambdas reach into the fixture through a Join
    // reference.
    TempDir dir;
    RecordingMessages messages;
};

TEST_F(Join, EveryKindOfSetJoinsByteForByte) {
    // The rows differ in which file of the set the join is started from and in what is left to
    // tell it the name and the checksum. The large row has 100 * 250'000 - 3 = 24,999,997 bytes,
    // so its hundredth piece is 249,997 bytes, three short of the others.
    const struct {
        const char* label;
        std::function<std::string(Join&)> make;  // lays out the set, returns the restored bytes
        const char* given;
        const char* restored;
        JoinOutcome outcome;
        const char* how;  // the completion's second line
    } cases[] = {
        {"ours, from the script", [](Join& j) { return j.SplitOurs("data.zip", 30, 10); }, "data.bat",
         "data.zip", JoinOutcome::verified, "照合用ファイルの SHA-256 と一致しました。"},
        {"ours, from a middle piece", [](Join& j) { return j.SplitOurs("data.zip", 30, 10); }, "data.c01",
         "data.zip", JoinOutcome::verified, "照合用ファイルの SHA-256 と一致しました。"},
        {"ours, a hundred pieces of several chunks",
         [](Join& j) { return j.SplitOurs("big.bin", 100 * 250'000 - 3, 250'000); }, "big.bat", "big.bin",
         JoinOutcome::verified, "照合用ファイルの SHA-256 と一致しました。"},
        {"ours, a quoted name", [](Join& j) { return j.SplitOurs("報告 100%!&(表).txt", 25, 10); },
         "報告 100%!&(表).bat", "報告 100%!&(表).txt", JoinOutcome::verified,
         "照合用ファイルの SHA-256 と一致しました。"},
        {"ours without the script: the name from the checksum file",
         [](Join& j) {
             auto data = j.SplitOurs("data.zip", 30, 10);
             // Without the script the full name data.zip can still be read from the checksum
             // file's line for the source.
             fs::remove(j.dir.path() / "data.bat");
             return data;
         },
         "data.c02", "data.zip", JoinOutcome::verified, "照合用ファイルの SHA-256 と一致しました。"},
        {"ours with neither: the title, unchecked",
         [](Join& j) {
             auto data = j.SplitOurs("data.zip", 30, 10);
             fs::remove(j.dir.path() / "data.bat");
             // Now nothing in the folder records the extension, so the expected name is the bare
             // title "data", and with no checksum left the outcome can be no better than
             // unverified.
             fs::remove(j.dir.path() / "data.sha256");
             return data;
         },
         "data.c00", "data", JoinOutcome::unverified,
         "照合用ファイルがないため、内容が正しいかどうかは確かめられませんでした。"},
        {"numbered from .001", [](Join& j) { return j.Numbered("movie.mkv", 2500, 1000); }, "movie.mkv.002",
         "movie.mkv", JoinOutcome::unverified,
         "照合用ファイルがないため、内容が正しいかどうかは確かめられませんでした。"},
        {"numbered from .000", [](Join& j) { return j.Numbered("movie.mkv", 2000, 1000, 0); }, "movie.mkv.000",
         "movie.mkv", JoinOutcome::unverified,
         "照合用ファイルがないため、内容が正しいかどうかは確かめられませんでした。"},
        {"numbered past .999, from the first piece", [](Join& j) { return j.Numbered("many.bin", 1003, 1); },
         "many.bin.001", "many.bin", JoinOutcome::unverified,
         "照合用ファイルがないため、内容が正しいかどうかは確かめられませんでした。"},
        {"numbered past .999, from .1001", [](Join& j) { return j.Numbered("many.bin", 1002, 1); },
         "many.bin.1001", "many.bin", JoinOutcome::unverified,
         "照合用ファイルがないため、内容が正しいかどうかは確かめられませんでした。"},
        {"numbered, one piece", [](Join& j) { return j.Numbered("tiny.txt", 10, 1000); }, "tiny.txt.001",
         "tiny.txt", JoinOutcome::unverified,
         "照合用ファイルがないため、内容が正しいかどうかは確かめられませんでした。"},
        {".001 and .crc, from a piece", [](Join& j) { return j.CrcSet("photo", "photo.jpg", 2500, 1000); },
         "photo.003", "photo.jpg", JoinOutcome::verified, "照合用ファイルの CRC-32 と一致しました。"},
        {".001 and .crc, from the .crc", [](Join& j) { return j.CrcSet("photo", "photo.jpg", 3000, 1000); },
         "photo.crc", "photo.jpg", JoinOutcome::verified, "照合用ファイルの CRC-32 と一致しました。"},
        {".crc whose filenameutf8= differs from its filename=",
         [](Join& j) {
             // The filename= value is the name in code page 932 bytes, while the row expects the
             // UTF-8 name, so the row passes only if the filenameutf8= line appended next is the
             // one used.
             auto data = j.CrcSet("photo", *ToCodePage932("写真.jpg"), 3000, 1000);
             // Appends to the text already there, so the size= and crc32= lines stay right and the
             // set still verifies.
             WriteFile(j.dir / "photo.crc", ReadFile(j.dir / "photo.crc") + "filenameutf8=写真.jpg\r\n");
             return data;
         },
         "photo.001", "写真.jpg", JoinOutcome::verified, "照合用ファイルの CRC-32 と一致しました。"},
        {"numbered of ours, from the .sha256",
         [](Join& j) { return j.NumberedWithSha256("movie.mkv", 2500, 1000); }, "movie.mkv.sha256", "movie.mkv",
         JoinOutcome::verified, "照合用ファイルの SHA-256 と一致しました。"},
        {"numbered of ours, from the .001: the .sha256 before the .crc",
         [](Join& j) {
             auto data = j.NumberedWithSha256("movie.mkv", 2500, 1000);
             // The size is right and the CRC is made up. As the row expects the message that names
             // SHA-256, it shows which of the two checksum files decided the outcome.
             WriteFile(j.dir / "movie.mkv.crc", "filename=movie.mkv\r\nsize=2500\r\ncrc32=00000000\r\n");
             return data;
         },
         "movie.mkv.001", "movie.mkv", JoinOutcome::verified, "照合用ファイルの SHA-256 と一致しました。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The folder is shared by all rows, so a leftover piece of the previous set could
        // otherwise be taken for part of this one.
        for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
        messages.boxes.clear();
        const std::string data = c.make(*this);
        // Taken after the set is laid out and before the join, so it holds the pieces, script and
        // checksum files exactly as the join finds them.
        auto before = Contents(dir.path());

        EXPECT_EQ(Run(c.given), c.outcome);

        // An ASSERT, because the lines below index the first box and must not run when there is
        // none.
        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_EQ(messages.boxes[0].kind, BoxKind::succeeded);
        EXPECT_EQ(messages.boxes[0].text, std::string("ファイルの復元が終了しました。\r\n") + c.how +
                                              "\r\n(＜ " + (dir / c.restored) + " )");
        EXPECT_EQ(messages.boxes[0].caption, "警告");
        // Adding the restored file to the earlier snapshot gives the complete expected folder. One
        // comparison then covers the restored bytes, the untouched pieces and the absence of
        // temporary files.
        before[c.restored] = data;
        // EXPECT_TRUE over == and not EXPECT_EQ, which on failure would print both maps with all
        // their bytes, about 25 MB a file in the largest row.
        EXPECT_TRUE(Contents(dir.path()) == before) << "the restored file and nothing else";
    }
}

TEST_F(Join, DamagedSetsKeepNothingAndLeaveThePieces) {
    // Flips the lowest bit of one byte. The byte is sure to change and the file keeps its length,
    // so a size check cannot notice it and only a checksum can.
    auto flip = [](Join& j, const std::string& name, std::size_t at) {
        std::string bytes = ReadFile(j.dir / name);
        bytes[at] = static_cast<char>(bytes[at] ^ 0x01);
        WriteFile(j.dir / name, bytes);
    };
    // Lays out a good three-piece set, then replaces its script with one whose target is title
    // followed by ext: "data" and ".c00" make the target data.c00, which is the set's own first
    // piece. The pieces stay intact, so the target name is the only reason to refuse.
    auto script = [](Join& j, const std::string& title, const std::string& ext) {
        j.SplitOurs("data.zip", 30, 10);
        WriteFile(j.dir / "data.bat", BuildRejoinScript(title, ext, 3).value());
    };
    // The expected texts contain full paths built from dir. That works because the folder itself
    // stays the same for the whole test and only its contents are replaced between rows.
    const struct {
        const char* label;
        std::function<void(Join&)> make;
        const char* given;
        // Relative to dir, and it may lead out of it: the "../" rows look for a file beside the
        // folder.
        std::string restored;  // must not exist afterwards
        std::string text;      // the one warning
    } cases[] = {
        {"one flipped byte in a piece",
         [&](Join& j) { j.SplitOurs("data.zip", 30, 10), flip(j, "data.c01", 4); }, "data.bat", "data.zip",
         "data.batについて。\r\n\r\n構成ファイルが壊れています。SHA-256 が照合用ファイルと一致しません。\r\n(＜ " +
             (dir / "data.c01") + " )\r\n\r\nこのファイルをもう一度コピーしてから復元してください。\r\n何も書き込んでいません。"},
        {"a truncated last piece",
         [](Join& j) {
             j.SplitOurs("data.zip", 30, 10);
             // One byte less than the 10 that the piece had. The last piece of a set may be
             // shorter than the others, so its size gives nothing away and the piece's own
             // checksum line has to.
             fs::resize_file(j.dir.path() / "data.c02", 9);
         },
         "data.c00", "data.zip",
         "data.c00について。\r\n\r\n構成ファイルが壊れています。SHA-256 が照合用ファイルと一致しません。\r\n(＜ " +
             (dir / "data.c02") + " )\r\n\r\nこのファイルをもう一度コピーしてから復元してください。\r\n何も書き込んでいません。"},
        {"a missing middle piece",
         [](Join& j) {
             j.SplitOurs("data.zip", 30, 10);
             fs::remove(j.dir.path() / "data.c01");
         },
         "data.bat", "data.zip",
         "data.batについて。\r\n\r\n構成ファイルが足りません。\r\n(＜ " + (dir / "data.c01") + " )\r\n\r\n復元できません。"},
        {"a missing last piece, named by the checksum file",
         [](Join& j) {
             j.SplitOurs("data.zip", 30, 10);
             // With the script gone and the last piece removed next, data.c00 and data.c01 would
             // look like a complete set. Only the line for data.c02 in the checksum file shows
             // that a piece is missing.
             fs::remove(j.dir.path() / "data.bat");
             fs::remove(j.dir.path() / "data.c02");
         },
         "data.c00", "data.zip",
         "data.c00について。\r\n\r\n構成ファイルが足りません。\r\n(＜ " + (dir / "data.c02") + " )\r\n\r\n復元できません。"},
        {"a missing middle piece of a numbered set",
         [](Join& j) {
             j.Numbered("m.mkv", 3500, 1000);
             // Pieces .001, .003 and .004 remain, so the gap is known from the higher numbers,
             // with no script or checksum file to list the pieces.
             fs::remove(j.dir.path() / "m.mkv.002");
         },
         "m.mkv.001", "m.mkv",
         "m.mkv.001について。\r\n\r\n構成ファイルが足りません。\r\n(＜ " + (dir / "m.mkv.002") + " )\r\n\r\n復元できません。"},
        {"a middle piece of another size",
         [](Join& j) {
             j.Numbered("m.mkv", 3500, 1000);
             // The pieces are then 1000, 999, 1000 and 500 bytes. The short last one is normal;
             // the 999 in the middle is the damage. A numbered set without a checksum has no other
             // sign of it.
             fs::resize_file(j.dir.path() / "m.mkv.002", 999);
         },
         "m.mkv.004", "m.mkv",
         "m.mkv.004について。\r\n\r\n構成ファイルの大きさがそろっていません。\r\n最後のファイルのほかは、すべて同じ大きさのはずです。\r\n(＜ " +
             (dir / "m.mkv.002") + " )\r\n\r\n復元できません。"},
        {"a script with a line this program never writes",
         [](Join& j) {
             j.SplitOurs("data.zip", 30, 10);
             std::string text = ReadFile(j.dir / "data.bat");
             text.insert(text.find("copy"), "del *\r\n");
             WriteFile(j.dir / "data.bat", text);
         },
         "data.bat", "data.zip",
         "data.batについて。\r\n\r\n復元用バッチファイルの 4 行目は、このプログラムが書く行ではありません。\r\n"
         "バッチファイルは実行せず、復元もしません。\r\n(＜ del * )"},
        {"a script whose target is ../x",
         [&](Join& j) { script(j, "../" + j.dir.path().filename().string() + "-x", ""); }, "data.bat",
         "../" + dir.path().filename().string() + "-x",
         "data.batについて。\r\n\r\n復元するファイルの名前に、フォルダーを指す部分か使えない文字が含まれています。\r\n"
         "フォルダーの外には書き込まないため、復元できません。"},
        {"a script whose target is an absolute path",
         [&](Join& j) { script(j, (j.dir / "elsewhere") + "/x", ".zip"); }, "data.bat", "elsewhere/x.zip",
         "data.batについて。\r\n\r\n復元するファイルの名前に、フォルダーを指す部分か使えない文字が含まれています。\r\n"
         "フォルダーの外には書き込まないため、復元できません。"},
        {"a script whose target is its own first piece", [&](Join& j) { script(j, "data", ".c00"); },
         "data.bat", "data.zip",
         "data.batについて。\r\n\r\n復元するファイルの名前が、構成ファイルか復元用・照合用のファイルの名前と同じです。\r\n"
         "構成ファイルが壊れるため、復元できません。"},
        {"a .crc with the wrong size", [](Join& j) { j.CrcSet("photo", "photo.jpg", 2500, 1000, 2501); },
         "photo.001", "photo.jpg",
         "photo.001について。\r\n\r\n構成ファイルの大きさの合計 (2500 バイト) が、照合用ファイルにある大きさ (2501 バイト) と違います。\r\n(＜ " +
             (dir / "photo.crc") + " )\r\n\r\n復元できません。"},
        {"a .crc set with a flipped byte",
         [&](Join& j) { j.CrcSet("photo", "photo.jpg", 2500, 1000), flip(j, "photo.003", 0); }, "photo.001",
         "photo.jpg",
         "photo.001について。\r\n\r\n復元したファイルの CRC-32 が、照合用ファイルと一致しません。\r\n(＜ " +
             (dir / "photo.crc") + " )\r\n\r\n復元したファイルは残していません。"},
        {"a .crc naming a file in another folder", [](Join& j) { j.CrcSet("photo", "../photo.jpg", 2500, 1000); },
         "photo.001", "../photo.jpg",
         "photo.001について。\r\n\r\n復元するファイルの名前に、フォルダーを指す部分か使えない文字が含まれています。\r\n"
         "フォルダーの外には書き込まないため、復元できません。"},
        {"a checksum file of only the source's line, which does not match",
         [](Join& j) {
             j.SplitOurs("data.zip", 30, 10);
             // Leaves no piece lines, so the mismatch can be found only from the restored bytes.
             // That is why this row expects the text saying the restored file was not kept, where
             // the flipped piece above expects the one saying nothing was written.
             WriteFile(j.dir / "data.sha256", Sha256Hex("other bytes") + "  data.zip\n");
         },
         "data.bat", "data.zip",
         "data.batについて。\r\n\r\n復元したファイルの SHA-256 が、照合用ファイルと一致しません。\r\n(＜ " +
             (dir / "data.sha256") + " )\r\n\r\n復元したファイルは残していません。"},
        {"a checksum file whose pieces' lines match but whose last line does not",
         [](Join& j) {
             j.SplitOurs("data.zip", 30, 10);
             std::string sums = ReadFile(j.dir / "data.sha256");
             // The text ends in a newline at size - 1, so the search starts at size - 2 to pass
             // over it. It finds the newline that ends the line before, and one further is where
             // the last line starts.
             const std::size_t last = sums.rfind('\n', sums.size() - 2) + 1;
             // 64 is the length of a SHA-256 in hex, so the new digest fits exactly over the old
             // one and the file name after it is kept.
             sums.replace(last, 64, Sha256Hex("other bytes"));
             WriteFile(j.dir / "data.sha256", sums);
         },
         "data.bat", "data.zip",
         "data.batについて。\r\n\r\n復元したファイルの SHA-256 が、照合用ファイルと一致しません。\r\n(＜ " +
             (dir / "data.sha256") + " )\r\n\r\n復元したファイルは残していません。"},
        {"a numbered set with a gap past .999",
         [](Join& j) {
             j.Numbered("m.bin", 1003, 1);
             // Pieces .1001 to .1003 remain behind the gap. A join that stopped looking at .999,
             // or that took the first missing number for the end of the set, would not report this
             // one.
             fs::remove(j.dir.path() / "m.bin.1000");
         },
         "m.bin.001", "m.bin",
         "m.bin.001について。\r\n\r\n構成ファイルが足りません。\r\n(＜ " + (dir / "m.bin.1000") + " )\r\n\r\n復元できません。"},
        {"a piece that links to a file outside the set's folder",
         [](Join& j) {
             j.SplitOurs("data.zip", 30, 10);
             const fs::path outside = j.dir.path().parent_path() / (j.dir.path().filename().string() + "-private");
             // The piece is moved out and linked back, so reading through the link gives the right
             // bytes and every checksum would match. The set is refused just for where the link
             // leads.
             fs::rename(j.dir.path() / "data.c02", outside);
             fs::create_symlink(outside, j.dir.path() / "data.c02");
         },
         "data.bat", "data.zip",
         "data.batについて。\r\n\r\n構成ファイルが、フォルダーの外にあるファイルへのリンクです。\r\n(＜ " +
             (dir / "data.c02") + " )\r\n\r\n復元できません。"},
        {"a checksum file about other files",
         [](Join& j) {
             j.SplitOurs("data.zip", 30, 10);
             // A well-formed line about a file that is no part of this set, so the checksum file
             // can be read but has nothing to say about these pieces.
             WriteFile(j.dir / "data.sha256", Sha256Hex("x") + "  other.c00\n");
         },
         "data.bat", "data.zip",
         "data.batについて。\r\n\r\n照合用ファイルの内容が、構成ファイルと合いません。\r\n(＜ " + (dir / "data.sha256") +
             " )\r\n\r\n復元できません。"},
        {"a checksum file that cannot be read",
         [](Join& j) {
             j.SplitOurs("data.zip", 30, 10);
             // The split wrote four lines, three for the pieces and one for the source, so the
             // added one is the fifth, as the expected text says.
             WriteFile(j.dir / "data.sha256", ReadFile(j.dir / "data.sha256") + "garbage\n");
         },
         "data.bat", "data.zip",
         "data.batについて。\r\n\r\n照合用ファイルの 5 行目が読めません。\r\n(＜ " + (dir / "data.sha256") +
             " )\r\n\r\n復元できません。"},
        {"not a set at all", [](Join& j) { WriteFile(j.dir / "notes.txt", "text"); }, "notes.txt", "notes",
         "notes.txtについて。\r\n\r\nこのファイルは、構成ファイルでも復元用バッチファイルでもありません。\r\n復元できません。"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
        messages.boxes.clear();
        // What make returns is of no use here: there are no restored bytes to compare, only the
        // folder before and after.
        c.make(*this);
        const auto before = Contents(dir.path());

        EXPECT_EQ(Run(c.given), JoinOutcome::refused);

        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_EQ(messages.boxes[0].kind, BoxKind::refusal);
        EXPECT_EQ(messages.boxes[0].text, c.text);
        EXPECT_EQ(messages.boxes[0].type, BoxType{48});
        // Needed beside the snapshot comparison: for the rows whose target lies outside dir or in
        // a subfolder, Contents would not see a file written there.
        EXPECT_FALSE(fs::exists(fs::path(dir / c.restored))) << "nothing under the restored name";
        EXPECT_TRUE(Contents(dir.path()) == before) << "the pieces as they were, and nothing new";
    }
}

TEST_F(Join, AnExistingFileIsAskedAboutAndReplacedOnlyAsAName) {
    const std::string data = SplitOurs("data.zip", 30, 10);
    TempDir outside;
    WriteFile(outside / "precious", "keep me");
    // Read-only, so that for an ordinary user a join that opened the link's target for writing
    // would fail and not just change it.
    fs::permissions(outside / "precious", fs::perms::owner_read);

    // No: nothing changes.
    WriteFile(dir / "data.zip", "old");
    // Declining is an outcome of its own, apart from refused: the set is good and it is the answer
    // that ends the join.
    messages.answers = {Answer::no};
    EXPECT_EQ(Run("data.bat"), JoinOutcome::declined);
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text, "data.batについて。\r\n\r\nすでに､復元するファイルが存在しています｡\r\n(＜ " +
                                          (dir / "data.zip") + " )\r\n\r\n上書きしますか ？");
    EXPECT_EQ(messages.boxes[0].type, BoxType{52});
    EXPECT_EQ(messages.boxes[0].kind, BoxKind::question);
    EXPECT_EQ(ReadFile(dir / "data.zip"), "old");

    // Yes, over a link to a file elsewhere: the link is replaced, what it points at is not touched.
    fs::remove(dir.path() / "data.zip");
    fs::create_symlink(outside / "precious", dir.path() / "data.zip");
    messages.boxes.clear();
    messages.answers = {Answer::yes};
    EXPECT_EQ(Run("data.bat"), JoinOutcome::verified);
    // Checked before reading the bytes, because a read would follow a link and could not tell a
    // replaced link from a file written through it.
    EXPECT_FALSE(fs::is_symlink(dir.path() / "data.zip"));
    EXPECT_EQ(ReadFile(dir / "data.zip"), data);
    EXPECT_EQ(ReadFile(outside / "precious"), "keep me");

    // A folder of that name is never replaced.
    fs::remove(dir.path() / "data.zip");
    fs::create_directory(dir.path() / "data.zip");
    messages.boxes.clear();
    EXPECT_EQ(Run("data.bat"), JoinOutcome::refused);
    // The refusal is the only box, so the overwrite question is not asked about a folder, where a
    // yes could not be carried out.
    EXPECT_EQ(messages.Kinds(), std::vector<std::optional<BoxKind>>{BoxKind::refusal});
    EXPECT_EQ(messages.boxes[0].text, "data.batについて。\r\n\r\n復元するファイルと同じ名前のフォルダーか特殊なファイルがあります。\r\n(＜ " +
                                          (dir / "data.zip") + " )\r\n\r\n復元できません。");
    EXPECT_TRUE(fs::is_directory(dir.path() / "data.zip"));
}

TEST_F(Join, OutputElsewhereButNeverOverItsOwnPieces) {
    const std::string data = SplitOurs("data.zip", 30, 10);
    TempDir other;
    // The join starts from the script in one folder and restores into another, under a name that
    // has nothing to do with the one in the script.
    EXPECT_EQ(Run("data.bat", other / "restored.bin"), JoinOutcome::verified);
    EXPECT_EQ(ReadFile(other / "restored.bin"), data);

    const auto before = Contents(dir.path());
    // The second path goes through a folder "sub" that does not exist and spells the piece in
    // capitals. The file system may not be able to resolve it, or may call it another file, yet it
    // still has to be refused.
    for (const std::string& own : {dir / "data.c01", dir.path().string() + "/./sub/../DATA.C02", dir / "data.sha256"}) {
        SCOPED_TRACE(own);
        messages.boxes.clear();
        EXPECT_EQ(Run("data.bat", own), JoinOutcome::refused);
        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_NE(messages.boxes[0].text.find("構成ファイルが壊れるため"), std::string::npos);
    }
    // Compared once after the loop, so it covers all three attempts together.
    EXPECT_TRUE(Contents(dir.path()) == before);
}

// A failed read of a piece, whichever way its bytes travel, or of what was written when it is
// checked: the failure names the file, and nothing is left.
TEST_F(Join, AFailedReadLeavesNoTemporaryFile) {
    // Pieces of 100,000, 100,000 and 50,000 bytes. The faults on data.c01 come in the middle of
    // the set, after data.c00 can already have been copied into the temporary file.
    SplitOurs("data.zip", 250'000, 100'000);
    const auto before = Contents(dir.path());
    // EXDEV is what the system reports when it cannot copy between two files. Being sticky, it
    // fails each attempt, which leaves the join to move the bytes through a buffer.
    const fault::Rule noSystemCopy{.op = fault::Op::CopyRange, .error = EXDEV, .sticky = true};
    const struct {
        const char* label;
        std::vector<fault::Rule> rules;
        // The last row's file is the temporary one, whose name ends in a number, so that row
        // leaves this empty.
        std::string named;  // what the failure names; empty: not checked
    } cases[] = {
        {"copied by the system", {{.op = fault::Op::CopyRange, .error = EIO, .pathContains = "data.c01"}},
         dir / "data.c01"},
        {"copied through a buffer", {noSystemCopy, {.op = fault::Op::ReadAt, .error = EIO, .pathContains = "data.c01"}},
         dir / "data.c01"},
        {"read back for the check", {{.op = fault::Op::ReadAt, .error = EIO, .pathContains = ".data.zip."}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        fault::Scope seam;
        for (const fault::Rule& rule : c.rules) fault::Install(rule);
        // A failed read is not one of the refusals: it leaves JoinFile as an exception and has no
        // outcome to compare. Reaching the line after Run therefore means that the error was
        // swallowed.
        try {
            Run("data.bat");
            ADD_FAILURE() << "the failed read went unnoticed";
        } catch (const CFileException& failure) {
            EXPECT_EQ(failure.m_cause, CFileException::hardIO);
            if (!c.named.empty()) EXPECT_EQ(failure.m_strFileName, c.named);
        }
        // The exception passes through the code that owns the temporary file, so this is where a
        // missing removal on that path would show.
        EXPECT_TRUE(Contents(dir.path()) == before) << "no restored file, no temporary file";
    }
}

// A stream that keeps what it is sent.
struct StringStream : JoinStream {
    // Appends, so the order of the writes is kept and the length tells how far the join got before
    // it stopped.
    void Write(const void* data, std::size_t count) override { bytes.append(static_cast<const char*>(data), count); }
    std::string bytes;
};

// Where the system can copy between the pieces and the restored file, no byte of a piece passes
// through the program (a positional read of one, as a buffer copy makes, would fail here), and
// what reached the file is checked, all
// of it: piece lines and the whole file's line.
TEST_F(Join, TheSystemCopiesThePiecesAndTheChecksReadTheRestoredFile) {
    // Three pieces, of 2,000,000, 2,000,000 and 1,000,000 bytes.
    const std::string data = SplitOurs("data.zip", 5'000'000, 2'000'000);
    fault::Scope seam;
    // The slash matters: "/data.c0" matches data.c00 to data.c02 but not the temporary file, whose
    // name starts with a dot. Reading that one back for the checks still works.
    fault::Install({.op = fault::Op::ReadAt, .error = EIO, .pathContains = "/data.c0", .sticky = true});

    EXPECT_EQ(Run("data.bat"), JoinOutcome::verified);

    // At least one copy call for each of the three pieces; a large piece may take several.
    EXPECT_GE(fault::CallCount(fault::Op::CopyRange), 3);
    EXPECT_EQ(ReadFile(dir / "data.zip"), data);
}

// A front end that runs an action once, at the first report of copied bytes.
class AtFirstBytes : public SplitProgress {
public:
    explicit AtFirstBytes(std::function<void()> action) : m_action(std::move(action)) {}
    void BytesDone(std::uint64_t done, std::uint64_t) override {
        // A report of 0 bytes comes before anything was copied, which is too early for a test that
        // wants to act in the middle of a copy.
        if (done == 0 || !m_action) return;
        // The action is moved out and the member emptied before the call, so later reports, or one
        // made while the action runs, do not start it again. A moved-from std::function need not
        // be empty, hence the assignment of nullptr.
        const auto action = std::move(m_action);
        m_action = nullptr;
        action();
    }

private:
    std::function<void()> m_action;
};

// A piece rewritten while the join reads it (a sync tool still writing it), the same size: the
// rewrite comes after the first bytes of the piece were copied, and the copy's writes are slowed,
// so that anything else reading the piece beside the copy has read all of it by then. Whether
// the system copies or a buffer does, the join fails and keeps nothing.
TEST_F(Join, APieceRewrittenDuringTheJoinFailsAndKeepsNothing) {
    // "/." matches the temporary file, as its name begins with a dot; the pieces are not slowed.
    const fault::Rule slowWrites{.op = fault::Op::Write, .pathContains = "/.", .delayMicroseconds = 200'000};
    const fault::Rule noSystemCopy{.op = fault::Op::CopyRange, .error = EXDEV, .sticky = true};
    const struct {
        const char* label;
        std::function<void(Join&)> make;
        const char* given;
        const char* restored;
        const char* piece;  // rewritten: its second half flipped
        std::vector<fault::Rule> rules;
        // The rows that restore to a file leave it out.
        bool toStream = false;
    } cases[] = {
        {"ours, copied by the system", [](Join& j) { j.SplitOurs("data.zip", 2 << 20, 1 << 20); }, "data.bat",
         "data.zip", "data.c00", {slowWrites}},
        {"ours, through a buffer", [](Join& j) { j.SplitOurs("data.zip", 2 << 20, 1 << 20); }, "data.bat",
         "data.zip", "data.c00", {slowWrites, noSystemCopy}},
        {"numbered, nothing to check, through a buffer", [](Join& j) { j.Numbered("m.bin", 2 << 20, 1 << 20); },
         "m.bin.001", "m.bin", "m.bin.001", {slowWrites, noSystemCopy}},
        {"numbered, nothing to check, to a stream", [](Join& j) { j.Numbered("m.bin", 2 << 20, 1 << 20); },
         "m.bin.001", "m.bin", "m.bin.001", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
        messages.boxes.clear();
        // The set is laid out before the rules are installed below, so the split's own writes and
        // copies are not slowed or failed.
        c.make(*this);
        const std::string piece = dir / c.piece;
        AtFirstBytes rewrite([&] {
            std::string bytes = ReadFile(piece);
            // XOR with a value other than 0 changes each byte it touches, so the whole second half
            // differs while the first half stays as it was. Of two pieces of 1 MiB, the first is
            // altered from byte 524,288 on.
            for (std::size_t i = bytes.size() / 2; i < bytes.size(); ++i) bytes[i] = static_cast<char>(bytes[i] ^ 0x5A);
            // Opening with both in and out does not truncate. The piece stays the same file with
            // the same length throughout, so neither its identity nor its size gives the rewrite
            // away.
            std::fstream out(piece, std::ios::binary | std::ios::in | std::ios::out);
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        });
        fault::Scope seam;
        for (const fault::Rule& rule : c.rules) fault::Install(rule);

        StringStream stream;
        const JoinOutcome outcome = JoinFile({dir / c.given, "", c.toStream ? &stream : nullptr}, messages, &rewrite);
        // The rules go before the checks, which read files themselves.
        fault::Clear();

        EXPECT_EQ(outcome, JoinOutcome::refused);
        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_EQ(messages.boxes[0].text,
                  std::string(c.given) + "について。\r\n\r\n復元の途中で、構成ファイルが書き換えられました。\r\n(＜ " +
                      piece + " )\r\n\r\n" +
                      (c.toStream ? "すでに書き出した内容は取り消せません。" : "復元したファイルは残していません。"));
        // 1 << 20 is exactly the first piece. Those bytes cannot be taken back from a stream, so
        // what can be promised is that the second piece is never sent after them.
        if (c.toStream) EXPECT_EQ(stream.bytes.size(), 1u << 20) << "nothing after the changed piece";
        EXPECT_FALSE(fs::exists(dir.path() / c.restored));
        // The folder cannot be compared with a snapshot here, since the test itself changed a
        // piece. Looking for names that start with a dot finds a temporary file left behind.
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << "left: " << entry.path();
    }
}

// The restored file is readable by no one who could not read every piece: its permission bits
// are the narrowest of the pieces' (the first piece's are not enough).
TEST_F(Join, TheRestoredFileIsNoWiderThanItsNarrowestPiece) {
    SplitOurs("data.zip", 30, 10);
    fs::permissions(dir.path() / "data.c00", fs::perms(0644));
    fs::permissions(dir.path() / "data.c01", fs::perms(0640));
    fs::permissions(dir.path() / "data.c02", fs::perms(0604));
    EXPECT_EQ(Run("data.bat"), JoinOutcome::verified);
    // The bits common to all three: 0644 and 0640 leave 0640, and with 0604 that leaves 0600. The
    // first piece alone would give 0644, and no single piece has the right answer.
    EXPECT_EQ(fs::status(dir.path() / "data.zip").permissions() & fs::perms::all, fs::perms(0600));
}

// -o naming one of the set's files by another way there: the identity of what the name leads to
// is compared, not its text; nothing of the set is touched.
TEST_F(Join, OutputThatIsASetFileByAnotherNameIsRefused) {
    SplitOurs("data.zip", 30, 10);
    TempDir other;
    fs::create_directory_symlink(dir.path(), other.path() / "same");
    // A hard link has no path to follow: it is the same file under a second name, so only
    // comparing the files' identities can find it. The other two are links that resolve to the
    // set.
    fs::create_hard_link(dir.path() / "data.sha256", other.path() / "sums");
    fs::create_symlink(dir.path() / "data.bat", other.path() / "script");
    const auto before = Contents(dir.path());
    // The capital spellings and the folder "missing", which does not exist, are ways to a piece
    // that may have no identity to look up, so identity alone does not cover this list.
    for (const std::string& output : {other / "same/data.c01", other / "same/DATA.C02", other / "sums", other / "script",
                                      dir / "missing/.././DATA.C01"}) {
        SCOPED_TRACE(output);
        messages.boxes.clear();
        // A yes is ready, so a join that asked about overwriting would go on and damage the set.
        // The single box checked below shows that no question came up.
        messages.answers = {Answer::yes};
        EXPECT_EQ(Run("data.bat", output), JoinOutcome::refused);
        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_NE(messages.boxes[0].text.find("構成ファイルが壊れるため"), std::string::npos);
        EXPECT_TRUE(Contents(dir.path()) == before);
    }
    // Refused outputs must stay as they were too: the link is still a link, and the hard link
    // still has the checksum file's bytes.
    EXPECT_TRUE(fs::is_symlink(other.path() / "script"));
    EXPECT_EQ(ReadFile(other / "sums"), before.at("data.sha256"));
}

// What a killed join left beside its target: a later join of the same target removes it and
// says so, but never a file that a join under way holds, nor one that is not a plain file.
TEST_F(Join, LeftoversOfAKilledJoinAreRemovedByTheNextOne) {
    const std::string data = SplitOurs("data.zip", 30, 10);
    // A real kill: a child joins with its writes slowed and is killed once its file is there.
    const pid_t child = fork();
    if (child == 0) {
        // Both ways of copying are held up for 10 seconds, whichever the join uses. The parent
        // waits at most 5 for the file to appear, so the kill lands while the temporary file
        // exists and has not been renamed.
        fault::Install({.op = fault::Op::Write, .pathContains = "/.", .sticky = true, .delayMicroseconds = 10'000'000});
        fault::Install({.op = fault::Op::CopyRange, .pathContains = "/.", .sticky = true, .delayMicroseconds = 10'000'000});
        RecordingMessages quiet;
        JoinFile({dir / "data.bat", ""}, quiet);
        // _exit and not exit or return: the child has a copy of the fixture, and running its
        // destructors or the test runner's end would remove the folder the parent is still using.
        _exit(0);
    }
    ASSERT_GT(child, 0);
    // The form of a temporary name is a dot, the target's name, ".vorel-" and a number that starts
    // at 0.
    const std::string left = dir / ".data.zip.vorel-0";
    // 500 rounds of 10 ms, ending as soon as the file is there.
    for (int i = 0; i < 500 && !fs::exists(left); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // SIGKILL cannot be caught, so the child gets no chance to remove its file.
    kill(child, SIGKILL);
    // Waits until the child is really gone. Until then its files are still open, and a lock it
    // holds would make the leftover look like one in use.
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(fs::exists(left)) << "the killed join left nothing to find";

    // One held by a join under way, and a link of that form: both stay.
    WriteFile(dir / ".data.zip.vorel-1", "under way");
    const int held = open((dir / ".data.zip.vorel-1").c_str(), O_RDONLY);
    // A flock belongs to the open file and not to the process, so the join below, though it runs
    // in this same process, meets this lock as if another program held it. The descriptor has to
    // stay open until the join is over.
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    // Points at a piece, so a join that followed the link when removing or reusing the name would
    // harm the set.
    fs::create_symlink(dir / "data.c00", dir.path() / ".data.zip.vorel-2");

    EXPECT_EQ(Run("data.bat"), JoinOutcome::verified);
    close(held);

    // The removal is told before the result, and in one notice: the held file and the link bring
    // no box of their own.
    EXPECT_EQ(messages.Kinds(), (std::vector<std::optional<BoxKind>>{BoxKind::notice, BoxKind::succeeded}));
    ASSERT_EQ(messages.boxes.size(), 2u);
    EXPECT_EQ(messages.boxes[0].text,
              "data.batについて。\r\n\r\n以前に中断された復元の一時ファイルを削除しました。\r\n(＜ " + left + " )");
    EXPECT_EQ(ReadFile(dir / "data.zip"), data);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_EQ(ReadFile(dir / ".data.zip.vorel-1"), "under way");
    EXPECT_TRUE(fs::is_symlink(dir.path() / ".data.zip.vorel-2"));
}

// A front end that asks the join to stop when when(done, size) holds for its last copy report
// (0 of 0 before the first).
class StopWhen : public SplitProgress {
public:
    explicit StopWhen(std::function<bool(std::uint64_t, std::uint64_t)> when) : m_when(std::move(when)) {}
    void BytesDone(std::uint64_t done, std::uint64_t size) override {
        m_done = done;
        m_size = size;
    }
    // Judges by the last report, not by the moment of asking, so a condition can hold as long as
    // no newer report has come.
    bool StopRequested() override { return m_when(m_done, m_size); }

private:
    std::function<bool(std::uint64_t, std::uint64_t)> m_when;
    std::uint64_t m_done = 0, m_size = 0;
};

// A message service that notes, at every box, which files under dir are open and what dir holds.
class WatchingMessages : public RecordingMessages {
public:
    explicit WatchingMessages(fs::path dir) : m_dir(std::move(dir)) {}
    // The look at the folder comes before the box is passed on, and each box overwrites the last
    // one's findings. After a run they describe the final box.
    Answer MessageBox(const std::string& text, const std::string& caption, BoxType type) override {
        openAtBox = OpenFilesUnder(m_dir);
        contentsAtBox = Contents(m_dir);
        return RecordingMessages::MessageBox(text, caption, type);
    }
    std::vector<std::string> openAtBox;
    std::map<std::string, std::string> contentsAtBox;

private:
    fs::path m_dir;
};

// A stop at any point before the restored file takes its name: at the question, during the copy
// (with the checking threads still reading), or once the copy is done and the checks are being
// finished. Each ends with the stopped box, shown only after every piece is closed and the
// temporary file is gone; the folder is as it was.
TEST_F(Join, AStopBeforeTheRenameKeepsNothingAndClosesEveryPiece) {
    const auto always = [](std::uint64_t, std::uint64_t) { return true; };
    // Needs some bytes done but not all, so it is false both for the 0 of 0 before the first
    // report and for the last report of the copy.
    const auto duringTheCopy = [](std::uint64_t done, std::uint64_t size) { return done > 0 && done < size; };
    // Without size > 0 the starting state, 0 of 0, would count as a finished copy and stop the
    // join at once.
    const auto afterTheCopy = [](std::uint64_t done, std::uint64_t size) { return size > 0 && done == size; };
    const struct {
        const char* label;
        std::function<void(Join&)> make;
        const char* given;
        const char* restored;
        std::function<bool(std::uint64_t, std::uint64_t)> when;
    } cases[] = {
        {"ours, during the copy", [](Join& j) { j.SplitOurs("data.zip", 900'000, 300'000); }, "data.bat",
         "data.zip", duringTheCopy},
        {"a .crc set, during the copy", [](Join& j) { j.CrcSet("photo", "photo.jpg", 900'000, 300'000); },
         "photo.001", "photo.jpg", duringTheCopy},
        {"ours without piece lines, during the copy",
         [](Join& j) {
             j.SplitOurs("data.zip", 900'000, 300'000);
             const std::string sums = ReadFile(j.dir / "data.sha256");
             // Keeps just the last line, the one for the whole file, found as in the damaged sets
             // above by stepping over the final newline. The join then has no piece lines to check
             // against.
             WriteFile(j.dir / "data.sha256", sums.substr(sums.rfind('\n', sums.size() - 2) + 1));
         },
         "data.bat", "data.zip", duringTheCopy},
        {"ours, once the copy is done", [](Join& j) { j.SplitOurs("data.zip", 900'000, 300'000); }, "data.bat",
         "data.zip", afterTheCopy},
        {"ours, during the copy, over a file of the restored name",
         [](Join& j) {
             j.SplitOurs("data.zip", 900'000, 300'000);
             WriteFile(j.dir / "data.zip", "old");
         },
         "data.bat", "data.zip", duringTheCopy},
        {"ours, asked at the question that was answered yes",
         [](Join& j) {
             j.SplitOurs("data.zip", 900'000, 300'000);
             WriteFile(j.dir / "data.zip", "old");
         },
         "data.bat", "data.zip", always},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
        c.make(*this);
        const auto before = Contents(dir.path());
        // Noted before the join, because the stopped message has a further sentence when a file of
        // the restored name was already there.
        const bool existed = fs::exists(dir / c.restored);
        WatchingMessages watching(dir.path());
        StopWhen progress(c.when);

        EXPECT_EQ(JoinFile({dir / c.given, ""}, watching, &progress), JoinOutcome::stopped);

        ASSERT_FALSE(watching.boxes.empty());
        // The last box and not the only one: the rows with an old data.zip can have the overwrite
        // question before it.
        EXPECT_EQ(watching.boxes.back().kind, BoxKind::notice);
        EXPECT_EQ(watching.boxes.back().text,
                  std::string(c.given) + "について。\r\n\r\n復元を中止しました。復元したファイルは残していません。" +
                      (existed ? "\r\n同じ名前のファイルは、元のまま残しています。\r\n(＜ " + (dir / c.restored) + " )" : ""));
        // The box waits for the user, so a piece still open here would stay open for as long as
        // the box is up.
        EXPECT_EQ(watching.openAtBox, std::vector<std::string>{}) << "still open when the box shows";
        EXPECT_TRUE(watching.contentsAtBox == before) << "a temporary file beside the box";
        EXPECT_TRUE(Contents(dir.path()) == before) << "the folder as it was";
    }
}

TEST_F(Join, AnInterruptedSplitLeavesNoChecksumFile) {
    const std::string data = SplitOurs("data.zip", 30, 10);
    ASSERT_TRUE(fs::exists(dir.path() / "data.sha256"));
    // The same length as before but other bytes, so a second split makes pieces with the same
    // names and sizes that the first run's checksums do not fit.
    WriteFile(dir / "data.zip", PatternBytes(30, 8));  // changed: the old checksums no longer hold
    RecordingMessages splitMessages;
    SplitJob job(splitMessages);
    job.divSize = 10;
    job.fileList = {dir / "data.zip"};
    fault::Scope seam;
    // The first write to data.c01 fails, when data.c00 already has the new bytes. The folder is
    // left with a mix of two runs.
    fault::Install({.op = fault::Op::Write, .nth = 1, .error = EIO, .pathContains = "data.c01"});

    EXPECT_THROW(RethrowRunEnd(job.SplitFileList()), CFileException);

    // Had the old checksum file stayed, it would describe pieces that are partly gone. Removing it
    // before any piece is written means that a split stopped at any later point leaves none
    // behind.
    EXPECT_FALSE(fs::exists(dir.path() / "data.sha256")) << "the old one went before the first piece";
    fault::Clear();
    // Removed so that the join does not stop to ask about overwriting it.
    fs::remove(dir.path() / "data.zip");
    messages.boxes.clear();
    // Refused or unverified would both do; the rule is only that a mixed set does not come out as
    // verified.
    EXPECT_NE(Run("data.c00"), JoinOutcome::verified) << "the mixed pieces are never called checked";
    EXPECT_NE(ReadFile(dir / "data.zip"), data);
}

// --delete-pieces removes a file of the set only while it is the one that was checked: one that
// another file was moved over, or that was written to, after the check is kept and named, the
// rest go, and the join ends setKept. The change comes as the join says it is done, between
// the check and the removals.
TEST_F(Join, DeletePiecesKeepsAFileThatChangedSinceItsCheck) {
    struct Case {
        const char* what;
        const char* changed;
        // The two ways differ in what gives them away: a rename puts another file under the name,
        // while writing in place keeps the same file and changes its size and contents.
        bool movedOver;  // else written to in place
    };
    const Case cases[] = {
        {"a piece moved over", "data.c01", true},
        {"the script moved over", "data.bat", true},
        {"the checksum file moved over", "data.sha256", true},
        {"a piece written to", "data.c02", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& entry : fs::directory_iterator(dir.path())) fs::remove_all(entry.path());
        // Four pieces, the last of 5 bytes, with the script and the checksum file: six files that
        // the join would remove if none had changed.
        const std::string data = SplitOurs("data.bin", 35, 10);
        const std::string other = "not the piece that was checked";
        struct ChangingAtDone : RecordingMessages {
            std::function<void()> atDone;
            Answer Show(const vorel::Box& box) override {
                // The success box is the one moment a test can reach between the checks and the
                // removals. Taking the action out with std::exchange before calling it makes it
                // run once.
                if (box.kind == BoxKind::succeeded && atDone) std::exchange(atDone, {})();
                return RecordingMessages::Show(box);
            }
        } changing;
        changing.atDone = [&] {
            const std::string path = dir / c.changed;
            if (c.movedOver) {
                WriteFile(dir / "elsewhere", other);
                // The rename takes "elsewhere" away again, so the extra file does not disturb the
                // count of what is left.
                fs::rename(dir / "elsewhere", path);
            } else {
                // Appending makes the text the end of the piece, so the same ends_with check below
                // serves for both kinds of change.
                std::ofstream(path, std::ios::binary | std::ios::app) << other;
            }
        };
        JoinRequest request;
        request.path = dir / "data.bat";
        request.deletePieces = true;
        // The restored file is right and is kept; the outcome tells only that the set could not be
        // removed completely.
        EXPECT_EQ(JoinFile(request, changing), JoinOutcome::setKept);
        EXPECT_EQ(ReadFile(dir / "data.bin"), data);
        const auto left = Contents(dir.path());
        // The restored data.bin and the one changed file. One changed file does not save the other
        // five.
        EXPECT_EQ(left.size(), 2u) << "only the restored file and the changed one";
        // count comes first because at would throw if the file had been removed.
        EXPECT_TRUE(left.count(c.changed) == 1 && left.at(c.changed).ends_with(other)) << "the changed file went";
        ASSERT_FALSE(changing.boxes.empty());
        EXPECT_EQ(changing.boxes.back().kind, BoxKind::refusal);
        EXPECT_NE(changing.boxes.back().text.find("削除せずに残しました。\r\n(＜ " + (dir / c.changed) + " )"), std::string::npos)
            << changing.boxes.back().text;
    }
}

TEST(JoinNames, BareNamesOnly) {
    // Dots are refused only when they are the whole name, so "..a", "a.." and ".hidden" pass, as
    // do a leading dash and the characters that a batch file would need quoted.
    for (const char* good : {"a", "data.zip", "..a", "a..", ".hidden", "報告 100%!&(表).txt", "-y"})
        EXPECT_TRUE(IsBareFileName(good)) << good;
    // A backslash is refused as well as a slash, although it is an ordinary character in a name on
    // POSIX systems. An empty name and control characters, such as a tab or 0x7F, are refused too.
    for (const char* bad : {"", ".", "..", "../x", "a/b", "/abs", "a\\b", "..\\x", "tab\tname", "del\x7f"})
        EXPECT_FALSE(IsBareFileName(bad)) << bad;
}

}  // namespace
}  // namespace vorel
