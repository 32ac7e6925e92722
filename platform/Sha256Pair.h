#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/Digest.h"

namespace vorel {

// Two SHA-256 streams fed the same bytes: the first hashes everything given, the second a part
// of it that ends, and starts over, wherever the caller says (a file and each of its pieces, from
// one read). Where the processor has SHA instructions, both streams are hashed in one loop, the
// second's rounds filling the gaps the first one's leave, so the pair costs little more than one
// stream; elsewhere it is two of the system library's Sha256. Not copyable; used by one thread at
// a time.
class Sha256Pair {
public:
    enum class Engine {
        fastest,  // the processor's SHA instructions where there are any, else the library's
        library,  // two Sha256 of the system's library, whatever the processor has
    };
    // Throws std::runtime_error only when the library's engine is wanted and the system's library
    // cannot give the algorithm.
    explicit Sha256Pair(Engine engine = Engine::fastest);
    ~Sha256Pair();
    Sha256Pair(const Sha256Pair&) = delete;
    Sha256Pair& operator=(const Sha256Pair&) = delete;

    // Feeds size bytes to both streams.
    void Update(const void* data, std::size_t size);
    // The second stream's digest of everything given since construction or its last end; it
    // starts over, the first goes on.
    Sha256Digest EndSecond();
    // The first stream's digest of everything given since construction or the last Finish; both
    // start over.
    Sha256Digest Finish();

    // Whether this pair hashes both streams in one loop.
    bool Interleaved() const { return m_library == nullptr; }
    // Whether Engine::fastest interleaves on this processor.
    static bool InterleavedHere();

private:
    // One stream hashed here: the state words, the bytes not yet making a 64-byte block, and how
    // many bytes were given in all.
    struct Stream {
        std::uint32_t state[8];
        std::uint8_t partial[64];
        std::size_t partialSize;
        std::uint64_t total;
        void Start();
        Sha256Digest End();
    };
    struct Library;

    Stream m_first{};
    Stream m_second{};
    std::unique_ptr<Library> m_library;  // for Engine::library, or where there are no SHA instructions
};

}  // namespace vorel
