/*
 * Chooses between Japanese and English from locale variables, and translates by looking up the
 * Japanese text itself as the key in a catalogue image held in memory. LanguageFor only decides;
 * the choice takes effect through SetCurrent, whose one atomic value both Translate overloads read
 * on each call. A lookup lays a MoImage over the image's bytes and searches it, and a text that is
 * not found comes back in Japanese. EntryCount and EntryAt walk an image by index, whatever the
 * current language is.
 */
#include "platform/Language.h"

#include <atomic>
#include <cstdint>
#include <cstring>

namespace vorel::language {

namespace {

// "ja_JP.UTF-8", "ja@x", "ja": the language part of a locale name.
std::string_view LanguagePart(std::string_view locale) {
    return locale.substr(0, locale.find_first_of("_.@"));
}

bool IsPlainLocale(std::string_view locale) {
    return locale == "C" || locale == "POSIX" || locale.starts_with("C.") || locale.starts_with("C@");
}

// The language with a catalogue (Japanese being the program's own) that locale names, if any.
std::optional<Language> CatalogueFor(std::string_view locale) {
    const std::string_view part = LanguagePart(locale);
    if (part == "ja") return Language::japanese;
    if (part == "en") return Language::english;
    return std::nullopt;
}

// An empty variable counts as unset. The pointer leads into the caller's optional and is good only
// as long as that is.
const std::string* SetAndNotEmpty(const std::optional<std::string>& value) {
    return value && !value->empty() ? &*value : nullptr;
}

}  // namespace

// The first variable that is not empty decides, even if it names a language without a catalogue. A
// plain locale ends in Japanese before the language list is looked at.
Language LanguageFor(const LocaleVariables& variables) {
    const std::string* locale = SetAndNotEmpty(variables.lcAll);
    if (locale == nullptr) locale = SetAndNotEmpty(variables.lcMessages);
    if (locale == nullptr) locale = SetAndNotEmpty(variables.lang);
    if (locale == nullptr || IsPlainLocale(*locale)) return Language::japanese;

    // With "fr:en:ja", fr has no catalogue and is passed over, and en gives English. A list
    // without a match leaves the choice to the locale.
    if (const std::string* list = SetAndNotEmpty(variables.language)) {
        std::string_view rest = *list;
        while (!rest.empty()) {
            const std::size_t colon = rest.find(':');
            const std::string_view entry = rest.substr(0, colon);
            if (!entry.empty()) {
                if (auto found = CatalogueFor(entry)) return *found;
            }
            // After the last entry colon is npos, and npos + 1 wraps to 0: without this case the
            // same entry would be read forever.
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    return LanguagePart(*locale) == "ja" ? Language::japanese : Language::english;
}

namespace {

std::atomic<Language> g_current{Language::japanese};

// A .mo image as msgfmt writes it: a magic number, the count of strings, and two tables of
// (length, offset) pairs, the originals' sorted by their bytes.
class MoImage {
public:
    // An image that fails a check keeps a count of 0, so Find finds nothing in it.
    explicit MoImage(std::string_view bytes) : m_bytes(bytes) {
        if (m_bytes.size() < 28) return;
        const std::uint32_t magic = Word(0);
        // The magic number read backwards means the other byte order. This must be settled before
        // the next Word, which swaps accordingly.
        if (magic == 0xde120495u) m_swapped = true;
        else if (magic != 0x950412deu) return;
        m_count = Word(8);
        m_originals = Word(12);
        m_translations = Word(16);
        // The offsets are checked first so that the subtractions cannot wrap. A table at 60 in an
        // image of 100 bytes has room for (100 - 60) / 8 = 5 pairs.
        if (m_originals > m_bytes.size() || m_translations > m_bytes.size() ||
            (m_bytes.size() - m_originals) / 8 < m_count || (m_bytes.size() - m_translations) / 8 < m_count)
            m_count = 0;
    }

    std::size_t Count() const { return m_count; }
    std::string_view Original(std::size_t i) const { return String(m_originals + 8 * i); }
    std::string_view Translation(std::size_t i) const { return String(m_translations + 8 * i); }

    // The translation of key, or nullptr.
    const char* Find(std::string_view key) const {
        std::size_t low = 0, high = m_count;
        while (low < high) {
            const std::size_t middle = low + (high - low) / 2;
            const int order = Original(middle).compare(key);
            if (order == 0) {
                const std::string_view found = Translation(middle);
                // An empty translation counts as none, so the caller keeps the Japanese.
                return found.empty() ? nullptr : found.data();
            }
            if (order < 0) low = middle + 1;
            else high = middle;
        }
        return nullptr;
    }

private:
    std::uint32_t Word(std::size_t at) const {
        std::uint32_t word = 0;
        if (at + 4 > m_bytes.size()) return 0;
        std::memcpy(&word, m_bytes.data() + at, 4);
        // Reverses the four bytes: 0xde120495 becomes 0x950412de.
        if (m_swapped)
            word = (word >> 24) | ((word >> 8) & 0xff00u) | ((word << 8) & 0xff0000u) | (word << 24);
        return word;
    }
    std::string_view String(std::size_t entry) const {
        const std::uint32_t length = Word(entry);
        const std::uint32_t offset = Word(entry + 4);
        // One byte must remain after the string for its terminator, since Find hands out a bare
        // pointer: at offset 90 of 100, length 9 passes and 10 does not.
        if (offset > m_bytes.size() || m_bytes.size() - offset <= length) return {};
        return m_bytes.substr(offset, length);
    }

    // Not owned: pointers from Find lead into these bytes and outlive the MoImage, but not the
    // image.
    std::string_view m_bytes;
    bool m_swapped = false;
    std::size_t m_count = 0;
    std::size_t m_originals = 0;
    std::size_t m_translations = 0;
};

constexpr char kContextEnd = '\x04';  // between a context and its text in a catalogue's key

}  // namespace

Language Current() { return g_current.load(std::memory_order_relaxed); }
void SetCurrent(Language language) { g_current.store(language, std::memory_order_relaxed); }

const char* Translate(const char* japanese) {
    const Language language = Current();
    // The empty key is the catalogue's own header.
    if (language == Language::japanese || *japanese == '\0') return japanese;
    const char* found = MoImage(detail::CatalogueImage(language)).Find(japanese);
    return found != nullptr ? found : japanese;
}

const char* Translate(const char* context, const char* japanese) {
    const Language language = Current();
    if (language == Language::japanese) return japanese;
    // The context is part of the key, so one Japanese text can have a translation for each
    // context.
    const std::string key = std::string(context) + kContextEnd + japanese;
    const char* found = MoImage(detail::CatalogueImage(language)).Find(key);
    return found != nullptr ? found : japanese;
}

namespace detail {

std::string_view CompiledCatalogue(std::string_view code);

std::string_view CatalogueImage(Language language) {
    switch (language) {
    case Language::english: return CompiledCatalogue("en");
    case Language::japanese: break;
    }
    return {};
}

std::size_t EntryCount(std::string_view image) { return MoImage(image).Count(); }

CatalogueEntry EntryAt(std::string_view image, std::size_t index) {
    const MoImage mo(image);
    std::string_view key = mo.Original(index);
    CatalogueEntry entry;
    if (const std::size_t end = key.find(kContextEnd); end != std::string_view::npos) {
        entry.context = key.substr(0, end);
        key.remove_prefix(end + 1);
    }
    entry.japanese = key;
    entry.translation = mo.Translation(index);
    return entry;
}

}  // namespace detail

}  // namespace vorel::language
