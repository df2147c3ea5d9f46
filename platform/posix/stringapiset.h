// Code page conversions and the ordinal comparison of UTF-16 texts, under their Windows names. Here
// the ANSI code page (CP_ACP) is UTF-8, so a conversion from it keeps every valid byte; letter case
// is the C library's mapping of the "C.UTF-8" locale.
#pragma once

#include "wintypes.h"

typedef const char* LPCCH;
typedef const WCHAR* LPCWCH;
typedef WCHAR* LPWSTR;

#define CP_ACP 0
#define CP_UTF8 65001

#define CSTR_LESS_THAN 1
#define CSTR_EQUAL 2
#define CSTR_GREATER_THAN 3

QP_BEGIN_C
// UTF-8 (either code page) to UTF-16; flags must be 0. A byte that starts no valid sequence becomes
// U+FFFD, as on Windows. -1 as the length converts up to and with the NUL. A null or zero-sized
// output asks for the length needed; 0 with GetLastError on failure.
QP_API int MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH text, int bytes, LPWSTR wide, int wideChars);
// UTF-16 to UTF-8 (either code page); flags must be 0 and there is no default character (UTF-8
// represents every character). A lone surrogate becomes U+FFFD.
QP_API int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH wide, int wideChars, LPSTR text, int bytes,
                               LPCCH defaultChar, LPBOOL usedDefaultChar);
// Compares code unit by code unit as unsigned numbers, a shorter text before its longer extensions;
// with ignoreCase each unit is upper-cased first (surrogates stay as they are). CSTR_LESS_THAN,
// CSTR_EQUAL or CSTR_GREATER_THAN; 0 for a null text. -1 as a length means up to the NUL.
QP_API int CompareStringOrdinal(LPCWCH a, int aLength, LPCWCH b, int bLength, BOOL ignoreCase);
QP_END_C
