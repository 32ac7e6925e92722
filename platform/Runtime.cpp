// The run-time functions that are the same on every system.
#include <charconv>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <limits>
#include <string_view>
#include <system_error>

#include "platform/Runtime.h"

namespace vorel::crt {

LenientNumber64 ParseLenient64(std::string_view text) {
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    // from_chars takes a minus sign but no plus; a second sign after '+' is no number.
    if (text.starts_with('+')) {
        text.remove_prefix(1);
        if (text.starts_with('-')) return {};
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range) {
        using Limits = std::numeric_limits<std::int64_t>;
        return {text.starts_with('-') ? Limits::min() : Limits::max(), true};
    }
    if (error != std::errc{}) return {};
    return {value, false};
}

std::filesystem::path ToPath(std::string_view path) {
    return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t*>(path.data()), path.size()));
}

std::string FromPath(const std::filesystem::path& path) {
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

std::string FullPath(const std::string& name, const std::string& dir) {
    // IsAbsolutePath rather than the library's is_absolute: on Windows a name that starts at a
    // drive or a separator is opened as given, and the library would take \\server\share for a
    // folder on dir's drive.
    if (name.empty() || dir.empty() || IsAbsolutePath(name)) return name;
    try {
        const std::filesystem::path given = ToPath(name);
        auto step = given.begin();
        while (step != given.end() && *step == "." && std::next(step) != given.end()) ++step;
        std::filesystem::path full = ToPath(dir);
        for (; step != given.end(); ++step) full /= *step;
        return FromPath(full);
    } catch (const std::exception&) {
        return name;  // no text on this system: its open fails and says so
    }
}

}  // namespace vorel::crt
