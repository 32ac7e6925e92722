// dvs.x over the Win32 backend: read-only by its attribute between saves.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/TempDir.h"
#include "settings/DivSizeFile.h"
#include "split/Limits.h"
#include "fixtures/Win32Files.h"

namespace vorel {
namespace {

using namespace vorel::testing;

// Loading from an empty folder must return the default and also create the file, and a later save
// must replace that value and leave the attribute set again.
TEST(Win32DivSizeFile, IsMadeReadOnlyAndReadBack) {
    TempDir dir;
    const SettingsPlace place{dir.path().string(), ""};
    EXPECT_EQ(LoadDivSize(place), kDefaultDivSize);
    EXPECT_EQ(ReadFile(dir / "dvs.x"), "[ DivSize ] =\r\n1457664\r\n");
    EXPECT_EQ(AttributesOf(dir / "dvs.x") & FILE_ATTRIBUTE_READONLY, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));

    // The load above left the file read-only, so this save has to get past the attribute; if it
    // failed silently, the next load would not give 730112.
    SaveDivSize(730'112, place);
    EXPECT_EQ(LoadDivSize(place), 730'112);
    EXPECT_EQ(AttributesOf(dir / "dvs.x") & FILE_ATTRIBUTE_READONLY, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    ::SetCurrentDirectoryW(L"C:\\");
}

}  // namespace
}  // namespace vorel
