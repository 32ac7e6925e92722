// The three files the join reads and never runs: our rejoin script, NAME.sha256 and other
// splitters' NAME.crc. Each accepts exactly its forms; everything else names the line at fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "split/ChecksumFile.h"
#include "split/CrcFile.h"
#include "split/RejoinScript.h"
#include "fixtures/ExpectedOutput.h"

namespace vorel {
namespace {

// value() throws when code page 932 has no form for the text, so a table entry that cannot be
// converted ends its test instead of going on with other bytes.
std::string Cp932(const std::string& text) { return ToCodePage932(text).value(); }

// Drops every CR, not only one before an LF. That is enough for both script encodings: no second
// byte of a code page 932 character and no byte of a multi-byte UTF-8 character has the value
// 0x0D, so a name can't lose a byte here.
std::string WithLf(std::string text) {
    std::string out;
    for (char c : text)
        if (c != '\r') out += c;
    return out;
}

// --- The rejoin script ---------------------------------------------------------------------

TEST(ReadRejoinScript, TakesWhatTheBuilderWrites) {
    // Title and extension are kept apart because the reader must split the name where the builder
    // joined it: "archive.tar" with ".gz" must not come back as "archive" with ".tar.gz". In code
    // page 932 the second bytes of ソ, ポ and タ are 0x5C, 0x7C and 0x5E, the same values as a
    // backslash, a pipe and a caret, so a reader going byte by byte would take them for special
    // characters.
    const struct {
        const char* label;
        std::string title, ext;
        int count;
    } cases[] = {
        {"plain", "data", ".zip", 3},
        {"no extension", "README", "", 2},
        {"a hundred pieces", "hundred", ".dat", 100},
        {"quoted for a space", "my data", ".zip", 2},
        {"percent doubled", "100%", ".bin", 2},
        {"exclamation mark: the setlocal line", "wow!", ".bin", 4},
        {"double-byte ending in 0x5C, and specials", "ソ%ポ!タ^", ".txt", 3},
        {"a command in the name", "a&copy nul pwned.txt&", ".zip", 2},
        {"several dots", "archive.tar", ".gz", 2},
        {"Japanese: code page 932 and its switch", "日本語の名前", ".bin", 3},
        {"outside code page 932: UTF-8 and its switch", "café", ".bin", 3},
        {"UTF-8, quoted, with the setlocal line", "año 100%!", ".zip", 2},
        {"UTF-8 beyond the first plane", "a😀", "", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string script = BuildRejoinScript(c.title, c.ext, c.count).value();
        // Both line ends must give the same answer: the builder's own CR LF, and the bare LF a
        // script has after a transfer that converts line ends.
        for (const std::string& form : {script, WithLf(script)}) {
            const auto read = ReadRejoinScript(form);
            // The streamed std::get runs only when the assertion fails. On success the variant
            // holds no error, and reading one would throw.
            ASSERT_TRUE(std::holds_alternative<RejoinScriptContents>(read))
                << "line " << std::get<RejoinScriptError>(read).lineNumber;
            const auto& contents = std::get<RejoinScriptContents>(read);
            EXPECT_EQ(contents.title, c.title);
            EXPECT_EQ(contents.ext, c.ext);
            EXPECT_EQ(contents.pieceCount, c.count);
        }
    }
    // The script of data.zip in three pieces, spelled out.
    const auto read = ReadRejoinScript(Cp932(testing::kDataZipInThreePiecesScript));
    // The round trip above can't notice a mistake that builder and reader share. This script comes
    // from a fixture and not from the builder, so it ties the reader to a fixed form.
    ASSERT_TRUE(std::holds_alternative<RejoinScriptContents>(read));
    EXPECT_EQ(std::get<RejoinScriptContents>(read).pieceCount, 3);
}

// The line that saves the user's code page, with its CR LF.
const std::string kSave = "for /f \"tokens=2 delims=:.\" %%c in ('chcp') do set vorel_codepage=%%c\r\n";

TEST(ReadRejoinScript, RefusesEveryLineItNeverWrites) {
    const std::string example = testing::kDataZipInThreePiecesScript;
    auto replace = [&](const std::string& from, const std::string& to) {
        std::string text = example;
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct {
        const char* label;
        std::string text;  // system text
        std::size_t line;
        // The refused line without its line end, which is why the kSave cases cut two characters.
        // It is in system text again although the script goes in as code page 932, as the case
        // with the Japanese header shows.
        std::string shown;
    } cases[] = {
        {"a del line before the copies", replace("\r\ncopy /b data.c00", "\r\ndel *\r\ncopy /b data.c00"), 4, "del *"},
        {"a del line at the end", example + "del *\r\n", 9, "del *"},
        {"a command after a copy", replace("data.zip+data.c01", "data.zip+data.c01 & del *"), 5,
         "copy /b data.zip+data.c01 & del *"},
        {"a target outside the folder", replace("data.zip\r\n", "..\\data.zip\r\n"), 4,
         "copy /b data.c00 ..\\data.zip"},
        {"a piece of another name", replace("data.zip+data.c02", "data.zip+other.c02"), 6,
         "copy /b data.zip+other.c02"},
        {"a piece missing from the order", replace("copy /b data.zip+data.c01\r\n", ""), 5,
         "copy /b data.zip+data.c02"},
        {"a copy line twice", replace("copy /b data.zip+data.c01\r\n",
                                      "copy /b data.zip+data.c01\r\ncopy /b data.zip+data.c01\r\n"), 6,
         "copy /b data.zip+data.c01"},
        {"echo left on", replace("@echo off", "@echo on"), 1, "@echo on"},
        {"a header about another file", replace("\"data.zip\"", "\"evil.zip\""), 2,
         "REM // -------- \"evil.zip\" ファイルを復元するためのバッチファイル"},
        {"a single percent", replace("copy /b data.c00 data.zip", "copy /b \"da%ta.c00\" \"da%ta.zip\""), 4,
         "copy /b \"da%ta.c00\" \"da%ta.zip\""},
        {"no copy line at all", "@echo off\r\ndel *\r\n", 2, "del *"},
        {"the code-page lines without a copy line",
         "@echo off\r\n" + kSave + "chcp 932 >nul\r\ndel *\r\n", 4, "del *"},
        {"an ASCII name that switches the code page",
         replace("@echo off\r\n", "@echo off\r\n" + kSave + "chcp 932 >nul\r\n"), 2, kSave.substr(0, kSave.size() - 2)},
        {"an unknown code page", replace("@echo off\r\n", "@echo off\r\n" + kSave + "chcp 1252 >nul\r\n"), 2,
         kSave.substr(0, kSave.size() - 2)},
        {"empty", "", 1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The table is written in system text, while a script with an ASCII name and a Japanese
        // header is read as code page 932, so each case is converted first.
        const auto read = ReadRejoinScript(Cp932(c.text));
        ASSERT_TRUE(std::holds_alternative<RejoinScriptError>(read));
        EXPECT_EQ(std::get<RejoinScriptError>(read).lineNumber, c.line);
        EXPECT_EQ(std::get<RejoinScriptError>(read).line, c.shown);
    }
}

// A script holds its names in the text its code-page lines choose, and only the script the
// builder would write for them: a name in the other text, or a switch it would not make, is
// refused at the line that differs.
TEST(ReadRejoinScript, RefusesANameInTheWrongText) {
    // "é" is not in code page 932, so this script switches to 65001, while 日本 is, so the other one
    // switches to 932. With the switch the lines are: 1 echo, 2 save, 3 chcp, 4 header, 6 and 7
    // the two copies, 8 restore.
    const std::string utf8 = BuildRejoinScript("café", ".bin", 2).value();
    const std::string japanese = BuildRejoinScript("日本", ".bin", 2).value();
    // As with the edits above, a text that isn't found makes replace throw. It works on finished
    // bytes, so names and switch can be made to disagree, which the builder would not do.
    auto swapped = [](std::string text, const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
        return text;
    };
    const struct {
        const char* label;
        std::string bytes;
        // The last case shows the rule best: its names are valid UTF-8 and match its switch to
        // 65001, but code page 932 can hold 日本, so the builder would have written "chcp 932". The
        // script is refused at that line, 3, and not at a name.
        std::size_t line;
    } cases[] = {
        {"UTF-8 names without the switch", swapped(utf8, kSave + "chcp 65001 >nul\r\n", ""), 2},
        // Read as code page 932 the name is "cafﾃｩ", whose header would be in code page 932.
        {"UTF-8 names after a switch to 932", swapped(utf8, "chcp 65001", "chcp 932"), 4},
        {"code page 932 names after a switch to UTF-8", swapped(japanese, "chcp 932", "chcp 65001"), 6},
        {"the restore line missing", swapped(utf8, "chcp %vorel_codepage% >nul & set vorel_codepage=\r\n", ""), 8},
        {"a Japanese name in UTF-8", swapped(FromCodePage932(japanese).value(), "chcp 932", "chcp 65001"), 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto read = ReadRejoinScript(c.bytes);
        ASSERT_TRUE(std::holds_alternative<RejoinScriptError>(read));
        EXPECT_EQ(std::get<RejoinScriptError>(read).lineNumber, c.line);
    }
}

// A script whose names would leave the folder is a script the builder writes (it never sees
// such names): the reader gives them back and the join's name checks refuse them.
TEST(ReadRejoinScript, GivesBackNamesWithADirectoryForTheNameChecks) {
    const std::string script = BuildRejoinScript("../x", "", 2).value();
    const auto read = ReadRejoinScript(script);
    ASSERT_TRUE(std::holds_alternative<RejoinScriptContents>(read));
    EXPECT_EQ(std::get<RejoinScriptContents>(read).title, "../x");
}

// --- NAME.sha256 ---------------------------------------------------------------------------

constexpr const char* kHexA = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
constexpr const char* kHexB = "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";

// EXPECT and not ASSERT, because a failed ASSERT returns without a value, which a function with a
// result can't do. The digest is initialized so that the caller gets a defined value even when the
// hex is refused.
Sha256Digest Digest(const char* hex) {
    Sha256Digest digest{};
    EXPECT_TRUE(FromHex(hex, digest));
    return digest;
}

TEST(ChecksumFile, WritesTheFormTheToolsRead) {
    const std::vector<ChecksumLine> lines = {{Digest(kHexA), "data.c00"}, {Digest(kHexB), "data file.zip"}};
    // Spelled out in full, since the round trip below would also pass for a form that only this
    // program reads: two spaces, a bare LF, and a name with a space left unquoted.
    EXPECT_EQ(FormatChecksumFile(lines),
              std::string(kHexA) + "  data.c00\n" + kHexB + "  data file.zip\n");
    const auto read = ParseChecksumFile(FormatChecksumFile(lines));
    ASSERT_TRUE(std::holds_alternative<std::vector<ChecksumLine>>(read));
    EXPECT_EQ(std::get<std::vector<ChecksumLine>>(read), lines);
}

// All lines carry the same digest, in upper or lower case, so one comparison serves every case and
// the names carry the differences. After the digest the name runs to the line end, so the space
// after "a b .zip" belongs to it, while a CR before the LF does not. A backslash before the digest
// marks an escaped name: the bytes a\\b\nc stand for a, one backslash, b, a line break, c.
TEST(ChecksumFile, ReadsEveryFormOfLine) {
    std::string upper = kHexA;
    // std::toupper is undefined for negative values, which a plain char can have, hence the cast
    // to unsigned char.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const struct {
        const char* label;
        std::string text;
        std::vector<std::string> names;
    } cases[] = {
        {"text mode", std::string(kHexA) + "  a.c00\n", {"a.c00"}},
        {"binary mode", std::string(kHexA) + " *a.c00\n", {"a.c00"}},
        {"upper-case digits", upper + "  a.c00\n", {"a.c00"}},
        {"CR LF, no final line end", std::string(kHexA) + "  a.c00\r\n" + kHexA + "  a.zip", {"a.c00", "a.zip"}},
        {"spaces inside and at the end of a name", std::string(kHexA) + "  a b .zip \n", {"a b .zip "}},
        {"escaped backslash and line break", "\\" + std::string(kHexA) + "  a\\\\b\\nc\n", {"a\\b\nc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto read = ParseChecksumFile(c.text);
        ASSERT_TRUE(std::holds_alternative<std::vector<ChecksumLine>>(read));
        std::vector<std::string> names;
        for (const auto& line : std::get<std::vector<ChecksumLine>>(read)) {
            EXPECT_EQ(line.digest, Digest(kHexA));
            names.push_back(line.name);
        }
        EXPECT_EQ(names, c.names);
    }
}

TEST(ChecksumFile, NamesTheFirstLineItCannotRead) {
    const std::string good = std::string(kHexA) + "  a.c00\n";
    const struct {
        const char* label;
        std::string text;
        std::size_t line;
    } cases[] = {
        {"empty", "", 1},
        {"an empty line", good + "\n" + good, 2},
        {"one digit short", good + std::string(kHexA).substr(1) + "  a.c01\n", 2},
        {"not hex", good + "g" + std::string(kHexA).substr(1) + "  a.c01\n", 2},
        {"one space only", std::string(kHexA) + " a.c00\n", 1},
        {"no name", std::string(kHexA) + "  \n", 1},
        {"a tagged line", "SHA256 (a.c00) = " + std::string(kHexA) + "\n", 1},
        {"a bad escape", "\\" + std::string(kHexA) + "  a\\tb\n", 1},
        {"a comment", good + "# made by hand\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto read = ParseChecksumFile(c.text);
        ASSERT_TRUE(std::holds_alternative<ChecksumFileError>(read));
        EXPECT_EQ(std::get<ChecksumFileError>(read).lineNumber, c.line);
    }
}

// --- NAME.crc ------------------------------------------------------------------------------

TEST(CrcFile, ReadsItsThreeLinesInAnyOrder) {
    const struct {
        const char* label;
        std::string text;
        // fileName holds the bytes as they stand in the file: \x8e\xca\x90\x5e is 写真 in code page
        // 932 and is not converted while parsing. fileNameUtf8 stays empty when its line is
        // absent. The largest size accepted is 2^63 - 1, and an unknown key such as version= is
        // passed over.
        CrcFile expected;
    } cases[] = {
        {"as written", "filename=photo.jpg\r\nsize=3000000\r\ncrc32=1A2B3C4D\r\n", {"photo.jpg", 3000000, 0x1A2B3C4D}},
        {"other order, LF, lower-case", "crc32=deadbeef\nsize=0\nfilename=a b.txt\n", {"a b.txt", 0, 0xDEADBEEF}},
        {"the name in UTF-8 too", "filename=\x8e\xca\x90\x5e.jpg\r\nfilenameutf8=写真.jpg\r\nsize=1\r\ncrc32=00000001\r\n",
         {"\x8e\xca\x90\x5e.jpg", 1, 1, "写真.jpg"}},
        {"other keys and empty lines", "\nversion=2\nfilename=x\nsize=9223372036854775807\ncrc32=00000000",
         {"x", 9223372036854775807u, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto read = ParseCrcFile(c.text);
        ASSERT_TRUE(std::holds_alternative<CrcFile>(read)) << std::get<CrcFileError>(read).lineNumber;
        const CrcFile& crc = std::get<CrcFile>(read);
        EXPECT_EQ(crc.fileName, c.expected.fileName);
        EXPECT_EQ(crc.size, c.expected.size);
        EXPECT_EQ(crc.crc32, c.expected.crc32);
        EXPECT_EQ(crc.fileNameUtf8, c.expected.fileNameUtf8);
    }
}

TEST(CrcFile, RefusesWhatItCannotTrust) {
    // Three good lines that the cases combine, so the position of the bad one is the expected
    // number: name, size, size, crc gives 3 for the second size.
    const std::string name = "filename=a\n", size = "size=10\n", crc = "crc32=0000000A\n";
    const struct {
        const char* label;
        // Several values are ones a lenient number parser would take. "0x00000A", "-000000A" and "
        // 000000A" all have eight characters, so a length check alone would pass them.
        // 18446744073709551616 is 2^64 and would wrap to 0 in 64 bits, and 9223372036854775808
        // fits an unsigned 64-bit number but is past the limit. A line without "=" is refused even
        // after all three values were found, so reading goes on to the end.
        std::string text;
        std::size_t line;  // 0: a line is missing
    } cases[] = {
        {"no size", name + crc, 0},
        {"no name", size + crc, 0},
        {"no crc", name + size, 0},
        {"size twice", name + size + size + crc, 3},
        {"name twice", name + name + size + crc, 2},
        {"empty name", "filename=\n" + size + crc, 1},
        {"negative size", name + "size=-1\n" + crc, 2},
        {"size beyond 2^63 - 1", name + "size=9223372036854775808\n" + crc, 2},
        {"size with a unit", name + "size=10k\n" + crc, 2},
        {"size with a plus", name + "size=+10\n" + crc, 2},
        {"size after a space", name + "size= 10\n" + crc, 2},
        {"empty size", name + "size=\n" + crc, 2},
        {"size beyond 64 bits", name + "size=18446744073709551616\n" + crc, 2},
        {"seven hex digits", name + size + "crc32=0000000\n", 3},
        {"not hex", name + size + "crc32=0000000G\n", 3},
        {"nine hex digits", name + size + "crc32=00000000A\n", 3},
        {"hex with a 0x", name + size + "crc32=0x00000A\n", 3},
        {"hex with a sign", name + size + "crc32=-000000A\n", 3},
        {"hex after a space", name + size + "crc32= 000000A\n", 3},
        {"a line without =", name + size + crc + "garbage\n", 4},
        {"the UTF-8 name twice", name + "filenameutf8=b\n" + size + crc + "filenameutf8=b\n", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto read = ParseCrcFile(c.text);
        ASSERT_TRUE(std::holds_alternative<CrcFileError>(read));
        EXPECT_EQ(std::get<CrcFileError>(read).lineNumber, c.line);
    }
}

// The lines the file managers' combine reads, in the order they write them.
TEST(CrcFile, IsWrittenAsTheFileManagersWriteIt) {
    // A name that is the same in both encodings gets no filenameutf8= line. The CRC is padded to
    // eight upper-case digits, 0xF becoming 0000000F, because the reader refuses any other length.
    EXPECT_EQ(FormatCrcFile("photo.jpg", 3000, 0x1A2B3C4D), "filename=photo.jpg\r\nsize=3000\r\ncrc32=1A2B3C4D\r\n");
    EXPECT_EQ(FormatCrcFile("写真.jpg", 0, 0xF), "filename=\x8e\xca\x90\x5e.jpg\r\nfilenameutf8=写真.jpg\r\n"
                                                  "size=0\r\ncrc32=0000000F\r\n");
    EXPECT_EQ(FormatCrcFile("őrség", 1, 0), "filename=őrség\r\nfilenameutf8=őrség\r\nsize=1\r\ncrc32=00000000\r\n")
        << "code page 932 has no such letter: the UTF-8 name in both";
    const auto read = ParseCrcFile(FormatCrcFile("写真.jpg", 12, 0xDEADBEEF));
    ASSERT_TRUE(std::holds_alternative<CrcFile>(read));
    // The file holds the name twice, in code page 932 and in UTF-8. What the join uses must come
    // back in UTF-8, as the caller gave it.
    EXPECT_EQ(RestoredName(std::get<CrcFile>(read)), "写真.jpg");
}

}  // namespace
}  // namespace vorel
