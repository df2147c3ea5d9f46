// The market order book: per station, item type and side, the orders sorted from the best price for
// whoever takes them (sell orders cheapest first, buy orders dearest first).
#pragma once

#include <cstdint>

#include "framework/afxcoll.h"
#include "framework/afxstr.h"

struct order_node {
    uint32_t volume;
    double price;
    uint32_t min_volume;  // the fewest units the order takes in one trade (a buy order's minimum), at least 1
    order_node* next;
};

// One book. Its chain starts with a sentinel node that holds no order; the entry owns the chain.
struct order_header {
    int64_t created;  // when the book's first order was added
    order_node* chain;
};

// The books by "station-type-side" key; destroying it frees every chain.
class market_order_map : public CMap<CString, LPCSTR, order_header, order_header&> {
public:
    market_order_map() = default;
    ~market_order_map();
};

extern market_order_map g_MarketOrders;

// The book's key, "station-type-side" with the side S or B and the type printed signed.
CString BookKey(int64_t station, int32_t typeId, int sell);

void RemoveMarketOrders(int64_t station, int32_t typeId, int sell);
// `minVolume` 0 counts as 1.
void AddMarketOrder(int64_t station, int32_t typeId, int sell, uint32_t volume, double price, uint32_t minVolume = 1);
// What `quantity` units cost taken from the best orders in turn, each order taking what is left up to
// its volume, and passed over when that is fewer units than its minimum. False when the book cannot
// cover the quantity (and *cost is 0.0); a quantity of 0 costs 0.0.
bool CoverQuantity(int64_t station, int32_t typeId, int sell, uint32_t quantity, double* cost);
// The same cost; 0.0 when the book cannot cover the quantity.
double GetMarketCost(int64_t station, int32_t typeId, int sell, uint32_t quantity);
// The book exists and was made within the last kCacheLifetime seconds (not in the future).
BOOL IsMarketFresh(int64_t station, int32_t typeId, int sell);
void FreeOrderChain(order_node* node);
