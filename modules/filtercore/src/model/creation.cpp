/*
 * Sets matrices, flags and vertices on host graphics and looks up their classes; the point
 * overload of Add works out a flag word and passes it to the coordinate overload.
 */
#include "creation.h"

#include "filtererror.h"

namespace creategr {

void ApplyTransform(GraphicStruct* graphic, GraphicStruct* parent, const CHMatrix& transform) {
    if (GraphicGetSpaceMode(parent) == 1)
        GraphicSetMatrix(graphic, transform.GetHandle(), 0);
    else if (!transform.IsIdentity())
        GraphicTransform(graphic, transform.GetHandle(), 0, 0, 0, 0);
}

LONG RegenId(AppStruct* app, const char* name) {
    const LONG id = RegenMethodFromName(app, name);
    if (id == 0) throw new CExceptionKvw(FILTER_ERR_API);
    return id;
}

void SetFlags(GraphicStruct* graphic, DWORD bits, bool on) {
    // Reading the word first keeps the other bits: 5 with bit 4 cleared gives 1.
    const DWORD flags = GraphicRecFlags(graphic);
    GraphicRecSetFlags(graphic, on ? flags | bits : flags & ~bits);
}

void CVertexAdder::Add(double x, double y, double z, WORD flags) {
    VertexStruct* v = m_vertex.GetHandle();
    VertexSet(v, x, y, z);
    // The vertex is reused, so its flags are written each time.
    VertexSetFlags(v, flags);
    GraphicVertexAdd(m_graphic, v);
}

void CVertexAdder::Add(const CVertex& point, bool second) {
    WORD flags = point.IsPenUp() ? 0 : VERTEX_FLAG_DRAWN;
    if (second && point.GetFlag2()) flags |= VERTEX_FLAG_SECOND;
    Add(point.GetX(), point.GetY(), point.GetZ(), flags);
}

} // namespace creategr
