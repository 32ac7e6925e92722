// vorel-cli --format numbered: NAME.EXT.001 upwards, joined back by cat, by vorel-cli from any
// of its files, checked by sha256sum, and by 7-Zip.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fixtures/Ci.h"
#include "fixtures/Process.h"
#include "fixtures/TempDir.h"
#include "fixtures/WineCmd.h"
#include "platform/CodePage.h"
#include "split/Limits.h"
#include "split/RejoinScript.h"

namespace vorel {
namespace {

namespace fs = std::filesystem;
using testing::Names;
using testing::PatternBytes;
using testing::ReadFile;
using testing::RunProcess;
using testing::TempDir;
using testing::WineCmd;
using testing::WriteFile;

// Runs the built program with dir as its working directory, so the tests can give bare names. args
// is taken by value because the program's path is put in front of it.
testing::ProcessResult Cli(const TempDir& dir, std::vector<std::string> args) {
    args.insert(args.begin(), VOREL_CLI_PATH);
    return RunProcess(args, {.dir = dir.path()});
}

// The three keys of a .crc as the file managers read them: key=value lines ending in CR LF, read
// here by this test's own reading, not the program's.
struct CrcLines {
    // Kept beside the map, which sorts its keys and would hide both their order and a key written
    // twice.
    std::vector<std::string> keys;  // in order
    std::map<std::string, std::string> values;
};

// Cuts the text at each CR LF and each line at its first '='. "size=2500" gives the key size and
// the value 2500, and reading goes on two characters after the line.
CrcLines ReadCrcLines(const std::string& text) {
    CrcLines read;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = text.find("\r\n", at);
        // A last line ending in a bare LF, or in nothing, is recorded as a failure and ends the
        // loop, as there is no further position to move on to.
        if (end == std::string::npos) {
            ADD_FAILURE() << "a line without CR LF: " << text.substr(at);
            break;
        }
        const std::string line = text.substr(at, end - at);
        const std::size_t eq = line.find('=');
        // A line without '=' fails the test but does not stop the reading: npos + 1 wraps to 0, so
        // the whole line is taken as both key and value.
        EXPECT_NE(eq, std::string::npos) << line;
        read.keys.push_back(line.substr(0, eq));
        read.values[line.substr(0, eq)] = line.substr(eq + 1);
        at = end + 2;
    }
    return read;
}

// The reference value comes straight from zlib, as eight upper-case digits with leading zeros, the
// form the .crc must have.
std::string ZlibCrc32Hex(const std::string& data) {
    const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()));
    char hex[9];
    std::snprintf(hex, sizeof hex, "%08lX", crc);
    return hex;
}

bool Have7z() { return RunProcess({"7z", "i"}).exitStatus == 0; }

TEST(NumberedFormat, KeepsTheWholeNameAndJoinsByCatVorelSha256sumAnd7z) {
    TempDir dir;
    const std::string data = PatternBytes(2500, 3);
    WriteFile(dir / "report.pdf", data);
    // Shares the title but not the extension. Names built from the title alone would mix the two
    // files' sets; the listing below shows it untouched.
    WriteFile(dir / "report.docx", "another file of the same title");

    const auto run = Cli(dir, {"--format", "numbered", "-s", "1000", "report.pdf"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, "vorel-cli: report.pdf: 3 pieces (report.pdf.001–report.pdf.003), report.pdf.sha256, "
                       "report.pdf.crc, report.pdf.bat\n");
    // The full listing, so a temporary file left behind or a missing companion fails.
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"report.pdf", "report.docx", "report.pdf.001",
                                                         "report.pdf.002", "report.pdf.003", "report.pdf.sha256",
                                                         "report.pdf.crc", "report.pdf.bat"}));
    const CrcLines crc = ReadCrcLines(ReadFile(dir / "report.pdf.crc"));
    // An ASCII name needs no filenameutf8 key; the test with the Japanese name covers that one.
    EXPECT_EQ(crc.keys, (std::vector<std::string>{"filename", "size", "crc32"}));
    EXPECT_EQ(crc.values.at("filename"), "report.pdf");
    EXPECT_EQ(crc.values.at("size"), "2500");
    EXPECT_EQ(crc.values.at("crc32"), ZlibCrc32Hex(data));
    // The last piece holds bytes 2,000 to 2,499.
    EXPECT_EQ(ReadFile(dir / "report.pdf.003"), data.substr(2000));
    EXPECT_EQ(*BuildNumberedRejoinScript("report", ".pdf", 3), ReadFile(dir / "report.pdf.bat"));
    // With no target named, copy /b appends to the first file, so the script grows report.pdf
    // piece by piece.
    EXPECT_NE(ReadFile(dir / "report.pdf.bat").find("copy /b report.pdf+report.pdf.003\r\n"), std::string::npos);

    // The 0 in the pattern keeps the .sha256, .crc and .bat files out, and the shell's sorted
    // expansion puts the pieces in order.
    const auto cat = RunProcess({"sh", "-c", "cat report.pdf.0*"}, {.dir = dir.path()});
    EXPECT_EQ(cat.out, data);
    EXPECT_EQ(RunProcess({"sha256sum", "--quiet", "-c", "report.pdf.sha256"}, {.dir = dir.path()}).exitStatus, 0);

    // Without the source in the way, what each join below leaves at report.pdf was made from the
    // pieces.
    fs::rename(dir / "report.pdf", dir / "original");
    for (const char* given : {"report.pdf.001", "report.pdf.002", "report.pdf.sha256", "report.pdf.crc",
                              "report.pdf.bat"}) {
        SCOPED_TRACE(given);
        const auto join = Cli(dir, {"-q", "-y", "--join", given});
        EXPECT_EQ(join.exitStatus, 0) << join.err << " (0: checked against the .sha256)";
        EXPECT_EQ(ReadFile(dir / "report.pdf"), data);
        // The next file given must restore report.pdf again, not find it already there.
        fs::remove(dir / "report.pdf");
    }

    // Comes after the other checks, so a machine without 7z still runs those and skips only this
    // last part; under CI its absence is a failure.
    if (!Have7z()) {
        if (testing::UnderCi()) FAIL() << "7z is missing (install with scripts/install-deps --test)";
        GTEST_SKIP() << "needs 7z (install with scripts/install-deps --test)";
    }
    fs::create_directory(dir.path() / "by7z");
    // 7z takes the folder directly after -o, without a blank, and goes on from .001 to the
    // following volumes by itself.
    const auto sevenZip = RunProcess({"7z", "x", "-oby7z", "report.pdf.001"}, {.dir = dir.path()});
    EXPECT_EQ(sevenZip.exitStatus, 0) << sevenZip.out << sevenZip.err;
    EXPECT_EQ(ReadFile(dir / "by7z/report.pdf"), data);
}

TEST(NumberedFormat, ASetOf1200PiecesRunsPast999) {
    TempDir dir;
    const std::string data = PatternBytes(12'005, 5);
    WriteFile(dir / "many.bin", data);

    // 12,005 / 1,200 is 10, so 1,199 pieces hold 10 bytes each, 11,990 together, and the last
    // takes the remaining 15.
    const auto run = Cli(dir, {"-q", "-f", "numbered", "--pieces", "1200", "many.bin"});
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::string joined;
    // Counted by number, not by sorted name: a sort would put .1000 before .101 and scramble the
    // contents.
    for (int number = 1; number <= 1200; ++number) joined += ReadFile(dir / ("many.bin" + NumberedSuffix(number)));
    EXPECT_EQ(joined, data);
    EXPECT_TRUE(fs::exists(dir / "many.bin.999"));
    EXPECT_TRUE(fs::exists(dir / "many.bin.1000"));
    EXPECT_FALSE(fs::exists(dir / "many.bin.1201"));
    EXPECT_EQ(fs::file_size(dir / "many.bin.1200"), 10u + 5u) << "split -n leaves the rest to the last";

    fs::rename(dir / "many.bin", dir / "original");
    // Starting from .001, the join has to carry on from .999 to the four-digit .1000.
    const auto join = Cli(dir, {"-q", "--join", "many.bin.001"});
    EXPECT_EQ(join.exitStatus, 0) << join.err;
    EXPECT_EQ(ReadFile(dir / "many.bin"), data);
}

TEST(NumberedFormat, NamesOutsideAsciiAndNoCrcOrScript) {
    TempDir dir;
    const std::string data = PatternBytes(300, 4);
    WriteFile(dir / "写真 1.jpg", data);
    ASSERT_EQ(Cli(dir, {"-q", "-f", "numbered", "--pieces", "3", "写真 1.jpg"}).exitStatus, 0);
    const CrcLines crc = ReadCrcLines(ReadFile(dir / "写真 1.jpg.crc"));
    // A name outside ASCII adds a second name key, so a reader can take it either in code page 932
    // or in UTF-8.
    EXPECT_EQ(crc.keys, (std::vector<std::string>{"filename", "filenameutf8", "size", "crc32"}));
    EXPECT_EQ(crc.values.at("filename"), "\x8e\xca\x90\x5e 1.jpg") << "in code page 932";
    EXPECT_EQ(crc.values.at("filenameutf8"), "写真 1.jpg");
    EXPECT_EQ(crc.values.at("crc32"), ZlibCrc32Hex(data));
    EXPECT_NE(ReadFile(dir / "写真 1.jpg.bat").find(*ToCodePage932("copy /b \"写真 1.jpg\"+\"写真 1.jpg.003\"")),
              std::string::npos)
        << "quoted, as every name with a blank, in code page 932";

    // Splits again over the three pieces of the first run; -y lets them be replaced.
    const auto bare = Cli(dir, {"-y", "-f", "numbered", "--no-crc", "--no-script", "--pieces", "2", "写真 1.jpg"});
    EXPECT_EQ(bare.exitStatus, 0) << bare.err;
    EXPECT_FALSE(fs::exists(dir / "写真 1.jpg.crc")) << "an old .crc would not describe the new pieces";
    EXPECT_FALSE(fs::exists(dir / "写真 1.jpg.bat"));
    EXPECT_EQ(fs::file_size(dir / "写真 1.jpg.002"), 150u);
    EXPECT_EQ(RunProcess({"sha256sum", "--quiet", "-c", "写真 1.jpg.sha256"}, {.dir = dir.path()}).exitStatus, 0);
}

// Without a script or a .crc nothing holds a name but the checksum file, which holds any name:
// names no script could hold are split, their lines in the escaped form sha256sum writes where
// they need one, and sha256sum checks them. With a script the same names are refused.
TEST(NumberedFormat, NamesNoScriptCouldHoldAreSplitWhereNoScriptIsWritten) {
    const struct {
        std::string name;
        bool escapedLine;  // sha256sum writes its line with a backslash in front
        bool joined;       // our join restores it (it refuses a backslash or a control character)
    } cases[] = {
        {"a:b.bin", false, true},
        {"what?.bin", false, true},
        {"star*<pipe|>.bin", false, true},
        {"back\\slash.bin", true, false},
        {"tab\tname.bin", false, false},
        {"line\nbreak.bin", true, false},
        {"carriage\rreturn.bin", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string data = PatternBytes(2500, 6);
        WriteFile(dir / c.name, data);
        EXPECT_EQ(Cli(dir, {"-q", "-f", "numbered", "-s", "1000", c.name}).exitStatus, 1) << "a script names it";
        EXPECT_FALSE(fs::exists(dir / (c.name + ".001")));

        const auto run = Cli(dir, {"-q", "-f", "numbered", "--no-script", "--no-crc", "-s", "1000", c.name});
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(ReadFile(dir / (c.name + ".003")), data.substr(2000));
        const std::string sums = ReadFile(dir / (c.name + ".sha256"));
        const auto peer = RunProcess({"sha256sum", c.name + ".001", c.name + ".002", c.name + ".003", c.name},
                                     {.dir = dir.path()});
        EXPECT_EQ(sums, peer.out) << "the lines sha256sum writes for the same files";
        EXPECT_EQ(sums.front() == '\\', c.escapedLine);
        EXPECT_EQ(RunProcess({"sha256sum", "--quiet", "-c", c.name + ".sha256"}, {.dir = dir.path()}).exitStatus, 0);
        if (c.joined) {
            fs::remove(dir / c.name);
            const auto join = Cli(dir, {"-q", "--join", c.name + ".001"});
            EXPECT_EQ(join.exitStatus, 0) << join.err;
            EXPECT_EQ(ReadFile(dir / c.name), data);
        }
    }
}

// A name whose checksum file the system cannot hold (250 bytes: NAME.EXT.sha256 is 257) is
// split with its pieces, .crc and script, told of, and the status says an output is missing.
TEST(NumberedFormat, ASplitWithoutItsChecksumFileEndsWithOne) {
    TempDir dir;
    const std::string name = std::string(246, 'n') + ".bin";
    WriteFile(dir / name, PatternBytes(3000, 7));
    const auto run = Cli(dir, {"-q", "-f", "numbered", "-s", "1000", name});
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.err.find("照合用ファイル (.sha256) を作れませんでした"), std::string::npos) << run.err;
    for (const char* ext : {".001", ".003", ".crc", ".bat"}) EXPECT_TRUE(fs::exists(dir / (name + ext))) << ext;
}

// The numbered set's script restores the source in a real command prompt: an ASCII name and a
// Japanese one with a blank, in the Japanese locale (code page 932).
TEST(NumberedFormat, TheScriptRestoresInTheCommandPrompt) {
    if (const std::string missing = WineCmd::MissingReason(); !missing.empty()) {
        if (testing::UnderCi()) FAIL() << missing;
        GTEST_SKIP() << missing;
    }
    ASSERT_EQ(WineCmd::EnsurePrefix(), "");
    for (const std::string name : {"data.zip", "写真 1.jpg"}) {
        TempDir dir;
        TempDir out;
        const std::string bytes = PatternBytes(3000, 5);
        WriteFile(dir / name, bytes);
        ASSERT_EQ(Cli(dir, {"-q", "-f", "numbered", "-s", "1000", name}).exitStatus, 0) << name;
        fs::remove(dir / name);
        const auto run = WineCmd::RunWithItsChcp(dir.path(), name + ".bat", false, out / "cmd.out");
        EXPECT_EQ(run.exitCode, 0) << name << ": " << run.output;
        ASSERT_TRUE(fs::exists(dir / name)) << name << ": " << run.output;
        EXPECT_EQ(ReadFile(dir / name), bytes) << name;
    }
}

// Joiners of numbered sets read up to the first missing number: a re-split into fewer pieces
// must leave none of the earlier set beyond its last, whatever it writes beside them.
TEST(NumberedFormat, AResplitIntoFewerPiecesLeavesNoneOfTheEarlierBeyondItsLast) {
    // The second round writes neither .crc nor script, so clearing the old pieces must not depend
    // on finding those files.
    for (const std::vector<std::string> extra : {std::vector<std::string>{}, {"--no-crc", "--no-script"}}) {
        TempDir dir;
        const std::string bytes = PatternBytes(5000, 3);
        WriteFile(dir / "a.bin", bytes);
        std::vector<std::string> first{"-q", "-f", "numbered", "-s", "1000"};
        first.insert(first.end(), extra.begin(), extra.end());
        first.push_back("a.bin");
        ASSERT_EQ(Cli(dir, first).exitStatus, 0);
        ASSERT_TRUE(fs::exists(dir / "a.bin.005"));
        std::vector<std::string> again{"-q", "-y", "-f", "numbered", "-s", "2000"};
        again.insert(again.end(), extra.begin(), extra.end());
        again.push_back("a.bin");
        const auto run = Cli(dir, again);
        // 5,000 bytes make five pieces at 1,000 but three at 2,000, so .004 and .005 belong to the
        // earlier set only.
        ASSERT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_TRUE(fs::exists(dir / "a.bin.003"));
        EXPECT_FALSE(fs::exists(dir / "a.bin.004"));
        EXPECT_FALSE(fs::exists(dir / "a.bin.005"));
        // The pattern would pick up a leftover .004 or .005 and append old bytes to the source.
        const auto cat = RunProcess({"sh", "-c", "cat a.bin.0*"}, {.dir = dir.path()});
        EXPECT_EQ(cat.out, bytes) << "cat of the set gives the source";
    }
}

// A 251-byte name holds ".999" and not ".1000": such a FILE is refused before its first piece, and
// the FILEs after it are split; a stream of that name stops at the first name that cannot be.
TEST(NumberedFormat, APieceNameTooLongForTheSystemRefusesThatFileAlone) {
    const std::string kTooLong = "ファイル名かフォルダーのパスが長すぎるため、構成ファイルの名前を作れません。";
    const std::string longName = std::string(247, 'n') + ".bin";
    TempDir dir;
    WriteFile(dir / longName, PatternBytes(1000, 3));
    WriteFile(dir / "later.bin", PatternBytes(3000, 4));
    const auto run = Cli(dir, {"-q", "-f", "numbered", "--pieces", "1000", longName, "later.bin"});
    EXPECT_EQ(run.exitStatus, 1) << run.err;
    EXPECT_NE(run.err.find("vorel-cli: " + longName + ": " + kTooLong), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir / (longName + ".001"))) << "refused before its first piece";
    EXPECT_TRUE(fs::exists(dir / "later.bin.1000")) << "the later FILE is split";

    // 999 pieces fit.
    const auto fits = Cli(dir, {"-q", "-f", "numbered", "--no-checksum", "--pieces", "999", longName});
    EXPECT_EQ(fits.exitStatus, 0) << fits.err;
    EXPECT_TRUE(fs::exists(dir / (longName + ".999")));

    TempDir streamed;
    const auto before = testing::Contents(streamed.path());
    WriteFile(dir / "input", PatternBytes(1000, 5));
    const auto stream = RunProcess({"/bin/sh", "-c", "exec \"$@\" < \"$0\"", dir / "input", VOREL_CLI_PATH,
                                    "-f", "numbered", "-s", "1", "--name", longName, "-"},
                                   {.dir = streamed.path()});
    EXPECT_EQ(stream.exitStatus, 1) << stream.err;
    EXPECT_NE(stream.err.find(kTooLong), std::string::npos) << stream.err;
    EXPECT_EQ(testing::Contents(streamed.path()), before) << "what it wrote is removed";
}

// Memory enough for the program and two scripts of the largest size, not for a line each. Under
// AddressSanitizer, which reserves its shadow memory at start, no address-space limit lets the
// program run at all: that build checks the refusal alone.
#if defined(__SANITIZE_ADDRESS__)
constexpr const char* kScriptMemoryLimit = "";
#else
constexpr const char* kScriptMemoryLimit = "ulimit -v 400000 && ";
#endif

// A hostile NAME.EXT.bat beside a numbered set: one larger than any script this program writes
// is refused before it is read, within a few megabytes of memory; one of a size that is written
// is compared line by line, the first line that differs named.
TEST(NumberedFormat, AScriptLargerThanAnyWrittenIsRefusedUnread) {
    const std::string kTooLarge = "復元用バッチファイルが大きすぎます。";
    const struct {
        std::uint64_t newlines;  // the hostile script: this many empty lines
        std::string says;
    } cases[] = {
        {16u << 20, kTooLarge},
        {kMaxNumberedScriptBytes + 1, kTooLarge},
        {kMaxNumberedScriptBytes, "1 行目"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.newlines);
        TempDir dir;
        WriteFile(dir / "a.bin", PatternBytes(3000, 3));
        ASSERT_EQ(Cli(dir, {"-q", "-f", "numbered", "--no-script", "-s", "1000", "a.bin"}).exitStatus, 0);
        fs::remove(dir / "a.bin");
        WriteFile(dir / "a.bin.bat", std::string(c.newlines, '\n'));
        const auto run = RunProcess({"/bin/sh", "-c", std::string(kScriptMemoryLimit) + "exec \"$@\"", "sh",
                                     VOREL_CLI_PATH, "--join", "a.bin.bat"},
                                    {.dir = dir.path()});
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitStatus, 2) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err.substr(0, 400);
        EXPECT_FALSE(fs::exists(dir / "a.bin"));
    }
}

TEST(NumberedFormat, UsageErrors) {
    TempDir dir;
    // The limit on --pieces depends on the format: 9999 for numbered, 100 for the default. That is
    // why 10000 and 101 are each the first count refused.
    for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"--format", "zip", "a"}, "unknown format 'zip': choose c00 (NAME.c00...) or numbered (NAME.EXT.001...)"},
             {{"-f", "numbered", "--pieces", "10000", "a"}, "invalid number of pieces '10000': give a whole number from 2 to 9999"},
             {{"--pieces", "101", "a"}, "invalid number of pieces '101': give a whole number from 2 to 100"},
             {{"--join", "a.001", "-f", "numbered"}, "--format is for a split: a join reads every format"},
             {{"--no-crc", "a"}, "--no-crc and --no-script are for --format numbered"},
         }) {
        const auto run = Cli(dir, args);
        EXPECT_EQ(run.exitStatus, 64);
        EXPECT_EQ(run.err, "vorel-cli: " + message + "\nTry 'vorel-cli --help' for more information.\n");
    }
}

// A source that needs more pieces than its format holds is refused with the smallest size in a
// unit too, and the -s that gives it; the default format's refusal names the numbered format.
TEST(TooManyPieces, TheRefusalGivesTheSmallestSizeWithAUnitAndTheNumberedFormat) {
    TempDir dir;
    WriteFile(dir / "a.bin", PatternBytes(1'000'000, 3));
    const struct {
        const char* label;
        std::vector<std::string> args;
        std::string hint;
    } cases[] = {
        {"c00", {"-s", "1000", "a.bin"}, " (9.77 KiB: -s 10K; or -f numbered, up to 9999 pieces)\n"},
        {"numbered", {"-f", "numbered", "-s", "10", "a.bin"}, " (101 bytes: -s 101)\n"},
        {"a size of megabytes", {"-s", "10K", "b.bin"}, " (7.00 MiB: -s 7M; or -f numbered, up to 9999 pieces)\n"},
    };
    std::ofstream(dir / "b.bin").close();
    fs::resize_file(dir / "b.bin", 700ull << 20);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto run = Cli(dir, c.args);
        EXPECT_EQ(run.exitStatus, 1);
        EXPECT_TRUE(run.err.ends_with(c.hint)) << run.err;
        EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << "one line";
    }
    fs::remove(dir / "b.bin");
    // What it gives is enough.
    const auto again = Cli(dir, {"-s", "10K", "--no-sync", "a.bin"});
    EXPECT_EQ(again.exitStatus, 0) << again.err;
}

}  // namespace
}  // namespace vorel
