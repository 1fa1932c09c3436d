#include "model/polylinegr.h"

#include "dbutil/hostnumeric.h"

#include <cmath>

IMPLEMENT_DYNAMIC(CPolyLine3D, CCommonGr)

namespace {
// Vertices within this distance in z count as lying in one plane.
} // namespace

CPolyLine3D::CPolyLine3D(const CBrushedPropertyGr& properties, int closed)
    : m_properties(properties), m_closed(closed) {}

CPolyLine3D::~CPolyLine3D() = default;

void CPolyLine3D::AssignPolyline(const CPolyLine3D& other) {
    m_closed = other.m_closed;
    m_planarity = other.m_planarity;
    m_vertices = other.m_vertices;
    m_properties = other.m_properties;
}

void CPolyLine3D::Assign(const CCommonGr& source) {
    const auto* other = dynamic_cast<const CPolyLine3D*>(&source);
    if (!other) AfxThrowInvalidArgException();
    if (other == this) return;
    AssignPolyline(*other);
}

CCommonGr* CPolyLine3D::CreateDefault() const {
    return new CPolyLine3D(CBrushedPropertyGr());
}

BYTE CPolyLine3D::GetKind() const {
    return GRAPHIC_KIND_CUSTOM;
}

CPropertyGr* CPolyLine3D::GetProperties() {
    return &m_properties;
}

void CPolyLine3D::AppendToPolyline(CPolyLine3D& polyline, int) {
    // Counted first: appending a polyline to itself copies each vertex once.
    const int count = GetVertexCount();
    for (int i = 0; i < count; ++i) {
        const CPolyLine3D& self = *this;
        polyline.AddVertex(self.GetVertex(i));
    }
}

void CPolyLine3D::AddVertex(const CVertex3D& vertex) {
    if (m_planarity == 0 && !m_vertices.IsEmpty()) {
        const CPolyLine3D& self = *this;
        if (std::fabs(vertex.GetZ() - self.GetVertex(0).GetZ()) > kNearZero) m_planarity = 1;
    }
    m_vertices.Add(vertex);
}

CVertex3D& CPolyLine3D::GetVertex(int index) {
    CVertex3D& vertex = static_cast<CVertex3D&>(*m_vertices.GetItem(index));
    m_planarity = 1;
    return vertex;
}

const CVertex3D& CPolyLine3D::GetVertex(int index) const {
    return static_cast<const CVertex3D&>(*m_vertices.GetItem(index));
}

CVertex3D& CPolyLine3D::GetLastVertex() {
    return GetVertex(GetVertexCount() - 1);
}

CContainerGr& CPolyLine3D::GetVertices() {
    m_planarity = 1;
    return m_vertices;
}

void CPolyLine3D::SetClosed(int closed, int closeNow) {
    m_closed = closed;
    if (!closeNow || !closed || IsEmpty()) return;
    const CVertex3D& first = GetVertex(0);
    if (GetLastVertex().IsSamePoint(first)) return;
    AddVertex(first);
    GetLastVertex().SetPenUp(0);
}

void CPolyLine3D::Reset() {
    m_vertices.Clear();
    m_closed = 0;
    m_planarity = 0;
}

void CPolyLine3D::MoveVerticesFrom(CPolyLine3D& other, int index) {
    const int count = other.GetVertexCount();
    if (index < 0 || index > count) AfxThrowInvalidArgException();
    m_planarity = 1;
    // Moving the tail of a polyline onto its own end leaves it as it was.
    if (&other == this) return;
    // Grown first, so that no vertex is ever owned by both lists if growing fails.
    const INT_PTR start = m_vertices.GetSize();
    const INT_PTR moved = count - index;
    m_vertices.SetSize(start + moved, -1);
    for (INT_PTR i = 0; i < moved; ++i)
        m_vertices.SetAt(start + i, other.m_vertices.GetAt(index + i));
    other.m_vertices.RemoveAt(index, moved);
}
