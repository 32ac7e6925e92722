// The private desktop of the window tests: when a window does not come or a command of the X
// tools fails, what the helper reports must be enough to tell why without running it again.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "fixtures/TempDir.h"
#include "fixtures/XSession.h"

namespace vorel::testing {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;

void ExpectParts(const std::string& text, const std::vector<std::string>& parts) {
    for (const std::string& part : parts) EXPECT_THAT(text, HasSubstr(part));
}

TEST(XSession, AWindowThatDoesNotComeIsReportedWithTheStateOfTheSession) {
    VOREL_REQUIRE_XSESSION();
    TempDir temp;
    XSession session(temp / "x");
    ASSERT_TRUE(session.Start());
    session.Launch("drag-source", {VOREL_DRAG_SOURCE, "/nothing"});
    ASSERT_TRUE(session.WaitForWindows({"vorel-drag-source"}, 60s)) << session.Failure();

    // A title that no window has: the one that is there shows under its own name, mapped.
    EXPECT_FALSE(session.WaitForWindows({"vorel-drag-source", "vorel-drag-target"}, 1s));
    ExpectParts(session.Failure(),
                {"no visible window \"vorel-drag-target\" on " + session.Display() + ": not there within 1.0 s",
                 "xdotool search --onlyvisible --name ^vorel-drag-target$: exit status 1, stdout \"\", stderr \"\"",
                 "Xvfb (Xvfb -displayfd", "openbox (openbox --sm-disable", "): running",
                 "drag-source (" VOREL_DRAG_SOURCE " /nothing): running", "Xvfb said:", "openbox said:",
                 "xwininfo -root -tree (exit status 0):", "\"vorel-drag-source\" IsViewable inside 0x"});
}

TEST(XSession, AProgramThatEndsStopsTheWaitWithItsStatusAndOutput) {
    VOREL_REQUIRE_XSESSION();
    TempDir temp;
    XSession session(temp / "x");
    ASSERT_TRUE(session.Start());
    session.Launch("quitter", {"sh", "-c", "echo leaving before any window >&2; exit 3"});

    // Not the whole minute: the wait ends when the program does.
    EXPECT_FALSE(session.WaitForWindows({"quitter"}, 60s));
    ExpectParts(session.Failure(), {"no visible window \"quitter\" on " + session.Display() +
                                        ": quitter ended while waiting",
                                    "quitter (sh -c echo leaving", "exited with status 3",
                                    "quitter said:\n    leaving before any window\n"});
}

TEST(XSession, AFailingCommandGivesItsExitStatusAndStandardError) {
    VOREL_REQUIRE_XSESSION();
    TempDir temp;
    XSession started(temp / "x");
    ASSERT_TRUE(started.Start());
    XSession notStarted(temp / "y");
    struct Case {
        const char* name;
        XSession& session;
        std::vector<std::string> args;
        std::string err;
    };
    const Case cases[] = {
        {"a window that is not there", started, {"getwindowgeometry", "0x1"}, "BadWindow"},
        {"no server to talk to", notStarted, {"search", "--name", "Vorel"}, "Can't open display"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const XSession::Result result = c.session.Xdotool(c.args);
        EXPECT_NE(result.status, 0);
        EXPECT_THAT(result.err, HasSubstr(c.err));
        const ::testing::AssertionResult done = c.session.Do(c.args);
        EXPECT_FALSE(done);
        ExpectParts(done.message(), {"xdotool " + c.args[0], "exit status 1", c.err});
    }
}

}  // namespace
}  // namespace vorel::testing
