// MD5 through OpenSSL's EVP interface.
#include <openssl/evp.h>

#include <stdexcept>

#include "platform/Digest.h"

namespace vorel {

// Keeps one EVP context for the object's life: Update adds bytes to it, and Finish takes the
// digest and restarts it for the next message, while Md5Of hashes one buffer without an object.
struct Md5::State {
    EVP_MD_CTX* context = nullptr;
};

Md5::Md5() : m_state(std::make_unique<State>()) {
    m_state->context = EVP_MD_CTX_new();
    if (m_state->context == nullptr || EVP_DigestInit_ex(m_state->context, EVP_md5(), nullptr) != 1) {
        // Freeing null does nothing, so this covers a failed allocation as well as a failed init.
        EVP_MD_CTX_free(m_state->context);
        throw std::runtime_error("MD5 is not available");
    }
}

Md5::~Md5() { EVP_MD_CTX_free(m_state->context); }

void Md5::Update(const void* data, std::size_t size) {
    if (size != 0) EVP_DigestUpdate(m_state->context, data, size);
}

Md5Digest Md5::Finish() {
    Md5Digest digest{};
    unsigned int length = 0;
    EVP_DigestFinal_ex(m_state->context, digest.data(), &length);
    // The finished context needs this init before another Update.
    EVP_DigestInit_ex(m_state->context, EVP_md5(), nullptr);
    return digest;
}

Md5Digest Md5Of(const void* data, std::size_t size) {
    Md5Digest digest{};
    unsigned int length = 0;
    EVP_Digest(data, size, digest.data(), &length, EVP_md5(), nullptr);
    return digest;
}

}  // namespace vorel
