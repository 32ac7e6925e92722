// SHA-256 through the system's CNG (bcrypt.dll), which uses the processor's SHA instructions
// where there are any.
#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>

#include "platform/Digest.h"

namespace vorel {

struct Sha256::State {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    BCRYPT_HASH_HANDLE hash = nullptr;
};

namespace {

bool Succeeded(NTSTATUS status) { return status >= 0; }

// No buffer is passed for the hash object, so CNG allocates it and BCryptDestroyHash releases it.
// The caller owns the handle.
BCRYPT_HASH_HANDLE NewHash(BCRYPT_ALG_HANDLE algorithm) {
    BCRYPT_HASH_HANDLE hash = nullptr;
    if (!Succeeded(::BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0)))
        throw std::runtime_error("SHA-256 is not available");
    return hash;
}

}  // namespace

Sha256::Sha256() : m_state(std::make_unique<State>()) {
    if (!Succeeded(::BCryptOpenAlgorithmProvider(&m_state->algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
        throw std::runtime_error("SHA-256 is not available");
    // The destructor does not run for an object whose constructor throws, so the provider opened
    // above has to be closed here before the exception goes on.
    try {
        m_state->hash = NewHash(m_state->algorithm);
    } catch (...) {
        ::BCryptCloseAlgorithmProvider(m_state->algorithm, 0);
        throw;
    }
}

Sha256::~Sha256() {
    ::BCryptDestroyHash(m_state->hash);
    ::BCryptCloseAlgorithmProvider(m_state->algorithm, 0);
}

void Sha256::Update(const void* data, std::size_t size) {
    // The length is a ULONG: feed it in parts it can hold.
    auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
    while (size > 0) {
        // Steps are at most 1 GiB: 2.5 GiB goes in as 1, 1 and 0.5 GiB. A size of zero makes no
        // call at all.
        const ULONG step = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
        ::BCryptHashData(m_state->hash, bytes, step, 0);
        bytes += step;
        size -= step;
    }
}

Sha256Digest Sha256::Finish() {
    Sha256Digest digest{};
    ::BCryptFinishHash(m_state->hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
    ::BCryptDestroyHash(m_state->hash);
    // A hash created without the reusable flag takes no more data once finished, so a new one
    // replaces it, from the provider that stays open for the object's whole life.
    m_state->hash = NewHash(m_state->algorithm);
    return digest;
}

}  // namespace vorel
