/*
 * Checks which help page is picked and what happens when it is opened. Table rows run
 * FindHelpDocument over files made in a temporary directory, while two further tests compare the
 * paths from InstalledHelpDocuments and the built page with the build and source trees. The
 * fixture tests send help commands to the application or the window, then read the paths that
 * reached opener_ and the warnings collected in boxes. The last suite uses DefaultDocumentOpener
 * itself with a script on PATH, so it has to run the event loop until the child process is gone.
 * Language and PATH belong to the whole process, so the tests that change them put them back.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "MenusTestSupport.h"
#include "app/Help.h"
#include "platform/Language.h"
#include "app/Resource.h"

namespace vorel::testing {
namespace {

struct DocumentRow {
    const char* name;
    std::vector<std::string> present;  // files made in the fixture: "start/help.html", ...
    // Candidates in the order they are tried; a name listed here exists only if present lists it
    // too.
    std::vector<std::string> installed;
    std::string expected;  // relative to the fixture; empty: none
};

// googletest finds this overload through the row's namespace and prints the name for a failing row
// instead of its raw bytes.
void PrintTo(const DocumentRow& row, std::ostream* out) { *out << row.name; }

class HelpDocumentChoice : public ::testing::TestWithParam<DocumentRow> {};

TEST_P(HelpDocumentChoice, PrefersTheStartDirectoryThenTheInstalledCopies) {
    TempDir dir;
    std::filesystem::create_directories(dir.path() / "start");
    std::filesystem::create_directories(dir.path() / "share");
    for (const std::string& file : GetParam().present) {
        // A trailing slash asks for a directory: "start/help.html/" makes a folder with the
        // document's name, which the search has to pass over. back() needs a non-empty name, so no
        // row may list an empty one.
        if (file.back() == '/')
            std::filesystem::create_directories(dir.path() / file);
        else
            WriteFile(dir / file, "<html></html>");
    }
    std::vector<std::string> installed;
    for (const std::string& file : GetParam().installed) installed.push_back(dir / file);

    const std::string found = FindHelpDocument(dir / "start", installed);
    EXPECT_EQ(found, GetParam().expected.empty() ? "" : dir / GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Help, HelpDocumentChoice,
    ::testing::Values(
        DocumentRow{"StartDirectoryFirst", {"start/help.html", "share/a.html"}, {"share/a.html"},
                    "start/help.html"},
        DocumentRow{"FirstInstalledThatExists", {"share/b.html"}, {"share/a.html", "share/b.html"},
                    "share/b.html"},
        DocumentRow{"DirectoryNamedLikeTheDocumentIsSkipped", {"start/help.html/", "share/a.html"},
                    {"share/a.html"}, "share/a.html"},
        DocumentRow{"NoneAnywhere", {}, {"share/a.html"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Help, TheInstalledDocumentIsInShareBesideTheProgramsDirectory) {
    // This program runs from tests/app of the build tree, whose tests/share has the layout too.
    const auto programDir = std::filesystem::canonical("/proc/self/exe").parent_path();
    // With the program in tests/app, parent_path() of its directory is tests, which gives
    // tests/share/vorel/help.html. Only the path is compared here; the file is not opened.
    EXPECT_EQ(InstalledHelpDocuments(), std::vector<std::string>{
                                            (programDir.parent_path() / "share/vorel/help.html")});
}

// In English the English page comes first, the Japanese one behind it; both are in the tree.
TEST(Help, InEnglishTheEnglishPageIsLookedForFirst) {
    const auto programDir = std::filesystem::canonical("/proc/self/exe").parent_path();
    language::SetCurrent(language::Language::english);
    const std::vector<std::string> documents = InstalledHelpDocuments();
    // Japanese is set again before the first check, so a failing expectation cannot leave English
    // behind for the tests that expect Japanese texts.
    language::SetCurrent(language::Language::japanese);
    EXPECT_EQ(documents, (std::vector<std::string>{programDir.parent_path() / "share/vorel/help-en.html",
                                                   programDir.parent_path() / "share/vorel/help.html"}));
    // at() throws on an empty list, which googletest reports as a failure, where [] would read
    // past the end.
    const std::string english = ReadFile(documents.at(0));
    EXPECT_NE(english.find("<html lang=\"en\">"), std::string::npos);
    EXPECT_EQ(english.find("@PROJECT_VERSION@"), std::string::npos) << "the version filled in";
}

TEST(Help, TheBuildTreeHasTheInstalledLayoutWithTheVersionLine) {
    // build/app/vorel looks in build/share/vorel; the page there carries the project's version.
    const std::string built = ReadFile(VOREL_BINARY_DIR "/app/../share/vorel/help.html");
    std::string source = ReadFile(VOREL_SOURCE_DIR "/res/help.html");
    const std::string placeholder = "@PROJECT_VERSION@";
    const auto at = source.find(placeholder);
    // The test has to stop here if the placeholder is missing, since replace() throws when given
    // npos as its position.
    ASSERT_NE(at, std::string::npos);
    EXPECT_NE(built.find("<small>Ver 2.05</small>"), std::string::npos);
    // Only the first placeholder is swapped before the whole pages are compared, so any other
    // difference between source and built page fails. The version is written out in this test and
    // must change along with the project's.
    EXPECT_EQ(built, source.replace(at, placeholder.size(), "2.05")) << "otherwise the same bytes";
}

TEST_F(MainWindowTest, HelpCommandOpensTheStartDirectorysDocument) {
    WriteFile(dir / "help.html", "<html></html>");
    EXPECT_TRUE(app.OnCmdMsg(Command::help));
    EXPECT_EQ(opener_->paths, std::vector<std::string>{dir / "help.html"});
    EXPECT_TRUE(boxes.boxes.empty());
}

// No help.html is written into the start directory, which leaves the installed copy as the only
// candidate.
TEST_F(MainWindowTest, HelpCommandFallsBackToTheInstalledDocument) {
    app.OnCmdMsg(Command::help);
    EXPECT_EQ(opener_->paths,
              std::vector<std::string>{VOREL_BINARY_DIR "/tests/share/vorel/help.html"});
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MainWindowTest, DocumentThatNothingOpensIsWarnedAbout) {
    WriteFile(dir / "help.html", "<html></html>");
    opener_->succeed = false;
    app.OnCmdMsg(Command::help);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "警告");
    // 0x30 is 48, the type number that the split and join tests check on their boxes.
    EXPECT_EQ(boxes.boxes[0].type, BoxType{0x30});
    EXPECT_NE(boxes.boxes[0].text.find("開くプログラムが見つかりません"), std::string::npos);
}

TEST_F(MainWindowTest, HelpHtmlOpensTheBareNameInTheStartDirectory) {
    WriteFile(dir / "help.html", "<html></html>");
    window->OnCommand(Command::helpHtml);
    // The opener gets a bare name, which is only right while the working directory is the start
    // directory; that is why the directory at the moment of opening is checked as well.
    EXPECT_EQ(opener_->paths, std::vector<std::string>{"help.html"});
    ASSERT_EQ(opener_->cwdAtOpen.size(), 1u);
    // equivalent() compares the directories themselves, so a temporary path reached through a
    // symbolic link still matches.
    EXPECT_TRUE(std::filesystem::equivalent(opener_->cwdAtOpen[0], dir.path()));
    EXPECT_TRUE(std::filesystem::equivalent(crt::_getcwd(), dir.path())) << "stays there";
    EXPECT_TRUE(boxes.boxes.empty());
}

TEST_F(MainWindowTest, HelpHtmlMissingFromTheStartDirectoryIsWarnedAbout) {
    window->OnCommand(Command::helpHtml);
    EXPECT_TRUE(opener_->paths.empty());
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].caption, "警告");
    EXPECT_NE(boxes.boxes[0].text.find("help.html が見つかりません"), std::string::npos);
    EXPECT_NE(boxes.boxes[0].text.find(dir.path().string()), std::string::npos)
        << "names where it looked";
}

// The desktop's opener, with a stand-in xdg-open first on PATH that records its argument and
// exits with the given status.
class DesktopOpener : public MainWindowTest, public ::testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        MainWindowTest::SetUp();
        std::filesystem::create_directories(dir.path() / "bin");
        const std::string script = dir / "bin/xdg-open";
        // For status 3 the script ends in "exit 3". printf '%s' adds no newline, so the recorded
        // argument can be compared as it is.
        WriteFile(script, "#!/bin/sh\nprintf '%s' \"$1\" > \"" + (dir / "argument") +
                              "\"\nexit " + std::to_string(GetParam()) + "\n");
        // The script needs its execute permission, or the search along PATH would not run it.
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        m_savedPath = std::getenv("PATH");
        // The old PATH stays behind the new directory, so other programs are still found while
        // xdg-open resolves to the script.
        setenv("PATH", ((dir / "bin") + ":" + m_savedPath).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", m_savedPath.c_str(), 1);
        MainWindowTest::TearDown();
    }

private:
    std::string m_savedPath;
};

TEST_P(DesktopOpener, ReportsAProgramThatCouldNotOpenTheDocument) {
    WriteFile(dir / "help.html", "<html></html>");
    crt::_chdir(dir.path().string());
    DefaultDocumentOpener opener;
    // Open succeeds for status 3 too: it only tells that the program was started, and a failure
    // shows up later as a box.
    ASSERT_TRUE(opener.Open("help.html"));

    // The stand-in runs on its own; wait until the opener has seen it end.
    const QDeadlineTimer deadline(20000);
    // The opener's QProcess is a child of the application object, so an empty list means that it
    // has ended and been deleted. The limit of 20000 ms keeps a hanging script from blocking the
    // run.
    while (!QCoreApplication::instance()->findChildren<QProcess*>().isEmpty()) {
        ASSERT_FALSE(deadline.hasExpired()) << "xdg-open did not end";
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        // processEvents() alone does not carry out deleteLater() here, so the deferred deletions
        // are sent explicitly; without this the QProcess could stay in the list until the
        // deadline.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    EXPECT_EQ(ReadFile(dir / "argument"), dir / "help.html") << "an absolute path";
    if (GetParam() == 0) {
        EXPECT_TRUE(boxes.boxes.empty());
    } else {
        ASSERT_EQ(boxes.boxes.size(), 1u);
        EXPECT_EQ(boxes.boxes[0].caption, "警告");
        EXPECT_EQ(boxes.boxes[0].text,
                  "help.htmlについて。\r\n\r\n"
                  "HTML 文書を開くプログラムが見つかりません。\r\n"
                  "ブラウザーを既定のプログラムとして設定してください。");
    }
}

INSTANTIATE_TEST_SUITE_P(Help, DesktopOpener, ::testing::Values(0, 3),
                         [](const auto& info) {
                             // Test names must be unique within a suite, so a further non-zero
                             // status would need a name of its own here.
                             return info.param == 0 ? std::string("Opened")
                                                    : std::string("NoMethodAvailable");
                         });

}  // namespace
}  // namespace vorel::testing
