// Records of the publisher's JSON Lines files (one JSON object a line), read with cJSON, and their
// members looked up by path. Every lookup that fails names the file, the line, the record's key
// and the member, so that a maintainer finds the record that the import could not use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct cJSON;

namespace dbgen {

class JsonRecord {
public:
    JsonRecord(const cJSON* object, const std::string& file, std::size_t line);

    // The member at a dotted path ("name.en", "destination.solarSystemID"), or null.
    const cJSON* Find(const std::string& path) const;
    bool Has(const std::string& path) const { return Find(path) != nullptr; }

    // Members that must be there; each throws std::runtime_error when the member is absent or of
    // another kind.
    uint32_t Unsigned(const std::string& path) const;  // an integral number from 0 to 4294967295
    double Number(const std::string& path) const;
    std::string Text(const std::string& path) const;
    bool Flag(const std::string& path) const;  // true or false

    // The objects of a list member; none when the member is absent.
    std::vector<JsonRecord> Items(const std::string& path) const;

    // The record's `_key` as its file writes it ("34", "sde"), empty when it has none.
    const std::string& Key() const { return key_; }
    // "types.jsonl:12: record 34" (and the list item's path for an item of a list).
    std::string Where() const;
    [[noreturn]] void Fail(const std::string& what) const;

private:
    JsonRecord(const cJSON* object, const JsonRecord& parent, const std::string& path);
    const cJSON* Require(const std::string& path, bool (*isKind)(const cJSON*), const char* kind) const;

    const cJSON* object_;
    std::string file_;
    std::size_t line_;
    std::string key_;
    std::string path_;  // where a list item stands in its record, empty for the record itself
};

// Calls `each` for every record of the file (its name in messages is the file's own name), in file
// order. Throws std::runtime_error when the file cannot be read or a line is not a JSON object.
void ReadJsonLines(const std::string& path, const std::function<void(const JsonRecord&)>& each);

}  // namespace dbgen
