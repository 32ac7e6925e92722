/*
 * Reads the four locale variables from the environment and leaves the choice of language to
 * LanguageFor.
 */
#include <cstdlib>

#include "platform/Language.h"

namespace vorel::language {

namespace {
std::optional<std::string> Variable(const char* name) {
    const char* value = std::getenv(name);
    // An unset variable becomes nullopt, while one set to nothing stays an empty string.
    return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
}
}  // namespace

LocaleVariables ProcessLocaleVariables() {
    return {Variable("LANGUAGE"), Variable("LC_ALL"), Variable("LC_MESSAGES"), Variable("LANG")};
}

Language UserLanguage() { return LanguageFor(ProcessLocaleVariables()); }

}  // namespace vorel::language
