// Feeds arbitrary bytes to the settings reader as the content of "dvs.x". Whatever the file
// holds, the reader must not crash, and the divide size must come out at least 1.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "settings/DivSizeFile.h"

namespace {

const std::string& ScratchDir() {
    static const std::string dir = [] {
        char pattern[] = "/tmp/vorel-fuzz-settings.XXXXXX";
        const char* made = ::mkdtemp(pattern);
        if (made == nullptr) std::abort();
        return std::string(made);
    }();
    return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = ScratchDir() + "/dvs.x";
    ::chmod(path.c_str(), 0644);  // the previous run may have left it read-only
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out) std::abort();
    }

    const std::int64_t divSize = vorel::LoadDivSize({ScratchDir(), ""});
    if (divSize < 1) std::abort();
    return 0;
}
