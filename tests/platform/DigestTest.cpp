// SHA-256 and CRC-32 against published check values, fed in pieces of awkward sizes.
#include <gtest/gtest.h>

#include <string>

#include "platform/Digest.h"

namespace vorel {
namespace {

// Hashes the bytes in pieces of the given step, the last one shorter where they do not divide
// evenly: 56 bytes in steps of 63 make one piece of 56. Empty input makes no Update call, so
// Finish must work on a fresh object. A step of 0 would never end.
std::string Sha256Of(const std::string& bytes, std::size_t step) {
    Sha256 sha;
    for (std::size_t at = 0; at < bytes.size(); at += step)
        sha.Update(bytes.data() + at, std::min(step, bytes.size() - at));
    return ToHex(sha.Finish());
}

TEST(Sha256, KnownAnswers) {
    const struct {
        const char* label;
        std::string input;
        const char* hex;
    } cases[] = {
        {"empty", "", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"two blocks", "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"a million a", std::string(1'000'000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // SHA-256 works on 64-byte blocks. The first step gives the whole input at once, and 1, 63
        // and 4097 (64 * 64 + 1) make pieces end inside a block, so that leftover bytes must be
        // carried to the next Update.
        for (std::size_t step : {std::size_t{1} << 30, std::size_t{1}, std::size_t{63}, std::size_t{4097}}) {
            if (step == 1 && c.input.size() > 10'000) continue;
            EXPECT_EQ(Sha256Of(c.input, step), c.hex) << "in steps of " << step;
        }
    }
}

// Without the reset in Finish, the second digest would also depend on the first "abc".
TEST(Sha256, FinishStartsOver) {
    Sha256 sha;
    sha.Update("abc", 3);
    sha.Finish();
    sha.Update("abc", 3);
    EXPECT_EQ(ToHex(sha.Finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256, HexReadsBothCasesAndNothingElse) {
    Sha256Digest digest{};
    const std::string lower = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    std::string upper = lower;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    ASSERT_TRUE(FromHex(upper, digest));
    EXPECT_EQ(ToHex(digest), lower);
    // The first two are 63 and 65 characters long. The others keep the length of 64, so they must
    // be refused for a character: signs, spaces and "0x" are what lenient number parsers such as
    // strtoul let through.
    for (const std::string& bad : {lower.substr(1), lower + "0", "g" + lower.substr(1), " " + lower.substr(1),
                                     "+" + lower.substr(1), "-" + lower.substr(1), "0x" + lower.substr(2),
                                     lower.substr(0, 62) + "+f", lower.substr(0, 63) + " "}) {
        // A refusal must not leave a half-written digest, even where 63 good digits come before
        // the bad character.
        Sha256Digest untouched{};
        EXPECT_FALSE(FromHex(bad, untouched)) << bad;
        EXPECT_EQ(untouched, Sha256Digest{});
    }
}

TEST(Crc32, CheckValueInParts) {
    EXPECT_EQ(Crc32(0, "123456789", 9), 0xCBF43926u);
    EXPECT_EQ(Crc32(0, "", 0), 0u);
    const std::string a = "The quick brown fox ", b = "jumps over the lazy dog";
    const std::uint32_t whole = Crc32(0, (a + b).data(), a.size() + b.size());
    EXPECT_EQ(whole, 0x414FA339u);
    // The first argument is the CRC of the bytes before, 0 at the start, so 20 bytes and then 23
    // give the same value as all 43 at once.
    EXPECT_EQ(Crc32(Crc32(0, a.data(), a.size()), b.data(), b.size()), whole);
}

}  // namespace
}  // namespace vorel
