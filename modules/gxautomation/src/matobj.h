// The Matrix object: a free 4x4 host matrix of its own, made by ProgID or handed out by the graphic
// members. Element (i, j) of GetEntry and SetEntry is storage element 4j + i (row j, column i of the
// host's row-vector matrices); the entries and the arrays list the 16 elements in storage order. The
// array and argument readers here serve the coordinate-system matrix as well.
#pragma once

#include "gxmodule.h"

#include <coredb/drawingdb.h>

class CApplicationObject;

// The members of IMatrix, declared alike by both matrix classes.
#define GX_IMATRIX_MEMBERS \
    STDMETHODIMP GetEntry(LONG i, LONG j, DOUBLE* pVal) override; \
    STDMETHODIMP SetEntry(LONG i, LONG j, DOUBLE e) override; \
    STDMETHODIMP GetEntries(DOUBLE* e00, DOUBLE* e01, DOUBLE* e02, DOUBLE* e03, DOUBLE* e10, DOUBLE* e11, \
                            DOUBLE* e12, DOUBLE* e13, DOUBLE* e20, DOUBLE* e21, DOUBLE* e22, DOUBLE* e23, \
                            DOUBLE* e30, DOUBLE* e31, DOUBLE* e32, DOUBLE* e33) override; \
    STDMETHODIMP SetEntries(DOUBLE e00, DOUBLE e01, DOUBLE e02, DOUBLE e03, DOUBLE e10, DOUBLE e11, DOUBLE e12, \
                            DOUBLE e13, DOUBLE e20, DOUBLE e21, DOUBLE e22, DOUBLE e23, DOUBLE e30, DOUBLE e31, \
                            DOUBLE e32, DOUBLE e33) override; \
    STDMETHODIMP get__Handle(LONG* pVal) override; \
    STDMETHODIMP Duplicate(IMatrix** pVal) override; \
    STDMETHODIMP GetArray(VARIANT* ArrayEntries) override; \
    STDMETHODIMP Identity() override; \
    STDMETHODIMP Invert() override; \
    STDMETHODIMP Rotate(DOUBLE XAxis, DOUBLE YAxis, DOUBLE ZAxis, DOUBLE Angle, VARIANT* XCenter, VARIANT* YCenter, \
                        VARIANT* ZCenter, VARIANT* Concat) override; \
    STDMETHODIMP Scale(DOUBLE XScale, DOUBLE YScale, DOUBLE ZScale, VARIANT* XCenter, VARIANT* YCenter, \
                       VARIANT* ZCenter, VARIANT* Concat) override; \
    STDMETHODIMP SetArray(VARIANT* ArrayEntries) override; \
    STDMETHODIMP Translate(DOUBLE X, DOUBLE Y, DOUBLE Z, VARIANT* Concat) override; \
    STDMETHODIMP Transpose() override; \
    STDMETHODIMP TranslateScaleAndRotateZ(DOUBLE X, DOUBLE Y, DOUBLE Z, DOUBLE XScale, DOUBLE YScale, DOUBLE ZScale, \
                                          DOUBLE Angle, VARIANT* XCenter, VARIANT* YCenter, VARIANT* ZCenter, \
                                          VARIANT* Concat) override; \
    STDMETHODIMP IsEqual(IDispatch* pIDisp, ZEMO_BOOL* pVal) override;

class CMatrixObject : public CGXRoot,
                      public IDispatchImpl<IMatrix, &IID_IMatrix, &LIBID_ZEMOGX, 4, 0>,
                      public ISupportErrorInfoImpl<&IID_IMatrix> {
public:
    ~CMatrixObject();

    BEGIN_COM_MAP(CMatrixObject)
    COM_INTERFACE_ENTRY2(IDispatch, IMatrix)
    COM_INTERFACE_ENTRY(IMatrix)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    // A copy of `values` (the identity without), for `application` (the process's Application,
    // made when missing, without). OutOfMemory called on null; E_FAIL without an Application or matrix.
    HRESULT Init(const MatrixStruct* values, CApplicationObject* application);
    HRESULT InitEmpty() { return Init(nullptr, nullptr); }
    MatrixStruct* HostMatrix() const { return m_matrix; }

    GX_IMATRIX_MEMBERS

private:
    // Takes `result` (a new host matrix, disposed here) as the object's values; DbapiFail when null.
    HRESULT Take(MatrixStruct* result);

    CApplicationObject* m_application = nullptr;
    MatrixStruct* m_matrix = nullptr;
};

// The XMatrix class: a new Matrix object holding the identity.
class CMatrixClass {
public:
    DECLARE_CLASSFACTORY()
    struct _CreatorClass {
        static HRESULT CreateInstance(void* outer, REFIID iid, LPVOID* out);
    };
    DECLARE_NO_REGISTRY()
};

namespace gxauto {

// The class the matrix objects report their errors with.
inline const GUID& MatrixSource() {
    return CLSID_XMatrix;
}
// A new Matrix object holding a copy of `values` (the identity for null) for `application` (null:
// the process's), as `IMatrix` with one reference.
HRESULT NewMatrixObject(const MatrixStruct* values, CApplicationObject* application, IMatrix** out);
// Copies the 16 values of src into dst (the identity for a null src).
void CopyMatrixValues(MatrixStruct* dst, const MatrixStruct* src);
// The host matrix behind an object answering `IMatrix` (through its _Handle); the failure of either
// step is answered.
HRESULT MatrixFromDispatch(IDispatch* object, MatrixStruct** out);
// Element (i, j) of GetEntry and SetEntry: storage element 4j + i; false for indices outside 0..3.
bool EntryIndex(LONG i, LONG j, int* index);
// Writes the matrix (null: the identity) into an array VARIANT, or a new 4x4 VT_R8 array into an
// empty one. E_INVALIDARG without error information for a VARIANT of another kind.
HRESULT MatrixToVariant(const MatrixStruct* matrix, VARIANT* value);
// Reads 16 values (or the nine values of three points, the frame of their plane) from an array
// VARIANT into `matrix`; E_INVALIDARG without error information, the matrix unchanged, when the
// array is not of that form or holds fewer than 16 readable values.
HRESULT VariantToMatrix(MatrixStruct* matrix, const VARIANT* value);
// The optional Concat argument: missing (or a null pointer) is false; E_INVALIDARG for a type that
// is no Boolean or number.
HRESULT VarGetConcatFlag(const VARIANT* value, bool* concat);
// A new host vertex of the optional centre coordinates, each 0 when missing or unreadable.
VertexStruct* VarGetCenterVertex(const VARIANT* x, const VARIANT* y, const VARIANT* z);

} // namespace gxauto
