// Sources beyond 4 GiB for real, by the built vorel-cli: a sparse 5 GiB source with data at the
// 32-bit boundaries is cut into FAT32 pieces, joined again by cat and, through Wine's command
// prompt, by its own script, and every result is compared with the source by its SHA-256.
// Run by `make test-large`: it writes about 10 GiB and takes a while.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "faults/FaultSupport.h"
#include "fixtures/WineCmd.h"
#include "split/RejoinScript.h"

namespace vorel {
namespace {

using namespace vorel::testing;
namespace fs = std::filesystem;

constexpr std::uint64_t kMiB = 1 << 20;
constexpr std::uint64_t kSourceSize = 5 * 1024 * kMiB;
constexpr std::uint64_t kFat32 = 4'294'967'295;

std::string ShellQuoted(const std::string& word) {
    std::string quoted = "'";
    for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The SHA-256 of what command writes to standard output, in hex; empty when it failed.
std::string Sha256Of(const std::string& command) {
    const std::string line = "set -o pipefail; " + command + " | openssl dgst -sha256 -r";
    FILE* pipe = ::popen(("bash -c " + ShellQuoted(line)).c_str(), "r");
    if (pipe == nullptr) return {};
    char digest[65] = {};
    const std::size_t got = std::fread(digest, 1, 64, pipe);
    const int status = ::pclose(pipe);
    if (got != 64 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    return std::string(digest, 64);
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
    const std::string sourceHash = Sha256Of("cat " + ShellQuoted((source / "disk.img").string()));
    ASSERT_EQ(sourceHash.size(), 64u);

    const CliResult run = RunCli(work.path(), {"-p", "FAT32", "-d", "out", "src/disk.img"});

    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.out, SplitLine("src/disk.img", "disk", 2));
    EXPECT_EQ(fs::file_size(out / "disk.c00"), kFat32);
    EXPECT_EQ(fs::file_size(out / "disk.c01"), kSourceSize - kFat32);
    EXPECT_FALSE(fs::exists(out / "disk.c02"));
    EXPECT_EQ(ReadFile((out / "disk.bat").string()), BuildRejoinScript("disk", ".img", 2).value());
    EXPECT_EQ(Sha256Of("cat " + ShellQuoted((out / "disk.c00").string()) + " " +
                       ShellQuoted((out / "disk.c01").string())),
              sourceHash)
        << "the pieces joined by cat";

    TempDir log;
    const WineCmd::Result restore = WineCmd::Run(out, "disk.bat", false, log / "wine.log");
    EXPECT_EQ(restore.exitCode, 0) << restore.output;
    ASSERT_TRUE(fs::exists(out / "disk.img")) << restore.output;
    EXPECT_EQ(fs::file_size(out / "disk.img"), kSourceSize);
    EXPECT_EQ(Sha256Of("cat " + ShellQuoted((out / "disk.img").string())), sourceHash)
        << "the file restored by the script in Wine's command prompt";
}

}  // namespace
}  // namespace vorel
