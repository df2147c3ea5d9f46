// Shortest stargate routes from the hub stations' systems, by breadth-first search over every
// gate link, so that a route may leave the hub's region and come back.
#include "hub_jumps.h"

#include "builder.h"

#include <algorithm>
#include <deque>
#include <map>
#include <sstream>
#include <stdexcept>

namespace dbgen {
namespace {

struct SolarSystem {
    uint32_t regionId;
    std::string name;
};

std::map<uint32_t, SolarSystem> ReadSystems(const CsvTable& systems) {
    const std::size_t id = systems.Column("solarSystemID"), region = systems.Column("regionID"),
                      name = systems.Column("solarSystemName");
    std::map<uint32_t, SolarSystem> out;
    for (std::size_t r = 0; r < systems.Rows().size(); ++r) {
        const uint32_t systemId = CsvInteger<uint32_t>(systems, r, id);
        if (!out.emplace(systemId, SolarSystem{CsvInteger<uint32_t>(systems, r, region), systems.Rows()[r][name]})
                 .second)
            throw std::runtime_error(systems.Source() + ": system " + std::to_string(systemId) + " twice");
    }
    return out;
}

std::map<uint32_t, std::vector<uint32_t>> ReadGates(const CsvTable& jumps) {
    const std::size_t from = jumps.Column("fromSolarSystemID"), to = jumps.Column("toSolarSystemID");
    std::map<uint32_t, std::vector<uint32_t>> links;
    for (std::size_t r = 0; r < jumps.Rows().size(); ++r)
        links[CsvInteger<uint32_t>(jumps, r, from)].push_back(CsvInteger<uint32_t>(jumps, r, to));
    return links;
}

// Jumps from `start` to every system that the gates reach.
std::map<uint32_t, uint32_t> JumpsFrom(uint32_t start, const std::map<uint32_t, std::vector<uint32_t>>& links) {
    std::map<uint32_t, uint32_t> jumps{{start, 0}};
    std::deque<uint32_t> queue{start};
    while (!queue.empty()) {
        const uint32_t system = queue.front();
        queue.pop_front();
        const auto out = links.find(system);
        if (out == links.end()) continue;
        for (const uint32_t next : out->second)
            if (jumps.emplace(next, jumps[system] + 1).second) queue.push_back(next);
    }
    return jumps;
}

}  // namespace

MapInput LoadMap(const std::string& folder) {
    const std::string base = folder.empty() || folder.back() == '/' ? folder : folder + "/";
    return MapInput{CsvTable::Load(base + "mapSolarSystemJumps.csv"), CsvTable::Load(base + "mapSolarSystems.csv"),
                    CsvTable::Load(base + "hubStations.csv")};
}

HubJumpTable BuildHubJumps(const MapInput& input) {
    const std::map<uint32_t, SolarSystem> systems = ReadSystems(input.systems);
    const std::map<uint32_t, std::vector<uint32_t>> links = ReadGates(input.jumps);
    const CsvTable& hubs = input.hubs;
    const std::size_t station = hubs.Column("stationID"), system = hubs.Column("solarSystemID"),
                      region = hubs.Column("regionID");

    HubJumpTable table;
    for (std::size_t r = 0; r < hubs.Rows().size(); ++r) {
        const int64_t stationId = CsvInteger<int64_t>(hubs, r, station);
        const uint32_t hubSystem = CsvInteger<uint32_t>(hubs, r, system);
        const uint32_t regionId = CsvInteger<uint32_t>(hubs, r, region);
        const auto home = systems.find(hubSystem);
        if (home == systems.end() || home->second.regionId != regionId)
            throw std::runtime_error(hubs.Source() + ": station " + std::to_string(stationId) + ": system " +
                                     std::to_string(hubSystem) + " is not a system of region " +
                                     std::to_string(regionId));
        const std::map<uint32_t, uint32_t> jumps = JumpsFrom(hubSystem, links);
        for (const auto& [systemId, info] : systems) {
            if (info.regionId != regionId) continue;
            const auto reached = jumps.find(systemId);
            if (reached == jumps.end()) {
                // No answer is better than a wrong one: the lookup then says "not in the region".
                table.warnings.push_back("system " + std::to_string(systemId) + " of region " +
                                         std::to_string(regionId) + " has no gate route from station " +
                                         std::to_string(stationId));
                continue;
            }
            table.rows.push_back(HubJump{stationId, systemId, reached->second, info.name});
        }
    }
    std::stable_sort(table.rows.begin(), table.rows.end(), [](const HubJump& a, const HubJump& b) {
        return a.stationId != b.stationId ? a.stationId < b.stationId : a.systemId < b.systemId;
    });
    for (std::size_t i = 1; i < table.rows.size(); ++i)
        if (table.rows[i].stationId == table.rows[i - 1].stationId && table.rows[i].systemId == table.rows[i - 1].systemId)
            throw std::runtime_error(hubs.Source() + ": station " + std::to_string(table.rows[i].stationId) + " twice");
    return table;
}

std::string WriteHubJumpsSource(const HubJumpTable& table) {
    std::ostringstream out;
    out << "// Generated by quarnels-dbgen from data/sde (hubStations.csv, mapSolarSystems.csv,\n"
           "// mapSolarSystemJumps.csv); do not edit. After changing the data, build the target\n"
           "// regenerate-database to rewrite this file.\n"
        << "// Systems of the hubs' regions: " << table.rows.size() << ".\n\n"
        << "#include \"library/database/database.h\"\n\n"
        << "const hub_jump_entry g_HubJumps[] = {\n";
    for (const HubJump& row : table.rows) {
        out << "    {" << row.stationId << ", " << row.systemId << ", " << row.jumps << "},  // "
            << CommentText(row.systemName) << "\n";
    }
    out << "};\n\n"
        << "const size_t g_HubJumpCount = sizeof(g_HubJumps) / sizeof(g_HubJumps[0]);\n";
    return out.str();
}

}  // namespace dbgen
