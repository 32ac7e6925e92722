// dvs.x over the Win32 backend: read-only by its attribute between saves.
#include <gtest/gtest.h>

#include <string>

#include "fixtures/RecordingMessages.h"
#include "fixtures/TempDir.h"
#include "settings/DivSizeFile.h"
#include "split/SplitJob.h"
#include "fixtures/Win32Files.h"

namespace vorel {
namespace {

using namespace vorel::testing;

TEST(Win32DivSizeFile, IsMadeReadOnlyAndReadBack) {
    TempDir dir;
    RecordingMessages messages;
    SplitJob job(messages);
    job.startDir = dir.path().string();
    LoadDivSize(job);
    EXPECT_EQ(job.divSize, kDefaultDivSize);
    EXPECT_EQ(ReadFile(dir / "dvs.x"), "[ DivSize ] =\r\n1457664\r\n");
    EXPECT_EQ(AttributesOf(dir / "dvs.x") & FILE_ATTRIBUTE_READONLY, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));

    job.divSize = 730'112;
    SaveDivSize(job);
    SplitJob other(messages);
    other.startDir = dir.path().string();
    LoadDivSize(other);
    EXPECT_EQ(other.divSize, 730'112);
    EXPECT_EQ(AttributesOf(dir / "dvs.x") & FILE_ATTRIBUTE_READONLY, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    ::SetCurrentDirectoryW(L"C:\\");
}

}  // namespace
}  // namespace vorel
