// What every export shares: reading the host's arguments, holding the exports' lock, keeping
// exceptions from crossing into the host, and keeping the state of its answer.
#pragma once

#include "framework/afxexcept.h"
#include "framework/afxmt.h"
#include "library/answer_state_store.h"
#include "library/host_text.h"
#include "platform/win32api.h"

extern CCriticalSection g_ExportLock;

// A text argument is missing when the pointer or the string pointer it points to is null.
inline const char* TextArgument(char** text) { return text ? *text : nullptr; }

// A text argument read in the host's code page, as UTF-8 (Utf8FromHost).
class HostTextArg {
public:
    explicit HostTextArg(char** text) : m_missing(!TextArgument(text)) {
        if (!m_missing) m_text = Utf8FromHost(*text);
    }
    bool Missing() const { return m_missing; }
    // Null when the argument is missing.
    const char* Utf8() const { return m_missing ? nullptr : static_cast<LPCSTR>(m_text); }
    // Empty when the argument is missing.
    const CString& Text() const { return m_text; }

private:
    bool m_missing;
    CString m_text;
};

// Holds g_ExportLock for a scope, so that no path out of an export, an exception included, leaves
// it held.
//
// The lock is recursive, and an export that waits in a modal window (a download, a sign-in) keeps
// dispatching its thread's messages: host code run from one of them (a timer macro, say) can call
// an export again on that thread, while a worker writes the caches. Such a call is told by
// Reentered() and must answer its empty result at once, touching nothing. Other threads wait for
// the lock as before.
class ExportLockScope {
public:
    ExportLockScope() {
        EnterCriticalSection(&g_ExportLock.m_sect);
        m_reentered = s_depth > 0;
        ++s_depth;
    }
    ~ExportLockScope() {
        --s_depth;
        LeaveCriticalSection(&g_ExportLock.m_sect);
    }
    ExportLockScope(const ExportLockScope&) = delete;
    ExportLockScope& operator=(const ExportLockScope&) = delete;

    bool Reentered() const { return m_reentered; }

private:
    // Exports running under the lock; only its holder reads or writes it.
    static inline int s_depth = 0;
    bool m_reentered = false;
};

// Notes an argument that the host left out: `what` names it, "the item". What was asked is then told
// by the export's name.
inline void NoteMissing(answer_state& answer, const char* what) {
    if (answer.State() == kUnknownArgument) return;
    answer.asked = answer.caller;
    answer.Note(kUnknownArgument, CString(what) + " is missing");
}

// Notes the call that ExportLockScope found made again while another waits on the thread.
inline void NoteReentered(answer_state& answer) {
    answer.Note(kDataMissing, "another call on this thread still waits for a download or a sign-in");
}

// Runs an export's body, which notes on `answer` whether it answered from the data, and keeps that as
// the calling thread's last state for GetAnswerState. An exception that escapes the body gives the
// export's empty result instead of unwinding into the host, which cannot handle it.
template <typename Result, typename Body>
Result RunExport(const char* exportName, Result emptyResult, Body&& body) {
    answer_state answer;
    Result result = emptyResult;
    try {
        answer.caller = exportName;
        answer.asked = exportName;
        result = body(answer);
    } catch (CException* exception) {
        exception->Delete();
        answer.NoteFailure();
    } catch (...) {
        answer.NoteFailure();
    }
    g_AnswerStates.Record(answer);
    return result;
}
