// Sources beyond 4 GiB for real, by the built vorel-cli: a sparse 5 GiB source with data at the
// 32-bit boundaries is cut into FAT32 pieces, joined again by cat and, through Wine's command
// prompt, by its own script, and every result is compared with the source by its SHA-256.
// Run by `make test-large`: it writes about 10 GiB and takes a while.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "faults/FaultSupport.h"
#include "fixtures/WineCmd.h"
#include "fixtures/ExpectedOutput.h"

namespace vorel {
namespace {

using namespace vorel::testing;
namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = 1 << 20;
constexpr std::uint64_t kSourceSize = 5 * 1024 * kMiB;
constexpr std::uint64_t kFat32 = 4'294'967'295;

// The SHA-256 in hex of the files joined in order, by cat and sha256sum; empty when they failed.
std::string Sha256OfJoined(const std::vector<fs::path>& files) {
    std::vector<std::string> argv{"/bin/bash", "-c", "set -o pipefail; cat -- \"$@\" | sha256sum", "bash"};
    for (const fs::path& file : files) argv.push_back(file.string());
    const ProcessResult sum = RunProcess(argv);
    return sum.exitStatus == 0 && sum.out.size() >= 64 ? sum.out.substr(0, 64) : std::string();
}

// A sparse file of size bytes holding 1 MiB of pattern at each offset, the rest holes.
void WriteSparseSource(const std::string& path, std::uint64_t size,
                       std::initializer_list<std::uint64_t> offsets) {
    { std::ofstream create(path, std::ios::binary); }
    fs::resize_file(path, size);
    std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
    std::uint32_t seed = 1;
    for (std::uint64_t at : offsets) {
        const std::string bytes = PatternBytes(kMiB, seed++);
        file.seekp(static_cast<std::streamoff>(at));
        file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

TEST(LargeSplit, FiveGiBInFat32PiecesJoinedByCatAndByTheScript) {
    VOREL_REQUIRE_WINE();
    TempDir work;
    const fs::path source = work.path() / "src";
    const fs::path out = work.path() / "out";
    fs::create_directory(source);
    fs::create_directory(out);
    // Data across 2^31 and across the first piece's end at 2^32 - 1, and at both ends.
    WriteSparseSource((source / "disk.img").string(), kSourceSize,
                      {0, (std::uint64_t{1} << 31) - kMiB / 2, kFat32 - kMiB / 2,
                       kSourceSize - kMiB});
    const std::string sourceHash = Sha256OfJoined({source / "disk.img"});
    ASSERT_EQ(sourceHash.size(), 64u);

    const CliResult run = RunCli(work.path(), {"-p", "FAT32", "-d", "out", "src/disk.img"});

    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, SplitLine("src/disk.img", "disk", 2));
    EXPECT_EQ(fs::file_size(out / "disk.c00"), kFat32);
    EXPECT_EQ(fs::file_size(out / "disk.c01"), kSourceSize - kFat32);
    EXPECT_FALSE(fs::exists(out / "disk.c02"));
    EXPECT_EQ(ReadFile((out / "disk.bat").string()), ExpectedScript("disk", ".img", 2));
    EXPECT_EQ(Sha256OfJoined({out / "disk.c00", out / "disk.c01"}), sourceHash)
        << "the pieces joined by cat";

    TempDir log;
    const WineCmd::Result restore = WineCmd::Run(out, "disk.bat", false, log / "wine.log");
    EXPECT_EQ(restore.exitCode, 0) << restore.output;
    ASSERT_TRUE(fs::exists(out / "disk.img")) << restore.output;
    EXPECT_EQ(fs::file_size(out / "disk.img"), kSourceSize);
    EXPECT_EQ(Sha256OfJoined({out / "disk.img"}), sourceHash)
        << "the file restored by the script in Wine's command prompt";
}

}  // namespace
}  // namespace vorel
