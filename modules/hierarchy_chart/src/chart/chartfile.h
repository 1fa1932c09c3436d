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
ChartFileResult LoadChart(const char* path, ChartNode& root);
// Writes the chart beside the file under a temporary name and renames it over the file once complete;
// a failure leaves an earlier file as it was and answers the system's reason.
ChartFileResult SaveChart(const char* path, const ChartNode& root);

// The mapping of one node onto one record, and back (the record onto the fresh tree `root`): throws
// CsvRecord::IndexError for a record the mapping cannot take.
void FillChartRecord(const ChartNode& node, CsvRecord& record);
// A decimal number as the file holds it: leading blanks, an optional sign, digits up to the first
// other character (none: 0); digits beyond 32 bits keep the low 32 bits.
int32_t ReadChartNumber(std::string_view text);

} // namespace hierarchy_chart
