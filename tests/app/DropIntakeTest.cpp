// Drops onto the main window, through its drop event, and the drop's paths on their own.
#include <gtest/gtest.h>

#include <QMimeData>

#include "app/DropIntake.h"
#include "platform/File.h"
#include "tests/app/WindowTestSupport.h"

namespace vorel::testing {
namespace {

// Two of the five URLs are not local and drop out without leaving a gap. The test creates none of
// these paths, and the folder name passes like the file names: this step sorts by kind of URL, and
// folders are left out later by the window.
TEST(DroppedLocalPaths, KeepsLocalFilesInOrderAndLeavesOutOtherUrls) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(QStringLiteral("/data/b.txt")),
                  QUrl(QStringLiteral("https://example.org/x.zip")),
                  QUrl::fromLocalFile(QStringLiteral("/data/フォルダ/a b.txt")),
                  QUrl(QStringLiteral("sftp://host/data/c.txt")),
                  QUrl::fromLocalFile(QStringLiteral("/data/dir"))});
    EXPECT_EQ(DroppedLocalPaths(mime),
              (std::vector<std::string>{"/data/b.txt", "/data/フォルダ/a b.txt", "/data/dir"}));

    // Plain text that looks like a path is not a URL list and yields nothing.
    QMimeData text;
    text.setText(QStringLiteral("/data/b.txt"));
    EXPECT_TRUE(DroppedLocalPaths(text).empty());
}

class DropTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The base set-up has to run first, as dlg is used here. The drops then meet a window that
        // has been through its start-up.
        dlg->OnInitDialog();
    }
};

// One drop onto a freshly started window. Items: "f:NAME" a file, "d:NAME" a folder, "m:NAME"
// a path that does not exist, anything with "://" a URL.
struct DropCase {
    const char* name;
    std::vector<std::string> items;
    std::vector<std::string> listed;  // names, in the list's order
    // The picture is expected exactly when this is false.
    bool goShown;
};

void PrintTo(const DropCase& c, std::ostream* out) { *out << c.name; }

class DropCases : public DropTest, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DropCases, ListTheFilesInTheirOrder) {
    const DropCase& c = GetParam();
    std::vector<std::string> items;
    for (const std::string& item : c.items) {
        const std::string name = item.substr(2);
        if (item.rfind("f:", 0) == 0) items.push_back(File(name));
        else if (item.rfind("d:", 0) == 0) items.push_back(Folder(name));
        else if (item.rfind("m:", 0) == 0) items.push_back(dir / name);
        else items.push_back(item);
    }

    Drop(*dlg, *DropOf(items));

    // Both sides are full paths in order, so a gap or a changed order fails: G1, c.txt, G2, G3,
    // a.txt, b.txt, G4 must give c.txt, a.txt, b.txt.
    std::vector<std::string> expected;
    for (const std::string& name : c.listed) expected.push_back(dir / name);
    EXPECT_EQ(Listed(), expected);
    EXPECT_EQ(GoShown(), c.goShown);
    EXPECT_EQ(PictureShown(), !c.goShown);
    EXPECT_TRUE(messages.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Drops, DropCases,
    ::testing::Values(
        DropCase{"OneFile", {"f:a.txt"}, {"a.txt"}, true},
        DropCase{"FolderAlone", {"d:G"}, {}, false},
        DropCase{"FileThenFolder", {"f:F.txt", "d:G"}, {"F.txt"}, true},
        DropCase{"FolderThenFile", {"d:G", "f:F.txt"}, {"F.txt"}, true},
        DropCase{"MixedKeepOrderWithoutGaps",
                 {"d:G1", "f:c.txt", "d:G2", "d:G3", "f:a.txt", "f:b.txt", "d:G4"},
                 {"c.txt", "a.txt", "b.txt"}, true},
        DropCase{"UrlsAreSkipped", {"https://example.org/a.txt", "f:b.txt", "ftp://h/c.txt"},
                 {"b.txt"}, true},
        DropCase{"MissingPathIsSkipped", {"f:a.txt", "m:gone.txt"}, {"a.txt"}, true},
        DropCase{"NothingReadable", {"m:gone.txt", "https://example.org/a"}, {}, false},
        DropCase{"HiddenFileIsListed", {"f:.hidden"}, {".hidden"}, true}),
    [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

TEST_F(DropTest, ReadOnlyFileIsListed) {
    const std::string path = File("ro.txt");
    std::filesystem::permissions(path, std::filesystem::perms::owner_read);
    Drop(*dlg, *DropOf({path}));
    EXPECT_EQ(Listed(), std::vector<std::string>{path});
}

TEST_F(DropTest, DropReplacesTheListOfAnEarlierDrop) {
    Drop(*dlg, *DropOf({File("C"), File("D"), File("E")}));
    // Makes sure that there is a longer list to replace; otherwise two entries at the end would
    // prove little.
    ASSERT_EQ(Listed().size(), 3u);

    Drop(*dlg, *DropOf({File("A"), File("B")}));

    EXPECT_EQ(Listed(), (std::vector<std::string>{dir / "A", dir / "B"}));
    EXPECT_TRUE(GoShown());
}

TEST_F(DropTest, FolderAfterAFileDropLeavesTheGoButtonShownAndGoThenOnlyHidesIt) {
    // Twice the default size, so that Go would have to write pieces if the file were still listed.
    // The missing a.c00 at the end therefore shows that the list was really empty.
    Drop(*dlg, *DropOf({File("a.txt", PatternBytes(2 * kDefaultDivSize))}));
    ASSERT_TRUE(GoShown());

    Drop(*dlg, *DropOf({Folder("G")}));
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(GoShown());

    dlg->OnCommand(Command::go);
    EXPECT_FALSE(GoShown());
    EXPECT_TRUE(PictureShown());
    EXPECT_TRUE(messages.boxes.empty());
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "a.c00"));
}

TEST_F(DropTest, DropOfNothingEmptiesTheListAndLeavesTheLook) {
    Drop(*dlg, *DropOf({File("a.txt")}));
    // A drop without any item acts like one with only a folder: the old list goes, but the Go
    // button stays.
    Drop(*dlg, *DropOf({}));
    EXPECT_TRUE(Listed().empty());
    EXPECT_TRUE(GoShown());
}

class ManyFilesTest : public DropTest {
protected:
    // Creates the files and returns their paths by number. That is not the order of the names,
    // where f10 comes before f2, so comparing with this list also catches sorting.
    std::vector<std::string> Files(int count) {
        std::vector<std::string> paths;
        for (int i = 0; i < count; ++i) paths.push_back(File("f" + std::to_string(i)));
        return paths;
    }
};

TEST_F(ManyFilesTest, NineHundredNinetyNineFilesAreAllListed) {
    // Exactly the limit, the last count that must pass without a warning.
    const std::vector<std::string> paths = Files(kMaxListedFiles);
    Drop(*dlg, *DropOf(paths));
    EXPECT_EQ(Listed(), paths);
    EXPECT_TRUE(messages.boxes.empty());
}

TEST_F(ManyFilesTest, MoreFilesKeepTheFirstNineHundredNinetyNineAndWarnHowManyAreLeftOut) {
    // 1002 files, with a folder put in before the last one. The number left out must be 1002 - 999
    // = 3; counting the folder would give 4.
    std::vector<std::string> paths = Files(kMaxListedFiles + 3);
    // A folder among the extra items is not a file left out.
    paths.insert(paths.end() - 1, Folder("G"));
    Drop(*dlg, *DropOf(paths));

    // The folder went in at index 1001, past these first 999 entries, so they are files only.
    const std::vector<std::string> first(paths.begin(), paths.begin() + kMaxListedFiles);
    EXPECT_EQ(Listed(), first);
    EXPECT_TRUE(GoShown());
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text,
              "一度に登録できるファイルは 999 個までです。\r\n\r\n"
              "最初の 999 個を登録し、残りの 3 個は登録しませんでした。");
    EXPECT_NE(messages.boxes[0].text.find(" 3 "), std::string::npos) << messages.boxes[0].text;
    EXPECT_EQ(messages.boxes[0].caption, "警告");
    EXPECT_EQ(messages.boxes[0].type, BoxType{48});
}

TEST_F(ManyFilesTest, TheDropIsTakenOnceTheDragHasEnded) {
    const std::vector<std::string> paths = Files(kMaxListedFiles + 1);
    // Kept in a variable, unlike in the other tests, so that it can be destroyed before the drop
    // is worked through.
    auto mime = DropOf(paths);
    const QPoint at(5, 5);
    QDragEnterEvent enter(at, Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(dlg.get(), &enter);
    QDropEvent drop(QPointF(at), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
    // The events are sent by hand to look at the window between the drop event and the next turn
    // of the event loop; sendEvent returns once the handler is done.
    QApplication::sendEvent(dlg.get(), &drop);

    // While the drag is still ending nothing is shown; its data goes with it.
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_TRUE(messages.boxes.empty());
    // The paths must have been copied by now, as nothing may read the drag's data after this.
    mime.reset();

    // Runs the work that the drop handler left for later: the list is filled and the warning
    // appears, with 1000 - 999 = 1 file left out.
    QCoreApplication::processEvents();
    EXPECT_EQ(Listed(), std::vector<std::string>(paths.begin(), paths.begin() + kMaxListedFiles));
    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_NE(messages.boxes[0].text.find("残りの 1 個は登録しませんでした。"), std::string::npos);
}

}  // namespace
}  // namespace vorel::testing
