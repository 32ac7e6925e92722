// What CFile promises on every system, run against the POSIX and the Win32 backend alike: what
// each open mode does to an existing file and to a missing name, reads, seeks and appends under
// a name outside ASCII, which the system holds as that name, and the status of a folder and of a
// missing name.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>

#include "fixtures/CatchFailure.h"
#include "fixtures/TempDir.h"
#include "platform/File.h"

namespace vorel {
namespace {

using testing::CatchFailure;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

TEST(FileModes, EachModeKeepsCreatesTruncatesOrRefusesAsItsBitsSay) {
    const struct {
        const char* name;
        unsigned mode;
        bool exists;          // the name holds "0123456789" before the open
        std::uint64_t length;  // the open file's length
        const char* after;     // the file once closed
    } cases[] = {
        {"read: an existing file is kept", CFile::kReadMode, true, 10, "0123456789"},
        {"read: a missing name is created", CFile::kReadMode, false, 0, ""},
        {"write: an existing file is truncated", CFile::kWriteMode, true, 0, ""},
        {"write: a missing name is created", CFile::kWriteMode, false, 0, ""},
        {"read existing: an existing file is kept", CFile::kReadExistingMode, true, 10, "0123456789"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir / "data.zip";
        if (c.exists) WriteFile(path, "0123456789");
        CFile file;
        file.Open(path, c.mode);
        EXPECT_EQ(file.GetLength(), c.length);
        file.Close();
        EXPECT_EQ(ReadFile(path), c.after);
    }
}

TEST(FileModes, ReadExistingModeCreatesNothingAndTheOpenReportsWhy) {
    TempDir dir;
    const std::string missing = dir / "gone.zip";
    CFile file;
    const auto failure = CatchFailure([&] { file.Open(missing, CFile::kReadExistingMode); });
    EXPECT_EQ(failure.m_cause, CFileException::fileNotFound);
    EXPECT_EQ(failure.m_lOsError, ENOENT);
    EXPECT_EQ(failure.m_strFileName, missing);
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_FALSE(file.IsOpen());
}

TEST(FileIo, SeeksReadsAndAppendsAtTheEndUnderANameOutsideAscii) {
    TempDir dir;
    // Beyond code page 932 too: on Windows the file service speaks UTF-16 to the system.
    const std::string path = dir / "表 ソ\xF0\x9F\x98\x80 é.bin";
    CFile file;
    file.Open(path, CFile::kWriteMode);
    file.Write("abcdefgh", 8);
    file.Close();
    // The system holds the name itself, not its bytes read in the ANSI code page.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(std::u8string(path.begin(), path.end()))));

    file.Open(path, CFile::typeBinary | CFile::modeReadWrite);
    char buffer[8] = {};
    EXPECT_EQ(file.Seek(5, CFile::begin), 5u);
    EXPECT_EQ(file.Read(buffer, 8), 3u);  // fewer only at the end of the file
    EXPECT_EQ(std::string(buffer, 3), "fgh");
    EXPECT_EQ(file.SeekToEnd(), 8u);
    file.Write("XY", 2);
    EXPECT_EQ(file.GetLength(), 10u);
    EXPECT_EQ(CatchFailure([&] { file.Seek(-1, CFile::begin); }).m_cause, CFileException::badSeek);
    file.Close();
    EXPECT_NO_THROW(file.Close());  // closing a closed file is harmless

    file.Open(path, CFile::kReadExistingMode);
    char all[10] = {};
    EXPECT_EQ(file.Read(all, 10), 10u);
    EXPECT_EQ(std::string(all, 10), "abcdefghXY");
}

TEST(FileStatus, AFolderHasItsBitAndAMissingNameHasNoStatus) {
    TempDir dir;
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(dir.path().string(), status));
    EXPECT_TRUE(status.m_attribute & CFile::directory);

    CFileStatus untouched;
    untouched.m_size = 99;
    EXPECT_FALSE(CFile::GetStatus(dir / "missing", untouched));
    EXPECT_EQ(untouched.m_size, 99u);
    const auto failure = CatchFailure([&] { CFile::SetStatus(dir / "missing", CFileStatus{}); });
    EXPECT_EQ(failure.m_cause, CFileException::fileNotFound);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
}

}  // namespace
}  // namespace vorel
