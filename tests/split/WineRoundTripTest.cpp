// The rejoin scripts run in a real command prompt: Wine's cmd.exe under the Japanese locale.
// Each case is split by the engine, its pieces and script are copied into a directory of their
// own (the script under the neutral name run.bat, so that no hostile name is ever part of our
// command line), the script runs there, and the restored file must equal the source while
// nothing else appears.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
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
    {"worked example", "data.zip", 30, 10},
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
            job.SplitFileList();
        }
        ASSERT_EQ(messages.boxes.size(), cases.size());
        for (const auto& box : messages.boxes) ASSERT_EQ(box.text, kDone);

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

    fs::path RunDir(std::size_t i) const { return dir.path() / "run" / ("c" + TwoDigits(static_cast<int>(i))); }

    void ExpectRestored(const std::vector<Case>& cases) {
        for (std::size_t i = 0; i < cases.size(); ++i) {
            SCOPED_TRACE(cases[i].label);
            const std::string title = Title(cases[i].name);
            std::set<std::string> expected{"run.bat", cases[i].name, title + ".sha256"};
            for (int p = 0; p < PieceCount(cases[i]); ++p) expected.insert(PieceName(title, p));
            EXPECT_EQ(Names(RunDir(i)), expected);
            EXPECT_TRUE(ReadFile((RunDir(i) / cases[i].name).string()) == m_sources[i])
                << "the restored file differs from the source";
            // The recipient's check after the script: every piece and the restored file.
            std::string checked;
            EXPECT_EQ(Sha256sumCheck(RunDir(i), title + ".sha256", &checked), 0) << checked;
            EXPECT_EQ(std::count(checked.begin(), checked.end(), '\n'), PieceCount(cases[i]) + 1) << checked;
            EXPECT_TRUE(checked.ends_with(std::string(cases[i].name) + ": OK\n")) << checked;
        }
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

        auto result = WineCmd::Run(dir.path() / "run", "all.bat", delayedExpansion,
                                   dir.path() / "output.txt");
        SCOPED_TRACE("command prompt output:\n" + result.output);
        ExpectRestored(cases);
        EXPECT_EQ(Names(dir.path() / "run"), top);
    }

    std::vector<std::string> m_sources;
};

TEST_F(RoundTrip, WorkedExampleRunsInTheCommandPrompt) {
    VOREL_REQUIRE_WINE();
    const std::vector<Case> cases{kCases[0]};
    Prepare(cases);
    auto result = WineCmd::Run(RunDir(0), "run.bat", false, dir.path() / "output.txt");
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

}  // namespace
}  // namespace vorel
