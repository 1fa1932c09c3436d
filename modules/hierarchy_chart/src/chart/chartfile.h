// Chart files: the chart as comma-separated text, the title record first, then every node in
// pre-order (number, parent's number, three texts, box style, one text style per present text).
#pragma once

#include "chartnode.h"
#include "csvfile.h"

#include <string>

namespace hierarchy_chart {

struct ChartFileResult {
    bool ok = true;
    // Load: the read-all code (CsvErrorKind/CsvErrorRecord; 0 when every record was read).
    int code = 0;
    // The line of the file the bad record starts on (0 when the file could not be opened).
    int64_t line = 0;
    // Why, in words: "unclosed quote", "7 fields", or the system's reason.
    std::string reason;
};

// Reads the file into a new tree and hands it to the root (its entry and children replaced) only when
// every record was taken; otherwise the chart is left as it was and the answer says where and why.
// A node's parent is the node of that number anywhere in the file (0: the top level); a file with no
// record, a number held twice, a parent the file lacks, a node that is its own ancestor, or a number
// beyond its column's 32 bits is refused. UTF-8 text (see CsvFile::Utf8) is converted to the ANSI
// page, and a character the page lacks refuses the file.
ChartFileResult LoadChart(const char* path, ChartNode& root);
// Writes the chart beside the file under a temporary name and renames it over the file once complete;
// a failure leaves an earlier file as it was and answers the system's reason. The file is in the ANSI
// page, unless its bytes would read as UTF-8: then it is written as UTF-8 with a byte-order mark.
ChartFileResult SaveChart(const char* path, const ChartNode& root);

// The mapping of one node onto one record, and back (the record onto the fresh tree `root`): throws
// CsvRecord::IndexError for a record the mapping cannot take.
void FillChartRecord(const ChartNode& node, CsvRecord& record);
// A decimal number as the file holds it: leading blanks, an optional sign, digits up to the first
// other character (none: 0). Wider than the 32 bits a column holds, so that a larger value is seen
// (held at +-2^40).
int64_t ReadChartNumber(std::string_view text);

} // namespace hierarchy_chart
