/*
 * Tests the choice between Japanese and English from the locale variables, the lookup of texts in
 * the chosen language, and the catalogue itself. A parameterised table feeds LanguageFor directly,
 * while the lookup tests go through SetCurrent and Tr, which share one current language that has
 * to be Japanese again after each English test. The catalogue tests first compare the built-in
 * entries with each other. On systems other than Windows they also run the gettext tools over the
 * program's sources, to find marked texts without a translation and Japanese literals that were
 * never marked.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/Language.h"
#include "split/Messages.h"

#ifndef _WIN32
#include <filesystem>
#include <fstream>
#include <iterator>

#include "fixtures/Ci.h"
#include "fixtures/Process.h"
#include "fixtures/TempDir.h"
#endif

namespace vorel::language {
namespace {

// One row of the table. The name becomes part of the test's name, so it must be unique in the
// table and made of letters and digits.
struct ChoiceCase {
    const char* name;
    // The rows fill this in the order LANGUAGE, LC_ALL, LC_MESSAGES, LANG.
    LocaleVariables variables;
    Language expected;
};

// GoogleTest finds this by argument lookup and prints the row's name in place of its raw bytes.
void PrintTo(const ChoiceCase& c, std::ostream* out) { *out << c.name; }

class LanguageChoiceTest : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(LanguageChoiceTest, FollowsTheVariablesAsGettextDoes) {
    EXPECT_EQ(LanguageFor(GetParam().variables), GetParam().expected);
}

constexpr auto ja = Language::japanese;
constexpr auto en = Language::english;
// Kept apart from an empty string so that the table can show both: an empty variable has to count
// as one that is not set.
const std::nullopt_t unset = std::nullopt;

// LC_ALL goes before LC_MESSAGES, and that before LANG; the first that is not empty gives the
// locale. No locale, C or POSIX means Japanese, whatever LANGUAGE says. Under another locale the
// LANGUAGE list is tried first: "fr:de:ja:en" passes over fr and de and stops at ja, while "fr:de"
// runs out and leaves the choice to the locale. A locale with no catalogue, such as fr_FR, gives
// English.
INSTANTIATE_TEST_SUITE_P(
    Variables, LanguageChoiceTest,
    ::testing::Values(
        ChoiceCase{"NothingSet", {unset, unset, unset, unset}, ja},
        ChoiceCase{"AllEmpty", {"", "", "", ""}, ja},
        ChoiceCase{"LangC", {unset, unset, unset, "C"}, ja},
        ChoiceCase{"LangCUtf8", {unset, unset, unset, "C.UTF-8"}, ja},
        ChoiceCase{"LangPosix", {unset, unset, unset, "POSIX"}, ja},
        ChoiceCase{"LangJapanese", {unset, unset, unset, "ja_JP.UTF-8"}, ja},
        ChoiceCase{"LangJapaneseBare", {unset, unset, unset, "ja"}, ja},
        ChoiceCase{"LangEnglish", {unset, unset, unset, "en_US.UTF-8"}, en},
        ChoiceCase{"LangFrenchHasNoCatalogue", {unset, unset, unset, "fr_FR.UTF-8"}, en},
        ChoiceCase{"LangGermanWithModifier", {unset, unset, unset, "de_DE@euro"}, en},
        ChoiceCase{"LcMessagesBeforeLang", {unset, unset, "en_GB.UTF-8", "ja_JP.UTF-8"}, en},
        ChoiceCase{"LcMessagesCBeforeLang", {unset, unset, "C", "en_US.UTF-8"}, ja},
        ChoiceCase{"LcAllBeforeLcMessages", {unset, "ja_JP.UTF-8", "en_US.UTF-8", "en_US.UTF-8"}, ja},
        ChoiceCase{"EmptyLcAllIsUnset", {unset, "", "en_US.UTF-8", unset}, en},
        ChoiceCase{"LanguageWinsOverTheLocale", {"ja", unset, unset, "en_US.UTF-8"}, ja},
        ChoiceCase{"LanguageEnglishOverJapanese", {"en", unset, unset, "ja_JP.UTF-8"}, en},
        ChoiceCase{"LanguageSkipsEntriesWithoutCatalogue", {"fr:de:ja:en", unset, unset, "en_US.UTF-8"}, ja},
        ChoiceCase{"LanguageSkipsEmptyEntries", {"::en_GB", unset, unset, "ja_JP.UTF-8"}, en},
        ChoiceCase{"LanguageWithNoCatalogueFallsBackToLocale", {"fr:de", unset, unset, "ja_JP.UTF-8"}, ja},
        ChoiceCase{"LanguageIgnoredUnderC", {"en", unset, unset, "C"}, ja},
        ChoiceCase{"LanguageIgnoredWithNoLocale", {"en", unset, unset, unset}, ja}),
    [](const auto& info) { return std::string(info.param.name); });

// Sets the language for one test and puts Japanese back after it.
class InEnglish : public ::testing::Test {
protected:
    void SetUp() override { SetCurrent(Language::english); }
    // Runs after a failed assertion as well, so a failure here does not leave English set for the
    // tests that follow.
    void TearDown() override { SetCurrent(Language::japanese); }
};

TEST_F(InEnglish, TextsComeFromTheCatalogueAndUnknownOnesStayAsTheyAre) {
    EXPECT_STREQ(Tr(messages::kSplitDone), "The file has been split.");
    EXPECT_STREQ(Tr(messages::kWarningCaption), "Warning");
    EXPECT_STREQ(Tr(messages::kDoneCaption), "Vorel");
    EXPECT_STREQ(Tr("カタログにない文"), "カタログにない文");
    // The empty text is the key of the catalogue's header, so a plain lookup would return the
    // header's lines.
    EXPECT_STREQ(Tr(""), "");
    EXPECT_EQ(messages::AboutFile("a.zip", Tr(messages::kNoSplit)),
              "a.zip:\r\n\r\nThe file is no larger than the piece size.\r\nThere is no need to split it.");
    // Format is given the untranslated text and looks it up itself, whereas AboutFile above is
    // handed a text that has been through Tr. Named arguments let a translation put its places in
    // another order.
    EXPECT_EQ(Format(messages::kNoRoom, fmt::arg("needed", "2,048"), fmt::arg("free", "1,024")),
              "There is not enough free space on the destination disk.\r\n"
              "The split needs 2,048 bytes, but only 1,024 bytes are free.\r\nThis file cannot be split.");
}

TEST(Japanese, IsTheTextsThemselves) {
    // Relies on the English tests having put the language back; with English still set the
    // comparisons below would mean nothing.
    ASSERT_EQ(Current(), Language::japanese);
    // On C strings EXPECT_EQ compares addresses, not characters: Japanese needs no lookup and
    // gives back the very text it was passed.
    EXPECT_EQ(Tr(messages::kSplitDone), messages::kSplitDone);
    EXPECT_STREQ(Tr(messages::kDoneCaption), "警告");
    EXPECT_EQ(messages::AboutFile("a.zip", Tr(messages::kNoSplit)),
              "a.zipについて。\r\n\r\nファイルサイズが分割サイズ以下になっています。\r\nファイルを分割する必要はありません。");
}

// The places a text has for the program to fill: {}, {name}, and the window's %1, %2.
std::multiset<std::string> PlacesOf(std::string_view text) {
    // Takes one digit after the percent sign. A brace place counts with all it contains, so {free}
    // and {needed} are different places.
    static const std::regex place(R"(\{[^{}]*\}|%[0-9])");
    std::multiset<std::string> places;
    // The iterator's matches point into this string, so it has to outlive the loop.
    const std::string copy(text);
    for (auto it = std::sregex_iterator(copy.begin(), copy.end(), place); it != std::sregex_iterator(); ++it)
        places.insert(it->str());
    return places;
}

TEST(Catalogue, EveryEnglishTextIsThereWithTheSamePlaces) {
    std::size_t entries = 0;
    ForEachEntry(Language::english, [&](const CatalogueEntry& entry) {
        // Leaves only the callback, so the walk goes on with the next entry.
        if (entry.japanese.empty()) return;  // the catalogue's header
        ++entries;
        SCOPED_TRACE(std::string(entry.japanese));
        EXPECT_FALSE(entry.translation.empty());
        // Compared as multisets: a translation may reorder its places, but may not drop, add or
        // repeat one.
        EXPECT_EQ(PlacesOf(entry.translation), PlacesOf(entry.japanese));
        // Japanese punctuation left in an English text is a text not translated.
        EXPECT_EQ(std::string(entry.translation).find("。"), std::string::npos);
    });
    // Without a lower bound, a catalogue that failed to load would pass, since the checks above
    // would never run.
    EXPECT_GT(entries, 100u);
}

#ifndef _WIN32

std::vector<std::string> ProgramSources() {
    std::vector<std::string> sources;
    // A folder that is not listed here is not searched, so its texts escape both gettext tests
    // below.
    for (const char* layer : {"platform", "split", "settings", "cli", "app"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(std::filesystem::path(VOREL_SOURCE_DIR) / layer)) {
            const auto ext = entry.path().extension();
            if (ext == ".h" || ext == ".cpp") sources.push_back(entry.path().string());
        }
    }
    // Directory iteration has no fixed order; sorting gives xgettext the same command line on
    // every run.
    std::sort(sources.begin(), sources.end());
    return sources;
}

// The gettext tools these tests run; nullopt when they are all there.
std::optional<std::string> MissingTools() {
    for (const char* tool : {"xgettext", "msgcmp", "msgen", "msgfmt"})
        if (!testing::OnPath(tool)) return std::string(tool) + " is not installed (gettext)";
    return std::nullopt;
}

// A macro because FAIL and GTEST_SKIP return from the function they stand in, which must be the
// test itself. Under CI a missing tool is a failure, so the checks cannot quietly drop out there.
#define VOREL_REQUIRE_GETTEXT()                                  \
    do {                                                         \
        if (auto missing = MissingTools()) {                     \
            if (::vorel::testing::UnderCi()) FAIL() << *missing; \
            GTEST_SKIP() << *missing;                            \
        }                                                        \
    } while (0)

// xgettext over the program's sources with extra (its keywords or --extract-all) into pot.
void Extract(const std::vector<std::string>& extra, const std::filesystem::path& pot) {
    std::vector<std::string> argv = {"xgettext", "--from-code=UTF-8", "--language=C++", "--no-location",
                                     "--sort-output", "-o", pot.string()};
    argv.insert(argv.end(), extra.begin(), extra.end());
    const std::vector<std::string> sources = ProgramSources();
    argv.insert(argv.end(), sources.begin(), sources.end());
    const auto run = testing::RunProcess(argv);
    // Returns from Extract only, so callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as
    // well.
    ASSERT_EQ(run.exitStatus, 0) << run.err;
}

// For NC_ the first argument is the context and the second the text; the other two take their
// first argument.
const std::vector<std::string> kKeywords = {"--keyword=N_", "--keyword=NC_:1c,2", "--keyword=UiText"};

TEST(Catalogue, EveryMarkedTextHasItsEnglishCounterpart) {
    VOREL_REQUIRE_GETTEXT();
    testing::TempDir dir;
    const auto pot = dir.path() / "vorel.pot";
    ASSERT_NO_FATAL_FAILURE(Extract(kKeywords, pot));
    // msgcmp: every text of the template is defined, and translated, in the catalogue.
    const auto compared =
        testing::RunProcess({"msgcmp", std::string(VOREL_SOURCE_DIR) + "/po/en.po", pot.string()});
    EXPECT_EQ(compared.exitStatus, 0) << compared.err;
}

// The Japanese texts of a template compiled with each text as its own translation.
std::set<std::string> JapaneseTextsOf(const std::filesystem::path& pot, const std::filesystem::path& work) {
    // Both files are named after the template, so marked.pot and all.pot can share one folder.
    const auto mo = work / (pot.stem().string() + ".mo");
    const auto filled = work / (pot.stem().string() + "-filled.po");
    // msgfmt leaves out entries without a translation, so each text is first filled in as its own.
    EXPECT_EQ(testing::RunProcess({"msgen", "-o", filled.string(), pot.string()}).exitStatus, 0);
    EXPECT_EQ(testing::RunProcess({"msgfmt", "-o", mo.string(), filled.string()}).exitStatus, 0);
    std::ifstream in(mo, std::ios::binary);
    const std::string image((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::set<std::string> texts;
    for (std::size_t i = 0; i < detail::EntryCount(image); ++i) {
        const std::string text(detail::EntryAt(image, i).japanese);
        // Kana and kanji (U+3000-U+9FFF: E3 to E9 as a first byte) and the full- and half-width
        // forms (U+FF00-U+FFBF: EF BC to EF BE).
        bool japanese = false;
        // Bytes can be tested without decoding, because UTF-8 continuation bytes stay below 0xC0.
        // The full stop E3 80 82 matches at its first byte, and a full-width letter such as EF BC
        // AD by its first two.
        for (std::size_t at = 0; at < text.size() && !japanese; ++at) {
            const auto byte = static_cast<unsigned char>(text[at]);
            const auto next = at + 1 < text.size() ? static_cast<unsigned char>(text[at + 1]) : 0;
            japanese = (byte >= 0xE3 && byte <= 0xE9) || (byte == 0xEF && next >= 0xBC && next <= 0xBE);
        }
        if (japanese) texts.insert(text);
    }
    return texts;
}

TEST(Catalogue, NoJapaneseLiteralOfTheProgramBypassesIt) {
    VOREL_REQUIRE_GETTEXT();
    testing::TempDir dir;
    ASSERT_NO_FATAL_FAILURE(Extract(kKeywords, dir.path() / "marked.pot"));
    // Takes every string literal, marked or not; what is Japanese here and absent from the marked
    // set has bypassed the catalogue.
    ASSERT_NO_FATAL_FAILURE(Extract({"--extract-all"}, dir.path() / "all.pot"));
    const std::set<std::string> marked = JapaneseTextsOf(dir.path() / "marked.pot", dir.path());
    // Japanese that the user never reads as a text of the program: the rejoin script's own
    // lines (the same in every language), the characters a box's lines may not start with, and
    // the name of the Japanese font the dialogs are laid out in.
    const std::set<std::string> notTexts = {
        "ファイルを復元するためのバッチファイル",
        " ファイルを復元するためのバッチファイル\r\n\r\n",
        "\r\nREM // -------- 終了\r\n",
        "ＭＳ Ｐゴシック",
    };
    for (const std::string& text : JapaneseTextsOf(dir.path() / "all.pot", dir.path())) {
        // Whole texts are compared, so an exempt literal that changes in the program has to change
        // in the list above too.
        if (marked.count(text) != 0 || notTexts.count(text) != 0) continue;
        if (text.starts_with("、。，．")) continue;  // the line-start table of the message boxes
        ADD_FAILURE() << "a Japanese text outside the catalogue: " << text;
    }
}

#endif

}  // namespace
}  // namespace vorel::language
