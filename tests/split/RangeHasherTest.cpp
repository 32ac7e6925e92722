// The in-order hasher's digests of each range beside the whole: with the read-ahead (in chunks of
// any size), without it, and on the caller's thread, from the two streams in one loop or from two
// Sha256, every way gives the digests of the same bytes; a failed read of a chunk read ahead is
// the failure Finish reports.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "fixtures/FaultInjection.h"
#include "fixtures/Sha256Oracle.h"
#include "fixtures/TempDir.h"
#include "split/RangeHasher.h"

namespace vorel {
namespace {

using namespace vorel::testing;

TEST(RangeHasher, InOrderWithEachRangeGivesTheDigestsOfTheSameBytes) {
    TempDir dir;
    const std::string data = PatternBytes(9'000'000, 3);
    WriteFile(dir / "f", data);
    // Ranges of the whole in steps that cross no range's end; the ranges end at 5,000,001 and at
    // the end, with an empty range between.
    const struct {
        std::uint64_t offset, size;
        bool endsRange;
    } adds[] = {{0, 3'000'000, false}, {3'000'000, 2'000'001, true}, {5'000'001, 0, true}, {5'000'001, 3'999'999, true}};
    const std::vector<std::string> ranges = {Sha256Hex(data.substr(0, 5'000'001)), Sha256Hex(""),
                                             Sha256Hex(data.substr(5'000'001))};
    // Small chunks that divide no range: many more chunks than wait at once, so that the chunks'
    // buffers are used again while earlier bytes may still be hashed.
    constexpr std::uint32_t kSmall = 100'003;
    const struct {
        const char* label;
        RangeHasher::Where where;
        unsigned readers;
        bool eachToo;
        std::uint32_t chunk;
    } cases[] = {
        {"read ahead", RangeHasher::Where::besideTheCaller, 3, true, RangeHasher::kAheadChunk},
        {"read ahead in small chunks", RangeHasher::Where::besideTheCaller, 1, true, kSmall},
        {"the whole only, read ahead in small chunks", RangeHasher::Where::besideTheCaller, 1, false, kSmall},
        {"one thread reading", RangeHasher::Where::besideTheCaller, 0, true, RangeHasher::kAheadChunk},
        {"on the caller", RangeHasher::Where::onTheCaller, 3, true, RangeHasher::kAheadChunk},
    };
    for (const auto& c : cases) {
        for (const Sha256Pair::Engine engine : {Sha256Pair::Engine::fastest, Sha256Pair::Engine::library}) {
            SCOPED_TRACE(std::string(c.label) + (engine == Sha256Pair::Engine::library ? ", two Sha256" : ""));
            auto file = std::make_shared<CFile>();
            file->OpenToRead(dir / "f");
            RangeHasher hasher(RangeHasher::Mode::allInOrder, RangeHasher::Algorithm::sha256, c.where, c.readers,
                               c.eachToo, c.chunk, engine);
            for (const auto& add : adds) hasher.Add(file, add.offset, add.size, add.endsRange);
            const RangeHasher::Results results = hasher.Finish();
            ASSERT_EQ(results.sha256.size(), 1u);
            EXPECT_EQ(ToHex(results.sha256[0]), Sha256Hex(data));
            ASSERT_EQ(results.ranges.size(), c.eachToo ? ranges.size() : 0u);
            for (std::size_t i = 0; i < results.ranges.size(); ++i)
                EXPECT_EQ(ToHex(results.ranges[i]), ranges[i]) << i;
        }
    }
}

TEST(RangeHasher, AFailedReadAheadIsTheFailureFinishReports) {
    TempDir dir;
    WriteFile(dir / "f", PatternBytes(9'000'000, 4));
    fault::Scope seam;
    fault::Install({.op = fault::Op::ReadAt, .nth = 3, .error = EIO, .pathContains = "/f"});
    auto file = std::make_shared<CFile>();
    file->OpenToRead(dir / "f");
    RangeHasher hasher(RangeHasher::Mode::allInOrder, RangeHasher::Algorithm::crc32,
                       RangeHasher::Where::besideTheCaller, 3);
    hasher.Add(file, 0, 9'000'000);
    try {
        hasher.Finish();
        ADD_FAILURE() << "the failed read went unnoticed";
    } catch (const CFileException& failure) {
        EXPECT_EQ(failure.m_cause, CFileException::hardIO);
    }
}

}  // namespace
}  // namespace vorel
