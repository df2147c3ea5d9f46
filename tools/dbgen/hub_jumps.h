// The stargate jumps from each trade hub's system to every system of the hub's region, counted
// over the whole gate network, and written as C++.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "csv.h"

namespace dbgen {

struct MapInput {
    CsvTable jumps;    // mapSolarSystemJumps.csv: every gate link, both directions
    CsvTable systems;  // mapSolarSystems.csv
    CsvTable hubs;     // hubStations.csv
};

struct HubJump {
    int64_t stationId = 0;
    uint32_t systemId = 0;
    uint32_t jumps = 0;
    std::string systemName;  // for the generated source's comments
};

struct HubJumpTable {
    std::vector<HubJump> rows;  // station id, then system id ascending
    std::vector<std::string> warnings;
};

// Loads the three map files from the folder.
MapInput LoadMap(const std::string& folder);

HubJumpTable BuildHubJumps(const MapInput& input);

// The C++ source of g_HubJumps.
std::string WriteHubJumpsSource(const HubJumpTable& table);

}  // namespace dbgen
