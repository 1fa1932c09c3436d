// A cursor over an array of points: the array and an index into it.
#pragma once

#include "geometry/vertex.h"

#include <afx.h>
#include <afxtempl.h>

class CVertexCursor {
public:
    CVertexCursor(CArray<CVertex>* array, INT_PTR start = 0) : m_array(array), m_index(start) {}

    // The point at the index; an index outside the array (or no array) throws the MFC
    // invalid-argument exception.
    CVertex& GetElement() const;
    CVertex* operator->() const { return &GetElement(); }

    // A copy of the cursor as it was, then advances by one.
    CVertexCursor PostIncrement();
    CVertexCursor operator++(int) { return PostIncrement(); }

    INT_PTR GetIndex() const { return m_index; }
    // Cursors compare by their indices only.
    bool operator!=(const CVertexCursor& other) const { return m_index != other.m_index; }

private:
    CArray<CVertex>* m_array;
    INT_PTR m_index;
};
