// PAR2 2.0: packets of a 64-byte header (magic, length, the MD5 of everything after it from the
// set id on, the set id, the type) and a body, all numbers little-endian. The set id is the MD5 of
// the main packet's body; a file's id is the MD5 of the MD5 of its first 16 KiB, its length and
// its name. Input block i of the set (files in the main packet's order, blocks in file order)
// has the constant 2^n_i, n_i the i-th exponent not divisible by 3, 5, 17 or 257; recovery block
// e is the sum over the input blocks of constant^e times the block, in GF(2^16) word by word.
#include "split/RecoveryFiles.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>

#include "platform/ReplacingFile.h"
#include "platform/Worker.h"
#include "split/Gf16.h"

namespace vorel {
namespace {

using Id = std::array<std::uint8_t, 16>;

// A header is laid out as magic at 0, length at 8, MD5 at 16, set id at 32 and type at 48: 8 + 8 +
// 16 + 16 + 16 = 64 bytes. PacketHeader writes these places in that order and ReadPackets reads
// them by these offsets, so the two must change together.
constexpr std::uint64_t kHeaderSize = 64;
constexpr std::uint64_t kFirstBytesHashed = 16384;
// The magic and the types hold zero bytes and have no terminator, so they are handled as arrays of
// 8 or 16 bytes with an explicit length, never as C strings.
constexpr char kMagic[8] = {'P', 'A', 'R', '2', '\0', 'P', 'K', 'T'};
constexpr char kMainType[16] = {'P', 'A', 'R', ' ', '2', '.', '0', '\0', 'M', 'a', 'i', 'n', '\0', '\0', '\0', '\0'};
constexpr char kFileDescType[16] = {'P', 'A', 'R', ' ', '2', '.', '0', '\0', 'F', 'i', 'l', 'e', 'D', 'e', 's', 'c'};
constexpr char kIfscType[16] = {'P', 'A', 'R', ' ', '2', '.', '0', '\0', 'I', 'F', 'S', 'C', '\0', '\0', '\0', '\0'};
constexpr char kRecoveryType[16] = {'P', 'A', 'R', ' ', '2', '.', '0', '\0', 'R', 'e', 'c', 'v', 'S', 'l', 'i', 'c'};
constexpr char kCreatorType[16] = {'P', 'A', 'R', ' ', '2', '.', '0', '\0', 'C', 'r', 'e', 'a', 't', 'o', 'r', '\0'};
constexpr std::string_view kCreator = "Vorel";
// At most this many volume files: past it each holds several pieces' worth.
constexpr std::uint32_t kMaxVolumes = 100;
// The columns of a block that the recovery sums go over at a time, kept in the processor's cache.
constexpr std::uint64_t kStripe = 262144;

// Rounds up to a multiple of 4: 5 gives 8, 8 stays 8 and 0 stays 0.
std::uint64_t Padded4(std::uint64_t n) { return (n + 3) / 4 * 4; }

// Taking the value apart by shifts, lowest byte first, gives the same bytes whatever the byte
// order of the processor.
void Put64(std::string& out, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
void Put32(std::string& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i)));
}
template <std::size_t N>
void PutBytes(std::string& out, const std::array<std::uint8_t, N>& bytes) {
    out.append(reinterpret_cast<const char*>(bytes.data()), N);
}
// The bytes are joined one by one, from the highest down, so p needs no alignment.
std::uint64_t Get64(const unsigned char* p) {
    std::uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
    return v;
}
std::uint32_t Get32(const unsigned char* p) {
    // The top byte is made unsigned before its shift: as a promoted int, a byte of 128 or more
    // shifted by 24 would reach the sign bit.
    return static_cast<std::uint32_t>(p[0]) | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
Id GetId(const unsigned char* p) {
    Id id;
    std::memcpy(id.data(), p, 16);
    return id;
}

// The header of a packet whose body is body1 then body2: the MD5 covers the set id, the type and
// the body.
std::string PacketHeader(const Id& setId, const char (&type)[16], const void* body1, std::size_t size1,
                         const void* body2 = nullptr, std::size_t size2 = 0) {
    // The digest comes before the set id in the header but covers the set id, the type and the
    // body, so it is computed first and the header put together afterwards. Taking the body in two
    // parts lets a recovery block be hashed where it lies, without copying it behind its 4-byte
    // exponent.
    Md5 md5;
    md5.Update(setId.data(), setId.size());
    md5.Update(type, 16);
    md5.Update(body1, size1);
    if (size2 != 0) md5.Update(body2, size2);
    std::string header(kMagic, 8);
    // The length counts the header too: a recovery packet with blocks of 1000 bytes says 64 + 4 +
    // 1000 = 1068.
    Put64(header, kHeaderSize + size1 + size2);
    PutBytes(header, md5.Finish());
    PutBytes(header, setId);
    header.append(type, 16);
    return header;
}

// For bodies small enough to hold twice; the recovery packets are written in parts from
// PacketHeader instead.
std::string Packet(const Id& setId, const char (&type)[16], const std::string& body) {
    return PacketHeader(setId, type, body.data(), body.size()) + body;
}

// The input blocks' constants, 2^n for the n that share no factor with 65535.
std::vector<std::uint16_t> InputConstants(std::size_t count) {
    std::vector<std::uint16_t> constants;
    constants.reserve(count);
    // The exponents taken are 1, 2, 4, 7, 8, 11, 13, 14, 16, 19 and so on, so the first four
    // constants are 2, 4, 16 and 128. There are 32768 such exponents below 65535, after which the
    // powers of 2 repeat; a larger count would give two blocks the same constant.
    for (std::uint32_t n = 1; constants.size() < count; ++n) {
        if (n % 3 == 0 || n % 5 == 0 || n % 17 == 0 || n % 257 == 0) continue;
        constants.push_back(gf16::Power(2, n));
    }
    return constants;
}

// Ids compare as 16-byte little-endian numbers: from the last byte.
bool IdLess(const Id& a, const Id& b) {
    // The array's own operator< starts at the first byte and would give another order. This order
    // decides which constant each input block gets, so the writer must sort with this function;
    // the maps keyed by Id may use the built-in order because they serve only for look-up.
    for (int i = 15; i >= 0; --i)
        if (a[i] != b[i]) return a[i] < b[i];
    return false;
}

// Memory from the aligned operator new[] has to go back through the aligned operator delete[] with
// the same alignment, which the default deleter of unique_ptr would not do.
struct AlignedFree {
    void operator()(unsigned char* p) const { ::operator delete[](p, std::align_val_t{gf16::kRegionAlignment}); }
};
using AlignedBytes = std::unique_ptr<unsigned char[], AlignedFree>;
// The bytes are left uninitialised, so a caller that adds into them has to clear them first. A
// size of 0 still allocates one byte.
AlignedBytes AllocateAligned(std::uint64_t size) {
    auto* p = static_cast<unsigned char*>(::operator new[](std::max<std::uint64_t>(size, 1), std::align_val_t{gf16::kRegionAlignment}));
    return AlignedBytes(p);
}

// A block of an input: bytes [offset, offset + length) of file; the rest of the block is zero.
struct BlockSource {
    // An index into the list of paths that the BlockSums was built with. In a repair that list is
    // the pieces followed by the recovery files.
    std::size_t file = 0;
    std::uint64_t offset = 0;
    std::uint64_t length = 0;
};

// Reads columns [column, column + width) of a block into buffer, zero past the block's end.
void ReadColumns(const CFile& file, const BlockSource& block, std::uint64_t column, std::uint64_t width,
                 unsigned char* buffer, const std::string& path) {
    // The comparison comes before the subtraction because the numbers are unsigned and would wrap.
    // With a block of 10 bytes, column 8 and width 4, have is 2: two bytes are read and two
    // zeroed.
    std::uint64_t have = block.length > column ? std::min(width, block.length - column) : 0;
    std::uint64_t done = 0;
    while (done < have) {
        // ReadAt takes a 32-bit count, hence steps of at most 1 GiB; the loop also carries on
        // after a read that returned less than was asked for.
        const auto step = static_cast<std::uint32_t>(std::min<std::uint64_t>(have - done, 1u << 30));
        const std::uint32_t got = file.ReadAt(block.offset + column + done, buffer + done, step);
        // The file ended inside bytes the block is said to have. Filling them with zeros would
        // pass damaged data into the sums, so this is an error, unlike the padding below.
        if (got == 0) throw CFileException(CFileException::endOfFile, 0, path);
        done += got;
    }
    std::memset(buffer + have, 0, width - have);
}

// A count of threads still to arrive, waited for under a plain mutex and condition variable.
// std::latch and std::barrier wait through the runtime's atomic waits, which on Windows builds
// of this compiler can miss a wake and leave the waiters asleep for good.
class Countdown {
public:
    explicit Countdown(std::size_t count) : m_left(count) {}
    void Arrive() {
        std::lock_guard lock(m_lock);
        // The notification is sent with the lock held, so a waiter cannot see zero, return and
        // destroy the condition variable before notify_all has been called. Arrivals past zero are
        // ignored rather than wrapping the count.
        if (m_left > 0 && --m_left == 0) m_zero.notify_all();
    }
    void Wait() {
        std::unique_lock lock(m_lock);
        // The condition is tested under the lock, so an arrival before the wait is not missed and
        // a spurious wake only leads to another test.
        m_zero.wait(lock, [&] { return m_left == 0; });
    }
    void ArriveAndWait() {
        Arrive();
        Wait();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_zero;
    std::size_t m_left;
};

// Sums of blocks: outputs[o][c] ^= coefficient(input, o) * input[c] over the inputs, for the
// columns [column, column + width), on a crew of threads. Each batch of inputs is read (thread t
// reads batch[j] for j % threads == t, and hands it to seen when given), then every thread adds
// the whole batch into its share of the outputs.
class BlockSums {
public:
    using Coefficients = std::function<void(std::size_t input, std::uint16_t* row)>;
    using Seen = std::function<void(std::size_t input, const unsigned char* block)>;

    // Only a reference to paths is kept, so the vector must outlive this object. Files are opened
    // at their first use by File.
    BlockSums(const std::vector<std::string>& paths, unsigned threads)
        : m_paths(paths), m_worker(std::max(1u, threads)) {
        // The worker may report no threads at all; Threads() still answers at least 1, so callers
        // can size their batches by it.
        m_threads = std::max(1u, m_worker.Threads());
        m_files.resize(paths.size());
    }

    // Adds into outputs without clearing them, so the caller zeroes them first. A batch lists
    // indices into inputs, and each batch is finished before the next begins. Calls of seen for
    // different blocks of one batch may run at the same time, but never for blocks of different
    // batches.
    void Run(const std::vector<BlockSource>& inputs, const std::vector<std::vector<std::size_t>>& batches,
             std::uint64_t column, std::uint64_t width, const std::vector<unsigned char*>& outputs,
             const Coefficients& coefficients, const Seen* seen) {
        std::size_t largest = 0;
        for (const auto& batch : batches) largest = std::max(largest, batch.size());
        // The read buffers are kept from one call to the next: the passes of a large set then
        // reuse the same memory instead of leaving the allocator's heap to grow.
        std::vector<AlignedBytes>& buffers = m_buffers;
        // Buffers made for another width may be too small for this one, so none are carried over.
        if (m_bufferWidth != width) buffers.clear();
        m_bufferWidth = width;
        while (buffers.size() < largest) buffers.push_back(AllocateAligned(width));
        // One row for each block of the batch, one coefficient for each output: input j's
        // coefficient for output o is rows[j * outputs.size() + o]. The caller's thread fills the
        // rows before the crew starts, and the crew only reads them.
        std::vector<std::uint16_t> rows(largest * outputs.size());
        for (const auto& batch : batches) {
            for (std::size_t j = 0; j < batch.size(); ++j) coefficients(batch[j], rows.data() + j * outputs.size());
            const unsigned crew = m_worker.Threads() == 0 ? 1 : m_threads;
            // It counts down once and cannot be reset, so each batch makes its own.
            Countdown read(crew);
            std::exception_ptr failure;
            std::mutex failureLock;
            // Each of the crew's jobs waits for all the others halfway through, so every job needs
            // a thread to itself; a job still queued behind a waiting one would never let that one
            // go on.
            auto job = [&](unsigned t) {
                try {
                    for (std::size_t j = t; j < batch.size(); j += crew) {
                        const BlockSource& block = inputs[batch[j]];
                        ReadColumns(File(block.file), block, column, width, buffers[j].get(), m_paths[block.file]);
                        if (seen) (*seen)(batch[j], buffers[j].get());
                    }
                } catch (...) {
                    std::lock_guard lock(failureLock);
                    if (!failure) failure = std::current_exception();
                }
                // Reached after a failed read as well: a thread that left without arriving would
                // keep the rest of the crew waiting forever.
                read.ArriveAndWait();
                {
                    // Past the countdown no read is under way, so every thread sees the same
                    // answer here. Either all of them add the batch or none does, and no output
                    // takes in a buffer that was only partly read.
                    std::lock_guard lock(failureLock);
                    if (failure) return;
                }
                // Output o belongs to thread o % crew; the columns go a stripe at a time so that
                // the output's stripe stays in the cache while the batch's stripes pass.
                for (std::uint64_t s = 0; s < width; s += kStripe) {
                    // The last stripe takes what is left: a width of 600000 goes in stripes of
                    // 262144, 262144 and 75712 bytes. No two threads write the same output, so the
                    // additions need no lock.
                    const std::uint64_t n = std::min(kStripe, width - s);
                    for (std::size_t o = t; o < outputs.size(); o += crew)
                        for (std::size_t j = 0; j < batch.size(); ++j)
                            gf16::RegionMultiplyAdd(buffers[j].get() + s, outputs[o] + s, n,
                                                    rows[j * outputs.size() + o]);
                }
            };
            if (m_worker.Threads() == 0) {
                job(0);
            } else {
                // The jobs use this call's locals by reference, so Run must not go on until the
                // last one has finished, which the first countdown does not tell.
                Countdown done(crew);
                for (unsigned t = 0; t < crew; ++t)
                    if (!m_worker.Post([&, t](std::stop_token) { job(t); done.Arrive(); }))
                        throw std::runtime_error("no thread for the recovery sums");
                done.Wait();
            }
            // By now the outputs may hold the sums of earlier batches, so after an exception their
            // content is incomplete.
            if (failure) std::rethrow_exception(failure);
        }
    }

    // The lock spans both the test and the opening, so two threads that want the same file open it
    // once. The reference stays valid without the lock, since m_files keeps its size and an opened
    // entry is not replaced. Reads then go through ReadAt with their own offsets.
    const CFile& File(std::size_t index) {
        std::lock_guard lock(m_openLock);
        if (!m_files[index]) {
            auto file = std::make_unique<CFile>();
            file->OpenToRead(m_paths[index]);
            m_files[index] = std::move(file);
        }
        return *m_files[index];
    }
    unsigned Threads() const { return m_threads; }

private:
    const std::vector<std::string>& m_paths;
    Worker m_worker;
    unsigned m_threads = 1;
    std::mutex m_openLock;
    std::vector<std::unique_ptr<CFile>> m_files;
    std::vector<AlignedBytes> m_buffers;
    std::uint64_t m_bufferWidth = 0;
};

// Either slash separates, on every system: "out/a.001" gives "a.001", and a path without a slash
// is returned as it is.
std::string NameOf(const std::string& path) {
    const auto slash = path.find_last_of(std::string_view("/\\", 2));
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Zero counts as one digit; 1040 gives 4.
std::uint32_t Digits(std::uint32_t n) {
    std::uint32_t d = 1;
    while (n >= 10) n /= 10, ++d;
    return d;
}

std::string ZeroPadded(std::uint32_t n, std::uint32_t width) {
    std::string s = std::to_string(n);
    // The test keeps the unsigned difference from wrapping where the number is already wider: 7 at
    // width 2 gives "07", 123 at width 2 stays "123".
    return std::string(width > s.size() ? width - s.size() : 0, '0') + s;
}

// What the packets say of one file of the set.
struct FileDescription {
    Id id{};
    Md5Digest md5{}, md5First{};
    std::uint64_t length = 0;
    std::string name;
    std::vector<std::pair<Md5Digest, std::uint32_t>> blocks;  // MD5 and CRC-32 of each
    // A reader learns the description and the block checksums from two separate packets, which may
    // come in either order or not at all; these tell which of them arrived.
    bool described = false, checksummed = false;
};

// Rounds up, since a short last block counts as one: 10 bytes in blocks of 4 make 3 blocks, and an
// empty file has none.
std::uint64_t BlocksOf(std::uint64_t length, std::uint64_t blockSize) { return (length + blockSize - 1) / blockSize; }

std::uint64_t CriticalPacketsSize(const std::vector<std::string>& names, const std::vector<std::uint64_t>& sizes,
                                  std::uint64_t blockSize) {
    // Must match byte for byte what CriticalPackets builds. The main body has 8 bytes of block
    // size, 4 of count and 16 for each id; a description has three 16-byte values and an 8-byte
    // length, 56 in all, before the padded name; a checksum body has the id, then 16 + 4 bytes for
    // each block.
    std::uint64_t total = kHeaderSize + 12 + 16 * names.size() + kHeaderSize + Padded4(kCreator.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        total += kHeaderSize + 56 + Padded4(names[i].size()) + kHeaderSize + 16 + 20 * BlocksOf(sizes[i], blockSize);
    return total;
}

}  // namespace

// Chooses the block size first, since every count follows from it. Sizes in any order give the
// same layout, so it can be planned before the pieces' ids are known.
RecoveryLayout PlanRecovery(const std::vector<std::uint64_t>& pieceSizes, int percent) {
    RecoveryLayout layout;
    if (pieceSizes.empty()) return layout;
    const std::uint64_t largest = *std::max_element(pieceSizes.begin(), pieceSizes.end());
    const auto count = static_cast<std::uint32_t>(pieceSizes.size());
    const std::uint32_t perPiece = std::max<std::uint32_t>(1, std::min(kRecoveryBlocksPerPiece, kMaxRecoverySourceBlocks / count));
    // Blocks of a multiple of 4 bytes (the format's), as few as keep the largest piece within
    // perPiece of them.
    layout.blockSize = Padded4((largest + perPiece - 1) / perPiece);
    // Counted anew because the padding can make blocks larger than asked: with a largest piece of
    // 10 bytes and perPiece 4, the rounded-up 3 becomes a block size of 4, and the piece has 3
    // blocks, not 4.
    layout.blocksPerPiece = static_cast<std::uint32_t>(BlocksOf(largest, layout.blockSize));
    for (std::uint64_t size : pieceSizes) layout.sourceBlocks += static_cast<std::uint32_t>(BlocksOf(size, layout.blockSize));
    // The share is rounded up: 5 percent of 1000 blocks is 50, of 1001 blocks 51. The product is
    // taken in 64 bits so that it cannot overflow.
    const std::uint64_t wanted = (std::uint64_t{layout.sourceBlocks} * static_cast<std::uint64_t>(percent) + 99) / 100;
    // However small the percentage, there are enough recovery blocks to stand in for the largest
    // piece if it is lost whole.
    layout.recoveryBlocks = static_cast<std::uint32_t>(std::max<std::uint64_t>(wanted, layout.blocksPerPiece));
    return layout;
}

// The first entry is the index file, which holds no recovery blocks; WriteRecoveryFiles counts on
// it being at position 0.
std::vector<RecoveryFileName> NameRecoveryFiles(std::string_view stem, const RecoveryLayout& layout) {
    std::vector<RecoveryFileName> files{{std::string(stem) + ".par2", 0, 0}};
    if (layout.recoveryBlocks == 0) return files;
    std::uint32_t perVolume = std::max<std::uint32_t>(1, layout.blocksPerPiece);
    if ((layout.recoveryBlocks + perVolume - 1) / perVolume > kMaxVolumes) {
        // Volumes grow by whole multiples of a piece's blocks. With 1050 recovery blocks and 10 to
        // a piece there would be 105 volumes; pieces becomes 2049 / 1000 = 2, so each volume holds
        // 20 blocks and 53 volumes are enough.
        const std::uint32_t pieces = (layout.recoveryBlocks + perVolume * kMaxVolumes - 1) / (perVolume * kMaxVolumes);
        perVolume *= pieces;
    }
    // The first exponent of the last volume, the largest number in that place of the names: 1049 /
    // 20 * 20 = 1040 in the same example. The widths taken from it give names from
    // ".vol0000+20.par2" to ".vol1040+10.par2", which sort in the order of their exponents.
    const std::uint32_t lastFirst = (layout.recoveryBlocks - 1) / perVolume * perVolume;
    const std::uint32_t firstWidth = std::max<std::uint32_t>(2, Digits(lastFirst));
    const std::uint32_t countWidth = std::max<std::uint32_t>(2, Digits(std::min(perVolume, layout.recoveryBlocks)));
    for (std::uint32_t first = 0; first < layout.recoveryBlocks; first += perVolume) {
        const std::uint32_t blocks = std::min(perVolume, layout.recoveryBlocks - first);
        files.push_back({std::string(stem) + ".vol" + ZeroPadded(first, firstWidth) + "+" + ZeroPadded(blocks, countWidth) + ".par2",
                         first, blocks});
    }
    return files;
}

std::vector<std::uint64_t> RecoveryFileSizes(const RecoveryLayout& layout, const std::vector<std::string>& pieceNames,
                                             const std::vector<std::uint64_t>& pieceSizes) {
    const std::uint64_t critical = CriticalPacketsSize(pieceNames, pieceSizes, layout.blockSize);
    std::vector<std::uint64_t> sizes;
    // Only the block counts matter here, so the stem can be empty. Each block adds a header, its
    // 4-byte exponent and its data, and the index, with no blocks, comes out as the critical
    // packets alone.
    for (const RecoveryFileName& file : NameRecoveryFiles("", layout))
        sizes.push_back(critical + std::uint64_t{file.blocks} * (kHeaderSize + 4 + layout.blockSize));
    return sizes;
}

namespace {

// The set's files as the writer found them, in the main packet's order.
struct WrittenSet {
    // In the order of the caller's paths; the order of the set is kept apart in order, so that an
    // index into files is also an index into the paths.
    std::vector<FileDescription> files;
    std::vector<std::size_t> order;  // indices into files, by id
    std::vector<BlockSource> inputs;
    // Indexed like files, not like order: block q of file f is inputs[firstInput[f] + q].
    std::vector<std::size_t> firstInput;  // of each file
};

// Needs every file's MD5s and block checksums filled in already. It also sets setId, which the
// header of each recovery packet needs, so it has to run before the first volume is written.
std::string CriticalPackets(const WrittenSet& set, std::uint64_t blockSize, Id& setId) {
    std::string main;
    Put64(main, blockSize);
    Put32(main, static_cast<std::uint32_t>(set.order.size()));
    for (std::size_t f : set.order) PutBytes(main, set.files[f].id);
    // The id depends on the block size and on the files' ids in order, so the same pieces cut into
    // other blocks make another set.
    setId = Md5Of(main.data(), main.size());
    std::string packets = Packet(setId, kMainType, main);
    for (std::size_t f : set.order) {
        const FileDescription& file = set.files[f];
        std::string desc;
        PutBytes(desc, file.id);
        PutBytes(desc, file.md5);
        PutBytes(desc, file.md5First);
        Put64(desc, file.length);
        desc += file.name;
        // The fields before the name take 56 bytes, already a multiple of 4, so padding the name
        // by itself pads the whole body.
        desc.resize(desc.size() + Padded4(file.name.size()) - file.name.size(), '\0');
        packets += Packet(setId, kFileDescType, desc);
        std::string ifsc;
        PutBytes(ifsc, file.id);
        for (const auto& [md5, crc] : file.blocks) {
            PutBytes(ifsc, md5);
            Put32(ifsc, crc);
        }
        packets += Packet(setId, kIfscType, ifsc);
    }
    std::string creator(kCreator);
    creator.resize(Padded4(creator.size()), '\0');
    packets += Packet(setId, kCreatorType, creator);
    return packets;
}

// Writes in steps of at most 1 GiB because a single Write takes a 32-bit size.
void WriteAll(ReplacingFile& file, const void* data, std::uint64_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    while (size > 0) {
        const auto step = static_cast<std::uint32_t>(std::min<std::uint64_t>(size, 1u << 30));
        file.Write(bytes, step);
        bytes += step;
        size -= step;
    }
}

// The name goes in without the padding it gets in the description packet. Renaming a piece
// therefore changes its id, its place in the set and the set id.
Id FileId(const Md5Digest& md5First, std::uint64_t length, const std::string& name) {
    std::string text;
    PutBytes(text, md5First);
    Put64(text, length);
    text += name;
    return Md5Of(text.data(), text.size());
}

}  // namespace

// Reads the start of each piece for its id, which fixes the order of the blocks and so their
// constants. The first pass over the pieces then computes their checksums along with the first
// recovery blocks, and later passes read the pieces again only for further recovery blocks. The
// volumes are put in place before the index.
std::vector<std::string> WriteRecoveryFiles(const std::vector<std::string>& piecePaths, const std::string& folder,
                                            std::string_view stem, int percent, Durability durability,
                                            std::uint32_t permissions, unsigned threads) {
    WrittenSet set;
    set.files.resize(piecePaths.size());
    std::vector<std::uint64_t> sizes;
    for (std::size_t i = 0; i < piecePaths.size(); ++i) {
        FileDescription& file = set.files[i];
        CFile piece;
        piece.OpenToRead(piecePaths[i]);
        file.length = piece.GetLength();
        file.name = NameOf(piecePaths[i]);
        // A piece shorter than 16 KiB is hashed whole here, so its md5First equals the MD5 of the
        // piece.
        std::vector<unsigned char> first(std::min(file.length, kFirstBytesHashed));
        BlockSource head{i, 0, first.size()};
        if (!first.empty()) ReadColumns(piece, head, 0, first.size(), first.data(), piecePaths[i]);
        file.md5First = Md5Of(first.data(), first.size());
        file.id = FileId(file.md5First, file.length, file.name);
        sizes.push_back(file.length);
    }
    const RecoveryLayout layout = PlanRecovery(sizes, percent);
    const std::uint64_t blockSize = layout.blockSize;
    set.order.resize(set.files.size());
    for (std::size_t i = 0; i < set.order.size(); ++i) set.order[i] = i;
    // Pieces with equal ids keep the caller's order, which makes the result repeatable.
    std::stable_sort(set.order.begin(), set.order.end(),
                     [&](std::size_t a, std::size_t b) { return IdLess(set.files[a].id, set.files[b].id); });
    set.firstInput.resize(set.files.size());
    for (std::size_t f : set.order) {
        // The blocks go in by the order of the set, since an input's position picks its constant.
        // A piece of 10 bytes in blocks of 4 gives the offsets 0, 4 and 8 with the lengths 4, 4
        // and 2.
        set.firstInput[f] = set.inputs.size();
        const std::uint64_t blocks = BlocksOf(set.files[f].length, blockSize);
        set.files[f].blocks.resize(blocks);
        for (std::uint64_t q = 0; q < blocks; ++q)
            set.inputs.push_back({f, q * blockSize, std::min(blockSize, set.files[f].length - q * blockSize)});
    }
    const std::vector<std::uint16_t> constants = InputConstants(set.inputs.size());

    BlockSums sums(piecePaths, threads);
    // Batches of one block from each of several pieces at a time (as many as threads, and no more
    // than 64 MiB of blocks): a piece's blocks come in order, one batch after another, so that its
    // MD5 goes on as they are read, and the pieces' MD5s are computed side by side.
    const std::size_t lanes = std::max<std::size_t>(
        1, std::min<std::uint64_t>(sums.Threads(), std::max<std::uint64_t>(1, (std::uint64_t{64} << 20) / blockSize)));
    // With two lanes and pieces A, B and C of 2, 3 and 1 blocks, the batches are A0 B0, A1 B1 and
    // B2 C0: C takes the lane that A leaves. No batch holds two blocks of one piece, and the
    // checksums taken in seen depend on that.
    std::vector<std::vector<std::size_t>> batches;
    {
        std::vector<std::pair<std::size_t, std::uint64_t>> active;  // file, next block
        std::size_t nextFile = 0;
        for (;;) {
            while (active.size() < lanes && nextFile < set.order.size()) active.push_back({set.order[nextFile++], 0});
            if (active.empty()) break;
            std::vector<std::size_t> batch;
            for (auto& [file, block] : active) batch.push_back(set.firstInput[file] + block++);
            batches.push_back(std::move(batch));
            std::erase_if(active, [&](const auto& lane) { return lane.second == set.files[lane.first].blocks.size(); });
        }
    }
    std::vector<std::unique_ptr<Md5>> wholeMd5;
    for (std::size_t i = 0; i < set.files.size(); ++i) wholeMd5.push_back(std::make_unique<Md5>());
    // Runs on several threads without a lock: within a batch each call has a piece of its own, and
    // a piece's next block comes only in a later batch. The blocks vectors already have their full
    // size, so storing a checksum moves nothing.
    const BlockSums::Seen seen = [&](std::size_t input, const unsigned char* block) {
        const BlockSource& source = set.inputs[input];
        FileDescription& file = set.files[source.file];
        // A block's checksums cover it with its zero padding, blockSize bytes, while the MD5 of
        // the whole piece takes only the bytes the piece has.
        file.blocks[input - set.firstInput[source.file]] = {Md5Of(block, blockSize), Crc32(0, block, blockSize)};
        wholeMd5[source.file]->Update(block, source.length);
    };

    const std::vector<RecoveryFileName> names = NameRecoveryFiles(stem, layout);
    // The volumes whose blocks are computed in one pass: as many as fit in kRecoveryMemory, at
    // least one.
    std::string critical;
    Id setId{};
    const bool synced = durability == Durability::synced;
    std::vector<std::string> written;
    // Volume 0 is the index, which is written after the others.
    std::size_t volume = 1;
    // Makes the loop run once even without volumes, because the first pass also gives the
    // checksums that the index needs.
    bool firstPass = true;
    // The recovery blocks of one pass, allocated once for all the passes.
    std::vector<AlignedBytes> outputs;
    while (volume < names.size() || firstPass) {
        std::size_t end = volume;
        std::uint64_t blocks = 0;
        while (end < names.size() &&
               (end == volume || (blocks + names[end].blocks) * blockSize <= kRecoveryMemory))
            blocks += names[end++].blocks;
        std::vector<unsigned char*> outputPointers;
        std::vector<std::uint32_t> exponents;
        for (std::size_t v = volume; v < end; ++v)
            for (std::uint32_t b = 0; b < names[v].blocks; ++b) {
                if (outputs.size() == outputPointers.size()) outputs.push_back(AllocateAligned(blockSize));
                // Run adds into the outputs, so a buffer reused from the pass before has to be
                // cleared first.
                std::memset(outputs[outputPointers.size()].get(), 0, blockSize);
                outputPointers.push_back(outputs[outputPointers.size()].get());
                exponents.push_back(names[v].firstExponent + b);
            }
        sums.Run(set.inputs, batches, 0, blockSize, outputPointers,
                 [&](std::size_t input, std::uint16_t* row) {
                     // Exponent 0 gives every block the coefficient 1, so recovery block 0 is the
                     // plain XOR of all the input blocks.
                     for (std::size_t o = 0; o < exponents.size(); ++o) row[o] = gf16::Power(constants[input], exponents[o]);
                 },
                 firstPass ? &seen : nullptr);
        // Every block has gone through seen by now, so the MD5s can be finished. No volume has
        // been written yet, and the packets below need the set id that this step produces.
        if (firstPass) {
            for (std::size_t i = 0; i < set.files.size(); ++i) set.files[i].md5 = wholeMd5[i]->Finish();
            critical = CriticalPackets(set, blockSize, setId);
            firstPass = false;
        }
        // Counts on across the volumes of the pass, as the outputs and exponents do.
        std::size_t o = 0;
        for (std::size_t v = volume; v < end; ++v) {
            ReplacingFile file(folder + names[v].name, permissions, ReplacingFile::Naming::random, durability);
            for (std::uint32_t b = 0; b < names[v].blocks; ++b, ++o) {
                std::string exponent;
                Put32(exponent, exponents[o]);
                const std::string header = PacketHeader(setId, kRecoveryType, exponent.data(), 4, outputPointers[o], blockSize);
                WriteAll(file, header.data(), header.size());
                WriteAll(file, exponent.data(), exponent.size());
                WriteAll(file, outputPointers[o], blockSize);
            }
            // Every volume carries the full description of the set, so a repair can start from
            // whichever recovery files are left, even without the index.
            WriteAll(file, critical.data(), critical.size());
            // The folder is left alone for each file and synced once at the end, after the index
            // is in place.
            file.Commit(ReplacingFile::Folder::leftToCaller);
            written.push_back(names[v].name);
        }
        volume = end;
    }
    ReplacingFile index(folder + names[0].name, permissions, ReplacingFile::Naming::random, durability);
    WriteAll(index, critical.data(), critical.size());
    index.Commit(ReplacingFile::Folder::leftToCaller);
    written.insert(written.begin(), names[0].name);
    if (synced) CFile::SyncFolder(folder);
    return written;
}

namespace {

// Only the place of the data is kept; a repair reads it from the recovery file again, so the
// blocks need not fit in memory together.
struct RecoverySlice {
    std::size_t file = 0;  // in the recovery files' paths
    std::uint64_t offset = 0;  // of its data
    std::uint64_t length = 0;  // of its data: the set's block size, or it is not used
};

// The packets of one set, gathered from every recovery file read.
struct ReadSet {
    bool hasMain = false;
    std::uint64_t blockSize = 0;
    // Their order is the order of the input blocks and so decides each block's constant; it is
    // kept as the main packet gives it.
    std::vector<Id> ids;  // the recovery set's files, in order
    std::map<Id, FileDescription> files;
    // Keyed by exponent, so a recovery block found in several files counts once.
    std::map<std::uint32_t, RecoverySlice> slices;
};

// The name comes from a packet and is appended to the folder to read and replace a piece, so it
// has to name an entry of that folder itself.
bool IsBareName(const std::string& name) {
    if (name.empty() || name == "." || name == "..") return false;
    return std::none_of(name.begin(), name.end(),
                        [](char c) { return c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20; });
}

// Reads every packet of path whose MD5 matches into sets; what does not match is skipped, and the
// next packet looked for after it.
void ReadPackets(const std::string& path, std::size_t fileIndex, std::map<Id, ReadSet>& sets) {
    CFile file;
    file.OpenToRead(path);
    const std::uint64_t size = file.GetLength();
    std::uint64_t at = 0;
    std::vector<unsigned char> chunk;
    // Neighbouring chunks overlap by 8 bytes, so that a magic lying across the edge of one is
    // whole in the next: the first covers offsets 0 to 1048575 and the second starts at 1048568.
    // Returns size where there is none, which ends the loop over the packets.
    auto findMagic = [&](std::uint64_t from) -> std::uint64_t {
        constexpr std::uint64_t kChunk = 1 << 20;
        for (std::uint64_t p = from; p < size; p += kChunk - 8) {
            chunk.resize(static_cast<std::size_t>(std::min<std::uint64_t>(kChunk, size - p)));
            const std::uint32_t got = file.ReadAt(p, chunk.data(), static_cast<std::uint32_t>(chunk.size()));
            // Only the bytes just read are searched; past them the chunk may hold those of an
            // earlier read.
            auto hit = std::search(chunk.begin(), chunk.begin() + got, std::begin(kMagic), std::end(kMagic));
            if (hit != chunk.begin() + got) return p + static_cast<std::uint64_t>(hit - chunk.begin());
            if (got < kChunk) break;
        }
        return size;
    };
    at = findMagic(0);
    while (at + kHeaderSize <= size) {
        unsigned char header[kHeaderSize];
        if (file.ReadAt(at, header, kHeaderSize) != kHeaderSize) break;
        const std::uint64_t length = Get64(header + 8);
        // The length is still unproven here, so it is checked against what is left of the file
        // before anything is read by it. Subtracting at from size cannot wrap, since the header
        // was found to fit.
        bool good = std::memcmp(header, kMagic, 8) == 0 && length >= kHeaderSize && length % 4 == 0 &&
                    length <= size - at;
        if (good) {
            const Id setId = GetId(header + 32);
            const char* type = reinterpret_cast<const char*>(header + 48);
            const bool isSlice = std::memcmp(type, kRecoveryType, 16) == 0;
            const std::uint64_t bodySize = length - kHeaderSize;
            // The MD5 over the set id, the type and the body; a slice's body is read as it is
            // hashed, and only its exponent kept.
            Md5 md5;
            // The 32 bytes from offset 32 are the set id and the type, which PacketHeader hashes
            // first too.
            md5.Update(header + 32, 32);
            std::vector<unsigned char> body;
            if (!isSlice) {
                // Packets other than recovery blocks are held in memory whole, so larger ones are
                // passed over.
                if (bodySize > (std::uint64_t{64} << 20)) good = false;
                else {
                    body.resize(bodySize);
                    if (file.ReadAt(at + kHeaderSize, body.data(), static_cast<std::uint32_t>(bodySize)) != bodySize) good = false;
                    else md5.Update(body.data(), body.size());
                }
            } else {
                std::vector<unsigned char> buffer(1 << 20);
                for (std::uint64_t done = 0; good && done < bodySize;) {
                    const auto step = static_cast<std::uint32_t>(std::min<std::uint64_t>(buffer.size(), bodySize - done));
                    if (file.ReadAt(at + kHeaderSize + done, buffer.data(), step) != step) good = false;
                    // The exponent is the first 4 bytes of the body, so it is taken from the first
                    // read.
                    if (done == 0 && step >= 4) body.assign(buffer.begin(), buffer.begin() + 4);
                    md5.Update(buffer.data(), step);
                    done += step;
                }
            }
            if (good && md5.Finish() == GetId(header + 16)) {
                ReadSet& set = sets[setId];
                const unsigned char* b = body.data();
                if (std::memcmp(type, kMainType, 16) == 0 && bodySize >= 12) {
                    const std::uint64_t blockSize = Get64(b);
                    const std::uint32_t count = Get32(b + 8);
                    // The main packet comes again in every volume; the first one is kept, since
                    // adding its ids a second time would double the list. The count is checked
                    // against the body before any id is read by it.
                    if (!set.hasMain && blockSize > 0 && blockSize % 4 == 0 && 12 + std::uint64_t{count} * 16 <= bodySize) {
                        set.hasMain = true;
                        set.blockSize = blockSize;
                        for (std::uint32_t i = 0; i < count; ++i) set.ids.push_back(GetId(b + 12 + 16 * i));
                    }
                } else if (std::memcmp(type, kFileDescType, 16) == 0 && bodySize >= 56) {
                    FileDescription& desc = set.files[GetId(b)];
                    desc.id = GetId(b);
                    std::memcpy(desc.md5.data(), b + 16, 16);
                    std::memcpy(desc.md5First.data(), b + 32, 16);
                    desc.length = Get64(b + 48);
                    desc.name.assign(reinterpret_cast<const char*>(b + 56), bodySize - 56);
                    // Cuts the name at its first zero byte, which removes the padding to a
                    // multiple of 4.
                    desc.name.erase(std::find(desc.name.begin(), desc.name.end(), '\0'), desc.name.end());
                    desc.described = true;
                } else if (std::memcmp(type, kIfscType, 16) == 0 && bodySize >= 16 && (bodySize - 16) % 20 == 0) {
                    FileDescription& desc = set.files[GetId(b)];
                    // Another copy of the packet replaces the list rather than adding to it;
                    // otherwise the number of blocks would no longer match the file's length.
                    desc.blocks.clear();
                    for (std::uint64_t p = 16; p < bodySize; p += 20) {
                        Md5Digest md5Block;
                        std::memcpy(md5Block.data(), b + p, 16);
                        desc.blocks.push_back({md5Block, Get32(b + p + 16)});
                    }
                    desc.checksummed = true;
                } else if (isSlice && bodySize >= 4) {
                    // emplace leaves an entry that is already there, so the first copy of a
                    // recovery block is the one used. The data begins after the header and the
                    // 4-byte exponent.
                    set.slices.emplace(Get32(b), RecoverySlice{fileIndex, at + kHeaderSize + 4, bodySize - 4});
                }
                // The next packet is expected right behind this one; if something else is there,
                // the checks at the top of the loop fail and the search takes over.
                at += length;
                continue;
            }
        }
        // Goes on one byte further rather than by the packet's length, because the length itself
        // may be what is damaged, and a good packet may begin inside the range it claims.
        at = findMagic(at + 1);
    }
}

// Inverts the square matrix m (row-major, size n) in place; false where it is singular.
bool Invert(std::vector<std::uint16_t>& m, std::size_t n) {
    // Gauss-Jordan elimination: each step that turns m into the identity is applied to inverse as
    // well, which starts as the identity and ends as the inverse. In GF(2^16) subtracting is XOR,
    // the same as adding. On false, m is left partly reduced and is of no further use.
    std::vector<std::uint16_t> inverse(n * n, 0);
    for (std::size_t i = 0; i < n; ++i) inverse[i * n + i] = 1;
    for (std::size_t col = 0; col < n; ++col) {
        // Any nonzero element will do as a pivot: the arithmetic is exact, so there is no rounding
        // to keep small by choosing the largest.
        std::size_t pivot = col;
        while (pivot < n && m[pivot * n + col] == 0) ++pivot;
        if (pivot == n) return false;
        if (pivot != col)
            for (std::size_t k = 0; k < n; ++k) {
                std::swap(m[pivot * n + k], m[col * n + k]);
                std::swap(inverse[pivot * n + k], inverse[col * n + k]);
            }
        // Copied first, because the loop divides this very element and turns it into 1; dividing
        // the rest of the row by that would do nothing.
        const std::uint16_t scale = m[col * n + col];
        for (std::size_t k = 0; k < n; ++k) {
            m[col * n + k] = gf16::Divide(m[col * n + k], scale);
            inverse[col * n + k] = gf16::Divide(inverse[col * n + k], scale);
        }
        for (std::size_t row = 0; row < n; ++row) {
            // A copy for the same reason: the loop below clears this element while the rest of the
            // row still needs its value.
            const std::uint16_t factor = m[row * n + col];
            if (row == col || factor == 0) continue;
            for (std::size_t k = 0; k < n; ++k) {
                m[row * n + k] ^= gf16::Multiply(factor, m[col * n + k]);
                inverse[row * n + k] ^= gf16::Multiply(factor, inverse[col * n + k]);
            }
        }
    }
    m = std::move(inverse);
    return true;
}

}  // namespace

std::vector<std::string> FindRecoveryFiles(const std::string& folder, std::string_view stem) {
    std::vector<std::string> names;
    // With the error code a folder that is missing or cannot be read yields an empty list, or the
    // names seen so far, rather than an exception from opening or advancing the iterator.
    std::error_code error;
    const std::string prefix = std::string(stem) + ".";
    for (std::filesystem::directory_iterator it(std::filesystem::path(std::u8string(folder.empty() ? std::u8string(u8".") : std::u8string(folder.begin(), folder.end()))), error), end;
         !error && it != end; it.increment(error)) {
        const std::u8string utf8 = it->path().filename().u8string();
        const std::string name(reinterpret_cast<const char*>(utf8.data()), utf8.size());
        // The dot that ends the prefix may be the one that begins ".par2", hence 4 and not 5: with
        // the stem "a", the name "a.par2" has 6 characters, 2 + 4.
        if (name.size() >= prefix.size() + 4 && name.compare(0, prefix.size(), prefix) == 0 &&
            name.compare(name.size() - 5, 5, ".par2") == 0)
            names.push_back(name);
    }
    // A directory lists its entries in no fixed order. Sorting makes the reading order, and with
    // it the choice among copies of a packet, the same on every run.
    std::sort(names.begin(), names.end());
    return names;
}

// Gathers the packets, picks a set, checks every piece block by block, computes the missing
// blocks, and writes each faulty piece anew from its good blocks and the computed ones. No piece
// is replaced until all the new ones have passed their checks. A report returned before any kind
// is set means that no usable set was found.
RepairReport RepairFromRecoveryFiles(
    const std::string& folder, std::string_view stem,
    const std::function<std::optional<Sha256Digest>(const std::string& pieceName)>& expectedSha256,
    Durability durability, unsigned threads) {
    RepairReport report;
    const std::vector<std::string> names = FindRecoveryFiles(folder, stem);
    std::vector<std::string> recoveryPaths;
    std::map<Id, ReadSet> sets;
    for (const std::string& name : names) {
        recoveryPaths.push_back(folder + name);
        ReadPackets(recoveryPaths.back(), recoveryPaths.size() - 1, sets);
    }
    // The set that is whole in its description, with the most recovery blocks.
    const ReadSet* chosen = nullptr;
    for (const auto& entry : sets) {
        const ReadSet& set = entry.second;
        // An incomplete set is of no use: without each file's length and checksums, neither the
        // positions of the blocks nor which of them are good can be told.
        if (!set.hasMain || set.ids.empty()) continue;
        const bool complete = std::all_of(set.ids.begin(), set.ids.end(), [&](const Id& fileId) {
            auto it = set.files.find(fileId);
            return it != set.files.end() && it->second.described && it->second.checksummed && IsBareName(it->second.name) &&
                   it->second.blocks.size() == BlocksOf(it->second.length, set.blockSize);
        });
        if (complete && (chosen == nullptr || set.slices.size() > chosen->slices.size())) chosen = &set;
    }
    if (chosen == nullptr) return report;
    // The pointers in files refer into this copy, so it has to stay in place until the end of the
    // repair.
    ReadSet set = *chosen;
    const std::uint64_t blockSize = set.blockSize;
    // The sums work on whole blocks of one size, so a recovery block of another length cannot take
    // part.
    std::erase_if(set.slices, [&](const auto& slice) { return slice.second.length != blockSize; });
    std::uint64_t setBlocks = 0;
    for (const Id& fileId : set.ids) setBlocks += set.files.at(fileId).blocks.size();
    // More than the format allows is no set this program reads.
    if (setBlocks > kMaxRecoverySourceBlocks) return report;

    // The set's blocks in order, and which of them the pieces on the disk still hold.
    std::vector<const FileDescription*> files;
    std::vector<std::string> piecePaths;
    std::vector<BlockSource> inputs;
    std::vector<std::size_t> firstInput;
    for (const Id& fileId : set.ids) {
        files.push_back(&set.files.at(fileId));
        piecePaths.push_back(folder + files.back()->name);
        firstInput.push_back(inputs.size());
        const std::uint64_t length = files.back()->length;
        for (std::uint64_t q = 0; q * blockSize < length; ++q)
            inputs.push_back({files.size() - 1, q * blockSize, std::min(blockSize, length - q * blockSize)});
    }
    // One char for each block rather than vector<bool>: the checking threads set neighbouring
    // elements at the same time, which would be a data race where several flags share a byte.
    std::vector<char> good(inputs.size(), 0);
    std::vector<char> rewrite(files.size(), 0);
    {
        Worker checkers(std::max(1u, threads));
        std::atomic<std::size_t> nextFile{0};
        std::exception_ptr failure;
        std::mutex failureLock;
        auto check = [&] {
            auto buffer = AllocateAligned(blockSize);
            // Each thread takes the next unclaimed piece from the shared counter, so no piece is
            // checked twice and a thread that gets short pieces simply takes more of them.
            for (std::size_t f; (f = nextFile++) < files.size();) {
                try {
                    FileIdentity identity;
                    // A piece that is not there, or is no regular file, is to be written anew; its
                    // blocks stay at 0 in good and so count as missing.
                    if (!CFile::GetIdentity(piecePaths[f], identity, CFile::Links::follow) || identity.kind != FileIdentity::regular) {
                        rewrite[f] = 1;
                        continue;
                    }
                    CFile piece;
                    piece.OpenToRead(piecePaths[f]);
                    const std::uint64_t length = piece.GetLength();
                    // Catches a piece with extra bytes at its end, whose blocks may all be good.
                    if (length != files[f]->length) rewrite[f] = 1;
                    for (std::size_t q = 0; q < files[f]->blocks.size(); ++q) {
                        BlockSource block = inputs[firstInput[f] + q];
                        // Such a block counts as missing without being read, because ReadColumns
                        // would throw at the early end. If a piece of 10 bytes in blocks of 4 was
                        // cut to 9, the block at 8 is missing while those at 0 and 4 are still
                        // checked.
                        if (block.offset + block.length > length) {
                            rewrite[f] = 1;
                            continue;
                        }
                        ReadColumns(piece, block, 0, blockSize, buffer.get(), piecePaths[f]);
                        if (Md5Of(buffer.get(), blockSize) == files[f]->blocks[q].first &&
                            Crc32(0, buffer.get(), blockSize) == files[f]->blocks[q].second)
                            good[firstInput[f] + q] = 1;
                        else
                            rewrite[f] = 1;
                    }
                } catch (...) {
                    // A failed read is kept for the caller's thread and thrown there once all
                    // threads have finished; it is not taken for a damaged block.
                    std::lock_guard lock(failureLock);
                    if (!failure) failure = std::current_exception();
                }
            }
        };
        const unsigned crew = checkers.Threads();
        if (crew == 0) check();
        else {
            for (unsigned t = 0; t < crew; ++t) checkers.Post([&](std::stop_token) { check(); });
            checkers.Finish();
        }
        if (failure) std::rethrow_exception(failure);
    }
    std::vector<std::size_t> missing;
    for (std::size_t i = 0; i < inputs.size(); ++i)
        if (!good[i]) missing.push_back(i);
    // Tests rewrite and not missing: a piece that is only too long has no missing block but still
    // needs rewriting. The steps below then run with m equal to 0 and compute nothing.
    if (std::none_of(rewrite.begin(), rewrite.end(), [](char r) { return r != 0; })) {
        report.kind = RepairReport::Kind::whole;
        return report;
    }
    if (missing.size() > set.slices.size()) {
        report.kind = RepairReport::Kind::tooFew;
        // With 12 blocks missing and 9 recovery blocks at hand, 3 more are needed.
        report.neededMore = static_cast<std::uint32_t>(missing.size() - set.slices.size());
        return report;
    }

    // The missing blocks from as many recovery blocks: with E the exponents used and C the
    // constants, recovery block e = sum over the good blocks of C_i^e D_i + sum over the missing
    // of C_j^e D_j; so the missing D = A^-1 (recovery + the good blocks' part), A[k][j] = C_j^E_k.
    const std::size_t m = missing.size();
    const std::vector<std::uint16_t> constants = InputConstants(inputs.size());
    std::vector<std::uint32_t> exponents;
    std::vector<BlockSource> sources;  // the good blocks, then the recovery blocks used
    std::vector<std::size_t> sourceInput;  // of each good block
    for (std::size_t i = 0; i < inputs.size(); ++i)
        if (good[i]) {
            sources.push_back(inputs[i]);
            sourceInput.push_back(i);
        }
    const std::size_t goodCount = sources.size();
    // The recovery files follow the pieces, so a slice's file index is moved up by files.size()
    // when it becomes a source.
    std::vector<std::string> paths = piecePaths;
    paths.insert(paths.end(), recoveryPaths.begin(), recoveryPaths.end());
    // The map goes by rising exponent, so the lowest m exponents are used. Row k of the matrix and
    // source goodCount + k both belong to exponents[k].
    for (const auto& [exponent, slice] : set.slices) {
        if (exponents.size() == m) break;
        exponents.push_back(exponent);
        sources.push_back({files.size() + slice.file, slice.offset, blockSize});
    }
    std::vector<std::uint16_t> matrix(m * m);
    for (std::size_t k = 0; k < m; ++k)
        for (std::size_t j = 0; j < m; ++j) matrix[k * m + j] = gf16::Power(constants[missing[j]], exponents[k]);
    // With some choices of exponents the rows are not independent, and then the blocks cannot be
    // solved for from these recovery blocks.
    if (!Invert(matrix, m)) {
        report.kind = RepairReport::Kind::failed;
        return report;
    }
    std::vector<AlignedBytes> outputs;
    std::vector<unsigned char*> outputPointers;
    for (std::size_t j = 0; j < m; ++j) {
        outputs.push_back(AllocateAligned(blockSize));
        std::memset(outputs.back().get(), 0, blockSize);
        outputPointers.push_back(outputs.back().get());
    }
    std::vector<std::vector<std::size_t>> batches;
    // The order of the blocks is of no matter here, since no checksum is carried along; a batch is
    // limited only by the number of threads and by 64 MiB of blocks.
    for (std::size_t i = 0; i < sources.size();) {
        std::vector<std::size_t> batch;
        const std::size_t perBatch = std::max<std::size_t>(1, std::min<std::uint64_t>(
            std::max(1u, threads), std::max<std::uint64_t>(1, (std::uint64_t{64} << 20) / blockSize)));
        for (std::size_t n = 0; n < perBatch && i < sources.size(); ++n) batch.push_back(i++);
        batches.push_back(std::move(batch));
    }
    {
        // Its pieces are closed before any is replaced: a system may refuse to rename over an open file.
        BlockSums sums(paths, threads);
        sums.Run(sources, batches, 0, blockSize, outputPointers,
                 [&](std::size_t source, std::uint16_t* row) {
                     // A recovery block goes into missing block j with the inverse's element
                     // [j][k]. A good block goes in with its share of every recovery block used,
                     // each weighted by that element. With one block missing and exponent 0, all
                     // the coefficients are 1, and the missing block is the XOR of the recovery
                     // block and the good ones.
                     if (source >= goodCount) {
                         const std::size_t k = source - goodCount;
                         for (std::size_t j = 0; j < m; ++j) row[j] = matrix[j * m + k];
                         return;
                     }
                     const std::uint16_t c = constants[sourceInput[source]];
                     // The powers depend only on the source, so they are computed once and not
                     // again for each missing block.
                     std::vector<std::uint16_t> cPowers(m);
                     for (std::size_t k = 0; k < m; ++k) cPowers[k] = gf16::Power(c, exponents[k]);
                     for (std::size_t j = 0; j < m; ++j) {
                         std::uint16_t sum = 0;
                         for (std::size_t k = 0; k < m; ++k) sum ^= gf16::Multiply(matrix[j * m + k], cPowers[k]);
                         row[j] = sum;
                     }
                 },
                 nullptr);
    }

    // Each piece to rewrite, from its good blocks and the rebuilt ones, checked before any is put
    // in place.
    std::vector<std::unique_ptr<ReplacingFile>> rebuilt;
    // A rewritten piece takes the read and write permissions of the first piece that needs no
    // rewriting; this value stands where there is none.
    std::uint32_t permissions = 0666;
    for (std::size_t f = 0; f < files.size(); ++f) {
        FileIdentity identity;
        if (!rewrite[f] && CFile::GetIdentity(piecePaths[f], identity, CFile::Links::follow)) {
            permissions = identity.permissions & 0666;
            break;
        }
    }
    std::map<std::size_t, std::size_t> rebuiltIndex;
    for (std::size_t j = 0; j < m; ++j) rebuiltIndex[missing[j]] = j;
    for (std::size_t f = 0; f < files.size(); ++f) {
        if (!rewrite[f]) continue;
        auto file = std::make_unique<ReplacingFile>(piecePaths[f], permissions, ReplacingFile::Naming::random, durability);
        Md5 md5;
        Sha256 sha256;
        std::unique_ptr<CFile> old;
        auto buffer = AllocateAligned(blockSize);
        for (std::size_t q = 0; q < files[f]->blocks.size(); ++q) {
            const std::size_t input = firstInput[f] + q;
            const unsigned char* data = nullptr;
            if (good[input]) {
                // Opened at the first good block, so a piece that is missing altogether, which has
                // none, is never opened. The handle goes at the end of this round, before the
                // commits.
                if (!old) {
                    old = std::make_unique<CFile>();
                    old->OpenToRead(piecePaths[f]);
                }
                ReadColumns(*old, inputs[input], 0, blockSize, buffer.get(), piecePaths[f]);
                data = buffer.get();
            } else {
                data = outputPointers[rebuiltIndex.at(input)];
            }
            // Only the bytes the piece has are written and hashed; a rebuilt last block also holds
            // the zeros it was padded with.
            WriteAll(*file, data, inputs[input].length);
            md5.Update(data, inputs[input].length);
            sha256.Update(data, inputs[input].length);
        }
        const std::optional<Sha256Digest> expected = expectedSha256(files[f]->name);
        // The MD5 shows that the piece is the one the set describes. The SHA-256, where the caller
        // knows one, comes from outside the recovery files and so checks their description as
        // well.
        if (md5.Finish() != files[f]->md5 || (expected && sha256.Finish() != *expected)) {
            report.kind = RepairReport::Kind::failed;
            report.failedPiece = files[f]->name;
            return report;
        }
        rebuilt.push_back(std::move(file));
        report.rebuilt.push_back(files[f]->name);
    }
    // Kept apart from the loop above, so that a piece failing its check leaves all the others as
    // they were too.
    for (auto& file : rebuilt) file->Commit(ReplacingFile::Folder::leftToCaller);
    if (durability == Durability::synced) CFile::SyncFolder(folder);
    std::sort(report.rebuilt.begin(), report.rebuilt.end());
    report.kind = RepairReport::Kind::repaired;
    return report;
}

}  // namespace vorel
