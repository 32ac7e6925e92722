// The window and vorel-cli at once, on outputs of the same names (img.bin from one, img.txt from
// the other): whichever runs second is refused before it writes. Each run waits at its
// overwrite question while the other one is tried, so the meeting is certain.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>

#include "faults/FaultSupport.h"
#include "split/Messages.h"
#include "tests/app/WindowTestSupport.h"

namespace vorel::testing {
namespace {

using OutputGuardWindowTest = WindowTest;

// Records every box and runs atQuestion once, at the first question, before it answers Yes.
class HookAtQuestion : public RecordingMessages {
public:
    int MessageBox(const std::string& text, const std::string& caption, unsigned type) override {
        if ((type & MB_TYPEMASK) == MB_YESNO && atQuestion) std::exchange(atQuestion, {})();
        return RecordingMessages::MessageBox(text, caption, type);
    }
    std::function<void()> atQuestion;
};

TEST_F(OutputGuardWindowTest, TheCliIsRefusedWhileTheWindowSplits) {
    dlg->OnInitDialog();
    dlg->job.divSize = 1000;
    const std::string bin = PatternBytes(2500, 1);
    File("img.bin", bin);
    File("img.txt", PatternBytes(2500, 2));
    File("img.c00", "an old piece");  // so that the window asks
    HookAtQuestion hook;
    dlg->messageHook = &hook;
    CliResult cli;
    hook.atQuestion = [&] { cli = RunCli(dir.path(), {"-s", "1000", "-y", "img.txt"}); };
    Drop(*dlg, *DropOf({dir / "img.bin"}));
    dlg->show();

    QTest::mouseClick(dlg->goButton, Qt::LeftButton);

    EXPECT_EQ(cli.exitStatus, 1) << cli.err;
    EXPECT_NE(cli.err.find(messages::kOutputsInUse), std::string::npos) << cli.err;
    EXPECT_EQ(cli.out, "");
    ASSERT_EQ(hook.boxes.size(), 2u) << "the question, then done";
    EXPECT_EQ(hook.boxes[1].text, messages::kSplitDone);
    EXPECT_EQ(ReadFile(dir / "img.c00") + ReadFile(dir / "img.c01") + ReadFile(dir / "img.c02"), bin);
}

TEST_F(OutputGuardWindowTest, TheWindowIsRefusedWhileTheCliSplits) {
    dlg->OnInitDialog();
    dlg->job.divSize = 1000;
    const std::string bin = PatternBytes(2500, 3);
    File("img.bin", bin);
    File("img.txt", PatternBytes(2500, 4));
    File("img.c00", "an old piece");  // so that the CLI asks
    dlg->show();

    const CliResult cli = RunCliOnTerminal(
        dir.path(), {"-s", "1000", "img.bin"},
        [&] {
            Drop(*dlg, *DropOf({dir / "img.txt"}));
            QTest::mouseClick(dlg->goButton, Qt::LeftButton);
        },
        "y");

    ASSERT_EQ(messages.boxes.size(), 1u);
    EXPECT_EQ(messages.boxes[0].text,
              messages::AboutFile("img.txt", std::string(messages::kOutputsInUse) +
                                                 messages::NamedFile(dir / "img.c00") + "\r\n" +
                                                 messages::kCannotSplitClosing));
    EXPECT_EQ(messages.boxes[0].caption, messages::kWarningCaption);
    EXPECT_EQ(cli.exitStatus, 0) << cli.out;
    EXPECT_EQ(ReadFile(dir / "img.c00") + ReadFile(dir / "img.c01") + ReadFile(dir / "img.c02"), bin);
}

}  // namespace
}  // namespace vorel::testing
