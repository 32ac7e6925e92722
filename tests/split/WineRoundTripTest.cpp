// The rejoin scripts run in a real command prompt: Wine's cmd.exe under the Japanese locale.
// Each case is split by the engine, its pieces and script are copied into a directory of their
// own (the script under the neutral name run.bat, so that no hostile name is ever part of our
// command line), the script runs there, and the restored file must equal the source while
// nothing else appears.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "SplitFixture.h"
#include "fixtures/ExpectedOutput.h"
#include "fixtures/Sha256Oracle.h"
#include "fixtures/WineCmd.h"

namespace vorel {
namespace {

using namespace vorel::testing;
namespace fs = std::filesystem;

struct Case {
    const char* label;
    const char* name;
    std::uint64_t size;
    std::int32_t divSize;
};

const Case kCases[] = {
    {"data.zip in three pieces", "data.zip", 30, 10},
    {"two pieces", "two.bin", 1001, 1000},
    {"a hundred pieces", "hundred.dat", 700, 7},
    {"pieces of several chunks", "big.bin", 250'001, 100'000},
    {"no extension", "README", 25, 10},
    {"several dots", "archive.tar.gz", 25, 10},
    {"kanji ending in 0x5C", "表.zip", 25, 10},
    {"katakana ending in 0x5C, no extension", "ソ", 25, 10},
    {"half-width katakana", "ｶﾀｶﾅ.txt", 25, 10},
    {"space", "my data.zip", 25, 10},
    {"percent", "100%.zip", 25, 10},
    {"percents around a variable", "a%PATH%b.zip", 25, 10},
    {"operators and plus", "a&b (1)+c.zip", 25, 10},
    {"hostile commands", "a&copy nul pwned.txt&.zip", 25, 10},
    {"exclamation mark", "wow!.zip", 25, 10},
    {"exclamation marks around a variable, caret", "a!PATH!b^c.zip", 25, 10},
    {"everything at once", "報告 100%!&(表).txt", 25, 10},
};

int PieceCount(const Case& c) {
    return static_cast<int>((c.size + c.divSize - 1) / static_cast<std::uint64_t>(c.divSize));
}

std::string Title(const std::string& name) {
    auto dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}


class RoundTrip : public SplitFixture {
protected:
    // Splits every case into src/NN, and lays out run/cNN with the pieces and run.bat.
    void Prepare(const std::vector<Case>& cases) {
        std::vector<std::string> sources;
        for (std::size_t i = 0; i < cases.size(); ++i) {
            const fs::path src = dir.path() / "src" / TwoDigits(static_cast<int>(i));
            fs::create_directories(src);
            const std::string path = (src / cases[i].name).string();
            WriteFile(path, PatternBytes(cases[i].size, static_cast<std::uint32_t>(i + 7)));
            sources.push_back(path);
        }
        // One list, one divide size per file: split them one by one through the whole run.
        for (std::size_t i = 0; i < cases.size(); ++i) {
            List({sources[i]});
            job.divSize = cases[i].divSize;
            RethrowRunEnd(job.SplitFileList());
        }
        ASSERT_EQ(messages.boxes.size(), cases.size());
        for (const auto& box : messages.boxes) ASSERT_EQ(box.kind, BoxKind::done);

        for (std::size_t i = 0; i < cases.size(); ++i) {
            const fs::path src = fs::path(sources[i]).parent_path();
            const fs::path run = RunDir(i);
            fs::create_directories(run);
            const std::string title = Title(cases[i].name);
            for (int p = 0; p < PieceCount(cases[i]); ++p)
                fs::copy_file(src / PieceName(title, p), run / PieceName(title, p));
            fs::copy_file(src / (title + ".bat"), run / "run.bat");
            fs::copy_file(src / (title + ".sha256"), run / (title + ".sha256"));
            m_sources.push_back(ReadFile(sources[i]));
        }
    }

    // One command prompt in locale for every case: a driver script of a neutral name calls each
    // run.bat in its own directory, after a line of its own that marks where the case's output
    // begins. Returns each case's output.
    std::vector<std::string> RunEachCaseIn(WineLocale locale, std::size_t count) {
        std::string driver = "@echo off\r\n";
        for (std::size_t i = 0; i < count; ++i)
            driver += "echo " + std::string(kMark) + "\r\ncd " + RunDir(i).filename().string() +
                      "\r\ncall run.bat\r\ncd ..\r\n";
        WriteFile((dir.path() / "run" / "all.bat").string(), driver);
        const auto result =
            WineCmd::RunWithItsChcp(dir.path() / "run", "all.bat", false, dir.path() / "output.txt", locale);
        m_output = result.output;
        std::vector<std::string> outputs;
        for (std::size_t at = m_output.find(kMark); at != std::string::npos;) {
            const std::size_t begin = at + std::string_view(kMark).size() + 2;  // its CR LF
            at = m_output.find(kMark, begin);
            outputs.push_back(m_output.substr(begin, at == std::string::npos ? std::string::npos : at - begin));
        }
        EXPECT_EQ(outputs.size(), count) << m_output;
        outputs.resize(count);
        return outputs;
    }

    static constexpr const char* kMark = "--- next case ---";

    fs::path RunDir(std::size_t i) const { return dir.path() / "run" / ("c" + TwoDigits(static_cast<int>(i))); }

    void ExpectRestored(const std::vector<Case>& cases) {
        for (std::size_t i = 0; i < cases.size(); ++i) ExpectRestored(i, cases[i]);
    }

    // Case i restored its source, and its directory holds nothing else.
    void ExpectRestored(std::size_t i, const Case& c) {
        SCOPED_TRACE(c.label);
        const std::string title = Title(c.name);
        std::set<std::string> expected{"run.bat", c.name, title + ".sha256"};
        for (int p = 0; p < PieceCount(c); ++p) expected.insert(PieceName(title, p));
        EXPECT_EQ(Names(RunDir(i)), expected);
        EXPECT_TRUE(ReadFile((RunDir(i) / c.name).string()) == m_sources[i])
            << "the restored file differs from the source";
        // The recipient's check after the script: every piece and the restored file.
        std::string checked;
        EXPECT_EQ(Sha256sumCheck(RunDir(i), title + ".sha256", &checked), 0) << checked;
        EXPECT_EQ(std::count(checked.begin(), checked.end(), '\n'), PieceCount(c) + 1) << checked;
        EXPECT_TRUE(checked.ends_with(std::string(c.name) + ": OK\n")) << checked;
    }

    // Every case in one command prompt: a driver script of a neutral name calls each run.bat
    // in its own directory.
    void RunEveryCase(bool delayedExpansion) {
        const std::vector<Case> cases(std::begin(kCases), std::end(kCases));
        Prepare(cases);
        std::string driver = "@echo off\r\n";
        std::set<std::string> top{"all.bat"};
        for (std::size_t i = 0; i < cases.size(); ++i) {
            driver += "cd " + RunDir(i).filename().string() + "\r\ncall run.bat\r\ncd ..\r\n";
            top.insert(RunDir(i).filename().string());
        }
        WriteFile((dir.path() / "run" / "all.bat").string(), driver);

        auto result = WineCmd::RunWithItsChcp(dir.path() / "run", "all.bat", delayedExpansion,
                                   dir.path() / "output.txt");
        SCOPED_TRACE("command prompt output:\n" + result.output);
        ExpectRestored(cases);
        EXPECT_EQ(Names(dir.path() / "run"), top);
    }

    std::vector<std::string> m_sources;
    std::string m_output;  // what the last RunEachCaseIn printed
};

TEST_F(RoundTrip, DataZipInThreePiecesRestoresInTheCommandPrompt) {
    VOREL_REQUIRE_WINE();
    const std::vector<Case> cases{kCases[0]};
    Prepare(cases);
    auto result = WineCmd::RunWithItsChcp(RunDir(0), "run.bat", false, dir.path() / "output.txt");
    SCOPED_TRACE(result.output);
    EXPECT_EQ(result.exitCode, 0);
    ExpectRestored(cases);
}

TEST_F(RoundTrip, EveryNameRestoresInTheDefaultMode) {
    VOREL_REQUIRE_WINE();
    RunEveryCase(false);
}

TEST_F(RoundTrip, EveryNameRestoresWithDelayedExpansion) {
    VOREL_REQUIRE_WINE();
    RunEveryCase(true);
}

// Names outside ASCII in a Japanese and an English Wine. Wine's command prompt reads every
// script in the OEM code page of its locale (932 for ja_JP, 437 for en_US), and its chcp
// changes nothing: it answers "Invalid code page" ("コード ページが正しくありません"), which the
// script sends to nul, and the script reads on in Wine's code page. What each script does there is
// what a command prompt does that stays in that code page: the ASCII name restores in both,
// the Japanese name where Wine reads code page 932, and the UTF-8 scripts in neither. Where a
// script cannot restore, every one of its copy lines still runs and says that its piece is
// missing: a line that fails does not stop the rest, and nothing else is created. Where a
// script restores, Wine's command prompt says nothing at all.
struct LocaleCase {
    Case split;
    bool restoresInJapanese;
    bool restoresInEnglish;
};

const LocaleCase kLocaleCases[] = {
    {{"pure ASCII", "plain.bin", 25, 10}, true, true},
    {{"Japanese", "日本語の名前.bin", 25, 10}, true, false},
    {{"accented", "café.bin", 25, 10}, false, false},
    {{"umlaut", "Präsentation.pptx", 25, 10}, false, false},
    {{"tilde", "año.zip", 25, 10}, false, false},
    {{"diaeresis", "naïve.bin", 25, 10}, false, false},
};

class RoundTripInLocale : public RoundTrip, public ::testing::WithParamInterface<WineLocale> {};

TEST_P(RoundTripInLocale, NamesOutsideAsciiDoInWineWhatItsCodePageAllows) {
    const WineLocale locale = GetParam();
    VOREL_REQUIRE_WINE_IN(locale);
    std::vector<Case> cases;
    for (const LocaleCase& c : kLocaleCases) cases.push_back(c.split);
    Prepare(cases);
    const std::vector<std::string> outputs = RunEachCaseIn(locale, cases.size());
    SCOPED_TRACE("command prompt output:\n" + m_output);

    const std::string notFound =
        locale == WineLocale::english ? "File not found.\r\n\r\n" : "ファイルが見つかりません。\r\n\r\n";
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const LocaleCase& c = kLocaleCases[i];
        SCOPED_TRACE(c.split.label);
        if (locale == WineLocale::english ? c.restoresInEnglish : c.restoresInJapanese) {
            EXPECT_EQ(outputs[i], "");
            ExpectRestored(i, c.split);
            continue;
        }
        // The first copy line misses its piece; each later one the file it appends to and its
        // piece.
        std::string expected = notFound;
        for (int p = 1; p < PieceCount(c.split); ++p) expected += notFound + notFound;
        EXPECT_EQ(outputs[i], expected) << "every copy line ran, and nothing else was said";
        const std::string title = Title(c.split.name);
        std::set<std::string> untouched{"run.bat", title + ".sha256"};
        for (int p = 0; p < PieceCount(c.split); ++p) untouched.insert(PieceName(title, p));
        EXPECT_EQ(Names(RunDir(i)), untouched);
    }
}

// After "chcp 65001" a real command prompt reads the rest of a UTF-8 script as its characters.
// Wine's cannot switch, but an English Wine reads code page 437, which holds every character of
// these names: the script with its lines written in code page 437 gives that command prompt the
// very lines a real one reads after the switch, and those restore the file. Only the Japanese
// words of the two REM lines have no code there.
TEST_F(RoundTrip, TheUtf8LinesRestoreWhereTheyAreReadAsTheirCharacters) {
    VOREL_REQUIRE_WINE_IN(WineLocale::english);
    const std::vector<Case> cases{
        {"accented", "café.bin", 25, 10},
        {"umlaut", "Präsentation.pptx", 1001, 100},
        {"tilde, quoted", "año 100%!.zip", 25, 10},
        {"diaeresis", "naïve.bin", 25, 10},
    };
    Prepare(cases);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].label);
        const std::string script = ReadFile((RunDir(i) / "run.bat").string());
        ASSERT_NE(script.find("\r\nchcp 65001 >nul\r\n"), std::string::npos) << "not a UTF-8 script";
        const auto transcoded = Utf8ScriptAsEnglishWineReadsIt(script);
        ASSERT_TRUE(transcoded.has_value()) << script;
        WriteFile((RunDir(i) / "run.bat").string(), *transcoded);
    }
    const std::vector<std::string> outputs = RunEachCaseIn(WineLocale::english, cases.size());
    SCOPED_TRACE("command prompt output:\n" + m_output);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(outputs[i], "") << cases[i].label;
        ExpectRestored(i, cases[i]);
    }
}

INSTANTIATE_TEST_SUITE_P(Wine, RoundTripInLocale,
                         ::testing::Values(WineLocale::japanese, WineLocale::english),
                         [](const auto& info) {
                             return std::string(info.param == WineLocale::english ? "English" : "Japanese");
                         });

}  // namespace
}  // namespace vorel

namespace vorel {
namespace {

// The restore line needs no guard of its own: where the query printed nothing (a chcp that Wine
// could not start), vorel_codepage is empty and the line runs a bare "chcp >nul", which only
// shows the code page, to nul; the script goes on and says nothing.
TEST(RestoreLine, AfterAQueryThatPrintedNothingItSaysNothingAndTheScriptGoesOn) {
    VOREL_REQUIRE_WINE_IN(WineLocale::english);
    TempDir dir;
    const std::string script = std::string("@echo off\r\n") +
                               "for /f \"tokens=2 delims=:.\" %%c in ('rem') do set vorel_codepage=%%c\r\n" +
                               "chcp %vorel_codepage% >nul & set vorel_codepage=\r\n" +
                               "if defined vorel_codepage echo still set\r\necho done\r\n";
    WriteFile(dir / "run.bat", script);
    const auto result = WineCmd::RunWithItsChcp(dir.path(), "run.bat", false, dir.path().string() + ".out",
                                                WineLocale::english);
    EXPECT_EQ(result.output, "done\r\n");
}

}  // namespace
}  // namespace vorel
