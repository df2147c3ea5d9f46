// How long the downloaded asset, transaction, industry-job and market data are used before a query
// downloads them again.
#pragma once

#include <cstdint>

// Seconds. The asset, transaction and industry-job caches are downloaded again once their stamp is
// more than this old, so an age of exactly this is still fresh; a market book is fresh only while it
// is younger than this. Both boundaries stay as they are: callers depend on when a query downloads.
constexpr int64_t kCacheLifetime = 900;

// Whether a cache stamped at `stamp` is past its lifetime at `now`: older than kCacheLifetime, or
// stamped in the future. A clock set back would otherwise keep data of unknown age for as long as it
// was set back; the holds treat a clock set back the same way.
inline bool IsPastLifetime(int64_t stamp, int64_t now) {
    const int64_t age = now - stamp;
    return age < 0 || age > kCacheLifetime;
}

// The same for a market book made at `created`, which is fresh only while younger than kCacheLifetime.
inline bool IsBookFresh(int64_t created, int64_t now) {
    const int64_t age = now - created;
    return age >= 0 && age < kCacheLifetime;
}
