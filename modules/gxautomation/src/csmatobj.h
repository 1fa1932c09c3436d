// The coordinate-system matrix of one graphic (Graphic.CS): an aggregate of the Graphic that reads
// and writes the graphic's own matrix (none reads as the identity). Every member needs a graphic in
// space mode 1 that is no OLE object, data or extended data; the setters demand orthonormal matrices
// and change the graphic inside one notify record of its drawing.
#pragma once

#include "matobj.h"

class CCsMatrixObject : public CGXRoot,
                        public IDispatchImpl<IMatrix, &IID_IMatrix, &LIBID_ZEMOGX, 4, 0>,
                        public ISupportErrorInfoImpl<&IID_IMatrix> {
public:
    BEGIN_COM_MAP(CCsMatrixObject)
    COM_INTERFACE_ENTRY2(IDispatch, IMatrix)
    COM_INTERFACE_ENTRY(IMatrix)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    // The owner Graphic (the outer object), kept without a reference.
    void SetOwner(IGraphic* owner) { m_owner = owner; }
    // The owner's host graphic, null when there is none.
    GraphicStruct* GetGraphic() const;

    GX_IMATRIX_MEMBERS

private:
    // The graphic, when it is one whose coordinate system the object may touch (else the report).
    HRESULT Check(GraphicStruct** graphic);
    // Check, then Unsupported: the members that do not apply to a coordinate system.
    HRESULT Unsupported();
    // Makes `next` (owned here) the graphic's matrix: orthonormal only; the ancestors' extents marked
    // when asked; the change told to the drawing inside one notify record.
    HRESULT Apply(GraphicStruct* graphic, MatrixStruct* next, bool extents);

    IGraphic* m_owner = nullptr;
};

namespace gxauto {
// Marks the extents of a graphic's ancestors dirty after a change of its frame, when it has the
// extents flag: up the parent links to the first ancestor that has the flag itself (not included).
void MarkAncestorExtentsDirty(GraphicStruct* graphic);
} // namespace gxauto
