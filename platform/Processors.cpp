/*
 * Turns the text of cgroup quota settings into a processor count, without opening a file itself.
 * Each number is trimmed and parsed, quota is divided by period, and ProcessorsWithin lowers the
 * affinity count to the result. A value that is unreadable or not positive becomes nullopt, which
 * sets no limit.
 */
#include "platform/Processors.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>

namespace vorel {
namespace {

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

std::optional<std::int64_t> Number(std::string_view text) {
    text = Trimmed(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be a number: "100x" gives nullopt, not 100, and so does a value too
    // large for 64 bits.
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<double> Ratio(std::optional<std::int64_t> quota, std::optional<std::int64_t> period) {
    if (!quota || !period || *quota <= 0 || *period <= 0) return std::nullopt;
    return static_cast<double>(*quota) / static_cast<double>(*period);
}

}  // namespace

std::optional<double> QuotaFromCpuMax(std::string_view line) {
    line = Trimmed(line);
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    const std::string_view quota = line.substr(0, space);
    if (quota == "max") return std::nullopt;
    return Ratio(Number(quota), Number(line.substr(space + 1)));
}

std::optional<double> QuotaFromCfs(std::string_view quota, std::string_view period) {
    return Ratio(Number(quota), Number(period));
}

unsigned ProcessorsWithin(unsigned affinity, std::optional<double> quota) {
    unsigned count = std::max(affinity, 1u);
    // The tiny subtraction keeps a quotient a hair above 2 from rounding up to 3. With an affinity
    // of 8, a quota of 1.5 gives 2.
    if (quota) count = std::min(count, static_cast<unsigned>(std::max(1.0, std::ceil(*quota - 1e-9))));
    return count;
}

}  // namespace vorel
