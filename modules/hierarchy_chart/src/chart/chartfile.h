// Chart files: the chart as comma-separated text, the title record first, then every node in
// pre-order (number, parent's number, three texts, box style, one text style per present text).
#pragma once

#include "chartnode.h"
#include "csvfile.h"

#include <string>
#include <vector>

namespace hierarchy_chart {

// One thing a load did to take the file as a chart (a node placed at the top level, a number read
// from a field that was more than a number ...), with the line of the file it concerns.
struct ChartFileWarning {
    int64_t line = 0;
    std::string text;
};

// The encodings of a chart file's text: the ANSI page, or UTF-8 with or without its byte-order mark.
enum class ChartEncoding { Ansi, Utf8, Utf8WithMark };

struct ChartFileResult {
    bool ok = true;
    // Load: the read-all code (CsvErrorKind/CsvErrorRecord; 0 when every record was read).
    int code = 0;
    // The line of the file the bad record starts on (0 when the file could not be opened).
    int64_t line = 0;
    // Why, in words: "unclosed quote", "7 fields", or the system's reason.
    std::string reason;
    // Load: what the load did to take the file as a chart, in file order (the first
    // kMaxChartWarnings), and how many such things there were.
    std::vector<ChartFileWarning> warnings;
    size_t warningCount = 0;
    // Load: the encoding the file was read in, which a save of the chart keeps.
    ChartEncoding encoding = ChartEncoding::Ansi;
};
inline constexpr size_t kMaxChartWarnings = 100;

// Reads the file record by record into a new tree: the title record (number 0) fills the root's entry
// (a later one again), every other record becomes a node under the first node in pre-order that holds
// its parent's number (0: the top level). A node whose parent no record before it holds goes to the
// top level: a parent the file lacks, one that comes later, and one that is the node itself or lies
// below it (the link that would close a cycle is cut). A number held twice is kept by both nodes. Each
// of these is a warning, as are a number field holding more than a number or a value beyond its
// column's 32 bits (read as far as it is a number, held at the column's bounds), the empty fields a
// line starts with (dropped) and a line of empty fields (passed over); an empty file gives a chart of
// its title alone. UTF-8 text (see CsvFile::Utf8) is converted to the ANSI page. Only what cannot be
// read refuses the file, leaving the chart as it was: a quote out of place, a record of 1-2, 6-10,
// 12-13 or 15-16 fields, text that is not UTF-8 in a marked file or holds a character the ANSI page
// lacks. Otherwise the new tree replaces the root's entry and children.
ChartFileResult LoadChart(const char* path, ChartNode& root);
// Writes the chart beside the file under a temporary name and renames it over the file once complete;
// a failure leaves an earlier file as it was and answers the system's reason. The texts are written in
// `encoding` (converted from the ANSI page for UTF-8, the mark written for Utf8WithMark); in the ANSI
// page, bytes that would read back as UTF-8 are written as UTF-8 with its mark instead.
ChartFileResult SaveChart(const char* path, const ChartNode& root, ChartEncoding encoding = ChartEncoding::Ansi);

// Gives every node below the root a number of its own, as a saved file needs them to find each
// parent again: a node keeps its number unless it is 0 or a node before it in pre-order holds it; the
// others take the numbers above the highest one kept, in pre-order (the lowest free ones once those
// run out).
void NumberChartNodes(ChartNode& root);

// The mapping of one node onto one record, and back (the record onto the fresh tree `root`): throws
// CsvRecord::IndexError for a record the mapping cannot take.
void FillChartRecord(const ChartNode& node, CsvRecord& record);
// A decimal number as the file holds it: leading blanks, an optional sign, digits up to the first
// other character (none: 0). Wider than the 32 bits a column holds, so that a larger value is seen
// (held at +-2^40).
int64_t ReadChartNumber(std::string_view text);

} // namespace hierarchy_chart
