/*
 * Checks helpers that split paths, compare and parse text, and handle the current directory, on a
 * system where the slash is the only separator. Most tests run a table of inputs through one crt
 * function and compare the whole result, so a row states a rule and a new rule needs only a new
 * row. Apart from the last test, which creates a deep directory and changes into it, the paths are
 * plain text and need not exist.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "fixtures/TempDir.h"
#include "platform/Runtime.h"

namespace vorel {
namespace {

struct SplitCase {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    std::string path, dir, fname, ext;
};

// GoogleTest finds this by the argument's type, so it must stay in the namespace of SplitCase.
void PrintTo(const SplitCase& c, std::ostream* out) { *out << c.path; }

class SplitPathTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitPathTest, DecomposesIntoDirectoryTitleAndExtension) {
    const SplitCase& c = GetParam();
    // The drive starts as "x" to show that the call empties it rather than leaving it untouched.
    std::string drive = "x", dir, fname, ext;
    crt::_splitpath(c.path, &drive, &dir, &fname, &ext);
    EXPECT_EQ(drive, "");
    EXPECT_EQ(dir, c.dir);
    EXPECT_EQ(fname, c.fname);
    EXPECT_EQ(ext, c.ext);
}

// The directory runs through the last slash, and the extension starts at the last dot after it. In
// "/a.b/name" the only dot comes before that slash, so the extension is empty. The three parts
// joined give back the path.
INSTANTIATE_TEST_SUITE_P(
    Paths, SplitPathTest,
    ::testing::Values(
        SplitCase{"plain", "/work/data.zip", "/work/", "data", ".zip"},
        SplitCase{"several_dots", "/a/archive.tar.gz", "/a/", "archive.tar", ".gz"},
        SplitCase{"no_extension", "/a/README", "/a/", "README", ""},
        SplitCase{"leading_dot_only", "/a/.bashrc", "/a/", "", ".bashrc"},
        SplitCase{"trailing_dot", "/a/name.", "/a/", "name", "."},
        SplitCase{"dot_in_directory_only", "/a.b/name", "/a.b/", "name", ""},
        SplitCase{"relative", "data.zip", "", "data", ".zip"},
        SplitCase{"backslash_is_a_name_character", "/a/b\\c.txt", "/a/", "b\\c", ".txt"},
        SplitCase{"colon_is_no_drive", "c:data.zip", "", "c:data", ".zip"},
        SplitCase{"japanese", "/表/ソフト.表", "/表/", "ソフト", ".表"},
        SplitCase{"directory_only", "/a/b/", "/a/b/", "", ""}),
    [](const auto& info) { return info.param.name; });

TEST(SplitPath, AcceptsNullOutputsAndLongComponents) {
    const std::string longName(300, 'n');
    std::string fname;
    crt::_splitpath("/d/" + longName + ".e", nullptr, nullptr, &fname, nullptr);
    EXPECT_EQ(fname, longName);
}

// Flipping bit 0x20 alone is not enough: '[' (0x5B) and '{' (0x7B) differ by just that bit, as do
// the second bytes of é and É.
TEST(EqualsIgnoringAsciiCase, FoldsAsciiLettersOnly) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } const cases[] = {
        {".BAT", ".bat", true},
        {"1.44mb", "1.44MB", true},
        {"", "", true},
        {"yes", "ye", false},
        {"[", "{", false},      // one apart as 'A' and 'a' are, but no letters
        {"\xC3\xA9", "\xC3\x89", false},  // é and É: a multibyte character is never folded
    };
    for (const Case& c : cases)
        EXPECT_EQ(crt::EqualsIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
}

// Blanks, then at most one sign, then digits up to the first other character: "0x1F" stops at the
// x and gives 0, and "- 5" has no digit right after its sign.
TEST(ParseLenient64, ConvertsAsFarAsDigitsGo) {
    struct {
        const char* text;
        std::int64_t value;
        // Set when the number passes either limit, and the value is then the nearer limit. Text
        // without digits gives 0 with this false, just like a real zero.
        bool outOfRange;
    } cases[] = {
        {"5000", 5000, false},
        {"  42kB", 42, false},
        {"\t\r\n\v\f 7", 7, false},
        {"+12", 12, false},
        {"-12", -12, false},
        {"12abc", 12, false},
        {"0001457664", 1457664, false},
        {"", 0, false},
        {"   ", 0, false},
        {"abc", 0, false},
        {"-", 0, false},
        {"+", 0, false},
        {"- 5", 0, false},
        {"+ 5", 0, false},
        {"+-5", 0, false},
        {"-+5", 0, false},
        {"++5", 0, false},
        {"--5", 0, false},
        {"0x1F", 0, false},
        {"1 000", 1, false},
        {"2147483648", 2'147'483'648, false},
        {"4294967296", 4'294'967'296, false},
        {"9223372036854775807", INT64_MAX, false},
        {"-9223372036854775808", INT64_MIN, false},
        {"+9223372036854775807", INT64_MAX, false},
        {"9223372036854775808", INT64_MAX, true},
        {"+9223372036854775808", INT64_MAX, true},
        {"18446744073709551616", INT64_MAX, true},
        {"-9223372036854775809", INT64_MIN, true},
        {"99999999999999999999999999kB", INT64_MAX, true},
        {"  -99999999999999999999999999", INT64_MIN, true},
    };
    for (const auto& c : cases) {
        const auto parsed = crt::ParseLenient64(c.text);
        EXPECT_EQ(parsed.value, c.value) << '"' << c.text << '"';
        EXPECT_EQ(parsed.outOfRange, c.outOfRange) << '"' << c.text << '"';
    }
}

// Leading "./" parts are dropped, so ".//./a.zip" becomes "a.zip" before joining, but ".." stays,
// since removing it could name another file where a directory is a symbolic link. An empty
// directory or an absolute name leaves the name as given.
TEST(FullPath, RelativeNamesAreTakenFromTheDirectory) {
    const struct {
        const char* name;
        const char* dir;
        const char* full;
    } cases[] = {
        {"a.zip", "/work", "/work/a.zip"},
        {"sub/a.zip", "/work/", "/work/sub/a.zip"},
        {"sub/a.bin", "/", "/sub/a.bin"},
        {"./a.zip", "/work", "/work/a.zip"},
        {".//./a.zip", "/work", "/work/a.zip"},
        {"../a.zip", "/work/x", "/work/x/../a.zip"},
        {"./..", "/work/x", "/work/x/.."},
        {".", "/work", "/work/."},
        {".hidden", "/", "/.hidden"},
        {"..a", "/work", "/work/..a"},
        {"/abs/a.zip", "/work", "/abs/a.zip"},
        {"-", "/work", "/work/-"},
        {"-dash", "/work", "/work/-dash"},
        {"a\\b.zip", "/work", "/work/a\\b.zip"},
        {"\xE8\xA1\xA8/\xFF.bin", "/work", "/work/\xE8\xA1\xA8/\xFF.bin"},
        {"a.zip", "", "a.zip"},
        {"", "/work", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(crt::FullPath(c.name, c.dir), c.full) << c.name << " in " << c.dir;
}

TEST(CurrentDirectory, ChangesAndReadsBackPathsLongerThan256Bytes) {
    testing::TempDir dir;
    const auto before = std::filesystem::current_path();
    // Each 60-character component stays within the usual limit for one name, while the whole path
    // grows to at least 600 bytes.
    std::filesystem::path deep = dir.path();
    while (deep.string().size() < 600) deep /= std::string(60, 'd');
    std::filesystem::create_directories(deep);

    ASSERT_EQ(crt::_chdir(deep.string()), 0);
    EXPECT_EQ(crt::_getcwd(), deep.string());
    // A failed change must leave the current directory where it was, which the next check
    // confirms.
    EXPECT_EQ(crt::_chdir((dir.path() / "missing").string()), -1);
    EXPECT_EQ(crt::_getcwd(), deep.string());
    // Restored while dir still exists, so that later tests do not start inside the temporary tree.
    std::filesystem::current_path(before);
}

}  // namespace
}  // namespace vorel
