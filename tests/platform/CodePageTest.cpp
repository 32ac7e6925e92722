#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/CodePage.h"

namespace vorel {
namespace {

TEST(CodePage932, ConvertsRepresentableText) {
    struct {
        const char* text;
        std::string bytes;
    } cases[] = {
        {"data.zip", "data.zip"},
        {"ソ", "\x83\x5C"},                 // trail byte is a backslash
        {"表", "\x95\x5C"},
        {"ポ", "\x83\x7C"},                 // trail byte is a vertical bar
        {"ﾊﾞｰ", "\xCA\xDE\xB0"},           // half-width katakana: single bytes
        {"終了", "\x8F\x49\x97\xB9"},
        {"～", "\x81\x60"},                 // full-width tilde is the wave dash's code
        {"", ""},
    };
    for (const auto& c : cases) {
        const auto bytes = ToCodePage932(c.text);
        ASSERT_TRUE(bytes.has_value()) << c.text;
        EXPECT_EQ(*bytes, c.bytes) << c.text;
        EXPECT_EQ(FromCodePage932(c.bytes), std::optional<std::string>(c.text)) << c.text;
    }
}

TEST(CodePage932, RefusesTextThatDoesNotComeBackUnchanged) {
    const char* cases[] = {
        "caf\xC3\xA9",          // é
        "\xF0\x9F\x98\x80",     // an emoji
        "\xE3\x80\x9C",         // U+301C wave dash: comes back as the full-width tilde
        "\xFF\xFE",             // not UTF-8
        "abc\xE3\x81",          // cut in the middle of a character
    };
    for (const char* text : cases) {
        EXPECT_EQ(ToCodePage932(text), std::nullopt) << text;
    }
}

TEST(CodePage932, RefusesInvalidBytesOnTheWayBack) {
    EXPECT_EQ(FromCodePage932("\x83"), std::nullopt);  // a lead byte alone
}

}  // namespace
}  // namespace vorel
