// CSV records split and joined as RFC 4180 has them, and tables of them under a header line.
#include "csv.h"

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace dbgen {

// Records end at LF or CRLF, and a CR not followed by LF is ordinary field text; the result is
// every record, header included, as lists of field strings.
std::vector<CsvRow> ParseCsv(const std::string& text) {
    std::vector<CsvRow> rows;
    std::size_t i = 0;
    const std::size_t n = text.size();
    // A leading UTF-8 byte order mark is skipped, so it does not become part of the first header
    // name.
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) i = 3;

    // Counts physical lines, including those inside quoted fields, so an error can name the line
    // where its record starts.
    std::size_t line = 1;
    while (i < n) {
        // Skip empty lines between records.
        if (text[i] == '\n') {
            ++i;
            ++line;
            continue;
        }
        // Blank lines are skipped only between records, so they never yield an empty record and do
        // not count in record numbers.
        if (text[i] == '\r' && i + 1 < n && text[i + 1] == '\n') {
            i += 2;
            ++line;
            continue;
        }

        const std::size_t recordLine = line;
        CsvRow row;
        for (;;) {
            std::string field;
            if (i < n && text[i] == '"') {
                ++i;
                for (;;) {
                    // The error names the record's first line, not the end of the text where the
                    // quote ran out.
                    if (i >= n) throw CsvError("unterminated quoted field", recordLine);
                    const char c = text[i++];
                    if (c == '"') {
                        // A doubled quote inside quotes gives one quote character; a single one
                        // closes the field.
                        if (i < n && text[i] == '"') {
                            field += '"';
                            ++i;
                        } else {
                            break;
                        }
                    } else {
                        // Newlines inside quotes stay in the field but still advance the line
                        // count.
                        if (c == '\n') ++line;
                        field += c;
                    }
                }
                // Only a comma, a line end or the end of text may follow a closing quote: "ab"c
                // throws.
                if (i < n && text[i] != ',' && text[i] != '\n' && !(text[i] == '\r' && i + 1 < n && text[i + 1] == '\n'))
                    throw CsvError("text after a closing quote", recordLine);
            } else {
                while (i < n && text[i] != ',' && text[i] != '\n' && !(text[i] == '\r' && i + 1 < n && text[i + 1] == '\n')) {
                    // Quotes are allowed only around a whole field, so a"b is rejected rather than
                    // kept as text.
                    if (text[i] == '"') throw CsvError("quote inside an unquoted field", recordLine);
                    field += text[i++];
                }
            }
            row.push_back(std::move(field));
            // After a comma the loop always reads one more field, so "a," gives two fields, the
            // second empty.
            if (i < n && text[i] == ',') {
                ++i;
                continue;
            }
            // End of record: line end or end of text.
            if (i < n) {
                // The inner loops stop on a CR only when an LF follows it, so a CR here always
                // means a two-byte CRLF.
                i += text[i] == '\r' ? 2 : 1;
                ++line;
            }
            break;
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

CsvTable CsvTable::Load(const std::string& path) {
    // Binary mode hands CRLF to the parser unchanged, which handles both line ends itself.
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path + ": cannot open");
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) throw std::runtime_error(path + ": read error");
    return FromText(buffer.str(), path);
}

CsvTable CsvTable::FromText(const std::string& text, const std::string& source) {
    CsvTable table;
    table.source_ = source;
    std::vector<CsvRow> rows;
    try {
        rows = ParseCsv(text);
    } catch (const CsvError& e) {
        // Parse errors become "path:line: message".
        throw std::runtime_error(source + ":" + std::to_string(e.line) + ": " + e.what());
    }
    // A header with no records gives an empty table; only a text with no records at all fails.
    if (rows.empty()) throw std::runtime_error(source + ": no header line");
    table.header_ = std::move(rows.front());
    rows.erase(rows.begin());
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (rows[r].size() != table.header_.size())
            throw std::runtime_error(source + ": record " + std::to_string(r + 1) + " has " +
                                     std::to_string(rows[r].size()) + " fields, the header " +
                                     std::to_string(table.header_.size()));
    }
    table.rows_ = std::move(rows);
    return table;
}

// Names must match exactly, case included; with repeated header names the first column is used.
std::size_t CsvTable::Column(const std::string& name) const {
    for (std::size_t c = 0; c < header_.size(); ++c)
        if (header_[c] == name) return c;
    throw std::runtime_error(source_ + ": no column \"" + name + "\"");
}

std::string CsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) line += ',';
        const std::string& field = fields[i];
        // Only fields holding a comma, quote, CR or LF are quoted, and their quotes are doubled,
        // which ParseCsv reads back as the same text.
        if (field.find_first_of(",\"\r\n") == std::string::npos) {
            line += field;
            continue;
        }
        line += '"';
        for (const char c : field) {
            if (c == '"') line += '"';
            line += c;
        }
        line += '"';
    }
    return line + "\n";
}

std::string RealText(double value) {
    // The shortest round-trip digits in scientific form, e.g. "-1.25e+02", taken apart.
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string text(buffer, result.ptr);
    const std::size_t e = text.find('e');
    if (e == std::string::npos) return text;  // not finite
    std::string sign, digits;
    for (std::size_t i = 0; i < e; ++i) {
        if (text[i] == '-') sign = "-";
        else if (text[i] != '.') digits += text[i];
    }
    const int exponent = std::atoi(text.c_str() + e + 1);

    // Exponents -4 to 15 are written in fixed form: "1.25e+02" gives digits 125 and whole 3, so
    // "125.0"; "1.5e-03" gives "0.0015".
    if (exponent >= -4 && exponent < 16) {
        if (exponent < 0) return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
        const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= whole) return sign + digits + std::string(whole - digits.size(), '0') + ".0";
        return sign + digits.substr(0, whole) + "." + digits.substr(whole);
    }
    // Other exponents keep the scientific form with at least two exponent digits, e.g. "2.5e-07"
    // or "1e+20".
    std::string mantissa = digits.substr(0, 1);
    if (digits.size() > 1) mantissa += "." + digits.substr(1);
    const int magnitude = exponent < 0 ? -exponent : exponent;
    return sign + mantissa + (exponent < 0 ? "e-" : "e+") + (magnitude < 10 ? "0" : "") + std::to_string(magnitude);
}

}  // namespace dbgen
