// SHA-256 through OpenSSL's EVP interface, which uses the processor's SHA instructions where
// there are any.
#include <openssl/evp.h>

#include <stdexcept>

#include "platform/Digest.h"

namespace vorel {

struct Sha256::State {
    EVP_MD_CTX* context = nullptr;
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {
    m_state->context = EVP_MD_CTX_new();
    // A failed constructor gets no destructor call, so the context is freed here; EVP_MD_CTX_free
    // accepts the null left by a failed allocation.
    if (m_state->context == nullptr || EVP_DigestInit_ex(m_state->context, EVP_sha256(), nullptr) != 1) {
        EVP_MD_CTX_free(m_state->context);
        throw std::runtime_error("SHA-256 is not available");
    }
}

Sha256::~Sha256() { EVP_MD_CTX_free(m_state->context); }

void Sha256::Update(const void* data, std::size_t size) {
    if (size != 0) EVP_DigestUpdate(m_state->context, data, size);
}

Sha256Digest Sha256::Finish() {
    Sha256Digest digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_state->context, digest.data(), &length);
    // A finalized context takes no more data until it is initialized again; doing so here lets the
    // next Update begin a new message in the same context.
    EVP_DigestInit_ex(m_state->context, EVP_sha256(), nullptr);
    return digest;
}

}  // namespace vorel
