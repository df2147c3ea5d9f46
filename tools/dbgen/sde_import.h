// The files of data/sde made from the publisher's own static data export (JSON Lines), with the
// filter rules that data/sde/SOURCES.md writes down, so that unchanged game data give unchanged
// files byte for byte.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace dbgen {

struct ImportedSde {
    uint32_t build = 0;
    std::string releaseDate;  // YYYY-MM-DD
    // File name in data/sde and its whole new content, SOURCES.md with its snapshot line renewed.
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> notes;  // what the rules left out, for the summary
};

// Reads the export in `exportFolder` and, from `dataFolder`, what the export lacks (the hub
// stations' names in hubStations.csv) and SOURCES.md. Writes nothing. Throws std::runtime_error on
// the first record that lacks a member the rules need, naming file, line, key and member.
ImportedSde ImportOfficialSde(const std::string& exportFolder, const std::string& dataFolder);

// SOURCES.md with its line "Snapshot: ..." saying the build and its release date.
std::string WithSnapshotLine(const std::string& sources, uint32_t build, const std::string& releaseDate);

}  // namespace dbgen
