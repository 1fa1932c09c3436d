// Vertices, child groups and flag variables for the tools.
#include "draggers/graphichelpers.h"

#include <coredb/properties.h>
#include <windows.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr DWORD kFlagNotFlat = 0x10000000;
constexpr int kAppFlagVariable = 20904;
constexpr int kDrawingFlagVariable = 20641;

// The length is asked for first with no buffer, so a text of another length is ruled out without
// allocating. The code counts the length without the terminator: "Gap" must give 3, and the buffer
// is then 4 bytes.
bool InfoIs(GraphicStruct* graphic, const char* name) {
    const int length = GraphicGetInfoString(graphic, nullptr, 0);
    if (length < 0 || static_cast<size_t>(length) != std::strlen(name)) return false;
    std::string info(static_cast<size_t>(length) + 1, '\0');
    GraphicGetInfoString(graphic, info.data(), length + 1);
    return std::strcmp(info.c_str(), name) == 0;
}

bool IsGroup(GraphicStruct* graphic) {
    return GraphicRecKind(graphic) == GRAPHIC_KIND_CUSTOM;
}

} // namespace

// Shrinking deletes from the front, so the last n vertices survive: with 5 vertices and n = 3, the
// first two go. Growing adds `vertex` again and again, or a zeroed one when it is null; `vertex`
// plays no part when shrinking. A failed delete or add returns 0 and leaves the changes made up to
// then in place.
int SetVertexCount(GraphicStruct* graphic, LONG n, const VertexStruct* vertex) {
    if (!graphic || n < 0) return 0;
    LONG count = GraphicVertexCount(graphic);
    while (count > n) {
        if (!GraphicVertexDelete(graphic, GraphicVertexAt(graphic, 0))) return 0;
        --count;
    }
    const VertexStruct origin{};
    while (count < n) {
        if (!GraphicVertexAdd(graphic, vertex ? vertex : &origin)) return 0;
        ++count;
    }
    return 1;
}

// Changes the vertices in place, and only the graphic's own: child graphics are not visited.
void TransformVertices(GraphicStruct* graphic, const MatrixStruct* matrix) {
    if (!graphic || !matrix) return;
    HostPosition pos = 0;
    for (VertexStruct* v = GraphicVertexFirst(graphic, &pos); v; v = GraphicVertexNext(graphic, &pos))
        VertexTransform(v, matrix);
}

BOOL IsFlatGraphic(GraphicStruct* graphic) {
    if (!graphic || (GraphicRecFlags(graphic) & kFlagNotFlat)) return FALSE;
    HostPosition pos = 0;
    // The negated comparison also turns down a NaN z, which `> 1e-7` would let through. A graphic
    // without vertices skips the loop and counts as flat.
    for (VertexStruct* v = GraphicVertexFirst(graphic, &pos); v; v = GraphicVertexNext(graphic, &pos))
        if (!(std::fabs(v->z) <= 1e-7)) return FALSE;
    return TRUE;
}

// The first child group with this info string wins, so a repeated call gives the same group
// instead of adding another. A null result means bad arguments or a failed creation or add.
GraphicStruct* FindOrAddNamedGroup(GraphicStruct* graphic, const char* name) {
    if (!graphic || !name) return nullptr;
    HostPosition pos = 0;
    for (GraphicStruct* child = GraphicFirst(graphic, &pos); child; child = GraphicNext(graphic, &pos))
        if (IsGroup(child) && InfoIs(child, name)) return child;
    GraphicStruct* group = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_CUSTOM);
    if (!group) return nullptr;
    GraphicSetInfoString(group, name);
    if (!GraphicAdd(graphic, group)) {
        // The group was not attached to anything, so it has to be disposed of here or it would
        // leak.
        GraphicDispose(&group);
        return nullptr;
    }
    return group;
}

// All matches are collected before the first copy is added, so adding cannot disturb the walk
// through `from`. A gap that cannot be copied or added is skipped, and the result counts just
// those that arrived. Gaps already in `to` are not compared, so a second call adds them again.
int CopyGaps(GraphicStruct* from, GraphicStruct* to) {
    if (!from || !to || from == to) return 0;
    std::vector<GraphicStruct*> gaps;
    HostPosition pos = 0;
    for (GraphicStruct* child = GraphicFirst(from, &pos); child; child = GraphicNext(from, &pos))
        if (IsGroup(child) && InfoIs(child, "Gap")) gaps.push_back(child);
    int copied = 0;
    for (GraphicStruct* gap : gaps) {
        GraphicStruct* copy = GraphicCopyEx(gap);
        if (!copy) continue;
        if (!GraphicAdd(to, copy)) {
            GraphicDispose(&copy);
            continue;
        }
        ++copied;
    }
    return copied;
}

BOOL IsWindows9x() {
    const DWORD version = GetVersion();
    // GetVersion sets the high bit on systems outside the NT line. Win32s sets it too but reports
    // major version 3, which the test for 4 or more excludes.
    return (version & 0x80000000u) && LOBYTE(LOWORD(version)) >= 4 ? TRUE : FALSE;
}

BOOL GetAppFlag20904() {
    AppStruct* app = AppGetCurrentApp();
    int value = 0;
    return app && TableGetIntVar(AppGetTableEx(app, APP_TABLE_VARIABLES), kAppFlagVariable, &value) && value
               ? TRUE
               : FALSE;
}

BOOL GetDrawingFlag20641(DrawingStruct* drawing) {
    int value = 0;
    return drawing && TableGetIntVar(DrawingGetTableEx(drawing, DRAWING_TABLE_VARIABLES), kDrawingFlagVariable,
                                     &value) && value
               ? TRUE
               : FALSE;
}

// Any nonzero value is stored as 1; a null drawing is ignored.
void SetDrawingFlag20641(DrawingStruct* drawing, BOOL value) {
    if (drawing) TableSetIntVar(DrawingGetTableEx(drawing, DRAWING_TABLE_VARIABLES), kDrawingFlagVariable, value ? 1 : 0);
}
