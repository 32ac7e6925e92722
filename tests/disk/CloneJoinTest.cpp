// vorel-cli --join on a loop-mounted XFS with reflink, where the kernel can clone the pieces'
// blocks into the restored file instead of copying them: the restored file shares the pieces'
// extents and takes next to no new room, and a damaged piece still fails every check the join
// makes, although its bytes never passed through the program's buffers.
#include <gtest/gtest.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/Ci.h"
#include "fixtures/LoopMount.h"
#include "fixtures/Process.h"
#include "fixtures/TempDir.h"

namespace vorel::testing {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t kDivide = 4 << 20;  // a multiple of the block size: pieces can be cloned

// Bytes of path in extents that FIEMAP reports as shared with another file.
std::uint64_t SharedBytes(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    ::fsync(fd);  // delayed allocations get their extents first
    constexpr unsigned kExtents = 512;
    std::vector<char> buffer(sizeof(fiemap) + kExtents * sizeof(fiemap_extent));
    auto* map = reinterpret_cast<fiemap*>(buffer.data());
    map->fm_start = 0;
    map->fm_length = FIEMAP_MAX_OFFSET;
    map->fm_flags = FIEMAP_FLAG_SYNC;
    map->fm_extent_count = kExtents;
    std::uint64_t shared = 0;
    if (::ioctl(fd, FS_IOC_FIEMAP, map) == 0)
        for (unsigned i = 0; i < map->fm_mapped_extents; ++i)
            if (map->fm_extents[i].fe_flags & FIEMAP_EXTENT_SHARED) shared += map->fm_extents[i].fe_length;
    ::close(fd);
    return shared;
}

std::uint64_t UsedBytes(const fs::path& dir) {
    struct statvfs s {};
    ::statvfs(dir.c_str(), &s);
    return static_cast<std::uint64_t>(s.f_blocks - s.f_bfree) * s.f_frsize;
}

// Flips one byte in the middle of path in place, as a bad sector or a bad copy would.
void DamageInPlace(const std::string& path, std::uint64_t at) {
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(fd, 0) << path;
    char byte = 0;
    ASSERT_EQ(::pread(fd, &byte, 1, static_cast<off_t>(at)), 1);
    byte = static_cast<char>(byte ^ 0x40);
    ASSERT_EQ(::pwrite(fd, &byte, 1, static_cast<off_t>(at)), 1);
    ::close(fd);
}

class CloneJoinTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto missing = LoopMount::MissingReason(FileSystem::Xfs);
        if (!missing.empty()) {
            if (UnderCi() && ::geteuid() == 0) FAIL() << missing;  // without root it is a skip anywhere
            GTEST_SKIP() << missing;
        }
        m_mount = std::make_unique<LoopMount>(FileSystem::Xfs);
        ASSERT_EQ(m_mount->error(), "");
    }

    ProcessResult Cli(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {VOREL_CLI_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        ProcessOptions options;
        options.dir = m_mount->dir();
        return RunProcess(argv, options);
    }

    // Splits source into data.c00 ... with vorel-cli and removes the source, so that only the
    // pieces hold its bytes.
    void SplitOwnSet(const std::string& source) {
        WriteFile(*m_mount / "data.bin", source);
        const auto split = Cli({"-s", std::to_string(kDivide), "-y", "data.bin"});
        ASSERT_EQ(split.exitStatus, 0) << split.err;
        fs::remove(m_mount->dir() / "data.bin");
        m_mount->Sync();
    }

    std::unique_ptr<LoopMount> m_mount;
};

TEST_F(CloneJoinTest, TheRestoredFileSharesThePiecesExtentsAndTakesNoNewRoom) {
    const auto source = PatternBytes(6 * kDivide + 5000, 21);
    SplitOwnSet(source);
    const auto usedBefore = UsedBytes(m_mount->dir());

    const auto join = Cli({"--join", "data.bat"});
    ASSERT_EQ(join.exitStatus, 0) << join.err;

    const auto restored = *m_mount / "data.bin";
    EXPECT_TRUE(ReadFile(restored) == source) << "the restored file differs from the source";
    // Every whole block of the pieces is shared; only the tail of the last piece may be copied.
    EXPECT_GE(SharedBytes(restored), 6 * kDivide) << "the join copied blocks it could have cloned";
    const auto grown = UsedBytes(m_mount->dir()) - usedBefore;
    EXPECT_LE(grown, std::uint64_t{1} << 20) << "the join took " << grown << " bytes of new room";
}

// Each set is made with its pieces in whole blocks, damaged by one byte in place in its second
// piece, and joined: the check fails, and nothing is kept under the restored name.
TEST_F(CloneJoinTest, ADamagedPieceFailsEveryCheckWhenTheBytesAreCloned) {
    const auto source = PatternBytes(3 * kDivide + 4096, 22);
    struct Case {
        const char* label;
        std::string restoredName;
        std::string damaged;
        std::vector<std::string> join;
    };
    const Case cases[] = {
        {"own set, checked by NAME.sha256", "data.bin", "data.c01", {"--join", "data.bat"}},
        {"numbered set, checked by NAME.crc", "photo.jpg", "photo.002", {"--join", "photo.crc"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        for (const auto& name : Names(m_mount->dir())) fs::remove_all(m_mount->dir() / name);
        if (c.restoredName == "data.bin") {
            SplitOwnSet(source);
        } else {
            // As other splitters write it: photo.001 ... in whole blocks, photo.crc beside them.
            for (std::uint64_t at = 0, i = 1; at < source.size(); at += kDivide, ++i) {
                char name[16];
                std::snprintf(name, sizeof name, "photo.%03u", static_cast<unsigned>(i));
                WriteFile(*m_mount / name, source.substr(at, kDivide));
            }
            char crc[9];
            std::snprintf(crc, sizeof crc, "%08lX",
                          crc32(0, reinterpret_cast<const Bytef*>(source.data()), static_cast<uInt>(source.size())));
            WriteFile(*m_mount / "photo.crc", "filename=photo.jpg\r\nsize=" + std::to_string(source.size()) +
                                                  "\r\ncrc32=" + crc + "\r\n");
            m_mount->Sync();
        }
        // A sound join first, which must clone: the damage below is then the only difference.
        const auto sound = Cli(std::vector<std::string>(c.join.begin(), c.join.end()));
        ASSERT_EQ(sound.exitStatus, 0) << sound.err;
        EXPECT_GE(SharedBytes(*m_mount / c.restoredName), 3 * kDivide) << "the sound join did not clone";
        fs::remove(m_mount->dir() / c.restoredName);

        DamageInPlace(*m_mount / c.damaged, kDivide / 2);
        const auto before = Names(m_mount->dir());
        const auto run = Cli(std::vector<std::string>(c.join.begin(), c.join.end()));
        EXPECT_EQ(run.exitStatus, 2) << run.out << run.err;
        EXPECT_NE(run.err.find("一致しません"), std::string::npos) << run.err;
        EXPECT_EQ(Names(m_mount->dir()), before) << "the damaged join left a file behind";
    }
}

}  // namespace
}  // namespace vorel::testing
