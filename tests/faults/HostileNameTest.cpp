// Hostile file names. Each name is split by vorel-cli in a directory of its own, and then either
// restores byte for byte through Wine's cmd.exe (in the default mode and under /v:on) while its
// script creates nothing but the restored file, or is refused with nothing written at all. A
// name outside code page 932 gets a UTF-8 script that switches the command prompt to code page
// 65001, which Wine's cannot do: vorel-cli joins those.
//
// One Wine start costs a second or two, so a neutral driver script runs every restorable case
// in one command prompt; the scripts run from copies of their pieces under the name run.bat, so
// that no hostile name is ever part of our own command line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "faults/FaultSupport.h"
#include "fixtures/ExpectedOutput.h"
#include "fixtures/WineCmd.h"

namespace vorel {
namespace {

using namespace vorel::testing;
namespace fs = std::filesystem;

enum class Fate {
    restores,  // in Wine's command prompt and by vorel-cli
    joins,     // by vorel-cli from its UTF-8 script
    refused,
};

struct HostileName {
    const char* label;
    std::string name;
    Fate fate;
    std::size_t depth = 0;  // > 0: the source lies this many bytes deep (its directory's length)
};

constexpr std::int32_t kDivide = 10;
constexpr std::uint64_t kSize = 25;  // three pieces

std::vector<HostileName> Corpus() {
    const std::string n251(251, 'a');
    std::string kanji;
    for (int i = 0; i < 83; ++i) kanji += "表";  // 249 bytes in UTF-8, 166 in code page 932
    return {
        // Plain names, written bare.
        {"letters and digits", "plain01.bin", Fate::restores},
        {"upper case", "UPPER.TXT", Fate::restores},
        {"every plain punctuation mark", "a_b-c#d$e@f~g.dat", Fate::restores},
        {"several dots", "archive.tar.gz", Fate::restores},
        {"no extension", "noext", Fate::restores},
        {"only an extension", ".hidden", Fate::restores},
        {"double-byte characters ending in 0x5C", "ソ表能十予.bin", Fate::restores},
        {"double-byte characters ending in 0x5E", "タ運豹賛.dat", Fate::restores},
        {"half-width katakana", "ｶﾀｶﾅｿ.txt", Fate::restores},
        // Names the command prompt would read otherwise: quoted.
        {"double-byte characters ending in 0x7C, a pipe in other code pages", "ポ榎怖芸.txt",
         Fate::restores},
        {"a space", "my file.bin", Fate::restores},
        {"a leading space", " lead.bin", Fate::restores},
        {"ampersand", "a&b.bin", Fate::restores},
        {"parentheses", "(paren).bin", Fate::restores},
        {"a closing parenthesis alone", "a)b.bin", Fate::restores},
        {"caret", "caret^.bin", Fate::restores},
        {"percent", "100%.bin", Fate::restores},
        {"a variable between percents", "%PATH%.bin", Fate::restores},
        {"a batch parameter", "%~dp0.bin", Fate::restores},
        {"a numbered parameter", "%1.bin", Fate::restores},
        {"exclamation mark", "wow!.bin", Fate::restores},
        {"a variable between exclamation marks", "!PATH!.bin", Fate::restores},
        {"plus", "a+b.bin", Fate::restores},
        {"equals", "a=b.bin", Fate::restores},
        {"semicolon", "a;b.bin", Fate::restores},
        {"comma", "a,b.bin", Fate::restores},
        {"apostrophe", "it's.bin", Fate::restores},
        {"back quote", "back`tick.bin", Fate::restores},
        {"brackets and braces", "[a]{b}.bin", Fate::restores},
        {"a command after an ampersand", "a&copy nul pwned.txt&.zip", Fate::restores},
        {"a redirection in words", "x & type run.bat & y.bin", Fate::restores},
        {"everything at once", "報告 100%!&(表)^.txt", Fate::restores},
        {"double-byte characters around specials", "ソ%ポ!タ^.txt", Fate::restores},
        // Names that look like options, to us and to the command prompt.
        {"like -y", "-y.bin", Fate::restores},
        {"like --help", "--help", Fate::restores},
        {"a lone dash", "-", Fate::restores},
        {"an option with its value", "-s 10.bin", Fate::restores},
        // At the length limits.
        {"255 bytes", n251 + ".bin", Fate::restores},
        {"255 bytes of double-byte characters", kanji + "ab.txt", Fate::restores},
        {"deep below 4,000 bytes of directories", "deep.bin", Fate::restores, 3900},
        {"deep, and hostile", "deep & (表)!.bin", Fate::restores, 3900},
        // Refused before anything is written.
        {"double quote", "quote\"d.bin", Fate::refused},
        {"asterisk", "star*.bin", Fate::refused},
        {"question mark", "what?.bin", Fate::refused},
        {"colon", "co:lon.bin", Fate::refused},
        {"less than", "a<b.bin", Fate::refused},
        {"greater than", "a>b.bin", Fate::refused},
        {"vertical bar", "pipe|.bin", Fate::refused},
        {"backslash", "back\\slash.bin", Fate::refused},
        {"tab", "tab\t.bin", Fate::refused},
        {"line feed", "line\nfeed.bin", Fate::refused},
        {"carriage return", "cr\r.bin", Fate::refused},
        {"delete", "del\x7f.bin", Fate::refused},
        {"trailing dot", "trailing.", Fate::refused},
        {"trailing space", "trailing.bin ", Fate::refused},
        {"device name", "CON.txt", Fate::refused},
        {"device name in lower case, no extension", "nul", Fate::refused},
        {"numbered device", "com1.bin", Fate::refused},
        {"printer device", "LPT9.dat", Fate::refused},
        // Outside code page 932: a UTF-8 script.
        {"beyond the first plane", "\xF0\x9F\x98\x80.bin", Fate::joins},
        {"accented letter", "caf\xC3\xA9.txt", Fate::joins},
        {"a wave dash that comes back as a full-width tilde", "\xE3\x80\x9Cwave.txt", Fate::joins},
        {"accents, a space, percent and exclamation mark", "a\xC3\xB1o 100%!&.zip", Fate::joins},
        {"a no-break space", "no\xC2\xA0" "break.bin", Fate::joins},
        {"kanji and an accent", "\xE8\xA1\xA8\xC3\xA9.txt", Fate::joins},
        {"bytes that are not UTF-8", "caf\xFF.txt", Fate::refused},
        {"a C1 control character", "c1\xC2\x85.bin", Fate::refused},
        {"one of its own pieces", "self.C01", Fate::refused},
        {"its own script", "run.BAT", Fate::refused},
        {"255 bytes without an extension", std::string(255, 'b'), Fate::refused},
        {"pieces beyond the path limit", "xy", Fate::refused, 4093 - 3},
    };
}


// A directory of about length bytes below base (components of at most 200 bytes).
fs::path DeepDirectory(const fs::path& base, std::size_t length) {
    fs::path dir = base;
    while (dir.string().size() + 1 < length) {
        const std::size_t left = length - dir.string().size() - 1;
        dir /= std::string(std::min<std::size_t>(left, 200), 'd');
    }
    fs::create_directories(dir);
    return dir;
}

// Whether the checksum file's name, 3 bytes longer than a piece's, still fits.
bool ChecksumNameFits(const std::string& name) { return TitleOf(name).size() + 7 <= 255; }

// The outputs of one restorable case: three pieces, the script and the checksum file.
std::set<std::string> Outputs(const std::string& name) {
    const std::string title = TitleOf(name);
    std::set<std::string> outputs{name, title + ".c00", title + ".c01", title + ".c02", title + ".bat"};
    if (ChecksumNameFits(name)) outputs.insert(title + ".sha256");
    return outputs;
}

// A Wine drive letter that points at dir for the life of the object: a 255-byte name only
// restores where the whole path stays within the command prompt's 260 characters.
class DriveLetter {
public:
    DriveLetter(char letter, const fs::path& dir, WineLocale locale)
        : m_link(WineCmd::Prefix(locale) / "dosdevices" / (std::string(1, letter) + ":")) {
        std::error_code ignored;
        fs::remove(m_link, ignored);
        fs::create_directory_symlink(dir, m_link);
    }
    ~DriveLetter() {
        std::error_code ignored;
        fs::remove(m_link, ignored);
    }

private:
    fs::path m_link;
};

std::string WinePath(const fs::path& linuxPath) {
    std::string path = "Z:";
    for (char c : linuxPath.string()) path += c == '/' ? '\\' : c;
    return path;
}

// One case split by vorel-cli in a directory of its own under top/src.
struct SplitCase {
    fs::path home;       // the source's directory
    std::string source;  // its bytes
    CliResult run;
};

SplitCase SplitAlone(const fs::path& top, std::size_t index, const HostileName& c) {
    SplitCase split;
    const fs::path base = top / "src" / TwoDigits(static_cast<int>(index));
    split.home = c.depth > 0 ? DeepDirectory(base, c.depth) : base;
    fs::create_directories(split.home);
    split.source = PatternBytes(kSize, static_cast<std::uint32_t>(index + 100));
    const std::string path = (split.home / c.name).string();
    WriteFile(path, split.source);
    const Fingerprint before = FingerprintOf(path);
    split.run = RunCli(split.home, {"-s", std::to_string(kDivide), "-y", "--", c.name});
    EXPECT_TRUE(FingerprintOf(path) == before) << "the source changed";
    return split;
}

class HostileNames : public ::testing::Test {
protected:
    TempDir dir;
};

TEST_F(HostileNames, AreRefusedWithNothingWritten) {
    const std::vector<HostileName> corpus = Corpus();
    for (std::size_t i = 0; i < corpus.size(); ++i) {
        const HostileName& c = corpus[i];
        if (c.fate != Fate::refused) continue;
        SCOPED_TRACE(c.label);
        const SplitCase split = SplitAlone(dir.path(), i, c);
        EXPECT_EQ(split.run.exitStatus, 1) << split.run.err;
        EXPECT_EQ(split.run.out, "");
        EXPECT_TRUE(split.run.err.starts_with("vorel-cli: " + c.name + ": ")) << split.run.err;
        EXPECT_EQ(Names(split.home), std::set<std::string>{c.name}) << "nothing may be written";
    }
}

TEST_F(HostileNames, JoinBackWithVorelCliFromTheScript) {
    const std::vector<HostileName> corpus = Corpus();
    for (std::size_t i = 0; i < corpus.size(); ++i) {
        const HostileName& c = corpus[i];
        if (c.fate == Fate::refused) continue;
        SCOPED_TRACE(c.label);
        const SplitCase split = SplitAlone(dir.path(), i, c);
        ASSERT_EQ(split.run.exitStatus, ChecksumNameFits(c.name) ? 0 : 1) << split.run.err;
        fs::remove(split.home / c.name);

        const CliResult join = RunCli(split.home, {"--join", TitleOf(c.name) + ".bat"});

        // Where the checksum file's name did not fit, there is nothing to check: a note says so.
        EXPECT_EQ(join.exitStatus, 0) << join.err;
        EXPECT_EQ(join.err.find("nothing could be checked") != std::string::npos, !ChecksumNameFits(c.name)) << join.err;
        EXPECT_TRUE(join.out.starts_with("vorel-cli: " + c.name + ": ファイルの復元が終了しました。")) << join.out;
        EXPECT_TRUE(ReadFile((split.home / c.name).string()) == split.source) << "restored bytes differ";
        EXPECT_EQ(Names(split.home), Outputs(c.name));
    }
}

// The pieces of every case that a command prompt can run, each in its own directory below
// run/ with its script as run.bat, and one driver all.bat that calls them in turn; long names
// run from a drive letter at their directory, in the Wine prefix of the locale.
class CommandPromptRuns : public HostileNames {
protected:
    struct Restorable {
        std::size_t index;
        fs::path run;
        std::string source;
        bool needsDrive;
    };

    void LayOut(const std::vector<HostileName>& corpus, std::initializer_list<Fate> fates,
                WineLocale locale) {
        runTop = dir.path() / "run";
        fs::create_directory(runTop);
        for (std::size_t i = 0; i < corpus.size(); ++i) {
            const HostileName& c = corpus[i];
            if (std::find(fates.begin(), fates.end(), c.fate) == fates.end()) continue;
            SCOPED_TRACE(c.label);
            const SplitCase split = SplitAlone(dir.path(), i, c);
            // A split without its checksum file is said in the status, as any missing output.
            EXPECT_EQ(split.run.exitStatus, ChecksumNameFits(c.name) ? 0 : 1) << split.run.err;
            EXPECT_EQ(split.run.out, SplitLine(c.name, TitleOf(c.name), 3, ChecksumNameFits(c.name)));
            EXPECT_EQ(Names(split.home), Outputs(c.name));
            if (!ChecksumNameFits(c.name)) {
                EXPECT_EQ(split.run.err, "vorel-cli: " + c.name + ": ファイル名が長すぎるため、照合用ファイル "
                                         "(.sha256) を作れませんでした。 構成ファイルと復元用バッチファイルは作ります。\n");
            }

            // The pieces and the script, copied to a short directory of their own.
            const fs::path runDir = runTop / ("c" + TwoDigits(static_cast<int>(i)));
            fs::create_directory(runDir);
            const std::string title = TitleOf(c.name);
            for (int p = 0; p < 3; ++p)
                fs::copy_file(split.home / PieceName(title, p), runDir / PieceName(title, p));
            fs::copy_file(split.home / (title + ".bat"), runDir / "run.bat");
            restorable.push_back({i, runDir, split.source, c.name.size() > 200});
        }

        std::string driver = "@echo off\r\n";
        char nextLetter = 'p';
        for (const Restorable& r : restorable) {
            if (r.needsDrive) {
                drives.push_back(std::make_unique<DriveLetter>(nextLetter, r.run, locale));
                driver += std::string("cd /d ") + nextLetter + ":\\\r\ncall run.bat\r\ncd /d " +
                          WinePath(runTop) + "\r\n";
                ++nextLetter;
            } else {
                driver += "cd " + r.run.filename().string() + "\r\ncall run.bat\r\ncd ..\r\n";
            }
        }
        WriteFile((runTop / "all.bat").string(), driver);
        top = {"all.bat"};
        for (const Restorable& r : restorable) top.insert(r.run.filename().string());
    }

    // What r's directory holds once its source was restored there.
    std::set<std::string> Restored(const HostileName& c) const {
        std::set<std::string> expected = Outputs(c.name);
        expected.erase(TitleOf(c.name) + ".bat");
        expected.erase(TitleOf(c.name) + ".sha256");
        expected.insert("run.bat");
        return expected;
    }

    fs::path runTop;
    std::vector<Restorable> restorable;
    std::vector<std::unique_ptr<DriveLetter>> drives;
    std::set<std::string> top;
};

TEST_F(CommandPromptRuns, RestoreThroughTheCommandPromptInBothModes) {
    VOREL_REQUIRE_WINE();
    const std::vector<HostileName> corpus = Corpus();
    ASSERT_GE(corpus.size(), 40u);
    LayOut(corpus, {Fate::restores}, WineLocale::japanese);

    for (bool delayedExpansion : {false, true}) {
        SCOPED_TRACE(delayedExpansion ? "cmd /v:on" : "cmd");
        const auto result = WineCmd::RunWithItsChcp(runTop, "all.bat", delayedExpansion, dir.path() / "output.txt");
        SCOPED_TRACE("command prompt output:\n" + result.output);
        for (const Restorable& r : restorable) {
            const HostileName& c = corpus[r.index];
            SCOPED_TRACE(c.label);
            EXPECT_EQ(Names(r.run), Restored(c)) << "the script made or lost something";
            EXPECT_TRUE(ReadFile((r.run / c.name).string()) == r.source) << "restored bytes differ";
            std::error_code ignored;
            fs::remove(r.run / c.name, ignored);  // the next mode restores it again
        }
        EXPECT_EQ(Names(runTop), top);
        fs::remove(dir.path() / "output.txt");
    }
}

// An English Wine reads every script in code page 437 and cannot switch. There the ASCII names
// restore; a script in code page 932 or UTF-8 reads its names otherwise and restores nothing,
// yet no part of a name is ever run as a command and nothing but the pieces stays.
TEST_F(CommandPromptRuns, InAnotherCodePageRunNothingButTheirCopies) {
    VOREL_REQUIRE_WINE_IN(WineLocale::english);
    const std::vector<HostileName> corpus = Corpus();
    LayOut(corpus, {Fate::restores, Fate::joins}, WineLocale::english);

    const auto result = WineCmd::RunWithItsChcp(runTop, "all.bat", false, dir.path() / "output.txt", WineLocale::english);
    SCOPED_TRACE("command prompt output:\n" + result.output);
    EXPECT_EQ(result.output.find("Can't recognize"), std::string::npos) << "a part of a name ran";
    for (const Restorable& r : restorable) {
        const HostileName& c = corpus[r.index];
        SCOPED_TRACE(c.label);
        const bool ascii = std::all_of(c.name.begin(), c.name.end(),
                                       [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
        if (ascii) {
            EXPECT_EQ(Names(r.run), Restored(c));
            EXPECT_TRUE(ReadFile((r.run / c.name).string()) == r.source) << "restored bytes differ";
        } else {
            const std::string title = TitleOf(c.name);
            EXPECT_EQ(Names(r.run), (std::set<std::string>{"run.bat", PieceName(title, 0), PieceName(title, 1),
                                                           PieceName(title, 2)}));
        }
    }
    EXPECT_EQ(Names(runTop), top);
}

}  // namespace
}  // namespace vorel
