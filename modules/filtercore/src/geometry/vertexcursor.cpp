// The point-array cursor.
#include "geometry/vertexcursor.h"

CVertex& CVertexCursor::GetElement() const {
    if (!m_array || m_index < 0 || m_index >= m_array->GetSize()) AfxThrowInvalidArgException();
    return m_array->ElementAt(m_index);
}

CVertexCursor CVertexCursor::PostIncrement() {
    CVertexCursor before(*this);
    ++m_index;
    return before;
}
