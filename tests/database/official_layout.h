// Test support: the CSV files of data/sde written back in the layout of the publisher's JSON Lines
// export, so that importing them must give the same CSV files again.
#pragma once

#include <cstdint>
#include <string>

namespace dbtest {

// Writes _sde.jsonl, groups.jsonl, types.jsonl, blueprints.jsonl, typeDogma.jsonl,
// mapSolarSystems.jsonl, mapStargates.jsonl and npcStations.jsonl into `jsonlFolder` (which must
// exist). The CSV files keep no groups: a type is put into the group "Datacores" when its name
// starts with "Datacore - ", else into group 0. Throws std::runtime_error on unreadable input.
void WriteOfficialLayout(const std::string& csvFolder, const std::string& jsonlFolder, uint32_t build,
                         const std::string& releaseDate);

}  // namespace dbtest
