/*
 * Runs TerminalMessages on string streams in place of a terminal and compares what it prints and
 * answers with exact text. A test makes a Box, by AboutA or by hand, shows it through a Terminal
 * and then reads that Terminal's out and err. The streams keep what was shown since the Terminal
 * was made, so an expected string can hold the lines of several calls in their order. The
 * overwrite question is tested from a table, one row per situation.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

#include "cli/TerminalMessages.h"
#include "split/Messages.h"

namespace vorel::cli {
namespace {

// What the split engine shows about /w/a.zip, given on the command line as "a.zip".
Box AboutA(BoxKind kind, const std::string& reason, std::vector<std::string> outputs = {},
           std::size_t pieces = 0) {
    // The box carries the file as an absolute path; Terminal registers "a.zip" as the name for
    // that path, and the expected lines show that name. reason is the bare sentence, while text is
    // built from the name and the reason.
    Box box;
    box.kind = kind;
    box.file = "/w/a.zip";
    box.reason = reason;
    box.text = messages::AboutFile("a.zip", reason);
    box.caption = messages::kWarningCaption;
    box.type = kind == BoxKind::question ? messages::kQuestionType : messages::kWarningType;
    box.outputs = std::move(outputs);
    // The number of leading outputs that are pieces. With 3, the list a.c00, a.c01, a.c02,
    // a.sha256, a.bat is shown as "3 pieces (a.c00–a.c02), a.sha256, a.bat".
    box.pieces = pieces;
    return box;
}

const std::string kOverwrite =
    "すでに､構成ファイルの一部が存在しています｡\r\n(＜ /w/a.c00 など )\r\n\r\n上書きしますか ？";
// kOverwrite as a single line: each run of CR LF pairs, whether one or two, has become one space.
// It ends with the prompt and no line end, so the answer is typed after it.
const std::string kOverwriteLine =
    "vorel-cli: a.zip: すでに､構成ファイルの一部が存在しています｡ (＜ /w/a.c00 など ) 上書きしますか ？ [y/N] ";

struct Terminal {
    explicit Terminal(OverwriteAnswer policy = OverwriteAnswer::Ask, bool terminal = false,
                      const std::string& input = {})
        : in(input), messages(out, err, in, policy, terminal) {
        messages.NameAs("/w/a.zip", "a.zip");
    }
    // Declared before messages, which is constructed with these streams: members are initialized
    // in the order of their declaration, whatever the order in the constructor's list.
    std::ostringstream out, err;
    std::istringstream in;
    TerminalMessages messages;
};

// One line per box, naming the file as the command line did: the split file on standard output,
// everything else on standard error. Quiet leaves the failures alone.
TEST(TerminalMessages, OneLinePerFileAndQuietShowsOnlyFailures) {
    const Box done = AboutA(BoxKind::done, messages::kSplitDone, {"a.c00", "a.c01", "a.c02", "a.sha256", "a.bat"}, 3);
    const Box refusal = AboutA(BoxKind::refusal, messages::kNoSplit);
    const Box notice = AboutA(BoxKind::notice, messages::kChecksumNameTooLong);
    const std::string refusalLine =
        "vorel-cli: a.zip: ファイルサイズが分割サイズ以下になっています。 ファイルを分割する必要はありません。\n";
    const std::string noticeLine =
        "vorel-cli: a.zip: ファイル名が長すぎるため、照合用ファイル (.sha256) を作れませんでした。 "
        "構成ファイルと復元用バッチファイルは作ります。\n";
    for (bool quiet : {false, true}) {
        SCOPED_TRACE(quiet ? "quiet" : "not quiet");
        Terminal t;
        t.messages.SetQuiet(quiet);
        EXPECT_EQ(t.messages.Show(done), Answer::ok);
        EXPECT_EQ(t.messages.Show(refusal), Answer::ok);
        EXPECT_EQ(t.messages.Show(notice), Answer::ok);
        t.messages.Note("a note");
        EXPECT_EQ(t.messages.Show(done), Answer::ok);

        const std::string doneLine = "vorel-cli: a.zip: 3 pieces (a.c00–a.c02), a.sha256, a.bat\n";
        EXPECT_EQ(t.out.str(), quiet ? "" : doneLine + doneLine);
        // The refusal and the notice stay in both rounds; the note is dropped when quiet.
        EXPECT_EQ(t.err.str(), refusalLine + noticeLine + (quiet ? "" : "vorel-cli: a note\n"));
    }
}

TEST(TerminalMessages, ABoxOfNoKindIsShownWhole) {
    Terminal t;
    // A direct call has text, caption and type but no kind and no file, so the output is caption
    // and text on err without the "vorel-cli:" prefix, with CR LF turned into LF.
    t.messages.MessageBox("x.binについて。\r\n\r\n復元できません。", "警告", BoxType::ok | BoxType::iconExclamation);
    EXPECT_EQ(t.err.str(), "警告: x.binについて。\n\n復元できません。\n");
    EXPECT_EQ(t.out.str(), "");
}

// The join's and the check's boxes name no file of a split and are shown whole, on the stream
// their kind picks whatever their text says: a success on out (nothing when quiet), the rest on
// err (quiet or not).
TEST(TerminalMessages, AJoinsBoxGoesWhereItsKindSays) {
    const std::string done = messages::kJoinDone;
    const std::string warning = "x.binについて。\r\n\r\n復元できません。";
    const struct {
        const char* name;
        BoxKind kind;
        std::string text;
        bool onOut;
    } cases[] = {
        {"success", BoxKind::succeeded, done, true},
        {"success in other words", BoxKind::succeeded, warning, true},
        {"refusal", BoxKind::refusal, warning, false},
        {"refusal worded as a success", BoxKind::refusal, done, false},
        {"notice worded as a success", BoxKind::notice, done + "\r\n", false},
    };
    for (const auto& c : cases) {
        for (bool quiet : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (quiet ? ", quiet" : ""));
            Terminal t;
            t.messages.SetQuiet(quiet);
            Box box;
            box.kind = c.kind;
            box.text = box.reason = c.text;
            box.caption = "警告";
            EXPECT_EQ(t.messages.Show(box), Answer::ok);
            // FormatBox supplies the expected text here; its own format is pinned by
            // OneLineJoinsTheLinesOfAText below.
            const std::string whole = TerminalMessages::FormatBox(c.text, "警告");
            EXPECT_EQ(t.out.str(), c.onOut && !quiet ? whole : "");
            EXPECT_EQ(t.err.str(), c.onOut ? "" : whole);
        }
    }
}

TEST(TerminalMessages, FailureNamesTheFileAndWhatWasDone) {
    Terminal t;
    // /w/a.zip has a registered name and is shown as a.zip; /w/a.c01 below has none and is shown
    // as its path. The error number adds its symbol, (ENOSPC).
    CFileException failure(CFileException::diskFull, ENOSPC, "/w/a.zip");
    t.messages.ReportFailure(failure);
    failure.m_strFileName = "/w/a.c01";
    failure.m_strCleanUp = "a.zip から作った構成ファイルは削除しました。\r\n復元用バッチファイルは作っていません。";
    // Set between the two reports: the second one must appear although quiet is on.
    t.messages.SetQuiet(true);
    t.messages.ReportFailure(failure);
    EXPECT_EQ(t.err.str(),
              "vorel-cli: a.zip: ディスクの空き容量が足りません。 (ENOSPC)\n"
              "vorel-cli: /w/a.c01: ディスクの空き容量が足りません。 (ENOSPC) "
              "a.zip から作った構成ファイルは削除しました。 復元用バッチファイルは作っていません。\n");
}

TEST(TerminalMessages, OneLineJoinsTheLinesOfAText) {
    // Two pairs in a row give one space, not two.
    EXPECT_EQ(TerminalMessages::OneLine("a\r\nb\r\n\r\nc"), "a b c");
    EXPECT_EQ(TerminalMessages::OneLine("a\rb\nc"), "a\rb\nc") << "only CR LF pairs break lines";
    EXPECT_EQ(TerminalMessages::OneLine(""), "");
    // FormatBox keeps the line breaks but writes them as LF, puts the caption in front and adds a
    // final LF; a CR without LF stays, even at the end.
    EXPECT_EQ(TerminalMessages::FormatBox("a\r\nb\rc\nd\r", "C"), "C: a\nb\rc\nd\r\n");
}

// One row of the table. name becomes part of the test's name, so it must be unique and hold
// nothing but letters, digits or underscores.
struct QuestionCase {
    const char* name;
    OverwriteAnswer policy;
    bool terminal;
    bool quiet;
    const char* input;
    Answer answer;
    std::string shown;  // on standard error
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// QuestionCase; without it a failing row would be printed as raw bytes.
void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.name; }

// The same with and without quiet: here nobody chose to keep the pieces, so the reason must be
// seen.
const std::string kNotATerminal =
    "vorel-cli: a.zip: not split: standard input is not a terminal to ask on (give -y to overwrite)\n";

// With -y or -n the typed input says the opposite, which shows that it does not decide. When
// asked, a line counts as yes if, without outer spaces and whatever its case, it is y or yes: "
// YES " does, "yeah" and "y e s" do not. The strings used here must be defined above, since
// constants of one source file are initialized in order.
const QuestionCase kQuestionCases[] = {
    {"YesOption", OverwriteAnswer::Yes, true, false, "n\n", Answer::yes,
     "vorel-cli: a.zip: replacing the existing pieces (-y): /w/a.c00\n"},
    {"YesOptionQuiet", OverwriteAnswer::Yes, true, true, "n\n", Answer::yes, ""},
    {"NoOption", OverwriteAnswer::No, true, false, "y\n", Answer::no,
     "vorel-cli: a.zip: not split: the existing pieces are kept (-n): /w/a.c00\n"},
    {"NoOptionQuiet", OverwriteAnswer::No, true, true, "y\n", Answer::no, ""},
    {"NotATerminal", OverwriteAnswer::Ask, false, false, "y\n", Answer::no, kNotATerminal},
    {"NotATerminalQuiet", OverwriteAnswer::Ask, false, true, "y\n", Answer::no, kNotATerminal},
    {"TypedY", OverwriteAnswer::Ask, true, false, "y\n", Answer::yes, kOverwriteLine},
    {"TypedYesInCapitals", OverwriteAnswer::Ask, true, false, "  YES \n", Answer::yes, kOverwriteLine},
    {"TypedYWithoutLineEnd", OverwriteAnswer::Ask, true, false, "y", Answer::yes, kOverwriteLine},
    {"JustEnter", OverwriteAnswer::Ask, true, false, "\n", Answer::no, kOverwriteLine},
    {"TypedN", OverwriteAnswer::Ask, true, false, "n\n", Answer::no, kOverwriteLine},
    {"TypedSomethingElse", OverwriteAnswer::Ask, true, false, "yeah\n", Answer::no, kOverwriteLine},
    {"SpacedLetters", OverwriteAnswer::Ask, true, false, "y e s\n", Answer::no, kOverwriteLine},
    {"EndOfInput", OverwriteAnswer::Ask, true, false, "", Answer::no,
     kOverwriteLine + "\nvorel-cli: a.zip: no answer: not split\n"},
};

class QuestionTest : public ::testing::TestWithParam<QuestionCase> {};

TEST_P(QuestionTest, AnswersTheOverwriteQuestion) {
    const QuestionCase& c = GetParam();
    Terminal t(c.policy, c.terminal, c.input);
    t.messages.SetQuiet(c.quiet);

    EXPECT_EQ(t.messages.Show(AboutA(BoxKind::question, kOverwrite, {"/w/a.c00"})), c.answer);
    EXPECT_EQ(t.err.str(), c.shown);
    EXPECT_EQ(t.out.str(), "");
}

// Takes the test names from the rows, so a failure ends in TypedN and not in the index 10.
INSTANTIATE_TEST_SUITE_P(Cases, QuestionTest, ::testing::ValuesIn(kQuestionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalMessages, EachQuestionReadsItsOwnLine) {
    Terminal t(OverwriteAnswer::Ask, true, "y\nn\nyes\n");
    const Box question = AboutA(BoxKind::question, kOverwrite, {"/w/a.c00"});
    EXPECT_EQ(t.messages.Show(question), Answer::yes);
    EXPECT_EQ(t.messages.Show(question), Answer::no);
    EXPECT_EQ(t.messages.Show(question), Answer::yes);
    // A question of no known kind is shown whole before the prompt.
    EXPECT_EQ(t.messages.MessageBox(messages::AboutFile("a.zip", kOverwrite), "警告", BoxType::yesNo | BoxType::iconExclamation),
              Answer::no);
    EXPECT_TRUE(t.err.str().ends_with("警告: a.zipについて。\n\nすでに､構成ファイルの一部が存在しています｡\n(＜ /w/a.c00 など )\n\n"
                                      "上書きしますか ？\n[y/N] \nvorel-cli: no answer: no\n"))
        << t.err.str();
}

// A name may hold any byte; on a terminal its control characters are shown, never acted on.
TEST(TerminalMessages, ControlCharactersAreShownEscaped) {
    const struct {
        const char* name;
        std::string text;
        std::string shown;
    } cases[] = {
        {"line breaks of a message", "a\r\nb", "a\r\nb"},
        {"escape sequence", "x\x1b[2Jy", "x\\x1b[2Jy"},
        {"lone carriage return", "over\rwrite", "over\\x0dwrite"},
        {"lone line feed", "a\nb", "a\\x0ab"},
        {"tab, bell, delete", "\t\a\x7f", "\\x09\\x07\\x7f"},
        {"C1 control in UTF-8", "a\xC2\x9B" "1m", "a\\u009b1m"},
        {"other UTF-8 untouched", "表\xC2\xA0ｶﾅ", "表\xC2\xA0ｶﾅ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(EscapedForTerminal(c.text), c.shown);
    }

    Terminal t(OverwriteAnswer::No);
    t.messages.NameAs("/w/a\x1b]0;pwned\x07.bin", "a\x1b]0;pwned\x07.bin");
    Box refusal = AboutA(BoxKind::refusal, "分割できません。");
    // Has to equal the path given to NameAs for the line to show the registered name.
    refusal.file = "/w/a\x1b]0;pwned\x07.bin";
    Box done = AboutA(BoxKind::done, messages::kSplitDone, {"\x1b[1m.c00", "\x1b[1m.c01", "\x1b[1m.bat"}, 2);
    t.messages.Show(refusal);
    t.messages.Show(done);
    // The same two boxes are shown before and after this call: raw bytes first, escaped ones then.
    t.messages.EscapeControlCharacters(true, true);
    t.messages.Show(refusal);
    t.messages.Show(done);
    t.messages.Note("\x1b[31mred");
    EXPECT_EQ(t.err.str(), "vorel-cli: a\x1b]0;pwned\x07.bin: 分割できません。\n"
                           "vorel-cli: a\\x1b]0;pwned\\x07.bin: 分割できません。\n"
                           "vorel-cli: \\x1b[31mred\n")
        << "escaped only where the stream is a terminal";
    EXPECT_EQ(t.out.str(), "vorel-cli: a.zip: 2 pieces (\x1b[1m.c00–\x1b[1m.c01), \x1b[1m.bat\n"
                           "vorel-cli: a.zip: 2 pieces (\\x1b[1m.c00–\\x1b[1m.c01), \\x1b[1m.bat\n");
}

TEST(TerminalMessages, AMessageThatCouldNotBeWrittenIsReportedOnce) {
    Terminal t;
    EXPECT_FALSE(t.messages.ReportLostOutput());
    t.out.setstate(std::ios::badbit);  // as a write to a closed pipe leaves it
    // Showing still answers ok; the loss is left for ReportLostOutput to tell.
    EXPECT_EQ(t.messages.Show(AboutA(BoxKind::done, messages::kSplitDone, {"a.c00", "a.c01", "a.bat"}, 2)), Answer::ok);
    EXPECT_TRUE(t.messages.ReportLostOutput());
    // Stays true on the second call, but err gets the line once.
    EXPECT_TRUE(t.messages.ReportLostOutput());
    EXPECT_EQ(t.err.str(), "vorel-cli: cannot write to standard output: some messages were lost\n");
}

}  // namespace
}  // namespace vorel::cli
