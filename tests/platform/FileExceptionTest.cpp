// The file failure as a standard exception: its error code, its path, and handlers written for
// std::system_error. Built for both systems, so that the Win32 backend's errors are checked too.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <system_error>

#include "fixtures/TempDir.h"
#include "platform/File.h"

namespace vorel {
namespace {

// One errno value with the two things it must turn into: the exception's own cause and the
// portable condition that standard handlers compare with.
struct ErrnoCase {
    const char* name;
    int osError;
    CFileException::Cause cause;
    std::errc condition;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// struct's raw bytes.
void PrintTo(const ErrnoCase& c, std::ostream* out) { *out << c.name; }

// The leading colons are needed: inside vorel, plain testing names vorel::testing, not
// GoogleTest's namespace.
class FileFailureCode : public ::testing::TestWithParam<ErrnoCase> {};

// Catches by the standard base class, as a handler that knows nothing of CFileException would, and
// then casts down to see that the file details are still there.
TEST_P(FileFailureCode, IsTheErrnoValueInTheGenericCategoryWithThePath) {
    const ErrnoCase& c = GetParam();
    try {
        CFileException::ThrowOsError(c.osError, "out/data.c01");
        FAIL() << "nothing was thrown";
    } catch (const std::system_error& failure) {
        EXPECT_EQ(failure.code().value(), c.osError);
        EXPECT_EQ(failure.code().category(), std::generic_category());
        // This compares a code with a condition, not two numbers. The generic category maps an
        // errno value to the condition of the same value, so ENOSPC equals no_space_on_device.
        EXPECT_EQ(failure.code(), c.condition);
        // The system's text for the errno value; a Win32 category would read the same number
        // as an unrelated Win32 error.
        EXPECT_EQ(failure.code().message(), std::strerror(c.osError));
        const auto* file = dynamic_cast<const CFileException*>(&failure);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->m_cause, c.cause);
        EXPECT_EQ(file->m_lOsError, c.osError);
        EXPECT_EQ(file->Path(), "out/data.c01");
        // rfind with position 0 can match at the very start alone, which makes it a prefix test:
        // the path, a colon and a space come before the reason.
        EXPECT_EQ(std::string(failure.what()).rfind("out/data.c01: ", 0), 0u) << failure.what();
    }
}

// The last argument names the instances, so a failure reads as Errno/FileFailureCode and the
// test's name with /DiskFull at the end. The names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Errno, FileFailureCode,
    ::testing::Values(
        ErrnoCase{"NoSuchFile", ENOENT, CFileException::fileNotFound, std::errc::no_such_file_or_directory},
        ErrnoCase{"DiskFull", ENOSPC, CFileException::diskFull, std::errc::no_space_on_device},
        ErrnoCase{"NoPermission", EACCES, CFileException::accessDenied, std::errc::permission_denied},
        ErrnoCase{"HardwareError", EIO, CFileException::hardIO, std::errc::io_error}),
    [](const ::testing::TestParamInfo<ErrnoCase>& info) { return std::string(info.param.name); });

TEST(FileFailure, ASystemFailureCarriesItsCodeAndPathAndAFailureWithoutOneNone) {
    testing::TempDir dir;
    const std::string missing = (dir.path() / "missing.bin").string();
    try {
        CFile file;
        file.Open(missing, CFile::kReadExistingMode);
        FAIL() << "a missing source was opened";
    } catch (const std::system_error& failure) {
        EXPECT_EQ(failure.code(), std::errc::no_such_file_or_directory) << failure.code().message();
        const auto* file = dynamic_cast<const CFileException*>(&failure);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->Path(), missing);
    }

    // With an OS error of 0 the code tests as false and the text stops after the cause; with
    // ENOSPC, as below, the system's own text follows in parentheses.
    const CFileException shrunk(CFileException::endOfFile, 0, "src/data.zip");
    EXPECT_FALSE(shrunk.code());
    EXPECT_STREQ(shrunk.what(), "src/data.zip: end of file");
    const CFileException full(CFileException::diskFull, ENOSPC, "a.c03");
    EXPECT_EQ(std::string(full.what()), "a.c03: disk full (" + std::string(std::strerror(ENOSPC)) + ")");
}

}  // namespace
}  // namespace vorel
