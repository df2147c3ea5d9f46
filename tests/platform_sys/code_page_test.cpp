// The code page conversions and the ordinal comparison of the platform layer. The same cases run
// under Wine against the system's own functions, so both sides are held to one behaviour.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32api.h"

namespace {

std::vector<WCHAR> Wide(const char* utf8, int bytes = -1) {
    const int units = MultiByteToWideChar(CP_UTF8, 0, utf8, bytes, nullptr, 0);
    std::vector<WCHAR> wide(static_cast<size_t>(units > 0 ? units : 0));
    if (units > 0) {
        EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, utf8, bytes, wide.data(), units), units);
    }
    return wide;
}

std::string Utf8(const std::vector<WCHAR>& wide) {
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
    std::string text(static_cast<size_t>(bytes > 0 ? bytes : 0), '\0');
    if (bytes > 0) {
        EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), &text[0], bytes, nullptr, nullptr),
                  bytes);
    }
    return text;
}

int Compare(const char* a, const char* b, BOOL ignoreCase) {
    const std::vector<WCHAR> left = Wide(a), right = Wide(b);
    return CompareStringOrdinal(left.data(), -1, right.data(), -1, ignoreCase);
}

TEST(CodePages, Utf8AndUtf16BothWaysAndTheOrdinalComparison) {
    // "Mü€" and an emoji (a surrogate pair); -1 takes the NUL along.
    const char* text = "M\xC3\xBC\xE2\x82\xAC\xF0\x9F\x98\x80";
    EXPECT_EQ(Wide(text), (std::vector<WCHAR>{0x4D, 0xFC, 0x20AC, 0xD83D, 0xDE00, 0}));
    EXPECT_EQ(Wide(text, 3), (std::vector<WCHAR>{0x4D, 0xFC}));
    EXPECT_EQ(Utf8(Wide(text)), std::string(text, 10) + '\0');
    // A byte that is no UTF-8, and a surrogate without its partner, become U+FFFD.
    EXPECT_EQ(Wide("a\xFF" "b", 3), (std::vector<WCHAR>{0x61, 0xFFFD, 0x62}));
    EXPECT_EQ(Utf8({0x61, 0xD800, 0x62}), "a\xEF\xBF\xBD" "b");

    WCHAR small[2];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "abc", -1, small, 2), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
    char narrow[2];
    const WCHAR abc[] = {0x61, 0x62, 0x63, 0};
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, abc, -1, narrow, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));

    // Ignoring case every letter is upper-cased, then the units are compared as numbers.
    EXPECT_EQ(Compare("m\xC3\xBCll", "M\xC3\x9CLL", TRUE), CSTR_EQUAL);
    EXPECT_EQ(Compare("m\xC3\xBCll", "M\xC3\x9CLL", FALSE), CSTR_GREATER_THAN);
    EXPECT_EQ(Compare("z", "_", TRUE), CSTR_LESS_THAN);  // 'Z' (0x5A) before '_' (0x5F)
    EXPECT_EQ(Compare("z", "_", FALSE), CSTR_GREATER_THAN);
    EXPECT_EQ(Compare("Raven", "ravens", TRUE), CSTR_LESS_THAN);
    EXPECT_EQ(Compare("\xEF\xBC\xBA", "\xF0\x9F\x98\x80", TRUE), CSTR_GREATER_THAN);  // U+FF3A after a surrogate
    EXPECT_EQ(CompareStringOrdinal(nullptr, -1, abc, -1, TRUE), 0);
}

}  // namespace
