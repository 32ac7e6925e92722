#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <set>
#include <optional>
#include <ostream>
#include <string>

#include "fixtures/TempDir.h"
#include "fixtures/FaultInjection.h"
#include "platform/File.h"
#include "platform/Runtime.h"
#include "settings/DivSizeFile.h"
#include "split/Limits.h"

namespace vorel {
namespace {

namespace fs = std::filesystem;
using testing::Contents;
using testing::ReadFile;
using testing::TempDir;
using testing::WriteFile;

const std::string kDefaultFile = "[ DivSize ] =\r\n1457664\r\n";
constexpr auto kWriteBits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;

fs::perms Mode(const std::string& path) { return fs::status(path).permissions(); }
bool IsReadOnly(const std::string& path) { return (Mode(path) & kWriteBits) == fs::perms::none; }
void MakeReadOnly(const std::string& path) {
    fs::permissions(path, kWriteBits, fs::perm_options::remove);
}

// A start directory holding the settings file, and another directory that is current when the
// operation starts, so that every case also shows that the start directory is made current.
class DivSizeFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedCwd = fs::current_path();
        fs::current_path(elsewhere.path());
        place.startDir = startDir.path().string();
    }
    void TearDown() override { fs::current_path(m_savedCwd); }

    std::string SettingsPath() const { return startDir / "dvs.x"; }

    // Saves 730112, then a save of 5000 that fails on a full disk.
    void SaveThenFailASaveOnAFullDisk() {
        divSize = 730'112;
        SaveDivSize(divSize, place);
        fault::Scope faults;
        fault::Install({.op = fault::Op::Write, .error = ENOSPC, .pathContains = "dvs.x"});
        divSize = 5000;
        EXPECT_THROW(SaveDivSize(divSize, place), CFileException);
    }

    TempDir startDir;
    TempDir elsewhere;
    SettingsPlace place;
    std::int64_t divSize = kDefaultDivSize;

private:
    fs::path m_savedCwd;
};

struct LoadCase {
    const char* name;
    std::optional<std::string> content;  // nullopt: no file
    bool readOnly;
    std::int64_t divSize;
    bool rewritten;  // true: the default file is written; false: the file is left as it was
};

const LoadCase kLoadCases[] = {
    {"Missing", std::nullopt, false, 1'457'664, true},
    {"Empty", "", false, 1'457'664, true},
    {"EmptyReadOnly", "", true, 1'457'664, true},
    {"Preset720KBUntouched", "[ DivSize ] =\r\n730112\r\n", false, 730'112, false},
    {"SavedReadOnlyUntouched", "[ DivSize ] =\r\n730112\r\n", true, 730'112, false},
    {"AnyFirstLine", "whatever\tthe user wrote =?\r\n5000\r\n", false, 5000, false},
    {"EmptyFirstLine", "\r\n5000\r\n", false, 5000, false},
    {"BlanksBeforeAndLettersAfter", "[ DivSize ] =\r\n  42kB\r\n", false, 42, false},
    {"LinesAfterTheNumberIgnored", "[ DivSize ] =\r\n5000\r\n77\r\nrest", false, 5000, false},
    {"LargestOldSize", "[ DivSize ] =\r\n2147483647\r\n", false, 2'147'483'647, false},
    {"BeyondInt", "[ DivSize ] =\r\n2147483648\r\n", false, 2'147'483'648, false},
    {"BeyondUnsignedInt", "[ DivSize ] =\r\n4294967296\r\n", false, 4'294'967'296, false},
    {"LargestSize", "[ DivSize ] =\r\n9223372036854775807\r\n", false, INT64_MAX, false},
    // Damaged numbers give the default and the file stays as it is.
    {"NoSecondLineEnd", "[ DivSize ] =\r\n5000", false, 1'457'664, false},
    {"NoLineEndAtAll", "5000", false, 1'457'664, false},
    {"LoneLineFeeds", "[ DivSize ] =\n5000\n", false, 1'457'664, false},
    {"LeadingZeroByte", std::string("\0[ DivSize ] =\r\n5000\r\n", 23), false, 1'457'664, false},
    {"ZeroByteCutsTheNumberLine", std::string("[ DivSize ] =\r\n50\0" "00\r\n", 23), false,
     1'457'664, false},
    {"NoDigits", "[ DivSize ] =\r\nkB\r\n", false, 1'457'664, false},
    {"Zero", "[ DivSize ] =\r\n0\r\n", false, 1'457'664, false},
    {"Negative", "[ DivSize ] =\r\n-5000\r\n", false, 1'457'664, false},
    {"JustBeyondInt64", "[ DivSize ] =\r\n9223372036854775808\r\n", false, 1'457'664, false},
    {"BeyondUnsignedInt64", "[ DivSize ] =\r\n18446744073709551617\r\n", false, 1'457'664, false},
    {"FarBeyondInt64", "[ DivSize ] =\r\n99999999999999999999999\r\n", false, 1'457'664, false},
    {"BelowIntMin", "[ DivSize ] =\r\n-2147483649\r\n", false, 1'457'664, false},
    // Longer than a settings file can be: damaged, whatever it begins with.
    {"LongerThanFourKiB", "[ DivSize ] =\r\n5000\r\n" + std::string(4096, ' '), false, 1'457'664, false},
    {"FourKiBExactly", "[ DivSize ] =\r\n5000\r\n" + std::string(4096 - 21, ' '), false, 5000, false},
};

void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

class LoadDivSizeTest : public DivSizeFileTest, public ::testing::WithParamInterface<LoadCase> {
protected:
    // Lays out the case's settings file and returns its mode (none without a file); the size
    // held before the read is one that no file gives.
    fs::perms LayOut(const LoadCase& c) {
        const std::string path = SettingsPath();
        if (c.content) {
            WriteFile(path, *c.content);
            if (c.readOnly) MakeReadOnly(path);
        }
        divSize = 12345;
        return c.content ? Mode(path) : fs::perms::none;
    }
};

TEST_P(LoadDivSizeTest, ReadsOrWritesTheDefault) {
    const LoadCase& c = GetParam();
    const std::string path = SettingsPath();
    const auto modeBefore = LayOut(c);

    divSize = LoadDivSize(place);

    EXPECT_EQ(divSize, c.divSize);
    ASSERT_TRUE(fs::exists(path));
    if (c.rewritten) {
        EXPECT_EQ(ReadFile(path), kDefaultFile);
        EXPECT_TRUE(IsReadOnly(path));
    } else {
        EXPECT_EQ(ReadFile(path), *c.content);
        EXPECT_EQ(Mode(path), modeBefore);
    }
    EXPECT_EQ(fs::current_path(), startDir.path());
}

// The terminal's read: the same size from every file, and nothing written, not even the default.
TEST_P(LoadDivSizeTest, ReadTakesTheSameSizeAndWritesNothing) {
    const LoadCase& c = GetParam();
    const std::string path = SettingsPath();
    const auto modeBefore = LayOut(c);

    const std::optional<std::int64_t> read = ReadDivSize(place);

    EXPECT_EQ(read.value_or(kDefaultDivSize), c.divSize);
    EXPECT_EQ(read.has_value(), !c.rewritten);
    EXPECT_EQ(fs::exists(path), c.content.has_value());
    if (c.content) {
        EXPECT_EQ(ReadFile(path), *c.content);
        EXPECT_EQ(Mode(path), modeBefore);
    }
    EXPECT_EQ(Contents(startDir.path()).size(), c.content ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadDivSizeTest, ::testing::ValuesIn(kLoadCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct SaveCase {
    const char* name;
    std::optional<std::string> content;  // the file before the save; nullopt: none
    bool readOnly;
    std::int64_t divSize;
    std::string expected;
};

const SaveCase kSaveCases[] = {
    {"NoFileYet", std::nullopt, false, 5000, "[ DivSize ] =\r\n5000\r\n"},
    {"LongerFileTruncated", "[ DivSize ] =\r\n226250752\r\nand a comment\r\n", false, 5000,
     "[ DivSize ] =\r\n5000\r\n"},
    {"ReadOnlyFileRewritten", "[ DivSize ] =\r\n730112\r\n", true, 1'250'304,
     "[ DivSize ] =\r\n1250304\r\n"},
    {"UnchangedValueStillWritten", "[ DivSize ] =\r\n  42kB\r\n", false, 42,
     "[ DivSize ] =\r\n42\r\n"},
    {"LargestOldSize", std::nullopt, false, 2'147'483'647, "[ DivSize ] =\r\n2147483647\r\n"},
    {"BeyondInt", std::nullopt, false, 2'147'483'648, "[ DivSize ] =\r\n2147483648\r\n"},
    {"Fat32", std::nullopt, false, 4'294'967'295, "[ DivSize ] =\r\n4294967295\r\n"},
    {"LargestSize", std::nullopt, false, INT64_MAX, "[ DivSize ] =\r\n9223372036854775807\r\n"},
};

void PrintTo(const SaveCase& c, std::ostream* os) { *os << c.name; }

class SaveDivSizeTest : public DivSizeFileTest, public ::testing::WithParamInterface<SaveCase> {};

TEST_P(SaveDivSizeTest, WritesTheWholeFileAndLeavesItReadOnly) {
    const SaveCase& c = GetParam();
    const std::string path = SettingsPath();
    if (c.content) {
        WriteFile(path, *c.content);
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        if (c.readOnly) MakeReadOnly(path);
    }
    divSize = c.divSize;

    SaveDivSize(divSize, place);

    EXPECT_EQ(ReadFile(path), c.expected);
    EXPECT_EQ(fs::file_size(path), 17 + std::to_string(c.divSize).size());
    EXPECT_TRUE(IsReadOnly(path));
    if (c.content) {
        // Only the write bits change: who may read stays as the user set it.
        EXPECT_EQ(Mode(path), fs::perms::owner_read | fs::perms::group_read);
    }
    EXPECT_EQ(fs::current_path(), startDir.path());
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveDivSizeTest, ::testing::ValuesIn(kSaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Started from the desktop, the settings folder is made when missing, private to the user, and
// the start directory gets nothing.
TEST_F(DivSizeFileTest, SettingsFolderIsCreatedAndTheStartDirectoryLeftAlone) {
    place.settingsDir = elsewhere / "config/vorel";

    divSize = LoadDivSize(place);

    EXPECT_EQ(divSize, 1'457'664);
    EXPECT_EQ(ReadFile(elsewhere / "config/vorel/dvs.x"), kDefaultFile);
    EXPECT_TRUE(IsReadOnly(elsewhere / "config/vorel/dvs.x"));
    EXPECT_EQ(Mode(elsewhere / "config/vorel"), fs::perms::owner_all);
    EXPECT_TRUE(fs::is_empty(startDir.path()));
    EXPECT_EQ(fs::current_path(), startDir.path()) << "the start directory is still made current";

    divSize = 730'112;
    SaveDivSize(divSize, place);
    divSize = 1;
    divSize = LoadDivSize(place);
    EXPECT_EQ(divSize, 730'112);
    EXPECT_TRUE(fs::is_empty(startDir.path()));
}

TEST(DesktopSettingsDir, FollowsXdgConfigHomeThenHome) {
    const struct {
        const char* xdgConfigHome;
        const char* home;
        const char* dir;
    } cases[] = {
        {"/cfg", "/home/aiko", "/cfg/vorel"},
        {"", "/home/aiko", "/home/aiko/.config/vorel"},
        {"relative/cfg", "/home/aiko", "/home/aiko/.config/vorel"},
        {"", "", ""},
        {"", "relative", ""},
        {"", "/", ""},
        {"", "//", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.xdgConfigHome) + " | " + c.home);
        EXPECT_EQ(DesktopSettingsDir(c.xdgConfigHome, c.home), c.dir);
    }
}

// Without a usable HOME, the account's home from the user database; never "/".
TEST(AccountHome, HomeThenTheAccountsOwnNeverTheRoot) {
    const passwd* account = ::getpwuid(::geteuid());
    ASSERT_NE(account, nullptr);
    const std::string own = account->pw_dir != nullptr && std::string(account->pw_dir) != "/" ? account->pw_dir : "";
    EXPECT_EQ(AccountHome("/home/aiko"), "/home/aiko");
    for (const char* unusable : {static_cast<const char*>(nullptr), "", "/", "relative"}) {
        SCOPED_TRACE(unusable == nullptr ? "HOME unset" : unusable);
        EXPECT_EQ(AccountHome(unusable), own);
        EXPECT_NE(DesktopSettingsDir("", AccountHome(unusable)).substr(0, 2), "//");
    }
}

TEST_F(DivSizeFileTest, SaveOf5000Is21Bytes) {
    divSize = 5000;
    SaveDivSize(divSize, place);
    EXPECT_EQ(fs::file_size(SettingsPath()), 21u);
}

TEST_F(DivSizeFileTest, SavedValueIsLoadedBack) {
    for (std::int64_t size : {std::int64_t{226'250'752}, std::int64_t{1} << 31,
                              std::int64_t{4'294'967'295}, std::int64_t{1} << 32, INT64_MAX}) {
        divSize = size;
        SaveDivSize(divSize, place);
        divSize = 1;
        divSize = LoadDivSize(place);
        EXPECT_EQ(divSize, size);
    }
}

// A start directory where the file can be neither opened nor created: the failure reaches the
// caller (who keeps the default and reports it) without any file being left behind.
TEST_F(DivSizeFileTest, UnopenableFileThrowsAndLeavesNothing) {
    fault::Scope faults;
    fault::Install({.op = fault::Op::Open, .error = EACCES, .pathContains = "dvs.x", .sticky = true});
    divSize = 5000;

    try {
        divSize = LoadDivSize(place);
        FAIL() << "LoadDivSize did not throw";
    } catch (const CFileException& failure) {
        EXPECT_EQ(failure.m_cause, CFileException::accessDenied);
        EXPECT_NE(failure.m_strFileName.find("dvs.x"), std::string::npos);
    }
    EXPECT_FALSE(fs::exists(SettingsPath()));
}

TEST_F(DivSizeFileTest, DirectoryInPlaceOfTheFileThrowsAndStays) {
    fs::create_directory(SettingsPath());
    divSize = 5000;
    EXPECT_THROW(LoadDivSize(place), CFileException);
    EXPECT_TRUE(fs::is_directory(SettingsPath()));
}

// A save that fails half-way is reported; a later save still succeeds on the damaged file.
TEST_F(DivSizeFileTest, FailedWriteThrowsAndNextSaveRepairs) {
    SaveThenFailASaveOnAFullDisk();
    SaveDivSize(divSize, place);
    EXPECT_EQ(ReadFile(SettingsPath()), "[ DivSize ] =\r\n5000\r\n");
    EXPECT_TRUE(IsReadOnly(SettingsPath()));
}

// A sparse file of 100 GiB is not read into memory: it is damaged, and stays as it is.
TEST_F(DivSizeFileTest, HugeFileIsDamagedAndNeverReadWhole) {
    WriteFile(SettingsPath(), "[ DivSize ] =\r\n5000\r\n");
    fs::resize_file(SettingsPath(), std::uintmax_t{100} << 30);
    divSize = 5000;
    divSize = LoadDivSize(place);
    EXPECT_EQ(divSize, kDefaultDivSize);
    EXPECT_EQ(fs::file_size(SettingsPath()), std::uintmax_t{100} << 30);
}

// Only a regular file is read or replaced: anything else of the name (or that its links lead
// to) is never opened for data, written or made read-only, and both operations report it.
TEST_F(DivSizeFileTest, SomethingElseThanAFileIsNeverWrittenOrChanged) {
    const fs::path outside = elsewhere.path() / "outside";
    const struct {
        const char* name;
        std::function<void(const fs::path& settings)> make;
        CFileException::Cause cause;
        int osError;
    } cases[] = {
        {"a FIFO", [](const fs::path& p) { ::mkfifo(p.c_str(), 0644); }, CFileException::invalidFile, EINVAL},
        {"a link to a FIFO", [&](const fs::path& p) { ::mkfifo(outside.c_str(), 0644); fs::create_symlink(outside, p); },
         CFileException::invalidFile, EINVAL},
        {"a link to a device", [&](const fs::path& p) {
             ASSERT_EQ(::mknod(outside.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << "needs root";
             fs::create_symlink(outside, p); },
         CFileException::invalidFile, EINVAL},
        {"a dangling link", [&](const fs::path& p) { fs::create_symlink(outside, p); },
         CFileException::invalidFile, EINVAL},
        {"a link to a folder", [&](const fs::path& p) { fs::create_directory(outside); fs::create_symlink(outside, p); },
         CFileException::accessDenied, EISDIR},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::error_code ignored;
        fs::remove_all(SettingsPath(), ignored);
        fs::remove_all(outside, ignored);
        c.make(SettingsPath());
        const auto before = fs::symlink_status(outside);
        const auto mode = fs::exists(before) ? fs::status(outside).permissions() : fs::perms::unknown;
        divSize = 5000;
        for (bool save : {false, true}) {
            SCOPED_TRACE(save ? "save" : "load");
            try {
                save ? SaveDivSize(divSize, place) : void(LoadDivSize(place));
                ADD_FAILURE() << "no failure reported";
            } catch (const CFileException& failure) {
                EXPECT_EQ(failure.m_cause, c.cause);
                EXPECT_EQ(failure.m_lOsError, c.osError);
                EXPECT_EQ(failure.m_strFileName, "dvs.x");
            }
        }
        EXPECT_EQ(fs::symlink_status(outside).type(), before.type());
        if (fs::exists(before)) {
            EXPECT_EQ(fs::status(outside).permissions(), mode) << "made read-only";
        }
        for (const auto& entry : fs::directory_iterator(startDir.path()))
            EXPECT_EQ(entry.path().filename(), "dvs.x") << "a temporary file was left";
    }
}

// A dvs.x that links to a regular file (kept with the user's other settings, say) has that
// file replaced; the link stays.
TEST_F(DivSizeFileTest, ALinkToAFileHasItsTargetReplaced) {
    const fs::path target = elsewhere.path() / "vorel-settings";
    WriteFile(target.string(), "[ DivSize ] =\r\n730112\r\n");
    fs::permissions(target, fs::perms(0640));
    fs::create_symlink(target, SettingsPath());
    divSize = LoadDivSize(place);
    EXPECT_EQ(divSize, 730'112);

    divSize = 5000;
    SaveDivSize(divSize, place);
    EXPECT_TRUE(fs::is_symlink(SettingsPath()));
    EXPECT_EQ(ReadFile(target.string()), "[ DivSize ] =\r\n5000\r\n");
    EXPECT_EQ(fs::status(target).permissions(), fs::perms(0440));
    std::size_t entries = 0;
    for (const auto& entry : fs::directory_iterator(elsewhere.path())) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1u) << "a temporary file was left beside the target";
}

// A link is followed only when it is the user's own and no one else can have put it in its
// place: in a folder others may write to that is not sticky, or when it is another user's, the
// link itself is replaced and what it points at is left alone. Another user's link is made by
// root (the owners are compared, whatever the permission bits let root do).
TEST_F(DivSizeFileTest, ALinkAnotherUserCouldHaveMadeIsReplacedItself) {
    constexpr uid_t kOther = 4242;
    const std::string old = "[ DivSize ] =\r\n730112\r\n", saved = "[ DivSize ] =\r\n5000\r\n";
    struct Case {
        const char* what;
        mode_t folderMode;
        bool othersLink;
        bool followed;
    } cases[] = {
        {"the user's own link in the user's folder", 0755, false, true},
        {"the user's own link in a sticky shared folder", 01777, false, true},
        {"the user's own link in a shared folder that is not sticky", 0777, false, false},
        {"another user's link in a sticky shared folder", 01777, true, false},
        {"another user's link in the user's folder", 0755, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.othersLink && ::geteuid() != 0) continue;  // only root makes another user's link
        for (const auto& entry : fs::directory_iterator(startDir.path())) fs::remove_all(entry.path());
        for (const auto& entry : fs::directory_iterator(elsewhere.path())) fs::remove_all(entry.path());
        const fs::path target = elsewhere.path() / "notes.txt";
        WriteFile(target.string(), old);
        fs::permissions(target, fs::perms(0640));
        fs::create_symlink(target, SettingsPath());
        if (c.othersLink) ASSERT_EQ(::lchown(SettingsPath().c_str(), kOther, kOther), 0);
        ASSERT_EQ(::chmod(startDir.path().c_str(), c.folderMode), 0);
        divSize = 5000;
        SaveDivSize(divSize, place);
        ASSERT_EQ(::chmod(startDir.path().c_str(), 0755), 0);
        if (c.followed) {
            EXPECT_TRUE(fs::is_symlink(SettingsPath()));
            EXPECT_EQ(ReadFile(target.string()), saved);
        } else {
            EXPECT_FALSE(fs::is_symlink(SettingsPath())) << "the link itself is replaced";
            EXPECT_EQ(ReadFile(SettingsPath()), saved);
            EXPECT_EQ(ReadFile(target.string()), old) << "what the link pointed at was written";
            EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
        }
    }
}

// A settings folder another user owns (a shared XDG_CONFIG_HOME where someone else made vorel/
// first) is never written to: the save fails naming it, and a start-up that finds no file there
// writes none.
TEST_F(DivSizeFileTest, ASettingsFolderOfAnotherUserIsNeverWrittenTo) {
    if (::geteuid() != 0) GTEST_SKIP() << "another user's folder is made by root";
    const fs::path folder = elsewhere.path() / "config" / "vorel";
    fs::create_directories(folder);
    ASSERT_EQ(::chown(folder.c_str(), 4242, 4242), 0);
    place.settingsDir = folder.string();
    try {
        SaveDivSize(5000, place);
        ADD_FAILURE() << "the save wrote into another user's folder";
    } catch (const CFileException& failure) {
        EXPECT_EQ(failure.m_strFileName, folder.string());
    }
    EXPECT_THROW(LoadDivSize(place), CFileException);
    EXPECT_TRUE(fs::is_empty(folder)) << "something was written there";

    ASSERT_EQ(::chown(folder.c_str(), ::geteuid(), ::getegid()), 0);
    SaveDivSize(5000, place);
    EXPECT_EQ(ReadFile((folder / "dvs.x").string()), "[ DivSize ] =\r\n5000\r\n");
}

// A save takes the old file's place in one step: a failed one keeps it as it was, and a reader
// never finds the file empty or cut short while another program saves.
TEST_F(DivSizeFileTest, ASaveIsAllOrNothingForReaders) {
    SaveThenFailASaveOnAFullDisk();
    EXPECT_EQ(ReadFile(SettingsPath()), "[ DivSize ] =\r\n730112\r\n");

    const std::set<std::string> whole = {"[ DivSize ] =\r\n730112\r\n", "[ DivSize ] =\r\n1250304\r\n"};
    const pid_t saver = ::fork();
    if (saver == 0) {
        // Saves one value after the other for a while, as settings dialogs of other windows would.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(700);
        for (int i = 0; std::chrono::steady_clock::now() < end; ++i) {
            divSize = i % 2 == 0 ? 1'250'304 : 730'112;
            try {
                SaveDivSize(divSize, place);
            } catch (...) {
                ::_exit(1);
            }
        }
        ::_exit(0);
    }
    int reads = 0;
    for (;;) {
        const std::string text = ReadFile(SettingsPath());
        ++reads;
        ASSERT_EQ(whole.count(text), 1u) << "a reader saw: " << text;
        int status = 0;
        if (::waitpid(saver, &status, WNOHANG) == saver) {
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
            break;
        }
    }
    EXPECT_GT(reads, 100);
}

}  // namespace
}  // namespace vorel
