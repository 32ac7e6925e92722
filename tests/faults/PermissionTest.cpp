// Missing permissions, for real: vorel-cli runs as the unprivileged user nobody (root would pass
// every permission check), against a directory, a piece or the settings file it may not write.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "faults/FaultSupport.h"
#include "fixtures/ExpectedOutput.h"
#include "split/Messages.h"

namespace vorel {
namespace {

using namespace vorel::testing;
namespace fs = std::filesystem;

// With the -s 1000 that every case passes, 2500 bytes make pieces of 1000, 1000 and 500, so a
// fault at data.c01 comes after one finished piece and before the short last one.
const std::string kData = PatternBytes(2500, 51);

// A fatal assertion here returns from this helper alone; the calling test records the failure and
// runs on.
void GiveToNobody(const fs::path& path) { ASSERT_EQ(::chown(path.c_str(), kNobodyUid, kNobodyGid), 0); }
void SetMode(const fs::path& path, mode_t mode) { ASSERT_EQ(::chmod(path.c_str(), mode), 0); }

struct Denial {
    const char* name;
    std::function<void(const fs::path& work)> deny;   // as root, before the run
    std::vector<std::string> args;                    // run in work as nobody, twice
    // Also selects the expected spelling: dvs.x is reported by its bare name, a piece by its full
    // path.
    std::string failingFile;                          // as the report names it, relative to work
    int osError;
    int piecesMade;                                   // pieces of data.bin made before the fault
    std::function<void(const fs::path& work)> allow;  // removes the fault
};

std::vector<Denial> Denials() {
    return {
        {"output directory without write permission", [](const fs::path&) {},
         {"-s", "1000", "data.bin"}, "data.c00", EACCES, 0,
         [](const fs::path& w) { GiveToNobody(w); }},
        {"an existing piece that belongs to someone else",
         [](const fs::path& w) {
             // Owning the directory lets nobody create data.c00, so the run gets as far as the
             // second piece. The old data.c01 is written afterwards by root and stays root's. The
             // directory's owner could unlink it, yet the case expects a failure that leaves it in
             // place.
             GiveToNobody(w);
             WriteFile((w / "data.c01").string(), "an old piece");
         },
         {"-s", "1000", "-y", "data.bin"}, "data.c01", EACCES, 1,
         [](const fs::path& w) { GiveToNobody(w / "data.c01"); }},
        {"a read-only piece that belongs to someone else",
         [](const fs::path& w) {
             GiveToNobody(w);
             WriteFile((w / "data.c01").string(), "an old piece");
             // Clearing every write bit sets this case apart from the one before: the expected
             // errno is EPERM instead of EACCES.
             SetMode(w / "data.c01", 0444);
         },
         {"-s", "1000", "-y", "data.bin"}, "data.c01", EPERM, 1,
         [](const fs::path& w) { GiveToNobody(w / "data.c01"); }},
        {"a read-only settings file that belongs to someone else",
         [](const fs::path& w) {
             // The directory is writable here, so only the settings file can stop the run, and it
             // must do so with no piece left behind.
             GiveToNobody(w);
             WriteFile((w / "dvs.x").string(), "[ DivSize ] =\r\n730112\r\n");
             SetMode(w / "dvs.x", 0444);
         },
         {"-s", "1000", "--save", "data.bin"}, "dvs.x", EPERM, 0,
         [](const fs::path& w) { GiveToNobody(w / "dvs.x"); }},
        {"no settings file, and no permission to create it", [](const fs::path&) {},
         {"-s", "1000", "--save", "data.bin"}, "dvs.x", EACCES, 0,
         [](const fs::path& w) { GiveToNobody(w); }},
    };
}

TEST(Permission, AnUnprivilegedRunStopsWithStatus2AndTheRetrySucceeds) {
    VOREL_REQUIRE_ROOT();
    for (const Denial& denial : Denials()) {
        SCOPED_TRACE(denial.name);
        TempDir top;
        // Nobody needs search permission on the parent to reach work at all.
        SetMode(top.path(), 0755);
        const fs::path work = top.path() / "work";
        fs::create_directory(work);
        // Root's directory with 0755 can be read and entered by nobody but not written, which is
        // the whole fault in the cases whose deny does nothing.
        SetMode(work, 0755);
        const std::string source = (work / "data.bin").string();
        WriteFile(source, kData);  // root's, readable by everybody
        denial.deny(work);
        // Taken after deny, so an old piece or settings file counts as content that must survive
        // the failed run.
        const auto before = Contents(work);
        const Fingerprint sourceBefore = FingerprintOf(source);

        const CliResult run = RunCli(work, denial.args, /*asNobody=*/true);

        EXPECT_EQ(run.exitStatus, 2) << run.err;
        EXPECT_EQ(run.out, "") << "no completion message";
        const std::string file =
            denial.failingFile == "dvs.x" ? "dvs.x" : (work / denial.failingFile).string();
        // The clean-up sentence is expected only if a piece had been made; otherwise the report
        // ends without it.
        const std::string cleanUp =
            denial.piecesMade == 0 ? "" : messages::PiecesRemovedAfterFailure("data.bin", 0);
        EXPECT_TRUE(run.err.ends_with(FailureShown(denial.osError, file, cleanUp))) << run.err;
        EXPECT_EQ(Contents(work), before) << "the pieces made before the fault went with it";
        EXPECT_TRUE(FingerprintOf(source) == sourceBefore);

        // Only ownership changes: a file set to 0444 stays read-only, and the same arguments must
        // now succeed because nobody owns it.
        denial.allow(work);
        const CliResult again = RunCli(work, denial.args, true);
        EXPECT_EQ(again.exitStatus, 0) << again.err;
        EXPECT_EQ(again.out, SplitLine("data.bin", "data", 3));
        EXPECT_EQ(ReadFile((work / "data.c02").string()), kData.substr(2000));
        EXPECT_TRUE(fs::exists(work / "data.bat"));
        EXPECT_TRUE(FingerprintOf(source) == sourceBefore);
    }
}

}  // namespace
}  // namespace vorel
