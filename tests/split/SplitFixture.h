#pragma once
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fixtures/RecordingMessages.h"
#include "fixtures/TempDir.h"
#include "fixtures/FaultInjection.h"
#include "split/SplitJob.h"

namespace vorel::testing {

// The texts the user must see, spelled out here on their own so that a change in the engine's
// texts shows up as a failure.
inline const std::string kCaption = "警告";
inline constexpr BoxType kOkType{48};
inline constexpr BoxType kYesNoType{52};
inline const std::string kDone = "ファイルの分割が終了しました。";

inline std::string NoSplitText(const std::string& name) {
    return name +
           "について。\r\n\r\nファイルサイズが分割サイズ以下になっています。\r\n"
           "ファイルを分割する必要はありません。";
}

inline std::string TooManyText(const std::string& name, const std::string& minDivSize) {
    return name +
           "について。\r\n\r\n分割後のファイル枚数は、最大で 100 枚までとなっています。\r\n"
           "そのために最小の分割サイズに制限があります。\r\n\r\n分割サイズを、" +
           minDivSize + " バイト以上にして分割をやり直してください。";
}

// The warning before the overwrite question when the pieces there are other's.
inline std::string OtherSourceText(const std::string& name, const std::string& other) {
    return name + "について。\r\n\r\nすでにある構成ファイルは、別のファイルを分割したものです。\r\n(＜ " + other +
           " )\r\n上書きすると、そのファイルは復元できなくなります。";
}
// notOurs: the existing files the question says this program did not write.
inline std::string OverwriteText(const std::string& name, const std::string& piece,
                                 const std::vector<std::string>& notOurs = {}) {
    std::string text = name + "について。\r\n\r\nすでに､構成ファイルの一部が存在しています｡\r\n(＜ " + piece + " など )\r\n\r\n";
    if (!notOurs.empty()) {
        text += "次のファイルは、Vorel が作ったものではありません。上書きすると、その内容は失われます。";
        for (const std::string& path : notOurs) text += "\r\n(＜ " + path + " )";
        text += "\r\n\r\n";
    }
    return text + "上書きしますか ？";
}

// A split job over a fresh directory, with a recording message service and a clean fault seam.
class SplitFixture : public ::testing::Test {
protected:
    // Lists paths for the run; all of them must fit.
    void List(const std::vector<std::string>& paths) { ASSERT_EQ(job.SetFileList(paths), 0); }

    // Writes name in the directory with size pattern bytes; returns its full path.
    std::string Source(const std::string& name, std::uint64_t size, std::uint32_t seed = 1) {
        std::string path = dir / name;
        WriteFile(path, PatternBytes(size, seed));
        return path;
    }

    // A file of size bytes that takes no room on disk: enough for measuring.
    std::string SparseSource(const std::string& name, std::uint64_t size) {
        std::string path = dir / name;
        WriteFile(path, "");
        std::filesystem::resize_file(path, size);
        return path;
    }

    std::set<std::string> Listing() const { return Names(dir.path()); }

    void ExpectOneBox(const std::string& text, BoxType type = kOkType) {
        ASSERT_EQ(messages.boxes.size(), 1u);
        EXPECT_EQ(messages.boxes[0].text, text);
        EXPECT_EQ(messages.boxes[0].caption, kCaption);
        EXPECT_EQ(messages.boxes[0].type, type);
    }

    TempDir dir;
    RecordingMessages messages;
    SplitJob job{messages};
    fault::Scope seam;
};

// Writes bytes to source and readies job to write its pieces of divSize: the size checked and
// accepted, the pieces named.
inline void ReadyToWrite(SplitJob& job, const std::string& source, const std::string& bytes, std::int64_t divSize) {
    WriteFile(source, bytes);
    job.sourcePath = source;
    job.divSize = divSize;
    ASSERT_EQ(job.CheckSourceSize(), Verdict::proceed);
    ASSERT_EQ(job.NamePieces(), Verdict::proceed);
}

inline std::int64_t MtimeOf(const std::string& path) {
    struct stat info {};
    ::stat(path.c_str(), &info);
    return info.st_mtim.tv_sec;
}

// Gives path the last access and last write time seconds (whole seconds).
inline void SetTimes(const std::string& path, std::int64_t access, std::int64_t write) {
    struct timespec times[2] = {{static_cast<time_t>(access), 0}, {static_cast<time_t>(write), 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

}  // namespace vorel::testing
