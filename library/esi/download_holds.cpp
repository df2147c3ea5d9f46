// The holds of failed downloads, and what their queries say of them.
#include "library/esi/download_holds.h"

#include "library/retry_hold.h"
#include "library/sso/oauth2.h"

namespace {
// What the last web API request left a download that it failed.
download_failure LastRequestFailure() {
    // The state stays kDataMissing unless no token could be had; an outcome not listed here leaves
    // why empty.
    download_failure failure;
    failure.failedAt = _time64(nullptr);
    failure.withWebApi = g_OAuth.lastRequestFailedWithWebApi;
    switch (g_OAuth.lastRequestOutcome) {
    case OAuth2::kNoToken:
        failure.state = kNotSignedIn;
        failure.why = NotSignedInReason();
        break;
    // Both hold the web API, which says why.
    case OAuth2::kNotSentForHold:
    case OAuth2::kNoAnswer: failure.why = g_OAuth.webApiHoldCause; break;
    case OAuth2::kAnswered:
        // A status of 300 or more, say 404, is quoted as "the web API answered 404"; a lower one
        // means the request itself succeeded.
        if (g_OAuth.lastRequestStatus >= 300)
            failure.why.Format("the web API answered %d", g_OAuth.lastRequestStatus);
        else
            failure.why = "the web API's answer was not the data asked for";
        break;
    }
    return failure;
}

// A failure held with the web API is never an own hold, however recent; the callers then go by the
// web API's hold instead.
bool IsOwnHold(const download_failure& failure, __time64_t now) {
    return !failure.withWebApi && WithinRetryHold(failure.failedAt, now);
}
}  // namespace

CString NotSignedInReason() {
    return g_OAuth.signInFailure.IsEmpty() ? CString("not signed in") : "not signed in: " + g_OAuth.signInFailure;
}

bool MayDownload(const CString& download) {
    download_failure failure;
    // The download's own hold is checked first; the sign-in and web API holds then keep back every
    // download, whether it failed or not.
    if (g_DownloadHolds.Lookup(download, failure) && IsOwnHold(failure, _time64(nullptr))) return false;
    return !g_OAuth.IsSignInHeld() && !g_OAuth.IsWebApiHeld();
}

void HoldDownload(const CString& download) {
    download_failure failure = LastRequestFailure();
    // SetAt replaces an earlier failure of the same name, so each new failure restarts the hold
    // from now.
    g_DownloadHolds.SetAt(download, failure);
}

void EndDownloadHold(const CString& download) { g_DownloadHolds.RemoveKey(download); }

void EndEveryDownloadHold() { g_DownloadHolds.RemoveAll(); }

bool DownloadFailed(const CString& download) {
    download_failure failure;
    // True for a stored failure of any age: only EndDownloadHold or EndEveryDownloadHold removes
    // it.
    return g_DownloadHolds.Lookup(download, failure) != FALSE;
}

void NoteDownloadProblem(const CString& download, answer_state* answer) {
    const __time64_t now = _time64(nullptr);
    download_failure failure;
    const bool failed = g_DownloadHolds.Lookup(download, failure) != FALSE;
    // The same order as MayDownload, so the reason given is the hold that kept the download back;
    // each held case adds the time that hold ends.
    if (failed && IsOwnHold(failure, now)) {
        NoteAnswer(answer, failure.state, failure.why, failure.failedAt + kRetryHoldSeconds);
    } else if (g_OAuth.IsSignInHeld()) {
        NoteAnswer(answer, kNotSignedIn, NotSignedInReason(),
                   g_OAuth.signInFailedTime.GetTime() + kRetryHoldSeconds);
    } else if (g_OAuth.IsWebApiHeld()) {
        NoteAnswer(answer, kDataMissing, g_OAuth.webApiHoldCause,
                   g_OAuth.webApiHeldSince.GetTime() + g_OAuth.webApiHoldSeconds);
    } else if (failed) {
        // The failure has outlived its hold and nothing else holds, so it is noted without an end
        // time.
        NoteAnswer(answer, failure.state, failure.why);
    }
}
