// The recovery files' layout and their GF(2^16) arithmetic.
#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <random>
#include <vector>

#include "split/Gf16.h"
#include "split/RecoveryFiles.h"

namespace vorel {
namespace {

// A block is normally an eighth of the largest piece, rounded up to a multiple of 4, and a shorter
// piece still takes whole blocks. Pieces of 1000, 1000 and 10 give 125, rounded to 128, and 8 + 8
// + 1 = 17 source blocks, half of which rounds up to 9.
TEST(RecoveryLayout, BlocksFitThePiecesAndOnePieceWorthIsTheLeast) {
    const struct {
        const char* name;
        std::vector<std::uint64_t> pieces;
        int percent;
        RecoveryLayout expected;
    } cases[] = {
        {"pieces a multiple of 32", std::vector<std::uint64_t>(100, 1 << 20), 10, {131072, 8, 800, 80}},
        {"a short last piece", {1000, 1000, 10}, 50, {128, 8, 17, 9}},
        {"one per cent is still one piece", std::vector<std::uint64_t>(10, 4000), 1, {500, 8, 80, 8}},
        {"the last piece larger (--pieces)", {100, 100, 199}, 100, {28, 8, 16, 16}},
        {"9999 pieces: 3 blocks each", std::vector<std::uint64_t>(9999, 3000), 10, {1000, 3, 29997, 3000}},
        {"a piece smaller than the blocks wanted", {5, 5}, 10, {4, 2, 4, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One per cent of 80 source blocks would be a single block, which could not replace a lost
        // piece, so the plan raises it to the 8 of one piece. With 9999 pieces, four blocks each
        // would make 39,996, over PAR2's 32,768.
        const RecoveryLayout layout = PlanRecovery(c.pieces, c.percent);
        EXPECT_EQ(layout.blockSize, c.expected.blockSize);
        EXPECT_EQ(layout.blocksPerPiece, c.expected.blocksPerPiece);
        EXPECT_EQ(layout.sourceBlocks, c.expected.sourceBlocks);
        EXPECT_EQ(layout.recoveryBlocks, c.expected.recoveryBlocks);
        EXPECT_LE(layout.sourceBlocks, kMaxRecoverySourceBlocks);
        EXPECT_EQ(layout.blockSize % 4, 0u);
    }
}

TEST(RecoveryLayout, VolumesHoldOnePieceWorthEachAtMostAHundredFiles) {
    RecoveryLayout layout{4096, 8, 800, 80};
    auto names = NameRecoveryFiles("data", layout);
    // 80 recovery blocks at 8 a volume make ten volumes, and the index file comes first.
    ASSERT_EQ(names.size(), 11u);
    EXPECT_EQ(names[0].name, "data.par2");
    EXPECT_EQ(names[1].name, "data.vol00+08.par2");
    EXPECT_EQ(names[10].name, "data.vol72+08.par2");
    // One piece's worth is 3 blocks here, which would need 1000 volumes; the cap of 100 makes each
    // hold 30 instead.
    layout = {1000, 3, 29997, 3000};
    names = NameRecoveryFiles("x.bin", layout);
    EXPECT_EQ(names.size(), 101u);
    EXPECT_EQ(names[1].name, "x.bin.vol0000+30.par2");
    std::uint32_t total = 0;
    for (const auto& file : names) total += file.blocks;
    EXPECT_EQ(total, 3000u);
}

TEST(Gf16, TheFieldIsPar2sAndTheRegionKernelAgreesWithTheTables) {
    // Doubling 0x8000 gives 0x10000, which the field polynomial 0x1100B reduces to 0x100B.
    EXPECT_EQ(gf16::Multiply(0x8000, 2), 0x100B);
    EXPECT_EQ(gf16::Divide(gf16::Multiply(0x1234, 0xBEEF), 0xBEEF), 0x1234);
    EXPECT_EQ(gf16::Power(2, 16), 0x100B);
    EXPECT_EQ(gf16::Power(2, 65535), 1);
    EXPECT_NO_THROW(gf16::CheckRegionKernel(&gf16::RegionMultiplyAdd));
    std::mt19937 random(7);
    constexpr std::size_t kBytes = 70000;
    auto* buffer = static_cast<unsigned char*>(::operator new[](3 * kBytes + 256, std::align_val_t{64}));
    for (const std::size_t offset : {0, 2, 36}) {
        for (const std::size_t bytes : {2u, 30u, 4096u, 65536u + 18u}) {
            unsigned char* source = buffer + offset;
            unsigned char* fast = buffer + kBytes + 64 + offset;
            unsigned char* slow = buffer + 2 * kBytes + 128 + offset;
            for (std::size_t i = 0; i < bytes; ++i) {
                source[i] = static_cast<unsigned char>(random());
                // Both destinations start alike because the kernels add into what is already
                // there.
                fast[i] = slow[i] = static_cast<unsigned char>(random());
            }
            // The low bit keeps the factor from being zero, which would leave both destinations
            // unchanged and prove nothing.
            const auto factor = static_cast<std::uint16_t>(random() | 1);
            gf16::RegionMultiplyAdd(source, fast, bytes, factor);
            gf16::RegionMultiplyAddPortable(source, slow, bytes, factor);
            EXPECT_EQ(std::memcmp(fast, slow, bytes), 0) << offset << " " << bytes;
        }
    }
    ::operator delete[](buffer, std::align_val_t{64});
    // A kernel that gets the field wrong is caught by the check.
    EXPECT_THROW(gf16::CheckRegionKernel([](const void* s, void* d, std::size_t n, std::uint16_t f) {
                     // Flipping the factor's low bit adds the source once more, so each nonzero
                     // source word comes out wrong.
                     gf16::RegionMultiplyAddPortable(s, d, n, static_cast<std::uint16_t>(f ^ 1));
                 }),
                 std::runtime_error);
}

}  // namespace
}  // namespace vorel
