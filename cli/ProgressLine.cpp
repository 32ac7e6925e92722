#include "cli/ProgressLine.h"

#include <cmath>
#include <cstdio>
#include <ostream>
#include <utility>
#include <vector>

#include "platform/Runtime.h"
#include "platform/TextWidth.h"
#include "split/Messages.h"

namespace vorel::cli {

namespace {

constexpr int kDefaultColumns = 80;

// One character of a UTF-8 text as the terminal shows it.
struct Glyph {
    std::string bytes;
    int width;
};

// Splits text into glyphs, each a character with the marks that join it. A control character,
// a code point with no character or a byte that is not UTF-8 shows as '?': a name must not move
// the cursor or change the terminal's state.
std::vector<Glyph> Glyphs(const std::string& text) {
    std::vector<Glyph> glyphs;
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                                  : (lead >> 3) == 0x1E ? 4 : 0;
        bool valid = length != 0 && i + length <= text.size();
        char32_t code = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
        for (std::size_t k = 1; valid && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            valid = (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        if (!valid) {
            glyphs.push_back({"?", 1});
            ++i;
            continue;
        }
        const bool control = code < 0x20 || (code >= 0x7F && code < 0xA0);  // an overlong NUL too
        const int columns = control ? -1 : TerminalColumns(code);
        if (columns < 0) {
            glyphs.push_back({"?", 1});
        } else if (columns == 0 && !glyphs.empty()) {
            glyphs.back().bytes += text.substr(i, length);  // a mark stays with what it marks
        } else {
            glyphs.push_back({text.substr(i, length), columns});
        }
        i += length;
    }
    return glyphs;
}

int WidthOf(const std::vector<Glyph>& glyphs) {
    int width = 0;
    for (const Glyph& glyph : glyphs) width += glyph.width;
    return width;
}

// The name in at most width columns: cut in its middle with "...", so that its start and its
// extension both show.
std::string FitName(const std::string& name, int width) {
    const std::vector<Glyph> glyphs = Glyphs(name);
    std::string fitted;
    if (WidthOf(glyphs) <= width) {
        for (const Glyph& glyph : glyphs) fitted += glyph.bytes;
        return fitted;
    }
    if (width <= 3) return std::string(static_cast<std::size_t>(std::max(width, 0)), '.');
    const int room = width - 3;
    const int headRoom = (room + 1) / 2;
    int used = 0;
    std::size_t head = 0;
    while (head < glyphs.size() && used + glyphs[head].width <= headRoom) used += glyphs[head++].width;
    int tailUsed = 0;
    std::size_t tail = glyphs.size();
    while (tail > head && used + tailUsed + glyphs[tail - 1].width <= room)
        tailUsed += glyphs[--tail].width;
    for (std::size_t i = 0; i < head; ++i) fitted += glyphs[i].bytes;
    fitted += "...";
    for (std::size_t i = tail; i < glyphs.size(); ++i) fitted += glyphs[i].bytes;
    return fitted;
}

std::string Duration(double seconds) {
    const auto whole = static_cast<long long>(std::ceil(seconds));
    char text[32];
    if (whole >= 3600)
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60, whole % 60);
    else
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    return text;
}

}  // namespace

std::string FormatProgressLine(const std::string& name, int index, int count, std::uint64_t done,
                               std::uint64_t size, double seconds, int width, std::string_view phase) {
    const int percent = size == 0 || done >= size
                            ? 100
                            : static_cast<int>(static_cast<long double>(done) * 100 / size);
    std::string prefix;
    if (count > 1) prefix = "[" + std::to_string(index + 1) + "/" + std::to_string(count) + "] ";

    char figures[160];
    if (!phase.empty()) {
        std::snprintf(figures, sizeof figures, "  %3d%%  %.*s", percent, static_cast<int>(phase.size()), phase.data());
        const int fixed = static_cast<int>(prefix.size()) + WidthOf(Glyphs(figures));
        if (width - fixed >= 0) return prefix + FitName(name, width - fixed) + figures;
        return FormatProgressLine(name, index, count, done, size, seconds, width);
    }
    if (seconds > 0 && done > 0) {
        const double rate = static_cast<double>(done) / seconds;
        std::snprintf(figures, sizeof figures, "  %3d%%  %.1f MB/s  %s left", percent, rate / 1e6,
                      Duration(static_cast<double>(size - done) / rate).c_str());
    } else {
        std::snprintf(figures, sizeof figures, "  %3d%%  -- MB/s  -- left", percent);
    }
    const int fixed = static_cast<int>(prefix.size()) + static_cast<int>(std::string(figures).size());
    const std::string line = prefix + FitName(name, width - fixed) + figures;
    // Too narrow even for the figures: the line is cut at the terminal's edge.
    if (static_cast<int>(line.size()) > width && width - fixed < 0)
        return line.substr(0, static_cast<std::size_t>(std::max(width, 0)));
    return line;
}

ProgressLine::ProgressLine(std::ostream& err, std::function<int()> columns, Clock clock)
    : m_err(err), m_columns(std::move(columns)), m_clock(std::move(clock)) {}

void ProgressLine::FileStarted(int index, int count, const std::string& path, std::uint64_t size) {
    std::string title, ext;
    crt::_splitpath(path, nullptr, nullptr, &title, &ext);  // each system's separators
    m_name = title + ext;
    m_index = index;
    m_count = count;
    m_started = m_clock();
    m_done = 0;
    m_size = size;
    m_finishing = false;
}

void ProgressLine::BytesDone(std::uint64_t done, std::uint64_t size) {
    m_done = done;
    m_size = size;
    Draw();
}

void ProgressLine::Finishing() {
    m_finishing = true;
    Draw();
}

void ProgressLine::Draw() {
    const double seconds = std::chrono::duration<double>(m_clock() - m_started).count();
    int columns = m_columns ? m_columns() : 0;
    if (columns <= 0) columns = kDefaultColumns;
    // The last column stays free: a line that fills it wraps on some terminals.
    const std::string line = FormatProgressLine(m_name, m_index, m_count, m_done, m_size, seconds, columns - 1,
                                                m_finishing ? messages::Tr(messages::kFinishingText) : "");
    // Back to the line's start, the new text, and the rest of an older, longer line erased.
    m_err << '\r' << line << "\x1b[K" << std::flush;
    m_drawn = true;
}

void ProgressLine::Clear() {
    if (!m_drawn) return;
    m_err << "\r\x1b[K" << std::flush;
    m_drawn = false;
}

}  // namespace vorel::cli
