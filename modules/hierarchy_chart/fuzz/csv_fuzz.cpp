// The chart file reader on any bytes: no crash, leak or unbounded work; a failed load leaves the chart
// alone; a chart that loads, numbered as the editing page numbers it before a save, holds each number
// once, and saves and loads again into the same chart without a warning (an absent text and an empty
// one are alike: a save writes both as an empty column).
#include "chartfile.h"
#include "gx_fuzz.h"

#include <unordered_set>

using namespace hierarchy_chart;

namespace {

void Normalise(ChartNode& root) {
    for (ChartNode* n = &root; n; n = n->NextInPreorder(&root)) {
        ChartEntry& e = n->Entry();
        for (std::optional<std::string>* t : {&e.text1, &e.text2, &e.text3})
            if (!*t) t->emplace();
    }
}

bool DistinctNumbers(const ChartNode& root) {
    std::unordered_set<int32_t> seen;
    for (const ChartNode* n = root.FirstChild(); n; n = n->NextInPreorder(&root))
        if (n->Entry().number == 0 || !seen.insert(n->Entry().number).second) return false;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& in = gxfuzz::WriteScratchFile("chart.csv", data, size);
    ChartNode first;
    if (!LoadChart(in.c_str(), first).ok) {
        if (first.FirstChild() || first.Entry().text1) gxfuzz::Finding("a failed load changed the chart");
        return 0;
    }
    NumberChartNodes(first);
    if (!DistinctNumbers(first)) gxfuzz::Finding("a numbered chart holds a number twice, or 0 below the title");
    const std::string out = in + ".saved.csv";
    const ChartFileResult saved = SaveChart(out.c_str(), first);
    if (!saved.ok) gxfuzz::Finding("the chart could not be saved: " + saved.reason);
    ChartNode second;
    const ChartFileResult again = LoadChart(out.c_str(), second);
    if (!again.ok) gxfuzz::Finding("a saved chart does not load: " + again.reason);
    if (again.warningCount != 0) gxfuzz::Finding("a saved chart loads with a warning: " + again.warnings[0].text);
    Normalise(first);
    Normalise(second);
    if (!SameTree(first, second)) gxfuzz::Finding("the chart changed on its way through the file");
    return 0;
}
