#include <iconv.h>

#include <cerrno>
#include <string>

#include "platform/CodePage.h"

namespace vorel {
namespace {

// One conversion with iconv; nullopt when a character cannot be converted or the input is not
// valid in the source encoding.
std::optional<std::string> Convert(const char* to, const char* from, std::string_view input) {
    iconv_t converter = ::iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) return std::nullopt;

    std::string output(input.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    std::size_t outUsed = 0;
    bool ok = true;
    while (inLeft > 0) {
        char* out = output.data() + outUsed;
        std::size_t outLeft = output.size() - outUsed;
        const std::size_t result = ::iconv(converter, &in, &inLeft, &out, &outLeft);
        outUsed = output.size() - outLeft;
        if (result != static_cast<std::size_t>(-1)) {
            // glibc counts irreversible conversions in result: those are not exact.
            if (result != 0) ok = false;
            break;
        }
        if (errno == E2BIG) {
            output.resize(output.size() * 2);
            continue;
        }
        ok = false;  // EILSEQ or EINVAL: not convertible, or cut in the middle of a character
        break;
    }
    ::iconv_close(converter);
    if (!ok) return std::nullopt;
    output.resize(outUsed);
    return output;
}

}  // namespace

std::optional<std::string> ToCodePage932(std::string_view systemText) {
    auto bytes = Convert("CP932", "UTF-8", systemText);
    if (!bytes) return std::nullopt;
    auto back = Convert("UTF-8", "CP932", *bytes);
    if (!back || *back != systemText) return std::nullopt;
    return bytes;
}

std::optional<std::string> FromCodePage932(std::string_view cp932) {
    return Convert("UTF-8", "CP932", cp932);
}

}  // namespace vorel
