// The state of an export's answer and its one-line reason.
#include "library/answer_state.h"

#include "framework/afxtime.h"

// The first note with a state above 0 always takes the empty state; later, only a lower state
// replaces the one held, so with 3 held a note of 1 replaces it while another 3 leaves the first
// reason. A note of kFromData never clears an earlier one.
void answer_state::Note(int state, const CString& why, __time64_t askAgainAt) {
    if (state == kFromData || (m_state != kFromData && m_state <= state)) return;
    m_state = state;
    m_why = why;
    m_askAgainAt = askAgainAt;
    m_failedInside = false;
}

void answer_state::NoteFailure() noexcept {
    // Like Note at kDataMissing: it replaces only an empty state or kOrdersTooFew, and sets no
    // hold time.
    if (m_state != kFromData && m_state <= kDataMissing) return;
    m_state = kDataMissing;
    m_askAgainAt = 0;
    m_failedInside = true;
}

CString answer_state::Reason() const {
    if (m_state == kFromData) return CString();
    const CString why = m_failedInside ? CString("the library could not finish the answer") : m_why;
    CString reason = asked.IsEmpty() ? why : asked + ": " + why;
    if (m_askAgainAt > 0) reason += "; asked again after " + CTime(m_askAgainAt).Format("%H:%M:%S");
    return reason;
}

CString NoItemNamed(const CString& name) { return "no item is named \"" + name + "\""; }
