// The BoundingBox object: an axis-aligned box whose two corners are free-standing vertices, each
// owned by a Vertex object the box holds. The box asks its corner objects for their current vertex on
// every call, so a corner deleted through its object counts as a missing corner.
#pragma once

#include "gxmodule.h"

#include <coredb.h>

class CVertexObject;

class CBoundingBoxObject : public CGXRoot,
                           public IDispatchImpl<BoundingBox, &IID_BoundingBox, &LIBID_ZEMOGX, 4, 0>,
                           public ISupportErrorInfoImpl<&IID_BoundingBox> {
public:
    ~CBoundingBoxObject();

    BEGIN_COM_MAP(CBoundingBoxObject)
    COM_INTERFACE_ENTRY2(IDispatch, BoundingBox)
    COM_INTERFACE_ENTRY(BoundingBox)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    // Makes the corners, at the extents' corners when they are valid.
    HRESULT Init(const ExtentsStruct* extents);

    STDMETHODIMP get_Empty(ZEMO_BOOL* pVal) override;
    STDMETHODIMP get_Max(IVertex** pVal) override;
    STDMETHODIMP get_Min(IVertex** pVal) override;
    STDMETHODIMP DirToNearestFace(IVertex* Vertex, VARIANT* IgnoreZAxis, VARIANT* OtherVertex,
                                  ZemoDirection* pVal) override;
    STDMETHODIMP Inflate(double InflateBy) override;
    STDMETHODIMP Set(VARIANT* Center, VARIANT* Size) override;
    STDMETHODIMP Union(VARIANT* box) override;
    STDMETHODIMP Intersect(VARIANT* box) override;
    STDMETHODIMP Subtract(VARIANT* box) override;

private:
    // The corners' current vertices; false when either is missing (no object, or one detached).
    bool Corners(VertexStruct** min, VertexStruct** max) const;
    // A member's start: the out pointer (when one is given), then both corners.
    template <class T>
    HRESULT Begin(T* out, VertexStruct** min, VertexStruct** max);
    HRESULT Begin(VertexStruct** min, VertexStruct** max);
    HRESULT Corner(CVertexObject* corner, IVertex** out);

    CVertexObject* m_min = nullptr; // counted
    CVertexObject* m_max = nullptr; // counted
};

namespace gxauto {
// A new BoundingBox over the extents (null or invalid: both corners at the origin), with a reference.
HRESULT NewBoundingBox(const ExtentsStruct* extents, BoundingBox** out);
} // namespace gxauto
