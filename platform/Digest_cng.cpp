// SHA-256 and MD5 through the system's CNG (bcrypt.dll), which uses the processor's SHA
// instructions where there are any.
#include <windows.h>
#include <bcrypt.h>

#include <stdexcept>
#include <string>

#include "platform/Digest.h"

namespace vorel {

namespace {

// Computes SHA-256 and MD5 digests incrementally through one shared CNG wrapper. Each public class
// owns a State that fixes the algorithm. Update feeds bytes into the current hash; Finish returns
// the digest and replaces the hash, so the same object can take another message.
bool Succeeded(NTSTATUS status) { return status >= 0; }

// One hash of one algorithm, started anew after each digest.
class CngHash {
public:
    CngHash(LPCWSTR algorithm, const char* name) : m_name(name) {
        if (!Succeeded(::BCryptOpenAlgorithmProvider(&m_algorithm, algorithm, nullptr, 0))) Unavailable();
        // A constructor that throws gets no destructor call, so the provider opened above has to
        // be closed here.
        try {
            m_hash = NewHash();
        } catch (...) {
            ::BCryptCloseAlgorithmProvider(m_algorithm, 0);
            throw;
        }
    }
    ~CngHash() {
        ::BCryptDestroyHash(m_hash);
        ::BCryptCloseAlgorithmProvider(m_algorithm, 0);
    }
    CngHash(const CngHash&) = delete;
    CngHash& operator=(const CngHash&) = delete;

    void Update(const void* data, std::size_t size) {
        // The length is a ULONG: feed it in parts it can hold.
        auto* bytes = static_cast<PUCHAR>(const_cast<void*>(data));
        while (size > 0) {
            // For example, 0xA0000000 bytes go in as 0x40000000, 0x40000000 and 0x20000000. A size
            // of zero never enters the loop.
            const ULONG step = size > 0x40000000u ? 0x40000000u : static_cast<ULONG>(size);
            ::BCryptHashData(m_hash, bytes, step, 0);
            bytes += step;
            size -= step;
        }
    }

    // Digest's size must equal the algorithm's hash length: 32 bytes for SHA-256, 16 for MD5.
    template <class Digest>
    Digest Finish() {
        Digest digest{};
        ::BCryptFinishHash(m_hash, digest.data(), static_cast<ULONG>(digest.size()), 0);
        ::BCryptDestroyHash(m_hash);
        // A finished CNG hash created without the reusable flag takes no more data, so a new one
        // comes from the provider still open.
        m_hash = NewHash();
        return digest;
    }

private:
    [[noreturn]] void Unavailable() const { throw std::runtime_error(std::string(m_name) + " is not available"); }
    BCRYPT_HASH_HANDLE NewHash() const {
        BCRYPT_HASH_HANDLE hash = nullptr;
        // With no buffer passed, CNG allocates the hash object itself and BCryptDestroyHash frees
        // it.
        if (!Succeeded(::BCryptCreateHash(m_algorithm, &hash, nullptr, 0, nullptr, 0, 0))) Unavailable();
        return hash;
    }

    // Not copied: the string must outlive this object, as the literals passed below do.
    const char* m_name;
    BCRYPT_ALG_HANDLE m_algorithm = nullptr;
    BCRYPT_HASH_HANDLE m_hash = nullptr;
};

}  // namespace

struct Sha256::State : CngHash {
    State() : CngHash(BCRYPT_SHA256_ALGORITHM, "SHA-256") {}
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {}
// Defaulted here because deleting State needs its complete type.
Sha256::~Sha256() = default;
void Sha256::Update(const void* data, std::size_t size) { m_state->Update(data, size); }
Sha256Digest Sha256::Finish() { return m_state->Finish<Sha256Digest>(); }

struct Md5::State : CngHash {
    State() : CngHash(BCRYPT_MD5_ALGORITHM, "MD5") {}
};

Md5::Md5() : m_state(std::make_unique<State>()) {}
Md5::~Md5() = default;
void Md5::Update(const void* data, std::size_t size) { m_state->Update(data, size); }
Md5Digest Md5::Finish() { return m_state->Finish<Md5Digest>(); }

Md5Digest Md5Of(const void* data, std::size_t size) {
    Md5 md5;
    md5.Update(data, size);
    return md5.Finish();
}

}  // namespace vorel
