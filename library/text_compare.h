// Comparing names without regard to letter case: item names (the order of the built-in name table and
// its lookup), hubs, location flags, container names and query parameters. Every letter folds, not
// only A-Z: "müll" is "MÜLL".
#pragma once

// Orders two UTF-8 texts as the system compares them ignoring case: as UTF-16, each unit upper-cased
// by the system's case mapping and then compared as a number (CompareStringOrdinal), a text before
// its longer extensions. Negative, 0 or positive. Bytes that are not UTF-8 read as U+FFFD, which no
// name of the game holds, and a null text reads as an empty one.
int CompareTextNoCase(const char* a, const char* b);

inline bool SameTextNoCase(const char* a, const char* b) { return CompareTextNoCase(a, b) == 0; }
