#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <string>

#include "cli/TerminalMessages.h"
#include "platform/Types.h"

namespace vorel::cli {
namespace {

const std::string kQuestion =
    "a.zipについて。\r\n\r\nすでに､構成ファイルの一部が存在しています｡\r\n(＜ /w/a.c00 など )\r\n\r\n上書きしますか ？";
const std::string kQuestionShown =
    "警告: a.zipについて。\n\nすでに､構成ファイルの一部が存在しています｡\n(＜ /w/a.c00 など )\n\n上書きしますか ？\n";

TEST(TerminalMessages, CompletionToStandardOutputTheRestToStandardError) {
    std::ostringstream out, err;
    std::istringstream in;
    TerminalMessages messages(out, err, in, OverwriteAnswer::Ask, false);

    EXPECT_EQ(messages.MessageBox("a.zipについて。\r\n\r\n分割できません。", "警告", MB_OK | MB_ICONEXCLAMATION),
              IDOK);
    EXPECT_EQ(messages.MessageBox(kCompletionText, "警告", MB_OK | MB_ICONEXCLAMATION), IDOK);
    EXPECT_EQ(messages.MessageBox(kCompletionText, "警告", MB_OK | MB_ICONEXCLAMATION), IDOK);

    EXPECT_EQ(out.str(), "警告: ファイルの分割が終了しました。\n警告: ファイルの分割が終了しました。\n");
    EXPECT_EQ(err.str(), "警告: a.zipについて。\n\n分割できません。\n");
    EXPECT_EQ(messages.Completions(), 2);
}

TEST(TerminalMessages, OnlyCarriageReturnLineFeedPairsBecomeLineFeeds) {
    EXPECT_EQ(TerminalMessages::FormatBox("a\r\nb\rc\nd\r", "C"), "C: a\nb\rc\nd\r\n");
    EXPECT_EQ(TerminalMessages::FormatBox("", "C"), "C: \n");
}

struct QuestionCase {
    const char* name;
    OverwriteAnswer policy;
    bool terminal;
    const char* input;
    int answer;
    const char* afterQuestion;  // what follows the question on standard error
};
void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.name; }

const QuestionCase kQuestionCases[] = {
    {"YesOption", OverwriteAnswer::Yes, true, "n\n", IDYES, "vorel-cli: answered yes (-y)\n"},
    {"NoOption", OverwriteAnswer::No, true, "y\n", IDNO, "vorel-cli: answered no (-n)\n"},
    {"NotATerminal", OverwriteAnswer::Ask, false, "y\n", IDNO,
     "vorel-cli: standard input is not a terminal: answered no (give -y to overwrite)\n"},
    {"TypedY", OverwriteAnswer::Ask, true, "y\n", IDYES, "[y/N] "},
    {"TypedYesInCapitals", OverwriteAnswer::Ask, true, "  YES \n", IDYES, "[y/N] "},
    {"TypedYWithoutLineEnd", OverwriteAnswer::Ask, true, "y", IDYES, "[y/N] "},
    {"JustEnter", OverwriteAnswer::Ask, true, "\n", IDNO, "[y/N] "},
    {"TypedN", OverwriteAnswer::Ask, true, "n\n", IDNO, "[y/N] "},
    {"TypedSomethingElse", OverwriteAnswer::Ask, true, "yeah\n", IDNO, "[y/N] "},
    {"SpacedLetters", OverwriteAnswer::Ask, true, "y e s\n", IDNO, "[y/N] "},
    {"EndOfInput", OverwriteAnswer::Ask, true, "", IDNO, "[y/N] \nvorel-cli: no answer: no\n"},
};

class QuestionTest : public ::testing::TestWithParam<QuestionCase> {};

TEST_P(QuestionTest, AnswersTheOverwriteQuestion) {
    const QuestionCase& c = GetParam();
    std::ostringstream out, err;
    std::istringstream in(c.input);
    TerminalMessages messages(out, err, in, c.policy, c.terminal);

    EXPECT_EQ(messages.MessageBox(kQuestion, "警告", MB_YESNO | MB_ICONEXCLAMATION), c.answer);
    EXPECT_EQ(err.str(), kQuestionShown + c.afterQuestion);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(messages.Completions(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, QuestionTest, ::testing::ValuesIn(kQuestionCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(TerminalMessages, EachQuestionReadsItsOwnLine) {
    std::ostringstream out, err;
    std::istringstream in("y\nn\nyes\n");
    TerminalMessages messages(out, err, in, OverwriteAnswer::Ask, true);
    const unsigned type = MB_YESNO | MB_ICONEXCLAMATION;
    EXPECT_EQ(messages.MessageBox(kQuestion, "警告", type), IDYES);
    EXPECT_EQ(messages.MessageBox(kQuestion, "警告", type), IDNO);
    EXPECT_EQ(messages.MessageBox(kQuestion, "警告", type), IDYES);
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

    std::ostringstream out, err;
    std::istringstream in;
    TerminalMessages messages(out, err, in, OverwriteAnswer::No, false);
    const std::string warning = "a\x1b]0;pwned\x07.binについて。\r\n\r\n分割できません。";
    messages.MessageBox(warning, "警告", MB_OK | MB_ICONEXCLAMATION);
    messages.EscapeControlCharacters(false, true);
    messages.MessageBox(warning, "警告", MB_OK | MB_ICONEXCLAMATION);
    messages.Note("skipped directory: \x1b[31mred");
    EXPECT_EQ(err.str(), "警告: a\x1b]0;pwned\x07.binについて。\n\n分割できません。\n"
                         "警告: a\\x1b]0;pwned\\x07.binについて。\n\n分割できません。\n"
                         "vorel-cli: skipped directory: \\x1b[31mred\n")
        << "escaped only where the stream is a terminal";
}

TEST(TerminalMessages, AMessageThatCouldNotBeWrittenIsReportedOnce) {
    std::ostringstream out, err;
    std::istringstream in;
    TerminalMessages messages(out, err, in, OverwriteAnswer::Ask, false);
    EXPECT_FALSE(messages.ReportLostOutput());
    out.setstate(std::ios::badbit);  // as a write to a closed pipe leaves it
    EXPECT_EQ(messages.MessageBox(kCompletionText, "警告", MB_OK | MB_ICONEXCLAMATION), IDOK);
    EXPECT_EQ(messages.Completions(), 1) << "the file was split all the same";
    EXPECT_TRUE(messages.ReportLostOutput());
    EXPECT_TRUE(messages.ReportLostOutput());
    EXPECT_EQ(err.str(), "vorel-cli: cannot write to standard output: some messages were lost\n");
}

}  // namespace
}  // namespace vorel::cli
