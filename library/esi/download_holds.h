// Downloads that failed within the last minute are not tried again meanwhile: their queries answer
// from the empty cache, with no request, no window and no box. A download that succeeds ends its
// hold. Each download has a name of its own ("Assets", one per market book, ...). While the web API
// as a whole is held, every download is.
#pragma once

#include "framework/afxcoll.h"
#include "framework/afxstr.h"
#include "library/answer_state.h"

// Why a download failed, kept until it succeeds: the reason its queries give.
struct download_failure {
    __time64_t failedAt = 0;  // seconds since 1970
    // Its last request failed for the web API as a whole: held with the web API, not on its own.
    bool withWebApi = false;
    int state = kDataMissing;  // or kNotSignedIn, when no token could be had
    CString why;               // "the web API answered 404"
};

// The failures of the downloads, by name. Written by the download functions on the download
// dialog's worker thread, read by the queries: the same discipline as the caches.
using download_hold_map = CMap<CString, LPCSTR, download_failure, download_failure&>;
extern download_hold_map g_DownloadHolds;

// Whether a query may start the download now: it has not failed within the hold, and neither the web
// API nor a sign-in that just ended without a token is being held (the download could send nothing,
// and its window would only flash).
bool MayDownload(const CString& download);

// Kept by the download functions: a failure starts the hold, a success ends it. The failure is the
// last web API request's (OAuth2::lastRequestOutcome), told as its queries give it. A download whose
// last request failed for the web API as a whole is held with the web API, not on its own: it goes
// again as soon as the web API's hold ends, which may be sooner than a minute.
void HoldDownload(const CString& download);
void EndDownloadHold(const CString& download);
void EndEveryDownloadHold();

// "not signed in: <why the last sign-in gave no token>".
CString NotSignedInReason();

// Whether the download's last run failed (it has not succeeded since).
bool DownloadFailed(const CString& download);
// Notes on `answer` why the download left its query without data: its own hold, the sign-in's or
// the web API's, or, with no hold left, its last failure. Notes nothing when it did not fail and no
// hold keeps it back.
void NoteDownloadProblem(const CString& download, answer_state* answer);
