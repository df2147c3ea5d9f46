// Today's CSV files turned back into JSON Lines records the way the publisher lays them out.
#include "tests/database/official_layout.h"

#include <cjson/cJSON.h>

#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "csv.h"

namespace dbtest {
namespace {

using dbgen::CsvTable;
using Json = std::unique_ptr<cJSON, void (*)(cJSON*)>;

// Types whose names start with "Datacore - " get this group, the same id that the small extract
// gives its datacores; every other type gets group 0.
constexpr int kDatacoresGroup = 333;

// The tree is freed with `cJSON_Delete` when the owning `Json` goes out of scope.
Json Object() { return Json(cJSON_CreateObject(), cJSON_Delete); }

// It returns a bare object with only the English name; the caller hands it to
// `cJSON_AddItemToObject`, and the parent then frees it.
cJSON* Named(const std::string& english) {
    cJSON* name = cJSON_CreateObject();
    cJSON_AddStringToObject(name, "en", english.c_str());
    return name;
}

// cJSON keeps every number as a double; `std::stod` throws on text that is not a number.
double Number(const std::string& text) { return std::stod(text); }

class JsonLinesFile {
public:
    // The binary mode writes each "\n" as a bare line feed on every platform.
    explicit JsonLinesFile(const std::string& path) : out_(path, std::ios::binary) {
        if (!out_) throw std::runtime_error(path + ": cannot create");
    }
    void Add(const Json& record) {
        // Members print in the order they were added, with no spaces, so each writer's order of
        // Add calls fixes the record's key order.
        char* text = cJSON_PrintUnformatted(record.get());
        out_ << text << "\n";
        cJSON_free(text);
    }

private:
    std::ofstream out_;
};

// The records of a CSV file under its header line.
std::vector<dbgen::CsvRow> Rows(const std::string& folder, const char* name) {
    // The header line is not among the returned rows.
    return CsvTable::Load(folder + "/" + name).Rows();
}

// The columns of invTypes.csv are typeID, typeName, volume and published, and the members are
// added in name order, as the publisher writes them.
void WriteTypes(const std::string& in, const std::string& out) {
    JsonLinesFile types(out + "/types.jsonl");
    for (const auto& row : Rows(in, "invTypes.csv")) {
        Json type = Object();
        cJSON_AddNumberToObject(type.get(), "_key", Number(row[0]));
        // `rfind` from position 0 checks only for the prefix.
        cJSON_AddNumberToObject(type.get(), "groupID", row[1].rfind("Datacore - ", 0) == 0 ? kDatacoresGroup : 0);
        cJSON_AddItemToObject(type.get(), "name", Named(row[1]));
        cJSON_AddBoolToObject(type.get(), "published", row[3] == "1");
        // A volume of 0.0 leaves the member out, as the publisher does; the importer reads a
        // missing volume back as 0.0, as type 21790 shows in the import test.
        if (Number(row[2]) != 0.0) cJSON_AddNumberToObject(type.get(), "volume", Number(row[2]));
        types.Add(type);
    }
    // The columns of blueprintTypes.csv are typeID, typeName and published; these records have no
    // volume member.
    for (const auto& row : Rows(in, "blueprintTypes.csv")) {
        if (row[1].empty()) continue;  // no type record
        Json type = Object();
        cJSON_AddNumberToObject(type.get(), "_key", Number(row[0]));
        cJSON_AddNumberToObject(type.get(), "groupID", 0);
        cJSON_AddItemToObject(type.get(), "name", Named(row[1]));
        cJSON_AddBoolToObject(type.get(), "published", row[2] == "1");
        types.Add(type);
    }
    // The groups file holds a single record, the datacore group, with no category or published
    // member.
    JsonLinesFile groups(out + "/groups.jsonl");
    Json group = Object();
    cJSON_AddNumberToObject(group.get(), "_key", kDatacoresGroup);
    cJSON_AddItemToObject(group.get(), "name", Named("Datacores"));
    groups.Add(group);
}

// An activity's list member ("materials", "products", "skills"), made on first use.
cJSON* ListOf(cJSON* blueprint, const std::string& activityId, const char* list) {
    // Activity 8 is invention and 1 is manufacturing; every other id, 11 in the data, is taken as
    // reaction.
    const char* activity = activityId == "8" ? "invention" : activityId == "1" ? "manufacturing" : "reaction";
    // The `activities` member exists already, because the blueprint lambda makes it with each
    // record.
    cJSON* activities = cJSON_GetObjectItem(blueprint, "activities");
    cJSON* entry = cJSON_GetObjectItem(activities, activity);
    // An activity and its list are made the first time a row needs them, so members appear in that
    // order and list items keep the row order of the CSV file.
    if (!entry) entry = cJSON_AddObjectToObject(activities, activity);
    cJSON* items = cJSON_GetObjectItem(entry, list);
    return items ? items : cJSON_AddArrayToObject(entry, list);
}

// It builds an object of two numbers, such as {"typeID": 34, "quantity": 100}.
cJSON* Pair(const char* idName, const std::string& id, const char* valueName, const std::string& value) {
    cJSON* item = cJSON_CreateObject();
    cJSON_AddNumberToObject(item, idName, Number(id));
    cJSON_AddNumberToObject(item, valueName, Number(value));
    return item;
}

void WriteBlueprints(const std::string& in, const std::string& out) {
    // The key is the numeric id, so records come out in number order; string keys would put
    // "28711" before "688".
    std::map<double, Json> blueprints;
    // A record is made on first reference with _key, activities and blueprintTypeID, and rows
    // after that add to it.
    auto blueprint = [&](const std::string& id) {
        auto found = blueprints.find(Number(id));
        if (found == blueprints.end()) {
            Json record = Object();
            cJSON_AddNumberToObject(record.get(), "_key", Number(id));
            cJSON_AddObjectToObject(record.get(), "activities");
            cJSON_AddNumberToObject(record.get(), "blueprintTypeID", Number(id));
            found = blueprints.emplace(Number(id), std::move(record)).first;
        }
        return found->second.get();
    };
    // Rows are keyed by the text of blueprint and product, for example ("688", "28711") → "0.22".
    std::map<std::pair<std::string, std::string>, std::string> chances;  // (blueprint, product)
    for (const auto& row : Rows(in, "industryActivityProbabilities.csv")) chances[{row[0], row[2]}] = row[3];
    for (const auto& row : Rows(in, "industryActivityProducts.csv")) {
        cJSON* product = Pair("typeID", row[2], "quantity", row[3]);
        const auto chance = chances.find({row[0], row[2]});
        // Only invention products get a probability; any other activity ignores the table.
        if (row[1] == "8" && chance != chances.end())
            cJSON_AddNumberToObject(product, "probability", Number(chance->second));
        cJSON_AddItemToArray(ListOf(blueprint(row[0]), row[1], "products"), product);
    }
    for (const auto& row : Rows(in, "industryActivityMaterials.csv"))
        cJSON_AddItemToArray(ListOf(blueprint(row[0]), row[1], "materials"), Pair("typeID", row[2], "quantity", row[3]));
    for (const auto& row : Rows(in, "industryActivitySkills.csv"))
        cJSON_AddItemToArray(ListOf(blueprint(row[0]), row[1], "skills"), Pair("typeID", row[2], "level", row[3]));
    // The file is written only after all three CSV files have been merged into the records.
    JsonLinesFile file(out + "/blueprints.jsonl");
    for (const auto& entry : blueprints) file.Add(entry.second);
}

void WriteDecryptors(const std::string& in, const std::string& out) {
    JsonLinesFile dogma(out + "/typeDogma.jsonl");
    // These ids pair in order with columns 2 to 5 of decryptors.csv: 1112 gets the probability
    // multiplier, 1113 the ME modifier, 1114 the TE modifier and 1124 the max-run modifier.
    const int attributes[] = {1112, 1113, 1114, 1124};
    for (const auto& row : Rows(in, "decryptors.csv")) {
        Json record = Object();
        cJSON_AddNumberToObject(record.get(), "_key", Number(row[0]));
        cJSON* list = cJSON_AddArrayToObject(record.get(), "dogmaAttributes");
        for (int k = 0; k < 4; ++k)
            cJSON_AddItemToArray(list, Pair("attributeID", std::to_string(attributes[k]), "value", row[2 + k]));
        dogma.Add(record);
    }
}

void WriteMap(const std::string& in, const std::string& out) {
    JsonLinesFile systems(out + "/mapSolarSystems.jsonl");
    // The columns are solarSystemID, regionID and solarSystemName; no constellation or security
    // status is written.
    for (const auto& row : Rows(in, "mapSolarSystems.csv")) {
        Json system = Object();
        cJSON_AddNumberToObject(system.get(), "_key", Number(row[0]));
        cJSON_AddItemToObject(system.get(), "name", Named(row[2]));
        cJSON_AddNumberToObject(system.get(), "regionID", Number(row[1]));
        systems.Add(system);
    }
    // One gate a link; each names the gate it leads to, the one of the link back.
    const auto links = Rows(in, "mapSolarSystemJumps.csv");
    std::map<std::pair<std::string, std::string>, double> gateOf;
    // Each jump row gets gate id 50000000 plus its row index, so the ids are distinct and follow
    // the CSV order.
    for (std::size_t i = 0; i < links.size(); ++i) gateOf[{links[i][0], links[i][1]}] = 50000000.0 + i;
    JsonLinesFile gates(out + "/mapStargates.jsonl");
    for (const auto& link : links) {
        Json gate = Object();
        cJSON_AddNumberToObject(gate.get(), "_key", gateOf[{link[0], link[1]}]);
        cJSON* destination = cJSON_AddObjectToObject(gate.get(), "destination");
        cJSON_AddNumberToObject(destination, "solarSystemID", Number(link[1]));
        // The destination gate is the id of the reverse row, so the two gates of a link name each
        // other.
        cJSON_AddNumberToObject(destination, "stargateID", gateOf[{link[1], link[0]}]);
        cJSON_AddNumberToObject(gate.get(), "solarSystemID", Number(link[0]));
        gates.Add(gate);
    }
    JsonLinesFile stations(out + "/npcStations.jsonl");
    // Only the hub stations become station records, with key and system alone.
    for (const auto& row : Rows(in, "hubStations.csv")) {
        Json station = Object();
        cJSON_AddNumberToObject(station.get(), "_key", Number(row[0]));
        cJSON_AddNumberToObject(station.get(), "solarSystemID", Number(row[1]));
        stations.Add(station);
    }
}

}  // namespace

// The _sde record is written first, and then each writer reads its CSV files from `csvFolder`.
void WriteOfficialLayout(const std::string& csvFolder, const std::string& jsonlFolder, uint32_t build,
                         const std::string& releaseDate) {
    JsonLinesFile sde(jsonlFolder + "/_sde.jsonl");
    Json record = Object();
    cJSON_AddStringToObject(record.get(), "_key", "sde");
    cJSON_AddNumberToObject(record.get(), "buildNumber", build);
    // SOURCES.md names only the day, so the time of day is always the same fixed text.
    cJSON_AddStringToObject(record.get(), "releaseDate", (releaseDate + "T11:00:00Z").c_str());
    sde.Add(record);
    WriteTypes(csvFolder, jsonlFolder);
    WriteBlueprints(csvFolder, jsonlFolder);
    WriteDecryptors(csvFolder, jsonlFolder);
    WriteMap(csvFolder, jsonlFolder);
}

}  // namespace dbtest
