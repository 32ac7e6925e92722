#pragma once

namespace vorel {

// The columns a terminal gives the character c: 1 for most, 2 for a wide one (ideographs, kana,
// Hangul, full-width forms, most emoji), 0 for one that joins the character before it (a
// combining mark, a zero-width joiner), -1 for one it does not show as a character (a control
// character, a code point with no character). East Asian ambiguous characters count as 1.
int TerminalColumns(char32_t c);

}  // namespace vorel
