/*
 * Checks, row by row, the Windows path that FullPath builds from a name and a folder.
 */
#include <gtest/gtest.h>

#include "cli/SplitCommand.h"

namespace vorel::cli {
namespace {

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
    };
    for (const auto& c : cases) EXPECT_EQ(FullPath(c.name, c.dir), c.full) << c.name << " in " << c.dir;
}

}  // namespace
}  // namespace vorel::cli
