// The publisher's JSON Lines export read into the CSV files of data/sde. Each file's columns, rows
// and their order are those that data/sde/SOURCES.md lays down ("Reading the publisher's export").
#include "sde_import.h"

#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>

#include "csv.h"
#include "jsonl.h"

namespace dbgen {
namespace {

// The fuzzwork conversion wrote a blueprint's activities in the order of their names.
struct Activity {
    const char* name;
    uint32_t id;
};
// Each blueprint's rows come out in this order. The id is what the activityID column holds.
constexpr Activity kActivities[] = {{"invention", 8}, {"manufacturing", 1}, {"reaction", 11}};
constexpr uint32_t kManufacturing = 1;
constexpr uint32_t kInvention = 8;

// The decryptors are the ids from the first through the last inclusive. invTypes.csv always takes
// them, and decryptors.csv walks this range.
constexpr uint32_t kFirstDecryptor = 34201;
constexpr uint32_t kLastDecryptor = 34208;
// A decryptor's dogma attributes in the columns' order: inventionPropabilityMultiplier (so spelt),
// inventionMEModifier, inventionTEModifier, inventionMaxRunModifier.
constexpr uint32_t kDecryptorAttributes[] = {1112, 1113, 1114, 1124};

// Joins with exactly one slash: "exp" with "types.jsonl" gives "exp/types.jsonl", "exp/" is used
// as it is, and an empty folder gives the bare name.
std::string In(const std::string& folder, const std::string& name) {
    return folder.empty() || folder.back() == '/' ? folder + name : folder + "/" + name;
}

std::string Text(uint32_t value) { return std::to_string(value); }

// One blueprint's rows of the four industry files, and the ids that the type rules take from it.
struct BlueprintRows {
    // Each string holds finished CSV lines ending in LF, appended in activity order and then in
    // list order, ready to be concatenated per file.
    std::string products, materials, probabilities, skills;
    std::vector<uint32_t> made;      // activity-1 and -11 products
    std::vector<uint32_t> built;     // activity-1 products alone
    std::vector<uint32_t> invented;  // activity-8 products: blueprints
    std::vector<uint32_t> inputs;    // materials of activities 1, 8 and 11
    std::vector<uint32_t> skillIds;  // activity-8 skills
};

// The key is read first, so a blueprint without a valid _key fails before any row. An absent
// activity or list adds nothing, because Items returns no items for it.
BlueprintRows ReadBlueprint(const JsonRecord& record) {
    BlueprintRows rows;
    const std::string key = Text(record.Unsigned("_key"));
    for (const Activity& activity : kActivities) {
        const std::string path = std::string("activities.") + activity.name;
        // Every row starts with blueprint and activity: blueprint 100 under invention gives
        // "100,8,".
        const std::string lead = key + "," + Text(activity.id) + ",";
        for (const JsonRecord& product : record.Items(path + ".products")) {
            const uint32_t typeId = product.Unsigned("typeID");
            rows.products += lead + Text(typeId) + "," + Text(product.Unsigned("quantity")) + "\n";
            // Invention products are blueprints, not items, so they skip made and built. Only they
            // can get a probability row, and only when the product has a probability.
            if (activity.id == kInvention) {
                rows.invented.push_back(typeId);
                if (product.Has("probability"))
                    rows.probabilities += lead + Text(typeId) + "," + RealText(product.Number("probability")) + "\n";
                continue;
            }
            rows.made.push_back(typeId);
            if (activity.id == kManufacturing) rows.built.push_back(typeId);
        }
        for (const JsonRecord& material : record.Items(path + ".materials")) {
            const uint32_t typeId = material.Unsigned("typeID");
            rows.materials += lead + Text(typeId) + "," + Text(material.Unsigned("quantity")) + "\n";
            rows.inputs.push_back(typeId);
        }
        // Skills are read for invention alone.
        if (activity.id != kInvention) continue;
        for (const JsonRecord& skill : record.Items(path + ".skills")) {
            const uint32_t typeId = skill.Unsigned("typeID");
            rows.skills += lead + Text(typeId) + "," + Text(skill.Unsigned("level")) + "\n";
            rows.skillIds.push_back(typeId);
        }
    }
    return rows;
}

struct TypeRecord {
    std::string name;  // empty when the record has no English name
    bool named = false;
    double volume = 0.0;  // absent in the export when 0
    bool published = false;
    uint32_t groupId = 0;
    std::string where;  // for a message when a rule needs the name it lacks
};

// A type record must have published, groupID and _key. Its English name and volume may be absent,
// and volume then stays 0. A key met twice fails.
std::map<uint32_t, TypeRecord> ReadTypes(const std::string& folder) {
    std::map<uint32_t, TypeRecord> types;
    ReadJsonLines(In(folder, "types.jsonl"), [&](const JsonRecord& record) {
        TypeRecord type;
        type.named = record.Has("name.en");
        if (type.named) type.name = record.Text("name.en");
        if (record.Has("volume")) type.volume = record.Number("volume");
        type.published = record.Flag("published");
        type.groupId = record.Unsigned("groupID");
        // The location is kept because a missing name is an error only when a later rule asks for
        // it through NameOf, after the record is gone.
        type.where = record.Where();
        if (!types.emplace(record.Unsigned("_key"), type).second) record.Fail("the key stands twice");
    });
    return types;
}

const std::string& NameOf(const TypeRecord& type) {
    if (!type.named) throw std::runtime_error(type.where + ": no \"name.en\"");
    return type.name;
}

// Collects every group whose English name is exactly "Datacores". Text requires name.en, so a
// group record without one fails the import.
std::set<uint32_t> DatacoreGroups(const std::string& folder) {
    std::set<uint32_t> groups;
    ReadJsonLines(In(folder, "groups.jsonl"), [&](const JsonRecord& record) {
        if (record.Text("name.en") == "Datacores") groups.insert(record.Unsigned("_key"));
    });
    if (groups.empty()) throw std::runtime_error("groups.jsonl: no group named \"Datacores\"");
    return groups;
}

// The release date's day, "YYYY-MM-DD", from "YYYY-MM-DDThh:mm:ssZ".
std::string DayOf(const JsonRecord& record) {
    const std::string date = record.Text("releaseDate");
    // Checks the shape only: dashes at positions 4 and 7 and digits elsewhere in the first ten
    // characters. The size test comes first, so both indexes are in range, and the rest of the
    // text is dropped.
    bool day = date.size() >= 10 && date[4] == '-' && date[7] == '-';
    for (const std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) day = day && i < date.size() && std::isdigit(static_cast<unsigned char>(date[i]));
    if (!day) record.Fail("\"releaseDate\" is not a date: " + date);
    return date.substr(0, 10);
}

void ReadBuild(const std::string& folder, ImportedSde& out) {
    bool found = false;
    // Records with other keys are ignored. If several have the key "sde", the last one read sets
    // the values.
    ReadJsonLines(In(folder, "_sde.jsonl"), [&](const JsonRecord& record) {
        if (record.Key() != "sde") return;
        out.build = record.Unsigned("buildNumber");
        out.releaseDate = DayOf(record);
        found = true;
    });
    if (!found) throw std::runtime_error("_sde.jsonl: no record with the key \"sde\"");
}

// The decryptors that the export holds; one that it lacks is left out, with a note.
std::string DecryptorsFile(const std::string& folder, const std::map<uint32_t, TypeRecord>& types, ImportedSde& out) {
    std::map<uint32_t, std::string> rows;
    ReadJsonLines(In(folder, "typeDogma.jsonl"), [&](const JsonRecord& record) {
        const uint32_t typeId = record.Unsigned("_key");
        const auto type = types.find(typeId);
        // Types outside the decryptor range, or without a type record, are ignored, so a missing
        // decryptor is reported as a note by the loop below instead of failing on its name.
        if (typeId < kFirstDecryptor || typeId > kLastDecryptor || type == types.end()) return;
        std::map<uint32_t, double> values;
        for (const JsonRecord& attribute : record.Items("dogmaAttributes"))
            values[attribute.Unsigned("attributeID")] = attribute.Number("value");
        std::vector<std::string> fields{Text(typeId), NameOf(type->second)};
        for (const uint32_t attribute : kDecryptorAttributes) {
            const auto value = values.find(attribute);
            // Each of the four attributes must be present, and the values are written in
            // kDecryptorAttributes' order.
            if (value == values.end()) record.Fail("no dogma attribute " + Text(attribute));
            fields.push_back(RealText(value->second));
        }
        rows[typeId] = CsvLine(fields);
    });
    std::string file = "typeID,typeName,probabilityMultiplier,meModifier,teModifier,maxRunModifier\n";
    // Output follows id order, whatever order typeDogma.jsonl has.
    for (uint32_t typeId = kFirstDecryptor; typeId <= kLastDecryptor; ++typeId) {
        const auto row = rows.find(typeId);
        if (row != rows.end()) file += row->second;
        else out.notes.push_back("decryptor " + Text(typeId) + " has no type or dogma record: left out of decryptors.csv");
    }
    return file;
}

struct SolarSystem {
    uint32_t regionId;
    std::string name;
};

// mapSolarSystems.csv, mapSolarSystemJumps.csv and hubStations.csv. The export has no station
// names (the game composes them), so the hubs and their names are those of today's file.
void AddMapFiles(const std::string& exportFolder, const std::string& dataFolder, ImportedSde& out) {
    // The map sorts systems by id for the output, and each system record must have regionID and an
    // English name.
    std::map<uint32_t, SolarSystem> systems;
    ReadJsonLines(In(exportFolder, "mapSolarSystems.jsonl"), [&](const JsonRecord& record) {
        if (!systems.emplace(record.Unsigned("_key"), SolarSystem{record.Unsigned("regionID"), record.Text("name.en")})
                 .second)
            record.Fail("the key stands twice");
    });
    std::string file = "solarSystemID,regionID,solarSystemName\n";
    for (const auto& [systemId, system] : systems) file += CsvLine({Text(systemId), Text(system.regionId), system.name});
    out.files.emplace_back("mapSolarSystems.csv", file);

    // The multiset keeps duplicate links and sorts by source and then destination. Each gate gives
    // one direction, and the way back comes from the gate at the other end.
    std::multiset<std::pair<uint32_t, uint32_t>> links;  // one a stargate
    ReadJsonLines(In(exportFolder, "mapStargates.jsonl"), [&](const JsonRecord& record) {
        // Read only so that a stargate without a valid _key fails.
        record.Unsigned("_key");
        links.emplace(record.Unsigned("solarSystemID"), record.Unsigned("destination.solarSystemID"));
    });
    file = "fromSolarSystemID,toSolarSystemID\n";
    for (const auto& [from, to] : links) file += CsvLine({Text(from), Text(to)});
    out.files.emplace_back("mapSolarSystemJumps.csv", file);

    // The present hubStations.csv supplies the station ids and names. The export supplies each
    // station's system, and the region comes from the systems read above. It is read before
    // anything in the data folder is replaced.
    const CsvTable today = CsvTable::Load(In(dataFolder, "hubStations.csv"));
    const std::size_t idColumn = today.Column("stationID"), nameColumn = today.Column("stationName");
    std::map<uint32_t, std::string> hubNames;
    // A station id listed twice keeps its last row's name.
    for (const auto& row : today.Rows()) hubNames[static_cast<uint32_t>(std::stoul(row[idColumn]))] = row[nameColumn];
    std::map<uint32_t, uint32_t> hubSystems;
    ReadJsonLines(In(exportFolder, "npcStations.jsonl"), [&](const JsonRecord& record) {
        const uint32_t stationId = record.Unsigned("_key");
        if (hubNames.count(stationId)) hubSystems[stationId] = record.Unsigned("solarSystemID");
    });
    file = "stationID,solarSystemID,regionID,stationName\n";
    for (const auto& [stationId, name] : hubNames) {
        const auto system = hubSystems.find(stationId);
        // Every hub station must appear in npcStations.jsonl and its system in
        // mapSolarSystems.jsonl. Otherwise the whole import throws, and no file is written.
        if (system == hubSystems.end())
            throw std::runtime_error("npcStations.jsonl: no record " + Text(stationId) + ", a hub station");
        const auto region = systems.find(system->second);
        if (region == systems.end())
            throw std::runtime_error("mapSolarSystems.jsonl: no record " + Text(system->second) + ", the system of " +
                                     Text(stationId));
        file += CsvLine({Text(stationId), Text(system->second), Text(region->second.regionId), name});
    }
    out.files.emplace_back("hubStations.csv", file);
}

std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot open");
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

// Replaces the first line that starts "Snapshot: ", whether at the very start or after a newline,
// up to but not including its line end, and keeps every other line. Build 3 gives "Snapshot: **SDE
// build 3 of " plus the day plus "**.".
std::string WithSnapshotLine(const std::string& sources, uint32_t build, const std::string& releaseDate) {
    const std::string marker = "Snapshot: ";
    const std::size_t start = sources.compare(0, marker.size(), marker) == 0 ? 0 : sources.find("\n" + marker);
    if (start == std::string::npos) throw std::runtime_error("SOURCES.md: no line that starts \"Snapshot: \"");
    // A match found after a newline points at that newline, so the line begins one past it.
    const std::size_t begin = start == 0 ? 0 : start + 1;
    const std::size_t end = sources.find('\n', begin);
    const std::string line = marker + "**SDE build " + Text(build) + " of " + releaseDate + "**.";
    return sources.substr(0, begin) + line + (end == std::string::npos ? "" : sources.substr(end));
}

ImportedSde ImportOfficialSde(const std::string& exportFolder, const std::string& dataFolder) {
    ImportedSde out;
    // Only builds content in memory; the caller writes out.files. A failure anywhere leaves the
    // data folder untouched.
    ReadBuild(exportFolder, out);

    std::map<uint32_t, BlueprintRows> blueprints;
    ReadJsonLines(In(exportFolder, "blueprints.jsonl"), [&](const JsonRecord& record) {
        if (!blueprints.emplace(record.Unsigned("_key"), ReadBlueprint(record)).second)
            record.Fail("the key stands twice");
    });
    const std::map<uint32_t, TypeRecord> types = ReadTypes(exportFolder);
    const std::set<uint32_t> datacoreGroups = DatacoreGroups(exportFolder);

    std::string products = "typeID,activityID,productTypeID,quantity\n";
    std::string materials = "typeID,activityID,materialTypeID,quantity\n";
    std::string probabilities = "typeID,activityID,productTypeID,probability\n";
    std::string skills = "typeID,activityID,skillID,level\n";
    std::set<uint32_t> itemIds;
    std::string makers = "typeID,typeName,published\n";
    // Map order makes every industry file list blueprints by ascending id, each with its rows in
    // activity order.
    for (const auto& [blueprintId, rows] : blueprints) {
        products += rows.products;
        materials += rows.materials;
        probabilities += rows.probabilities;
        skills += rows.skills;
        itemIds.insert(rows.made.begin(), rows.made.end());
        itemIds.insert(rows.inputs.begin(), rows.inputs.end());
        itemIds.insert(rows.skillIds.begin(), rows.skillIds.end());
        // An invention result's own manufacturing products become items too, when the invented
        // blueprint is in the export.
        for (const uint32_t invented : rows.invented) {
            const auto made = blueprints.find(invented);
            if (made != blueprints.end()) itemIds.insert(made->second.built.begin(), made->second.built.end());
        }
        // Only blueprints that manufacture or react something enter blueprintTypes.csv. One
        // without a type record gets an empty name and published 0, while one with a record but no
        // English name fails through NameOf.
        if (rows.made.empty()) continue;
        const auto type = types.find(blueprintId);
        if (type == types.end()) {
            makers += CsvLine({Text(blueprintId), "", "0"});
            out.notes.push_back("blueprint " + Text(blueprintId) + " has no type record: no name, published 0");
        } else {
            makers += CsvLine({Text(blueprintId), NameOf(type->second), type->second.published ? "1" : "0"});
        }
    }
    // Decryptors and published datacores are items even when no blueprint uses them.
    for (uint32_t typeId = kFirstDecryptor; typeId <= kLastDecryptor; ++typeId) itemIds.insert(typeId);
    for (const auto& [typeId, type] : types)
        if (type.published && datacoreGroups.count(type.groupId)) itemIds.insert(typeId);

    std::string items = "typeID,typeName,volume,published\n";
    // The set gives each id once, in ascending order. An id without a type record is dropped with
    // a note, while one that has a record but no English name fails.
    for (const uint32_t typeId : itemIds) {
        const auto type = types.find(typeId);
        if (type == types.end()) {
            out.notes.push_back("type " + Text(typeId) + " has no type record: left out of invTypes.csv");
            continue;
        }
        items += CsvLine({Text(typeId), NameOf(type->second), RealText(type->second.volume),
                          type->second.published ? "1" : "0"});
    }

    // The caller writes and renames the files in this order, with SOURCES.md last.
    out.files.emplace_back("industryActivityProducts.csv", products);
    out.files.emplace_back("industryActivityMaterials.csv", materials);
    out.files.emplace_back("industryActivityProbabilities.csv", probabilities);
    out.files.emplace_back("industryActivitySkills.csv", skills);
    out.files.emplace_back("invTypes.csv", items);
    out.files.emplace_back("blueprintTypes.csv", makers);
    out.files.emplace_back("decryptors.csv", DecryptorsFile(exportFolder, types, out));
    AddMapFiles(exportFolder, dataFolder, out);
    out.files.emplace_back("SOURCES.md",
                           WithSnapshotLine(ReadWhole(In(dataFolder, "SOURCES.md")), out.build, out.releaseDate));
    return out;
}

}  // namespace dbgen
