// Comma-separated files as RFC 4180 defines them: quoted fields may hold commas, line breaks and
// doubled quotes. Text passes through as bytes, so UTF-8 stays intact.
#pragma once

#include <charconv>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace dbgen {

using CsvRow = std::vector<std::string>;

struct CsvError : std::runtime_error {
    CsvError(const std::string& what, std::size_t line) : std::runtime_error(what), line(line) {}
    std::size_t line;  // 1-based line where the bad record starts
};

// Splits the whole text into records. Records end at CRLF or a bare LF; a final record needs no
// line end; a leading UTF-8 byte order mark is skipped; empty lines are skipped.
// Throws CsvError for a quote inside an unquoted field, text after a closing quote, or an
// unterminated quoted field.
std::vector<CsvRow> ParseCsv(const std::string& text);

// A parsed file whose first record names the columns.
class CsvTable {
public:
    // Reads and parses the file; throws std::runtime_error (with the path) on any failure.
    static CsvTable Load(const std::string& path);
    static CsvTable FromText(const std::string& text, const std::string& source);

    // Index of the named column; throws when the header lacks it.
    std::size_t Column(const std::string& name) const;
    const std::vector<CsvRow>& Rows() const { return rows_; }
    const std::string& Source() const { return source_; }

private:
    std::string source_;
    CsvRow header_;
    std::vector<CsvRow> rows_;
};

// The whole number in a field of the table (row and column indices); throws naming the file and the
// record when the field is empty, holds anything else or does not fit the type.
template <typename Number>
Number CsvInteger(const CsvTable& table, std::size_t row, std::size_t column) {
    const std::string& text = table.Rows()[row][column];
    Number value = 0;
    const char* end = text.data() + text.size();
    const auto result = std::from_chars(text.data(), end, value);
    if (text.empty() || result.ec != std::errc() || result.ptr != end)
        throw std::runtime_error(table.Source() + ": record " + std::to_string(row + 1) + ": bad number \"" + text +
                                 "\"");
    return value;
}

// One record as the files of data/sde are written: a field is quoted only when it holds a comma, a
// quote or a line break (quotes doubled), and the line ends with LF.
std::string CsvLine(const std::vector<std::string>& fields);

// A real number as the files of data/sde write it, which is Python's repr of a float: the shortest
// digits that read back as the same double, fixed-point with at least one decimal ("470000.0",
// "0.01") for exponents from -4 to 15, else "1e-05" or "1.5e+16".
std::string RealText(double value);

}  // namespace dbgen
