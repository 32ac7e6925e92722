// The pair of SHA-256 streams against the system library's Sha256, on both of its engines: every
// piece's digest and the whole's, for pieces that start and end anywhere in a block, fed in
// updates of awkward sizes.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/Digest.h"
#include "platform/Sha256Pair.h"

namespace vorel {
namespace {

std::string LibraryHex(const std::string& bytes) {
    Sha256 sha;
    sha.Update(bytes.data(), bytes.size());
    return ToHex(sha.Finish());
}

std::string Bytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
}

// Feeds data to pair piece by piece (the pieces' sizes, in order, then whatever is left as a
// last piece), each piece in updates of step bytes; checks every piece's digest and the whole's.
void ExpectPieces(Sha256Pair& pair, const std::string& data, const std::vector<std::size_t>& pieces,
                  std::size_t step) {
    std::vector<std::size_t> sizes = pieces;
    std::size_t given = 0;
    for (std::size_t size : sizes) given += size;
    ASSERT_LE(given, data.size());
    sizes.push_back(data.size() - given);
    std::size_t at = 0;
    for (std::size_t i = 0; i < sizes.size(); ++i) {
        const std::size_t end = at + sizes[i];
        for (std::size_t from = at; from < end; from += step) pair.Update(data.data() + from, std::min(step, end - from));
        EXPECT_EQ(ToHex(pair.EndSecond()), LibraryHex(data.substr(at, sizes[i])))
            << "piece " << i << " of " << sizes[i] << " bytes from " << at << ", updates of " << step;
        at = end;
    }
    EXPECT_EQ(ToHex(pair.Finish()), LibraryHex(data)) << "the whole, updates of " << step;
}

void ExpectEngineRight(Sha256Pair::Engine engine) {
    {
        // Published values, on each stream: the empty message and "abc" ("abc" twice over in the
        // first, as the second ends after each).
        Sha256Pair pair(engine);
        EXPECT_EQ(ToHex(pair.EndSecond()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        pair.Update("abc", 3);
        EXPECT_EQ(ToHex(pair.EndSecond()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        pair.Update("a", 1);
        pair.Update("bc", 2);
        EXPECT_EQ(ToHex(pair.EndSecond()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
        EXPECT_EQ(ToHex(pair.Finish()), "bbb59da3af939f7af5f360f2ceb80a496e3bae1cd87dde426db0ae40677e1c2c");
        EXPECT_EQ(ToHex(pair.Finish()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
        const std::string million(1'000'000, 'a');
        pair.Update(million.data(), million.size());
        EXPECT_EQ(ToHex(pair.EndSecond()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
        EXPECT_EQ(ToHex(pair.Finish()), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
    }
    // Around the padding's edges (55 and 56 bytes leave one block or need two), block ends, a
    // piece ending mid-block so that the next starts there, and empty pieces among the others.
    const std::string data = Bytes(70'000, 21);
    const struct {
        const char* label;
        std::size_t length;
        std::vector<std::size_t> pieces;
    } cases[] = {
        {"nothing", 0, {}},
        {"one byte", 1, {}},
        {"55", 55, {}},
        {"56", 56, {}},
        {"63", 63, {}},
        {"64", 64, {}},
        {"65", 65, {}},
        {"a piece of 1, the rest after it", 300, {1}},
        {"pieces of 55, 56, 63, 64, 65", 303, {55, 56, 63, 64}},
        {"a piece ending mid-block", 200, {100}},
        {"empty pieces first, between and last", 129, {0, 0, 64, 0, 65}},
        {"pieces one byte shy of blocks", 1000, {127, 191, 255}},
        {"long pieces out of step with the blocks", 70'000, {3, 4093, 20'007, 1, 30'000}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string bytes = data.substr(0, c.length);
        for (std::size_t step : {std::size_t{1}, std::size_t{7}, std::size_t{63}, std::size_t{64}, std::size_t{65},
                                 std::size_t{4097}, std::size_t{1} << 30}) {
            if (step == 1 && c.length > 2000) continue;
            Sha256Pair pair(engine);
            ExpectPieces(pair, bytes, c.pieces, step);
        }
    }
    // Pieces and updates of random sizes, one pair over many rounds: a state left behind by one
    // round would show in the next.
    std::mt19937 random(5);
    Sha256Pair pair(engine);
    for (int round = 0; round < 200; ++round) {
        const std::string bytes = Bytes(random() % 3000, round);
        std::vector<std::size_t> pieces;
        for (std::size_t left = bytes.size(); left > 0 && random() % 4 != 0;) {
            pieces.push_back(random() % (left + 1));
            left -= pieces.back();
        }
        ExpectPieces(pair, bytes, pieces, 1 + random() % 200);
        if (::testing::Test::HasFailure()) FAIL() << "round " << round;
    }
}

TEST(Sha256Pair, InterleavedEngineAgreesWithTheLibrary) {
    if (!Sha256Pair::InterleavedHere()) GTEST_SKIP() << "this processor has no SHA instructions";
    ASSERT_TRUE(Sha256Pair().Interleaved());
    ExpectEngineRight(Sha256Pair::Engine::fastest);
}

TEST(Sha256Pair, LibraryEngineAgreesWithTheLibrary) {
    ASSERT_FALSE(Sha256Pair(Sha256Pair::Engine::library).Interleaved());
    ExpectEngineRight(Sha256Pair::Engine::library);
}

}  // namespace
}  // namespace vorel
