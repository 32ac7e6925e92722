// What the documents tell a user to type, typed: every cat command they give for joining a
// numbered set, on sets of the counts it is given for, and the README's example session, command
// by command, its output compared with what the README shows.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "faults/FaultSupport.h"
#include "fixtures/Ci.h"
#include "fixtures/Process.h"

namespace vorel {
namespace {

using namespace vorel::testing;
namespace fs = std::filesystem;

const std::string kSource = VOREL_SOURCE_DIR;

// Every "cat NAME.EXT.x NAME.EXT.y" of text: its operands, as written.
std::vector<std::vector<std::string>> CatCommands(const std::string& document) {
    // A command may run over a line's end: every run of blanks reads as one space.
    const std::string text = std::regex_replace(document, std::regex("\\s+"), " ");
    std::vector<std::vector<std::string>> commands;
    const std::string start = "cat NAME.EXT.";
    for (std::size_t at = text.find(start); at != std::string::npos; at = text.find(start, at + 1)) {
        std::vector<std::string> operands;
        std::istringstream words(text.substr(at + 4, 200));
        for (std::string word; words >> word && word.starts_with("NAME.EXT.");) {
            while (!word.empty() && std::string("`,);").find(word.back()) != std::string::npos) word.pop_back();
            operands.push_back(word);
        }
        commands.push_back(operands);
    }
    return commands;
}

// Whether a command reaches past .999: one of its operands is a pattern of four digits or more.
bool ReachesPast999(const std::vector<std::string>& operands) {
    for (const std::string& operand : operands)
        if (operand.size() >= std::string("NAME.EXT.[0-9][0-9][0-9][0-9]").size()) return true;
    return false;
}

// The documents that give the commands, as a reader sees each.
std::map<std::string, std::string> Documents() {
    std::map<std::string, std::string> documents;
    documents["README.md"] = ReadFile(kSource + "/README.md");
    documents["vorel-cli --help"] = RunProcess({VOREL_CLI_PATH, "--help"}).out;
    const ProcessResult page = RunProcess({"man", "--nj", "--nh", "-l", kSource + "/res/man/vorel-cli.1"},
                                          {.env = {{"MANWIDTH", "200"}, {"LC_ALL", "C.UTF-8"}}});
    documents["vorel-cli.1"] = page.exitStatus == 0 ? page.out : std::string();
    return documents;
}

// Each command restores a numbered set of every count it is given for (up to .999, or past it),
// byte for byte and with exit status 0, and each document gives one for both.
TEST(DocumentedCommands, EveryCatJoinRestoresTheCountsItIsGivenFor) {
    if (!OnPath("man")) {
        if (UnderCi()) FAIL() << "man is missing under CI";
        GTEST_SKIP() << "needs man (install with scripts/install-deps --test)";
    }
    TempDir dir;
    const std::vector<int> upTo999{3, 150, 999}, past999{1005};
    std::map<int, std::string> data;
    for (int count : {3, 150, 999, 1005}) {
        const fs::path set = dir / std::to_string(count);
        fs::create_directory(set);
        data[count] = PatternBytes(static_cast<std::uint64_t>(count) * 7, static_cast<std::uint32_t>(count));
        WriteFile(set / "q.bin", data[count]);
        ASSERT_EQ(RunCli(set, {"-f", "numbered", "--pieces", std::to_string(count), "q.bin"}).exitStatus, 0);
        fs::rename(set / "q.bin", set / "original");
    }
    for (const auto& [document, text] : Documents()) {
        SCOPED_TRACE(document);
        const auto commands = CatCommands(text);
        bool shortOne = false, longOne = false;
        for (const auto& operands : commands) {
            ASSERT_FALSE(operands.empty());
            const bool past = ReachesPast999(operands);
            (past ? longOne : shortOne) = true;
            std::string command = "cat";
            for (const std::string& operand : operands)
                command += " " + std::regex_replace(operand, std::regex("^NAME\\.EXT"), "q.bin");
            SCOPED_TRACE(command);
            for (int count : past ? past999 : upTo999) {
                SCOPED_TRACE(count);
                const fs::path set = dir / std::to_string(count);
                fs::remove(set / "q.bin");
                const ProcessResult run = RunProcess({"sh", "-c", command + " > q.bin"}, {.dir = set});
                EXPECT_EQ(run.exitStatus, 0) << run.err;
                EXPECT_TRUE(ReadFile(set / "q.bin") == data[count]) << "restores " << ReadFile(set / "q.bin").size()
                                                                     << " bytes of " << data[count].size();
            }
        }
        EXPECT_TRUE(shortOne) << "no command for a set of up to 999 pieces";
        EXPECT_TRUE(longOne) << "no command for a set of more than 999 pieces";
    }
}

// One command of the session and what the terminal showed after it.
struct SessionStep {
    std::string command;
    std::string shown;
};

// The README's example session: the lines that begin with "$ " and the lines after each.
std::vector<SessionStep> ExampleSession() {
    const std::string readme = ReadFile(kSource + "/README.md");
    const std::size_t intro = readme.find("An example session");
    const std::size_t from = readme.find("```\n", intro);
    const std::size_t to = readme.find("```\n", from + 4);
    if (intro == std::string::npos || from == std::string::npos || to == std::string::npos) return {};
    std::vector<SessionStep> steps;
    std::istringstream lines(readme.substr(from + 4, to - from - 4));
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("$ ")) {
            steps.push_back({line.substr(2), ""});
        } else if (!steps.empty()) {
            steps.back().shown += line + "\n";
        }
    }
    return steps;
}

// ls -l lines without what differs from one machine and one moment to the next (links, owner,
// group, time; a folder's size): the mode, a file's size and the name.
std::string WithoutOwnersAndTimes(const std::string& text) {
    static const std::regex file(R"(^(-\S+) +\d+ +\S+ +\S+ +(\d+) +\S+ +\d+ +\S+ +(.*)$)");
    static const std::regex folder(R"(^(d\S+) +\d+ +\S+ +\S+ +\d+ +\S+ +\d+ +\S+ +(.*)$)");
    std::string out;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        if (line.starts_with("total ")) continue;  // blocks, as the file system counts them
        line = std::regex_replace(line, file, "$1 $2 $3");
        line = std::regex_replace(line, folder, "$1 $2");
        out += line + "\n";
    }
    return out;
}

// What a terminal shows of output: a carriage return takes the cursor back to the start of its
// line, ESC [ K erases from it to the line's end (as a progress line is cleared), a tab moves
// it to the next multiple of eight, the rest is written over what is there.
std::string AsTerminalShows(const std::string& output) {
    std::string shown, line;
    std::size_t cursor = 0;
    for (std::size_t i = 0; i < output.size(); ++i) {
        const char c = output[i];
        if (c == '\n') {
            shown += line + "\n";
            line.clear();
            cursor = 0;
        } else if (c == '\r') {
            cursor = 0;
        } else if (c == '\t') {
            do {
                if (cursor >= line.size()) line += ' ';
                ++cursor;
            } while (cursor % 8 != 0);
        } else if (output.compare(i, 3, "\x1b[K") == 0) {
            line.resize(std::min(cursor, line.size()));
            i += 2;
        } else {
            if (cursor < line.size()) {
                line[cursor] = c;
            } else {
                line += c;
            }
            ++cursor;
        }
    }
    return shown + line;
}

// The session run in a folder that holds what its first ls shows, on a terminal as wide as its
// lines, in the session's language (the program's own, under the C locale); the README's folder stands for the test's. A question's
// answer is typed as the README shows it after "[y/N] ".
TEST(DocumentedCommands, TheReadmeExampleSessionShowsWhatItRunsShow) {
    const std::vector<SessionStep> steps = ExampleSession();
    ASSERT_GE(steps.size(), 5u) << "no example session found";
    TempDir dir;
    const fs::path home = dir / "outgoing";
    fs::create_directories(home / "album");
    WriteFile(home / "notes.txt", PatternBytes(1'000, 1));
    WriteFile(home / "photos.zip", PatternBytes(3'000'000, 2));
    fs::permissions(home / "notes.txt", fs::perms(0644));
    fs::permissions(home / "photos.zip", fs::perms(0644));
    fs::permissions(home / "album", fs::perms(0755));
    const std::string cliDir = fs::path(VOREL_CLI_PATH).parent_path();
    int lastStatus = 0;
    for (const SessionStep& step : steps) {
        SCOPED_TRACE(step.command);
        std::string expected = std::regex_replace(step.shown, std::regex("/home/aiko/outgoing"), home.string());
        std::string shown;
        if (step.command == "echo $?") {
            shown = std::to_string(lastStatus) + "\n";
        } else {
            const std::string script = "umask 022; " + step.command;
            Process run({"bash", "--norc", "--noprofile", "-c", script},
                        {.dir = home,
                         .env = {{"PATH", cliDir + ":" + std::getenv("PATH")}, {"LC_ALL", "C.UTF-8"},
                                 {"COLUMNS", "300"}, {"TZ", "UTC"}},
                         .terminal = Terminal::all,
                         .terminalColumns = 300,
                         .limit = std::chrono::seconds(60)});
            std::smatch answer;
            if (std::regex_search(step.shown, answer, std::regex(R"(\[y/N\] (\S*)\n)"))) {
                ASSERT_TRUE(run.ReadUntil("[y/N] ")) << run.TerminalText();
                run.Type(answer[1].str() + "\n");
            }
            const ProcessResult result = run.Wait();
            lastStatus = result.exitStatus;
            shown = AsTerminalShows(result.out);
        }
        if (step.command.starts_with("ls -l")) {
            expected = WithoutOwnersAndTimes(expected);
            shown = WithoutOwnersAndTimes(shown);
        }
        EXPECT_EQ(shown, expected);
    }
}

}  // namespace
}  // namespace vorel
