// Whether an export answered from the data, and if not, why: what GetAnswerState reports of the
// last call of an export on a thread. The exports' own results stay as they are; a sheet tells a 0
// that is data from a 0 that is none only by this state.
#pragma once

#include "framework/afxstr.h"
#include "platform/win32api.h"

enum AnswerState : int {
    kFromData = 0,          // answered from the data, which may well be 0
    kUnknownArgument = 1,   // a name or hub the library does not know, or an argument missing or unusable
    kNotSignedIn = 2,       // no token could be had
    kDataMissing = 3,       // a download failed or is held
    kOrdersTooFew = 4,      // GetMarket: the orders cannot cover the quantity
};

class answer_state {
public:
    // The export that was called, and what was asked of it: the start of the reason, "Tritanium at
    // Jita, sell orders", or the export's name while the arguments do not tell.
    CString caller;
    CString asked;

    // Notes why the answer is not from the data, and when the library will ask again (0: no hold
    // keeps it from asking). Of several notes the lowest state stands, the first of equal ones: a
    // misspelt name is told before the download that failed meanwhile.
    void Note(int state, const CString& why, __time64_t askAgainAt = 0);
    // Notes that the library failed inside (an exception, as a rule out of memory), the way Note
    // does, without allocating anything.
    void NoteFailure() noexcept;

    int State() const { return m_state; }
    // One line for a person, "<asked>: <why>; asked again after 12:04:31" (the local time), or
    // without the time when nothing is held; empty for state 0.
    CString Reason() const;

private:
    int m_state = kFromData;
    CString m_why;
    __time64_t m_askAgainAt = 0;
    bool m_failedInside = false;
};

// Notes on `answer` when there is one: the queries take it as an optional pointer.
inline void NoteAnswer(answer_state* answer, int state, const CString& why, __time64_t askAgainAt = 0) {
    if (answer) answer->Note(state, why, askAgainAt);
}

// 'no item is named "<name>"': the reason of a name that the tables lack.
CString NoItemNamed(const CString& name);
