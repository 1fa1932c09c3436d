// VARIANT lifetime: initialise, clear, copy (deep) and copy with one level of reference resolved.
#include "oleimpl.h"

#include "gxole.h"

namespace gx::ole {

bool IsValidVariantType(VARTYPE vt) {
    const VARTYPE base = vt & VT_TYPEMASK;
    const VARTYPE flags = vt & ~VT_TYPEMASK;
    if (flags & ~(VT_ARRAY | VT_BYREF)) return false;
    switch (base) {
    case VT_EMPTY:
        // VT_BYREF alone carries an untyped pointer that the VARIANT does not own.
        return flags == 0 || flags == VT_BYREF;
    case VT_NULL:
        return flags == 0;
    case VT_VARIANT:
        return flags != 0;
    case VT_RECORD:
    case VT_I2:
    case VT_I4:
    case VT_R4:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_BSTR:
    case VT_DISPATCH:
    case VT_ERROR:
    case VT_BOOL:
    case VT_UNKNOWN:
    case VT_DECIMAL:
    case VT_I1:
    case VT_UI1:
    case VT_UI2:
    case VT_UI4:
    case VT_I8:
    case VT_UI8:
    case VT_INT:
    case VT_UINT:
        return true;
    default:
        return false;
    }
}

HRESULT Dereference(const VARIANT* src, VARIANT* view) {
    if (!IsValidVariantType(src->vt)) return DISP_E_BADVARTYPE;
    if (!(src->vt & VT_BYREF)) {
        *view = *src;
        return S_OK;
    }
    const VARTYPE vt = src->vt & ~VT_BYREF;
    if (!src->byref) return E_INVALIDARG;
    VariantInit(view);
    if (vt & VT_ARRAY) {
        view->parray = *src->pparray;
    } else {
        switch (vt) {
        case VT_I1:
            view->cVal = *src->pcVal;
            break;
        case VT_UI1:
            view->bVal = *src->pbVal;
            break;
        case VT_I2:
            view->iVal = *src->piVal;
            break;
        case VT_UI2:
            view->uiVal = *src->puiVal;
            break;
        case VT_I4:
            view->lVal = *src->plVal;
            break;
        case VT_UI4:
            view->ulVal = *src->pulVal;
            break;
        case VT_INT:
            view->intVal = *src->pintVal;
            break;
        case VT_UINT:
            view->uintVal = *src->puintVal;
            break;
        case VT_I8:
            view->llVal = *src->pllVal;
            break;
        case VT_UI8:
            view->ullVal = *src->pullVal;
            break;
        case VT_R4:
            view->fltVal = *src->pfltVal;
            break;
        case VT_R8:
            view->dblVal = *src->pdblVal;
            break;
        case VT_CY:
            view->cyVal = *src->pcyVal;
            break;
        case VT_DATE:
            view->date = *src->pdate;
            break;
        case VT_BOOL:
            view->boolVal = *src->pboolVal;
            break;
        case VT_ERROR:
            view->scode = *src->pscode;
            break;
        case VT_BSTR:
            view->bstrVal = *src->pbstrVal;
            break;
        case VT_UNKNOWN:
            view->punkVal = *src->ppunkVal;
            break;
        case VT_DISPATCH:
            view->pdispVal = *src->ppdispVal;
            break;
        case VT_DECIMAL:
            // The DECIMAL's first word overlays vt, which is set below.
            view->decVal = *src->pdecVal;
            break;
        case VT_RECORD:
            // A record by reference and by value share their fields; the view owns the record no
            // more than the reference does.
            view->brecVal = src->brecVal;
            break;
        case VT_VARIANT:
            // A reference to a VARIANT that is itself a reference is not resolved further.
            if (src->pvarVal->vt & VT_BYREF || !IsValidVariantType(src->pvarVal->vt)) return E_INVALIDARG;
            *view = *src->pvarVal;
            return S_OK;
        default:
            return DISP_E_BADVARTYPE;
        }
    }
    view->vt = vt;
    return S_OK;
}

} // namespace gx::ole

namespace gx {

size_t VariantScalarSize(VARTYPE vt) {
    switch (vt) {
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
        return 8;
    default:
        return 0;
    }
}

} // namespace gx

namespace {

// A new record of src's type holding a copy of src's record; dst is left empty on failure.
HRESULT copyRecord(VARIANT* dst, const VARIANT* src) {
    IRecordInfo* info = src->brecVal.pRecInfo;
    VariantInit(dst);
    if (!info) return E_INVALIDARG;
    PVOID record = info->RecordCreate();
    if (!record) return E_OUTOFMEMORY;
    if (src->brecVal.pvRecord) {
        const HRESULT hr = info->RecordCopy(src->brecVal.pvRecord, record);
        if (FAILED(hr)) {
            info->RecordDestroy(record);
            return hr;
        }
    }
    info->AddRef();
    dst->vt = VT_RECORD;
    dst->brecVal.pvRecord = record;
    dst->brecVal.pRecInfo = info;
    return S_OK;
}

// Deep copy of src (valid, not necessarily by value) into the uninitialised dst.
HRESULT copyInto(VARIANT* dst, const VARIANT* src) {
    *dst = *src;
    if (src->vt & VT_BYREF) return S_OK;
    if (src->vt & VT_ARRAY) {
        const HRESULT hr = SafeArrayCopy(src->parray, &dst->parray);
        if (FAILED(hr)) VariantInit(dst);
        return hr;
    }
    switch (src->vt) {
    case VT_BSTR: {
        bool ok;
        dst->bstrVal = gx::ole::CopyBstr(src->bstrVal, ok);
        if (!ok) {
            VariantInit(dst);
            return E_OUTOFMEMORY;
        }
        break;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH:
        if (dst->punkVal) dst->punkVal->AddRef();
        break;
    case VT_RECORD:
        return copyRecord(dst, src);
    default:
        break;
    }
    return S_OK;
}

// Replaces the content of dst with value (which owns what it holds) once dst was cleared.
HRESULT replace(VARIANT* dst, VARIANT* value) {
    const HRESULT hr = VariantClear(dst);
    if (FAILED(hr)) {
        VariantClear(value);
        return hr;
    }
    *dst = *value;
    return S_OK;
}

} // namespace

extern "C" {

void VariantInit(VARIANTARG* v) {
    if (!v) return;
    v->vt = VT_EMPTY;
    v->wReserved1 = v->wReserved2 = v->wReserved3 = 0;
}

// Releases what the VARIANT owns, by its type: a BSTR is freed, an interface released, an array
// destroyed (its elements released by the array's own features). A reference owns nothing.
HRESULT VariantClear(VARIANTARG* v) {
    if (!v) return E_INVALIDARG;
    if (!gx::ole::IsValidVariantType(v->vt)) return DISP_E_BADVARTYPE;
    if (!(v->vt & VT_BYREF)) {
        if (v->vt & VT_ARRAY) {
            const HRESULT hr = SafeArrayDestroy(v->parray);
            if (FAILED(hr)) return hr;
        } else if (v->vt == VT_BSTR) {
            SysFreeString(v->bstrVal);
        } else if ((v->vt == VT_UNKNOWN || v->vt == VT_DISPATCH) && v->punkVal) {
            v->punkVal->Release();
        } else if (v->vt == VT_RECORD && v->brecVal.pRecInfo) {
            if (v->brecVal.pvRecord) v->brecVal.pRecInfo->RecordDestroy(v->brecVal.pvRecord);
            v->brecVal.pRecInfo->Release();
        }
    }
    VariantInit(v);
    return S_OK;
}

HRESULT VariantCopy(VARIANTARG* dst, const VARIANTARG* src) {
    if (!dst || !src) return E_INVALIDARG;
    if (dst == src) return S_OK;
    if (!gx::ole::IsValidVariantType(src->vt)) return DISP_E_BADVARTYPE;
    // Copy first, then clear: src may live inside what dst owns.
    VARIANT copy;
    const HRESULT hr = copyInto(&copy, src);
    if (FAILED(hr)) return hr;
    return replace(dst, &copy);
}

HRESULT VariantCopyInd(VARIANT* dst, const VARIANTARG* src) {
    if (!dst || !src) return E_INVALIDARG;
    VARIANT view;
    HRESULT hr = gx::ole::Dereference(src, &view);
    if (FAILED(hr)) return hr;
    if (dst == src && !(src->vt & VT_BYREF)) return S_OK;
    VARIANT copy;
    hr = copyInto(&copy, &view);
    if (FAILED(hr)) return hr;
    return replace(dst, &copy);
}

} // extern "C"
