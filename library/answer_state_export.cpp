// GetAnswerState: whether the last call of another export on the calling thread answered from the
// data, and if not, why.
#include "library/answer_state_store.h"
#include "library/export_support.h"
#include "library/exports.h"

QUARNELS_EXPORT int GetAnswerState(BSTR* reason) {
    // Not run through RunExport: it tells the state of the other exports and has none of its own.
    int state = kFromData;
    try {
        CString text;
        state = g_AnswerStates.Last(&text);
        if (reason) {
            // The reason holds names as the host typed them, in UTF-8 here: it goes back in the
            // host's code page, like every text the library hands out.
            BSTR value = MakeHostBstr(text);
            if (*reason) SysFreeString(*reason);
            *reason = value;
        }
    } catch (CException* exception) {
        exception->Delete();
    } catch (...) {
    }
    return state;
}
