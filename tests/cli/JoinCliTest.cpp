// vorel-cli --join, run as a recipient runs it: sets made by vorel-cli itself, by coreutils'
// split, and a .001 + .crc set as other splitters write it; the exit status says what was checked.
#include <gtest/gtest.h>
#include <zlib.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "faults/FaultSupport.h"
#include "fixtures/Process.h"
#include "fixtures/Sha256Oracle.h"

namespace vorel {
namespace {

using namespace vorel::testing;
namespace fs = std::filesystem;

// The completion's one line on standard output, naming the restored file as the user would.
std::string Done(const std::string& how, const std::string& shown) {
    return "vorel-cli: " + shown + ": ファイルの復元が終了しました。 " + how + "\n";
}
const std::string kBySha = "照合用ファイルの SHA-256 と一致しました。";
const std::string kByCrc = "照合用ファイルの CRC-32 と一致しました。";
const std::string kUnchecked = "照合用ファイルがないため、内容が正しいかどうかは確かめられませんでした。";
std::string UncheckedNote(const std::string& given) {
    return "vorel-cli: " + given + ": nothing could be checked: the set has no checksum file\n";
}

// Gives each test its own empty folder. The program runs inside it and gets relative names, while
// the messages it prints are expected to carry full paths.
class JoinCli : public ::testing::Test {
protected:
    // data cut by coreutils' split into name.001, name.002, ...
    void SplitByCoreutils(const std::string& name, const std::string& data, int pieceSize) {
        // The source exists only to be cut: split needs a file to read, and its pieces take their
        // names from it.
        WriteFile(work / name, data);
        // The suffix options give three digits counted from 1, where split by itself would begin
        // at 000. With 7,777 bytes and a pieceSize of 1,000 the result is .001 to .008, the last
        // holding 777 bytes. ASSERT_EQ can stand here because the helper returns void.
        ASSERT_EQ(RunProcess({"split", "-d", "-a", "3", "--numeric-suffixes=1", "-b", std::to_string(pieceSize),
                              name, name + "."},
                             {.dir = work.path()})
                      .exitStatus,
                  0);
        // Left in place, movie.mkv would be an existing file at the name the join restores, and
        // the run would turn into the overwrite question.
        fs::remove(work.path() / name);
    }

    // work / name is used as a string, for file contents and message texts; work.path() / name is
    // a filesystem path, for the fs:: calls.
    TempDir work;
};

TEST_F(JoinCli, EveryKindOfSetRoundTrips) {
    // Ours, split by vorel-cli and joined from its script.
    const std::string data = PatternBytes(25'000, 3);
    WriteFile(work / "data.bin", data);
    ASSERT_EQ(RunCli(work.path(), {"-s", "10000", "data.bin"}).exitStatus, 0);
    fs::rename(work.path() / "data.bin", work.path() / "original");
    const CliResult ours = RunCli(work.path(), {"--join", "data.bat"});
    EXPECT_EQ(ours.exitStatus, 0) << ours.err;
    EXPECT_EQ(ours.out, Done(kBySha, "data.bin"));
    EXPECT_EQ(ours.err, "");
    EXPECT_TRUE(ReadFile(work / "data.bin") == data);

    // The same set to another place, from a piece; into a folder under its own name, as cp and
    // 7z x -o put it, the folder named as given (or a link to one).
    fs::create_directory(work.path() / "out");
    fs::create_directory_symlink("out", work.path() / "link");
    const struct {
        const char* output;
        std::string restored, shown;
    } places[] = {
        {"out/copy.bin", "out/copy.bin", "out/copy.bin"},
        {"out", "out/data.bin", "out/data.bin"},
        {"out/", "out/data.bin", "out/data.bin"},
        {"./link", "out/data.bin", "./link/data.bin"},
    };
    for (const auto& place : places) {
        SCOPED_TRACE(place.output);
        fs::remove(work.path() / place.restored);
        const CliResult elsewhere = RunCli(work.path(), {"--join", "data.c02", "-o", place.output});
        EXPECT_EQ(elsewhere.exitStatus, 0) << elsewhere.err;
        EXPECT_EQ(elsewhere.out, Done(kBySha, place.shown));
        EXPECT_TRUE(ReadFile(work / place.restored) == data);
    }
    EXPECT_EQ(Names(work.path() / "out"), (std::set<std::string>{"copy.bin", "data.bin"}));

    // Raw numbered pieces by coreutils' split: nothing to check, a note on standard error, and
    // exit status 0, as cat would end.
    const std::string movie = PatternBytes(7'777, 4);
    SplitByCoreutils("movie.mkv", movie, 1000);
    ASSERT_TRUE(fs::exists(work.path() / "movie.mkv.008"));
    const CliResult numbered = RunCli(work.path(), {"--join", "movie.mkv.003"});
    EXPECT_EQ(numbered.exitStatus, 0) << numbered.err;
    EXPECT_EQ(numbered.out, Done(kUnchecked, "movie.mkv"));
    EXPECT_EQ(numbered.err, UncheckedNote("movie.mkv.003"));
    EXPECT_TRUE(ReadFile(work / "movie.mkv") == movie);

    // NAME.001 + NAME.crc, as the format has it: checked by CRC-32.
    const std::string photo = PatternBytes(2'500, 5);
    SplitByCoreutils("photo", photo, 1000);
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08lX",
                  crc32(0, reinterpret_cast<const Bytef*>(photo.data()), static_cast<uInt>(photo.size())));
    WriteFile(work / "photo.crc", "filename=photo.jpg\r\nsize=2500\r\ncrc32=" + std::string(crc) + "\r\n");
    const CliResult withCrc = RunCli(work.path(), {"--join", "photo.crc"});
    EXPECT_EQ(withCrc.exitStatus, 0) << withCrc.err;
    EXPECT_EQ(withCrc.out, Done(kByCrc, "photo.jpg"));
    EXPECT_TRUE(ReadFile(work / "photo.jpg") == photo);
}

TEST_F(JoinCli, ADamagedSetExitsWith2AndKeepsNothing) {
    const std::string data = PatternBytes(25'000, 6);
    WriteFile(work / "data.bin", data);
    ASSERT_EQ(RunCli(work.path(), {"-s", "10000", "data.bin"}).exitStatus, 0);
    fs::remove(work.path() / "data.bin");
    std::string piece = ReadFile(work / "data.c01");
    piece[5000] = static_cast<char>(piece[5000] ^ 0x80);
    WriteFile(work / "data.c01", piece);
    const auto before = Contents(work.path());

    const CliResult run = RunCli(work.path(), {"--join", "data.bat"});

    EXPECT_EQ(run.exitStatus, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("構成ファイルが壊れています。"), std::string::npos) << run.err;
    EXPECT_EQ(run.err, "vorel-cli: data.c01: 構成ファイルが壊れています。SHA-256 が照合用ファイルと一致しません。 "
                       "このファイルをもう一度コピーしてから復元してください。 何も書き込んでいません。\n")
        << "one line that names the piece to copy again";
    EXPECT_EQ(Contents(work.path()), before);
}

TEST_F(JoinCli, AnExistingFileIsTheOverwriteQuestion) {
    const std::string movie = PatternBytes(3'000, 7);
    SplitByCoreutils("movie.mkv", movie, 1000);
    WriteFile(work / "movie.mkv", "mine");
    // Answered by an option or for want of a terminal, the question is not printed: a line says
    // what was answered.
    const struct {
        const char* label;
        std::vector<std::string> args;
        int status;
        std::string err;
    } cases[] = {
        {"-n", {"--join", "movie.mkv.001", "-n"}, 2, "vorel-cli: movie.mkv: not joined: the existing file is kept (-n)\n"},
        {"not a terminal", {"--join", "movie.mkv.001"}, 2,
         "vorel-cli: movie.mkv: not joined: standard input is not a terminal to ask on (give -y to overwrite)\n"},
        {"-y", {"-y", "--join", "movie.mkv.001"}, 0,
         "vorel-cli: movie.mkv: replacing the existing file (-y)\n" + UncheckedNote("movie.mkv.001")},
        {"-o elsewhere", {"-n", "--join", "movie.mkv.001", "-o", "./movie.mkv"}, 2,
         "vorel-cli: ./movie.mkv: not joined: the existing file is kept (-n)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const CliResult run = RunCli(work.path(), c.args);
        EXPECT_EQ(run.exitStatus, c.status);
        EXPECT_EQ(run.err, c.err);
    }
    EXPECT_TRUE(ReadFile(work / "movie.mkv") == movie);
}

TEST_F(JoinCli, TheChecksumFileIsAskedAboutAndNeverLeftStale) {
    const std::string data = PatternBytes(2'500, 8);
    WriteFile(work / "data.bin", data);
    WriteFile(work / "data.sha256", "mine\n");

    // Alone, it is the overwrite question, as a piece would be.
    const CliResult declined = RunCli(work.path(), {"-s", "1000", "-n", "data.bin"});
    EXPECT_EQ(declined.exitStatus, 1);
    EXPECT_EQ(declined.err, "vorel-cli: data.bin: not split: the existing pieces are kept (-n): " +
                                (work / "data.sha256") + "; not written by Vorel: " + (work / "data.sha256") + "\n");
    EXPECT_EQ(ReadFile(work / "data.sha256"), "mine\n");
    EXPECT_FALSE(fs::exists(work.path() / "data.c00"));

    // A split without one removes the old one: it would not describe the new pieces.
    ASSERT_EQ(RunCli(work.path(), {"-s", "1000", "-y", "data.bin"}).exitStatus, 0);
    EXPECT_EQ(ReadFile(work / "data.sha256"), ExpectedChecksums("data", ".bin", data, 1000));
    ASSERT_EQ(RunCli(work.path(), {"-s", "500", "-y", "--no-checksum", "data.bin"}).exitStatus, 0);
    EXPECT_FALSE(fs::exists(work.path() / "data.sha256"));
    fs::remove(work.path() / "data.bin");
    const CliResult join = RunCli(work.path(), {"--join", "data.bat"});
    EXPECT_EQ(join.exitStatus, 0) << join.err;
    EXPECT_EQ(join.err, UncheckedNote("data.bat"));
    EXPECT_TRUE(ReadFile(work / "data.bin") == data);
}

TEST_F(JoinCli, TheProgressLineAsForASplit) {
    const std::string data = PatternBytes(3'000'000, 9);
    WriteFile(work / "a.bin", data);
    ASSERT_EQ(RunCli(work.path(), {"-s", "1000000", "a.bin"}).exitStatus, 0);
    fs::remove(work.path() / "a.bin");

    const CliResult forced = RunCli(work.path(), {"--join", "a.bat", "--progress"});
    EXPECT_EQ(forced.exitStatus, 0) << forced.err;
    EXPECT_NE(forced.err.find("\ra.bin  100%"), std::string::npos) << forced.err;
    EXPECT_EQ(forced.out, Done(kBySha, "a.bin")) << "the completion reads as without it";

    fs::remove(work.path() / "a.bin");
    const CliResult piped = RunCli(work.path(), {"--join", "a.bat"});
    EXPECT_EQ(piped.exitStatus, 0);
    EXPECT_EQ(piped.err, "") << "no progress line through a pipe";
}

// --check reads the set as a join would and writes nothing: every bad piece is named, and the
// exit status says whether the set is good (0), bad (2), or has nothing to check it by (1).
TEST_F(JoinCli, CheckNamesEveryBadPieceAndWritesNothing) {
    const std::string data = PatternBytes(25'000, 6);
    auto flip = [&](const std::string& name) {
        std::string bytes = ReadFile(work / name);
        bytes[10] = static_cast<char>(bytes[10] ^ 0x01);
        WriteFile(work / name, bytes);
    };
    auto ours = [&] {
        WriteFile(work / "data.bin", data);
        ASSERT_EQ(RunCli(work.path(), {"-s", "10000", "data.bin"}).exitStatus, 0);
        fs::remove(work.path() / "data.bin");
    };
    const std::string damaged = "構成ファイルが壊れています。SHA-256 が照合用ファイルと一致しません。";
    const std::string kAgain = "このファイルをもう一度コピーしてください。";
    const struct {
        const char* label;
        std::function<void()> make;
        const char* given;
        int status;
        std::string out;
        std::vector<std::string> inErr;  // each once
    } cases[] = {
        {"a good set", ours, "data.c01", 0, "vorel-cli: data.sha256: 構成ファイルはすべて、照合用ファイルと一致しました。\n", {}},
        {"two bad pieces",
         [&] {
             ours();
             flip("data.c00");
             flip("data.c02");
         },
         "data.bat", 2, "",
         {"vorel-cli: data.c00: " + damaged + " " + kAgain + "\n", "vorel-cli: data.c02: " + damaged + " " + kAgain + "\n",
          "vorel-cli: data.sha256: 構成ファイルをつないだ内容の SHA-256 が、照合用ファイルと一致しません。"}},
        {"a missing piece",
         [&] {
             ours();
             fs::remove(work.path() / "data.c01");
         },
         "data.bat", 2, "", {"vorel-cli: data.c01: 構成ファイルが足りません。 " + kAgain + "\n"}},
        // Each in the set's order, and the one found missing does not hide the damaged one.
        {"a missing and a damaged piece",
         [&] {
             ours();
             fs::remove(work.path() / "data.c00");
             flip("data.c02");
         },
         "data.bat", 2, "",
         {"vorel-cli: data.c00: 構成ファイルが足りません。 " + kAgain + "\nvorel-cli: data.c02: " + damaged + " " + kAgain +
          "\n"}},
        {"a missing piece of a set cut by split",
         [&] {
             SplitByCoreutils("movie.mkv", data, 10000);
             fs::remove(work.path() / "movie.mkv.002");
         },
         "movie.mkv.001", 2, "", {"vorel-cli: movie.mkv.002: 構成ファイルが足りません。 " + kAgain + "\n"}},
        {"a .crc set with a bad piece",
         [&] {
             SplitByCoreutils("photo", data, 10000);
             char crc[9];
             std::snprintf(crc, sizeof crc, "%08lX",
                           crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
             WriteFile(work / "photo.crc", "filename=photo.jpg\r\nsize=25000\r\ncrc32=" + std::string(crc) + "\r\n");
             flip("photo.002");
         },
         "photo.001", 2, "", {"構成ファイルをつないだ内容の CRC-32 が、照合用ファイルと一致しません。"}},
        {"nothing to check", [&] { SplitByCoreutils("movie.mkv", data, 10000); }, "movie.mkv.001", 1, "",
         {"vorel-cli: movie.mkv.001: 照合用ファイルがないため、構成ファイルは確かめられませんでした。\n"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto& entry : fs::directory_iterator(work.path())) fs::remove_all(entry.path());
        c.make();
        const auto before = Contents(work.path());

        const CliResult run = RunCli(work.path(), {"--check", c.given});

        EXPECT_EQ(run.exitStatus, c.status) << run.err;
        EXPECT_EQ(run.out, c.out);
        for (const std::string& part : c.inErr) EXPECT_EQ(Occurrences(run.err, part), 1u) << part << "\n" << run.err;
        if (c.inErr.empty()) EXPECT_EQ(run.err, "");
        if (c.status != 0) EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;
        EXPECT_EQ(Contents(work.path()), before) << "nothing written";
    }
}

// --delete-pieces removes the set's files only after a join that was checked; a set with nothing
// to check is refused before anything is written, and a failed check keeps every piece.
TEST_F(JoinCli, DeletePiecesOnlyAfterACheckedJoin) {
    const std::string data = PatternBytes(25'000, 7);
    WriteFile(work / "data.bin", data);
    ASSERT_EQ(RunCli(work.path(), {"-s", "10000", "data.bin"}).exitStatus, 0);
    fs::remove(work.path() / "data.bin");

    // Damaged: nothing joined, nothing removed.
    const std::string good = ReadFile(work / "data.c01");
    WriteFile(work / "data.c01", good.substr(0, 5000) + "x" + good.substr(5001));
    auto before = Contents(work.path());
    const CliResult bad = RunCli(work.path(), {"--join", "data.bat", "--delete-pieces"});
    EXPECT_EQ(bad.exitStatus, 2);
    EXPECT_EQ(Contents(work.path()), before);

    // Checked: joined, then the pieces, the script and the checksum file go.
    WriteFile(work / "data.c01", good);
    const CliResult run = RunCli(work.path(), {"--join", "data.bat", "--delete-pieces"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(Contents(work.path()), (std::map<std::string, std::string>{{"data.bin", data}}));
    EXPECT_EQ(run.out, Done(kBySha, "data.bin") +
                           "vorel-cli: data.bat: 照合が済んだため、構成ファイルと復元用・照合用のファイルを削除しました。\n");

    // Nothing to check: refused before the join.
    SplitByCoreutils("movie.mkv", data, 10000);
    before = Contents(work.path());
    const CliResult unchecked = RunCli(work.path(), {"--join", "movie.mkv.001", "--delete-pieces"});
    EXPECT_EQ(unchecked.exitStatus, 2);
    EXPECT_EQ(unchecked.err, "vorel-cli: movie.mkv.001: 照合用ファイルがないため、復元しても内容を確かめられません。 "
                             "構成ファイルを削除する指定があるため、復元しません。\n");
    EXPECT_EQ(Contents(work.path()), before);
}

// -o - sends the joined bytes down standard output, checked as they go; the messages go to
// standard error. A failed check exits 2, and what was sent before it stays sent.
TEST_F(JoinCli, JoinToStandardOutput) {
    const std::string data = PatternBytes(25'000, 8);
    WriteFile(work / "data.bin", data);
    ASSERT_EQ(RunCli(work.path(), {"-s", "10000", "data.bin"}).exitStatus, 0);
    fs::remove(work.path() / "data.bin");
    const auto before = Contents(work.path());

    const CliResult run = RunCli(work.path(), {"--join", "data.bat", "-o", "-"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_TRUE(run.out == data);
    EXPECT_EQ(run.err, "vorel-cli: data.bat: ファイルを復元し、標準出力に書き出しました。 " + kBySha + "\n")
        << "names no file that was not written";
    EXPECT_FALSE(fs::exists(work.path() / "data.bin"));
    EXPECT_EQ(Contents(work.path()), before) << "no file written";

    std::string piece = ReadFile(work / "data.c01");
    piece[42] = static_cast<char>(piece[42] ^ 0x01);
    WriteFile(work / "data.c01", piece);
    const CliResult bad = RunCli(work.path(), {"--join", "data.bat", "-o", "-"});
    EXPECT_EQ(bad.exitStatus, 2);
    EXPECT_TRUE(bad.out == data.substr(0, 10000) + piece) << "nothing after the damaged piece";
    EXPECT_EQ(bad.err, "vorel-cli: data.c01: 構成ファイルが壊れています。SHA-256 が照合用ファイルと一致しません。 "
                       "すでに書き出した内容は取り消せません。\n");
}

// A reader of standard output that has gone (| head -c 10) ends the join as it ends cat: by
// SIGPIPE, with nothing on standard error; a restored file is kept, complete and checked.
TEST_F(JoinCli, AClosedPipeEndsItQuietlyAsItEndsCat) {
    const std::string data = PatternBytes(300'000, 8);
    WriteFile(work / "data.bin", data);
    ASSERT_EQ(RunCli(work.path(), {"-s", "100000", "data.bin"}).exitStatus, 0);
    const ProcessResult peer = RunProcess({"cat", "data.bin"}, {.dir = work.path(), .brokenOutput = true});
    ASSERT_EQ(peer.signal, SIGPIPE) << "the peer's way";
    fs::remove(work.path() / "data.bin");
    const auto before = Contents(work.path());

    const struct {
        const char* label;
        std::vector<std::string> args;
        bool restored;
    } cases[] = {
        {"-o -", {"--join", "data.bat", "-o", "-"}, false},
        {"its line", {"--join", "data.bat"}, true},
        {"a check's line", {"--check", "data.c01"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<std::string> argv{VOREL_CLI_PATH};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const ProcessResult run = RunProcess(argv, {.dir = work.path(), .brokenOutput = true});
        EXPECT_EQ(run.signal, SIGPIPE) << run.exitStatus << " " << run.err;
        EXPECT_EQ(run.err, "");
        auto after = Contents(work.path());
        if (c.restored) {
            EXPECT_TRUE(after["data.bin"] == data);
            after.erase("data.bin");
            fs::remove(work.path() / "data.bin");
        }
        EXPECT_EQ(after, before) << "no temporary file left";
    }
}

// The sets split writes by default, from any of their pieces: letters after the prefix given
// (data.bin.aa ...), digits with -d, the prefix x with none given, and the longer names split
// goes on to past yz and 89. Nothing to check; a gap is a missing piece.
TEST_F(JoinCli, SplitsDefaultSetsAreJoined) {
    const struct {
        const char* label;
        std::vector<std::string> split;  // split's arguments after -b SIZE
        int size, bytes;
        const char* given;
        const char* restored;
    } cases[] = {
        {"letters", {"data.bin", "data.bin."}, 1000, 25'000, "data.bin.ab", "data.bin"},
        {"digits", {"-d", "data.bin", "data.bin."}, 1000, 25'000, "data.bin.07", "data.bin"},
        {"the prefix x", {"data.bin"}, 10'000, 25'000, "xac", "x"},
        {"letters past yz", {"data.bin", "big."}, 1, 700, "big.zaax", "big"},
        {"digits past 89", {"-d", "data.bin", "big."}, 1, 100, "big.00", "big"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto& entry : fs::directory_iterator(work.path())) fs::remove_all(entry.path());
        const std::string data = PatternBytes(static_cast<std::uint64_t>(c.bytes), 9);
        WriteFile(work / "data.bin", data);
        std::vector<std::string> argv{"split", "-b", std::to_string(c.size)};
        argv.insert(argv.end(), c.split.begin(), c.split.end());
        ASSERT_EQ(RunProcess(argv, {.dir = work.path()}).exitStatus, 0);
        ASSERT_TRUE(fs::exists(work.path() / c.given));
        fs::rename(work.path() / "data.bin", work.path() / "original");

        const CliResult run = RunCli(work.path(), {"--join", c.given});
        EXPECT_EQ(run.exitStatus, 0) << run.err;
        EXPECT_EQ(run.out, Done(kUnchecked, c.restored));
        EXPECT_TRUE(ReadFile(work / c.restored) == data);
    }
    // A piece gone from the middle is missing: nothing is restored.
    fs::remove(work.path() / "big");
    fs::remove(work.path() / "big.50");
    const CliResult gap = RunCli(work.path(), {"--join", "big.00"});
    EXPECT_EQ(gap.exitStatus, 2);
    EXPECT_EQ(gap.err, "vorel-cli: big.50: 構成ファイルが足りません。 復元できません。\n");
    EXPECT_FALSE(fs::exists(work.path() / "big"));
}

TEST_F(JoinCli, SplitWithoutChecksumAndUsageErrors) {
    WriteFile(work / "data.bin", PatternBytes(2'500));
    ASSERT_EQ(RunCli(work.path(), {"-s", "1000", "--no-checksum", "data.bin"}).exitStatus, 0);
    // Only the checksum file is left out; the script belongs to the set either way.
    EXPECT_TRUE(fs::exists(work.path() / "data.bat"));
    EXPECT_FALSE(fs::exists(work.path() / "data.sha256"));

    const struct {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--join", "data.bat", "-s", "10"}, "--join takes no divide size, --pieces, --save or --no-checksum"},
        {{"--join", "data.bat", "--no-checksum"}, "--join takes no divide size, --pieces, --save or --no-checksum"},
        {{"--join", "data.bat", "other.bat"}, "--join takes one FILE: 'other.bat' is one more"},
        {{"-o", "x", "data.bin"}, "-o is for --join only"},
        {{"--join"}, "option '--join' needs a value"},
        {{"--no-checksum=1", "data.bin"}, "option '--no-checksum' takes no value"},
    };
    // Some of the wrong command lines name files that exist, such as data.bin, so a split or join
    // begun before the arguments were fully checked would show up in the folder.
    const auto before = Contents(work.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const CliResult run = RunCli(work.path(), c.args);
        EXPECT_EQ(run.exitStatus, 64);
        // The complete standard error: one message line and the hint, nothing else.
        EXPECT_EQ(run.err, "vorel-cli: " + c.message + "\nTry 'vorel-cli --help' for more information.\n");
    }
    EXPECT_EQ(Contents(work.path()), before);
}

}  // namespace
}  // namespace vorel
