// The Win32 file service, checked against what the system itself reports.
#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "fixtures/CatchFailure.h"
#include "fixtures/TempDir.h"
#include "fixtures/Win32Files.h"
#include "platform/DiskSpace.h"
#include "platform/File.h"
#include "platform/NameLock.h"

namespace vorel {
namespace {

using namespace vorel::testing;

// 100-nanosecond ticks since 1601 of a time given in seconds and nanoseconds since 1970.
std::uint64_t TicksFor(std::int64_t seconds, std::int32_t nanoseconds) {
    // 11,644,473,600 seconds lie between 1601 and 1970, and a second has 10,000,000 ticks.
    // Whatever is below 100 nanoseconds is dropped: 123,456,700 nanoseconds become 1,234,567
    // ticks. The sum is taken signed, so a time before 1970, with negative seconds, still comes
    // out right back to 1601.
    return static_cast<std::uint64_t>((seconds + 11'644'473'600) * 10'000'000 + nanoseconds / 100);
}

TEST(Win32File, PathsLongerThan260CharactersWork) {
    TempDir dir;
    std::string deep = dir.path().string();
    // A turn adds 51 characters, so the path ends at 400 or a little more. Windows creates one
    // folder level per call, which is why each level is made as the path grows.
    while (deep.size() < 400) {
        deep += "\\" + std::string(50, 'd');
        ASSERT_TRUE(::CreateDirectoryW((L"\\\\?\\" + Wide(deep)).c_str(), nullptr)) << deep;
    }
    const std::string path = deep + "\\piece.c00";
    CFile file;
    file.Open(path, CFile::kWriteMode);
    file.Write("long", 4);
    file.Close();

    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(path, status));
    EXPECT_EQ(status.m_size, 4u);
    // The full name comes back as it was given, without any long-path prefix.
    EXPECT_EQ(status.m_szFullName, path);
    CFile::SetReadOnly(path, true);
    ASSERT_TRUE(CFile::GetStatus(path, status));
    EXPECT_EQ(status.m_attribute & CFile::readOnly, CFile::readOnly);
    // The bit is taken off again because an ordinary Windows delete refuses a read-only file,
    // which could leave the folder behind.
    CFile::SetReadOnly(path, false);
}

TEST(Win32File, NothingIsWrittenThroughAnotherNameOrIntoWhatIsNoFile) {
    TempDir dir;
    const std::string target = dir / "precious.txt", link = dir / "x.c00";
    WriteFile(target, "keep me");
    // Both names now lead to one file, so truncating x.c00 would empty precious.txt as well.
    ASSERT_TRUE(::CreateHardLinkW(Wide(link).c_str(), Wide(target).c_str(), nullptr));

    CFile file;
    const auto linked = CatchFailure([&] { file.Open(link, CFile::kWriteMode); });
    // The refusal has to come before the truncation: the target's text is still whole afterwards.
    EXPECT_EQ(linked.m_lOsError, EMLINK);
    EXPECT_EQ(ReadFile(target), "keep me");
    // Read, the same file is just a file.
    file.Open(link, CFile::kReadExistingMode);
    EXPECT_EQ(file.GetLength(), 7u);
    file.Close();

    const auto directory = CatchFailure([&] { file.Open(dir.path().string(), CFile::kWriteMode); });
    EXPECT_EQ(directory.m_cause, CFileException::accessDenied);
    // Windows itself opens NUL without complaint, so this error must come from a check of what
    // kind of thing was opened. OpenToRead makes no such refusal, as the identity test shows.
    const auto device = CatchFailure([&] { file.Open("NUL", CFile::kReadExistingMode); });
    EXPECT_EQ(device.m_lOsError, ENODEV);
    EXPECT_FALSE(file.IsOpen());
}

TEST(Win32File, AFileHeldExclusivelyElsewhereIsASharingViolation) {
    TempDir dir;
    const std::string path = dir / "busy.zip";
    WriteFile(path, "busy");
    // A share mode of 0 keeps others from opening the file until this handle is closed. It is
    // closed before the expectations, so the folder can be removed whatever they find.
    HANDLE held = ::CreateFileW(Wide(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    CFile file;
    const auto failure = CatchFailure([&] { file.Open(path, CFile::kReadExistingMode); });
    ::CloseHandle(held);
    EXPECT_EQ(failure.m_cause, CFileException::sharingViolation);
    // The Win32 error is carried as an errno value, so callers handle the same numbers on both
    // systems.
    EXPECT_EQ(failure.m_lOsError, EBUSY);
}

TEST(Win32Names, CreateNewTakesOnlyAFreeName) {
    TempDir dir;
    const std::string taken = dir / "taken.c00", fresh = dir / "fresh.c00";
    WriteFile(taken, "old");
    CFile file;
    // An existing name must fail without its content being touched, unlike a write-mode open,
    // which truncates.
    const auto failure = CatchFailure([&] { file.CreateNew(taken, 0644); });
    EXPECT_EQ(failure.m_lOsError, EEXIST);
    EXPECT_EQ(ReadFile(taken), "old");

    // The mode has no write bit, yet the open file must accept the writes that follow: the mode
    // describes the file left behind, not this handle.
    file.CreateNew(fresh, 0444);
    file.Write("new", 3);
    // Given through the open file, read-only does not keep it from being written.
    CFileStatus status;
    status.m_attribute = CFile::readOnly;
    status.m_mtime = {1'000'000'000, 0, true};
    file.SetStatus(status);
    file.Write("er", 2);
    file.SetStatus(status);  // the write moved the time on
    file.Flush();
    file.Close();
    EXPECT_EQ(ReadFile(fresh), "newer");
    EXPECT_EQ(AttributesOf(fresh) & FILE_ATTRIBUTE_READONLY, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    // Compares the system's own ticks, so a time that CFile got wrong both in setting and in
    // reading would still show.
    EXPECT_EQ(TimesOf(fresh).written, TicksFor(1'000'000'000, 0));
}

// The syncs of a split go to the system's flush, which is refused for a handle that may not
// write: a sync that did nothing would pass. The folder's names need no sync of their own, and
// the waits for a part of a file are left to the flush.
TEST(Win32Durability, SyncsFlushTheFileAndFolderSyncsDoNothing) {
    TempDir dir;
    const std::string path = dir / "piece.c00";
    CFile written;
    written.CreateNew(path, 0644);
    written.Write("data", 4);
    written.SyncData();
    // False tells the caller that nothing was waited for, so it may not count the range as
    // written.
    EXPECT_FALSE(written.WaitWriteBack(0, 4));
    written.Close();

    CFile reader;
    reader.OpenToRead(path);
    // The handle was opened for reading, so the system's refusal proves that the flush really was
    // asked for. The failure must also name the file.
    const auto refused = CatchFailure([&] { reader.SyncData(); });
    EXPECT_EQ(refused.m_strFileName, path);
    const auto refusedToo = CatchFailure([&] { reader.Flush(); });
    EXPECT_EQ(refusedToo.m_strFileName, path);

    CFile::SyncFolder(dir.path().string());
    CFile::SyncFolderOf(path);
    EXPECT_EQ(ReadFile(path), "data");
}

TEST(Win32Names, IdentityTellsNamesOfOneFileAndKindsApart) {
    TempDir dir;
    const std::string a = dir / "a.bin", b = dir / "b.bin", other = dir / "other.bin";
    WriteFile(a, "same");
    // The same content and size as a.bin, so that the two can be told apart by the system's file
    // identity alone.
    WriteFile(other, "same");
    ASSERT_TRUE(::CreateHardLinkW(Wide(b).c_str(), Wide(a).c_str(), nullptr));

    FileIdentity ofA, ofB, ofOther, ofDir;
    ASSERT_TRUE(CFile::GetIdentity(a, ofA, CFile::Links::follow));
    // A hard link is a full name of the file and not a link to follow, so dontFollow gives the
    // same identity as follow.
    ASSERT_TRUE(CFile::GetIdentity(b, ofB, CFile::Links::dontFollow));
    ASSERT_TRUE(CFile::GetIdentity(other, ofOther, CFile::Links::follow));
    ASSERT_TRUE(CFile::GetIdentity(dir.path().string(), ofDir, CFile::Links::follow));
    EXPECT_TRUE(ofA.SameFile(ofB));
    EXPECT_FALSE(ofA.SameFile(ofOther));
    EXPECT_EQ(ofA.kind, FileIdentity::regular);
    EXPECT_EQ(ofA.size, 4u);
    EXPECT_EQ(ofDir.kind, FileIdentity::directory);
    // The failed lookup is given ofA on purpose or not, the comparison below still needs a.bin's
    // identity in it, so a failure must leave it as it was.
    EXPECT_FALSE(CFile::GetIdentity(dir / "missing", ofA, CFile::Links::follow));

    CFile open;
    open.OpenToRead(b);
    // Here the identity is taken from the open file and not from a name, and must agree with the
    // one found by name.
    EXPECT_TRUE(open.Identity().SameFile(ofOther) == false && open.Identity().SameFile(ofA));
    CFile device;
    // A device can be opened this way, and its kind tells the caller what it got.
    device.OpenToRead("NUL");
    EXPECT_EQ(device.Identity().kind, FileIdentity::other);
    // A path without links comes back unchanged, and a missing one gives an empty string instead
    // of an exception.
    EXPECT_EQ(CFile::ResolveLinks(b), b);
    EXPECT_EQ(CFile::ResolveLinks(dir / "missing"), "");
}

TEST(Win32Names, TheSourceLockStopsASecondSplitButNoReader) {
    TempDir dir;
    const std::string path = dir / "source.bin";
    WriteFile(path, "0123456789");
    CFile first, second, reader;
    first.OpenToRead(path);
    second.OpenToRead(path);
    // Both files are already open, so the lock works between handles and does not rely on the open
    // being refused. Windows enforces byte-range locks on reads as well: an exclusive lock over
    // the content itself would make the reader's Read fail.
    ASSERT_TRUE(first.TryLock());
    EXPECT_FALSE(second.TryLock());
    reader.Open(path, CFile::kReadExistingMode);
    char bytes[10];
    EXPECT_EQ(reader.Read(bytes, 10), 10u);
    // Closing the file is what lets go of the lock; no separate unlock is called.
    first.Close();
    EXPECT_TRUE(second.TryLock());
}

// The outputs' lock: one holder at a time, and its file in the temporary folder goes with it.
TEST(Win32Names, TheNameLockHasOneHolderAndLeavesNoFile) {
    const std::string name = "name-lock-test.lock";
    wchar_t folder[MAX_PATH + 1] = {};
    ASSERT_NE(::GetTempPathW(MAX_PATH + 1, folder), 0u);
    // Must match where NameLock puts its file: the user's temporary folder, with "vorel-" before
    // the name.
    const std::filesystem::path file = std::filesystem::path(folder) / ("vorel-" + name);
    NameLock first, second;
    ASSERT_EQ(first.TryTake(name), NameLock::Outcome::taken);
    EXPECT_TRUE(std::filesystem::exists(file));
    EXPECT_EQ(second.TryTake(name), NameLock::Outcome::inUse);
    first.Release();
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(second.TryTake(name), NameLock::Outcome::taken);
    second.Release();
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(Win32Names, RemoveAndRenameTakeReadOnlyNamesAndLeaveOtherNamesAsTheyWere) {
    TempDir dir;
    const std::string piece = dir / "x.c00", keep = dir / "keep.bin", script = dir / "x.bat";
    WriteFile(piece, "piece");
    ASSERT_TRUE(::CreateHardLinkW(Wide(keep).c_str(), Wide(piece).c_str(), nullptr));
    // On Windows the attributes belong to the file and not to the name, so setting the bit through
    // x.c00 makes keep.bin read-only too.
    ASSERT_TRUE(SetAttributes(piece, FILE_ATTRIBUTE_READONLY));

    // Removal has to get past the read-only bit, yet keep.bin must still have it afterwards.
    // Clearing the bit for the delete without restoring it would fail the check below.
    EXPECT_TRUE(CFile::Remove(piece));
    EXPECT_EQ(AttributesOf(piece), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(ReadFile(keep), "piece");
    EXPECT_EQ(AttributesOf(keep) & FILE_ATTRIBUTE_READONLY, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
    // A name that is already gone gives false, while a folder is an error that is thrown.
    EXPECT_FALSE(CFile::Remove(piece));
    EXPECT_EQ(CatchFailure([&] { CFile::Remove(dir.path().string()); }).m_lOsError, EISDIR);

    WriteFile(script, "old script");
    ASSERT_TRUE(SetAttributes(script, FILE_ATTRIBUTE_READONLY));
    const std::string fresh = dir / ".x.bat.abcdef";
    WriteFile(fresh, "new script");
    // The new content is complete under its own name before it takes the script's place, and the
    // old script's read-only bit must not stop the replacement.
    CFile::Rename(fresh, script);
    EXPECT_EQ(ReadFile(script), "new script");
    EXPECT_EQ(AttributesOf(fresh), INVALID_FILE_ATTRIBUTES);
    const auto failure = CatchFailure([&] { CFile::Rename(dir / "missing", script); });
    // The failure names the destination even though the source is what is missing, and the
    // destination keeps its content.
    EXPECT_EQ(failure.m_strFileName, script);
    EXPECT_EQ(ReadFile(script), "new script");
}

TEST(Win32DiskSpace, TellsTheFreeRoomAndWhatARemovalGivesBack) {
    TempDir dir;
    const auto space = GetDiskSpace(dir.path().string());
    ASSERT_TRUE(space.has_value());
    EXPECT_GT(space->freeBytes, 0u);
    EXPECT_GT(space->blockSize, 0u);

    const std::string alone = dir / "alone.c00", linked = dir / "linked.c00";
    WriteFile(alone, std::string(10'000, 'a'));
    WriteFile(linked, std::string(10'000, 'b'));
    ASSERT_TRUE(::CreateHardLinkW(Wide(dir / "other.bin").c_str(), Wide(linked).c_str(), nullptr));
    // The room is counted in whole blocks: with blocks of 4,096 bytes, 10,000 bytes take three of
    // them and free 12,288.
    const std::uint64_t freed = RoomFreedByRemoving(alone);
    EXPECT_GE(freed, 10'000u);
    EXPECT_EQ(freed % space->blockSize, 0u);
    EXPECT_EQ(RoomFreedByRemoving(linked), 0u);  // the other name keeps the blocks
    EXPECT_EQ(RoomFreedByRemoving(dir / "missing"), 0u);
}

TEST(Win32Status, ReadsTheAttributeByteAndTheTimesAsTheSystemKeepsThem) {
    TempDir dir;
    const std::string path = dir / "f.zip";
    WriteFile(path, "12345");
    // Ticks are given as created, accessed, written. The nanoseconds are multiples of 100, so they
    // survive the conversion exactly: 500 become 5 ticks.
    const Ticks times{0, TicksFor(1'100'000'000, 500), TicksFor(1'000'000'000, 123'456'700)};
    ASSERT_TRUE(SetTimes(path, times));
    ASSERT_TRUE(SetAttributes(path, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_ARCHIVE));

    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(path, status));
    EXPECT_EQ(status.m_size, 5u);
    EXPECT_EQ(status.m_attribute, CFile::readOnly | CFile::archive);
    EXPECT_EQ(status.m_mtime, (FileTime{1'000'000'000, 123'456'700, true}));
    EXPECT_EQ(status.m_atime, (FileTime{1'100'000'000, 500, true}));
    EXPECT_TRUE(status.m_ctime.known);
    EXPECT_EQ(status.m_szFullName, path);

    // A relative name is given its full name with the system's separators.
    ASSERT_TRUE(::SetCurrentDirectoryW(Wide(dir.path().string()).c_str()));
    // The current folder is moved away again after this, since Windows does not remove a folder
    // that is a process's current one.
    ASSERT_TRUE(CFile::GetStatus("./f.zip", status));
    EXPECT_EQ(status.m_szFullName, path);
    ::SetCurrentDirectoryW(L"C:\\");
}

TEST(Win32Status, SetStatusGivesTheAttributeByteAndTheThreeTimes) {
    TempDir dir;
    const std::string source = dir / "source.zip", piece = dir / "source.c01";
    WriteFile(source, "s");
    WriteFile(piece, "p");
    // Found out before the status is applied, as the creation time is compared further down just
    // where the system lets it be set.
    const bool creationKept = CreationTimeCanBeSet(piece);
    // Three different times, so that two of them swapped on the way would be noticed.
    ASSERT_TRUE(SetTimes(source, {TicksFor(900'000'000, 0), TicksFor(1'100'000'000, 0),
                                  TicksFor(1'000'000'000, 7'000'000)}));
    ASSERT_TRUE(SetAttributes(source, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));

    CFileStatus status;
    ASSERT_TRUE(CFile::GetStatus(source, status));
    EXPECT_EQ(status.m_attribute, CFile::readOnly | CFile::hidden | CFile::archive);
    CFile::SetStatus(piece, status);
    // Compares the raw attributes of both files, which also catches a bit that CFile's own flags
    // do not show.
    EXPECT_EQ(AttributesOf(piece), AttributesOf(source));
    const Ticks got = TimesOf(piece), wanted = TimesOf(source);
    EXPECT_EQ(got.written, wanted.written);
    EXPECT_EQ(got.accessed, wanted.accessed);
    if (creationKept) {
        EXPECT_EQ(got.created, wanted.created);
    }

    // The read-only bit alone, the rest as it was; a normal status takes every bit away.
    CFile::SetReadOnly(piece, false);
    EXPECT_EQ(AttributesOf(piece), static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    CFile::SetReadOnly(piece, true);
    EXPECT_EQ(AttributesOf(piece),
              static_cast<DWORD>(FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    status.m_attribute = CFile::normal;
    CFile::SetStatus(piece, status);
    // Wine marks every regular file for archiving; Windows leaves it plain.
    EXPECT_EQ(AttributesOf(piece) & ~static_cast<DWORD>(FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NORMAL), 0u);
    // The status still carries the source's times, so applying it again with other attributes must
    // give the same written time.
    EXPECT_EQ(TimesOf(piece).written, wanted.written);

    EXPECT_NO_THROW(CFile::SetReadOnly(dir / "missing", true));
    EXPECT_EQ(AttributesOf(dir / "missing"), INVALID_FILE_ATTRIBUTES);
    // SetReadOnly above passes over a missing file, but SetStatus reports it.
    const auto failure = CatchFailure([&] { CFile::SetStatus(dir / "missing", status); });
    EXPECT_EQ(failure.m_cause, CFileException::fileNotFound);
}

}  // namespace
}  // namespace vorel
