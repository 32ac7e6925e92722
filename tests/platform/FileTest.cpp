#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "fixtures/CatchFailure.h"
#include "fixtures/TempDir.h"
#include "fixtures/FaultInjection.h"
#include "platform/File.h"
#include "platform/NameLock.h"

namespace vorel {
namespace {

using testing::CatchFailure;
using testing::ModeOf;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

TEST(FileStatus, ReadsTheReadOnlyBitFromModeBits) {
    TempDir dir;
    const std::string path = dir / "f";
    WriteFile(path, "12345");
    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(path, status));
    EXPECT_EQ(status.m_size, 5u);
    EXPECT_EQ(status.m_attribute, CFile::normal);
    EXPECT_EQ(status.m_szFullName, path);
    EXPECT_TRUE(status.m_mtime.known);

    ::chmod(path.c_str(), 0444);
    // The same status object is filled again, so the attribute must be replaced and not merged
    // with the earlier value. Mode 0444 has no write bit left, which is what reads as read-only.
    ASSERT_TRUE(CFile::GetStatus(path, status));
    EXPECT_EQ(status.m_attribute, CFile::readOnly);

}

TEST(FileStatus, SetStatusAppliesTimesAndTheReadOnlyBit) {
    TempDir dir;
    const std::string path = dir / "f";
    WriteFile(path, "x");
    ::chmod(path.c_str(), 0664);

    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(path, status));
    // A time is seconds, nanoseconds and whether it is known. The 250 nanoseconds would be lost by
    // a call that sets times in microseconds.
    status.m_mtime = {1'000'000'000, 250, true};
    status.m_atime = {1'100'000'000, 0, true};
    status.m_attribute = CFile::readOnly;
    CFile::SetStatus(path, status);
    EXPECT_EQ(ModeOf(path), 0444u);  // every write bit cleared

    CFileStatus after;
    ASSERT_TRUE(CFile::GetStatus(path, after));
    EXPECT_EQ(after.m_mtime, status.m_mtime);
    EXPECT_EQ(after.m_atime, status.m_atime);
    EXPECT_EQ(after.m_attribute, CFile::readOnly);

    // Clearing read-only gives back the owner's write bit alone: 0444 becomes 0644 and not the
    // earlier 0664, since the single bit does not record that the group could write.
    after.m_attribute = CFile::normal;
    CFile::SetStatus(path, after);
    EXPECT_EQ(ModeOf(path), 0644u);  // the owner may write again
}

TEST(FileStatus, SetReadOnlyChangesTheBitAloneAndLeavesAMissingFileMissing) {
    TempDir dir;
    const std::string path = dir / "f";
    WriteFile(path, "x");
    ::chmod(path.c_str(), 0664);
    CFileStatus before;
    ASSERT_TRUE(CFile::GetStatus(path, before));
    // A time far in the past makes it visible if SetReadOnly touched the modification time; a
    // fresh file's time might hide that.
    before.m_mtime = {1'000'000'000, 250, true};
    CFile::SetStatus(path, before);

    CFile::SetReadOnly(path, true);
    EXPECT_EQ(ModeOf(path), 0444u);
    // Setting the bit twice must change nothing more.
    CFile::SetReadOnly(path, true);
    EXPECT_EQ(ModeOf(path), 0444u);
    CFile::SetReadOnly(path, false);
    EXPECT_EQ(ModeOf(path), 0644u);
    CFileStatus after;
    ASSERT_TRUE(CFile::GetStatus(path, after));
    EXPECT_EQ(after.m_mtime, before.m_mtime);

    // Unlike SetStatus, this takes a missing file quietly. Other failures are still thrown, as the
    // injected EPERM below shows.
    EXPECT_NO_THROW(CFile::SetReadOnly(dir / "missing", false));
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));

    fault::Scope scope;
    fault::Install({.op = fault::Op::Chmod, .error = EPERM});
    EXPECT_EQ(CatchFailure([&] { CFile::SetReadOnly(path, true); }).m_lOsError, EPERM);
}

TEST(FaultSeam, InjectsFailuresIntoTheNthMatchingCall) {
    TempDir dir;
    fault::Scope scope;
    const std::string path = dir / "piece.c03";

    // The first write passes, the second fails with ENOSPC and the third passes again. The failed
    // write must leave no bytes behind, or the file would not read "firstthird", and it still
    // counts among the three calls.
    fault::Install({.op = fault::Op::Write, .nth = 2, .error = ENOSPC, .pathContains = ".c03"});
    CFile file;
    file.Open(path, CFile::kWriteMode);
    file.Write("first", 5);
    const auto failure = CatchFailure([&] { file.Write("second", 6); });
    EXPECT_EQ(failure.m_cause, CFileException::diskFull);
    EXPECT_EQ(failure.m_lOsError, ENOSPC);
    EXPECT_EQ(failure.m_strFileName, path);
    file.Write("third", 5);  // the rule is spent
    file.Close();
    EXPECT_EQ(ReadFile(path), "firstthird");
    EXPECT_EQ(fault::CallCount(fault::Op::Write), 3);
}

TEST(FaultSeam, FailsOpensShortensReadsAndFakesSizes) {
    TempDir dir;
    fault::Scope scope;
    const std::string path = dir / "source";
    WriteFile(path, std::string(100, 's'));

    // Without a path or a call number the rule hits the next open, which is the one of denied; the
    // later open of file succeeds.
    fault::Install({.op = fault::Op::Open, .error = EACCES});
    CFile denied;
    EXPECT_EQ(CatchFailure([&] { denied.Open(path, CFile::kReadExistingMode); }).m_cause,
              CFileException::accessDenied);

    // Of the 100 bytes asked for, half arrive, and the next read gives 0 although the file on disk
    // still holds 50 more. A reader sees this as an early end of the file.
    fault::Install({.op = fault::Op::Read, .shortRead = true});
    CFile file;
    file.Open(path, CFile::kReadExistingMode);
    char buffer[100];
    EXPECT_EQ(file.Read(buffer, 100), 50u);  // as if the file had shrunk meanwhile
    EXPECT_EQ(file.Read(buffer, 100), 0u);

    fault::Install({.op = fault::Op::Read, .error = EIO});
    EXPECT_EQ(CatchFailure([&] { file.Read(buffer, 1); }).m_cause, CFileException::hardIO);

    // The real file has 100 bytes. The faked size is above 2,147,483,647, so a length squeezed
    // through a signed 32-bit number would come back wrong.
    fault::Install({.op = fault::Op::Stat, .fakeSize = 3'000'000'000ull});
    EXPECT_EQ(file.GetLength(), 3'000'000'000ull);
}

// The sync of a whole file system succeeds on a real one, and says it did not where it could not
// be done, so that the caller syncs its files one at a time then.
TEST(FileSystemSync, SucceedsOnAFolderAndFailsWhereTheSyncOrTheFolderDoes) {
    TempDir dir;
    fault::Scope scope;
    // Made before the file is written, so the sync must cover what is written after the object was
    // set up.
    FileSystemSync whole(dir.path().string());
    WriteFile(dir / "written", "bytes to be made durable");
    EXPECT_TRUE(whole.Sync());
    EXPECT_EQ(fault::CallCount(fault::Op::SyncFs), 1);

    fault::Install({.op = fault::Op::SyncFs, .error = EIO, .pathContains = dir.path().string()});
    EXPECT_FALSE(whole.Sync());
    EXPECT_TRUE(whole.Sync());  // the rule is spent

    // Neither a missing folder nor a plain file makes the constructor throw; the trouble shows as
    // false from Sync.
    FileSystemSync missing(dir / "no such folder");
    EXPECT_FALSE(missing.Sync());
    WriteFile(dir / "a file", "not a folder");
    FileSystemSync notAFolder(dir / "a file");
    EXPECT_FALSE(notAFolder.Sync());
}

TEST(FileFailure, DescriptionNamesTheFileAndTheReasonInJapanese) {
    const CFileException full(CFileException::diskFull, ENOSPC, "/media/usb/data.c03");
    // The path and the reason are separated by CR LF, and the errno's symbolic name follows in
    // parentheses. The failure below has no OS error and so no parentheses.
    EXPECT_EQ(DescribeFileFailure(full),
              "/media/usb/data.c03\r\nディスクの空き容量が足りません。 (ENOSPC)");
    const CFileException shrunk(CFileException::endOfFile, 0, "/src/data.zip");
    EXPECT_EQ(DescribeFileFailure(shrunk),
              "/src/data.zip\r\n読み込み中にファイルの大きさが変わりました。分割を始めた後でファイルが変更された可能性があります。");
    // Different errno values may share a cause: a read-only file system counts as denied access,
    // just as missing permission does.
    EXPECT_EQ(CFileException::CauseFromErrno(EACCES), CFileException::accessDenied);
    EXPECT_EQ(CFileException::CauseFromErrno(EROFS), CFileException::accessDenied);
    EXPECT_EQ(CFileException::CauseFromErrno(ENOENT), CFileException::fileNotFound);
    EXPECT_EQ(CFileException::CauseFromErrno(ENAMETOOLONG), CFileException::badPath);
}

}  // namespace
}  // namespace vorel

namespace vorel {
namespace {

// The lock's file is there while it is held and gone once it is let go; a second holder is told
// it is in use, and takes it after the first let go; where the system gives no lock, nothing is
// held and nothing is in use.
TEST(NameLock, OneHolderAtATimeAndNoFileLeftBehind) {
    const std::string name = "name-lock-test-" + std::to_string(::getpid()) + ".lock";
    const std::string path = "/tmp/vorel-" + std::to_string(::geteuid()) + "/" + name;
    NameLock first, second;
    ASSERT_EQ(first.TryTake(name), NameLock::Outcome::taken);
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(second.TryTake(name), NameLock::Outcome::inUse);
    EXPECT_FALSE(second.Held());
    first.Release();
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(second.TryTake(name), NameLock::Outcome::taken);
    second.Release();

    // A killed holder's file: no lock on it, and the next holder takes it and removes it.
    testing::WriteFile(path, "");
    EXPECT_EQ(first.TryTake(name), NameLock::Outcome::taken);
    first.Release();
    EXPECT_FALSE(std::filesystem::exists(path));

    fault::Scope seam;
    fault::Install({.op = fault::Op::Lock, .error = ENOLCK, .pathContains = name});
    EXPECT_EQ(first.TryTake(name), NameLock::Outcome::unguarded);
    EXPECT_FALSE(first.Held());
    EXPECT_FALSE(std::filesystem::exists(path)) << "a file that is no lock is not left";
}

// Another user can neither hold a lock of ours nor keep us from one: a file of theirs at a name
// in /tmp is no concern, and the folder of the locks is used only while it is the user's own
// with no permission for others; else XDG_RUNTIME_DIR when that is such a folder; else none.
TEST(NameLock, NoOtherUsersFileOrFolderDecidesTheLock) {
    if (::geteuid() != 0) GTEST_SKIP() << "files of another user are made by root";
    constexpr uid_t kOther = 4242;
    const std::string name = "name-lock-other-" + std::to_string(::getpid()) + ".lock";
    const std::string squatted = "/tmp/vorel-" + std::to_string(::geteuid()) + "-" + name;
    testing::WriteFile(squatted, "");
    ASSERT_EQ(::chown(squatted.c_str(), kOther, kOther), 0);
    NameLock lock;
    EXPECT_EQ(lock.TryTake(name), NameLock::Outcome::taken) << "another user's file at a predictable name";
    lock.Release();
    std::filesystem::remove(squatted);

    testing::TempDir temporary, runtime;
    const std::string own = temporary.path().string() + "/vorel-" + std::to_string(::geteuid());
    EXPECT_EQ(NameLock::LockFolder(temporary.path().string(), nullptr), own);
    EXPECT_EQ(testing::ModeOf(own) & 0777, 0700u);
    ASSERT_EQ(::chmod(runtime.path().c_str(), 0700), 0);
    const std::string runtimeDir = runtime.path().string();
    struct Case {
        const char* what;
        uid_t owner;
        mode_t mode;
        const char* runtimeDir;
        std::string folder;
    } cases[] = {
        {"another user's folder, no runtime folder", kOther, 0700, nullptr, ""},
        {"another user's folder, the runtime folder", kOther, 0700, runtimeDir.c_str(), runtimeDir + "/vorel"},
        {"a folder others may write to", ::geteuid(), 0777, nullptr, ""},
        {"a folder its group may write to", ::geteuid(), 0770, nullptr, ""},
        {"a relative runtime folder", kOther, 0700, "run", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(::chown(own.c_str(), c.owner, c.owner), 0);
        ASSERT_EQ(::chmod(own.c_str(), c.mode), 0);
        EXPECT_EQ(NameLock::LockFolder(temporary.path().string(), c.runtimeDir), c.folder);
    }
    ASSERT_EQ(::chmod(runtime.path().c_str(), 0755), 0);
    EXPECT_EQ(NameLock::LockFolder(temporary.path().string(), runtimeDir.c_str()), "") << "a runtime folder others may read";
}

}  // namespace
}  // namespace vorel
