// The importer of the publisher's JSON Lines export: the CSV rows that a small hand-written extract
// gives, a record that lacks a member, and today's data in the publisher's layout (with eight of the
// publisher's own records, publisher_blueprints.jsonl) coming back as today's files byte for byte.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>

#include "tests/database/official_layout.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFileText;
using testsupport::WriteFileText;

// Runs the importer on the folders; its exit status, and its messages in `messages`.
int Import(const std::string& exportFolder, const std::string& dataFolder, std::string* messages = nullptr) {
    // The log sits beside the data folder rather than inside it, so `Contents` of the data folder
    // never counts it; both standard output and standard error are redirected into it.
    const std::string log = dataFolder + "-import.log";
    // Each path is wrapped in double quotes so that a folder name with spaces reaches the importer
    // as one argument.
    const std::string command = std::string("\"") + QUARNELS_SDE_IMPORT + "\" \"" + exportFolder + "\" \"" +
                                dataFolder + "\" >\"" + log + "\" 2>&1";
    // `std::system` gives a platform-defined status, which is nonzero whenever the importer fails;
    // callers only compare it with 0.
    const int status = std::system(command.c_str());
    // The log is read even when the import failed, since the failure message is what the caller
    // checks.
    if (messages) *messages = ReadFileText(log);
    // The log is deleted on every call, so repeated imports in one test never leave a stale log
    // behind.
    fs::remove(log);
    return status;
}

// Every file of a folder with its content.
std::map<std::string, std::string> Contents(const std::string& folder) {
    // Keyed by file name in a sorted map, so two folders compare equal whatever order the
    // directory listing gives; a missing or unreadable file shows up as a differing map.
    std::map<std::string, std::string> files;
    // Only the folder's own entries are read, not subfolders; `directory_iterator` throws if the
    // folder does not exist.
    for (const auto& entry : fs::directory_iterator(folder)) files[entry.path().filename().string()] = ReadFileText(entry.path());
    return files;
}

// A few records of each file the importer reads, laid out as the publisher does: keys in name
// order, members the rules do not need, an activity (copying) and skills they pass over.
const std::map<std::string, std::string> kExtract = {
    {"_sde.jsonl", R"({"_key": "sde", "buildNumber": 3569502, "releaseDate": "2026-10-02T11:00:00Z"})" "\n"},
    {"groups.jsonl",
     R"({"_key": 18, "categoryID": 4, "name": {"de": "Mineral", "en": "Mineral"}, "published": true})" "\n"
     R"({"_key": 333, "categoryID": 17, "name": {"de": "Datenkerne", "en": "Datacores"}, "published": true})" "\n"},
    {"types.jsonl",
     R"({"_key": 34, "groupID": 18, "name": {"en": "Tritanium"}, "portionSize": 1, "published": true, "volume": 0.01})" "\n"
     R"({"_key": 35, "groupID": 18, "name": {"en": "Pyerite"}, "published": true, "volume": 0.01})" "\n"
     R"({"_key": 587, "groupID": 25, "name": {"en": "Rifter"}, "published": true, "volume": 27289})" "\n"
     R"({"_key": 638, "groupID": 27, "name": {"en": "Raven", "fr": "Raven"}, "published": true, "volume": 470000})" "\n"
     R"({"_key": 688, "groupID": 107, "name": {"en": "Raven Blueprint"}, "published": true, "volume": 0.01})" "\n"
     R"({"_key": 3380, "groupID": 268, "name": {"en": "Industry"}, "published": true, "volume": 0.01})" "\n"
     R"({"_key": 4312, "groupID": 1136, "name": {"en": "Oxygen Fuel Block"}, "published": true, "volume": 5})" "\n"
     R"({"_key": 11433, "groupID": 270, "name": {"en": "High Energy Physics"}, "published": true, "volume": 0.01})" "\n"
     R"({"_key": 11454, "groupID": 270, "name": {"en": "Caldari Starship Engineering"}, "published": true, "volume": 0.01})" "\n"
     R"({"_key": 16654, "groupID": 428, "name": {"en": "Titanium Chromide"}, "published": true, "volume": 0.2})" "\n"
     R"({"_key": 16658, "groupID": 428, "name": {"en": "Silicon Diborite"}, "published": true, "volume": 0.2})" "\n"
     R"({"_key": 16671, "groupID": 429, "name": {"en": "Titanium Carbide"}, "published": true, "volume": 0.01})" "\n"
     R"({"_key": 20116, "groupID": 333, "name": {"en": "Datacore - Electronic Subsystems Engineering"}, "published": false, "volume": 0.1})" "\n"
     R"({"_key": 20411, "groupID": 333, "name": {"en": "Datacore - High Energy Physics"}, "published": true, "volume": 0.1})" "\n"
     R"({"_key": 20424, "groupID": 333, "name": {"en": "Datacore - Mechanical Engineering"}, "published": true, "volume": 0.1})" "\n"
     R"({"_key": 21790, "groupID": 270, "name": {"en": "Caldari Encryption Methods"}, "published": true})" "\n"
     R"({"_key": 25887, "groupID": 333, "name": {"en": "Datacore - Caldari Starship Engineering"}, "published": true, "volume": 0.1})" "\n"
     R"({"_key": 28710, "groupID": 963, "name": {"en": "Golem"}, "published": true, "volume": 470000})" "\n"
     R"({"_key": 28711, "groupID": 107, "name": {"en": "Golem Blueprint"}, "published": true, "volume": 0.01})" "\n"
     R"({"_key": 34201, "groupID": 1304, "name": {"en": "Accelerant Decryptor"}, "published": true, "volume": 0.1})" "\n"
     R"({"_key": 37196, "groupID": 1, "name": {"en": "Large Module, Consumable, Drone Research I"}, "published": false, "volume": 20})" "\n"
     R"({"_key": 37358, "groupID": 2, "name": {"en": "Large Module, Consumable, Drone Research I Blueprint"}, "published": false})" "\n"
     R"({"_key": 46204, "groupID": 1888, "name": {"en": "Titanium Carbide Reaction Formula"}, "published": true, "volume": 0.01})" "\n"},
    {"blueprints.jsonl",
     R"({"_key": 688, "activities": {"copying": {"time": 14400}, "invention": {"materials": [{"quantity": 32, "typeID": 20411}, {"quantity": 32, "typeID": 25887}], "products": [{"probability": 0.22, "quantity": 1, "typeID": 28711}], "skills": [{"level": 1, "typeID": 11433}, {"level": 1, "typeID": 11454}, {"level": 1, "typeID": 21790}], "time": 192000}, "manufacturing": {"materials": [{"quantity": 2600000, "typeID": 35}, {"quantity": 5200000, "typeID": 34}, {"quantity": 1, "typeID": 57479}], "products": [{"quantity": 1, "typeID": 638}], "skills": [{"level": 1, "typeID": 3380}], "time": 18000}}, "blueprintTypeID": 688, "maxProductionLimit": 10})" "\n"
     R"({"_key": 46204, "activities": {"reaction": {"materials": [{"quantity": 5, "typeID": 4312}, {"quantity": 100, "typeID": 16654}, {"quantity": 100, "typeID": 16658}], "products": [{"quantity": 10000, "typeID": 16671}], "time": 10800}}, "blueprintTypeID": 46204, "maxProductionLimit": 1000})" "\n"
     R"({"_key": 37358, "activities": {"manufacturing": {"products": [{"quantity": 1, "typeID": 37196}], "time": 600}}, "blueprintTypeID": 37358, "maxProductionLimit": 1})" "\n"
     R"({"_key": 28711, "activities": {"manufacturing": {"materials": [{"quantity": 100, "typeID": 34}], "products": [{"quantity": 1, "typeID": 28710}], "time": 600}}, "blueprintTypeID": 28711, "maxProductionLimit": 10})" "\n"},
    {"typeDogma.jsonl",
     R"({"_key": 638, "dogmaAttributes": [{"attributeID": 4, "value": 97300000.0}]})" "\n"
     R"({"_key": 34201, "dogmaAttributes": [{"attributeID": 4, "value": 1.0}, {"attributeID": 1112, "value": 1.2}, {"attributeID": 1113, "value": 2.0}, {"attributeID": 1114, "value": 10.0}, {"attributeID": 1124, "value": 1.0}]})" "\n"},
    {"mapSolarSystems.jsonl",
     R"({"_key": 30002187, "constellationID": 20000322, "name": {"en": "Amarr"}, "regionID": 10000043, "securityStatus": 1.0})" "\n"
     R"({"_key": 30000142, "constellationID": 20000020, "name": {"en": "Jita"}, "regionID": 10000002, "securityStatus": 0.9459})" "\n"
     R"({"_key": 30000144, "constellationID": 20000020, "name": {"en": "Perimeter"}, "regionID": 10000002})" "\n"},
    {"mapStargates.jsonl",
     R"({"_key": 50001251, "destination": {"solarSystemID": 30000144, "stargateID": 50001250}, "solarSystemID": 30002187, "typeID": 29624})" "\n"
     R"({"_key": 50001248, "destination": {"solarSystemID": 30000144, "stargateID": 50001249}, "solarSystemID": 30000142, "typeID": 29624})" "\n"
     R"({"_key": 50001249, "destination": {"solarSystemID": 30000142, "stargateID": 50001248}, "solarSystemID": 30000144, "typeID": 29624})" "\n"
     R"({"_key": 50001250, "destination": {"solarSystemID": 30002187, "stargateID": 50001251}, "solarSystemID": 30000144, "typeID": 29624})" "\n"},
    {"npcStations.jsonl",
     R"({"_key": 60003760, "operationID": 26, "ownerID": 1000035, "solarSystemID": 30000142, "typeID": 1529})" "\n"
     R"({"_key": 60008494, "operationID": 14, "ownerID": 1000086, "solarSystemID": 30002187, "typeID": 1932})" "\n"},
};

// The data folder as the importer finds it: a hub's name (its system and region stale on purpose)
// and the record of sources.
void WriteDataFolder(const std::string& folder) {
    // The system 30000001 and region 10000001 are wrong for station 60003760, so the expected
    // 30000142 and 10000002 can only come from npcStations.jsonl and mapSolarSystems.jsonl.
    WriteFileText(folder + "/hubStations.csv",
                  "stationID,solarSystemID,regionID,stationName\n"
                  "60003760,30000001,10000001,Jita IV - Moon 4 - Caldari Navy Assembly Plant\n");
    // The importer has to replace the build and day on the snapshot line, and the trailing "More."
    // line shows that the rest of the file is kept.
    WriteFileText(folder + "/SOURCES.md", "# Sources\n\nSnapshot: **SDE build 3171578 of 2026-01-20**.\nMore.\n");
}

// The folder starts with two files and must end with exactly the eleven listed below, so the
// importer adds nine and rewrites two.
TEST(SdeImport, RowsOfASmallExtract) {
    testsupport::TempFolder temp("quarnels-import");
    // An empty path means the temporary folder could not be made, and nothing after this line can
    // run.
    ASSERT_FALSE(temp.Path().empty());
    // Every file of the extract goes into export/ unchanged.
    for (const auto& [name, text] : kExtract) WriteFileText(temp.File("export/" + name), text);
    WriteDataFolder(temp.File("data"));
    std::string messages;
    // On failure the importer's own messages are printed, which name the file, line and record.
    ASSERT_EQ(Import(temp.File("export"), temp.File("data"), &messages), 0) << messages;

    // Traced examples: 688's product 28711 is invention (activity 8), 638 is manufacturing (1),
    // and 46204's 16671 is reaction (11). Blueprint 37358 has no materials and so yields only a
    // product row. Pyerite lacks portionSize and still appears, and 470000 prints as 470000.0.
    const std::map<std::string, std::string> expected = {
        // Blueprints in id order; in each, invention before manufacturing; list order kept.
        {"industryActivityProducts.csv",
         "typeID,activityID,productTypeID,quantity\n688,8,28711,1\n688,1,638,1\n28711,1,28710,1\n"
         "37358,1,37196,1\n46204,11,16671,10000\n"},
        {"industryActivityMaterials.csv",
         "typeID,activityID,materialTypeID,quantity\n688,8,20411,32\n688,8,25887,32\n688,1,35,2600000\n"
         "688,1,34,5200000\n688,1,57479,1\n28711,1,34,100\n46204,11,4312,5\n46204,11,16654,100\n"
         "46204,11,16658,100\n"},
        {"industryActivityProbabilities.csv", "typeID,activityID,productTypeID,probability\n688,8,28711,0.22\n"},
        // Invention skills only: Industry gates manufacturing.
        {"industryActivitySkills.csv",
         "typeID,activityID,skillID,level\n688,8,11433,1\n688,8,11454,1\n688,8,21790,1\n"},
        // Products, materials, the invented Golem, skills, the decryptor and the published
        // datacores; not the Rifter, Industry, the blueprints, the unpublished datacore, nor
        // 57479, which has no type record. No volume is 0.0.
        {"invTypes.csv",
         "typeID,typeName,volume,published\n34,Tritanium,0.01,1\n35,Pyerite,0.01,1\n638,Raven,470000.0,1\n"
         "4312,Oxygen Fuel Block,5.0,1\n11433,High Energy Physics,0.01,1\n11454,Caldari Starship Engineering,0.01,1\n"
         "16654,Titanium Chromide,0.2,1\n16658,Silicon Diborite,0.2,1\n16671,Titanium Carbide,0.01,1\n"
         "20411,Datacore - High Energy Physics,0.1,1\n20424,Datacore - Mechanical Engineering,0.1,1\n"
         "21790,Caldari Encryption Methods,0.0,1\n25887,Datacore - Caldari Starship Engineering,0.1,1\n"
         "28710,Golem,470000.0,1\n34201,Accelerant Decryptor,0.1,1\n"
         "37196,\"Large Module, Consumable, Drone Research I\",20.0,0\n"},
        {"blueprintTypes.csv",
         "typeID,typeName,published\n688,Raven Blueprint,1\n28711,Golem Blueprint,1\n"
         "37358,\"Large Module, Consumable, Drone Research I Blueprint\",0\n46204,Titanium Carbide Reaction Formula,1\n"},
        {"decryptors.csv",
         "typeID,typeName,probabilityMultiplier,meModifier,teModifier,maxRunModifier\n"
         "34201,Accelerant Decryptor,1.2,2.0,10.0,1.0\n"},
        {"mapSolarSystems.csv",
         "solarSystemID,regionID,solarSystemName\n30000142,10000002,Jita\n30000144,10000002,Perimeter\n"
         "30002187,10000043,Amarr\n"},
        {"mapSolarSystemJumps.csv",
         "fromSolarSystemID,toSolarSystemID\n30000142,30000144\n30000144,30000142\n30000144,30002187\n"
         "30002187,30000144\n"},
        // Today's hubs keep their names; system and region come from the export.
        {"hubStations.csv",
         "stationID,solarSystemID,regionID,stationName\n"
         "60003760,30000142,10000002,Jita IV - Moon 4 - Caldari Navy Assembly Plant\n"},
        {"SOURCES.md", "# Sources\n\nSnapshot: **SDE build 3569502 of 2026-10-02**.\nMore.\n"},
    };
    // The whole map is compared, so a missing, extra or differing file fails, and gtest prints
    // both maps.
    EXPECT_EQ(Contents(temp.File("data")), expected);
}

// Each case breaks one record of the extract, so the import must fail with a message that names
// the file, the record's line and key, and the missing member, and must leave the data folder
// exactly as it was.
TEST(SdeImport, ARecordWithoutAMemberTheRulesNeedChangesNothing) {
    testsupport::TempFolder temp("quarnels-import");
    ASSERT_FALSE(temp.Path().empty());
    WriteDataFolder(temp.File("data"));
    // A single snapshot serves every case, because no case may change the folder; output left
    // behind by one case would also fail the cases after it.
    const auto before = Contents(temp.File("data"));
    // `file` is the export file edited, `from` is the text replaced by `to`, and `message` must
    // appear in the importer's output.
    struct Case {
        std::string file, from, to, message;
    };
    // The numbers follow from the extract: Golem is the 18th line of types.jsonl; `materials[1]`
    // counts from zero, so it is 688's second manufacturing material; 50001248 is the second gate
    // line. Each deleted text carries its trailing ", " so the line stays valid JSON.
    const Case cases[] = {
        {"blueprints.jsonl", R"({"quantity": 5200000, "typeID": 34})", R"({"typeID": 34})",
         R"(blueprints.jsonl:1: record 688, activities.manufacturing.materials[1]: no "quantity")"},
        {"types.jsonl", R"("name": {"en": "Golem"})", R"("name": {"de": "Golem"})",
         R"(types.jsonl:18: record 28710: no "name.en")"},
        {"mapStargates.jsonl", R"("destination": {"solarSystemID": 30000144, "stargateID": 50001249}, )", "",
         R"(mapStargates.jsonl:2: record 50001248: no "destination.solarSystemID")"},
        {"typeDogma.jsonl", R"({"attributeID": 1114, "value": 10.0}, )", "",
         "typeDogma.jsonl:2: record 34201: no dogma attribute 1114"},
        {"_sde.jsonl", R"("buildNumber": 3569502, )", "", R"(_sde.jsonl:1: record sde: no "buildNumber")"},
    };
    for (const Case& c : cases) {
        // The export is rebuilt from scratch for every case, so exactly one file differs from the
        // extract.
        fs::remove_all(temp.File("export"));
        for (const auto& [name, text] : kExtract) {
            std::string content = text;
            if (name == c.file) {
                // Only the first occurrence is replaced; each `from` text occurs once in its file.
                const std::size_t at = content.find(c.from);
                // This stops the test if the text is absent, since the case would otherwise run on
                // an unedited extract.
                ASSERT_NE(at, std::string::npos) << c.from;
                content.replace(at, c.from.size(), c.to);
            }
            WriteFileText(temp.File("export/" + name), content);
        }
        std::string messages;
        // The expected message is printed with a failed status check, to show which case it was.
        EXPECT_NE(Import(temp.File("export"), temp.File("data"), &messages), 0) << c.message;
        EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
        // The data folder written before the loop must survive every failed import byte for byte.
        EXPECT_EQ(Contents(temp.File("data")), before) << c.message;
    }
}

// The build and day that the snapshot line of SOURCES.md names.
bool SnapshotOf(const std::string& sources, uint32_t& build, std::string& day) {
    // The leading newline ties the match to the start of a line, as in "# Sources\n\nSnapshot:
    // **SDE build …".
    const std::string lead = "\nSnapshot: **SDE build ";
    const std::size_t at = sources.find(lead);
    if (at == std::string::npos) return false;
    // The stream holds everything after the lead, so it starts with the build number.
    std::istringstream line(sources.substr(at + lead.size()));
    std::string of;
    // It reads a number, the word "of" and the next word; a word such as "YYYY-MM-DD**." is cut to
    // its first ten characters. Thanks to `&&`, the cut only happens after all three reads
    // succeed. It returns false when the build does not parse, the middle word is not "of", or the
    // day is shorter than ten characters.
    return static_cast<bool>(line >> build >> of >> day) && of == "of" && (day = day.substr(0, 10)).size() == 10;
}

// The key of a blueprints.jsonl line, written with or without a space after the colon.
std::string KeyOf(const std::string& line) {
    // Any line that does not start exactly with this text, such as a blank line, gives "".
    const std::string lead = "{\"_key\":";
    if (line.compare(0, lead.size(), lead) != 0) return "";
    // The spaces after the colon are skipped: for `{"_key": 688, …` start is 9 and the result is
    // "688", and `{"_key":688,` gives the same.
    const std::size_t start = line.find_first_not_of(' ', lead.size());
    const std::size_t end = line.find_first_not_of("0123456789", start);
    // A key that runs to the end of the line, or a line that is nothing but the lead, gives "".
    return start == std::string::npos || end == std::string::npos ? "" : line.substr(start, end - start);
}

// Today's CSV files are converted to the publisher's layout, eight converted blueprints are
// swapped for the publisher's own lines, and the result is imported into a copy of today's data.
// That copy must come back unchanged, and the tables generated from it must equal the committed
// ones.
TEST(SdeImport, TodaysDataInThePublishersLayoutComeBackByteForByte) {
    testsupport::TempFolder temp("quarnels-import");
    ASSERT_FALSE(temp.Path().empty());
    // This is the reference set of files; the import output is compared with it name by name.
    const auto today = Contents(QUARNELS_SDE_DIR);
    uint32_t build = 0;
    std::string day;
    // The export's _sde record is built from today's build and day, so the rewritten snapshot line
    // equals today's.
    ASSERT_TRUE(SnapshotOf(today.at("SOURCES.md"), build, day));
    // `WriteOfficialLayout` needs its target folder to exist already.
    fs::create_directories(temp.File("export"));
    dbtest::WriteOfficialLayout(QUARNELS_SDE_DIR, temp.File("export"), build, day);
    // Eight records exactly as the publisher wrote them (blueprints.jsonl of a build of about May
    // 2026; their blueprints did not change since the snapshot) stand in for the converted ones.
    std::map<std::string, std::string> published;
    // One record is kept per key; lines without a key are skipped, and a repeated key would
    // overwrite its earlier line, which the count check below would catch.
    std::istringstream extract(ReadFileText(QUARNELS_PUBLISHER_EXTRACT));
    for (std::string line; std::getline(extract, line);)
        if (!KeyOf(line).empty()) published[KeyOf(line)] = line;
    ASSERT_EQ(published.size(), 8u);
    // The converted lines come from `cJSON_PrintUnformatted` with no space after the colon, while
    // the publisher's lines have one, and `KeyOf` reads both.
    std::istringstream converted(ReadFileText(temp.File("export/blueprints.jsonl")));
    std::string blueprints;
    std::size_t replaced = 0;
    for (std::string line; std::getline(converted, line);) {
        const auto theirs = published.find(KeyOf(line));
        // A `bool` adds 0 or 1, counting the lines that were replaced.
        replaced += theirs != published.end();
        // A line whose key has no publisher record is kept as converted; the publisher's line
        // replaces the rest.
        blueprints += (theirs != published.end() ? theirs->second : line) + "\n";
    }
    // Each of the eight publisher records has to match a converted blueprint, or the swap did not
    // happen.
    ASSERT_EQ(replaced, 8u);
    WriteFileText(temp.File("export/blueprints.jsonl"), blueprints);
    // The data folder starts as a copy of today's, so the importer finds the hub names and
    // SOURCES.md it keeps.
    fs::copy(QUARNELS_SDE_DIR, temp.File("data"));

    std::string messages;
    ASSERT_EQ(Import(temp.File("export"), temp.File("data"), &messages), 0) << messages;
    const auto imported = Contents(temp.File("data"));
    // Equal counts, plus `at` throwing on a missing name, make the two sets of file names the
    // same.
    ASSERT_EQ(imported.size(), today.size());
    // `EXPECT_TRUE` with `==` reports only the file's name instead of printing both whole files.
    for (const auto& [name, text] : today) EXPECT_TRUE(imported.at(name) == text) << name << " differs";

    // And the tables made from them are the committed ones.
    fs::create_directories(temp.File("generated"));
    // The table generator runs on the imported data; only its standard output is discarded, so its
    // errors still reach the test log.
    const std::string command = std::string("\"") + QUARNELS_DBGEN + "\" \"" + temp.File("data") + "\" \"" +
                                temp.File("generated") + "\" >/dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Only these two generated files are compared with the committed copies.
    for (const char* name : {"tables.cpp", "hub_jumps.cpp"})
        EXPECT_TRUE(ReadFileText(temp.File("generated") + "/" + name) ==
                    ReadFileText(std::string(QUARNELS_GENERATED_DIR) + "/" + name))
            << name << " differs";
}

}  // namespace
