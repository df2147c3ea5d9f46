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

}  // namespace

CString Utf8FromHost(const char* text) {
    const std::vector<char> utf8 = Narrow(CP_UTF8, Widen(CP_ACP, text));
    return CString(utf8.data(), int(utf8.size()));
}

CString HostTextFromUtf8(const char* utf8) {
    const std::vector<char> host = Narrow(CP_ACP, Widen(CP_UTF8, utf8));
    return CString(host.data(), int(host.size()));
}

BSTR MakeHostBstr(const char* utf8) {
    const CString host = HostTextFromUtf8(utf8);
    BSTR value = SysAllocStringByteLen(host, UINT(host.GetLength()));
    if (!value) AfxThrowMemoryException();
    return value;
}
