// MD5 through the system's CNG (bcrypt.dll).
#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>

#include "platform/Digest.h"

namespace vorel {

// Computes MD5 incrementally: the constructor opens a provider and a hash on it, Update feeds that
// hash, and Finish reads the digest and puts a new hash in its place. Both handles live in State,
// and the hash goes before the provider it came from.
struct Md5::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
};

namespace {

bool Succeeded(NTSTATUS status) { return status >= 0; }

BCRYPT_HASH_HANDLE NewMd5Hash(BCRYPT_ALG_HANDLE algorithm) {
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!Succeeded(::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0)))
        throw std::runtime_error("MD5 is not available");
    return hash;
}

}  // namespace

Md5::Md5() : m_state(std::make_unique<State>()) {
    if (!Succeeded(::BCryptOpenAlgorithmProvider(&m_state->algorithm, BCRYPT_MD5_ALGORITHM, nullptr, 0)))
        throw std::runtime_error("MD5 is not available");
    // A constructor that throws gets no destructor call, so the provider opened above is closed
    // here.
    try {
        m_state->hash = NewMd5Hash(m_state->algorithm);
    } catch (...) {
        ::BCryptCloseAlgorithmProvider(m_state->algorithm, 0);
        throw;
    }
}

Md5::~Md5() {
    ::BCryptDestroyHash(m_state->hash);
    ::BCryptCloseAlgorithmProvider(m_state->algorithm, 0);
}

void Md5::Update(const void* data, std::size_t size) {
    auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
    while (size > 0) {
        // BCryptHashData takes a ULONG length, so larger input goes in steps of at most 1 GiB: 2.5
        // GiB becomes 1, 1 and 0.5.
        const ULONG step = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
        ::BCryptHashData(m_state->hash, bytes, step, 0);
        bytes += step;
        size -= step;
    }
}

Md5Digest Md5::Finish() {
    Md5Digest digest{};
    ::BCryptFinishHash(m_state->hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
    ::BCryptDestroyHash(m_state->hash);
    // Without the reusable flag a finished hash takes no more data.
    m_state->hash = NewMd5Hash(m_state->algorithm);
    return digest;
}

Md5Digest Md5Of(const void* data, std::size_t size) {
    Md5 md5;
    md5.Update(data, size);
    return md5.Finish();
}

}  // namespace vorel
