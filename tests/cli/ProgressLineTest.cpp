/*
 * Checks the progress line from the option that turns it on or off, through the text made for
 * given figures and width, to the bytes drawn on a stream. The drawing tests report a file's
 * start, then its bytes, to a ProgressLine whose width and clock the test supplies, so elapsed
 * time is exact. They compare the whole stream, carriage returns and erase sequences included, so
 * one redraw too many or too few fails. Messages share that stream, which shows whether the line
 * was cleared before them.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "cli/ParseArgs.h"
#include "cli/ProgressLine.h"
#include "cli/StopSignals.h"
#include "cli/TerminalMessages.h"

namespace vorel::cli {
namespace {

TEST(ProgressOptions, LastOneGivenCountsAndNoneLeavesItToTheTerminal) {
    struct Case {
        std::vector<std::string> args;
        // nullopt means that neither option was given, which must stay distinct from an explicit
        // false.
        std::optional<bool> progress;
    } cases[] = {
        {{"a"}, std::nullopt},
        {{"--progress", "a"}, true},
        {{"a", "--no-progress"}, false},
        {{"--no-progress", "--progress", "a"}, true},
    };
    for (const Case& c : cases) {
        const ParsedArgs parsed = ParseArgs(c.args);
        ASSERT_TRUE(std::holds_alternative<CliOptions>(parsed)) << c.args[0];
        EXPECT_EQ(std::get<CliOptions>(parsed).progress, c.progress) << c.args[0];
    }
    const ParsedArgs bad = ParseArgs({"--progress=yes", "a"});
    ASSERT_TRUE(std::holds_alternative<UsageError>(bad));
    EXPECT_EQ(std::get<UsageError>(bad).message, "option '--progress' takes no value");
}

std::string Times(int count, const std::string& text) {
    std::string all;
    for (int i = 0; i < count; ++i) all += text;
    return all;
}

TEST(FormatProgressLine, FiguresAndNamesThatFitTheWidth) {
    // Spelled as UTF-8 bytes because length and columns differ: an emoji is four bytes in two
    // columns, a full-width letter three bytes in two, a half-width kana three bytes in one.
    const std::string robot = "\xF0\x9F\xA4\x96", crab = "\xF0\x9F\xA6\x80", rocket = "\xF0\x9F\x9A\x80";
    const std::string accented = "e\xCC\x81";  // e and a combining acute accent
    const std::string fullWidthAB = "\xEF\xBC\xA1\xEF\xBC\xA2";
    const std::string halfWidthKana = "\xEF\xBD\xB1\xEF\xBD\xB2\xEF\xBD\xB3\xEF\xBD\xB4\xEF\xBD\xB5";
    struct Case {
        const char* label;
        std::string name;
        // index counts from zero and is shown one higher; with a count of 1 the [n/m] part is left
        // out.
        int index, count;
        std::uint64_t done, size;
        // The rate is the bytes done over these seconds, in units of 1'000'000, and the time left
        // is rounded up: at 150 MB/s the last 50 MB take a third of a second, shown as 0:01. It
        // comes from the unrounded rate, so one byte per second reads 0.0 MB/s and still gives
        // 0:01.
        double seconds;
        // At 40 columns the figures "   50%  0.0 MB/s  0:01 left" take 27 and leave 13 for the
        // name: abcde...z.zip fills them exactly. At 10 the name goes and the figures themselves
        // are cut.
        int width;
        std::string line;
    } cases[] = {
        {"one file", "a.zip", 0, 1, 50'000'000, 200'000'000, 2.0, 79,
         "a.zip   25%  25.0 MB/s  0:06 left"},
        {"second of three", "a.zip", 1, 3, 150'000'000, 200'000'000, 1.0, 79,
         "[2/3] a.zip   75%  150.0 MB/s  0:01 left"},
        {"no rate yet", "a.zip", 0, 1, 0, 200'000'000, 0.0, 79, "a.zip    0%  -- MB/s  -- left"},
        {"done", "a.zip", 0, 1, 7, 7, 0.5, 79, "a.zip  100%  0.0 MB/s  0:00 left"},
        {"hours left", "disk.img", 0, 1, 1'000'000, 4'000'000'000, 1.0, 79,
         "disk.img    0%  1.0 MB/s  1:06:39 left"},
        {"long name cut in its middle", "abcdefghijklmnopqrstuvwxyz.zip", 0, 1, 1, 2, 1.0, 40,
         "abcde...z.zip   50%  0.0 MB/s  0:01 left"},
        {"wide characters take two columns", "日本語の名前.zip", 0, 1, 1, 2, 1.0, 40,
         "日本...前.zip   50%  0.0 MB/s  0:01 left"},
        {"control characters are not sent", "a\x1b[2Jb\n.zip", 0, 1, 1, 2, 1.0, 79,
         "a?[2Jb?.zip   50%  0.0 MB/s  0:01 left"},
        {"neither are a NUL written long, a line separator nor what is no character",
         "a\xC0\x80" "b\xE2\x80\xA8" "c\xF4\x90\x80\x80\xEF\xBF\xBF.zip", 0, 1, 1, 2, 1.0, 79,
         "a?b?c??.zip   50%  0.0 MB/s  0:01 left"},
        {"emoji beyond the first block take two columns", robot + crab + rocket + "abcdefg.zip", 0, 1, 1, 2, 1.0,
         40, robot + crab + "...fg.zip   50%  0.0 MB/s  0:01 left"},
        {"a combining mark takes none and stays with its letter", Times(10, accented) + ".zip", 0, 1, 1, 2, 1.0,
         40, Times(5, accented) + "..." + accented + ".zip   50%  0.0 MB/s  0:01 left"},
        {"full-width forms take two columns, half-width ones one", fullWidthAB + halfWidthKana + ".zip", 0, 1, 1,
         2, 1.0, 40, fullWidthAB + halfWidthKana + ".zip   50%  0.0 MB/s  0:01 left"},
        {"too narrow for the figures", "a.zip", 0, 1, 1, 2, 1.0, 10, "   50%  0."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string line =
            FormatProgressLine(c.name, c.index, c.count, c.done, c.size, c.seconds, c.width);
        EXPECT_EQ(line, c.line);
    }
}

// Once the copy is over the last writes are named in place of the rate, in the columns the
// terminal gives them (each Japanese character takes two); too narrow, the figures stay.
TEST(FormatProgressLine, ThePhaseOfTheLastWrites) {
    // 15 wide characters and a narrow ellipsis: 31 columns, and 8 for the per cent around it.
    const std::string phase = "最後のデータを書き込んでいます…";
    EXPECT_EQ(FormatProgressLine("a.zip", 1, 2, 99, 100, 1.0, 79, phase),
              "[2/2] a.zip   99%  " + phase);
    // 31 columns of phase and 8 around the per cent leave 9 of the 48 for the name, cut to
    // abc...zip.
    EXPECT_EQ(FormatProgressLine("abcdefghijklmnopqrstuvwxyz.zip", 0, 1, 100, 100, 1.0, 48, phase),
              "abc...zip  100%  " + phase);
    // The phase and the per cent need 39 columns even without a name, one more than there are, so
    // the usual figures are drawn.
    EXPECT_EQ(FormatProgressLine("a.zip", 0, 1, 1, 2, 1.0, 38, phase), "a.zip   50%  0.0 MB/s  0:01 left");
}

// A clock that the test moves.
struct FakeClock {
    // Stands still unless a test adds to it. The function returned below captures this, so the
    // clock must outlive the ProgressLine that uses it.
    std::chrono::steady_clock::time_point now{};
    ProgressLine::Clock Function() {
        return [this] { return now; };
    }
};

TEST(ProgressLine, RedrawsInPlaceAndEveryMessageClearsItFirst) {
    std::ostringstream out, err;
    std::istringstream in;
    FakeClock clock;
    ProgressLine line(err, [] { return 60; }, clock.Function());
    TerminalMessages messages(out, err, in, OverwriteAnswer::No, false);
    messages.SetProgressLine(&line);

    line.FileStarted(0, 2, "/w/a.zip", 4'000'000);
    // No time has passed since the file started, so there is no rate to show yet, only dashes.
    line.BytesDone(1'000'000, 4'000'000);
    clock.now += std::chrono::seconds(1);
    // The rate counts from the start of the file, not from the last report: 4'000'000 bytes in one
    // second give 4.0 MB/s, not the 3.0 of the bytes just added.
    line.BytesDone(4'000'000, 4'000'000);
    Box done;
    done.kind = BoxKind::done;
    done.file = "/w/a.zip";
    done.outputs = {"a.c00", "a.c01", "a.bat"};
    done.pieces = 2;
    // The text of this message goes to out, yet the line on err is erased first, since both
    // streams may be the same terminal.
    messages.Show(done);
    messages.Note("a note");  // nothing drawn since the last message: nothing to clear

    EXPECT_EQ(err.str(),
              "\r[1/2] a.zip   25%  -- MB/s  -- left\x1b[K"
              "\r[1/2] a.zip  100%  4.0 MB/s  0:00 left\x1b[K"
              "\r\x1b[K"
              "vorel-cli: a note\n");
    // What scripts read is unchanged.
    EXPECT_EQ(out.str(), "vorel-cli: /w/a.zip: 2 pieces (a.c00–a.c01), a.bat\n");
}

// As vorel-cli runs it: behind the signal catcher, which passes every report on.
TEST(ProgressLine, SaysWhenOnlyTheLastWritesAreLeftUntilTheNextFile) {
    std::ostringstream err;
    FakeClock clock;
    // Wide enough for the phase beside the name: its 26 wide characters and the ellipsis take 53
    // columns, and "[1/2] a.zip   90%  " takes 19 more, 72 in all.
    ProgressLine line(err, [] { return 120; }, clock.Function());
    StopOnSignals reports(&line);
    const std::string phase = "  最後のデータと復元用バッチファイルを書き込んでいます…\x1b[K";

    reports.FileStarted(0, 2, "/w/a.zip", 100);
    reports.BytesDone(90, 100);
    // Redraws at once with the per cent unchanged. The phase then stays through later byte
    // reports, here the one at 100%, until FileStarted resets it; the next file shows figures
    // again.
    reports.Finishing();
    reports.BytesDone(100, 100);
    reports.FileStarted(1, 2, "/w/b.zip", 100);
    reports.BytesDone(10, 100);

    EXPECT_EQ(err.str(), "\r[1/2] a.zip   90%  -- MB/s  -- left\x1b[K"
                         "\r[1/2] a.zip   90%" + phase +
                         "\r[1/2] a.zip  100%" + phase +
                         "\r[2/2] b.zip   10%  -- MB/s  -- left\x1b[K");
}

// The line names the file, not its folder, whichever separator the system's paths use.
TEST(ProgressLine, NamesTheFileWithoutItsFolder) {
    std::vector<std::string> paths{"/w/a.zip", "a.zip"};
#ifdef _WIN32
    // Elsewhere a backslash or a colon is an ordinary character of a file name, so these are paths
    // with folders or drives on Windows alone.
    paths.insert(paths.end(), {"C:\\w\\a.zip", "C:a.zip", "\\\\server\\share\\w/a.zip"});
#endif
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        std::ostringstream err;
        FakeClock clock;
        ProgressLine line(err, [] { return 60; }, clock.Function());
        line.FileStarted(0, 2, path, 100);
        line.BytesDone(50, 100);
        EXPECT_EQ(err.str(), "\r[1/2] a.zip   50%  -- MB/s  -- left\x1b[K");
    }
}

}  // namespace
}  // namespace vorel::cli
