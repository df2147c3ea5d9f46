// Records of the game's web API as its schema of the API date 2026-08-18 describes them, for the fakes'
// answers: every required member present, with the service's own kinds of values (enums as the
// service spells them, station ids 6000xxxx, systems 3000xxxx, regions 1000xxxx, item ids near 10^12,
// type ids of real items). A test gives the few values it cares about; the others are plausible.
// Ids that no test looks at (item, order, transaction and job ids) count up from realistic values.
//
// A record is a JsonObject, which a test may still change: an off-schema member for the JSON reading
// rules, or a member the library does not know.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace fakes {

// One JSON object whose members keep their order; each value is held as JSON text.
class JsonObject {
public:
    // Set* replace the first member of that name, or append one.
    JsonObject& SetNumber(const std::string& name, long long value);
    JsonObject& SetDecimal(const std::string& name, double value);
    JsonObject& SetFlag(const std::string& name, bool value);
    JsonObject& SetText(const std::string& name, const std::string& value);
    JsonObject& SetJson(const std::string& name, const std::string& json);
    // Appends a member even when one of that name exists.
    JsonObject& AddJson(const std::string& name, const std::string& json);
    JsonObject& Remove(const std::string& name);
    JsonObject& Rename(const std::string& name, const std::string& newName);

    std::string Json() const;
    operator std::string() const { return Json(); }

private:
    std::vector<std::pair<std::string, std::string>> m_members;
};

std::string JsonArray(const std::vector<std::string>& elements);
std::string JsonQuoted(const std::string& text);

namespace esi {

// The API date whose answers these records follow; the fake web API answers only requests that name it.
extern const char kCompatibilityDate[];

// The characters' and stations' ids the records default to.
constexpr long long kCharacter = 90000001;
constexpr long long kCorporation = 98000001;
constexpr long long kJitaStation = 60003760;  // Jita IV - Moon 4 - Caldari Navy Assembly Plant
constexpr long long kJitaSystem = 30000142;
constexpr long long kTheForge = 10000002;

// The error answers: the older body {"error": ...} and the 2026 one, which adds the status and the
// details (any JSON value; an empty list when not given).
std::string ErrorBody(const std::string& error);
std::string ErrorBody2026(int status, const std::string& error, const std::string& details = "[]");

// GET characters/{id}: the character's public record.
JsonObject CharacterRecord(long long corporationId, const std::string& name = "Fake Pilot");

// One element of GET characters/{id}/assets or corporations/{id}/assets. The location is the item id of
// a container ("Unlocked", "Locked", "ExpeditionHold", ...: location_type "item") or, for "Hangar", a
// station (location_type "station").
JsonObject AssetRecord(int typeId, long long quantity, long long locationId, const std::string& flag = "Unlocked");
// One element of the answer of POST characters/{id}/assets/names.
JsonObject AssetNameRecord(long long itemId, const std::string& name);

// One element of GET markets/{region}/orders: an order of the region's station or structure
// `locationId` (the system is the station's, for the trade hubs and for Perimeter's structures). A buy
// order has the range "region" and a minimum volume of 1, as most have.
JsonObject MarketOrderRecord(long long locationId, long long volumeRemain, double price, bool buy = false,
                             int typeId = 34);

// One element of GET characters/{id}/orders: a sell order has no is_buy_order member at all; a buy
// order has it true, with its escrow and minimum volume.
JsonObject CharacterOrderRecord(int typeId, bool buy, long long volumeRemain, long long locationId);

// One element of the "skills" list of GET characters/{id}/skills, trained and active at `level`, and
// the whole answer around such elements.
JsonObject SkillRecord(int skillId, int level);
JsonObject SkillsAnswer(const std::vector<std::string>& skills);

// One element of GET characters/{id}/wallet/transactions; `date` as the service writes it
// ("2026-08-18T10:00:00Z").
JsonObject TransactionRecord(int typeId, bool buy, long long quantity, long long locationId, const std::string& date);

// The activities of industry jobs.
enum IndustryActivity {
    kManufacturing = 1,
    kResearchTime = 3,
    kResearchMaterial = 4,
    kCopying = 5,
    kInvention = 8,
    kReaction = 11
};
// One element of GET characters/{id}/industry/jobs, installed by the character at Jita 4-4: `runs`
// runs of the blueprint `blueprintTypeId` for the activity, making `productTypeId` (0: no product
// member, as for research). `status`: active, cancelled, delivered, paused, ready or reverted.
JsonObject IndustryJobRecord(IndustryActivity activity, int blueprintTypeId, int productTypeId, long long runs,
                             const std::string& status = "active");

}  // namespace esi
}  // namespace fakes
