// JSON Lines records parsed one line at a time, so that a file of any size needs the memory of one
// record only.
#include "jsonl.h"

#include <cjson/cJSON.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <stdexcept>

namespace dbgen {
namespace {

// Gives the record's key as text for messages. A string key is kept as written. A whole-number key
// prints without decimals, so 34.0 gives "34". Any other number goes through std::to_string's
// six-decimal form, so 1.5 gives "1.500000". A missing key, or one of another kind, gives empty,
// which Where reports as a record without "_key".
std::string KeyText(const cJSON* object) {
    const cJSON* key = cJSON_GetObjectItemCaseSensitive(object, "_key");
    if (cJSON_IsString(key)) return key->valuestring;
    if (cJSON_IsNumber(key)) {
        const double value = key->valuedouble;
        // The magnitude bound keeps the cast to long long inside the range where a double holds
        // every integer exactly, so the digits printed are those the file wrote.
        if (std::floor(value) == value && std::fabs(value) < 9007199254740992.0)
            return std::to_string(static_cast<long long>(value));
        return std::to_string(value);
    }
    return "";
}

// These give plain bools over cJSON's int-returning checks, so they fit the function pointer that
// Require takes.
bool IsNumber(const cJSON* item) { return cJSON_IsNumber(item) != 0; }
bool IsText(const cJSON* item) { return cJSON_IsString(item) != 0; }
bool IsFlag(const cJSON* item) { return cJSON_IsBool(item) != 0; }

// Messages name the file alone: "export/types.jsonl" gives "types.jsonl".
std::string FileName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

JsonRecord::JsonRecord(const cJSON* object, const std::string& file, std::size_t line)
    : object_(object), file_(file), line_(line), key_(KeyText(object)) {}

// A list item keeps its record's file, line and key, and only the path grows, so a nested item
// reads "activities.invention.products[0].x[1]".
JsonRecord::JsonRecord(const cJSON* object, const JsonRecord& parent, const std::string& path)
    : object_(object), file_(parent.file_), line_(parent.line_), key_(parent.key_),
      path_(parent.path_.empty() ? path : parent.path_ + "." + path) {}

// Walks the dotted path one name at a time. A name that the current object lacks, or that is met
// where the value is not an object, ends the walk with null, so a member name can never hold a
// dot.
const cJSON* JsonRecord::Find(const std::string& path) const {
    const cJSON* at = object_;
    std::size_t start = 0;
    while (at) {
        const std::size_t dot = path.find('.', start);
        const std::string name = path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        at = cJSON_IsObject(at) ? cJSON_GetObjectItemCaseSensitive(at, name.c_str()) : nullptr;
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
    // A JSON null is as good as no member.
    return cJSON_IsNull(at) ? nullptr : at;
}

// Gives text such as "types.jsonl:12: record 34, activities.manufacturing.products[1]".
std::string JsonRecord::Where() const {
    std::string where = file_ + ":" + std::to_string(line_) + ": record " + (key_.empty() ? "without \"_key\"" : key_);
    if (!path_.empty()) where += ", " + path_;
    return where;
}

void JsonRecord::Fail(const std::string& what) const { throw std::runtime_error(Where() + ": " + what); }

// This is the shared check behind Unsigned, Number, Text and Flag. It gives separate messages for
// an absent (or null) member and for one of the wrong kind, and it never returns null because Fail
// throws.
const cJSON* JsonRecord::Require(const std::string& path, bool (*isKind)(const cJSON*), const char* kind) const {
    const cJSON* item = Find(path);
    if (!item) Fail("no \"" + path + "\"");
    if (!isKind(item)) Fail("\"" + path + "\" is not " + kind);
    return item;
}

// Accepts 3.0 but fails 3.5, -1 and 4294967296, so the cast below never truncates or wraps.
uint32_t JsonRecord::Unsigned(const std::string& path) const {
    const double value = Require(path, IsNumber, "a number")->valuedouble;
    if (value < 0 || value > 4294967295.0 || std::floor(value) != value)
        Fail("\"" + path + "\" is not a whole number from 0 to 4294967295");
    return static_cast<uint32_t>(value);
}

double JsonRecord::Number(const std::string& path) const { return Require(path, IsNumber, "a number")->valuedouble; }

std::string JsonRecord::Text(const std::string& path) const { return Require(path, IsText, "a text")->valuestring; }

// The kind check runs first, so a JSON false returns false instead of failing.
bool JsonRecord::Flag(const std::string& path) const { return cJSON_IsTrue(Require(path, IsFlag, "true or false")); }

// An absent or null list gives no items, but a present member that is not a list fails. Each
// element must be an object, and its messages carry the index.
std::vector<JsonRecord> JsonRecord::Items(const std::string& path) const {
    std::vector<JsonRecord> items;
    const cJSON* list = Find(path);
    if (!list) return items;
    if (!cJSON_IsArray(list)) Fail("\"" + path + "\" is not a list");
    std::size_t index = 0;
    for (const cJSON* item = list->child; item; item = item->next, ++index) {
        const JsonRecord element(item, *this, path + "[" + std::to_string(index) + "]");
        if (!cJSON_IsObject(item)) element.Fail("not an object");
        items.push_back(element);
    }
    return items;
}

void ReadJsonLines(const std::string& path, const std::function<void(const JsonRecord&)>& each) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot open");
    const std::string name = FileName(path);
    std::string line;
    // The count includes skipped blank lines, so messages give the line number that an editor
    // shows.
    for (std::size_t number = 1; std::getline(in, line); ++number) {
        // Strips the CR of a CRLF line end, so such files parse as well.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        // Malformed text makes cJSON return null, and cJSON_IsObject(null) is false, so bad JSON
        // and a non-object line both get the message below.
        const std::unique_ptr<cJSON, void (*)(cJSON*)> object(cJSON_ParseWithLength(line.data(), line.size()),
                                                             cJSON_Delete);
        if (!cJSON_IsObject(object.get()))
            throw std::runtime_error(name + ":" + std::to_string(number) + ": not a JSON object");
        // The record, and any item taken from it, points into the tree that the unique_ptr frees
        // at the end of this pass, so `each` must not keep them.
        each(JsonRecord(object.get(), name, number));
    }
    // getline ends on end of file with failbit set, so only bad() marks a real read error.
    if (in.bad()) throw std::runtime_error(path + ": read error");
}

}  // namespace dbgen
