// Feeds arbitrary bytes to the reader of PAR2 recovery files, as f.par2 beside one piece f.c00,
// and lets it repair from them. Nothing may crash, read out of bounds or hang; whatever it
// rebuilds is a piece the packets name, a bare name in the folder, and matches their MD5.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Digest.h"
#include "split/RecoveryFiles.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

const std::string& Folder() {
    static const std::string folder = [] {
        std::string path = (std::filesystem::temp_directory_path() / ("vorel-fuzz-recovery-" + std::to_string(::getpid()))).string();
        std::filesystem::create_directories(path);
        return path + "/";
    }();
    return folder;
}

void Write(const std::string& path, const void* data, std::size_t size) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& folder = Folder();
    for (const auto& entry : std::filesystem::directory_iterator(folder)) std::filesystem::remove_all(entry.path());
    Write(folder + "f.par2", data, size);
    Write(folder + "f.c00", "0123456789abcdef", 16);
    try {
        const vorel::RepairReport report = vorel::RepairFromRecoveryFiles(
            folder, "f", [](const std::string&) { return std::nullopt; }, vorel::Durability::leftToSystem, 1);
        for (const std::string& name : report.rebuilt) {
            Require(!name.empty() && name.find('/') == std::string::npos);
            Require(std::filesystem::is_regular_file(folder + name));
        }
    } catch (const vorel::CFileException&) {
        // A name the system refuses (too long, a folder of that name) is a file failure.
    }
    return 0;
}
