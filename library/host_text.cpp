// The host's code page to UTF-8 and back, by the system's conversions over UTF-16.
#include "library/host_text.h"

#include <vector>

#include "framework/afxexcept.h"

namespace {

// The NUL-terminated text of the code page as UTF-16, its NUL included.
std::vector<WCHAR> Widen(UINT codePage, const char* text) {
    const int units = MultiByteToWideChar(codePage, 0, text, -1, nullptr, 0);
    if (units <= 0) AfxThrowMemoryException();
    std::vector<WCHAR> wide(static_cast<size_t>(units));
    if (MultiByteToWideChar(codePage, 0, text, -1, wide.data(), units) != units) AfxThrowMemoryException();
    return wide;
}

// The UTF-16 text, NUL included, in the code page, without the NUL.
std::vector<char> Narrow(UINT codePage, const std::vector<WCHAR>& wide) {
    const int bytes = WideCharToMultiByte(codePage, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
    if (bytes <= 0) AfxThrowMemoryException();
    std::vector<char> text(static_cast<size_t>(bytes));
    if (WideCharToMultiByte(codePage, 0, wide.data(), -1, text.data(), bytes, nullptr, nullptr) != bytes)
        AfxThrowMemoryException();
    text.pop_back();
    return text;
}

// Whether every byte of the text is ASCII, which every ANSI code page and UTF-8 write alike.
bool IsAscii(const char* text) {
    for (; *text; ++text)
        if (static_cast<unsigned char>(*text) >= 0x80) return false;
    return true;
}

// The text of one code page in the other. Names are mostly ASCII, which is the same text in both:
// every export call converts its texts, and the system's conversions would only copy them.
CString Recode(UINT from, UINT to, const char* text) {
    if (text && IsAscii(text)) return CString(text);
    const std::vector<char> converted = Narrow(to, Widen(from, text));
    return CString(converted.data(), int(converted.size()));
}

}  // namespace

CString Utf8FromHost(const char* text) { return Recode(CP_ACP, CP_UTF8, text); }

CString HostTextFromUtf8(const char* utf8) { return Recode(CP_UTF8, CP_ACP, utf8); }

BSTR MakeHostBstr(const char* utf8) {
    const CString host = HostTextFromUtf8(utf8);
    BSTR value = SysAllocStringByteLen(host, UINT(host.GetLength()));
    if (!value) AfxThrowMemoryException();
    return value;
}
