// The hub argument of the personal-order and transaction queries.
#include "library/esi/hub_location.h"

#include "library/dates_and_hubs.h"

int64_t HubLocation(const CString& hub, answer_state* answer) {
    const int64_t station = GetHubStationId(hub);
    if (station == 0 && !hub.IsEmpty())
        NoteAnswer(answer, kUnknownArgument, "no hub is named \"" + hub + "\" (every location was counted)");
    return station;
}
