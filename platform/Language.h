#pragma once
#include <fmt/format.h>

#include <optional>
#include <string>
#include <string_view>

// The language the program speaks, and its texts in it. The Japanese texts are the program's own:
// they are what the code holds, and they are the keys of the catalogue. Every other language has
// one catalogue built from its po/LANG.po, compiled into the programs.
namespace vorel::language {

enum class Language { japanese, english };

// The variables that choose the language, each as set (nullopt: not set).
struct LocaleVariables {
    std::optional<std::string> language;    // LANGUAGE: a colon list, tried in order
    std::optional<std::string> lcAll;       // LC_ALL
    std::optional<std::string> lcMessages;  // LC_MESSAGES
    std::optional<std::string> lang;        // LANG
};

// The language these variables ask for, the way gettext reads them: the locale is the first of
// LC_ALL, LC_MESSAGES and LANG that is set and not empty; LANGUAGE is heard only when that locale
// is not C, and its first entry with a catalogue wins. Japanese for a Japanese locale, for C and
// POSIX and when nothing is set; English for any other, until a catalogue of its own is added.
Language LanguageFor(const LocaleVariables& variables);

// The process's own variables.
LocaleVariables ProcessLocaleVariables();

// The language of this user. On Windows: what the variables ask for when any is set, else the
// user's interface language (Japanese for a Japanese one, English for the rest).
Language UserLanguage();

// The language the texts are shown in: Japanese until a program sets another (the programs set
// UserLanguage() when they start).
Language Current();
void SetCurrent(Language language);

// The text in the current language: the catalogue's counterpart of the Japanese text, or the
// text itself in Japanese (and for a text the catalogue lacks). The result lives as long as the
// program.
const char* Translate(const char* japanese);
// The same for a text whose Japanese is shared by texts that read differently in other
// languages: context tells them apart.
const char* Translate(const char* context, const char* japanese);

// One entry of a catalogue: context (empty for none), the Japanese text and its counterpart.
struct CatalogueEntry {
    std::string_view context;
    std::string_view japanese;
    std::string_view translation;
};

// Calls visit for every entry of language's catalogue (none for Japanese).
template <class Visit>
void ForEachEntry(Language language, Visit visit);

// Marks a text of the catalogue (xgettext finds the texts by these names: po/README).
constexpr const char* N_(const char* japanese) { return japanese; }
// A text whose Japanese is shared with another that reads differently in other languages.
struct InContext {
    const char* context;
    const char* japanese;
};
constexpr InContext NC_(const char* context, const char* japanese) { return {context, japanese}; }

inline const char* Tr(const char* text) { return Translate(text); }
inline const char* Tr(InContext text) { return Translate(text.context, text.japanese); }

// text in the current language with its places filled from args (fmt's syntax: {} in order,
// {name} from fmt::arg).
template <class... Args>
std::string Format(const char* text, Args&&... args) {
    return fmt::format(fmt::runtime(Tr(text)), std::forward<Args>(args)...);
}

namespace detail {
// A compiled catalogue: a gettext .mo image.
std::string_view CatalogueImage(Language language);
std::size_t EntryCount(std::string_view image);
CatalogueEntry EntryAt(std::string_view image, std::size_t index);
}  // namespace detail

template <class Visit>
void ForEachEntry(Language language, Visit visit) {
    const std::string_view image = detail::CatalogueImage(language);
    const std::size_t count = detail::EntryCount(image);
    for (std::size_t i = 0; i < count; ++i) visit(detail::EntryAt(image, i));
}

}  // namespace vorel::language
