// The divide size kept between runs in "dvs.x" (in the start directory, or the desktop's settings folder):
//   "[ DivSize ] =\r\n" <decimal digits> "\r\n"
// The file is read-only between saves; every save replaces it whole.
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "settings/DivSizeFile.h"

#include "platform/File.h"
#include "platform/ReplacingFile.h"
#include "platform/Runtime.h"
#include "split/Limits.h"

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
[[noreturn]] void ThrowNotRegular(const FileIdentity& identity, const std::string& path) {
    if (identity.kind == FileIdentity::directory) CFileException::ThrowOsError(EISDIR, path);
    throw CFileException(CFileException::invalidFile, EINVAL, path);
}

// The name a save replaces and the permission bits its new file gets: the settings file itself,
// or the regular file its links lead to, read-only with the old file's other bits (0444 when
// there is none). Throws when that is anything else.
struct SaveTarget {
    std::string path;
    std::uint32_t permissions;
};

SaveTarget FindSaveTarget(const std::string& path) {
    FileIdentity name;
    if (!CFile::GetIdentity(path, name, CFile::Links::dontFollow)) return {path, 0444};
    // A link that another user could have made or put in place is replaced itself, as a name:
    // what it points at is none of this save's business.
    if (name.kind == FileIdentity::symbolicLink && !CFile::LinksAreTheUsersOwn(path)) return {path, 0444};
    if (name.kind == FileIdentity::symbolicLink) {
        const std::string target = CFile::ResolveLinks(path);
        FileIdentity resolved;
        if (target.empty() || !CFile::GetIdentity(target, resolved, CFile::Links::dontFollow))
            throw CFileException(CFileException::invalidFile, EINVAL, path);
        if (resolved.kind != FileIdentity::regular) ThrowNotRegular(resolved, path);
        return {target, resolved.permissions & 0555};
    }
    if (name.kind != FileIdentity::regular) ThrowNotRegular(name, path);
    return {path, name.permissions & 0555};
}

// The settings file's name, after making startDir current: a bare name in the start directory,
// or a full path in the settings folder.
std::string SettingsPath(const SettingsPlace& place) {
    crt::_chdir(place.startDir);
    if (place.settingsDir.empty()) return kSettingsFileName;
    std::string path = place.settingsDir;
    if (!crt::IsPathSeparator(path.back())) path += crt::PathSeparator();
    return path + kSettingsFileName;
}

// The size in path: nullopt when there is no file; the default for a damaged number.
std::optional<std::int64_t> ReadSettings(const std::string& path) {

    FileIdentity target;
    if (!CFile::GetIdentity(path, target, CFile::Links::follow)) {
        FileIdentity name;
        if (CFile::GetIdentity(path, name, CFile::Links::dontFollow))  // a dangling link
            throw CFileException(CFileException::invalidFile, EINVAL, path);
        return std::nullopt;
    }
    if (target.kind != FileIdentity::regular) ThrowNotRegular(target, path);
    CFile file;
    file.OpenToRead(path);
    const FileIdentity identity = file.Identity();
    if (identity.kind != FileIdentity::regular) ThrowNotRegular(identity, path);
    if (identity.size == 0) return std::nullopt;
    // Too long to be ours: damaged, like a bad number. The default holds and the file stays.
    if (identity.size > kMaxSettingsBytes) return kDefaultDivSize;
    std::string text(kMaxSettingsBytes, '\0');
    text.resize(file.Read(text.data(), kMaxSettingsBytes));
    file.Close();
    text.resize(std::strlen(text.c_str()));  // the text ends at its first zero byte

    // A damaged number keeps the default (the split must never see a size below 1); the file
    // stays as the user left it until the next save.
    const crt::LenientNumber64 number = crt::ParseLenient64(NumberLine(text));
    if (!number.outOfRange && number.value >= 1) return number.value;
    return kDefaultDivSize;
}

// Creates dir and every missing folder above it, private to the user as a settings folder
// should be. An existing folder is left as it is; what cannot be made is left to the save's
// own failure, which names the file.
void MakeSettingsDir(const std::string& dir) {
    for (std::size_t at = 1; at <= dir.size(); ++at) {
        if (at < dir.size() && !crt::IsPathSeparator(dir[at])) continue;
        const std::string folder = dir.substr(0, at);
        CFileStatus status;
        if (!CFile::GetStatus(folder, status)) crt::_mkdir(folder);
    }
}

}  // namespace

std::optional<std::int64_t> ReadDivSize(const SettingsPlace& place) {
    if (place.none) return std::nullopt;
    return ReadSettings(SettingsPath(place));
}

std::int64_t LoadDivSize(const SettingsPlace& place) {
    if (place.none) return kDefaultDivSize;
    if (const std::optional<std::int64_t> size = ReadSettings(SettingsPath(place))) return *size;
    SaveDivSize(kDefaultDivSize, place);
    return kDefaultDivSize;
}

void SaveDivSize(std::int64_t divSize, const SettingsPlace& place) {
    if (place.none) return;  // the size holds for this run only
    std::string text(kHeaderLine);
    text += std::to_string(divSize);
    text += kLineEnd;

    const std::string path = SettingsPath(place);
    if (!place.settingsDir.empty()) {
        MakeSettingsDir(place.settingsDir);
        // A settings folder of another user's (a shared XDG_CONFIG_HOME where someone else made
        // vorel/ first) is never written to, whatever its permission bits let this user do.
        FileIdentity folder;
        if (CFile::GetIdentity(place.settingsDir, folder, CFile::Links::follow) && CFile::OwnedByAnotherUser(folder))
            CFileException::ThrowOsError(EPERM, place.settingsDir);
    }

    // The new file takes the old one's place in one step, so that a reader never finds it empty
    // or cut short, and a save that fails keeps the old file as it was. It is made read-only
    // from the start, with the old file's other permission bits.
    const SaveTarget target = FindSaveTarget(path);
    CFile::CheckMayReplace(target.path);
    ReplacingFile file(target.path, target.permissions);
    file.Write(text.data(), static_cast<std::uint32_t>(text.size()));
    file.SetReadOnly();  // where permission bits are not kept (Windows), as an attribute
    file.Commit();
}

namespace {
// A home that is an absolute path and not the root of the file system (which is no one's own:
// what an account without a home, or a program started without HOME, would be given).
bool UsableHome(std::string_view home) {
    return !home.empty() && crt::IsAbsolutePath(home) && home.find_first_not_of("/\\") != std::string_view::npos;
}
}  // namespace

std::string DesktopSettingsDir(std::string_view xdgConfigHome, std::string_view home) {
    // A relative XDG_CONFIG_HOME is not to be used: it would depend on where the program starts.
    if (!xdgConfigHome.empty() && crt::IsAbsolutePath(xdgConfigHome))
        return std::string(xdgConfigHome) + "/vorel";
    if (UsableHome(home)) return std::string(home) + "/.config/vorel";
    return {};
}

std::string AccountHome(const char* homeVariable) {
    if (homeVariable != nullptr && UsableHome(homeVariable)) return homeVariable;
    const std::string home = crt::HomeFromUserDatabase();
    return UsableHome(home) ? home : std::string();
}

}  // namespace vorel
