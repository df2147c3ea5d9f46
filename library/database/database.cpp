// Lookups in the built-in game tables: items by name or id, bills and inventions by product, jumps
// by hub and system.
#include "library/database/database.h"

#include <cstring>
#include <string>

#include "library/text_compare.h"

// Compares rather than subtracting, since the difference of two uint32_t values would wrap and
// give the wrong sign.
int CompareTypeId(const void* key, const void* record) {
    const uint32_t a = *static_cast<const uint32_t*>(key);
    const uint32_t b = *static_cast<const uint32_t*>(record);
    return a < b ? -1 : (a > b ? 1 : 0);
}

int CompareItemName(const void* key, const void* record) {
    return CompareTextNoCase(static_cast<const char*>(key), static_cast<const item_entry*>(record)->name);
}

// The probe is always the record with `before` records ahead of it, so the walk depends only on
// the count and not on the data. For records 10, 20, 30, 40 and key 30: n=4 probes index 1 (20),
// the key is larger, so the search keeps indexes 2 and 3 with n=2; n=2 probes index 2 (30) and
// returns it.
const void* SearchTable(const void* key, const void* base, std::size_t count, std::size_t size,
                        int (*compare)(const void* key, const void* record)) {
    const char* first = static_cast<const char*>(base);
    std::size_t n = count;
    while (n >= 2) {
        const std::size_t half = n / 2;
        const std::size_t before = (n & 1) ? half : half - 1;  // records ahead of the probe
        const char* probe = first + before * size;
        const int order = compare(key, probe);
        if (order == 0) return probe;
        if (order < 0) {
            n = before;
        } else {
            first = probe + size;
            n = half;  // n - before - 1 for either parity
        }
    }
    // The loop stops at one record or none; a single record still needs its own comparison, and an
    // empty table or an emptied range gives null.
    if (n == 1 && compare(key, first) == 0) return first;
    return nullptr;
}

const item_entry* FindItemByName(const char* name) {
    if (!name) return nullptr;
    return static_cast<const item_entry*>(
        SearchTable(name, g_ItemsByName, g_ItemCount, sizeof(item_entry), CompareItemName));
}

const item_entry* FindItemById(uint32_t typeId) {
    return static_cast<const item_entry*>(
        SearchTable(&typeId, g_ItemsById, g_ItemCount, sizeof(item_entry), CompareTypeId));
}

const blueprint_entry* FindBlueprint(uint32_t productId) {
    return static_cast<const blueprint_entry*>(
        SearchTable(&productId, g_BlueprintTable, g_BlueprintCount, sizeof(blueprint_entry), CompareTypeId));
}

// The search may land on any of the product's records, so this walks back to the first of them and
// then forward. It relies on the table's product_id order. Only a strictly greater runs count
// replaces the current pick, so ties keep the earliest record.
const invention_entry* FindInvention(uint32_t productId) {
    const invention_entry* found = static_cast<const invention_entry*>(
        SearchTable(&productId, g_InventionTable, g_InventionCount, sizeof(invention_entry), CompareTypeId));
    if (!found) return nullptr;
    // The product's records stand together around the one the search met.
    const invention_entry* first = found;
    while (first > g_InventionTable && (first - 1)->product_id == productId) --first;
    const invention_entry* end = g_InventionTable + g_InventionCount;
    const invention_entry* most = first;
    for (const invention_entry* record = first + 1; record < end && record->product_id == productId; ++record)
        if (record->runs > most->runs) most = record;
    return most;
}

const item_entry* FindProductByName(const char* name) {
    const item_entry* item = FindItemByName(name);
    if (item || !name) return item;
    // Only a name strictly longer than the ending is cut, so " Blueprint" alone is never looked up
    // as an empty name. The first ending that matches decides the result.
    for (const char* ending : {" Blueprint", " Reaction Formula"}) {
        const std::size_t length = std::strlen(name), endingLength = std::strlen(ending);
        if (length <= endingLength || !SameTextNoCase(name + length - endingLength, ending)) continue;
        return FindItemByName(std::string(name, length - endingLength).c_str());
    }
    return nullptr;
}

namespace {

struct HubSystem {
    int64_t station;
    uint32_t system;
};

// Orders by station and then by system, as g_HubJumps is sorted, so SearchTable can walk the table
// with this key.
int CompareHubSystem(const void* key, const void* record) {
    const HubSystem& a = *static_cast<const HubSystem*>(key);
    const hub_jump_entry& b = *static_cast<const hub_jump_entry*>(record);
    if (a.station != b.station_id) return a.station < b.station_id ? -1 : 1;
    return a.system < b.system_id ? -1 : (a.system > b.system_id ? 1 : 0);
}

}  // namespace

// -1 also covers a hub station that has no entry for this system.
int HubJumps(int64_t hubStation, uint32_t systemId) {
    const HubSystem key{hubStation, systemId};
    const auto* found = static_cast<const hub_jump_entry*>(
        SearchTable(&key, g_HubJumps, g_HubJumpCount, sizeof(hub_jump_entry), CompareHubSystem));
    return found ? static_cast<int>(found->jumps) : -1;
}
