// The window and vorel-cli at once, on outputs of the same names (img.bin from one, img.txt from
// the other): whichever runs second is refused before it writes. Each run waits at its
// overwrite question while the other one is tried, so the meeting is certain.
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <string>

#include "faults/FaultSupport.h"
#include "split/Messages.h"
#include "tests/app/WindowTestSupport.h"

namespace vorel::testing {
namespace {

// img.bin and img.txt beside an old piece of img, so that the first split of either asks; the
// window's divide size 1,000.
class OutputGuardWindowTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        dlg->OnInitDialog();
        dlg->job.divSize = 1000;
        File("img.bin", bin);
        File("img.txt", PatternBytes(2500, 2));
        File("img.c00", "an old piece");
    }
    // What img's three pieces hold together.
    std::string Pieces() { return ReadFile(dir / "img.c00") + ReadFile(dir / "img.c01") + ReadFile(dir / "img.c02"); }

    const std::string bin = PatternBytes(2500, 1);
};

TEST_F(OutputGuardWindowTest, TheCliIsRefusedWhileTheWindowSplits) {
    ActingAtQuestion hook;
    const ServiceOverride<MessageService> acting(hook);
    CliResult cli;
    hook.atQuestion = [&] { cli = RunCli(dir.path(), {"-s", "1000", "-y", "img.txt"}); };
    Drop(*dlg, *DropOf({dir / "img.bin"}));
    dlg->show();

    QTest::mouseClick(dlg->goButton, Qt::LeftButton);

    EXPECT_EQ(cli.exitStatus, 1) << cli.err;
    EXPECT_NE(cli.err.find(messages::kOutputsInUse), std::string::npos) << cli.err;
    EXPECT_EQ(cli.out, "");
    ASSERT_EQ(hook.boxes.size(), 2u) << "the question, then done";
    EXPECT_EQ(ResultsOf(dlg->runOutcomes()), std::vector<SplitResult>{SplitResult::split});
    EXPECT_EQ(Pieces(), bin);
}

TEST_F(OutputGuardWindowTest, TheWindowIsRefusedWhileTheCliSplits) {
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
    EXPECT_EQ(Pieces(), bin);
}

}  // namespace
}  // namespace vorel::testing
