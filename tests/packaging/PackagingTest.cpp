// What the package puts on the desktop: the desktop and catalogue entries, the manual pages,
// the shell completion and the install layout. The validators and man come from Debian; where
// one is missing the test is skipped, except under CI=true.
#include <fnmatch.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "cli/ParseArgs.h"
#include "fixtures/Ci.h"
#include "settings/DivSizeFile.h"
#include "fixtures/TempDir.h"
#include "fixtures/Process.h"
#include "platform/Runtime.h"

namespace vorel::testing {
namespace {

#define NEEDS_TOOL(tool)                                                                 \
    if (!OnPath(tool)) {                                                                 \
        if (UnderCi()) FAIL() << (tool) << " is missing under CI";                      \
        GTEST_SKIP() << "needs " << (tool) << " (install with scripts/install-deps --test)"; \
    }

const std::string kSource = VOREL_SOURCE_DIR;
const std::string kCompletion = kSource + "/res/completion/vorel-cli";

// Every option word of a --help text: the words that begin its option lines.
std::set<std::string> HelpOptions(const std::string& help) {
    std::set<std::string> options;
    const std::regex line(R"(^ +(-[-A-Za-z0-9]+)(, (--[-A-Za-z0-9]+))?)");
    std::stringstream lines(help);
    for (std::string text; std::getline(lines, text);) {
        std::smatch match;
        if (!std::regex_search(text, match, line)) continue;
        options.insert(match[1]);
        if (match[3].matched) options.insert(match[3]);
    }
    return options;
}

// The file managers' actions read in the user's language: an English name, and the Japanese
// one under ja; Thunar's join action (the README's, for uca.xml) offered on every file a set
// can be joined from, as the other file managers' are.
TEST(DesktopFiles, FileManagerActionsAreNamedInEnglishAndJapaneseAndOfferedOnEveryKindOfSet) {
    for (const char* action : {"vorel-split.desktop", "vorel-join.desktop", "vorel-split.nemo_action",
                               "vorel-join.nemo_action"}) {
        SCOPED_TRACE(action);
        const std::string text = ReadFile(kSource + "/res/filemanager/" + action);
        std::smatch english, japanese;
        ASSERT_TRUE(std::regex_search(text, english, std::regex("\nName=([^\n]*)\n")));
        EXPECT_TRUE(std::regex_match(english[1].str(), std::regex("[ -~]+"))) << english[1];
        ASSERT_TRUE(std::regex_search(text, japanese, std::regex("\nName\\[ja\\]=([^\n]*)\n")));
        EXPECT_NE(japanese[1].str().find("Vorel で"), std::string::npos) << japanese[1];
    }
    const std::string readme = ReadFile(kSource + "/README.md");
    const std::size_t join = readme.find("<unique-id>vorel-join</unique-id>");
    ASSERT_NE(join, std::string::npos);
    std::smatch patterns;
    const std::string rest = readme.substr(join);
    ASSERT_TRUE(std::regex_search(rest, patterns, std::regex("<patterns>([^<]*)</patterns>")));
    std::vector<std::string> globs;
    std::stringstream list(patterns[1].str());
    for (std::string glob; std::getline(list, glob, ';');) globs.push_back(glob);
    for (const char* name : {"a.bat", "a.c00", "a.C00", "a.mkv.001", "a.crc", "a.sha256", "a.BAT"}) {
        const bool offered = std::any_of(globs.begin(), globs.end(), [&](const std::string& glob) {
            return ::fnmatch(glob.c_str(), name, 0) == 0;
        });
        EXPECT_TRUE(offered) << name << " in " << patterns[1];
    }
}

#ifdef VOREL_PROGRAM
// A wrong command line is a usage error even where there is no display to start the toolkit on,
// the toolkit's own options in it or not.
TEST(DesktopFiles, TheProgramsUsageErrorNeedsNoDisplay) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--bogus"},
                                                 std::vector<std::string>{"-style", "fusion", "--bogus"}}) {
        std::vector<std::string> argv{VOREL_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        const ProcessResult run = RunProcess(
            argv, {.env = {{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}, {"QT_QPA_PLATFORM", std::nullopt}}});
        EXPECT_EQ(run.signal, 0);
        EXPECT_EQ(run.exitStatus, 64);
        EXPECT_EQ(run.err, "vorel: unknown option '--bogus'\nTry 'vorel --help' for more information.\n");
    }
}
#endif

TEST(DesktopFiles, DesktopEntryIsValid) {
    NEEDS_TOOL("desktop-file-validate");
    const ProcessResult result = RunProcess({"desktop-file-validate", kSource + "/res/org.vorel.Vorel.desktop"});
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;
    // Hints and warnings count too: the entry is kept free of them.
    EXPECT_EQ(result.out + result.err, "");
}

// Validated as a catalogue validates it, with the network: every address it names must answer,
// so it names only real ones (none, while the project has no public home).
TEST(DesktopFiles, CatalogueEntryIsValidAndNamesTheDesktopEntryAndBothPrograms) {
    NEEDS_TOOL("appstreamcli");
    const std::string metainfo = kSource + "/res/org.vorel.Vorel.metainfo.xml";
    const ProcessResult result = RunProcess({"appstreamcli", "validate", "--explain", metainfo});
    EXPECT_EQ(result.exitStatus, 0) << result.out << result.err;

    const std::string text = ReadFile(metainfo);
    EXPECT_NE(text.find("<launchable type=\"desktop-id\">org.vorel.Vorel.desktop</launchable>"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(kSource + "/res/org.vorel.Vorel.desktop"));
    // One reverse-DNS id, the project's own, names the entry, its file and the desktop entry's.
    std::smatch id;
    ASSERT_TRUE(std::regex_search(text, id, std::regex("<id>([a-z]+\\.[a-z]+\\.[A-Za-z]+)</id>")));
    EXPECT_FALSE(id[1].str().starts_with("example.")) << "a placeholder";
    EXPECT_EQ(std::filesystem::path(metainfo).filename(), id[1].str() + ".metainfo.xml");
    EXPECT_NE(text.find("<launchable type=\"desktop-id\">" + id[1].str() + ".desktop</launchable>"), std::string::npos);
    for (const char* binary : {"<binary>vorel</binary>", "<binary>vorel-cli</binary>"})
        EXPECT_NE(text.find(binary), std::string::npos) << binary;
    EXPECT_EQ(text.find(".example/"), std::string::npos) << "an address that can never answer";
}

// The package builds on a machine that has only what debian/control asks for: every library the
// build links (as scripts/install-deps installs it for a build) is among its Build-Depends.
TEST(DebianPackage, BuildDependsNameEveryLibraryTheBuildLinks) {
    const std::string control = ReadFile(kSource + "/debian/control");
    const std::size_t from = control.find("Build-Depends:");
    ASSERT_NE(from, std::string::npos);
    const std::size_t to = control.find("\nStandards-Version", from);
    std::set<std::string> buildDepends;
    const std::string field = control.substr(from, to - from);
    const std::regex package(R"(([a-z0-9][-a-z0-9.+]+)(\s*\([^)]*\))?\s*(,|$))");
    for (std::sregex_iterator it(field.begin() + 14, field.end(), package), end; it != end; ++it)
        buildDepends.insert((*it)[1]);
    EXPECT_TRUE(buildDepends.count("debhelper-compat")) << field;

    const std::string deps = ReadFile(kSource + "/scripts/install-deps");
    const std::regex list(R"(\n(checksum|library)_pkgs=\(([^)]*)\))");
    std::vector<std::string> libraries{"qt6-base-dev"};
    for (std::sregex_iterator it(deps.begin(), deps.end(), list), end; it != end; ++it) {
        std::stringstream words((*it)[2].str());
        for (std::string word; words >> word;) libraries.push_back(word);
    }
    EXPECT_GE(libraries.size(), 5u);
    for (const std::string& library : libraries) EXPECT_TRUE(buildDepends.count(library)) << library;
}

// The lines of section heading in a page as man renders it, up to the next heading.
std::vector<std::string> Section(const std::string& page, const std::string& heading) {
    std::vector<std::string> lines;
    std::stringstream text(page);
    bool inside = false;
    for (std::string line; std::getline(text, line);) {
        if (!line.empty() && line[0] != ' ') {
            inside = line == heading;
            continue;
        }
        if (inside) lines.push_back(line);
    }
    return lines;
}

// Each page rendered as a reader sees it, at 80 columns: the sections a manual page has, every
// option of --help at the start of its own entry, and no sentence that runs into the next one
// (a lower-case word followed by a capitalised one, as "never draw it Without either").
TEST(ManualPages, ReadAt80ColumnsWithEveryOptionOfTheHelp) {
    NEEDS_TOOL("man");
    std::vector<std::string> programs{VOREL_CLI_PATH};
#ifdef VOREL_PROGRAM
    programs.push_back(VOREL_PROGRAM);
#endif
    // A word that is an option ("--save Also ...") is the entry's tag, not a sentence.
    const std::regex runOn(R"((^|\s)[^-\s]\S*[a-z,] ([A-Z][a-z]+))");
    const std::set<std::string> properNouns{"Japanese", "English", "Go", "Vorel", "Ctrl", "Linux", "Windows"};
    for (const std::string& program : programs) {
        const std::string name = std::filesystem::path(program).filename();
        const std::string page = std::string(VOREL_MAN_DIR) + "/" + name + ".1";
        SCOPED_TRACE(page);
        const ProcessResult shown = RunProcess({"man", "--warnings", "-l", page},
                                               {.env = {{"MANWIDTH", "80"}, {"LC_ALL", "C.UTF-8"}}});
        ASSERT_EQ(shown.exitStatus, 0);
        EXPECT_EQ(shown.err, "");
        EXPECT_NE(shown.out.find(name + " - "), std::string::npos) << shown.out;
        for (const char* heading : {"SYNOPSIS", "DESCRIPTION", "OPTIONS", "EXIT STATUS", "FILES", "EXAMPLES", "SEE ALSO"})
            EXPECT_FALSE(Section(shown.out, heading).empty()) << heading;

        std::stringstream lines(shown.out);
        for (std::string line; std::getline(lines, line);) {
            if (line.find("User Commands") != std::string::npos) continue;  // the header
            EXPECT_LE(line.size(), 80u + 2 * 3) << line;  // UTF-8 dashes count three bytes
            for (std::sregex_iterator it(line.begin(), line.end(), runOn), end; it != end; ++it)
                EXPECT_TRUE(properNouns.count((*it)[2])) << "a sentence runs on: " << line;
        }

        const ProcessResult help = RunProcess({program, "--help"});
        ASSERT_EQ(help.exitStatus, 0);
        const std::set<std::string> options = HelpOptions(help.out);
        EXPECT_GE(options.size(), 3u) << help.out;
        std::set<std::string> entries;  // the options that begin an entry of OPTIONS
        const std::regex entry(R"(^       (-[-A-Za-z0-9]+)(, (--[-A-Za-z0-9]+))?)");
        for (const std::string& line : Section(shown.out, "OPTIONS")) {
            std::smatch match;
            if (!std::regex_search(line, match, entry)) continue;
            entries.insert(match[1]);
            if (match[3].matched) entries.insert(match[3]);
        }
        EXPECT_EQ(entries, options) << "the page's options and --help's";
    }
}

// The README's sections on the command line and on restoring name every option of vorel-cli --help.
TEST(ManualPages, TheReadmeNamesEveryOptionOfTheHelp) {
    const std::string readme = ReadFile(kSource + "/README.md");
    const std::size_t from = readme.find("## Command line");
    const std::size_t to = readme.find("## vorel-cli for Windows");
    ASSERT_LT(from, to);
    const std::string section = readme.substr(from, to - from);
    const ProcessResult help = RunProcess({VOREL_CLI_PATH, "--help"});
    for (const std::string& option : HelpOptions(help.out))
        EXPECT_TRUE(std::regex_search(section, std::regex("[ `\\[(]" + option + "[ `\\]=),]")))
            << option << " is not in the README";
}

// The completion function run as bash runs it at a Tab: words as typed, the last one being
// completed. Returns the offered words in the order given.
std::vector<std::string> Complete(const std::vector<std::string>& words, const std::string& dir = {}) {
    std::vector<std::string> argv{"bash", "--norc", "--noprofile", "-c",
                                  "source \"$1\"; shift; COMP_WORDS=(\"$@\"); "
                                  "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _vorel_cli; "
                                  "printf '%s\\n' \"${COMPREPLY[@]}\"",
                                  "complete", kCompletion, VOREL_CLI_PATH};
    argv.insert(argv.end(), words.begin(), words.end());
    const ProcessResult result = RunProcess(argv, {.dir = dir});
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    EXPECT_EQ(result.err, "");
    std::vector<std::string> offered;
    std::stringstream lines(result.out);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) offered.push_back(line);
    return offered;
}

std::set<std::string> Set(const std::vector<std::string>& words) { return {words.begin(), words.end()}; }

// The presets whose names begin with prefix, ASCII letters in any case.
std::set<std::string> PresetsStartingWith(const std::string& prefix) {
    std::set<std::string> names;
    for (const auto& preset : kDivSizePresets)
        if (crt::EqualsIgnoringAsciiCase(preset.name.substr(0, prefix.size()), prefix))
            names.insert(std::string(preset.name));
    return names;
}

TEST(Completion, OffersThePresetNamesAfterThePresetOption) {
    NEEDS_TOOL("bash");
    struct Case {
        std::vector<std::string> words;
        std::string prefix;
    };
    for (const Case& c : std::vector<Case>{{{"-p", ""}, ""},
                                           {{"--preset", ""}, ""},
                                           {{"--preset", "=", ""}, ""},
                                           {{"-y", "-p", "1."}, "1."},
                                           {{"a.bin", "--preset", "=", "7"}, "7"},
                                           {{"-p", "dv"}, "dv"},
                                           {{"-p", "Fat"}, "Fat"},
                                           {{"-p", "1.44mb"}, "1.44mb"}}) {
        SCOPED_TRACE(c.words.front() + " ... " + c.words.back());
        EXPECT_EQ(Set(Complete(c.words)), PresetsStartingWith(c.prefix));
    }
    EXPECT_FALSE(PresetsStartingWith("").empty());
    EXPECT_EQ(PresetsStartingWith("dv"), (std::set<std::string>{"DVD", "DVD-DL"}));
}

TEST(Completion, OffersEveryOptionOfTheHelpAndOnlyOptionsTheProgramTakes) {
    NEEDS_TOOL("bash");
    const std::vector<std::string> words = Complete({"-"});
    const std::set<std::string> offered = Set(words);
    EXPECT_EQ(words.size(), offered.size()) << "an option is offered once";
    const ProcessResult help = RunProcess({VOREL_CLI_PATH, "--help"});
    for (const std::string& option : HelpOptions(help.out)) EXPECT_TRUE(offered.count(option)) << option;
    for (const std::string& option : offered) {
        if (option == "--") continue;
        const cli::ParsedArgs parsed = cli::ParseArgs({option, "x"});
        if (const auto* error = std::get_if<cli::UsageError>(&parsed)) {
            EXPECT_EQ(error->message.find("unknown option"), std::string::npos)
                << option << ": " << error->message;
        }
    }
    EXPECT_EQ(Set(Complete({"--pre"})), (std::set<std::string>{"--preset"}));
}

TEST(Completion, OffersFileNamesForFilesAndNothingForASize) {
    NEEDS_TOOL("bash");
    TempDir dir;
    for (const char* name : {"a.bin", "a.c00", "b.txt", "-x"}) WriteFile(dir / name, "x");
    std::filesystem::create_directory(dir.path() / "album");

    EXPECT_EQ(Set(Complete({"a"}, dir.path())), (std::set<std::string>{"a.bin", "a.c00", "album"}));
    EXPECT_EQ(Set(Complete({"-n", "b"}, dir.path())), (std::set<std::string>{"b.txt"}));
    // After "--" a word with a leading '-' is a file name, not an option.
    EXPECT_EQ(Set(Complete({"--", "-"}, dir.path())), (std::set<std::string>{"-x"}));
    EXPECT_TRUE(Complete({"-s", ""}, dir.path()).empty());
}

bool Executable(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && (status.st_mode & S_IXOTH) != 0;
}

// The join action is offered on a script, the first piece of either kind of set and a set's
// checksum file, in each file manager: the MIME globs of the Dolphin menu's types, the Nemo
// action's extensions, and the names the script of GNOME Files and Nemo hands to vorel --join.
TEST(FileManagerJoin, IsOfferedOnEverySetsFiles) {
    const std::string res = std::string(VOREL_SOURCE_DIR) + "/res/filemanager/";
    const std::set<std::string> wanted{"bat", "c00", "001", "crc", "sha256"};

    const std::string mime = ReadFile(res + "vorel-mime.xml");
    std::stringstream types(ReadFile(res + "vorel-join.desktop").substr(ReadFile(res + "vorel-join.desktop").find("MimeType=") + 9));
    std::string typeList;
    std::getline(types, typeList);
    std::set<std::string> globs;
    for (std::size_t at = 0, end; (end = typeList.find(';', at)) != std::string::npos; at = end + 1) {
        const std::string type = typeList.substr(at, end - at);
        const std::size_t entry = mime.find("<mime-type type=\"" + type + "\">");
        ASSERT_NE(entry, std::string::npos) << type;
        const std::size_t glob = mime.find("<glob pattern=\"*.", entry);
        globs.insert(mime.substr(glob + 17, mime.find('"', glob + 17) - glob - 17));
    }
    EXPECT_EQ(globs, wanted);

    std::string extensions;
    std::stringstream nemo(ReadFile(res + "vorel-join.nemo_action"));
    for (std::string line; std::getline(nemo, line);)
        if (line.rfind("Extensions=", 0) == 0) extensions = line.substr(11);
    EXPECT_EQ(extensions, "bat;c00;001;crc;sha256;");

    TempDir dir;
    const std::string bin = dir / "bin";
    std::filesystem::create_directory(bin);
    WriteFile(bin + "/vorel", "#!/bin/sh\necho \"$@\" >> \"" + (dir / "joined") + "\"\n");
    std::filesystem::permissions(bin + "/vorel", std::filesystem::perms::owner_all);
    const ProcessResult run =
        RunProcess({res + "scripts/Vorel で結合", "a.txt", "a.BAT", "a.c00", "a.c01", "b.001", "b.002", "B.CRC",
                    "b.SHA256", "c.crc.txt"},
                   {.dir = dir.path(), .env = {{"PATH", bin + ":/usr/bin:/bin"}}});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(ReadFile(dir / "joined"), "--join a.BAT\n--join a.c00\n--join b.001\n--join B.CRC\n--join b.SHA256\n");
}

TEST(Install, PutsEveryFileWhereTheDesktopLooksForIt) {
    TempDir prefix;
    const ProcessResult install =
        RunProcess({CMAKE_COMMAND, "--install", VOREL_BINARY_DIR, "--prefix", prefix.path()});
    ASSERT_EQ(install.exitStatus, 0) << install.out << install.err;

    std::vector<std::string> files{
        "bin/vorel-cli",
        "share/metainfo/org.vorel.Vorel.metainfo.xml",
        "share/bash-completion/completions/vorel-cli",
        "share/mime/packages/vorel.xml",
        "share/nemo/actions/vorel-split.nemo_action",
        "share/nemo/actions/vorel-join.nemo_action",
    };
    const std::vector<std::string> programs{
        "bin/vorel-cli",
        "share/kio/servicemenus/vorel-split.desktop",
        "share/kio/servicemenus/vorel-join.desktop",
        "share/vorel/file-manager-scripts/Vorel/Vorel で分割",
        "share/vorel/file-manager-scripts/Vorel/Vorel で結合",
    };
#ifdef VOREL_PROGRAM
    files.insert(files.end(), {"bin/vorel", "share/applications/org.vorel.Vorel.desktop",
                               "share/icons/hicolor/32x32/apps/vorel.png", "share/vorel/help.html"});
#endif
#if defined(VOREL_MAN_DIR)
    files.push_back("share/man/man1/vorel-cli.1");
#if defined(VOREL_PROGRAM)
    files.push_back("share/man/man1/vorel.1");
#endif
#endif
    for (const std::string& file : files)
        EXPECT_TRUE(std::filesystem::is_regular_file(prefix.path() / file)) << file;
    for (const std::string& program : programs) EXPECT_TRUE(Executable(prefix / program)) << program;
#ifdef VOREL_PROGRAM
    // The icon at every size a desktop asks its theme for, each a PNG of that size.
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        const std::string png = ReadFile((prefix.path() / ("share/icons/hicolor/" + name + "/apps/vorel.png")).string());
        ASSERT_GE(png.size(), 24u) << name;
        EXPECT_EQ(png.substr(1, 3), "PNG") << name;
        auto dimension = [&](std::size_t at) {
            return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
                   (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
        };
        EXPECT_EQ(dimension(16), size) << name;  // the header's width and height
        EXPECT_EQ(dimension(20), size) << name;
    }
    // And the scalable one: an SVG drawing on the icon's 32-unit grid.
    const std::string svg = ReadFile((prefix.path() / "share/icons/hicolor/scalable/apps/vorel.svg").string());
    EXPECT_TRUE(svg.starts_with("<?xml")) << svg.substr(0, 40);
    EXPECT_NE(svg.find("<svg"), std::string::npos);
    EXPECT_NE(svg.find("viewBox=\"0 0 32 32\""), std::string::npos);
    EXPECT_NE(svg.find("<path"), std::string::npos);
#endif
}

}  // namespace
}  // namespace vorel::testing
