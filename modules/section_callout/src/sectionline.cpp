/*
 * Builds the drag handles of a section line and turns their movement into changes of the graphic.
 * DoBuildInternalEEs derives the handle positions from the current geometry and stores the depth
 * in m_sideDepth. DoDragEEVertex_Direct updates that value from an arrow and writes it back
 * through SetSideDepth, while a height goes to the property setter instead. A drag therefore
 * relies on an earlier build. The ortho queries walk the collection of handles to find the end
 * opposite a dragged one.
 */
#include "sectionline.h"

#include "sectioncalloutprops.h"
#include "sectiongeometry.h"
#include "sectionmodule.h"

#include <appapi.h>
#include <coredb/drawingdb.h>

#include <cmath>

namespace {

using section::Point;
using section::VertexPoint;

constexpr COLORREF kHandleColour = 0xff0000; // a COLORREF: blue
constexpr int kHeightHandleType = 4;

VertexStruct* Place(VertexStruct*& vertex, const Point& p) {
    if (!vertex) vertex = VertexNewEx();
    VertexSet(vertex, p.x, p.y, p.z);
    return vertex;
}

// Adds a new handle to the entity's collection (which holds it from then on); AddInternalEE's answer.
template <class Handle>
int Adopt(CBaseEditEntity& owner, Handle* handle) {
    handle->AddRef();
    const int answer = owner.AddInternalEE(handle);
    handle->Release();
    return answer;
}

} // namespace

CEESectionLine::CEESectionLine() {
    m_nVertexHandleType = EE_TYPE_VERTEX;
}

CEESectionLine::~CEESectionLine() {
    VertexDispose(&m_sideArrowPosition);
    VertexDispose(&m_lineArrowPosition);
    VertexDispose(&m_heightHandlePosition);
    GraphicDispose(&m_heightHandleShape);
}

int CEESectionLine::DoBuildInternalEEs() {
    // The handles of an earlier build went with the collection.
    m_sideArrow = m_lineArrow = nullptr;
    m_heightHandle = nullptr;
    if (const int answer = CEEGraphicPolyline::DoBuildInternalEEs()) return answer;
    GraphicStruct* g = m_graphic;
    const double h = section::Height(g);
    const double s = section::SideDepth(g);
    Point u, n;
    // The arrows need exactly five vertices and two distinct ends; without them the entity keeps
    // just the handles the base class built.
    const bool hasN = GraphicVertexCount(g) == 5 && section::LineFrame(g, u, n);
    const bool hasM = GraphicVertexCount(g) >= 2;
    if (!hasN || !hasM) {
        m_height = h;
        m_sideDepth = s;
        return 0;
    }
    const Point p0 = VertexPoint(g, 0), p1 = VertexPoint(g, 1);
    const Point m{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2, 0.0};
    // For the line (0,0,0) to (10,0,0) with depth 4 and height 3, the side arrow is at (5,-4,0),
    // the line arrow at (5,0,0) and the height handle at (5,0,3).
    Place(m_sideArrowPosition, {m.x + s * n.x, m.y + s * n.y, m.z + s * n.z});
    Place(m_lineArrowPosition, m);
    VertexStruct direction{}, across{};
    VertexSet(&direction, n.x, n.y, n.z);
    VertexSet(&across, -n.y, n.x, 0.0);
    m_sideArrow = new CEEArrow;
    m_sideArrow->Init(m_sideArrowPosition, &direction, &across, kHandleColour);
    int added = Adopt(*this, m_sideArrow);
    m_lineArrow = new CEEArrow;
    m_lineArrow->Init(m_lineArrowPosition, &direction, &across, kHandleColour);
    added = Adopt(*this, m_lineArrow);
    // A height within 1e-7 of zero gets no handle, which leaves m_heightHandle null for the drag
    // and lock code.
    if (std::fabs(h) > 1e-7) {
        if (!m_heightHandleShape) m_heightHandleShape = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
        VertexStruct* position = Place(m_heightHandlePosition, {m.x, m.y, m.z + h});
        m_heightHandle = new CEEVertex;
        m_heightHandle->Init(position, kHeightHandleType, kHandleColour, 1);
        m_heightHandle->SetBehaviour(1, 1, 1);
        added = Adopt(*this, m_heightHandle);
        // The shape: an arrow standing at the handle, across the line.
        VertexStruct* along = VectorGetDirection(GraphicVertexAt(g, 0), GraphicVertexAt(g, 1));
        VertexStruct xPoint{}, above{};
        VertexSetFrom(&xPoint, position, VertexGetX(along), VertexGetY(along), VertexGetZ(along));
        VertexSetFrom(&above, position, 0.0, 0.0, 1.0);
        MatrixStruct* basis = MatrixBasisTo(position, &xPoint, &above);
        UpdateArrowMark(GraphicGetDrawing(g), GraphicGetMatrix(g), basis, m_heightHandleShape, position, 1.0, 3.0);
        MatrixDispose(&basis);
        VertexDispose(&along);
        GraphicSetBrushColor(m_heightHandleShape, kHandleColour);
        m_heightHandle->SetCustomShape(m_heightHandleShape);
    }
    if (added != 0) return added;
    m_height = h;
    m_sideDepth = s;
    return 0;
}

int CEESectionLine::DoDragEEVertex_Direct(CEEVertex* handle, const VertexStruct* offset) {
    GraphicStruct* g = m_graphic;
    Point u, n;
    if (!handle || GraphicVertexCount(g) != 5 || !section::LineFrame(g, u, n))
        return CEEGraphic::DoDragEEVertex_Direct(handle, offset);
    const double dx = VertexGetX(offset), dy = VertexGetY(offset), dz = VertexGetZ(offset);
    VertexStruct scratch{};
    if (handle == m_heightHandle) {
        VertexStruct start{};
        VertexSet(&start, m_dDragBeginX, m_dDragBeginY, m_dDragBeginZ);
        VertexWorldToLocal(&start);
        // The handle was built at z = height, over a midpoint with z 0, so its local start z plus
        // the offset is the new height: 3 and 2 give 5.
        const double height = dz + VertexGetZ(&start);
        const LONG base = section::BaseId();
        if (base) SectionCalloutSetProperty(g, base + kSectionHeight, VT_R8, &height, 0);
        return 4;
    }
    if (handle == m_sideArrow || handle == m_lineArrow) {
        VertexStruct* p = handle->GetSourceVertex();
        // Counted from the original position, so repeated calls in one drag do not add up.
        VertexSetFrom(p, handle->GetOriginalSourceVertex(), dx, dy, dz);
        const double px = VertexGetX(p), py = VertexGetY(p);
        if (handle == m_sideArrow) {
            // The cross product below is zero or less to the right of the run from 0 to 1. For
            // (0,0) to (10,0) a point at (5,-6) gives -60 and sets the depth; (5,2) gives 20, and
            // the last depth stays.
            const Point p0 = VertexPoint(g, 0), p1 = VertexPoint(g, 1);
            // On the side of n, or on the line.
            if ((p1.x - p0.x) * (py - p1.y) - (p1.y - p0.y) * (px - p1.x) <= 0)
                m_sideDepth = GetProjection(GraphicVertexAt(g, 0), GraphicVertexAt(g, 1), p, &scratch);
        } else {
            const Point p2 = VertexPoint(g, 2), p3 = VertexPoint(g, 3);
            // Not beyond the far side: the line moves parallel, the far side stays.
            if ((p2.x - p3.x) * (py - p2.y) - (p2.y - p3.y) * (px - p2.x) >= 0) {
                const double depth = GetProjection(GraphicVertexAt(g, 2), GraphicVertexAt(g, 3), p, &scratch);
                m_sideDepth = depth;
                // n still fits, since the line moves parallel to itself. With the far side at y =
                // -4 and n = (0,-1,0), a depth of 3 places vertex 0 at (0,-1), 3 above vertex 3.
                VertexSetFrom(GraphicVertexAt(g, 0), GraphicVertexAt(g, 3), -depth * n.x, -depth * n.y, -depth * n.z);
                VertexSetFrom(GraphicVertexAt(g, 1), GraphicVertexAt(g, 2), -depth * n.x, -depth * n.y, -depth * n.z);
            }
        }
    }
    // A plain vertex handle comes here too, with the depth of the last build or arrow drag.
    section::SetSideDepth(g, m_sideDepth);
    return CEEGraphic::DoDragEEVertex_Direct(handle, offset);
}

int CEESectionLine::GetLockFlag(WORD* lock) {
    // Answers 1 only while the height handle is both dragged and selected. The flags then gain 0x1
    // and 0x2 and lose 0x4, so 0x4 comes back as 0x3.
    if (!lock || !m_heightHandle || !m_heightHandle->IsDragging() || !m_heightHandle->IsSelected()) return 0;
    *lock = WORD((*lock & ~0x4) | 0x1 | 0x2);
    return 1;
}

BOOL CEESectionLine::CanEntityOrthoOrigin() {
    int held = 0;
    CEECIterator it(InternalEEs(), EE_CLASS_HANDLE | EE_CLASS_VERTEX);
    // The count rises only for a handle that passes the other three tests, so the second dragged
    // vertex handle ends the walk.
    for (CBaseEditEntity* e = it.First(); e; e = it.Next())
        if (e->GetEEType() == EE_TYPE_VERTEX && e->IsDragging() && e->IsSelected() && ++held > 1) return FALSE;
    return TRUE;
}

VertexStruct* CEESectionLine::GetEntityOrthoOrigin() {
    VertexStruct* held = nullptr;
    bool holding = false;
    VertexStruct* v0 = GraphicVertexAt(m_graphic, 0);
    VertexStruct* v1 = GraphicVertexAt(m_graphic, 1);
    CEECIterator it(InternalEEs(), EE_CLASS_HANDLE | EE_CLASS_VERTEX);
    for (CBaseEditEntity* e = it.First(); e; e = it.Next()) {
        if (e->GetEEType() != EE_TYPE_VERTEX || !e->IsDragging() || !e->IsSelected()) continue;
        if (!holding) {
            const VertexStruct* source = static_cast<CEEVertex*>(e)->GetSourceVertex();
            // Source pointers are compared with the graphic's own vertices: dragging end 0 gives
            // end 1 as the origin and the other way round. When both ends are dragged, the second
            // clears the answer again.
            held = source == v0 ? v1 : source == v1 ? v0 : nullptr;
            holding = held != nullptr;
        } else {
            held = nullptr;
            holding = false;
        }
    }
    return held;
}
