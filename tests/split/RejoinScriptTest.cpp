/*
 * Checks the batch file that joins a split file's pieces again, and the classification of names
 * that decides how it is written. A name is written bare, put in quotes or refused, and one
 * outside ASCII also gets lines that switch the console's code page and restore it afterwards.
 * Expected scripts are written as UTF-8 literals and converted to code page 932 before comparing,
 * unless the script itself must be UTF-8. Literal scripts pin the exact bytes, a length formula
 * covers many names and piece counts, and the last tests cover the limits on pieces and size.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/ExpectedOutput.h"
#include "platform/CodePage.h"
#include "split/Limits.h"
#include "split/RejoinScript.h"

namespace vorel {
namespace {

// Value() throws when the conversion gives no result, so a test stops there instead of comparing
// with an incomplete text.
std::string Cp932(const std::string& text) { return ToCodePage932(text).value(); }

// The script's lines as system text, without their CR LF; fails when a line ends otherwise.
std::vector<std::string> Lines(const std::string& cp932) {
    // Decoded first, so that the lines can be compared with the UTF-8 literals in the tests.
    std::string text = FromCodePage932(cp932).value();
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "a line without CR LF at byte " << start;
        // Without this break, npos + 2 would wrap round to 1 and the loop would start again near
        // the beginning of the text without end.
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        // A CR LF at the very end leaves start at the text's size, so it adds no empty last line;
        // blank lines inside the script do appear as empty strings.
        start = end + 2;
    }
    return lines;
}

TEST(RejoinScript, DataZipInThreePiecesByteForByte) {
    const std::string expected = Cp932(testing::kDataZipInThreePiecesScript);
    // Counted in code page 932, where each kanji or full-width kana takes two bytes. The length
    // formula of the next test agrees: 96 + 8 + 3 * (15 + 4 + 8) = 185.
    ASSERT_EQ(expected.size(), 185u);
    EXPECT_EQ(BuildRejoinScript("data", ".zip", 3), expected);
    EXPECT_EQ(testing::ExpectedScriptText("data", ".zip", 3), testing::kDataZipInThreePiecesScript)
        << "the other tests' oracle agrees with the literal script of data.zip";
}

TEST(RejoinScript, PlainNamesAreWrittenBareAndTheLengthFormulaHolds) {
    struct Case {
        const char* title;
        const char* ext;
    };
    const Case cases[] = {
        {"data", ".zip"}, {"README", ""}, {"archive.tar", ".gz"}, {"", ".zip"},
        {"報告表", ".txt"}, {"ｶﾀｶﾅ", ".dat"}, {"a-b_c#d$e@f~g", ".h"}, {"ソ", ""},
    };
    for (const Case& c : cases) {
        // Lengths are bytes in code page 932, not characters: 報告表 counts six, while half-width
        // ｶﾀｶﾅ counts four.
        const std::size_t n = Cp932(std::string(c.title) + c.ext).size();
        const std::size_t t = Cp932(c.title).size();
        for (int pieces : {2, 3, 10, 99, 100}) {
            SCOPED_TRACE(std::string(c.title) + c.ext + " in " + std::to_string(pieces));
            const ScriptNameClass kind = ClassifyScriptName(c.title, c.ext);
            // The formula below has no room for quotes or doubled percent signs, so it holds for
            // plain names only.
            ASSERT_EQ(kind.kind, ScriptNameKind::plain);
            auto script = BuildRejoinScript(c.title, c.ext, pieces);
            ASSERT_TRUE(script.has_value());
            // The 96 bytes are the fixed text, and n is the name in the header line. Each copy
            // line has 15 fixed bytes: "copy /b " is 8, the suffix such as .c01 is 4, the space or
            // plus is 1 and CR LF is 2. The rest of the line is the title and the full name.
            EXPECT_EQ(script->size(), 96 + n + pieces * (15 + t + n) + CodePageLinesLength(kind.codePage));
            EXPECT_EQ(*script, testing::ExpectedScript(c.title, c.ext, pieces));
        }
    }
}

TEST(RejoinScript, HundredPiecesRunFromSuffix01To99) {
    auto lines = Lines(BuildRejoinScript("big", ".iso", 100).value());
    // Three lines come before the copies and two after them, so piece k stands at index 3 + k.
    ASSERT_EQ(lines.size(), 105u);
    EXPECT_EQ(lines[3], "copy /b big.c00 big.iso");
    // With no destination given, copy writes the joined result into its first operand, so each
    // line appends one piece. The first line has to create the target from piece 00, and the
    // pieces must follow in order.
    EXPECT_EQ(lines[4], "copy /b big.iso+big.c01");
    EXPECT_EQ(lines[12], "copy /b big.iso+big.c09");
    EXPECT_EQ(lines[13], "copy /b big.iso+big.c10");
    EXPECT_EQ(lines[102], "copy /b big.iso+big.c99");
    EXPECT_EQ(lines[103], "");
    EXPECT_EQ(lines[104], "REM // -------- 終了");
}

TEST(RejoinScript, NameWithoutExtensionAppendsToTheTitle) {
    auto lines = Lines(BuildRejoinScript("notes", "", 2).value());
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[1], "REM // -------- \"notes\" ファイルを復元するためのバッチファイル");
    // With no extension the target is the bare title, and only the suffix tells it from the
    // pieces.
    EXPECT_EQ(lines[3], "copy /b notes.c00 notes");
    EXPECT_EQ(lines[4], "copy /b notes+notes.c01");
}

TEST(RejoinScript, QuotedNamesQuoteEveryOperandAndDoublePercent) {
    // The command shell splits operands at spaces, so the pieces and the target each need their
    // own quotes, on both sides of the plus too.
    EXPECT_EQ(BuildRejoinScript("a b", ".zip", 2),
              Cp932("@echo off\r\n"
                    "REM // -------- \"a b.zip\" ファイルを復元するためのバッチファイル\r\n"
                    "\r\n"
                    "copy /b \"a b.c00\" \"a b.zip\"\r\n"
                    "copy /b \"a b.zip\"+\"a b.c01\"\r\n"
                    "\r\n"
                    "REM // -------- 終了\r\n"));

    // Quotes do not stop the shell from expanding %PATH% in a batch file; doubling each percent
    // sign does. The header line is doubled in the same way.
    auto percent = Lines(BuildRejoinScript("x%PATH%", ".zip", 2).value());
    EXPECT_EQ(percent[1], "REM // -------- \"x%%PATH%%.zip\" ファイルを復元するためのバッチファイル");
    EXPECT_EQ(percent[3], "copy /b \"x%%PATH%%.c00\" \"x%%PATH%%.zip\"");
    EXPECT_EQ(percent[4], "copy /b \"x%%PATH%%.zip\"+\"x%%PATH%%.c01\"");
}

TEST(RejoinScript, ExclamationMarkTurnsDelayedExpansionOff) {
    auto lines = Lines(BuildRejoinScript("wow!", ".zip", 2).value());
    // One more than the seven lines of an ordinary script in two pieces. The setlocal line must
    // come before the first copy, because delayed expansion would otherwise drop the exclamation
    // mark even inside quotes.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(lines[2], "");
    EXPECT_EQ(lines[3], "setlocal DisableDelayedExpansion");
    EXPECT_EQ(lines[4], "copy /b \"wow!.c00\" \"wow!.zip\"");

    // Only names holding a ! get the extra line.
    for (const char* title : {"a b", "a&b", "100%"}) {
        for (const auto& line : Lines(BuildRejoinScript(title, ".zip", 2).value())) {
            EXPECT_EQ(line.find("setlocal"), std::string::npos) << title;
        }
    }
}

TEST(RejoinScript, SecondBytesThatLookLikeBackslashStayPlain) {
    // ソ and 表 end in 0x5C in code page 932, yet they are one character each.
    ASSERT_EQ(Cp932("ソ表"), "\x83\x5C\x95\x5C");
    // A check that went byte by byte would take the 0x5C for a backslash, which is a forbidden
    // character, and refuse the name.
    EXPECT_EQ(ClassifyScriptName("ソ", ".zip").kind, ScriptNameKind::plain);
    auto script = BuildRejoinScript("表", ".zip", 2).value();
    EXPECT_NE(script.find("copy /b \x95\x5C.c00 \x95\x5C.zip\r\n"), std::string::npos);
}

TEST(ScriptNames, Classification) {
    struct Case {
        const char* name;
        const char* title;
        const char* ext;
        ScriptNameKind kind;
        NameFault fault;
        // Rows that leave this out expect no switch of the code page, as for names in ASCII.
        ScriptCodePage codePage = ScriptCodePage::none;
    };
    using K = ScriptNameKind;
    using F = NameFault;
    using C = ScriptCodePage;
    // A name outside ASCII gets cp932 when that code page gives it back unchanged, and utf8
    // otherwise, as for 資料é or the wave dash. Device names are recognised in any case by the part
    // before the first dot, without trailing spaces, so Aux.tar.gz and "prn .txt" are refused
    // while console and COM0 are not. A refusal wins over the choice of code page, as "café."
    // shows.
    const Case cases[] = {
        {"letters digits and symbols", "Ab9._-#$@~", ".zip", K::plain, F::none},
        {"kanji and half-width katakana", "資料ｶﾅ", ".txt", K::plain, F::none, C::cp932},
        {"half-width katakana alone", "ｶﾅ", "", K::plain, F::none, C::cp932},
        {"kanji with a space", "資料 1", ".txt", K::quoted, F::none, C::cp932},
        {"second byte 0x7C, a pipe in other code pages", "ポ", ".txt", K::quoted, F::none, C::cp932},
        {"second byte 0x5C", "表", ".txt", K::plain, F::none, C::cp932},
        {"empty title", "", ".zip", K::plain, F::none},
        {"space", "a b", ".zip", K::quoted, F::none},
        {"percent", "100%", ".zip", K::quoted, F::none},
        {"operators", "a&b (1)+c", ".zip", K::quoted, F::none},
        {"hostile copy", "a&copy nul pwned.txt&", ".zip", K::quoted, F::none},
        {"exclamation and caret", "a!b^c", ".zip", K::quoted, F::none},
        {"separators", "a,b;c=d", "", K::quoted, F::none},
        {"brackets and quote", "[a]{b}'c`", ".d", K::quoted, F::none},
        {"leading space", " a", ".zip", K::quoted, F::none},
        {"not a device", "console", ".txt", K::plain, F::none},
        {"COM0 is no device", "COM0", "", K::plain, F::none},
        {"e acute", "café", ".zip", K::plain, F::none, C::utf8},
        {"umlaut in the extension", "a", ".bär", K::plain, F::none, C::utf8},
        {"emoji", "a😀", ".zip", K::plain, F::none, C::utf8},
        {"wave dash U+301C comes back as U+FF5E", "a〜b", ".zip", K::plain, F::none, C::utf8},
        {"yen sign", "a¥", ".zip", K::plain, F::none, C::utf8},
        {"kanji and an accent", "資料é", ".txt", K::plain, F::none, C::utf8},
        {"accent and a space", "año 1", ".zip", K::quoted, F::none, C::utf8},
        {"no-break space", "a\u00a0b", ".zip", K::quoted, F::none, C::utf8},
        {"ideographic space with an accent", "é\u3000b", ".zip", K::quoted, F::none, C::utf8},
        {"zero-width space", "é\u200bb", ".zip", K::quoted, F::none, C::utf8},
        {"device name with an accent after the dot", "NUL", ".é", K::refused, F::deviceName},
        {"empty", "", "", K::refused, F::empty},
        {"double quote", "a\"b", ".zip", K::refused, F::forbiddenCharacter},
        {"asterisk", "a*", ".zip", K::refused, F::forbiddenCharacter},
        {"question mark", "a?", ".zip", K::refused, F::forbiddenCharacter},
        {"colon", "a:b", ".zip", K::refused, F::forbiddenCharacter},
        {"less than", "a<b", "", K::refused, F::forbiddenCharacter},
        {"greater than", "a>b", "", K::refused, F::forbiddenCharacter},
        {"pipe", "a|b", "", K::refused, F::forbiddenCharacter},
        {"backslash", "a\\b", ".zip", K::refused, F::forbiddenCharacter},
        {"carriage return", "a\rb", ".zip", K::refused, F::forbiddenCharacter},
        {"line feed", "a\nb", ".zip", K::refused, F::forbiddenCharacter},
        {"tab", "a\tb", ".zip", K::refused, F::forbiddenCharacter},
        {"escape", "a\x1b", ".zip", K::refused, F::forbiddenCharacter},
        {"delete", "a\x7f", ".zip", K::refused, F::forbiddenCharacter},
        {"C1 control U+0085", "a\u0085", ".zip", K::refused, F::forbiddenCharacter},
        {"ends in a dot", "a", ".", K::refused, F::endsInDotOrSpace},
        {"ends in a space", "a", ".zip ", K::refused, F::endsInDotOrSpace},
        {"accented, ends in a dot", "café", ".", K::refused, F::endsInDotOrSpace},
        {"CON", "CON", "", K::refused, F::deviceName},
        {"nul with extension", "nul", ".txt", K::refused, F::deviceName},
        {"aux with two extensions", "Aux.tar", ".gz", K::refused, F::deviceName},
        {"prn with trailing space", "prn ", ".txt", K::refused, F::deviceName},
        {"COM9", "com9", ".log", K::refused, F::deviceName},
        {"LPT1", "LPT1", "", K::refused, F::deviceName},
        {"invalid UTF-8", "a\xff", ".zip", K::refused, F::notText},
        {"cut in the middle of a character", "a\xc3", "", K::refused, F::notText},
        {"overlong slash", "a\xc0\xaf", ".zip", K::refused, F::notText},
        {"surrogate", "a\xed\xa0\x80", ".zip", K::refused, F::notText},
        {"above U+10FFFF", "a\xf4\x90\x80\x80", ".zip", K::refused, F::notText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptNameClass result = ClassifyScriptName(c.title, c.ext);
        EXPECT_EQ(result.kind, c.kind);
        EXPECT_EQ(result.fault, c.fault);
        // A refused name gets no script, so its code page does not matter and is left unchecked.
        if (c.kind != K::refused) {
            EXPECT_EQ(result.codePage, c.codePage);
        }
        // The builder must agree with the classification: it gives no script exactly when the name
        // is refused.
        EXPECT_EQ(BuildRejoinScript(c.title, c.ext, 2).has_value(), c.kind != K::refused);
        if (c.kind == K::refused) {
            // Each fault that appears in the table must have a text to show the user.
            EXPECT_NE(DescribeNameFault(c.fault), nullptr);
        }
    }
}

// The code-page lines as they stand around every script of a name outside ASCII.
constexpr const char* kSaveLine =
    "for /f \"tokens=2 delims=:.\" %%c in ('chcp') do set vorel_codepage=%%c\r\n";
// The shell expands the variable when it reads the whole line, so chcp gets the saved number
// before the second command clears it. Clearing it leaves nothing behind in the user's
// environment.
constexpr const char* kRestoreLine = "chcp %vorel_codepage% >nul & set vorel_codepage=\r\n";

TEST(RejoinScript, NamesOutsideAsciiSwitchTheCodePageByteForByte) {
    struct Case {
        const char* label;
        const char* title;
        const char* ext;
        int pieces;
        std::string codePage;  // "932": the script is code page 932 text, "65001": UTF-8
        std::string body;      // as system text: the header line to the last copy line
    };
    const Case cases[] = {
        {"accented title", "café", ".bin", 3, "65001",
         "REM // -------- \"café.bin\" ファイルを復元するためのバッチファイル\r\n\r\n"
         "copy /b café.c00 café.bin\r\n"
         "copy /b café.bin+café.c01\r\n"
         "copy /b café.bin+café.c02\r\n"},
        {"umlaut", "Präsentation", ".pptx", 2, "65001",
         "REM // -------- \"Präsentation.pptx\" ファイルを復元するためのバッチファイル\r\n\r\n"
         "copy /b Präsentation.c00 Präsentation.pptx\r\n"
         "copy /b Präsentation.pptx+Präsentation.c01\r\n"},
        {"quoted, with percent and exclamation mark", "año 100%!", ".zip", 2, "65001",
         "REM // -------- \"año 100%%!.zip\" ファイルを復元するためのバッチファイル\r\n\r\n"
         "setlocal DisableDelayedExpansion\r\n"
         "copy /b \"año 100%%!.c00\" \"año 100%%!.zip\"\r\n"
         "copy /b \"año 100%%!.zip\"+\"año 100%%!.c01\"\r\n"},
        {"Japanese name", "日本語の名前", ".bin", 3, "932",
         "REM // -------- \"日本語の名前.bin\" ファイルを復元するためのバッチファイル\r\n\r\n"
         "copy /b 日本語の名前.c00 日本語の名前.bin\r\n"
         "copy /b 日本語の名前.bin+日本語の名前.c01\r\n"
         "copy /b 日本語の名前.bin+日本語の名前.c02\r\n"},
        {"half-width katakana only in the extension", "a", ".ｶﾅ", 2, "932",
         "REM // -------- \"a.ｶﾅ\" ファイルを復元するためのバッチファイル\r\n\r\n"
         "copy /b a.c00 a.ｶﾅ\r\n"
         "copy /b a.ｶﾅ+a.c01\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The switch comes before the first line that holds the name, since the shell decodes the
        // batch file line by line in the code page then in force. The restore follows the last
        // copy.
        const std::string text = std::string("@echo off\r\n") + kSaveLine + "chcp " + c.codePage +
                                 " >nul\r\n" + c.body + kRestoreLine + "\r\nREM // -------- 終了\r\n";
        // Only the 932 scripts are converted; a UTF-8 script must match the literal's own bytes.
        EXPECT_EQ(BuildRejoinScript(c.title, c.ext, c.pieces), c.codePage == "932" ? Cp932(text) : text);
    }
}

TEST(RejoinScript, LengthFormulaCountsTheCodePageLines) {
    struct Case {
        const char* title;
        const char* ext;
        ScriptCodePage codePage;
    };
    const Case cases[] = {
        {"café", ".bin", ScriptCodePage::utf8},
        {"a😀", "", ScriptCodePage::utf8},
        {"日本語の名前", ".bin", ScriptCodePage::cp932},
        {"data", ".zip", ScriptCodePage::none},
    };
    EXPECT_EQ(CodePageLinesLength(ScriptCodePage::none), 0u);
    // Between the save and restore lines stands "chcp 932 >nul" with its CR LF, 15 bytes; 65001
    // has two digits more, hence 17 below.
    EXPECT_EQ(CodePageLinesLength(ScriptCodePage::cp932),
              std::string(kSaveLine).size() + 15 + std::string(kRestoreLine).size());
    EXPECT_EQ(CodePageLinesLength(ScriptCodePage::utf8),
              std::string(kSaveLine).size() + 17 + std::string(kRestoreLine).size());
    for (const Case& c : cases) {
        // A script without a switch counts here as well: its name is ASCII, but its fixed Japanese
        // words are still written in code page 932.
        const bool cp932 = c.codePage != ScriptCodePage::utf8;
        // The fixed Japanese words take three bytes a character in UTF-8: 21 more.
        const std::size_t fixed = cp932 ? 96 : 117;
        const std::string name = std::string(c.title) + c.ext;
        const std::size_t n = cp932 ? Cp932(name).size() : name.size();
        const std::size_t t = cp932 ? Cp932(c.title).size() : std::string(c.title).size();
        for (int pieces : {2, 57, 100}) {
            SCOPED_TRACE(name + " in " + std::to_string(pieces));
            ASSERT_EQ(ClassifyScriptName(c.title, c.ext).codePage, c.codePage);
            // For café.bin in two pieces, n is 9 and t is 5 bytes in UTF-8, so the script takes
            // 117 + 9 + 2 * (15 + 5 + 9) = 184 bytes besides the code-page lines.
            EXPECT_EQ(BuildRejoinScript(c.title, c.ext, pieces)->size(),
                      fixed + n + pieces * (15 + t + n) + CodePageLinesLength(c.codePage));
        }
    }
}

TEST(RejoinScript, PieceCountOutsideOneToHundredGivesNoScript) {
    // The suffixes .c00 to .c99 have two digits, which leaves room for 100 pieces at most.
    for (int pieces : {-1, 0, 101}) EXPECT_FALSE(BuildRejoinScript("a", ".zip", pieces)) << pieces;
}

// The join refuses a numbered script larger than this program's largest unread: the largest is
// 9,999 copy lines of the longest name whose every character the script doubles.
TEST(RejoinScript, TheLargestNumberedScriptIsWithinTheJoinsLimit) {
    // Each percent sign is doubled, so the 255 characters take 510 bytes wherever the name is
    // written.
    const std::optional<std::string> largest = BuildNumberedRejoinScript(std::string(255, '%'), "", 9999);
    ASSERT_TRUE(largest);
    EXPECT_LE(largest->size(), kMaxNumberedScriptBytes);
    // The lower bound ties the constant to the builder: raising the limit or shortening the script
    // by 10,000 bytes or more fails here.
    EXPECT_GT(largest->size(), kMaxNumberedScriptBytes - 10'000) << "the limit is this script's size";
}

// A stream no longer than one piece is a set of one: its script copies that piece alone, and
// reads back as what it is.
TEST(RejoinScript, OnePieceIsCopiedAlone) {
    const std::optional<std::string> script = BuildRejoinScript("a", ".zip", 1);
    ASSERT_TRUE(script);
    // The text sought runs from the only copy line through the blank line to the closing REM, so
    // no appending line can stand between them.
    EXPECT_NE(script->find("\r\ncopy /b a.c00 a.zip\r\n\r\nREM"), std::string::npos) << *script;
    const auto read = ReadRejoinScript(*script);
    // Must hold before std::get below, which throws when the variant holds another alternative.
    ASSERT_TRUE(std::holds_alternative<RejoinScriptContents>(read));
    EXPECT_EQ(std::get<RejoinScriptContents>(read).pieceCount, 1);
}

}  // namespace
}  // namespace vorel
