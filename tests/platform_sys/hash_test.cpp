// The system's SHA-256 under its Windows names, against the published test vectors.
#include <gtest/gtest.h>

#include <string>

#include "platform/win32api.h"

namespace {

std::string Hex(const UCHAR* bytes, size_t count) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < count; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

// The digest of the text, or the failing status in words.
std::string Sha256(BCRYPT_ALG_HANDLE algorithm, const std::string& text) {
    UCHAR digest[32] = {};
    const NTSTATUS status = BCryptHash(algorithm, nullptr, 0, reinterpret_cast<UCHAR*>(const_cast<char*>(text.data())),
                                       ULONG(text.size()), digest, sizeof(digest));
    return BCRYPT_SUCCESS(status) ? Hex(digest, sizeof(digest)) : "failed";
}

TEST(Hash, Sha256GivesThePublishedDigestsAndRefusesWhatItDoesNotOffer) {
    BCRYPT_ALG_HANDLE algorithm = nullptr;
    ASSERT_TRUE(BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)));
    EXPECT_EQ(Sha256(algorithm, ""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256(algorithm, "abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(Sha256(algorithm, "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");

    // An HMAC key and an output of another size are refused, and nothing is written.
    UCHAR key[4] = {1, 2, 3, 4};
    UCHAR input[3] = {'a', 'b', 'c'};
    UCHAR output[33] = {};
    EXPECT_FALSE(BCRYPT_SUCCESS(BCryptHash(algorithm, key, sizeof(key), input, 3, output, 32)));
    EXPECT_FALSE(BCRYPT_SUCCESS(BCryptHash(algorithm, nullptr, 0, input, 3, output, 33)));
    EXPECT_EQ(Hex(output, sizeof(output)), std::string(66, '0'));
    EXPECT_TRUE(BCRYPT_SUCCESS(BCryptCloseAlgorithmProvider(algorithm, 0)));

    // Only SHA-256 is offered.
    BCRYPT_ALG_HANDLE other = reinterpret_cast<BCRYPT_ALG_HANDLE>(1);
    EXPECT_FALSE(BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&other, u"MD5", nullptr, 0)));
    EXPECT_EQ(other, nullptr);
}

}  // namespace
