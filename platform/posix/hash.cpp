// BCrypt's SHA-256 over OpenSSL's libcrypto.
#include "hash.h"

#include <openssl/evp.h>

#include <string>

namespace {
// What an open algorithm handle points to.
struct hash_algorithm {
    const EVP_MD* digest;
};
}  // namespace

extern "C" NTSTATUS BCryptOpenAlgorithmProvider(BCRYPT_ALG_HANDLE* algorithm, LPCWSTR id, LPCWSTR implementation,
                                                ULONG flags) {
    // The handle is nulled before any refusal, so a failed open leaves no handle to close.
    if (!algorithm || !id) return STATUS_INVALID_PARAMETER;
    *algorithm = nullptr;
    if (implementation || flags) return STATUS_NOT_SUPPORTED;
    // Only SHA-256 of the default implementation is offered; any other id gives STATUS_NOT_FOUND.
    if (std::u16string(id) != BCRYPT_SHA256_ALGORITHM) return STATUS_NOT_FOUND;
    *algorithm = new hash_algorithm{EVP_sha256()};
    return STATUS_SUCCESS;
}

extern "C" NTSTATUS BCryptHash(BCRYPT_ALG_HANDLE algorithm, UCHAR* secret, ULONG secretSize, UCHAR* input,
                               ULONG inputSize, UCHAR* output, ULONG outputSize) {
    // A null input is accepted only with a size of zero, the hash of the empty text.
    if (!algorithm || (!input && inputSize) || !output) return STATUS_INVALID_PARAMETER;
    // A secret would ask for an HMAC, which is refused.
    if (secret || secretSize) return STATUS_NOT_SUPPORTED;
    const EVP_MD* digest = static_cast<hash_algorithm*>(algorithm)->digest;
    // The output must be exactly the digest's size, 32 bytes for SHA-256.
    if (outputSize != ULONG(EVP_MD_get_size(digest))) return STATUS_INVALID_PARAMETER;
    unsigned int written = 0;
    // EVP_Digest is given a valid pointer even for an empty input.
    static const unsigned char kNothing = 0;
    if (!EVP_Digest(input ? input : &kNothing, inputSize, output, &written, digest, nullptr) || written != outputSize)
        return STATUS_UNSUCCESSFUL;
    return STATUS_SUCCESS;
}

extern "C" NTSTATUS BCryptCloseAlgorithmProvider(BCRYPT_ALG_HANDLE algorithm, ULONG flags) {
    if (!algorithm || flags) return STATUS_INVALID_PARAMETER;
    // Frees the record that BCryptOpenAlgorithmProvider allocated.
    delete static_cast<hash_algorithm*>(algorithm);
    return STATUS_SUCCESS;
}
