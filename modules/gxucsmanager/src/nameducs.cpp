// NamedUCSs and NamedUCS: named coordinate systems are entries of the drawing's "_Ucs_" table, each
// with a matrix or none; reports name the Drawing's class.
#include "nameducs.h"

#include <coredb/geometry.h>
#include <coredb/views.h>

namespace {

// The host matrix behind a Matrix object, or null when the object is none (an error other than a
// missing interface is answered).
HRESULT MatrixOfObject(IDispatch* object, IMatrix** matrix, MatrixStruct** out) {
    *out = nullptr;
    *matrix = nullptr;
    HRESULT hr = object->QueryInterface(IID_IMatrix, reinterpret_cast<void**>(matrix));
    if (FAILED(hr)) return hr;
    if (!*matrix) return E_POINTER;
    LONG handle = 0;
    hr = (*matrix)->get__Handle(&handle);
    if (SUCCEEDED(hr)) *out = static_cast<MatrixStruct*>(I4ToHostHandle(handle));
    return hr;
}

const CLSID CLSID_ZemogxMatrix = {0x6A481005, 0xE531, 0x11CF, {0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF}};

} // namespace

// ---- NamedUCSs ------------------------------------------------------------------------------------------

HRESULT CNamedUCSsObject::InitFromOwner() {
    IDrawing* owner = nullptr;
    HRESULT hr = QueryInterface(IID_IDrawing, reinterpret_cast<void**>(&owner));
    if (FAILED(hr)) return hr;
    hr = GxDrawingOf(owner, &m_drawing);
    owner->Release();
    if (FAILED(hr)) return hr;
    m_table = m_drawing ? DrawingGetTable(m_drawing, "_Ucs_") : nullptr;
    return S_OK;
}

IDrawing* CNamedUCSsObject::GetOwner() {
    if (!m_table) return nullptr;
    IDrawing* owner = nullptr;
    QueryInterface(IID_IDrawing, reinterpret_cast<void**>(&owner));
    return owner;
}

STDMETHODIMP CNamedUCSsObject::SetObject(void* record) {
    DetachTable();
    m_drawing = static_cast<DrawingStruct*>(record);
    m_table = m_drawing ? DrawingGetTable(m_drawing, "_Ucs_") : nullptr;
    return S_OK;
}

STDMETHODIMP CNamedUCSsObject::GetUnknown(IUnknown** unknown) {
    if (!unknown) return E_POINTER;
    *unknown = static_cast<NamedUCSs*>(this);
    return S_OK;
}

STDMETHODIMP CNamedUCSsObject::get_Drawing(IDrawing** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_table) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = GetOwner();
    return *pVal ? S_OK : gxauto::Bare(E_FAIL);
}

STDMETHODIMP CNamedUCSsObject::Add(BSTR ucsName, IDispatch* pMat, NamedUCS** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_table) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    const gxauto::AnsiText name(ucsName);
    auto* drawing = static_cast<DrawingStruct*>(TableGetOwner(m_table));
    // Omitted: the current work plane; an object that is no Matrix passes no matrix.
    const MatrixStruct* matrix = pMat ? nullptr : DrawingGetWorkPlaneMatrix(drawing);
    IMatrix* object = nullptr;
    MatrixStruct* handle = nullptr;
    if (pMat && SUCCEEDED(MatrixOfObject(pMat, &object, &handle))) {
        if (!MatrixIsOrtho(handle)) {
            object->Release();
            return gxauto::Bare(E_FAIL);
        }
        matrix = handle;
    }
    // The matrix stays the object's: UcsNew copies it before the reference goes.
    const TableEntry id = UcsNew(drawing, name.c_str(), matrix);
    if (object) object->Release();
    if (!id) return gxauto::Bare(E_FAIL);
    return TableImpl::_ObjectFromID(id, IID_NamedUCS, reinterpret_cast<void**>(pVal));
}

// ---- NamedUCS -------------------------------------------------------------------------------------------

DrawingStruct* CNamedUCSObject::GetDrawingHandle() {
    IDrawing* owner = m_pCollection ? m_pCollection->GetOwner() : nullptr;
    DrawingStruct* drawing = nullptr;
    if (owner) {
        GxDrawingOf(owner, &drawing);
        owner->Release();
    }
    return drawing;
}

TableEntry CNamedUCSObject::GetEntryID() {
    if (!Table()) {
        Err_Report_Unexpected(CLSID_XDrawing, __LINE__, __FILE__);
        return 0;
    }
    return m_id;
}

STDMETHODIMP CNamedUCSObject::get_Drawing(IDrawing** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = nullptr;
    if (Detached()) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = m_pCollection->GetOwner();
    return *pVal ? S_OK : gxauto::Bare(E_FAIL);
}

STDMETHODIMP CNamedUCSObject::get_Matrix(IDispatch** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = nullptr;
    if (Detached()) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    try {
        const MatrixStruct* stored = UcsGetMatrix(GetDrawingHandle(), GetEntryID());
        // Without a stored matrix a new identity, disposed here.
        MatrixStruct* identity = stored ? nullptr : MatrixSingle();
        const MatrixStruct* m = stored ? stored : identity;
        double e[16];
        for (int i = 0; i < 16; ++i)
            e[i] = MatrixGetElement(m, i / 4, i % 4);
        MatrixDispose(&identity);
        IMatrix* object = nullptr;
        HRESULT hr = dbCoCreateInstance(CLSID_ZemogxMatrix, nullptr, CLSCTX_INPROC_SERVER, IID_IMatrix,
                                        reinterpret_cast<void**>(&object));
        if (FAILED(hr)) return hr;
        hr = object->SetEntries(e[0], e[1], e[2], e[3], e[4], e[5], e[6], e[7], e[8], e[9], e[10], e[11], e[12],
                                e[13], e[14], e[15]);
        *pVal = object;
        return hr;
    } catch (...) {
        return gxauto::Bare(E_FAIL);
    }
}

STDMETHODIMP CNamedUCSObject::put_Matrix(IDispatch* pMat) {
    if (Detached()) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    if (!pMat) return gxauto::Bare(E_POINTER);
    IMatrix* object = nullptr;
    MatrixStruct* handle = nullptr;
    HRESULT hr = MatrixOfObject(pMat, &object, &handle);
    if (SUCCEEDED(hr) && !MatrixIsOrtho(handle)) hr = gxauto::Bare(E_FAIL);
    if (SUCCEEDED(hr)) UcsSetMatrix(GetDrawingHandle(), GetEntryID(), handle);
    if (object) object->Release();
    return hr;
}

STDMETHODIMP CNamedUCSObject::Activate() {
    // A detached object has no entry to activate.
    if (Detached()) return gxauto::Bare(E_FAIL);
    const TableEntry id = GetEntryID();
    DrawingStruct* drawing = GetDrawingHandle();
    if (!drawing) return gxauto::Bare(E_FAIL);
    WorkPlaneSetMatrix(drawing, UcsGetMatrix(drawing, id));
    return S_OK;
}
