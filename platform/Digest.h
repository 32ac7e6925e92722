#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// Checksums of file contents: SHA-256 and MD5 from the system's cryptographic library, CRC-32 as
// zlib computes it.
namespace vorel {

using Sha256Digest = std::array<std::uint8_t, 32>;

// An incremental SHA-256. Not copyable; one object per stream of bytes, used by one thread at a
// time. Throws std::runtime_error only when the system's library cannot give the algorithm.
class Sha256 {
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void Update(const void* data, std::size_t size);
    // The digest of everything given since construction or the last Finish; starts over.
    Sha256Digest Finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

using Md5Digest = std::array<std::uint8_t, 16>;

// An incremental MD5, for the recovery files' checksums (the format's own; not for security).
// As Sha256.
class Md5 {
public:
    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void Update(const void* data, std::size_t size);
    Md5Digest Finish();

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The MD5 of size bytes.
Md5Digest Md5Of(const void* data, std::size_t size);

// Lower-case hexadecimal, two digits a byte.
std::string ToHex(const Sha256Digest& digest);
// 64 hexadecimal digits of either case; false (digest untouched) for anything else.
bool FromHex(std::string_view hex, Sha256Digest& digest);

// CRC-32 (the polynomial of zlib, PNG and ZIP) of size bytes, continuing from crc (0 to start).
std::uint32_t Crc32(std::uint32_t crc, const void* data, std::size_t size);

}  // namespace vorel
