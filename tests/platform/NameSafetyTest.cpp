// The file operations that never write through a name: exclusive creation, opening without
// waiting, the identity of a name and of an open file, the source lock, removing and renaming
// names, and a file that replaces another only once it is complete.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "fixtures/CatchFailure.h"
#include "fixtures/FaultInjection.h"
#include "fixtures/TempDir.h"
#include "platform/File.h"
#include "platform/ReplacingFile.h"

namespace vorel {
namespace {

using testing::CatchFailure;
using testing::Names;
using testing::ModeOf;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;
namespace fs = std::filesystem;

// Whatever already has the name, CreateNew refuses it and leaves it, and what it points at, alone.
TEST(CreateNew, MakesOnlyNewFilesAndNeverFollowsALink) {
    // Each row puts a different kind of thing under the name "out" before CreateNew is asked for
    // it.
    const struct {
        const char* name;
        std::function<void(const fs::path& dir)> make;  // lays out "out" (and "elsewhere")
    } taken[] = {
        {"a file", [](const fs::path& d) { WriteFile((d / "out").string(), "old"); }},
        {"a link to a file", [](const fs::path& d) { WriteFile((d / "elsewhere").string(), "old");
                                                     fs::create_symlink(d / "elsewhere", d / "out"); }},
        {"a dangling link", [](const fs::path& d) { fs::create_symlink(d / "elsewhere", d / "out"); }},
        {"a FIFO", [](const fs::path& d) { ::mkfifo((d / "out").c_str(), 0644); }},
        {"a directory", [](const fs::path& d) { fs::create_directory(d / "out"); }},
    };
    for (const auto& c : taken) {
        SCOPED_TRACE(c.name);
        // A new folder for each row, so nothing laid out for one is there for the next.
        TempDir dir;
        c.make(dir.path());
        // Taken after the layout, so that the comparison below shows any name the refused call
        // added.
        const auto before = Names(dir.path());
        CFile file;
        const auto failure = CatchFailure([&] { file.CreateNew(dir / "out", 0644); });
        // Exclusive creation gives the same error for whatever holds the name, links included,
        // since the last part of the path is not followed.
        EXPECT_EQ(failure.m_lOsError, EEXIST);
        EXPECT_EQ(failure.m_strFileName, dir / "out");
        EXPECT_FALSE(file.IsOpen());
        EXPECT_EQ(Names(dir.path()), before) << "a dangling link's target was created";
        // True only for the row with a link to a file; in the dangling row "elsewhere" must still
        // not exist.
        if (fs::exists(dir.path() / "elsewhere")) {
            EXPECT_EQ(ReadFile(dir / "elsewhere"), "old");
        }
    }

    TempDir dir;
    // The umask belongs to the whole process and is put back below. With 022 the requested 0640
    // comes through unchanged, as neither of its bits for group or others is a write bit; a umask
    // of 077 would have left 0600.
    const mode_t mask = ::umask(022);
    CFile file;
    file.CreateNew(dir / "new", 0640);
    file.Write("abc", 3);
    file.Close();
    ::umask(mask);
    EXPECT_EQ(ReadFile(dir / "new"), "abc");
    EXPECT_EQ(ModeOf(dir.path() / "new"), 0640u);
}

TEST(OpenToRead, OpensAFifoAtOnceAndTellsWhatEachThingIs) {
    TempDir dir;
    WriteFile(dir / "file", "12345");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0644), 0);  // no writer: a plain open would wait
    fs::create_directory(dir.path() / "folder");
    // The file under /proc counts as regular by its type, yet its contents are made up by the
    // kernel as it is read, which is what the separate generated flag tells.
    const struct {
        std::string path;
        FileIdentity::Kind kind;
        bool generated;
    } cases[] = {
        {dir / "file", FileIdentity::regular, false},
        {dir / "fifo", FileIdentity::other, false},
        {dir / "folder", FileIdentity::directory, false},
        {"/dev/null", FileIdentity::other, false},
        {"/proc/self/status", FileIdentity::regular, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        CFile file;
        file.OpenToRead(c.path);
        // Asked of the open file, not of its name, so the answer is about what was actually
        // opened.
        const FileIdentity identity = file.Identity();
        EXPECT_EQ(identity.kind, c.kind);
        EXPECT_EQ(identity.generated, c.generated);
    }
    CFile file;
    // A missing file is an exception here, whereas GetIdentity reports a missing name by returning
    // false.
    EXPECT_THROW(file.OpenToRead(dir / "missing"), CFileException);
    EXPECT_FALSE(fs::exists(dir.path() / "missing")) << "nothing is created";
}

TEST(Identity, TellsNamesOfOneFileFromTwoFiles) {
    TempDir dir;
    WriteFile(dir / "a", "same");
    // Same contents and same size as "a", so only the identity can tell the two apart.
    WriteFile(dir / "b", "same");
    fs::create_hard_link(dir.path() / "a", dir.path() / "hard");
    fs::create_symlink(dir.path() / "a", dir.path() / "soft");
    // "gone" is never made, so following this link finds nothing.
    fs::create_symlink(dir.path() / "gone", dir.path() / "dangling");

    FileIdentity a, b, hard, softFollowed, softItself, dangling;
    ASSERT_TRUE(CFile::GetIdentity(dir / "a", a, CFile::Links::dontFollow));
    ASSERT_TRUE(CFile::GetIdentity(dir / "b", b, CFile::Links::dontFollow));
    ASSERT_TRUE(CFile::GetIdentity(dir / "hard", hard, CFile::Links::dontFollow));
    ASSERT_TRUE(CFile::GetIdentity(dir / "soft", softFollowed, CFile::Links::follow));
    ASSERT_TRUE(CFile::GetIdentity(dir / "soft", softItself, CFile::Links::dontFollow));
    // Following fails with a return value and no exception; the next line finds the link itself
    // under the same name.
    EXPECT_FALSE(CFile::GetIdentity(dir / "dangling", dangling, CFile::Links::follow));
    ASSERT_TRUE(CFile::GetIdentity(dir / "dangling", dangling, CFile::Links::dontFollow));

    EXPECT_TRUE(a.SameFile(hard));
    EXPECT_TRUE(a.SameFile(softFollowed));
    EXPECT_FALSE(a.SameFile(b));
    // A link looked at without following is a file of its own, different from the one it points
    // at.
    EXPECT_FALSE(a.SameFile(softItself));
    EXPECT_EQ(softItself.kind, FileIdentity::symbolicLink);
    EXPECT_EQ(dangling.kind, FileIdentity::symbolicLink);

    CFile open;
    // OpenToRead follows the link, so the open file has the identity of "a".
    open.OpenToRead(dir / "soft");
    const FileIdentity opened = open.Identity();
    EXPECT_TRUE(opened.SameFile(a));
    EXPECT_EQ(opened.size, 4u);
    EXPECT_EQ(opened.modified, a.modified);
    // Making a hard link moves the change time of its file. This holds because "hard" was made
    // before the identity of "a" was taken.
    EXPECT_EQ(opened.changed, a.changed);
}

TEST(TryLock, OneHolderAtATimeUntilItCloses) {
    TempDir dir;
    WriteFile(dir / "source", "data");
    CFile first, second;
    first.OpenToRead(dir / "source");
    // A second open of the same file, not a copy of the first, so the two compete for the lock.
    second.OpenToRead(dir / "source");
    EXPECT_TRUE(first.TryLock());
    EXPECT_FALSE(second.TryLock()) << "each open file is its own holder, in one process too";
    // Closing is what gives the lock up; there is no separate unlock.
    first.Close();
    EXPECT_TRUE(second.TryLock());

    fault::Scope seam;
    // From here the injected error stands in for the answer of the lock call. The second file
    // still holds the lock, so the true below can come only from ENOLCK being let through.
    fault::Install({.op = fault::Op::Lock, .error = ENOLCK});
    CFile third;
    third.OpenToRead(dir / "source");
    EXPECT_TRUE(third.TryLock()) << "a file system without locks splits as before";
    // Only a missing lock service is forgiven; another error is thrown and not taken for a lock
    // held elsewhere.
    fault::Install({.op = fault::Op::Lock, .error = EIO});
    EXPECT_THROW(third.TryLock(), CFileException);
}

TEST(RemoveAndRename, ActOnTheNameNeverOnWhatALinkPointsAt) {
    TempDir dir;
    WriteFile(dir / "target", "kept");
    fs::create_symlink(dir.path() / "target", dir.path() / "link");
    EXPECT_TRUE(CFile::Remove(dir / "link"));
    // An absent name is an ordinary answer, false, and not an error.
    EXPECT_FALSE(CFile::Remove(dir / "link")) << "no such name any more";
    EXPECT_EQ(ReadFile(dir / "target"), "kept");

    fs::create_symlink(dir.path() / "target", dir.path() / "link");
    WriteFile(dir / "new", "new");
    // The rename replaces the link itself. Had it gone through the link, "target" would now hold
    // "new".
    CFile::Rename(dir / "new", dir / "link");
    EXPECT_FALSE(fs::is_symlink(dir.path() / "link"));
    EXPECT_EQ(ReadFile(dir / "link"), "new");
    EXPECT_EQ(ReadFile(dir / "target"), "kept");

    fault::Scope seam;
    // A name that exists but cannot be removed must throw, so that it is not mistaken for the
    // false of a missing name.
    fault::Install({.op = fault::Op::Unlink, .error = EROFS, .pathContains = "target"});
    try {
        CFile::Remove(dir / "target");
        ADD_FAILURE() << "the injected failure was not reported";
    } catch (const CFileException& failure) {
        EXPECT_EQ(failure.m_lOsError, EROFS);
        EXPECT_EQ(failure.m_strFileName, dir / "target");
    }
}

TEST(SetStatusOfAnOpenFile, AppliesTimesAndTheReadOnlyBitWithoutAName) {
    TempDir dir;
    CFile file;
    file.CreateNew(dir / "piece", 0644);
    file.Write("x", 1);
    fs::rename(dir.path() / "piece", dir.path() / "moved");  // the name is gone: only the file counts
    CFileStatus status;
    // The first two numbers are seconds and nanoseconds, as the stat below reads them back; the 5
    // shows that the fraction of a second is kept too.
    status.m_mtime = {1'200'000'000, 5, true};
    status.m_atime = {1'100'000'000, 0, true};
    status.m_attribute = CFile::readOnly;
    // Set after the write and before Close, while the file can still be reached without its name.
    file.SetStatus(status);
    file.Close();
    struct stat info {};
    ASSERT_EQ(::stat((dir / "moved").c_str(), &info), 0);
    EXPECT_EQ(info.st_mtim.tv_sec, 1'200'000'000);
    EXPECT_EQ(info.st_mtim.tv_nsec, 5);
    // 0222 is the write bit of owner, group and others. The file was made with 0644, so the
    // owner's bit had to be cleared.
    EXPECT_EQ(info.st_mode & 0222, 0u);
}

TEST(ReplacingFile, TargetHoldsTheOldBytesUntilCommitAndNoTemporaryIsLeft) {
    TempDir dir;
    const std::string target = dir / "dvs.x";
    WriteFile(target, "old text");
    WriteFile(dir / "elsewhere", "kept");
    {
        ReplacingFile file(target, 0444);
        // The new file has to be on the same file system as its target, because a rename cannot
        // cross from one to another.
        EXPECT_EQ(fs::path(file.TemporaryName()).parent_path(), dir.path()) << "beside its target";
        file.Write("new", 3);
        EXPECT_EQ(ReadFile(target), "old text");
        // Only now does the target's name pass to the new file; leaving the block without this
        // drops what was written.
        file.Commit();
    }
    EXPECT_EQ(ReadFile(target), "new");
    EXPECT_EQ(ModeOf(target) & 0222, 0u);

    {
        // The target is read-only since the commit above, which does not hinder a replacement: a
        // rename needs write access to the folder, not to the file.
        ReplacingFile abandoned(target, 0644);
        abandoned.Write("never", 5);
    }
    EXPECT_EQ(ReadFile(target), "new");

    fault::Scope seam;
    // The temporary name has the target's name in it, so this filter catches writes to the
    // temporary file.
    fault::Install({.op = fault::Op::Write, .error = ENOSPC, .pathContains = "dvs.x"});
    try {
        ReplacingFile file(target, 0644);
        file.Write("full", 4);
        ADD_FAILURE() << "the full disk was not reported";
    } catch (const CFileException& failure) {
        EXPECT_EQ(failure.m_cause, CFileException::diskFull);
        // The write fails on the temporary file, so its name has to be exchanged for the target's
        // in the report.
        EXPECT_EQ(failure.m_strFileName, target) << "named after the file the user knows";
    }
    EXPECT_EQ(ReadFile(target), "new");
    // Covers all three uses above: the committed, the abandoned and the failed file leave no
    // temporary name behind.
    EXPECT_EQ(Names(dir.path()), (std::set<std::string>{"dvs.x", "elsewhere"}));
}

TEST(ReplacingFile, TemporaryNamesStayWithinTheNameLimit) {
    // With ".bat" this is 254 bytes, valid as a name by itself, but too long once the dots and the
    // six characters are added.
    const std::string longName(250, 'n');
    EXPECT_EQ(TemporaryPrefixBeside("/some/dir/" + longName + ".bat"), "/some/dir/.vorel.");
    // A name may have 255 bytes: a dot, 243 + 4 for the name, another dot and six random
    // characters make exactly 255. With 244 it would be 256, so the fixed short prefix takes over.
    EXPECT_EQ(TemporaryPrefixBeside("/some/dir/" + std::string(243, 'n') + ".bat"),
              "/some/dir/." + std::string(243, 'n') + ".bat.") << "the longest name that fits with its six";
    EXPECT_EQ(TemporaryPrefixBeside("/some/dir/" + std::string(244, 'n') + ".bat"), "/some/dir/.vorel.");
    EXPECT_EQ(TemporaryPrefixBeside("/some/dir/x.bat"), "/some/dir/.x.bat.");
    // A target without a folder gets a prefix without one, so the temporary file is still beside
    // it.
    EXPECT_EQ(TemporaryPrefixBeside("x.bat"), ".x.bat.");
}

// Fresh names for one prefix, each created anew beside the ones before it, with the bits asked
// for less the umask, as CreateNew gives them.
TEST(CreateUnique, MakesAFreshNameWithTheBitsCreateNewGives) {
    TempDir dir;
    // The mode is the permissions less the umask: 0666 under 027 gives 0640, and 0644 under 077
    // gives 0600. The row with umask 0 shows that the bits are also widened past the owner. In the
    // last row the file is read-only by its bits, yet the open file can still be written.
    const struct {
        mode_t umask;
        std::uint32_t permissions;
        mode_t mode;
    } cases[] = {{022, 0644, 0644}, {027, 0666, 0640}, {077, 0644, 0600}, {0, 0666, 0666},
                 {022, 0600, 0600}, {022, 0400, 0400}};
    std::set<std::string> made;
    for (const auto& c : cases) {
        // Changed around the creation only, since that is the one step that depends on it.
        const mode_t before = ::umask(c.umask);
        CFile file;
        const std::string name = file.CreateUnique(dir / ".x.bat.", c.permissions);
        ::umask(before);
        file.Write("abc", 3);
        file.Close();
        SCOPED_TRACE(name);
        EXPECT_TRUE(name.starts_with(dir / ".x.bat.")) << name;
        // The prefix is followed by exactly six characters, the number the length limit of
        // TemporaryPrefixBeside counts on.
        EXPECT_EQ(name.size(), (dir / ".x.bat.").size() + 6);
        EXPECT_TRUE(made.insert(name).second) << "a name given twice";
        EXPECT_EQ(ReadFile(name), "abc");
        EXPECT_EQ(ModeOf(name), c.mode) << std::oct << c.umask << " " << c.permissions;
    }
}

TEST(CreateUnique, AFailureNamesThePrefixAndLeavesNothing) {
    TempDir dir;
    CFile file;
    const auto missingFolder = CatchFailure([&] { file.CreateUnique(dir / "missing/.x.bat.", 0644); });
    EXPECT_EQ(missingFolder.m_lOsError, ENOENT);
    // No file was made, so there is no finished name to report and the prefix stands for it.
    EXPECT_EQ(missingFolder.m_strFileName, dir / "missing/.x.bat.");
    fault::Scope faults;
    // The failed change of its bits does not go unnoticed.
    fault::Install({.op = fault::Op::Chmod, .error = EPERM});
    // The bits are changed after the file exists, so this failure has to close the file and remove
    // its name again, as the next two lines check.
    EXPECT_EQ(CatchFailure([&] { file.CreateUnique(dir / ".x.bat.", 0644); }).m_lOsError, EPERM);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_TRUE(Names(dir.path()).empty());

    // A file system with no change of bits at all (FUSE FAT) keeps the file with the bits it has.
    fault::Install({.op = fault::Op::Chmod, .error = ENOSYS});
    const std::string made = file.CreateUnique(dir / ".x.bat.", 0644);
    EXPECT_TRUE(file.IsOpen());
    // Exactly one name, the returned one: the file was kept and not made a second time.
    EXPECT_EQ(Names(dir.path()), std::set<std::string>{std::filesystem::path(made).filename().string()});
}

}  // namespace
}  // namespace vorel
