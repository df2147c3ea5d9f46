// Names compared without regard to letter case through the system's UTF-16 comparison.
#include "library/text_compare.h"

#include <vector>

#include "platform/win32api.h"

namespace {

// A UTF-8 text as NUL-terminated UTF-16, on the stack when it is as short as names are.
class WideText {
public:
    explicit WideText(const char* text) {
        if (!text) text = "";
        if (MultiByteToWideChar(CP_UTF8, 0, text, -1, m_short, kShort) > 0) {
            m_text = m_short;
            return;
        }
        const int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
        if (units > 0) {
            m_long.resize(size_t(units));
            if (MultiByteToWideChar(CP_UTF8, 0, text, -1, m_long.data(), units) == units) m_text = m_long.data();
        }
    }
    WideText(const WideText&) = delete;
    WideText& operator=(const WideText&) = delete;

    // Null when the system could not convert the text.
    const WCHAR* Text() const { return m_text; }

private:
    static constexpr int kShort = 128;
    WCHAR m_short[kShort];
    std::vector<WCHAR> m_long;
    const WCHAR* m_text = nullptr;
};

}  // namespace

int CompareTextNoCase(const char* a, const char* b) {
    const unsigned char* x = reinterpret_cast<const unsigned char*>(a ? a : "");
    const unsigned char* y = reinterpret_cast<const unsigned char*>(b ? b : "");
    // Names are mostly ASCII, where the system's comparison upper-cases a-z alone and orders by code:
    // so does this loop, which hands the rest to the system at the first byte beyond ASCII (a
    // letter there may fold into ASCII, as the dotless i does).
    for (; *x < 0x80 && *y < 0x80; ++x, ++y) {
        const int upperX = *x >= 'a' && *x <= 'z' ? *x - 'a' + 'A' : *x;
        const int upperY = *y >= 'a' && *y <= 'z' ? *y - 'a' + 'A' : *y;
        if (upperX != upperY) return upperX < upperY ? -1 : 1;
        if (upperX == 0) return 0;
    }
    const WideText left(reinterpret_cast<const char*>(x)), right(reinterpret_cast<const char*>(y));
    // A text the system cannot convert or compare equals no other text.
    if (!left.Text() || !right.Text()) return left.Text() ? -1 : 1;
    const int order = CompareStringOrdinal(left.Text(), -1, right.Text(), -1, TRUE);
    return order == 0 ? 1 : order - CSTR_EQUAL;
}
