// vorel-cli --pieces N: the sizes split -n N cuts the same file into, and the set joins again.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/Process.h"
#include "fixtures/TempDir.h"

namespace vorel {
namespace {

namespace fs = std::filesystem;
using testing::PatternBytes;
using testing::ReadFile;
using testing::RunProcess;
using testing::TempDir;
using testing::WriteFile;

// Sizes come back in the order of names, so they can be compared with those of SplitSizes one by
// one. file_size throws for a missing piece, which fails the test as well.
std::vector<std::uint64_t> SizesOf(const std::string& dir, const std::vector<std::string>& names) {
    std::vector<std::uint64_t> sizes;
    for (const std::string& name : names) sizes.push_back(fs::file_size(fs::path(dir) / name));
    return sizes;
}

// The piece sizes split -n pieces gives path.
std::vector<std::uint64_t> SplitSizes(const std::string& path, int pieces) {
    // The filter gets each piece on its standard input, so split prints one byte count per piece
    // and writes no piece files into the test's folder.
    const auto run = RunProcess({"split", "-n", std::to_string(pieces), "--filter=wc -c", path});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    std::vector<std::uint64_t> sizes;
    // One count per line: stoull skips any blanks that pad it, and at moves past the newline that
    // must end it.
    for (std::size_t at = 0; at < run.out.size();) {
        const std::size_t end = run.out.find('\n', at);
        sizes.push_back(std::stoull(run.out.substr(at, end - at)));
        at = end + 1;
    }
    return sizes;
}

std::string TwoDigitName(int index) {
    return "data.c" + std::string(index < 10 ? "0" : "") + std::to_string(index);
}

TEST(PiecesCli, CutsAsSplitDoesAndJoinsBack) {
    for (const int pieces : {2, 3, 7, 100}) {
        // One byte per piece, then one byte over, then a length that none of the counts divides:
        // 1'000'003 leaves 1, 1, 4 and 3 bytes over for 2, 3, 7 and 100 pieces.
        for (const std::uint64_t length : {std::uint64_t(pieces), std::uint64_t(pieces) + 1, std::uint64_t(1'000'003)}) {
            SCOPED_TRACE(std::to_string(pieces) + " pieces of " + std::to_string(length) + " bytes");
            TempDir dir;
            const std::string data = PatternBytes(static_cast<std::size_t>(length));
            WriteFile(dir / "data.bin", data);

            const auto run = RunProcess({VOREL_CLI_PATH, "-q", "--pieces", std::to_string(pieces), "data.bin"},
                                        {.dir = dir.path()});
            ASSERT_EQ(run.exitStatus, 0) << run.err;
            std::vector<std::string> names;
            for (int i = 0; i < pieces; ++i) names.push_back(TwoDigitName(i));
            // The name after the last one must be absent: data.c07 for 7 pieces, data.c100 for
            // 100, whose own names end at data.c99.
            EXPECT_FALSE(fs::exists(dir / TwoDigitName(pieces)));
            EXPECT_EQ(SizesOf(dir.path(), names), SplitSizes(dir / "data.bin", pieces));

            // With the source moved away, the data.bin read below can only come from the join.
            fs::rename(dir / "data.bin", dir / "original");
            const auto join = RunProcess({VOREL_CLI_PATH, "-q", "--join", "data.bat"}, {.dir = dir.path()});
            EXPECT_EQ(join.exitStatus, 0) << join.err;
            EXPECT_EQ(ReadFile(dir / "data.bin"), data) << "its last piece is the longest and checked";
        }
    }
}

TEST(PiecesCli, ASourceOfFewerBytesThanPiecesIsRefusedAndSaysWhy) {
    TempDir dir;
    WriteFile(dir / "data.bin", "abcdef");
    const auto run = RunProcess({VOREL_CLI_PATH, "--pieces", "7", "data.bin"}, {.dir = dir.path()});
    EXPECT_EQ(run.exitStatus, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("data.bin: ファイルサイズ (6 バイト) が分割する枚数 (7 枚) より小さい"), std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("分割する枚数を 6 枚以下にして"), std::string::npos) << run.err;
    // The refusal leaves no piece, script or other file beside the source.
    EXPECT_EQ(testing::Names(dir.path()), (std::set<std::string>{"data.bin"}));
}

}  // namespace
}  // namespace vorel
