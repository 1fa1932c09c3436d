#include "model/meshgr.h"

#include <climits>
#include <cstdint>
#include <vector>

IMPLEMENT_DYNAMIC(C3DMesh, CSurface)

namespace {

// Writes the corners into the holder's facet (a new one when the holder is empty).
void SetCorners(CHFacet& facet, const int* indices, int count) {
    if (facet.IsEmpty()) facet = CHFacet();
    if (!FacetSet(facet.GetHandle(), indices, count)) AfxThrowMemoryException();
}

// Whether the mesh's rows x columns are its vertices, each indexed by an int: a grid of other sizes
// has no facets (its indices would run past the vertices, or its walk past what its vertices justify).
bool GridFits(GraphicStruct* mesh, int rows, int columns) {
    if (rows < 2 || columns < 2) return false;
    const int64_t cells = int64_t(rows) * columns;
    return cells <= INT_MAX && cells == GraphicVertexCount(mesh, 0, 0xFFFF);
}

} // namespace

C3DMesh::C3DMesh(const CBrushedPropertyGr& properties, GraphicStruct* graphic)
    : CSurface(graphic, properties) {}

C3DMesh::C3DMesh(const CBrushedPropertyGr& properties) : CSurface(properties) {
    Reset();
}

C3DMesh::~C3DMesh() = default;

void C3DMesh::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const C3DMesh*>(&source);
    if (!other) AfxThrowInvalidArgException();
    *this = *other;
}

C3DMesh& C3DMesh::operator=(const C3DMesh& other) {
    if (&other != this) {
        AssignSurface(other);
        m_row = 0;
        m_column = 0;
    }
    return *this;
}

CCommonGr* C3DMesh::CreateDefault() const {
    return new C3DMesh(CBrushedPropertyGr());
}

BYTE C3DMesh::GetKind() const {
    return GRAPHIC_KIND_MESH;
}

void C3DMesh::AddPolylineFacet(const CPolyLine3D&) {}

int C3DMesh::GetFacetCount() {
    return 0;
}

void C3DMesh::Reset() {
    m_vertexMap.RemoveAll();
    m_normalMap.RemoveAll();
    m_surface.Create(GRAPHIC_KIND_MESH, -1);
}

CHFacet& C3DMesh::NextFacet(CHFacet& facet, BOOL start) {
    if (start) {
        m_column = 0;
        m_row = -1;
        if (GetCapFacet(facet, TRUE)) return facet;
    } else if (m_column < 0) {
        facet.Dispose();
        return facet;
    }
    GraphicStruct* mesh = m_surface.GetGraphic();
    const int rows = mesh ? GraphicRecMeshRows(mesh) : 0;
    const int columns = mesh ? GraphicRecMeshCols(mesh) : 0;
    if (!GridFits(mesh, rows, columns)) {
        // A grid of one row or column has no quads.
        m_column = -1;
        facet.Dispose();
        return facet;
    }
    const WORD closed = GraphicRecClosed(mesh);
    const int rowEnd = (closed & GRAPHIC_CLOSED) ? rows : rows - 1;
    const int columnEnd = (closed & GRAPHIC_CLOSED_COLS) ? columns : columns - 1;
    if (++m_row >= rowEnd) {
        m_row = 0;
        if (++m_column >= columnEnd) {
            m_column = -1;
            if (!GetCapFacet(facet, FALSE)) facet.Dispose();
            return facet;
        }
    }
    const int nextRow = (m_row + 1) % rows;
    const int nextColumn = (m_column + 1) % columns;
    const int corners[4] = {m_row * columns + m_column, nextRow * columns + m_column,
                            nextRow * columns + nextColumn, m_row * columns + nextColumn};
    SetCorners(facet, corners, 4);
    return facet;
}

int C3DMesh::GetCapFacet(CHFacet& facet, BOOL start) {
    GraphicStruct* mesh = m_surface.GetGraphic();
    if (!mesh) return 0;
    const WORD closed = GraphicRecClosed(mesh);
    const bool acrossRows = (closed & GRAPHIC_CLOSED) != 0;
    const bool acrossColumns = (closed & GRAPHIC_CLOSED_COLS) != 0;
    const int rows = GraphicRecMeshRows(mesh);
    const int columns = GraphicRecMeshCols(mesh);
    if (!(closed & GRAPHIC_CAPPED) || acrossRows == acrossColumns || !GridFits(mesh, rows, columns)) return 0;

    // Closed across rows: the cap is the first or last column, row by row; closed across columns:
    // the first or last row, column by column.
    const int count = acrossRows ? rows : columns;
    std::vector<int> corners;
    corners.reserve(static_cast<size_t>(count));
    const VertexStruct* previous = nullptr;
    for (int k = 0; k < count; ++k) {
        const int index =
            acrossRows ? k * columns + (start ? 0 : columns - 1) : (start ? 0 : rows - 1) * columns + k;
        const VertexStruct* v = GraphicVertexAt(mesh, index);
        // A corner that repeats the one before ends the cap (a degenerate, collapsed end).
        if (!v || (previous && VertexEqual(v, previous))) break;
        corners.push_back(index);
        previous = v;
    }
    if (corners.size() < 3) return 0;
    SetCorners(facet, corners.data(), static_cast<int>(corners.size()));
    return 1;
}

GraphicStruct* C3DMesh::CreateGraphic(AppStruct* app, GraphicStruct* parent, DrawingStruct* drawing) {
    GraphicStruct* graphic = CSurface::CreateGraphic(app, parent, drawing);
    m_row = 0;
    m_column = 0;
    return graphic;
}
