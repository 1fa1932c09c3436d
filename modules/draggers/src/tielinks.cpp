// Ties between graphics through the host's tie methods: a sketch and its source, a profile's parts
// and the graphics their tie information names.
#include "draggers/tieinfo.h"

#include <coredb.h>
#include <tieapi.h>
#include <tracelib.h>

#include <string>
#include <vector>

namespace {

// Gives 0 when the host has no servers table; both callers read 0 as a missing method and make no
// tie.
TableEntry TieMethod(const char* name) {
    TableStruct* servers = TieGetServersTable();
    HostPosition pos = 0;
    return servers ? TableEntryGetIDFirst(servers, &pos, name) : 0;
}

void Trace(const std::string& text) {
    if (g_bKVDebugEnable) KVDebugLine(__FILE__, __LINE__, text.c_str());
}

} // namespace

int LinkSketchTie(GraphicStruct* first, GraphicStruct* second) {
    DrawingStruct* drawing = first ? GraphicGetDrawing(first) : nullptr;
    const TableEntry method = TieMethod(kSketchTieMethod);
    if (!drawing || !second || !method) return 0;
    if (!dbTieMethodAddTie(DrawingGetApp(drawing), drawing, method, first, second, 0)) return 0;
    // Both graphics are marked only once the tie exists, so a failed add leaves their flags alone;
    // the OR keeps the flags already set.
    GraphicRecSetFlags(first, GraphicRecFlags(first) | GRAPHIC_FLAG_TIED);
    GraphicRecSetFlags(second, GraphicRecFlags(second) | GRAPHIC_FLAG_TIED);
    return 1;
}

// Answers the number of ties made, so 0 covers a null group, a missing method and parts without
// usable tie information alike.
int LinkProfileTies(GraphicStruct* group) {
    DrawingStruct* drawing = group ? GraphicGetDrawing(group) : nullptr;
    const TableEntry method = TieMethod(kProfileTieMethod);
    if (!drawing || !method) return 0;
    AppStruct* app = DrawingGetApp(drawing);
    int made = 0;
    HostPosition pos = 0;
    const DWORD parts = GRAPHIC_CHILD_NORMAL | GRAPHIC_CHILD_GENERATED;
    for (GraphicStruct* part = GraphicFirst(group, &pos, 0, parts); part;
         part = GraphicNext(group, &pos, 0, parts)) {
        // A part may carry either tie information or both, and each is read on its own: one that
        // is missing or unreadable does not stop the other.
        for (const char* name : {kProfileTieInfo, kProfileTieInfoAxis}) {
            std::vector<char> text;
            if (!GetTieInfoText(part, name, &text)) continue;
            TieInfo info;
            if (!ReadTieInfo(text.data(), text.size(), &info)) {
                Trace(std::string(name) + " of graphic " + std::to_string(GraphicGetID(part)) +
                      ": not tie information, passed over");
                continue;
            }
            for (const LONG id : info.ids) {
                GraphicStruct* source = DrawingGetGraphicFromID(drawing, id);
                if (!source) {
                    Trace(std::string(name) + ": no graphic " + std::to_string(id) + ", passed over");
                    continue;
                }
                // The named graphic goes in first and the part second. With three ids, of which
                // one finds no graphic and one add fails, the count rises by 1.
                made += dbTieMethodAddTie(app, drawing, method, source, part, 0) ? 1 : 0;
            }
        }
    }
    return made;
}
