// The answers' states by thread.
#include "library/answer_state_store.h"

#include "framework/afxexcept.h"

namespace {
// Holds a critical section for a scope.
class HeldSection {
public:
    explicit HeldSection(CCriticalSection& lock) : m_lock(lock) { EnterCriticalSection(&m_lock.m_sect); }
    ~HeldSection() { LeaveCriticalSection(&m_lock.m_sect); }
    HeldSection(const HeldSection&) = delete;
    HeldSection& operator=(const HeldSection&) = delete;

private:
    CCriticalSection& m_lock;
};
}  // namespace

answer_state_store::~answer_state_store() {
    HeldSection held(m_lock);
    m_byThread.RemoveAll();
}

void answer_state_store::Record(const answer_state& answer) {
    // Called on every way out of an export: whatever fails here (no memory for the text) must not
    // reach the host.
    try {
        stored_answer stored;
        stored.state = answer.State();
        stored.reason = answer.Reason();
        const DWORD thread = GetCurrentThreadId();
        HeldSection held(m_lock);
        m_byThread.SetAt(thread, stored);
    } catch (CException* exception) {
        exception->Delete();
    } catch (...) {
    }
}

int answer_state_store::Last(CString* reason) {
    stored_answer stored;
    {
        const DWORD thread = GetCurrentThreadId();
        HeldSection held(m_lock);
        m_byThread.Lookup(thread, stored);
    }
    if (reason) *reason = stored.reason;
    return stored.state;
}
