#pragma once
// The split's sizes and counts, for every layer that needs one of them without the run itself.
#include <cstdint>

namespace vorel {

// A run lists at most kMaxListedFiles files; a drop of more keeps the first ones.
inline constexpr int kMaxListedFiles = 999;
// Pieces of a source in the default format (".c00" to ".c99").
inline constexpr int kMaxPieces = 100;
// Pieces of a source in the numbered format (".001" to ".9999").
inline constexpr int kMaxNumberedPieces = 9999;
// The largest numbered rejoin script this program writes is 9,999 copy lines of a 255-byte name
// of '%'s, each doubled in the script: 10,398,567 bytes. A join refuses a larger one unread.
inline constexpr std::uint64_t kMaxNumberedScriptBytes = 10'400'000;
inline constexpr std::int64_t kDefaultDivSize = 1'457'664;
// Sizes are 64-bit: a divide size from 1 to this, and a source as large as the file system holds.
inline constexpr std::int64_t kMaxDivSize = INT64_MAX;

// The buffer copy's chunk, where the system cannot copy between the two files (another file
// system): whole pages, and large enough that a slow file system (a stick, FUSE) is asked few
// times.
inline constexpr std::uint32_t kCopyBufferSize = 1u << 20;
// What a copy inside the system moves at a time at first: between two such chunks the copy can
// be watched and stopped, and its data written behind it.
inline constexpr std::uint64_t kKernelCopyChunk = 8u << 20;
// Faster than any copy of the bytes themselves: a chunk that went at this rate was shared
// between the files (a clone), and left nothing to write back.
inline constexpr std::uint64_t kCloneBytesPerMicrosecond = 16'000;
inline constexpr std::uint64_t kKernelCopyChunkCap = 1ull << 36;
// The threads that remove the pieces of a stopped or failed split side by side.
inline constexpr unsigned kRemovingThreads = 8;
// Pieces of at least this size are copied several at a time where they replace nothing; smaller
// ones gain little beside the cost of handing them to a thread, and go one at a time.
inline constexpr std::int64_t kTogetherPieceSize = 1 << 20;

}  // namespace vorel
