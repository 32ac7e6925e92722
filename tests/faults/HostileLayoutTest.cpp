// What a careful user may have beside a source: links of both kinds to the source and out of
// its folder, dangling and chained links, old pieces hard-linked to each other or into a
// backup, FIFOs and devices in every role, a script of the user's own, outputs that collide
// within one run, a private source, damaged settings files, a standard output nobody reads.
// vorel-cli runs on each layout. Whatever happens, the sources and everything outside the
// source's folder stay as they were, nothing but the outputs of a split source changes, and a
// success restores its source: by the pieces its script names, and through Wine's command prompt.
#include <gtest/gtest.h>

#include <algorithm>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "faults/LayoutSupport.h"
#include "fixtures/WineCmd.h"
#include "split/SplitJob.h"

namespace vorel {
namespace {

using namespace vorel::testing;
namespace fs = std::filesystem;

// x.bin and y.bin: three pieces each at 1000 bytes.
const std::string kX = PatternBytes(3000, 61);
const std::string kY = PatternBytes(2500, 62);
const std::string kPrecious = "the user's precious text\n";

struct Places {
    fs::path work;     // the source's folder, where vorel-cli runs
    fs::path outside;  // a folder beside it
};

struct Layout {
    const char* name;
    std::function<void(const Places&)> make;
    std::vector<std::string> args;
    int exitStatus;
    std::vector<std::string> split;  // sources that must come out split
    // What standard error must hold (the CLI's line breaks), or be, for the layout.
    std::function<std::vector<std::string>(const Places&)> warnings = {};
    std::function<std::string(const Places&)> wholeError = {};
    std::vector<std::string> outsideChanged = {};  // names outside that may change
    std::function<void(const Places&, const ProcessResult&)> check = {};
    ProcessOptions how = {};
    bool stdinIsAWaitingPipe = false;  // standard input is a FIFO outside that a writer holds open
    std::string stdinFile = {};        // standard input is this file of the folder
};

void Link(const fs::path& target, const fs::path& name) { fs::create_symlink(target, name); }
void HardLink(const fs::path& target, const fs::path& name) { fs::create_hard_link(target, name); }
void Fifo(const fs::path& name) { ASSERT_EQ(::mkfifo(name.c_str(), 0644), 0); }
// A character device of our own that reads and writes like /dev/null.
void NullDevice(const fs::path& name) {
    ASSERT_EQ(::mknod(name.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0) << "mknod needs root";
}
void Socket(const fs::path& name) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    struct sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_LT(name.string().size(), sizeof address.sun_path);
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", name.c_str());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
}
void Write(const fs::path& path, const std::string& bytes, fs::perms mode = fs::perms(0644)) {
    WriteFile(path.string(), bytes);
    fs::permissions(path, mode);
}
void Sources(const Places& p) {
    Write(p.work / "x.bin", kX);
    Write(p.work / "y.bin", kY);
}

// The script an earlier split of x.bin into three pieces left.
std::string OurScriptForX() {
    std::string text = "@echo off\r\nREM // -------- \"x.bin\" ファイルを復元するためのバッチファイル\r\n\r\n"
                       "copy /b x.c00 x.bin\r\ncopy /b x.bin+x.c01\r\ncopy /b x.bin+x.c02\r\n\r\n"
                       "REM // -------- 終了\r\n";
    return *ToCodePage932(text);
}

// The warnings as the CLI shows them: one line naming the file; body's lines are joined.
std::string Warning(const std::string& name, const std::string& body) {
    std::string line = "vorel-cli: " + name + ": ";
    for (char c : body) line += c == '\n' ? ' ' : c;
    return line + "\n";
}
std::string IsTheSource(const fs::path& output) {
    return Warning("x.bin", "構成ファイルか復元用バッチファイルの名前が、このファイルそのものを指しています。\n(＜ " +
                                output.string() + " )\n分割すると元のファイルが壊れるため、分割できません。");
}
std::string NotRegularOutput(const fs::path& output) {
    return Warning("x.bin", "構成ファイルか復元用バッチファイルの名前に、通常のファイルではないもの (フォルダー、FIFO、デバイスなど) があります。\n(＜ " +
                                output.string() + " )\nこのファイルは分割できません。");
}
std::string Collides(const std::string& name, const fs::path& output) {
    return Warning(name, "構成ファイルか復元用バッチファイルの名前が、先に分割したファイルのものと重なります (大文字と小文字の違いだけのものも含みます)。\n(＜ " +
                             output.string() + " )\nこのファイルは分割できません。");
}
std::string NotRegularSource(const std::string& name) {
    return Warning(name, "通常のファイルではありません (FIFO、デバイス、ソケット、/proc のファイルなど)。\nこのファイルは分割できません。");
}
// What -n says of the question about x.bin, whose first existing output is first; notOurs, when
// given, is an output of the user's own that a yes would have replaced.
std::string Question(const fs::path& first, const fs::path& notOurs = {}) {
    return "vorel-cli: x.bin: not split: the existing pieces are kept (-n): " + first.string() +
           (notOurs.empty() ? "" : "; not written by Vorel: " + notOurs.string()) + "\n";
}
std::string SettingsFailure() { return FailureShown(CFileException::invalidFile, EINVAL, "dvs.x"); }

std::function<std::vector<std::string>(const Places&)> Shows(std::function<std::string(const Places&)> text) {
    return [text](const Places& p) { return std::vector<std::string>{text(p)}; };
}

std::vector<Layout> Layouts() {
    const std::vector<std::string> bothYes = {"-s", "1000", "-y", "x.bin", "y.bin"};
    const std::vector<std::string> bothNo = {"-s", "1000", "-n", "x.bin", "y.bin"};
    return {
        // Links to the source: its split would cut the source itself.
        {.name = "a piece that is a symbolic link to the source",
         .make = [](const Places& p) { Sources(p); Link("x.bin", p.work / "x.c00"); },
         .args = bothYes, .exitStatus = 1, .split = {"y.bin"},
         .warnings = Shows([](const Places& p) { return IsTheSource(p.work / "x.c00"); })},
        {.name = "a piece that is a hard link to the source",
         .make = [](const Places& p) { Sources(p); HardLink(p.work / "x.bin", p.work / "x.c02"); },
         .args = bothYes, .exitStatus = 1, .split = {"y.bin"},
         .warnings = Shows([](const Places& p) { return IsTheSource(p.work / "x.c02"); })},
        {.name = "a script that is a hard link to the source",
         .make = [](const Places& p) { Sources(p); HardLink(p.work / "x.bin", p.work / "x.bat"); },
         .args = bothNo, .exitStatus = 1, .split = {"y.bin"},
         .warnings = Shows([](const Places& p) { return IsTheSource(p.work / "x.bat"); })},
        {.name = "a piece that links to the source through a link outside",
         .make = [](const Places& p) { Sources(p); Link(p.work / "x.bin", p.outside / "to-x");
                                       Link(p.outside / "to-x", p.work / "x.c01"); },
         .args = bothYes, .exitStatus = 1, .split = {"y.bin"},
         .warnings = Shows([](const Places& p) { return IsTheSource(p.work / "x.c01"); })},
        // Links out of the folder: the link is replaced, what it points at is never touched.
        {.name = "a piece that links to a read-only file outside",
         .make = [](const Places& p) { Sources(p); Write(p.outside / "precious.txt", kPrecious, fs::perms(0444));
                                       Link(p.outside / "precious.txt", p.work / "x.c00"); },
         .args = bothYes, .exitStatus = 0, .split = {"x.bin", "y.bin"}},
        {.name = "a dangling piece link into the outside folder",
         .make = [](const Places& p) { Sources(p); Link(p.outside / "new", p.work / "x.c01"); },
         .args = bothYes, .exitStatus = 0, .split = {"x.bin", "y.bin"}},
        {.name = "a chain of links from a piece to a file outside",
         .make = [](const Places& p) { Sources(p); Write(p.outside / "precious.txt", kPrecious);
                                       Link(p.outside / "precious.txt", p.outside / "second");
                                       Link(p.outside / "second", p.work / "first");
                                       Link(p.work / "first", p.work / "y.c02"); },
         .args = bothYes, .exitStatus = 0, .split = {"x.bin", "y.bin"}},
        {.name = "a piece that links to a FIFO outside",
         .make = [](const Places& p) { Sources(p); Fifo(p.outside / "fifo"); Link(p.outside / "fifo", p.work / "x.c00"); },
         .args = bothYes, .exitStatus = 0, .split = {"x.bin", "y.bin"}},
        {.name = "a script that links to a file outside, -y",
         .make = [](const Places& p) { Sources(p); Write(p.outside / "precious.bat", kPrecious);
                                       Link(p.outside / "precious.bat", p.work / "x.bat"); },
         .args = bothYes, .exitStatus = 0, .split = {"x.bin", "y.bin"}},
        {.name = "a script that links to a file outside, -n",
         .make = [](const Places& p) { Sources(p); Write(p.outside / "precious.bat", kPrecious);
                                       Link(p.outside / "precious.bat", p.work / "x.bat"); },
         .args = bothNo, .exitStatus = 1, .split = {"y.bin"},
         .warnings = Shows([](const Places& p) { return Question(p.work / "x.bat", p.work / "x.bat"); })},
        // Old pieces that share their data.
        {.name = "old pieces hard-linked to each other",
         .make = [](const Places& p) { Sources(p); Write(p.work / "x.c00", "one old piece");
                                       HardLink(p.work / "x.c00", p.work / "x.c01");
                                       HardLink(p.work / "x.c00", p.work / "x.c02"); },
         .args = bothYes, .exitStatus = 0, .split = {"x.bin", "y.bin"}},
        {.name = "old read-only pieces and script hard-linked into a backup outside",
         .make = [](const Places& p) {
             Sources(p);
             fs::create_directory(p.outside / "backup");
             for (const char* name : {"x.c00", "x.c01", "x.c02", "x.bat"}) {
                 Write(p.outside / "backup" / name, std::string("backup of ") + name, fs::perms(0444));
                 HardLink(p.outside / "backup" / name, p.work / name);
             }
         },
         .args = bothYes, .exitStatus = 0, .split = {"x.bin", "y.bin"}},
        // Anything but a regular file, in every role: refused without waiting on it.
        {.name = "a FIFO as a source",
         .make = [](const Places& p) { Sources(p); Fifo(p.work / "f.bin"); },
         .args = {"-s", "1000", "f.bin", "y.bin"}, .exitStatus = 1, .split = {"y.bin"},
         .warnings = Shows([](const Places&) { return NotRegularSource("f.bin"); })},
        {.name = "a FIFO as a piece, -y",
         .make = [](const Places& p) { Sources(p); Fifo(p.work / "x.c01"); },
         .args = bothYes, .exitStatus = 1, .split = {"y.bin"},
         .warnings = Shows([](const Places& p) { return NotRegularOutput(p.work / "x.c01"); })},
        {.name = "a FIFO as the script, -n",
         .make = [](const Places& p) { Sources(p); Fifo(p.work / "x.bat"); },
         .args = bothNo, .exitStatus = 1, .split = {"y.bin"},
         .warnings = Shows([](const Places& p) { return NotRegularOutput(p.work / "x.bat"); })},
        {.name = "a directory as a piece",
         .make = [](const Places& p) { Sources(p); fs::create_directory(p.work / "x.c00"); },
         .args = bothYes, .exitStatus = 1, .split = {"y.bin"},
         .warnings = Shows([](const Places& p) { return NotRegularOutput(p.work / "x.c00"); })},
        {.name = "a device as a piece",
         .make = [](const Places& p) { Sources(p); NullDevice(p.work / "x.c02"); },
         .args = bothYes, .exitStatus = 1, .split = {"y.bin"},
         .warnings = Shows([](const Places& p) { return NotRegularOutput(p.work / "x.c02"); })},
        {.name = "a socket as the script",
         .make = [](const Places& p) { Sources(p); Socket(p.work / "x.bat"); },
         .args = bothYes, .exitStatus = 1, .split = {"y.bin"},
         .warnings = Shows([](const Places& p) { return NotRegularOutput(p.work / "x.bat"); })},
        {.name = "/dev/stdin as the source, a waiting pipe behind it",
         .make = [](const Places& p) { Sources(p); Fifo(p.outside / "pipe"); },
         .args = {"-s", "1000", "/dev/stdin", "y.bin"}, .exitStatus = 1, .split = {"y.bin"},
         .warnings = Shows([](const Places&) { return NotRegularSource("/dev/stdin"); }),
         .stdinIsAWaitingPipe = true},
        {.name = "/dev/stdin as the source, a file behind it",
         .make = [](const Places& p) { Sources(p); },
         .args = {"-s", "1000", "/dev/stdin", "y.bin"}, .exitStatus = 1, .split = {"y.bin"},
         .warnings = Shows([](const Places&) { return NotRegularSource("/dev/stdin"); }),
         .check = [](const Places&, const ProcessResult&) {
             EXPECT_FALSE(fs::exists(fs::symlink_status("/dev/stdin.c00")));
             EXPECT_FALSE(fs::exists(fs::symlink_status("/dev/stdin.bat")));
         },
         .stdinFile = "x.bin"},
        {.name = "a file of /proc as the source",
         .make = [](const Places& p) { Sources(p); },
         .args = {"-s", "1000", "/proc/self/status", "y.bin"}, .exitStatus = 1, .split = {"y.bin"},
         .warnings = Shows([](const Places&) { return NotRegularSource("/proc/self/status"); })},
        // Scripts that are not ours are part of the question; ours are replaced without one.
        {.name = "the user's own read-only script, -n",
         .make = [](const Places& p) { Sources(p); Write(p.work / "x.bat", "echo my own script\r\n", fs::perms(0444)); },
         .args = bothNo, .exitStatus = 1, .split = {"y.bin"},
         .warnings = Shows([](const Places& p) { return Question(p.work / "x.bat", p.work / "x.bat"); })},
        {.name = "the user's own script, -y",
         .make = [](const Places& p) { Sources(p); Write(p.work / "x.bat", "echo my own script\r\n"); },
         .args = bothYes, .exitStatus = 0, .split = {"x.bin", "y.bin"}},
        {.name = "the script of an earlier split, -n",
         .make = [](const Places& p) { Sources(p); Write(p.work / "x.bat", OurScriptForX(), fs::perms(0444)); },
         .args = bothNo, .exitStatus = 0, .split = {"x.bin", "y.bin"}},
        // Outputs that one run would write twice.
        {.name = "x.bin, then x.txt",
         .make = [](const Places& p) { Sources(p); Write(p.work / "x.txt", kY); },
         .args = {"-s", "1000", "-y", "x.bin", "x.txt", "y.bin"}, .exitStatus = 1, .split = {"x.bin", "y.bin"},
         .warnings = Shows([](const Places& p) { return Collides("x.txt", p.work / "x.c00"); })},
        {.name = "A.bin, then a.bin",
         .make = [](const Places& p) { Sources(p); Write(p.work / "A.bin", kX); Write(p.work / "a.bin", kY); },
         .args = {"-s", "1000", "-y", "A.bin", "a.bin"}, .exitStatus = 1, .split = {"A.bin"},
         .warnings = Shows([](const Places& p) { return Collides("a.bin", p.work / "a.c00"); })},
        {.name = "the same source twice",
         .make = [](const Places& p) { Sources(p); },
         .args = {"-s", "1000", "-y", "x.bin", "./x.bin"}, .exitStatus = 1, .split = {"x.bin"},
         .warnings = Shows([](const Places& p) { return Collides("x.bin", p.work / "x.c00"); })},
        // Permissions: the outputs are no wider than the source.
        {.name = "a private source",
         .make = [](const Places& p) { Sources(p); fs::permissions(p.work / "x.bin", fs::perms(0600)); },
         .args = bothYes, .exitStatus = 0, .split = {"x.bin", "y.bin"}},
        // The settings file: only a regular file is read or replaced, and only a few KiB are read.
        {.name = "dvs.x links to a device outside",
         .make = [](const Places& p) { Sources(p); NullDevice(p.outside / "null"); Link(p.outside / "null", p.work / "dvs.x"); },
         .args = {"x.bin"}, .exitStatus = 2, .split = {},
         .wholeError = [](const Places&) { return SettingsFailure(); }},
        {.name = "dvs.x links to a device outside, --save",
         .make = [](const Places& p) { Sources(p); NullDevice(p.outside / "null"); Link(p.outside / "null", p.work / "dvs.x"); },
         .args = {"-s", "1000", "--save", "x.bin"}, .exitStatus = 2, .split = {},
         .wholeError = [](const Places&) { return SettingsFailure(); }},
        {.name = "dvs.x is a FIFO",
         .make = [](const Places& p) { Sources(p); Fifo(p.work / "dvs.x"); },
         .args = {"x.bin"}, .exitStatus = 2, .split = {},
         .wholeError = [](const Places&) { return SettingsFailure(); }},
        {.name = "dvs.x is a dangling link, --save",
         .make = [](const Places& p) { Sources(p); Link(p.outside / "settings", p.work / "dvs.x"); },
         .args = {"-s", "1000", "--save", "x.bin"}, .exitStatus = 2, .split = {},
         .wholeError = [](const Places&) { return SettingsFailure(); }},
        {.name = "dvs.x of 100 GiB, sparse",
         .make = [](const Places& p) {
             Write(p.work / "big.bin", PatternBytes(kDefaultDivSize + 10, 63));
             Write(p.work / "dvs.x", "[ DivSize ] =\r\n1000\r\n");
             fs::resize_file(p.work / "dvs.x", std::uintmax_t{100} << 30);
         },
         .args = {"big.bin"}, .exitStatus = 0, .split = {"big.bin"},
         .check = [](const Places& p, const ProcessResult&) {
             EXPECT_TRUE(fs::exists(p.work / "big.c01")) << "split at the default size";
             EXPECT_FALSE(fs::exists(p.work / "big.c02"));
         }},
        {.name = "dvs.x links to a settings file outside, --save",
         .make = [](const Places& p) { Sources(p); Write(p.outside / "settings", "[ DivSize ] =\r\n730112\r\n", fs::perms(0444));
                                       Link(p.outside / "settings", p.work / "dvs.x"); },
         .args = {"-s", "1000", "--save", "x.bin"}, .exitStatus = 0, .split = {"x.bin"},
         .outsideChanged = {"settings"},
         .check = [](const Places& p, const ProcessResult&) {
             EXPECT_EQ(ReadFile((p.outside / "settings").string()), "[ DivSize ] =\r\n1000\r\n");
             EXPECT_EQ(ModeOf(p.outside / "settings") & 0222, 0u) << "read-only again";
             for (const auto& entry : fs::directory_iterator(p.outside))
                 EXPECT_EQ(entry.path().filename(), "settings") << "a temporary file was left";
         }},
        // A standard output nobody reads: the run ends quietly at the line it could not write, by
        // SIGPIPE as the tools beside it end, after the files that line follows were split.
        {.name = "a standard output nobody reads",
         .make = [](const Places& p) { Sources(p); },
         .args = bothYes, .exitStatus = -1, .split = {"x.bin", "y.bin"},
         .check = [](const Places&, const ProcessResult& run) {
             EXPECT_EQ(run.signal, SIGPIPE);
             EXPECT_EQ(run.err, "");
         },
         .how = {.brokenOutput = true}},
    };
}

// A split source restored through the command prompt at the end, from copies of its outputs.
struct Restorable {
    std::string label;
    fs::path run;
    std::string restoredName;
    std::string bytes;
};

class HostileLayouts : public ::testing::Test {
protected:
    TempDir top;
};

TEST_F(HostileLayouts, KeepSourcesAndOutsideFilesAndEverySuccessRestores) {
    VOREL_REQUIRE_ROOT();
    const fs::path runTop = top.path() / "run";
    fs::create_directory(runTop);
    std::vector<Restorable> restorable;
    const std::vector<Layout> layouts = Layouts();
    for (std::size_t i = 0; i < layouts.size(); ++i) {
        const Layout& layout = layouts[i];
        SCOPED_TRACE(layout.name);
        const Places p{top.path() / ("w" + std::to_string(i)), top.path() / ("o" + std::to_string(i))};
        fs::create_directory(p.work);
        fs::create_directory(p.outside);
        layout.make(p);
        ProcessOptions how = layout.how;
        int writer = -1;
        if (layout.stdinIsAWaitingPipe) {
            how.input = (p.outside / "pipe").string();
            writer = ::open(how.input.c_str(), O_RDWR);  // holds the pipe open: a reader would wait
        }
        if (!layout.stdinFile.empty()) how.input = (p.work / layout.stdinFile).string();
        const auto workBefore = Snapshot(p.work);
        const auto outsideBefore = Snapshot(p.outside);
        std::map<std::string, std::string> sourceBytes;
        for (const std::string& source : layout.split) sourceBytes[source] = ReadFile((p.work / source).string());

        const ProcessResult run = RunCliWith(p.work, layout.args, how);
        if (writer >= 0) ::close(writer);

        ASSERT_FALSE(run.hung) << "vorel-cli waited on something: " << run.err;
        EXPECT_EQ(run.exitStatus, layout.exitStatus) << run.err;
        if (layout.warnings) {
            for (const std::string& warning : layout.warnings(p))
                EXPECT_NE(run.err.find(warning), std::string::npos) << "missing:\n" << warning << "\nin:\n" << run.err;
        }
        if (layout.wholeError) {
            EXPECT_EQ(run.err, layout.wholeError(p));
        }

        // Outside: exactly as it was, but for what the layout lets change.
        auto outsideAfter = Snapshot(p.outside);
        auto outsideExpected = outsideBefore;
        for (const std::string& name : layout.outsideChanged) {
            outsideAfter.erase(name);
            outsideExpected.erase(name);
        }
        EXPECT_EQ(outsideAfter, outsideExpected) << "something outside the folder changed";

        // The folder: only the outputs of the split sources change.
        auto workAfter = Snapshot(p.work);
        auto workExpected = workBefore;
        for (const std::string& source : layout.split) {
            const std::string title = TitleOf(source);
            for (const std::string& extra : {".bat", ".sha256"}) {
                workAfter.erase(title + extra);
                workExpected.erase(title + extra);
            }
            for (int piece = 0; piece < 100; ++piece) {
                const std::string name = title + ".c" + (piece < 10 ? "0" : "") + std::to_string(piece);
                workAfter.erase(name);
                workExpected.erase(name);
            }
        }
        EXPECT_EQ(workAfter, workExpected) << "something besides the outputs of the split sources changed";

        // Every split source: its script restores it from the pieces it names.
        for (const std::string& source : layout.split) {
            SCOPED_TRACE(source);
            const std::string script = TitleOf(source) + ".bat";
            ASSERT_TRUE(fs::is_regular_file(fs::symlink_status(p.work / script))) << run.err;
            const auto restored = RestoreOf(p.work, source);
            ASSERT_TRUE(restored.has_value())
                << "the script is not that of a split of " << source << ", or a piece it names is not a regular file";
            EXPECT_TRUE(restored->bytes == sourceBytes[source]) << "the pieces do not restore the source";
            const fs::path copy = runTop / ("r" + std::to_string(restorable.size()));
            fs::create_directory(copy);
            for (const std::string& piece : restored->pieces) fs::copy_file(p.work / piece, copy / piece);
            fs::copy_file(p.work / script, copy / "run.bat");
            restorable.push_back({std::string(layout.name) + ": " + source, copy, source, sourceBytes[source]});

            // No wider permission than the source's; the first piece and the script stay writable.
            const mode_t allowed = (ModeOf(p.work / source) & 0777) | S_IWUSR;
            for (const std::string& piece : restored->pieces)
                EXPECT_EQ(ModeOf(p.work / piece) & 0777 & ~allowed, 0u) << piece;
            EXPECT_EQ(ModeOf(p.work / script) & 0777 & ~allowed, 0u);
        }
        // Nothing half-made is left behind, such as a script under a temporary name.
        for (const auto& entry : fs::directory_iterator(p.work))
            EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
        if (layout.check) layout.check(p, run);
    }

    // Every success, restored in one command prompt from copies of its pieces and script.
    const std::string wineMissing = WineCmd::MissingReason();
    if (!wineMissing.empty()) {
        if (UnderCi()) FAIL() << wineMissing;
        GTEST_SKIP() << "restored by the names in the scripts only: " << wineMissing;
    }
    ASSERT_EQ(WineCmd::EnsurePrefix(), "");
    std::string driver = "@echo off\r\n";
    for (const Restorable& r : restorable)
        driver += "cd " + r.run.filename().string() + "\r\ncall run.bat\r\ncd ..\r\n";
    WriteFile((runTop / "all.bat").string(), driver);
    const auto result = WineCmd::RunWithItsChcp(runTop, "all.bat", false, top.path() / "wine-output.txt");
    SCOPED_TRACE("command prompt output:\n" + result.output);
    for (const Restorable& r : restorable) {
        SCOPED_TRACE(r.label);
        EXPECT_TRUE(ReadFile((r.run / r.restoredName).string()) == r.bytes) << "not restored";
    }
}

// On a terminal, a name's control characters are shown escaped: a name must not clear the
// screen or retitle the window. (To a file or a pipe the bytes go as they are.)
TEST_F(HostileLayouts, NamesOnATerminalShowTheirControlCharactersEscaped) {
    const std::string name = "a\x1b[2J\rb.bin";
    Write(top.path() / name, kX);
    const CliResult run = RunCliOnTerminal(top.path(), {"-s", "1000", "--", name}, [] {}, "");
    EXPECT_EQ(run.exitStatus, 1) << run.out;
    EXPECT_NE(run.out.find("vorel-cli: a\\x1b[2J\\x0db.bin: "), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find('\x1b'), std::string::npos) << run.out;
}

}  // namespace
}  // namespace vorel

namespace vorel {
namespace {

// A CR LF inside a name (or a folder's) is no line break of the message: it is shown as the text
// \x0d\x0a, on a terminal and off one, so that no name can print a line that looks like another
// message, such as a success.
TEST_F(HostileLayouts, ACrLfInANameNeverBeginsALineOfItsOwn) {
    const std::string forged = "\r\nvorel-cli: report.pdf: 3 pieces (report.c00\xe2\x80\x93report.c02)\r\n";
    const std::string shownForged = "\\x0d\\x0avorel-cli: report.pdf: 3 pieces (report.c00\xe2\x80\x93report.c02)\\x0d\\x0a";
    const std::string name = "cr" + forged + "x.bin";
    const fs::path folder = top.path() / ("d" + forged + "e");
    fs::create_directories(folder);
    Write(top.path() / name, kX);
    Write(folder / "y.bin", kX);
    ASSERT_EQ(RunCli(folder, {"-q", "-s", "1000", "y.bin"}).exitStatus, 0);
    fs::remove(folder / "y.bin");
    const std::string setInFolder = (folder / "y.bat").string();
    const struct {
        std::string label;
        std::vector<std::string> args;
        std::string shown;  // in the output, escaped
    } cases[] = {
        {"a split of the name", {"-s", "1000", "--", name}, "cr" + shownForged + "x.bin"},
        {"a join in the folder", {"--join", setInFolder}, "d" + shownForged + "e"},
        {"a check in the folder", {"--check", setInFolder}, "d" + shownForged + "e"},
    };
    for (const auto& c : cases) {
        for (const bool terminal : {false, true}) {
            SCOPED_TRACE(c.label + (terminal ? " on a terminal" : ""));
            fs::remove(folder / "y.bin");
            const CliResult run = terminal ? RunCliOnTerminal(top.path(), c.args, [] {}, "") : RunCli(top.path(), c.args);
            const std::string all = run.out + run.err;
            EXPECT_NE(all.find(c.shown), std::string::npos) << all;
            std::string normalized = all;
            std::replace(normalized.begin(), normalized.end(), '\r', '\n');
            EXPECT_EQ(("\n" + normalized).find("\nvorel-cli: report.pdf"), std::string::npos) << all;
        }
    }
}

}  // namespace
}  // namespace vorel
