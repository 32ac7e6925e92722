// The divide size kept between runs in "dvs.x" in the start directory:
//   "[ DivSize ] =\r\n" <decimal digits> "\r\n"
// The file is read-only between saves; every save replaces it whole.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "settings/DivSizeFile.h"

#include "platform/File.h"
#include "platform/ReplacingFile.h"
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

// A settings file is a few dozen bytes; anything longer than this is damaged, and never read
// whole (a sparse file of 100 GiB must not be loaded into memory).
constexpr std::uint32_t kMaxSettingsBytes = 4096;

// Only a regular file is read or replaced: a FIFO would hang the program, a device (a link to
// /dev/null is a common way to keep a program from keeping settings) must never be written or
// made read-only.
[[noreturn]] void ThrowNotRegular(const FileIdentity& identity) {
    if (identity.kind == FileIdentity::directory) CFileException::ThrowOsError(EISDIR, kSettingsFileName);
    throw CFileException(CFileException::invalidFile, EINVAL, kSettingsFileName);
}

// The name a save replaces and the permission bits its new file gets: "dvs.x" itself, or the
// regular file its links lead to, read-only with the old file's other bits (0444 when there is
// none). Throws when that is anything else.
struct SaveTarget {
    std::string path;
    std::uint32_t permissions;
};

SaveTarget FindSaveTarget() {
    FileIdentity name;
    if (!CFile::GetIdentity(kSettingsFileName, name, CFile::Links::dontFollow))
        return {kSettingsFileName, 0444};
    if (name.kind == FileIdentity::symbolicLink) {
        const std::string target = CFile::ResolveLinks(kSettingsFileName);
        FileIdentity resolved;
        if (target.empty() || !CFile::GetIdentity(target, resolved, CFile::Links::dontFollow))
            throw CFileException(CFileException::invalidFile, EINVAL, kSettingsFileName);
        if (resolved.kind != FileIdentity::regular) ThrowNotRegular(resolved);
        return {target, resolved.permissions & 0555};
    }
    if (name.kind != FileIdentity::regular) ThrowNotRegular(name);
    return {kSettingsFileName, name.permissions & 0555};
}

}  // namespace

void LoadDivSize(SplitJob& job) {
    // Whatever goes wrong below, the split engine must never see a size below 1.
    job.divSize = kDefaultDivSize;
    crt::_chdir(job.startDir);

    FileIdentity target;
    if (!CFile::GetIdentity(kSettingsFileName, target, CFile::Links::follow)) {
        FileIdentity name;
        if (CFile::GetIdentity(kSettingsFileName, name, CFile::Links::dontFollow))  // a dangling link
            throw CFileException(CFileException::invalidFile, EINVAL, kSettingsFileName);
        SaveDivSize(job);  // missing: write the default file
        return;
    }
    if (target.kind != FileIdentity::regular) ThrowNotRegular(target);
    CFile file;
    file.OpenToRead(kSettingsFileName);
    const FileIdentity identity = file.Identity();
    if (identity.kind != FileIdentity::regular) ThrowNotRegular(identity);
    if (identity.size == 0) {
        file.Close();
        SaveDivSize(job);  // empty: write the default file
        return;
    }
    // Too long to be ours: damaged, like a bad number. The default holds and the file stays.
    if (identity.size > kMaxSettingsBytes) return;
    std::string text(kMaxSettingsBytes, '\0');
    text.resize(file.Read(text.data(), kMaxSettingsBytes));
    file.Close();
    text.resize(std::strlen(text.c_str()));  // the text ends at its first zero byte

    // A damaged number keeps the default; the file stays as the user left it until the next save.
    const crt::LenientNumber64 number = crt::ParseLenient64(NumberLine(text));
    if (!number.outOfRange && number.value >= 1) job.divSize = number.value;
}

void SaveDivSize(const SplitJob& job) {
    std::string text(kHeaderLine);
    text += crt::_i64toa(job.divSize, 10);
    text += kLineEnd;

    crt::_chdir(job.startDir);

    // The new file takes the old one's place in one step, so that a reader never finds it empty
    // or cut short, and a save that fails keeps the old file as it was. It is made read-only
    // from the start, with the old file's other permission bits.
    const SaveTarget target = FindSaveTarget();
    CFile::CheckMayReplace(target.path);
    ReplacingFile file(target.path, target.permissions);
    file.Write(text.data(), static_cast<std::uint32_t>(text.size()));
    file.SetReadOnly();  // where permission bits are not kept (Windows), as an attribute
    file.Commit();
}

}  // namespace vorel
