// The pair of SHA-256 streams. The block function is the processor's: SHA256RNDS2 does two rounds
// on the state held as {A,B,E,F} and {C,D,G,H}, SHA256MSG1 and SHA256MSG2 extend the message
// schedule four words at a time. One round pair waits for the one before it, so a single stream
// leaves the unit idle most cycles; the second stream's independent rounds fill them.
#include "platform/Sha256Pair.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
#define VOREL_SHA_INSTRUCTIONS 1
#endif

namespace vorel {
namespace {

constexpr std::uint32_t kInitial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

#ifdef VOREL_SHA_INSTRUCTIONS

alignas(16) constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

bool HasShaInstructions() {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
    const bool ssse3 = (ecx & (1u << 9)) != 0, sse41 = (ecx & (1u << 19)) != 0;
    if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
    return ssse3 && sse41 && (ebx & (1u << 29)) != 0;
}

#define VOREL_SHA_TARGET __attribute__((target("sha,sse4.1,ssse3")))

// count blocks of 64 bytes from each of Streams block pointers into the matching states, the
// streams' rounds side by side.
template <int Streams>
VOREL_SHA_TARGET inline __attribute__((always_inline)) void HashBlocks(std::uint32_t* const (&states)[Streams],
                                                                      const std::uint8_t* (&blocks)[Streams],
                                                                      std::size_t count) {
    // Big-endian words to the register's lanes, the first word in the lowest lane.
    const __m128i byteOrder = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
    __m128i abef[Streams], cdgh[Streams];
    for (int s = 0; s < Streams; ++s) {
        const std::uint32_t* h = states[s];
        abef[s] = _mm_set_epi32(static_cast<int>(h[0]), static_cast<int>(h[1]), static_cast<int>(h[4]),
                                static_cast<int>(h[5]));
        cdgh[s] = _mm_set_epi32(static_cast<int>(h[2]), static_cast<int>(h[3]), static_cast<int>(h[6]),
                                static_cast<int>(h[7]));
    }
    for (; count > 0; --count) {
        __m128i abefBefore[Streams], cdghBefore[Streams], words[Streams][4];
        for (int s = 0; s < Streams; ++s) {
            abefBefore[s] = abef[s];
            cdghBefore[s] = cdgh[s];
        }
#pragma GCC unroll 16
        for (int group = 0; group < 16; ++group) {
            const __m128i k = _mm_load_si128(reinterpret_cast<const __m128i*>(kRound + 4 * group));
#pragma GCC unroll 2
            for (int s = 0; s < Streams; ++s) {
                __m128i(&w)[4] = words[s];
                if (group < 4) {
                    w[group] = _mm_shuffle_epi8(
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks[s] + 16 * group)), byteOrder);
                } else {
                    // W[t] = W[t-16] + s0(W[t-15]) + W[t-7] + s1(W[t-2]), four at a time: w[group % 4]
                    // holds the group four back, the next slots the three after it.
                    __m128i& oldest = w[group % 4];
                    const __m128i& second = w[(group + 1) % 4];
                    const __m128i& third = w[(group + 2) % 4];
                    const __m128i& last = w[(group + 3) % 4];
                    const __m128i sum = _mm_add_epi32(_mm_sha256msg1_epu32(oldest, second),
                                                      _mm_alignr_epi8(last, third, 4));
                    oldest = _mm_sha256msg2_epu32(sum, last);
                }
                __m128i wk = _mm_add_epi32(w[group % 4], k);
                cdgh[s] = _mm_sha256rnds2_epu32(cdgh[s], abef[s], wk);
                wk = _mm_shuffle_epi32(wk, 0x0E);
                abef[s] = _mm_sha256rnds2_epu32(abef[s], cdgh[s], wk);
            }
        }
        for (int s = 0; s < Streams; ++s) {
            abef[s] = _mm_add_epi32(abef[s], abefBefore[s]);
            cdgh[s] = _mm_add_epi32(cdgh[s], cdghBefore[s]);
            blocks[s] += 64;
        }
    }
    for (int s = 0; s < Streams; ++s) {
        alignas(16) std::uint32_t lanes[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), abef[s]);
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes + 4), cdgh[s]);
        std::uint32_t* h = states[s];
        // Lanes from the lowest: F, E, B, A and H, G, D, C.
        h[0] = lanes[3], h[1] = lanes[2], h[4] = lanes[1], h[5] = lanes[0];
        h[2] = lanes[7], h[3] = lanes[6], h[6] = lanes[5], h[7] = lanes[4];
    }
}

VOREL_SHA_TARGET void HashBlocksOne(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count) {
    std::uint32_t* const states[1] = {state};
    const std::uint8_t* from[1] = {blocks};
    HashBlocks<1>(states, from, count);
}

VOREL_SHA_TARGET void HashBlocksTwo(std::uint32_t* first, const std::uint8_t* firstBlocks, std::uint32_t* second,
                                    const std::uint8_t* secondBlocks, std::size_t count) {
    std::uint32_t* const states[2] = {first, second};
    const std::uint8_t* from[2] = {firstBlocks, secondBlocks};
    HashBlocks<2>(states, from, count);
}

#else

bool HasShaInstructions() { return false; }
void HashBlocksOne(std::uint32_t*, const std::uint8_t*, std::size_t) {}
void HashBlocksTwo(std::uint32_t*, const std::uint8_t*, std::uint32_t*, const std::uint8_t*, std::size_t) {}

#endif

}  // namespace

struct Sha256Pair::Library {
    Sha256 first;
    Sha256 second;
};

bool Sha256Pair::InterleavedHere() {
    static const bool has = HasShaInstructions();
    return has;
}

Sha256Pair::Sha256Pair(Engine engine) {
    if (engine == Engine::library || !InterleavedHere()) {
        m_library = std::make_unique<Library>();
        return;
    }
    m_first.Start();
    m_second.Start();
}

Sha256Pair::~Sha256Pair() = default;

void Sha256Pair::Stream::Start() {
    std::copy(std::begin(kInitial), std::end(kInitial), state);
    partialSize = 0;
    total = 0;
}

// The padding (a one bit, zeros, the length in bits as 64 bits big-endian, to a whole block), the
// state words big-endian; then a new stream.
Sha256Digest Sha256Pair::Stream::End() {
    const std::uint64_t bits = total * 8;
    std::uint8_t tail[128] = {};
    std::memcpy(tail, partial, partialSize);
    tail[partialSize] = 0x80;
    const std::size_t tailSize = partialSize + 1 + 8 <= 64 ? 64 : 128;
    for (int i = 0; i < 8; ++i) tail[tailSize - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    HashBlocksOne(state, tail, tailSize / 64);
    Sha256Digest digest{};
    for (int i = 0; i < 8; ++i)
        for (int b = 0; b < 4; ++b) digest[4 * i + b] = static_cast<std::uint8_t>(state[i] >> (24 - 8 * b));
    Start();
    return digest;
}

void Sha256Pair::Update(const void* data, std::size_t size) {
    if (size == 0) return;
    if (m_library) {
        m_library->first.Update(data, size);
        m_library->second.Update(data, size);
        return;
    }
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // Each stream first completes the block it has begun; past that, its own whole blocks of the
    // bytes, which start at a different place in them where the second began mid-block.
    const std::uint8_t* from[2] = {bytes, bytes};
    std::size_t left[2] = {size, size};
    Stream* streams[2] = {&m_first, &m_second};
    for (int s = 0; s < 2; ++s) {
        Stream& stream = *streams[s];
        stream.total += size;
        if (stream.partialSize == 0) continue;
        const std::size_t take = std::min(left[s], 64 - stream.partialSize);
        std::memcpy(stream.partial + stream.partialSize, from[s], take);
        stream.partialSize += take;
        from[s] += take;
        left[s] -= take;
        if (stream.partialSize == 64) {
            HashBlocksOne(stream.state, stream.partial, 1);
            stream.partialSize = 0;
        }
    }
    const std::size_t both = std::min(left[0], left[1]) / 64;
    if (both > 0) {
        HashBlocksTwo(m_first.state, from[0], m_second.state, from[1], both);
        for (int s = 0; s < 2; ++s) {
            from[s] += 64 * both;
            left[s] -= 64 * both;
        }
    }
    for (int s = 0; s < 2; ++s) {
        Stream& stream = *streams[s];
        if (const std::size_t blocks = left[s] / 64; blocks > 0) {
            HashBlocksOne(stream.state, from[s], blocks);
            from[s] += 64 * blocks;
            left[s] -= 64 * blocks;
        }
        if (left[s] > 0) {
            std::memcpy(stream.partial + stream.partialSize, from[s], left[s]);
            stream.partialSize += left[s];
        }
    }
}

Sha256Digest Sha256Pair::EndSecond() { return m_library ? m_library->second.Finish() : m_second.End(); }

Sha256Digest Sha256Pair::Finish() {
    if (m_library) {
        m_library->second.Finish();
        return m_library->first.Finish();
    }
    m_second.Start();
    return m_first.End();
}

}  // namespace vorel
