/*
 * Lets the locale variables decide the language first, and falls back on the Windows interface
 * language when they name no locale.
 */
#include <windows.h>

#include <cstdlib>

#include "platform/Language.h"
#include "platform/win32/Text.h"

namespace vorel::language {

namespace {
std::optional<std::string> Variable(const wchar_t* name) {
    const wchar_t* value = _wgetenv(name);
    return value != nullptr ? std::optional<std::string>(win32::Narrow(value)) : std::nullopt;
}
}  // namespace

LocaleVariables ProcessLocaleVariables() {
    return {Variable(L"LANGUAGE"), Variable(L"LC_ALL"), Variable(L"LC_MESSAGES"), Variable(L"LANG")};
}

Language UserLanguage() {
    const LocaleVariables variables = ProcessLocaleVariables();
    // An empty value counts as unset. LANGUAGE set alone is not enough, as LanguageFor hears it
    // only beside a locale.
    auto set = [](const std::optional<std::string>& value) { return value && !value->empty(); };
    // The variables a user of gettext's programs sets on Windows too come first.
    if (set(variables.lcAll) || set(variables.lcMessages) || set(variables.lang)) return LanguageFor(variables);
    // Just the primary language is compared, so the regional variant makes no difference.
    return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? Language::japanese : Language::english;
}

}  // namespace vorel::language
