// The divide size kept between runs in "dvs.x" in the start directory:
//   "[ DivSize ] =\r\n" <decimal digits> "\r\n"
// The file is read-only between saves; every save rewrites it whole.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "settings/DivSizeFile.h"

#include "platform/File.h"
#include "platform/Runtime.h"
#include "split/SplitJob.h"

namespace vorel {

namespace {

constexpr const char* kSettingsFileName = "dvs.x";
constexpr std::string_view kHeaderLine = "[ DivSize ] =\r\n";
constexpr std::string_view kLineEnd = "\r\n";

// The text of the second line: what lies between the first and the second CR LF. Empty when
// the text has fewer than two CR LF pairs.
std::string_view NumberLine(std::string_view text) {
    const auto firstEnd = text.find(kLineEnd);
    if (firstEnd == std::string_view::npos) return {};
    const std::string_view rest = text.substr(firstEnd + kLineEnd.size());
    const auto secondEnd = rest.find(kLineEnd);
    if (secondEnd == std::string_view::npos) return {};
    return rest.substr(0, secondEnd);
}

// The whole file as text, cut at its first zero byte. Throws CFileException when the file
// cannot be opened, created or read.
std::string ReadSettingsText(std::uint64_t& length) {
    CFile file;
    file.Open(kSettingsFileName, CFile::kReadMode);
    length = file.GetLength();
    std::string text(length, '\0');
    std::uint64_t done = 0;
    while (done < length) {
        const auto chunk =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(length - done, 1u << 30));
        const std::uint32_t got = file.Read(text.data() + done, chunk);
        if (got == 0) break;  // the file shrank meanwhile: what was read is the text
        done += got;
    }
    file.Close();
    text.resize(std::strlen(text.c_str()));
    return text;
}

}  // namespace

void LoadDivSize(SplitJob& job) {
    // Whatever goes wrong below, the split engine must never see a size below 1.
    job.divSize = kDefaultDivSize;
    crt::_chdir(job.startDir);

    std::uint64_t length = 0;
    const std::string text = ReadSettingsText(length);
    if (length == 0) {
        // Missing (the open just created it) or empty: write the default file.
        SaveDivSize(job);
        return;
    }

    // A damaged number keeps the default; the file stays as the user left it until the next save.
    const crt::LenientNumber64 number = crt::ParseLenient64(NumberLine(text));
    if (!number.outOfRange && number.value >= 1) job.divSize = number.value;
}

void SaveDivSize(const SplitJob& job) {
    std::string text(kHeaderLine);
    text += crt::_i64toa(job.divSize, 10);
    text += kLineEnd;

    crt::_chdir(job.startDir);

    CFile::SetReadOnly(kSettingsFileName, false);
    CFile file;
    file.Open(kSettingsFileName, CFile::kWriteMode);
    file.Write(text.data(), static_cast<std::uint32_t>(text.size()));
    file.Close();
    CFile::SetReadOnly(kSettingsFileName, true);
}

}  // namespace vorel
