// The web API's records with every required member, and the small JSON object they are written with.
#include "tests/fakes/esi_records.h"

#include <atomic>
#include <cstdio>

namespace fakes {

// Looks for the first member with this name and replaces its value in place, so the member keeps
// its position. Only when no member has the name is one appended. For example, SetNumber("a",1)
// then SetNumber("a",2) gives {"a":2}, not two members.
JsonObject& JsonObject::SetJson(const std::string& name, const std::string& json) {
    for (auto& member : m_members) {
        if (member.first == name) {
            member.second = json;
            return *this;
        }
    }
    // No member of that name exists, so the new one goes at the end, after every member set so
    // far.
    return AddJson(name, json);
}

JsonObject& JsonObject::AddJson(const std::string& name, const std::string& json) {
    m_members.emplace_back(name, json);
    return *this;
}

JsonObject& JsonObject::SetNumber(const std::string& name, long long value) {
    return SetJson(name, std::to_string(value));
}

JsonObject& JsonObject::SetDecimal(const std::string& name, double value) {
    char text[64];
    // %.15g prints at most 15 significant digits and drops trailing zeros, so 2.5 is written as
    // 2.5, 118250.0 as 118250, and 0.34 as 0.34.
    std::snprintf(text, sizeof(text), "%.15g", value);
    return SetJson(name, text);
}

JsonObject& JsonObject::SetFlag(const std::string& name, bool value) { return SetJson(name, value ? "true" : "false"); }

// The text is quoted and escaped here, unlike SetJson, which stores its argument as raw JSON.
JsonObject& JsonObject::SetText(const std::string& name, const std::string& value) {
    return SetJson(name, JsonQuoted(value));
}

// Only the first member with the name is erased; later duplicates added with AddJson stay. A
// missing name leaves the object unchanged.
JsonObject& JsonObject::Remove(const std::string& name) {
    for (auto member = m_members.begin(); member != m_members.end(); ++member) {
        if (member->first == name) {
            m_members.erase(member);
            break;
        }
    }
    return *this;
}

// Renames only the first match, keeping its value and position. If newName already exists, the
// object then holds two members of that name.
JsonObject& JsonObject::Rename(const std::string& name, const std::string& newName) {
    for (auto& member : m_members) {
        if (member.first == name) {
            member.first = newName;
            break;
        }
    }
    return *this;
}

// Names are quoted, while values are copied as the JSON text they were stored as. An empty object
// gives "{}".
std::string JsonObject::Json() const {
    std::string text = "{";
    for (size_t i = 0; i < m_members.size(); ++i)
        text += (i ? "," : "") + JsonQuoted(m_members[i].first) + ":" + m_members[i].second;
    return text + "}";
}

// Each element must already be JSON text, such as a JsonObject converted to a string, because it
// is joined without quoting. An empty list gives "[]".
std::string JsonArray(const std::vector<std::string>& elements) {
    std::string text = "[";
    for (size_t i = 0; i < elements.size(); ++i) text += (i ? "," : "") + elements[i];
    return text + "]";
}

std::string JsonQuoted(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        // Only the quote and the backslash get a leading backslash; every other character is
        // copied as it is. For example, a"b becomes "a\"b".
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

namespace esi {

// The fake web API compares the X-Compatibility-Date header to this text exactly.
const char kCompatibilityDate[] = "2026-08-18";

namespace {

// Ids of the kinds that no test reads, each counting up from a value of the size the service uses now.
long long NextId(std::atomic<long long>& counter) { return counter++; }
// These counters are shared by every record built in the process. NextId's post-increment means
// the first record gets the starting value itself and the next one gets that value plus one.
// Because the counters are atomic, records built on different threads never share an id.
std::atomic<long long> g_itemIds{1043000000001LL};
std::atomic<long long> g_orderIds{6900000001LL};
std::atomic<long long> g_transactionIds{5900000000001LL};
std::atomic<long long> g_journalIds{22000000001LL};
std::atomic<long long> g_jobIds{540000001LL};

// Ties a station or structure to its system and region, so that order records can name a
// consistent system or region.
struct Place {
    long long location;
    long long system;
    long long region;
};
// The trade hubs' stations and the structure in Perimeter next to Jita, with their systems and regions.
constexpr Place kPlaces[] = {
    {60003760, 30000142, 10000002},       // Jita
    {60008494, 30002187, 10000043},       // Amarr
    {60011866, 30002659, 10000032},       // Dodixie
    {60004588, 30002510, 10000030},       // Rens
    {60005686, 30002053, 10000042},       // Hek
    {1022734985679LL, 30000144, 10000002},  // Perimeter
};

// Where a location lies; any other one is taken to lie in Jita's system.
Place PlaceOf(long long location) {
    // Linear search over the short table above, matching on the location id only.
    for (const Place& place : kPlaces)
        if (place.location == location) return place;
    // An unknown location, such as a container's item id, keeps its own id but gets Jita's system
    // and The Forge's region.
    return Place{location, kJitaSystem, kTheForge};
}

// Every order record carries this same issue time.
const char kIssued[] = "2026-08-17T08:15:00Z";

}  // namespace

// The JsonObject turns into its JSON text through its string conversion.
std::string ErrorBody(const std::string& error) { return JsonObject().SetText("error", error); }

std::string ErrorBody2026(int status, const std::string& error, const std::string& details) {
    // details is stored as raw JSON, so callers pass a JSON value such as the default "[]", not
    // plain text.
    return JsonObject().SetText("error", error).SetNumber("status", status).SetJson("details", details);
}

JsonObject CharacterRecord(long long corporationId, const std::string& name) {
    return JsonObject()
        .SetNumber("achievement_score", 1250)
        .SetNumber("alliance_id", 99000001)
        .SetText("birthday", "2012-03-14T18:22:05Z")
        .SetNumber("bloodline_id", 1)
        .SetNumber("corporation_id", corporationId)
        .SetText("description", "")
        .SetText("gender", "female")
        .SetText("name", name)
        .SetNumber("race_id", 1)
        .SetDecimal("security_status", 2.5);
}

// location_type follows the flag alone. "Hangar" gives "station", and any other flag gives "item".
// item_id comes from the shared item counter, so two calls never repeat an id.
JsonObject AssetRecord(int typeId, long long quantity, long long locationId, const std::string& flag) {
    return JsonObject()
        .SetFlag("is_singleton", false)
        .SetNumber("item_id", NextId(g_itemIds))
        .SetText("location_flag", flag)
        .SetNumber("location_id", locationId)
        .SetText("location_type", flag == "Hangar" ? "station" : "item")
        .SetNumber("quantity", quantity)
        .SetNumber("type_id", typeId);
}

JsonObject AssetNameRecord(long long itemId, const std::string& name) {
    return JsonObject().SetNumber("item_id", itemId).SetText("name", name);
}

// The members are set in alphabetical order. system_id comes from PlaceOf, and volume_total is
// always 1000 above what remains; for example, volumeRemain 500 gives volume_total 1500.
JsonObject MarketOrderRecord(long long locationId, long long volumeRemain, double price, bool buy, int typeId) {
    return JsonObject()
        .SetNumber("duration", 90)
        .SetFlag("is_buy_order", buy)
        .SetText("issued", kIssued)
        .SetNumber("location_id", locationId)
        .SetNumber("min_volume", 1)
        .SetNumber("order_id", NextId(g_orderIds))
        .SetDecimal("price", price)
        .SetText("range", buy ? "region" : "station")
        .SetNumber("system_id", PlaceOf(locationId).system)
        .SetNumber("type_id", typeId)
        .SetNumber("volume_remain", volumeRemain)
        .SetNumber("volume_total", volumeRemain + 1000);
}

JsonObject CharacterOrderRecord(int typeId, bool buy, long long volumeRemain, long long locationId) {
    JsonObject order;
    order.SetNumber("duration", 90);
    // The buy-only members are set between the shared ones so that the alphabetical order holds.
    // escrow is the fixed price 5.5 times the remaining volume; for example, 200 gives 1100.
    if (buy) order.SetDecimal("escrow", 5.5 * double(volumeRemain));
    if (buy) order.SetFlag("is_buy_order", true);
    order.SetFlag("is_corporation", false).SetText("issued", kIssued).SetNumber("location_id", locationId);
    if (buy) order.SetNumber("min_volume", 1);
    return order.SetNumber("order_id", NextId(g_orderIds))
        .SetDecimal("price", 5.5)
        .SetText("range", buy ? "region" : "station")
        .SetNumber("region_id", PlaceOf(locationId).region)
        .SetNumber("type_id", typeId)
        .SetNumber("volume_remain", volumeRemain)
        .SetNumber("volume_total", volumeRemain + 1000);
}

JsonObject SkillRecord(int skillId, int level) {
    // Skill points of a rank 1 skill at that level.
    static const long long kPoints[] = {0, 250, 1415, 8000, 45255, 256000};
    return JsonObject()
        .SetNumber("active_skill_level", level)
        .SetNumber("skill_id", skillId)
        .SetNumber("skillpoints_in_skill", kPoints[level >= 0 && level <= 5 ? level : 0])
        .SetNumber("trained_skill_level", level);
}

JsonObject SkillsAnswer(const std::vector<std::string>& skills) {
    // Each element of skills must be JSON text, such as a SkillRecord's string. total_sp is fixed
    // and is not summed from the elements.
    return JsonObject()
        .SetJson("skills", JsonArray(skills))
        .SetNumber("total_sp", 5000000)
        .SetNumber("unallocated_sp", 0);
}

JsonObject TransactionRecord(int typeId, bool buy, long long quantity, long long locationId, const std::string& date) {
    // journal_ref_id and transaction_id come from two separate counters, so they do not follow
    // each other.
    return JsonObject()
        .SetNumber("client_id", 2112000001)
        .SetText("date", date)
        .SetFlag("is_buy", buy)
        .SetFlag("is_personal", true)
        .SetNumber("journal_ref_id", NextId(g_journalIds))
        .SetNumber("location_id", locationId)
        .SetNumber("quantity", quantity)
        .SetNumber("transaction_id", NextId(g_transactionIds))
        .SetNumber("type_id", typeId)
        .SetDecimal("unit_price", 4.25);
}

JsonObject IndustryJobRecord(IndustryActivity activity, int blueprintTypeId, int productTypeId, long long runs,
                             const std::string& status) {
    JsonObject job;
    job.SetNumber("activity_id", activity)
        .SetNumber("blueprint_id", NextId(g_itemIds))
        .SetNumber("blueprint_location_id", kJitaStation)
        .SetNumber("blueprint_type_id", blueprintTypeId)
        .SetDecimal("cost", 118250.0)
        .SetNumber("duration", 3600)
        .SetText("end_date", "2026-08-18T10:00:00Z")
        .SetNumber("facility_id", kJitaStation)
        .SetNumber("installer_id", kCharacter)
        .SetNumber("job_id", NextId(g_jobIds))
        .SetNumber("licensed_runs", runs)
        .SetNumber("output_location_id", kJitaStation);
    // Only invention jobs carry a probability member.
    if (activity == kInvention) job.SetDecimal("probability", 0.34);
    // 0 means no product, so the member is left out entirely.
    if (productTypeId != 0) job.SetNumber("product_type_id", productTypeId);
    job.SetNumber("runs", runs)
        .SetText("start_date", "2026-08-18T09:00:00Z")
        .SetNumber("station_id", kJitaStation)
        .SetText("status", status);
    // The completion members are appended after status, so for a delivered job they come at the
    // end rather than in alphabetical order.
    if (status == "delivered") {
        job.SetNumber("completed_character_id", kCharacter)
            .SetText("completed_date", "2026-08-18T10:05:00Z")
            .SetNumber("successful_runs", runs);
    }
    // Only a paused job gets a pause_date.
    if (status == "paused") job.SetText("pause_date", "2026-08-18T09:30:00Z");
    return job;
}

}  // namespace esi
}  // namespace fakes
