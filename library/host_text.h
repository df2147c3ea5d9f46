// Texts between the host and the library. The host writes and reads its ANSI code page (1252 in
// Western Europe, 1251 in Russia; UTF-8 on Linux); the built-in tables and the web API hold UTF-8.
#pragma once

#include "framework/afxstr.h"
#include "platform/win32api.h"

// The host's text in UTF-8. Bytes that the code page does not read as a character become the
// replacement character (U+FFFD, or the code page's default one), so such a name is not found.
// Throws a CMemoryException when the system cannot convert at all.
CString Utf8FromHost(const char* text);

// The UTF-8 text in the host's code page, as the host and the system's ANSI windows read texts. A
// character that the code page lacks becomes the system's stand-in for it (as a rule "?").
CString HostTextFromUtf8(const char* utf8);

// A new BSTR of the UTF-8 text in the host's code page, which the caller of the export frees.
BSTR MakeHostBstr(const char* utf8);
