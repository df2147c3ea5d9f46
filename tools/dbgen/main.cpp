// quarnels-dbgen DATA_FOLDER GENERATED_FOLDER
// Reads the static data export's CSV files from DATA_FOLDER and writes the built-in tables as C++
// source into GENERATED_FOLDER: tables.cpp (items, bills, inventions) and hub_jumps.cpp (the jumps
// from the trade hubs). A file is left untouched when its content would not change, so a
// regeneration without data changes rebuilds nothing.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>

#include "builder.h"
#include "hub_jumps.h"

namespace {

bool SameContent(const std::string& path, const std::string& text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    return buffer.str() == text;
}

void WriteFile(const std::string& path, const std::string& text) {
    // Write beside the target and rename, so an interrupted run never leaves half a file.
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (!out) throw std::runtime_error(temp + ": cannot create");
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
        out.close();
        if (!out) throw std::runtime_error(temp + ": write error");
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        throw std::runtime_error(path + ": cannot replace");
    }
}

// True when the file already held the text.
bool WriteIfChanged(const std::string& path, const std::string& text) {
    if (SameContent(path, text)) return true;
    WriteFile(path, text);
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: quarnels-dbgen DATA_FOLDER GENERATED_FOLDER\n";
        return 2;
    }
    try {
        const dbgen::Database db = dbgen::BuildDatabase(dbgen::LoadSde(argv[1]));
        for (const std::string& warning : db.warnings) std::cerr << "warning: " << warning << "\n";
        const dbgen::HubJumpTable hubJumps = dbgen::BuildHubJumps(dbgen::LoadMap(argv[1]));
        for (const std::string& warning : hubJumps.warnings) std::cerr << "warning: " << warning << "\n";

        const std::string folder = std::string(argv[2]) + "/";
        const std::string tablesPath = folder + "tables.cpp", hubJumpsPath = folder + "hub_jumps.cpp";
        const bool tablesUnchanged = WriteIfChanged(tablesPath, dbgen::WriteTablesSource(db));
        const bool hubJumpsUnchanged = WriteIfChanged(hubJumpsPath, dbgen::WriteHubJumpsSource(hubJumps));

        std::cout << "items: " << db.items.size() << " (" << db.placeholderIds.size() << " named \"unknown <id>\")\n"
                  << "bills of materials: " << db.blueprints.size() << " (" << db.reactionProducts
                  << " from reaction formulas; " << db.duplicateProducts
                  << " products made by several blueprints, the published one kept, else the lowest id)\n"
                  << "invention results: " << db.inventions.size() << " (" << db.inventionsWithoutProbability
                  << " without a probability row, set to 1.0; " << db.inventionsWithoutProduct
                  << " rows skipped: the invented blueprint manufactures nothing)\n"
                  << "systems of the hubs' regions: " << hubJumps.rows.size() << "\n"
                  << tablesPath << (tablesUnchanged ? ": unchanged\n" : ": written\n")
                  << hubJumpsPath << (hubJumpsUnchanged ? ": unchanged\n" : ": written\n");
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "quarnels-dbgen: " << e.what() << "\n";
        return 1;
    }
}
