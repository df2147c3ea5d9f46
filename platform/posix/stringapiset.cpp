// Code page conversions and the ordinal comparison over the C library's UTF-8 locale.
#include "stringapiset.h"

#include <locale.h>
#include <wchar.h>
#include <wctype.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr char32_t kLastCodePoint = 0x10FFFF;

bool IsSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }
bool IsHighSurrogate(char32_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(char32_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The locale whose character type decodes UTF-8 and maps letter case for every script. Debian's
// C library carries it; made once and kept for the process.
locale_t Utf8Locale() {
    static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(0));
    return locale;
}

// Runs the calling thread in the UTF-8 locale for the scope, so that the C library's multibyte
// functions read and write UTF-8 whatever locale the host chose.
class Utf8Scope {
public:
    Utf8Scope() : m_previous(Utf8Locale() ? uselocale(Utf8Locale()) : locale_t(0)) {}
    ~Utf8Scope() {
        if (m_previous) uselocale(m_previous);
    }
    bool Active() const { return m_previous != locale_t(0); }
    Utf8Scope(const Utf8Scope&) = delete;
    Utf8Scope& operator=(const Utf8Scope&) = delete;

private:
    locale_t m_previous;
};

// What both conversions refuse, with the error they set: any flag (none is offered), a code page
// other than the two that mean UTF-8 here, wrong arguments, a system without the UTF-8 locale.
bool MayConvert(DWORD flags, UINT codePage, bool argumentsValid, const Utf8Scope& utf8) {
    DWORD error = ERROR_SUCCESS;
    if (flags != 0)
        error = ERROR_INVALID_FLAGS;
    else if ((codePage != CP_ACP && codePage != CP_UTF8) || !argumentsValid)
        error = ERROR_INVALID_PARAMETER;
    else if (!utf8.Active())
        error = ERROR_NOT_SUPPORTED;
    if (error != ERROR_SUCCESS) SetLastError(error);
    return error == ERROR_SUCCESS;
}

// The code points of UTF-8 bytes; a byte that starts no valid sequence gives U+FFFD.
std::vector<char32_t> DecodeUtf8(const char* text, size_t bytes) {
    std::vector<char32_t> points;
    points.reserve(bytes);
    mbstate_t state{};
    for (size_t at = 0; at < bytes;) {
        // An ASCII byte is its own code point (and never inside a sequence): most names are ASCII.
        if (static_cast<unsigned char>(text[at]) < 0x80) {
            points.push_back(char32_t(text[at++]));
            continue;
        }
        wchar_t point = 0;
        const size_t used = mbrtowc(&point, text + at, bytes - at, &state);
        if (used == size_t(-2)) {  // the text ends inside a sequence
            points.push_back(kReplacement);
            break;
        }
        if (used == size_t(-1) || char32_t(point) > kLastCodePoint) {
            points.push_back(kReplacement);
            state = mbstate_t{};
            ++at;
            continue;
        }
        points.push_back(char32_t(point));
        at += used == 0 ? 1 : used;  // 0: a NUL byte
    }
    return points;
}

// The code points of UTF-16 units; a surrogate without its partner gives U+FFFD.
std::vector<char32_t> DecodeUtf16(const WCHAR* wide, size_t units) {
    std::vector<char32_t> points;
    for (size_t at = 0; at < units; ++at) {
        const char32_t unit = wide[at];
        if (IsHighSurrogate(unit) && at + 1 < units && IsLowSurrogate(wide[at + 1])) {
            points.push_back(0x10000 + ((unit - 0xD800) << 10) + (char32_t(wide[at + 1]) - 0xDC00));
            ++at;
        } else {
            points.push_back(IsSurrogate(unit) ? kReplacement : unit);
        }
    }
    return points;
}

// The length of a counted text, or of a NUL-terminated one with its NUL (-1).
template <typename Char>
size_t CountedLength(const Char* text, int length) {
    if (length >= 0) return size_t(length);
    size_t n = 0;
    while (text[n]) ++n;
    return n + 1;
}

// Copies the result into the caller's buffer, or gives its size when the buffer is absent.
template <typename Char>
int Deliver(const std::vector<Char>& result, Char* out, int capacity) {
    if (result.size() > size_t(INT_MAX)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (capacity == 0) return int(result.size());
    if (result.size() > size_t(capacity)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    if (!result.empty()) std::memcpy(out, result.data(), result.size() * sizeof(Char));
    return int(result.size());
}

WCHAR UpperUnit(WCHAR unit) {
    if (IsSurrogate(unit)) return unit;
    const wint_t upper = towupper_l(wint_t(unit), Utf8Locale());
    return upper <= 0xFFFF ? WCHAR(upper) : unit;
}

}  // namespace

extern "C" int MultiByteToWideChar(UINT codePage, DWORD flags, LPCCH text, int bytes, LPWSTR wide, int wideChars) {
    const Utf8Scope utf8;
    if (!MayConvert(flags, codePage, text && bytes != 0 && bytes >= -1 && wideChars >= 0 && (wideChars == 0 || wide),
                    utf8))
        return 0;
    std::vector<WCHAR> units;
    for (char32_t point : DecodeUtf8(text, CountedLength(text, bytes))) {
        if (point > 0xFFFF) {
            units.push_back(WCHAR(0xD800 + ((point - 0x10000) >> 10)));
            units.push_back(WCHAR(0xDC00 + ((point - 0x10000) & 0x3FF)));
        } else {
            units.push_back(WCHAR(point));
        }
    }
    return Deliver(units, wide, wideChars);
}

extern "C" int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWCH wide, int wideChars, LPSTR text, int bytes,
                                   LPCCH defaultChar, LPBOOL usedDefaultChar) {
    const Utf8Scope utf8;
    // UTF-8 has no default character: Windows refuses one for it.
    if (!MayConvert(flags, codePage,
                    wide && wideChars != 0 && wideChars >= -1 && bytes >= 0 && (bytes == 0 || text) && !defaultChar &&
                        !usedDefaultChar,
                    utf8))
        return 0;
    std::vector<char> encoded;
    mbstate_t state{};
    char sequence[MB_LEN_MAX];
    for (char32_t point : DecodeUtf16(wide, CountedLength(wide, wideChars))) {
        size_t length = wcrtomb(sequence, wchar_t(point), &state);
        if (length == size_t(-1)) length = wcrtomb(sequence, wchar_t(kReplacement), &state);
        encoded.insert(encoded.end(), sequence, sequence + length);
    }
    return Deliver(encoded, text, bytes);
}

extern "C" int CompareStringOrdinal(LPCWCH a, int aLength, LPCWCH b, int bLength, BOOL ignoreCase) {
    if (!a || !b || aLength < -1 || bLength < -1 || (ignoreCase && !Utf8Locale())) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A NUL-terminated length counts the characters before the NUL here.
    const size_t aUnits = aLength < 0 ? CountedLength(a, -1) - 1 : size_t(aLength);
    const size_t bUnits = bLength < 0 ? CountedLength(b, -1) - 1 : size_t(bLength);
    for (size_t i = 0; i < aUnits && i < bUnits; ++i) {
        const WCHAR x = ignoreCase ? UpperUnit(a[i]) : a[i];
        const WCHAR y = ignoreCase ? UpperUnit(b[i]) : b[i];
        if (x != y) return x < y ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
    }
    if (aUnits == bUnits) return CSTR_EQUAL;
    return aUnits < bUnits ? CSTR_LESS_THAN : CSTR_GREATER_THAN;
}
