// The coordinate-system matrix of one graphic (Graphic.CS): an aggregate of the Graphic that reads
// and writes the graphic's own matrix (none reads as the identity). Every member needs a graphic in
// space mode 1 that is no OLE object, data or extended data; the setters demand orthonormal matrices
// and change the graphic inside one notify record of its drawing.
#pragma once

#include "module.h"

class CCsMatrixObject : public CComObjectRootEx<CComMultiThreadModel>,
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

    STDMETHODIMP GetEntry(LONG i, LONG j, DOUBLE* pVal) override;
    STDMETHODIMP SetEntry(LONG i, LONG j, DOUBLE e) override;
    STDMETHODIMP GetEntries(DOUBLE* e00, DOUBLE* e01, DOUBLE* e02, DOUBLE* e03, DOUBLE* e10, DOUBLE* e11,
                            DOUBLE* e12, DOUBLE* e13, DOUBLE* e20, DOUBLE* e21, DOUBLE* e22, DOUBLE* e23,
                            DOUBLE* e30, DOUBLE* e31, DOUBLE* e32, DOUBLE* e33) override;
    STDMETHODIMP SetEntries(DOUBLE e00, DOUBLE e01, DOUBLE e02, DOUBLE e03, DOUBLE e10, DOUBLE e11, DOUBLE e12,
                            DOUBLE e13, DOUBLE e20, DOUBLE e21, DOUBLE e22, DOUBLE e23, DOUBLE e30, DOUBLE e31,
                            DOUBLE e32, DOUBLE e33) override;
    STDMETHODIMP get__Handle(LONG* pVal) override;
    STDMETHODIMP Duplicate(IMatrix** pVal) override;
    STDMETHODIMP GetArray(VARIANT* ArrayEntries) override;
    STDMETHODIMP Identity() override;
    STDMETHODIMP Invert() override;
    STDMETHODIMP Rotate(DOUBLE XAxis, DOUBLE YAxis, DOUBLE ZAxis, DOUBLE Angle, VARIANT* XCenter, VARIANT* YCenter,
                        VARIANT* ZCenter, VARIANT* Concat) override;
    STDMETHODIMP Scale(DOUBLE XScale, DOUBLE YScale, DOUBLE ZScale, VARIANT* XCenter, VARIANT* YCenter,
                       VARIANT* ZCenter, VARIANT* Concat) override;
    STDMETHODIMP SetArray(VARIANT* ArrayEntries) override;
    STDMETHODIMP Translate(DOUBLE X, DOUBLE Y, DOUBLE Z, VARIANT* Concat) override;
    STDMETHODIMP Transpose() override;
    STDMETHODIMP TranslateScaleAndRotateZ(DOUBLE X, DOUBLE Y, DOUBLE Z, DOUBLE XScale, DOUBLE YScale, DOUBLE ZScale,
                                          DOUBLE Angle, VARIANT* XCenter, VARIANT* YCenter, VARIANT* ZCenter,
                                          VARIANT* Concat) override;
    STDMETHODIMP IsEqual(IDispatch* pIDisp, ZEMO_BOOL* pVal) override;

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
