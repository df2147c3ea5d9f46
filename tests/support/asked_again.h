// The end of a reason that GetAnswerState gives for a hold, "; asked again after 12:04:31" in local
// time, for tests that know the moment only within a few seconds (POSIX tests only).
#pragma once

#include <time.h>

#include <string>

namespace testsupport {

inline std::string ClockTime(time_t moment) {
    struct tm parts {};
    localtime_r(&moment, &parts);
    char text[16];
    strftime(text, sizeof(text), "%H:%M:%S", &parts);
    return text;
}

// `reason` when it is `start` followed by "; asked again after" a moment from `from` to `to`; else what
// it should have been, naming the window, so that a comparison with `reason` fails and shows both.
inline std::string AskedAgainBetween(const std::string& reason, const std::string& start, time_t from, time_t to) {
    for (time_t at = from; at <= to; ++at)
        if (reason == start + "; asked again after " + ClockTime(at)) return reason;
    return start + "; asked again after " + ClockTime(from) + " to " + ClockTime(to);
}

}  // namespace testsupport
