// Reads arbitrary bytes as a hatch-pattern file into a fresh brush-style table: no crash, no hang, no
// leak, and every style it adds holds line families the redraw can draw (a spacing that is not 0,
// finite values, at most ACPF_MAX_DASHES dashes and ACPF_MAX_FAMILIES families), as many as the result
// counts.
#include <coredb.h>
#include <coredb/styles.h>
#include <hostapp.h>
#include <patternlib.h>

#include "gx_fuzz.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

// Turns each input into a scratch file, loads it as patterns into a brush-style table, and then
// compares the table with what the load reported. One drawing serves the whole run, so the table
// is emptied of earlier styles before the load. The styles are then walked, with an inner walk
// over the line families of each, and the file is closed last.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static DrawingStruct* const drawing = HostDrawingNew(AppGetCurrentApp());
    TableStruct* table = BrushStyleGetHandle(drawing);
    HostPosition pos = 0;
    // Styles left from an earlier input would be counted below and break the comparison with
    // added; entries up to id 1 stay.
    for (TableEntry id = TableEntryFirst(table, &pos); id; id = TableEntryNext(table, &pos))
        if (id > 1) BrushStyleDispose(table, id);

    const std::string& path = gxfuzz::WriteScratchFile("input.pat", data, size);
    int error = -1;
    HACPF file = acpfOpen(path.c_str(), 0, 0, &error);
    if (!file || error != ACPF_OK) gxfuzz::Finding("a written file did not open");
    AcpfResult result{};
    const int added = acpfLoad(file, table, "P_", "", 0, 1, &result);
    if (!result.report || added != result.patterns)
        gxfuzz::Finding("the result does not tell what was added");
    // Holds both ways: a load that adds even one style must not carry this status, and one that
    // adds none must.
    if ((added == 0) != (result.status == ACPF_ERR_NO_PATTERN)) gxfuzz::Finding("the status does not match");
    if (result.refused > 0 && result.firstRefusedLine < 1) gxfuzz::Finding("a refusal without its line");

    int styles = 0;
    pos = 0;
    for (TableEntry id = TableEntryFirst(table, &pos); id; id = TableEntryNext(table, &pos)) {
        // Skips the same ids the clearing loop keeps, so only styles of this load are counted.
        if (id <= 1) continue;
        // Starts empty, so a name that is never filled in fails the prefix test.
        char name[512] = "";
        TableEntryGetName(table, id, name, sizeof name);
        // The length is that of the whole name, the two characters of the prefix included.
        if (std::strncmp(name, "P_", 2) != 0 || std::strlen(name) > ACPF_MAX_NAME)
            gxfuzz::Finding("a style name outside the rules", name);
        if ((BrushStyleGetFlags(table, id) & BRUSH_FLAG_KIND_MASK) != BRUSH_FLAG_HATCH)
            gxfuzz::Finding("a style that is no hatch pattern");
        ++styles;
        HostPosition at = 0;
        int families = 0;
        for (BrushPatternStruct* p = BrushStyleGetFirstPattern(table, id, &at); p;
             p = BrushStyleGetNextPattern(table, id, &at)) {
            if (++families > ACPF_MAX_FAMILIES) gxfuzz::Finding("more families than a pattern holds");
            double v[5];
            int count = 0;
            const double* dashes = nullptr;
            BrushPatternGetData(p, &v[0], &v[1], &v[2], &v[3], &v[4], &count, &dashes);
            for (double x : v)
                if (!std::isfinite(x)) gxfuzz::Finding("a value that is not finite");
            if (v[4] == 0.0 || count > ACPF_MAX_DASHES) gxfuzz::Finding("a family the redraw cannot draw");
            // A family with a count of 0 skips this loop, so its dashes pointer is not read.
            for (int i = 0; i < count; ++i)
                if (!std::isfinite(dashes[i])) gxfuzz::Finding("a dash that is not finite");
        }
    }
    if (styles != added) gxfuzz::Finding("the table holds another number of styles than were added");
    AcpfResult closed{};
    if (!acpfClose(file, &closed) || closed.status != ACPF_OK) gxfuzz::Finding("the file did not close");
    return 0;
}
