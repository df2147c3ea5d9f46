// The sign-in's code verifier and its S256 challenge.
#include "library/sso/proof_key.h"

#include <cstdint>

#include "library/sso/oauth2.h"
#include "platform/win32api.h"

namespace {
// 32 random bytes give a base64url verifier of 43 characters, since padding is left off.
constexpr ULONG kVerifierBytes = 32;
constexpr ULONG kSha256Bytes = 32;
}  // namespace

// When the system's random source fails, false is returned and `verifier` is left as it was.
bool MakeCodeVerifier(CString* verifier) {
    UCHAR bytes[kVerifierBytes];
    if (!BCRYPT_SUCCESS(BCryptGenRandom(nullptr, bytes, kVerifierBytes, BCRYPT_USE_SYSTEM_PREFERRED_RNG))) return false;
    *verifier = Base64UrlEncode(bytes, kVerifierBytes);
    return true;
}

// The challenge is the base64url form of the SHA-256 digest of the verifier's characters, 43
// characters long.
bool MakeCodeChallenge(const CString& verifier, CString* challenge) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0))) return false;
    UCHAR digest[kSha256Bytes];
    const NTSTATUS hashed =
        BCryptHash(algorithm, nullptr, 0, reinterpret_cast<UCHAR*>(const_cast<char*>(verifier.GetString())),
                   ULONG(verifier.GetLength()), digest, kSha256Bytes);
    // The provider is closed before the hash's result is checked, so a failed hash does not leave
    // it open.
    BCryptCloseAlgorithmProvider(algorithm, 0);
    if (!BCRYPT_SUCCESS(hashed)) return false;
    *challenge = Base64UrlEncode(digest, kSha256Bytes);
    return true;
}
