// Writes the terminal widths of every code point as the C library of the build machine gives
// them (wcwidth under its UTF-8 locale), for the Windows build, whose C library has none: one
// row {first, last, columns} for each run of code points whose width is not 1.
//
//   terminal-width-table OUTPUT
#include <locale.h>
#include <wchar.h>

#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: terminal-width-table OUTPUT\n");
        return 2;
    }
    if (::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) {
        std::fprintf(stderr, "terminal-width-table: no C.UTF-8 locale on this machine\n");
        return 1;
    }
    std::FILE* out = std::fopen(argv[1], "w");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    std::fprintf(out, "// Written by terminal-width-table from this machine's C library: do not edit.\n");
    constexpr unsigned kLast = 0x10FFFF;
    unsigned first = 0;
    int columns = ::wcwidth(0);
    for (unsigned c = 1; c <= kLast + 1; ++c) {
        const int next = c <= kLast ? ::wcwidth(static_cast<wchar_t>(c)) : 1 - columns;
        if (next == columns) continue;
        if (columns != 1) std::fprintf(out, "{0x%X, 0x%X, %d},\n", first, c - 1, columns);
        first = c;
        columns = next;
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
