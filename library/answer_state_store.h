// The state of the last export call of each thread, for GetAnswerState. Kept in a small map by thread
// id under a lock of its own rather than in thread-local objects: an emulated thread-local object of
// a library that is unloaded before its threads end (mingw's in a DLL) is a known crash, while the
// map goes with the library's other global objects.
#pragma once

#include "framework/afxcoll.h"
#include "framework/afxmt.h"
#include "framework/afxstr.h"
#include "library/answer_state.h"

class answer_state_store {
public:
    answer_state_store() = default;
    ~answer_state_store();
    answer_state_store(const answer_state_store&) = delete;
    answer_state_store& operator=(const answer_state_store&) = delete;

    // Keeps the answer's state and reason as the calling thread's last.
    void Record(const answer_state& answer);
    // The calling thread's last state, with its reason; 0 and an empty reason before its first call.
    int Last(CString* reason);

private:
    struct stored_answer {
        int state = kFromData;
        CString reason;
    };

    CCriticalSection m_lock;
    CMap<DWORD, DWORD, stored_answer, stored_answer&> m_byThread;
};

extern answer_state_store g_AnswerStates;
