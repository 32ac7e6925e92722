// -s with units, read as split -b reads them: split itself cuts a sparse file of each size and
// one byte more, and the pieces it writes are the oracle.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "cli/ParseArgs.h"
#include "fixtures/Process.h"
#include "fixtures/TempDir.h"

namespace vorel::cli {
namespace {

// The sizes of the pieces split --bytes=text cuts a sparse file of length bytes into; nullopt
// when split refuses the size.
std::optional<std::vector<std::uint64_t>> SplitPieceSizes(const std::string& text, std::uint64_t length) {
    testing::TempDir dir;
    std::ofstream(dir / "src").close();
    std::filesystem::resize_file(dir / "src", length);
    const auto run = testing::RunProcess({"split", "--bytes=" + text, "--filter=wc -c", dir / "src"});
    if (run.exitStatus != 0) return std::nullopt;
    std::vector<std::uint64_t> sizes;
    std::size_t at = 0;
    while (at < run.out.size()) {
        const std::size_t end = run.out.find('\n', at);
        sizes.push_back(std::stoull(run.out.substr(at, end - at)));
        at = end + 1;
    }
    return sizes;
}

constexpr std::uint64_t kKi = 1024;

// Sizes split reads the same way, and that are small enough for it to cut whole here.
const struct {
    const char* text;
    std::uint64_t bytes;
} kUnitCases[] = {
    {"5000", 5000},
    {"007", 7},
    {"3K", 3 * kKi},
    {"3k", 3 * kKi},
    {"3KiB", 3 * kKi},
    {"3kiB", 3 * kKi},
    {"3KB", 3000},
    {"3kB", 3000},
    {"2M", 2 * kKi * kKi},
    {"2m", 2 * kKi * kKi},
    {"2MiB", 2 * kKi * kKi},
    {"2MB", 2'000'000},
    {"2mB", 2'000'000},
    {"1G", kKi * kKi * kKi},
    {"3b", 3 * 512},
    {"1b", 512},
};

TEST(SizeUnits, AsSplitCutsThem) {
    for (const auto& c : kUnitCases) {
        EXPECT_EQ(ParseSize(c.text), static_cast<std::int64_t>(c.bytes)) << c.text;
        EXPECT_EQ(SplitPieceSizes(c.text, c.bytes + 1), (std::vector<std::uint64_t>{c.bytes, 1})) << c.text;
    }
}

// Larger sizes are not cut here: they are made of the units that split agreed to above.
TEST(SizeUnits, LargerUnitsAreMultiplesOfTheGigabyte) {
    EXPECT_EQ(ParseSize("3GiB"), 3 * *ParseSize("1G"));
    EXPECT_EQ(ParseSize("3GB"), 3000 * *ParseSize("1MB"));
    EXPECT_EQ(ParseSize("5T"), 5 * 1024 * *ParseSize("1G"));
    EXPECT_EQ(ParseSize("5TiB"), 5 * 1024 * *ParseSize("1GiB"));
    EXPECT_EQ(ParseSize("5TB"), 5 * 1000 * *ParseSize("1GB"));
    EXPECT_EQ(ParseSize("8388607T"), 8'388'607 * (std::int64_t{1} << 40));  // just below 2^63
    EXPECT_EQ(ParseSize("3P"), 3 * 1024 * *ParseSize("1T"));
    EXPECT_EQ(ParseSize("3PiB"), 3 * 1024 * *ParseSize("1T"));
    EXPECT_EQ(ParseSize("3PB"), 3 * 1000 * *ParseSize("1TB"));
    EXPECT_EQ(ParseSize("7E"), 7 * 1024 * *ParseSize("1P"));
    EXPECT_EQ(ParseSize("9EB"), 9 * 1000 * *ParseSize("1PB"));
}

// split -b takes them for what they are; a sparse file of such a size is beyond a test's folder,
// so split is asked only whether it takes the text (it refuses a size it cannot hold).
TEST(SizeUnits, TheLargestUnitsAreTakenWhereSplitTakesThem) {
    for (const char* text : {"1P", "1PB", "1PiB", "1E", "7E", "1EB", "1EiB", "9EB"}) {
        EXPECT_NE(ParseSize(text), std::nullopt) << text;
        EXPECT_NE(SplitPieceSizes(text, 10), std::nullopt) << text;
    }
}

TEST(SizeUnits, WhatSplitRefusesIsAUsageErrorListingTheUnits) {
    // Refused by both: the case split does not take, a second unit, a fraction, a minus.
    for (const char* text : {"1g", "1t", "1p", "1e", "1kb", "1Kb", "1Mb", "1gB", "1tiB", "1Kib", "1KIB", "1B",
                             "1iB", "1bB", "1biB", "1Z", "1Y", "1ZB", "8E", "1.5K", "-1K", "1K ", "1KiB2", "1KK",
                             "0", "0K"}) {
        EXPECT_EQ(ParseSize(text), std::nullopt) << text;
        EXPECT_EQ(SplitPieceSizes(text, 10), std::nullopt) << text;
    }
    // Sizes beyond 2^63 - 1, and what split takes but a typo may have made: a plus sign, a
    // leading blank, a unit without a number.
    for (const char* text : {"8388608T", "9223372036854775807K", "9223372036854775808",
                             "+1K", " 1K", "K"})
        EXPECT_EQ(ParseSize(text), std::nullopt) << text;

    const ParsedArgs parsed = ParseArgs({"-s", "1g", "a"});
    ASSERT_TRUE(std::holds_alternative<UsageError>(parsed));
    EXPECT_EQ(std::get<UsageError>(parsed).message,
              "invalid size '1g': give a whole number of bytes from 1 to 9223372036854775807, or of "
              "K M G T P E (1024, 1024^2, ...; also KiB MiB ... EiB), KB MB GB TB PB EB (1000, 1000^2, ...) "
              "or b (512)");
}

}  // namespace
}  // namespace vorel::cli
