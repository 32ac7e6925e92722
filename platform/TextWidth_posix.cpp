#include <locale.h>
#include <wchar.h>

#include "platform/TextWidth.h"

namespace vorel {

int TerminalColumns(char32_t c) {
    // The C library's widths under its UTF-8 locale, whatever locale the program runs in; the
    // locale is switched for this thread only.
    static const locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
    if (utf8 == static_cast<locale_t>(0)) return c < 0x20 || (c >= 0x7F && c < 0xA0) ? -1 : 1;
    const locale_t before = ::uselocale(utf8);
    const int columns = ::wcwidth(static_cast<wchar_t>(c));
    ::uselocale(before);
    return columns;
}

}  // namespace vorel
