// The market order download and the price query at a trade hub.
#include "library/esi/market.h"

#include <cstdlib>

#include "library/database/database.h"
#include "library/esi/download_dialog.h"
#include "library/esi/download_holds.h"
#include "library/esi/esi_answer.h"
#include "library/esi/market_book.h"
#include "library/host_text.h"
#include "library/sso/json_document.h"
#include "library/text_compare.h"

namespace {
struct market_hub {
    const char* name;
    int64_t station;
    const char* region;
};

constexpr market_hub kMarketHubs[] = {
    {"Amarr", 60008494, "10000043"}, {"Jita", 60003760, "10000002"}, {"Dodixie", 60011866, "10000032"},
    {"Rens", 60004588, "10000030"},  {"Hek", 60005686, "10000042"},
};

// The longest range in jumps that a buy order may have.
constexpr int kLongestJumpRange = 40;

const market_hub* FindMarketHub(const CString& hub) {
    for (const market_hub& entry : kMarketHubs)
        if (SameTextNoCase(hub, entry.name)) return &entry;
    return nullptr;
}

// Each book is a download of its own: a failed one holds only itself.
CString BookDownload(int64_t station, int32_t typeId, int sell) { return "Market " + BookKey(station, typeId, sell); }

// The jumps of a range "1" to "40"; 0 for any other text.
int JumpRange(const CString& range) {
    if (range.IsEmpty() || range.GetLength() > 2) return 0;
    char* end = nullptr;
    const long jumps = std::strtol(range, &end, 10);
    if (*end != '\0' || range[0] == '+' || range[0] == '-') return 0;
    return jumps >= 1 && jumps <= kLongestJumpRange ? static_cast<int>(jumps) : 0;
}

// Whether a buy order of the hub's region buys what is sold at the hub's station: it stands there, or
// its range reaches the station ("solarsystem": anywhere in the station's system; "region": anywhere
// in the region; "1" to "40": from a system within that many stargate jumps). An order without a
// range, or with "station", buys only where it stands.
bool ReachesStation(const cJSON* order, int64_t station) {
    if (JsonInt64(order, "location_id") == station) return true;
    const CString range = JsonText(order, "range");
    if (SameTextNoCase(range, "region")) return true;
    const int jumps = HubJumps(station, static_cast<uint32_t>(JsonInt64(order, "system_id")));
    if (jumps < 0) return false;
    if (SameTextNoCase(range, "solarsystem")) return jumps == 0;
    const int reach = JumpRange(range);
    return reach > 0 && jumps <= reach;
}

// The fewest units a buy order takes in one trade; 1 when it names none.
uint32_t MinimumVolume(const cJSON* order) {
    const int32_t minimum = JsonInt(order, "min_volume");
    return minimum > 1 ? static_cast<uint32_t>(minimum) : 1;
}
}  // namespace

double GetMarketPrice(const CString& hub, const CString& item, int sell, int quantity, answer_state* answer) {
    const market_hub* market = FindMarketHub(hub);
    if (!market)
        NoteAnswer(answer, kUnknownArgument,
                   SameTextNoCase(hub, "other") ? CString("\"other\" is no hub of the market")
                                                : "no hub is named \"" + hub + "\"");
    const item_entry* record = FindItemByName(item);
    if (!record) NoteAnswer(answer, kUnknownArgument, NoItemNamed(item));
    if (!record || record->type_id == 0 || !market) return 0.0;
    // A negative count has no price. Taken as an unsigned count it would be priced as four billion
    // units, which the deepest books at a hub can cover.
    if (quantity < 0) {
        CString why;
        why.Format("the quantity %d is below 0", quantity);
        NoteAnswer(answer, kUnknownArgument, why);
        return 0.0;
    }
    const int64_t station = market->station;
    const int32_t typeId = static_cast<int32_t>(record->type_id);

    if (!IsMarketFresh(station, typeId, sell)) {
        CEsiDownloadDlg dialog;
        // The title shows item and hub as the caller typed them, "Market Tritanium (jita)", in the
        // code page that the window shows.
        dialog.m_strTitle.Format("Market %s (%s)", static_cast<LPCSTR>(HostTextFromUtf8(item)),
                                 static_cast<LPCSTR>(HostTextFromUtf8(hub)));
        dialog.m_nMode = 1;
        dialog.m_pfnWorkerArgs = &DownloadMarketOrders;
        dialog.m_nArg = station;
        dialog.m_strArg = market->region;
        dialog.m_nArg1 = typeId;
        dialog.m_nArg2 = sell;
        dialog.m_pSession = &g_OAuth;
        // An old book that a hold keeps from being downloaded again is not priced as current.
        if (!RunDownloadDialog(dialog, BookDownload(station, typeId, sell), answer))
            RemoveMarketOrders(station, typeId, sell);
    }
    double cost = 0.0;
    if (!CoverQuantity(station, typeId, sell, static_cast<uint32_t>(quantity), &cost)) {
        CString why;
        why.Format(sell ? "the sell orders at the hub offer fewer than %d units"
                        : "the buy orders that reach the hub take fewer than %d units",
                   quantity);
        NoteAnswer(answer, kOrdersTooFew, why);
    }
    return cost;
}

void DownloadMarketOrders(int64_t station, CString* regionId, int typeId, int sell, OAuth2* oauth) {
    int pageCount = 1;
    int page = 0;
    const char* side = sell ? "sell" : "buy";
    RemoveMarketOrders(station, typeId, sell);
    JsonDocument document;
    do {
        ++page;
        CString path;
        path.Format("markets/%s/orders?order_type=%s&page=%d&type_id=%d",
                    static_cast<LPCSTR>(*regionId), side, page, typeId);
        int status = 0;
        const CString answer = oauth->EsiRequest("GET", path, "", &pageCount, FALSE, &status);
        if (!ParseSuccessfulAnswer(document, answer, status)) {
            // Part of a book would price from the wrong orders and count as fresh: keep none, so
            // the query answers 0.0 and a query downloads again once the hold is over.
            RemoveMarketOrders(station, typeId, sell);
            HoldDownload(BookDownload(station, typeId, sell));
            return;
        }
        if (JsonArraySize(document.root) == 0) break;
        for (const cJSON* order : JsonChildren(document.root)) {
            const double price = JsonDouble(order, "price");
            const uint32_t volume = static_cast<uint32_t>(JsonInt(order, "volume_remain"));
            // A sell order is bought from only where it stands; a sale at the station also fills the
            // buy orders whose range reaches it.
            if (sell) {
                if (JsonInt64(order, "location_id") == station) AddMarketOrder(station, typeId, sell, volume, price);
            } else if (ReachesStation(order, station)) {
                AddMarketOrder(station, typeId, sell, volume, price, MinimumVolume(order));
            }
        }
    } while (page < pageCount);
    EndDownloadHold(BookDownload(station, typeId, sell));
}
