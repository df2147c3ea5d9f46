// The proof key of a desktop program's sign-in (PKCE, method S256): a secret made anew for every
// sign-in, whose hash goes with the authorize URL and whose text goes with the code exchange, so that a
// code caught on its way back is of no use to anyone else. Made with the system's random source and hash.
#pragma once

#include "framework/afxstr.h"

// 32 bytes of the system's cryptographic random source in base64url without padding (43 characters);
// false when the random source failed.
bool MakeCodeVerifier(CString* verifier);

// Base64url without padding of the SHA-256 of the verifier's text; false when the system's hash failed.
bool MakeCodeChallenge(const CString& verifier, CString* challenge);
