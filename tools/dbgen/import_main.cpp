// quarnels-sde-import EXPORT_FOLDER DATA_FOLDER
// Rewrites the files of DATA_FOLDER (data/sde) from the publisher's JSON Lines export unpacked in
// EXPORT_FOLDER. Every file is made in memory first; only when all were read are they written, into
// a temporary folder inside DATA_FOLDER, and then moved over the old ones. A record that lacks what
// the rules need is reported with its file, line, key and member, and DATA_FOLDER stays as it was.
#include <stdlib.h>

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "sde_import.h"

namespace {

namespace fs = std::filesystem;

class ScratchFolder {
public:
    explicit ScratchFolder(const fs::path& inside) {
        std::string pattern = (inside / ".import-XXXXXX").string();
        if (!mkdtemp(&pattern[0])) throw std::runtime_error(inside.string() + ": cannot make a temporary folder");
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const fs::path& Path() const { return path_; }

private:
    fs::path path_;
};

void Write(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out) throw std::runtime_error(path.string() + ": write error");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: quarnels-sde-import EXPORT_FOLDER DATA_FOLDER\n";
        return 2;
    }
    try {
        const dbgen::ImportedSde sde = dbgen::ImportOfficialSde(argv[1], argv[2]);
        const fs::path data = argv[2];
        {
            const ScratchFolder scratch(data);
            for (const auto& [name, text] : sde.files) Write(scratch.Path() / name, text);
            for (const auto& [name, text] : sde.files) fs::rename(scratch.Path() / name, data / name);
        }
        for (const std::string& note : sde.notes) std::cout << "note: " << note << "\n";
        std::cout << "SDE build " << sde.build << " of " << sde.releaseDate << ": " << sde.files.size()
                  << " files written to " << data.string() << "\n";
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "quarnels-sde-import: " << e.what() << "\n";
        return 1;
    }
}
