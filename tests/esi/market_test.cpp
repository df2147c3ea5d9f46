// The order books, their download from the web API and the price query over them.
#include <cstdint>
#include <string>
#include <vector>

#include "library/esi/market.h"
#include "library/esi/market_book.h"
#include "tests/esi/esi_test_support.h"

namespace {

using esitest::DownloadDialogs;
using esitest::DownloadTitles;
using esitest::kJita;

// The type id that `OrdersTarget` and the downloads use unless told otherwise; the key test shows
// it as the middle part of a book key such as "60003760-34-S".
constexpr int32_t kTritanium = 34;

// Builds the exact request target with the query in the order order_type, page, type_id; tests
// compare whole strings, so that order has to match the order the library sends. For example,
// ("10000002", "sell", 1) gives "/markets/10000002/orders?order_type=sell&page=1&type_id=34".
std::string OrdersTarget(const char* region, const char* side, int page, int typeId = kTritanium) {
    return "/markets/" + std::string(region) + "/orders?order_type=" + side + "&page=" + std::to_string(page) +
           "&type_id=" + std::to_string(typeId);
}

// Returns the record as a `fakes::JsonObject` rather than as text, so a test can chain `SetText`,
// `SetNumber`, `SetJson` or `Remove` on it before it goes into a body; `buy` defaults to false,
// which makes a sell order.
fakes::JsonObject Order(int64_t location, int volume, double price, bool buy = false) {
    return fakes::esi::MarketOrderRecord(location, volume, price, buy);
}

// Joins record texts into one JSON array, which is the shape of an orders page body.
std::string Orders(const std::vector<std::string>& orders) { return fakes::JsonArray(orders); }

// The book's orders after the sentinel, as (volume, price) pairs; empty when there is no book.
std::vector<std::pair<uint32_t, double>> Book(int64_t station, int32_t typeId, int sell) {
    // The key is built by the library's own `BookKey`, so this helper finds the same book that
    // `AddMarketOrder` and the downloads file under.
    const CString key = BookKey(station, typeId, sell);
    order_header book{};
    std::vector<std::pair<uint32_t, double>> orders;
    // `Lookup` fills a local copy of the header; a missing key returns the empty vector without
    // reaching the sentinel checks.
    if (!g_MarketOrders.Lookup(key, book)) return orders;
    // Every book opens with a node of zero volume and zero price, and real orders hang off its
    // `next`, so the walk below starts one node in.
    EXPECT_EQ(book.chain->volume, 0u);
    EXPECT_EQ(book.chain->price, 0.0);
    for (const order_node* node = book.chain->next; node; node = node->next)
        orders.emplace_back(node->volume, node->price);
    return orders;
}

// Moves a book's making time to `created`.
void SetCreated(int64_t station, int32_t typeId, int sell, int64_t created) {
    const CString key = BookKey(station, typeId, sell);
    order_header book{};
    // An ASSERT inside a void helper ends only this helper on failure, and the gtest failure is
    // still recorded for the test.
    ASSERT_TRUE(g_MarketOrders.Lookup(key, book));
    // `book` is a copy of the map's value, so the new time counts only once `SetAt` writes the
    // header back.
    book.created = created;
    g_MarketOrders.SetAt(key, book);
}

using Pairs = std::vector<std::pair<uint32_t, double>>;

class MarketBookTest : public esitest::EsiTest {};

// Side 1 is kept cheapest first and side 0 dearest first. A later order at an existing price goes
// in front of the earlier ones at that price, so the 2-unit order at 6.0 comes before the 1-unit
// one. The buy order at 1.0 is the worst buy price and goes to the end.
TEST_F(MarketBookTest, KeepsEachSideSortedFromTheBestPriceNewestFirstAmongEquals) {
    for (double price : {7.0, 5.0, 6.0}) {
        AddMarketOrder(kJita, kTritanium, 1, 1, price);
        AddMarketOrder(kJita, kTritanium, 0, 1, price);
    }
    EXPECT_EQ(Book(kJita, kTritanium, 1), (Pairs{{1, 5.0}, {1, 6.0}, {1, 7.0}}));
    EXPECT_EQ(Book(kJita, kTritanium, 0), (Pairs{{1, 7.0}, {1, 6.0}, {1, 5.0}}));

    AddMarketOrder(kJita, kTritanium, 1, 2, 6.0);
    AddMarketOrder(kJita, kTritanium, 0, 2, 6.0);
    AddMarketOrder(kJita, kTritanium, 1, 3, 9.0);
    AddMarketOrder(kJita, kTritanium, 0, 3, 1.0);
    EXPECT_EQ(Book(kJita, kTritanium, 1), (Pairs{{1, 5.0}, {2, 6.0}, {1, 6.0}, {1, 7.0}, {3, 9.0}}));
    EXPECT_EQ(Book(kJita, kTritanium, 0), (Pairs{{1, 7.0}, {2, 6.0}, {1, 6.0}, {1, 5.0}, {3, 1.0}}));
}

// Changing only the station, only the type or only the side gives a new book each time, so five
// calls make five keys. In the key text the side shows as S or B, and a negative id keeps its
// minus, which gives "-5--7-S". Each cost asks 2 units from a book with 10 units, so it is twice
// that book's price.
TEST_F(MarketBookTest, StationTypeAndSideMakeOneKey) {
    AddMarketOrder(kJita, kTritanium, 1, 10, 5.0);
    AddMarketOrder(kJita, kTritanium, 0, 10, 4.0);
    AddMarketOrder(kJita, 35, 1, 10, 9.0);
    AddMarketOrder(esitest::kAmarr, kTritanium, 1, 10, 6.0);
    AddMarketOrder(-5, -7, 7, 1, 1.0);  // any nonzero flag is the sell side
    EXPECT_EQ(g_MarketOrders.GetCount(), 5);
    order_header book{};
    EXPECT_TRUE(g_MarketOrders.Lookup("60003760-34-S", book));
    EXPECT_TRUE(g_MarketOrders.Lookup("60003760-34-B", book));
    EXPECT_TRUE(g_MarketOrders.Lookup("60003760-35-S", book));
    EXPECT_TRUE(g_MarketOrders.Lookup("60008494-34-S", book));
    EXPECT_TRUE(g_MarketOrders.Lookup("-5--7-S", book));
    EXPECT_DOUBLE_EQ(GetMarketCost(kJita, kTritanium, 1, 2), 10.0);
    EXPECT_DOUBLE_EQ(GetMarketCost(kJita, kTritanium, 0, 2), 8.0);
    EXPECT_DOUBLE_EQ(GetMarketCost(kJita, 35, 1, 2), 18.0);
    EXPECT_DOUBLE_EQ(GetMarketCost(esitest::kAmarr, kTritanium, 1, 2), 12.0);
}

// A cost takes units from the best order onward and adds volume times price. The result is 0 when
// the book holds fewer units than asked, when the quantity is 0, or when there is no book for that
// key.
TEST_F(MarketBookTest, CostWalksTheBestOrdersInTurn) {
    AddMarketOrder(kJita, kTritanium, 1, 10, 5.0);
    EXPECT_DOUBLE_EQ(GetMarketCost(kJita, kTritanium, 1, 4), 20.0);
    EXPECT_DOUBLE_EQ(GetMarketCost(kJita, kTritanium, 1, 10), 50.0);
    EXPECT_EQ(GetMarketCost(kJita, kTritanium, 1, 11), 0.0);
    EXPECT_EQ(GetMarketCost(kJita, kTritanium, 1, 0), 0.0);
    EXPECT_EQ(GetMarketCost(kJita, kTritanium, 0, 1), 0.0);  // no buy book
    EXPECT_EQ(GetMarketCost(kJita, 35, 1, 0), 0.0);

    AddMarketOrder(kJita, kTritanium, 1, 0, 1.0);  // offers nothing: passed over
    AddMarketOrder(kJita, kTritanium, 1, 5, 7.0);
    AddMarketOrder(kJita, kTritanium, 1, 3, 4.0);
    EXPECT_DOUBLE_EQ(GetMarketCost(kJita, kTritanium, 1, 3), 12.0);
    EXPECT_DOUBLE_EQ(GetMarketCost(kJita, kTritanium, 1, 14), 12.0 + 50.0 + 7.0);
    EXPECT_DOUBLE_EQ(GetMarketCost(kJita, kTritanium, 1, 18), 12.0 + 50.0 + 35.0);
    EXPECT_EQ(GetMarketCost(kJita, kTritanium, 1, 19), 0.0);
    // A negative quantity is a count of more than two billion units.
    AddMarketOrder(kJita, kTritanium, 1, 2000000000u, 1.0);
    // The quantity is 4294967295. The book holds only about 2,000,000,018 units, so the cost is 0.
    EXPECT_EQ(GetMarketCost(kJita, kTritanium, 1, static_cast<uint32_t>(-1)), 0.0);
    AddMarketOrder(kJita, kTritanium, 1, 4000000000u, 1.0);
    // With the 4e9-unit order the book holds more than 2^32 units, and the cost is counted past 32
    // bits: 4e9 units plus 294967295 more, all at 1.0.
    EXPECT_GT(GetMarketCost(kJita, kTritanium, 1, static_cast<uint32_t>(-1)), 4e9);
}

TEST_F(MarketBookTest, FreshForJustUnder900Seconds) {
    // A key with no book is never fresh.
    EXPECT_FALSE(IsMarketFresh(kJita, kTritanium, 1));
    AddMarketOrder(kJita, kTritanium, 1, 10, 5.0);
    EXPECT_TRUE(IsMarketFresh(kJita, kTritanium, 1));
    EXPECT_FALSE(IsMarketFresh(kJita, kTritanium, 0));

    // Each flag starts at the value its later check rejects, so a lambda that never ran cannot
    // pass either check.
    bool at899 = false, at900 = true;
    // Both ages come from the same `now`, so 899 and 900 seconds are measured against one clock
    // reading. The test goes on only if WithinOneSecond returns true.
    ASSERT_TRUE(esitest::WithinOneSecond([&](time_t now) {
        SetCreated(kJita, kTritanium, 1, now - 899);
        at899 = IsMarketFresh(kJita, kTritanium, 1);
        SetCreated(kJita, kTritanium, 1, now - 900);
        at900 = IsMarketFresh(kJita, kTritanium, 1);
    }));
    EXPECT_TRUE(at899);
    EXPECT_FALSE(at900);

    // Adding to a book does not make it younger.
    SetCreated(kJita, kTritanium, 1, time(nullptr) - 5000);
    AddMarketOrder(kJita, kTritanium, 1, 1, 1.0);
    EXPECT_FALSE(IsMarketFresh(kJita, kTritanium, 1));
}

TEST_F(MarketBookTest, RemovingIsHarmlessForMissingKeysAndLeavesAUsableMap) {
    // The first call removes a key that has no book yet; the count check below shows the map is
    // left in order.
    RemoveMarketOrders(kJita, kTritanium, 1);
    AddMarketOrder(kJita, kTritanium, 1, 10, 5.0);
    AddMarketOrder(kJita, kTritanium, 1, 10, 6.0);
    // Removing the buy side leaves the sell book alone, so the count stays at 1.
    RemoveMarketOrders(kJita, kTritanium, 0);
    EXPECT_EQ(g_MarketOrders.GetCount(), 1);
    RemoveMarketOrders(kJita, kTritanium, 1);
    EXPECT_EQ(g_MarketOrders.GetCount(), 0);
    EXPECT_FALSE(IsMarketFresh(kJita, kTritanium, 1));
    EXPECT_EQ(GetMarketCost(kJita, kTritanium, 1, 1), 0.0);
    // A book made again after removal holds only its new order; nothing is left over from the
    // removed chain.
    AddMarketOrder(kJita, kTritanium, 1, 1, 8.0);
    EXPECT_EQ(Book(kJita, kTritanium, 1), (Pairs{{1, 8.0}}));
}

class MarketDownloadTest : public esitest::EsiTest {};

TEST_F(MarketDownloadTest, DownloadsTheHubsSideAndKeepsOnlyOrdersAtTheStation) {
    // Complete records: of their members only the price, the volume and the location count, and one
    // the library does not know is passed over. A location written as a text is no location.
    api.Set(OrdersTarget("10000002", "sell", 1), 200,
            Orders({Order(kJita, 10, 5.0), Order(1022734985679, 100, 1.0), Order(60003466, 100, 1.0),
                    Order(kJita, 5, 4.5).SetJson("added_after_this_api_date", "{\"price\":[1.0],\"location_id\":0}"),
                    Order(kJita, 100, 1.0).SetText("location_id", "60003760")}));
    EXPECT_DOUBLE_EQ(GetMarketPrice("jita", "Tritanium", 1, 7), 5 * 4.5 + 2 * 5.0);
    EXPECT_EQ(Targets(), std::vector<std::string>{"/markets/10000002/orders?order_type=sell&page=1&type_id=34"});
    EXPECT_EQ(Book(kJita, kTritanium, 1), (Pairs{{5, 4.5}, {10, 5.0}}));
    EXPECT_EQ(DownloadTitles(), std::vector<std::string>{"Market Tritanium (jita)"});
    const auto requests = api.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].Header("authorization"), "Bearer x");
    EXPECT_EQ(requests[0].Header("X-Compatibility-Date"), "2026-08-18");
    EXPECT_FALSE(requests[0].HasHeader("Content-Type"));
    EXPECT_TRUE(esitest::BoxTexts().empty());
}

// A sale at the hub's station fills the buy orders there and, in the region, those whose range
// reaches the station: "solarsystem" from the station's system, "1" to "40" from a system within that
// many jumps, "region" from anywhere. An order that would take fewer units than its minimum is passed
// over. A sell order is bought from only where it stands, whatever its range.
TEST_F(MarketDownloadTest, SellingFillsTheBuyOrdersWhoseRangeReachesTheStationFromTheirMinimumOn) {
    // These ids are given in the test, not looked up.
    const long long kElsewhereInJita = 60003466;
    const long long kPerimeter = 1022734985679;  // a structure one jump from Jita
    const long long kUrlen = 60000001, kUrlenSystem = 30000139;  // two jumps: Jita, Perimeter, Urlen
    const long long kMahtista = 60000002, kMahtistaSystem = 30000122;
    const auto buy = [](long long location, double price, const char* range) {
        return Order(location, 10, price, true).SetText("range", range);
    };
    api.Set(OrdersTarget("10000002", "buy", 1), 200,
            Orders({buy(kJita, 9.0, "station"), buy(kElsewhereInJita, 8.9, "station"),
                    buy(kElsewhereInJita, 8.8, "solarsystem"), buy(kPerimeter, 8.7, "solarsystem"),
                    buy(kPerimeter, 8.6, "1"), buy(kUrlen, 8.5, "1").SetNumber("system_id", kUrlenSystem),
                    buy(kUrlen, 8.4, "2").SetNumber("system_id", kUrlenSystem),
                    buy(kMahtista, 8.3, "region").SetNumber("system_id", kMahtistaSystem),
                    buy(kElsewhereInJita, 8.2, "station").Remove("range"),
                    buy(kPerimeter, 8.1, "constellation"), buy(kJita, 8.0, "station").Remove("min_volume")}));
    // Kept buy orders are Jita 9.0, 8.8 (solarsystem, same system), 8.6 (range 1 from one jump),
    // 8.4 (range 2 from two jumps), 8.3 (region) and 8.0 (no minimum). Dropped are 8.9 (station
    // elsewhere), 8.7 (solarsystem elsewhere), 8.5 (range 1 at two jumps), 8.2 (no range) and 8.1
    // (constellation). Thirty units take the best three orders, 10 each.
    EXPECT_DOUBLE_EQ(GetMarketPrice("Jita", "Tritanium", 0, 30), 10 * 9.0 + 10 * 8.8 + 10 * 8.6);
    EXPECT_EQ(Book(kJita, kTritanium, 0), (Pairs{{10, 9.0}, {10, 8.8}, {10, 8.6}, {10, 8.4}, {10, 8.3}, {10, 8.0}}));
    api.Set(OrdersTarget("10000002", "sell", 1), 200,
            Orders({Order(kJita, 10, 5.0), Order(kPerimeter, 10, 4.0).SetText("range", "region"),
                    Order(kElsewhereInJita, 10, 3.0).SetText("range", "solarsystem")}));
    // The sell orders at the structure and elsewhere in Jita are cheaper and name wide ranges, yet
    // only the order standing at the station enters the book.
    EXPECT_DOUBLE_EQ(GetMarketPrice("Jita", "Tritanium", 1, 10), 50.0);
    EXPECT_EQ(Book(kJita, kTritanium, 1), (Pairs{{10, 5.0}}));

    // 1,000 units wanted at 100.0 from 1,000 on, 100 at 5.0 from 1, 100 at 4.0 naming no minimum.
    const int kPyerite = 35;
    api.Set(OrdersTarget("10000002", "buy", 1, kPyerite), 200,
            Orders({fakes::esi::MarketOrderRecord(kJita, 1000, 100.0, true, kPyerite).SetNumber("min_volume", 1000),
                    fakes::esi::MarketOrderRecord(kJita, 100, 5.0, true, kPyerite),
                    fakes::esi::MarketOrderRecord(kJita, 100, 4.0, true, kPyerite).Remove("min_volume")}));
    // Ten units would take fewer than the 1000 the first order needs, so it is passed over and the
    // 5.0 order fills them: 10×5 = 50.
    EXPECT_DOUBLE_EQ(GetMarketPrice("Jita", "Pyerite", 0, 10), 50.0);
    EXPECT_DOUBLE_EQ(GetMarketPrice("Jita", "Pyerite", 0, 1000), 100000.0);
    // 1050 units meet the first order's minimum: 1000×100 comes from it and the other 50 from the
    // 5.0 order.
    EXPECT_DOUBLE_EQ(GetMarketPrice("Jita", "Pyerite", 0, 1050), 100000.0 + 50 * 5.0);
    // 150 units are under 1000, so the cost starts at 5.0: 100×5 + 50×4 = 700.
    EXPECT_DOUBLE_EQ(GetMarketPrice("Jita", "Pyerite", 0, 150), 100 * 5.0 + 50 * 4.0);
    // Without the 1000-unit order only 200 units are on offer, and 250 is more than that.
    EXPECT_EQ(GetMarketPrice("Jita", "Pyerite", 0, 250), 0.0);
    // One sell download, one Tritanium buy download and one Pyerite download. Every later Pyerite
    // query uses the fresh book.
    EXPECT_EQ(api.RequestCount(), 3u);
}

TEST_F(MarketDownloadTest, TheTitleShowsItemAndHubAsTyped) {
    api.Set("/markets/10000002/orders", 200, "[]");
    // Hub and item both match whatever their case, and the title shows both as typed. An empty
    // array stores no book.
    GetMarketPrice("JITA", "tRITANIUM", 0, 1);
    EXPECT_EQ(DownloadTitles(), std::vector<std::string>{"Market tRITANIUM (JITA)"});
    EXPECT_EQ(Targets(), std::vector<std::string>{OrdersTarget("10000002", "buy", 1)});
}

TEST_F(MarketDownloadTest, EveryHubHasItsRegionAndStation) {
    struct Hub {
        const char* name;
        const char* region;
        int64_t station;
    };
    const Hub hubs[] = {{"Amarr", "10000043", esitest::kAmarr},
                        {"Jita", "10000002", kJita},
                        {"Dodixie", "10000032", esitest::kDodixie},
                        {"Rens", "10000030", esitest::kRens},
                        {"Hek", "10000042", esitest::kHek}};
    // Every region answers with one order at each hub; only the asked hub's order counts.
    std::vector<std::string> everywhere;
    // Order i stands at hub i's station and costs 10×(i+1), so each hub's own price tells which
    // order was kept: Dodixie, at index 2, costs 30.0.
    for (size_t i = 0; i < 5; ++i) everywhere.push_back(Order(hubs[i].station, 1, 10.0 * double(i + 1)));
    for (const Hub& hub : hubs) api.Set(OrdersTarget(hub.region, "sell", 1), 200, Orders(everywhere));
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(GetMarketPrice(hubs[i].name, "Tritanium", 1, 1), 10.0 * double(i + 1)) << hubs[i].name;
        // The book holds a single unit, so 2 units cost 0, and the book is fresh, so no new
        // request goes out.
        EXPECT_EQ(GetMarketPrice(hubs[i].name, "Tritanium", 1, 2), 0.0) << hubs[i].name;  // fresh: no download
        EXPECT_EQ(api.Requests().back().target, OrdersTarget(hubs[i].region, "sell", 1));
    }
    EXPECT_EQ(api.RequestCount(), 5u);
}

TEST_F(MarketDownloadTest, UnknownHubsAndItemsCostNothingAndDownloadNothing) {
    api.Set("/markets/10000002/orders", 200, Orders({Order(kJita, 10, 5.0)}));
    // The hub name must match a known hub apart from case: other names, an empty name, a trailing
    // space and a name outside the hub list all cost 0. An unknown or empty item name does too.
    // None of them sends a request or opens a download dialog.
    EXPECT_EQ(GetMarketPrice("other", "Tritanium", 1, 1), 0.0);
    EXPECT_EQ(GetMarketPrice("", "Tritanium", 1, 1), 0.0);
    EXPECT_EQ(GetMarketPrice("Jita ", "Tritanium", 1, 1), 0.0);
    EXPECT_EQ(GetMarketPrice("Perimeter", "Tritanium", 1, 1), 0.0);
    EXPECT_EQ(GetMarketPrice("Jita", "Not An Item", 1, 1), 0.0);
    EXPECT_EQ(GetMarketPrice("Jita", "", 1, 1), 0.0);
    EXPECT_EQ(api.RequestCount(), 0u);
    EXPECT_TRUE(DownloadDialogs().empty());
}

TEST_F(MarketDownloadTest, BuyAndSellSidesAreSeparateBooksWithSeparateDownloads) {
    api.Set(OrdersTarget("10000002", "sell", 1), 200, Orders({Order(kJita, 10, 5.0), Order(kJita, 10, 6.0)}));
    api.Set(OrdersTarget("10000002", "buy", 1), 200,
            Orders({Order(kJita, 10, 4.0, true), Order(kJita, 10, 4.5, true)}));
    EXPECT_DOUBLE_EQ(GetMarketPrice("Jita", "Tritanium", 1, 12), 50.0 + 12.0);
    EXPECT_DOUBLE_EQ(GetMarketPrice("Jita", "Tritanium", 0, 12), 45.0 + 8.0);
    // These two queries use the fresh books, so the target list stays at two entries.
    EXPECT_DOUBLE_EQ(GetMarketPrice("Jita", "Tritanium", 1, 1), 5.0);
    EXPECT_DOUBLE_EQ(GetMarketPrice("Jita", "Tritanium", 0, 1), 4.5);
    EXPECT_EQ(Targets(), (std::vector<std::string>{OrdersTarget("10000002", "sell", 1),
                                                   OrdersTarget("10000002", "buy", 1)}));
    EXPECT_EQ(DownloadDialogs().size(), 2u);
}

TEST_F(MarketDownloadTest, AFreshBookIsUsedAndAStaleOneDownloadedAgain) {
    api.Set(OrdersTarget("10000002", "sell", 1), 200, Orders({Order(kJita, 10, 5.0)}));
    EXPECT_DOUBLE_EQ(GetMarketPrice("Jita", "Tritanium", 1, 1), 5.0);
    // The second query, with the hub in another case, uses the same fresh book, so only one
    // request has gone out.
    EXPECT_DOUBLE_EQ(GetMarketPrice("jita", "Tritanium", 1, 2), 10.0);
    EXPECT_EQ(api.RequestCount(), 1u);

    size_t requests899 = 0, requests900 = 0;
    ASSERT_TRUE(esitest::WithinOneSecond([&](time_t now) {
        const size_t before = api.RequestCount();
        SetCreated(kJita, kTritanium, 1, now - 899);
        // 899 seconds is still fresh, so this query sends nothing.
        GetMarketPrice("Jita", "Tritanium", 1, 1);
        requests899 = api.RequestCount() - before;
    }));
    EXPECT_EQ(requests899, 0u);

    // The book of the new download replaces the old one.
    api.Set(OrdersTarget("10000002", "sell", 1), 200, Orders({Order(kJita, 3, 7.0)}));
    const size_t before = api.RequestCount();
    SetCreated(kJita, kTritanium, 1, time(nullptr) - 900);
    // A book 900 seconds old is stale and is downloaded again. The new book holds 3 units, so 4
    // units cost 0.
    EXPECT_EQ(GetMarketPrice("Jita", "Tritanium", 1, 4), 0.0);
    requests900 = api.RequestCount() - before;
    EXPECT_EQ(requests900, 1u);
    EXPECT_EQ(Book(kJita, kTritanium, 1), (Pairs{{3, 7.0}}));

    // A quantity of 0 costs nothing, but a stale book is still downloaded first.
    SetCreated(kJita, kTritanium, 1, time(nullptr) - 901);
    EXPECT_EQ(GetMarketPrice("Jita", "Tritanium", 1, 0), 0.0);
    // `before + 2` counts the download at 900 seconds and the one at 901 seconds, which a quantity
    // of 0 still causes.
    EXPECT_EQ(api.RequestCount(), before + 2);
}

TEST_F(MarketDownloadTest, ANegativeQuantityCostsNothing) {
    // Six billion units on offer: more than any 32-bit count, negative ones read as unsigned included.
    api.Set(OrdersTarget("10000002", "sell", 1), 200,
            Orders({Order(kJita, 2000000000, 5.0), Order(kJita, 2000000000, 5.0), Order(kJita, 2000000000, 5.0)}));
    // As an unsigned count, -1 is 4294967295 units, which the 6e9 units on offer would cover, yet
    // the cost is 0.
    EXPECT_EQ(GetMarketPrice("Jita", "Tritanium", 1, -1), 0.0);
    EXPECT_DOUBLE_EQ(GetMarketPrice("Jita", "Tritanium", 1, 2), 10.0);
    EXPECT_EQ(GetMarketPrice("Jita", "Tritanium", 1, -1), 0.0);
    // All three queries share the single download.
    EXPECT_EQ(api.RequestCount(), 1u);
}

TEST_F(MarketDownloadTest, NoOrderAtTheStationLeavesNoBookSoEveryQueryDownloads) {
    api.Set(OrdersTarget("10000002", "sell", 1), 200, Orders({Order(60003466, 10, 5.0)}));
    // The only order stands at another location. No book is stored, nothing is fresh, and each
    // query downloads again.
    EXPECT_EQ(GetMarketPrice("Jita", "Tritanium", 1, 1), 0.0);
    EXPECT_EQ(GetMarketPrice("Jita", "Tritanium", 1, 1), 0.0);
    EXPECT_EQ(api.RequestCount(), 2u);
    EXPECT_EQ(g_MarketOrders.GetCount(), 0);
}

TEST_F(MarketDownloadTest, PagesAreReadAsTheAnswersAnnounce) {
    const fakes::HeaderList three = {{"X-Pages", "3"}};
    // Every page announces three pages, and they are fetched 1, 2, 3 in turn. Their orders go into
    // one sorted book, 4.0, 5.0, 6.0, so 3 units cost 15.
    api.Set(OrdersTarget("10000002", "sell", 1), 200, Orders({Order(kJita, 1, 5.0)}), three);
    api.Set(OrdersTarget("10000002", "sell", 2), 200, Orders({Order(kJita, 1, 4.0)}), three);
    api.Set(OrdersTarget("10000002", "sell", 3), 200, Orders({Order(kJita, 1, 6.0)}), three);
    EXPECT_DOUBLE_EQ(GetMarketPrice("Jita", "Tritanium", 1, 3), 15.0);
    EXPECT_EQ(Targets(), (std::vector<std::string>{OrdersTarget("10000002", "sell", 1),
                                                   OrdersTarget("10000002", "sell", 2),
                                                   OrdersTarget("10000002", "sell", 3)}));
    EXPECT_EQ(Book(kJita, kTritanium, 1), (Pairs{{1, 4.0}, {1, 5.0}, {1, 6.0}}));
}

TEST_F(MarketDownloadTest, AnEmptyPageEndsTheDownloadAndKeepsTheEarlierOrders) {
    const fakes::HeaderList three = {{"X-Pages", "3"}};
    api.Set(OrdersTarget("10000002", "sell", 1), 200, Orders({Order(kJita, 1, 5.0)}), three);
    api.Set(OrdersTarget("10000002", "sell", 2), 200, "[]", three);
    api.Set(OrdersTarget("10000002", "sell", 3), 200, Orders({Order(kJita, 1, 6.0)}), three);
    // An empty page 2 ends the download. The book keeps page 1's order, page 3 is never asked for,
    // and the book is fresh.
    EXPECT_DOUBLE_EQ(GetMarketPrice("Jita", "Tritanium", 1, 1), 5.0);
    EXPECT_EQ(api.RequestCount(), 2u);
    EXPECT_EQ(CountTarget(OrdersTarget("10000002", "sell", 3)), 0u);
    EXPECT_TRUE(IsMarketFresh(kJita, kTritanium, 1));
}

// A page fails when its request fails, its status is 300 or more, or its text is not JSON. Part of
// a book is no book: the price is not taken from the first page's orders, and nothing stays fresh.
// A redirect is a failed status too: the address it names is never asked.
TEST_F(MarketDownloadTest, AFailedLaterPageLeavesNoBookAndIsDownloadedAgainAfterTheHold) {
    const fakes::HeaderList two = {{"X-Pages", "2"}};
    fakes::RoutedServer elsewhere;
    const std::string secondPage = OrdersTarget("10000002", "sell", 2);
    elsewhere.Set(secondPage, 200, Orders({Order(kJita, 100, 1.0)}));
    api.Set(OrdersTarget("10000002", "sell", 1), 200, Orders({Order(kJita, 100, 5.0)}), two);
    const std::string badGateway = fakes::esi::ErrorBody2026(502, "Bad gateway");
    const std::vector<fakes::HttpResponse> failures = {
        fakes::HttpResponse::Text(502, badGateway, "application/json"),
        fakes::HttpResponse::Text(200, "<html>busy</html>"), fakes::HttpResponse::CloseWithoutAnswer(),
        fakes::HttpResponse::Redirect(302, elsewhere.BaseUrl() + secondPage.substr(1))};
    for (const fakes::HttpResponse& failure : failures) {
        api.Set(secondPage, failure);
        // Page 1 succeeds and page 2 fails, so the query gives 0 and no book is stored.
        EXPECT_EQ(GetMarketPrice("Jita", "Tritanium", 1, 100), 0.0) << failure.status << failure.body;
        EXPECT_EQ(g_MarketOrders.GetCount(), 0) << failure.status << failure.body;
        // Each failure is followed by LetHoldsPass, so the next query goes out again.
        esitest::LetHoldsPass();
    }
    // Four failures with two requests each make 8.
    EXPECT_EQ(api.RequestCount(), 8u);
    EXPECT_EQ(elsewhere.RequestCount(), 0u);
    // Only the 502 and the 302 put text in the message box. The non-JSON 200 and the closed
    // connection put none there.
    EXPECT_EQ(esitest::BoxTexts(),
              (std::vector<std::string>{
                  "Web Access failed: 502\n{\"error\":\"Bad gateway\",\"status\":502,\"details\":[]}",
                  "Web Access failed: 302\n"}));

    api.Set(secondPage, 200, Orders({Order(kJita, 100, 1.0)}), two);
    // Both pages are read (10 requests in all), so 100 units cost 100×1.0, and 200 units cost
    // 100×1.0 + 100×5.0 = 600 from the fresh book.
    EXPECT_DOUBLE_EQ(GetMarketPrice("Jita", "Tritanium", 1, 100), 100.0);
    EXPECT_DOUBLE_EQ(GetMarketPrice("Jita", "Tritanium", 1, 200), 600.0);
    EXPECT_EQ(api.RequestCount(), 10u);
}

TEST_F(MarketDownloadTest, AFailedFirstPageLeavesNoBook) {
    // A book 1000 seconds old is stale, so the next query downloads.
    AddMarketOrder(kJita, kTritanium, 1, 100, 1.0);
    SetCreated(kJita, kTritanium, 1, time(nullptr) - 1000);
    api.Set(OrdersTarget("10000002", "sell", 1), 200, "");
    // The first page's answer is a 200 with no body; the query gives 0, and the stale book's 100
    // units at 1.0 are not used in its place.
    EXPECT_EQ(GetMarketPrice("Jita", "Tritanium", 1, 1), 0.0);
    EXPECT_EQ(g_MarketOrders.GetCount(), 0);  // the old book went before the request
    EXPECT_EQ(api.RequestCount(), 1u);
}

}  // namespace
