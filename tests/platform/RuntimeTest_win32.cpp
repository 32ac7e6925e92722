// The run-time functions on Windows: drives, both separators, and the system's name limits.
#include <gtest/gtest.h>

#include <string>

#include "platform/Runtime.h"

namespace vorel {
namespace {

TEST(Win32SplitPath, TakesTheDriveAndBothSeparators) {
    const struct {
        const char* path;
        const char* drive;
        const char* dir;
        const char* fname;
        const char* ext;
    } cases[] = {
        {"C:\\work\\data.zip", "C:", "\\work\\", "data", ".zip"},
        {"c:/a/archive.tar.gz", "c:", "/a/", "archive.tar", ".gz"},
        {"D:\\mixed/sep\\README", "D:", "\\mixed/sep\\", "README", ""},
        {"C:data.zip", "C:", "", "data", ".zip"},
        {"\\\\server\\share\\a.b", "", "\\\\server\\share\\", "a", ".b"},
        {"C:\\a.b\\name", "C:", "\\a.b\\", "name", ""},
        {"data.zip", "", "", "data", ".zip"},
        // A trail byte 0x5C in code page 932; in UTF-8 no character holds a backslash.
        {"C:\\表\\ソ.表", "C:", "\\表\\", "ソ", ".表"},
        {"C:\\a\\b\\", "C:", "\\a\\b\\", "", ""},
    };
    for (const auto& c : cases) {
        std::string drive, dir, fname, ext;
        crt::_splitpath(c.path, &drive, &dir, &fname, &ext);
        EXPECT_EQ(drive, c.drive) << c.path;
        EXPECT_EQ(dir, c.dir) << c.path;
        EXPECT_EQ(fname, c.fname) << c.path;
        EXPECT_EQ(ext, c.ext) << c.path;
    }
}

TEST(Win32FullPath, RelativeNamesAreJoinedWithABackslash) {
    const struct {
        const char* name;
        const char* dir;
        const char* full;
    } cases[] = {
        {"a.zip", "C:\\work", "C:\\work\\a.zip"},
        {"sub\\a.zip", "C:\\work\\", "C:\\work\\sub\\a.zip"},
        {".\\a.zip", "C:\\work", "C:\\work\\a.zip"},
        {"./a.zip", "C:\\work", "C:\\work\\a.zip"},
        {"D:\\abs\\a.zip", "C:\\work", "D:\\abs\\a.zip"},
        {"\\\\server\\share\\a.zip", "C:\\work", "\\\\server\\share\\a.zip"},
        {"a.zip", "C:\\", "C:\\a.zip"},
        {"\xE8\xA1\xA8.zip", "C:\\\xE4\xBD\x9C", "C:\\\xE4\xBD\x9C\\\xE8\xA1\xA8.zip"},
        // Names that start at a drive or a separator are opened as given.
        {"\\a.zip", "C:\\work", "\\a.zip"},
        {"C:a.zip", "C:\\work", "C:a.zip"},
    };
    for (const auto& c : cases) EXPECT_EQ(crt::FullPath(c.name, c.dir), c.full) << c.name << " in " << c.dir;
}

TEST(Win32Paths, AbsoluteNamesAndTheSystemsLimits) {
    EXPECT_TRUE(crt::IsAbsolutePath("C:\\a"));
    EXPECT_TRUE(crt::IsAbsolutePath("C:a"));  // relative to that drive, never to another directory
    EXPECT_TRUE(crt::IsAbsolutePath("\\a"));
    EXPECT_TRUE(crt::IsAbsolutePath("/a"));
    EXPECT_FALSE(crt::IsAbsolutePath("a\\b"));
    EXPECT_FALSE(crt::IsAbsolutePath("1:"));

    // 255 UTF-16 units per name (a kanji is one, whatever its UTF-8 length), 32,767 in all.
    std::string name;
    for (int i = 0; i < 255; ++i) name += "表";
    EXPECT_TRUE(crt::PathFits("C:\\" + name + "\\x"));
    EXPECT_FALSE(crt::PathFits("C:\\" + name + "表"));
    std::string deep = "C:";
    while (deep.size() < 32'700) deep += "\\" + std::string(200, 'd');
    EXPECT_FALSE(crt::PathFits(deep));
    EXPECT_TRUE(crt::PathFits(deep.substr(0, 30'000)));
}

TEST(Win32Paths, EveryCharacterWindowsForbidsInANameIsForbidden) {
    for (const char c : std::string("<>:\"|?*")) EXPECT_TRUE(crt::ForbiddenInName(c)) << c;
    for (const char c : std::string("a.-_ %!'()[]{}+,;=~#&@$^`")) EXPECT_FALSE(crt::ForbiddenInName(c)) << c;
}

}  // namespace
}  // namespace vorel
