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
    const WideText left(a), right(b);
    // A text the system cannot convert or compare equals no other text.
    if (!left.Text() || !right.Text()) return left.Text() ? -1 : 1;
    const int order = CompareStringOrdinal(left.Text(), -1, right.Text(), -1, TRUE);
    return order == 0 ? 1 : order - CSTR_EQUAL;
}
