// The system's hash algorithms under their Windows names: only SHA-256, for the sign-in's proof key.
#pragma once

#include "random.h"

#define BCRYPT_SHA256_ALGORITHM u"SHA256"
#define STATUS_NOT_FOUND ((NTSTATUS)0xC0000225L)
#define STATUS_NOT_SUPPORTED ((NTSTATUS)0xC00000BBL)

QP_BEGIN_C
// Opens the algorithm named by its Windows id; only "SHA256" of the default implementation is offered.
QP_API NTSTATUS BCryptOpenAlgorithmProvider(BCRYPT_ALG_HANDLE* algorithm, LPCWSTR id, LPCWSTR implementation,
                                            ULONG flags);
// The digest of the input in one call. No key (no HMAC); the output must be the digest's size.
QP_API NTSTATUS BCryptHash(BCRYPT_ALG_HANDLE algorithm, UCHAR* secret, ULONG secretSize, UCHAR* input, ULONG inputSize,
                           UCHAR* output, ULONG outputSize);
QP_API NTSTATUS BCryptCloseAlgorithmProvider(BCRYPT_ALG_HANDLE algorithm, ULONG flags);
QP_END_C
