// The location that the hub argument of the personal-order and transaction queries selects.
#pragma once

#include <cstdint>

#include "framework/afxstr.h"
#include "library/answer_state.h"

// GetHubStationId of the hub: its station, -1 for "other", 0 (every location) for an empty text and
// for a text that names no hub. The queries count every location for such a text, as they always
// did, but a misspelt hub is no answer from the data: it is noted on `answer` (may be null).
int64_t HubLocation(const CString& hub, answer_state* answer);
