// SAFEARRAY: arrays of one or more dimensions whose features say how their elements are owned.
//
// The descriptor is allocated with 16 bytes before it that hold the element VARTYPE (in the 4 bytes
// just before the descriptor, FADF_HAVEVARTYPE) or the interface IID (FADF_HAVEIID). The bounds are
// stored in reverse order: rgsabound[0] is the last dimension, the one whose index varies slowest, so
// the caller's dimension d (1-based) is rgsabound[cDims - d] and indices[d - 1] addresses it.
// Elements are laid out with indices[0] varying fastest.
#include "oleimpl.h"

#include "gxole.h"

#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kPrefix = 16;
constexpr USHORT kNotOwnedData = FADF_AUTO | FADF_STATIC | FADF_EMBEDDED;
constexpr USHORT kElementKinds = FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT | FADF_RECORD;

SAFEARRAYBOUND* boundsOf(SAFEARRAY* array) {
    return array->rgsabound;
}
const SAFEARRAYBOUND* boundsOf(const SAFEARRAY* array) {
    return array->rgsabound;
}

char* prefixOf(SAFEARRAY* array) {
    return reinterpret_cast<char*>(array) - kPrefix;
}

// Size of one element of type vt, or 0 when arrays of that type are not supported.
ULONG elementSize(VARTYPE vt) {
    if (const size_t scalar = gx::VariantScalarSize(vt)) return ULONG(scalar);
    switch (vt) {
    case VT_BSTR:
        return sizeof(BSTR);
    case VT_UNKNOWN:
    case VT_DISPATCH:
        return sizeof(IUnknown*);
    case VT_DECIMAL:
        return sizeof(DECIMAL);
    case VT_VARIANT:
        return sizeof(VARIANT);
    default:
        return 0;
    }
}

// Number of elements over all dimensions; false when it overflows.
bool elementCount(const SAFEARRAY* array, size_t& count) {
    size_t n = 1;
    for (USHORT d = 0; d < array->cDims; ++d)
        if (__builtin_mul_overflow(n, size_t(boundsOf(array)[d].cElements), &n)) return false;
    count = n;
    return true;
}

// Byte size of `count` elements; false when it overflows.
bool byteSize(const SAFEARRAY* array, size_t count, size_t& bytes) {
    return !__builtin_mul_overflow(count, size_t(array->cbElements), &bytes);
}

// Data blocks are never empty, so pvData of an array with no elements is still a valid pointer.
void* allocateData(size_t bytes) {
    return std::calloc(bytes ? bytes : 1, 1);
}

// A descriptor with its prefix, zero-filled.
SAFEARRAY* allocateDescriptor(UINT dims) {
    const size_t size = kPrefix + offsetof(SAFEARRAY, rgsabound) + dims * sizeof(SAFEARRAYBOUND);
    char* block = static_cast<char*>(std::calloc(1, size));
    return block ? reinterpret_cast<SAFEARRAY*>(block + kPrefix) : nullptr;
}

void freeDescriptor(SAFEARRAY* array) {
    std::free(prefixOf(array));
}

// An array of records keeps its record description in the prefix, just before the descriptor.
IRecordInfo* recordInfoOf(SAFEARRAY* array) {
    if (!(array->fFeatures & FADF_RECORD)) return nullptr;
    IRecordInfo* info;
    std::memcpy(&info, prefixOf(array) + kPrefix - sizeof(info), sizeof(info));
    return info;
}
void setRecordInfo(SAFEARRAY* array, IRecordInfo* info) {
    std::memcpy(prefixOf(array) + kPrefix - sizeof(info), &info, sizeof(info));
}

// Releases what the elements [first, first + count) own, by the array's own features, and zeroes
// them.
void clearElements(SAFEARRAY* array, size_t first, size_t count) {
    char* p = static_cast<char*>(array->pvData) + first * array->cbElements;
    const USHORT kind = array->fFeatures & kElementKinds;
    if (kind & FADF_BSTR) {
        BSTR* items = reinterpret_cast<BSTR*>(p);
        for (size_t i = 0; i < count; ++i)
            SysFreeString(items[i]);
    } else if (kind & (FADF_UNKNOWN | FADF_DISPATCH)) {
        IUnknown** items = reinterpret_cast<IUnknown**>(p);
        for (size_t i = 0; i < count; ++i)
            if (items[i]) items[i]->Release();
    } else if (kind & FADF_VARIANT) {
        VARIANT* items = reinterpret_cast<VARIANT*>(p);
        for (size_t i = 0; i < count; ++i)
            VariantClear(&items[i]);
    } else if (IRecordInfo* info = recordInfoOf(array)) {
        for (size_t i = 0; i < count; ++i)
            info->RecordClear(p + i * array->cbElements);
    }
    if (count) std::memset(p, 0, count * array->cbElements);
}

// Deep-copies `count` elements from src into the zero-filled dst, by the features. On failure the
// elements copied so far stay in dst, to be released with it.
HRESULT copyElements(USHORT features, ULONG elementBytes, IRecordInfo* info, char* dst, const char* src,
                     size_t count) {
    const USHORT kind = features & kElementKinds;
    if (kind & FADF_BSTR) {
        BSTR* out = reinterpret_cast<BSTR*>(dst);
        const BSTR* in = reinterpret_cast<const BSTR*>(src);
        for (size_t i = 0; i < count; ++i) {
            bool ok;
            out[i] = gx::ole::CopyBstr(in[i], ok);
            if (!ok) return E_OUTOFMEMORY;
        }
    } else if (kind & (FADF_UNKNOWN | FADF_DISPATCH)) {
        IUnknown** out = reinterpret_cast<IUnknown**>(dst);
        IUnknown* const* in = reinterpret_cast<IUnknown* const*>(src);
        for (size_t i = 0; i < count; ++i) {
            out[i] = in[i];
            if (out[i]) out[i]->AddRef();
        }
    } else if (kind & FADF_VARIANT) {
        VARIANT* out = reinterpret_cast<VARIANT*>(dst);
        const VARIANT* in = reinterpret_cast<const VARIANT*>(src);
        for (size_t i = 0; i < count; ++i) {
            const HRESULT hr = VariantCopy(&out[i], &in[i]);
            if (FAILED(hr)) return hr;
        }
    } else if (kind & FADF_RECORD) {
        if (!info) return E_INVALIDARG;
        for (size_t i = 0; i < count; ++i) {
            const HRESULT hr = info->RecordCopy(const_cast<char*>(src) + i * elementBytes, dst + i * elementBytes);
            if (FAILED(hr)) return hr;
        }
    } else if (count) {
        std::memcpy(dst, src, count * elementBytes);
    }
    return S_OK;
}

// Byte offset of the element at `indices`; DISP_E_BADINDEX when an index lies outside its bounds.
HRESULT offsetOf(const SAFEARRAY* array, const LONG* indices, size_t& offset) {
    size_t element = 0, stride = 1;
    const SAFEARRAYBOUND* bounds = boundsOf(array);
    for (USHORT k = 0; k < array->cDims; ++k) {
        const SAFEARRAYBOUND& b = bounds[array->cDims - 1 - k];
        const int64_t rel = int64_t(indices[k]) - b.lLbound;
        if (rel < 0 || rel >= int64_t(b.cElements)) return DISP_E_BADINDEX;
        element += size_t(rel) * stride;
        stride *= b.cElements;
    }
    offset = element * array->cbElements;
    return S_OK;
}

// Creates an array of type vt with the caller's bounds (first dimension first); an array of records
// takes its element size from the record description and keeps a reference on it.
SAFEARRAY* create(VARTYPE vt, UINT dims, const SAFEARRAYBOUND* bounds, IRecordInfo* info = nullptr) {
    ULONG size = elementSize(vt);
    if (vt == VT_RECORD && (!info || FAILED(info->GetSize(&size)))) return nullptr;
    if (!size || !bounds || dims == 0 || dims > 0xFFFF) return nullptr;
    SAFEARRAY* array = allocateDescriptor(dims);
    if (!array) return nullptr;
    array->cDims = USHORT(dims);
    array->cbElements = size;
    for (UINT d = 0; d < dims; ++d)
        boundsOf(array)[dims - 1 - d] = bounds[d];
    switch (vt) {
    case VT_BSTR:
        array->fFeatures = FADF_BSTR | FADF_HAVEVARTYPE;
        break;
    case VT_VARIANT:
        array->fFeatures = FADF_VARIANT | FADF_HAVEVARTYPE;
        break;
    case VT_UNKNOWN:
        array->fFeatures = FADF_UNKNOWN | FADF_HAVEIID;
        std::memcpy(prefixOf(array), &IID_IUnknown, sizeof(IID));
        break;
    case VT_DISPATCH:
        array->fFeatures = FADF_DISPATCH | FADF_HAVEIID;
        std::memcpy(prefixOf(array), &IID_IDispatch, sizeof(IID));
        break;
    case VT_RECORD:
        array->fFeatures = FADF_RECORD;
        break;
    default:
        array->fFeatures = FADF_HAVEVARTYPE;
        break;
    }
    if (array->fFeatures & FADF_HAVEVARTYPE) {
        const DWORD stored = vt;
        std::memcpy(prefixOf(array) + kPrefix - sizeof(DWORD), &stored, sizeof(DWORD));
    }
    size_t count, bytes;
    if (!elementCount(array, count) || !byteSize(array, count, bytes) ||
        !(array->pvData = allocateData(bytes))) {
        freeDescriptor(array);
        return nullptr;
    }
    if (vt == VT_RECORD) {
        info->AddRef();
        setRecordInfo(array, info);
    }
    return array;
}

} // namespace

extern "C" {

SAFEARRAY* SafeArrayCreate(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds) {
    return create(vt, dims, bounds);
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, LONG lowerBound, ULONG elements) {
    const SAFEARRAYBOUND bound = {elements, lowerBound};
    return create(vt, 1, &bound);
}

SAFEARRAY* SafeArrayCreateEx(VARTYPE vt, UINT dims, SAFEARRAYBOUND* bounds, PVOID extra) {
    return create(vt, dims, bounds, vt == VT_RECORD ? static_cast<IRecordInfo*>(extra) : nullptr);
}

HRESULT SafeArrayGetRecordInfo(SAFEARRAY* array, IRecordInfo** info) {
    if (!array || !info) return E_INVALIDARG;
    *info = recordInfoOf(array);
    if (!*info) return E_INVALIDARG;
    (*info)->AddRef();
    return S_OK;
}

HRESULT SafeArrayDestroy(SAFEARRAY* array) {
    if (!array) return S_OK;
    if (array->cLocks) return DISP_E_ARRAYISLOCKED;
    if (array->pvData) {
        size_t count;
        if (elementCount(array, count)) clearElements(array, 0, count);
        if (!(array->fFeatures & kNotOwnedData)) std::free(array->pvData);
        array->pvData = nullptr;
    }
    if (IRecordInfo* info = recordInfoOf(array)) info->Release();
    freeDescriptor(array);
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* src, SAFEARRAY** dst) {
    if (!dst) return E_INVALIDARG;
    *dst = nullptr;
    if (!src) return S_OK;
    IRecordInfo* info = recordInfoOf(src);
    if ((src->fFeatures & FADF_RECORD) && !info) return E_INVALIDARG;
    size_t count, bytes;
    if (!elementCount(src, count) || !byteSize(src, count, bytes)) return E_INVALIDARG;
    SAFEARRAY* copy = allocateDescriptor(src->cDims);
    if (!copy) return E_OUTOFMEMORY;
    std::memcpy(prefixOf(copy), prefixOf(src), kPrefix);
    copy->cDims = src->cDims;
    copy->fFeatures = src->fFeatures & ~kNotOwnedData;
    copy->cbElements = src->cbElements;
    std::memcpy(boundsOf(copy), boundsOf(src), src->cDims * sizeof(SAFEARRAYBOUND));
    if (info) info->AddRef(); // the copy's own reference, held from here on
    copy->pvData = allocateData(bytes);
    if (!copy->pvData) {
        SafeArrayDestroy(copy);
        return E_OUTOFMEMORY;
    }
    if (src->pvData) {
        const HRESULT hr = copyElements(src->fFeatures, src->cbElements, info, static_cast<char*>(copy->pvData),
                                        static_cast<const char*>(src->pvData), count);
        if (FAILED(hr)) {
            SafeArrayDestroy(copy);
            return hr;
        }
    }
    *dst = copy;
    return S_OK;
}

HRESULT SafeArrayGetVartype(SAFEARRAY* array, VARTYPE* vt) {
    if (!array || !vt) return E_INVALIDARG;
    const USHORT f = array->fFeatures;
    if (f & FADF_HAVEVARTYPE) {
        DWORD stored;
        std::memcpy(&stored, prefixOf(array) + kPrefix - sizeof(DWORD), sizeof(DWORD));
        *vt = VARTYPE(stored);
    } else if (f & FADF_BSTR) {
        *vt = VT_BSTR;
    } else if (f & FADF_VARIANT) {
        *vt = VT_VARIANT;
    } else if (f & FADF_DISPATCH) {
        *vt = VT_DISPATCH;
    } else if (f & FADF_UNKNOWN) {
        *vt = VT_UNKNOWN;
    } else if (f & FADF_RECORD) {
        *vt = VT_RECORD;
    } else {
        return DISP_E_BADVARTYPE;
    }
    return S_OK;
}

UINT SafeArrayGetDim(SAFEARRAY* array) {
    return array ? array->cDims : 0;
}

UINT SafeArrayGetElemsize(SAFEARRAY* array) {
    return array ? array->cbElements : 0;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* array, UINT dim, LONG* bound) {
    if (!array || !bound) return E_INVALIDARG;
    if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
    *bound = boundsOf(array)[array->cDims - dim].lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* array, UINT dim, LONG* bound) {
    if (!array || !bound) return E_INVALIDARG;
    if (dim < 1 || dim > array->cDims) return DISP_E_BADINDEX;
    const SAFEARRAYBOUND& b = boundsOf(array)[array->cDims - dim];
    *bound = LONG(int64_t(b.lLbound) + int64_t(b.cElements) - 1);
    return S_OK;
}

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* array, LONG* indices, void** element) {
    if (!array || !indices || !element) return E_INVALIDARG;
    size_t offset;
    const HRESULT hr = offsetOf(array, indices, offset);
    if (FAILED(hr)) return hr;
    *element = static_cast<char*>(array->pvData) + offset;
    return S_OK;
}

// Stores a copy of the value: for BSTR arrays `value` is the BSTR itself, for interface arrays the
// interface pointer, for VARIANT arrays a VARIANT*, otherwise a pointer to the value.
HRESULT SafeArrayPutElement(SAFEARRAY* array, LONG* indices, void* value) {
    void* slot;
    HRESULT hr = SafeArrayPtrOfIndex(array, indices, &slot);
    if (FAILED(hr)) return hr;
    const USHORT kind = array->fFeatures & kElementKinds;
    if (kind & FADF_BSTR) {
        bool ok;
        BSTR copy = gx::ole::CopyBstr(static_cast<BSTR>(value), ok);
        if (!ok) return E_OUTOFMEMORY;
        BSTR* target = static_cast<BSTR*>(slot);
        SysFreeString(*target);
        *target = copy;
    } else if (kind & (FADF_UNKNOWN | FADF_DISPATCH)) {
        IUnknown* incoming = static_cast<IUnknown*>(value);
        if (incoming) incoming->AddRef();
        IUnknown** target = static_cast<IUnknown**>(slot);
        if (*target) (*target)->Release();
        *target = incoming;
    } else if (kind & FADF_VARIANT) {
        if (!value) return E_INVALIDARG;
        hr = VariantCopy(static_cast<VARIANT*>(slot), static_cast<const VARIANT*>(value));
    } else if (kind & FADF_RECORD) {
        IRecordInfo* info = recordInfoOf(array);
        if (!value || !info) return E_INVALIDARG;
        if (value == slot) return S_OK;
        info->RecordClear(slot);
        hr = info->RecordCopy(value, slot);
    } else {
        if (!value) return E_INVALIDARG;
        std::memmove(slot, value, array->cbElements);
    }
    return hr;
}

// Copies the element out: `value` receives a new BSTR, an AddRef'd interface, a VARIANT copy (the
// destination VARIANT is taken as uninitialised) or the plain value.
HRESULT SafeArrayGetElement(SAFEARRAY* array, LONG* indices, void* value) {
    void* slot;
    HRESULT hr = SafeArrayPtrOfIndex(array, indices, &slot);
    if (FAILED(hr)) return hr;
    if (!value) return E_INVALIDARG;
    const USHORT kind = array->fFeatures & kElementKinds;
    if (kind & FADF_BSTR) {
        bool ok;
        BSTR copy = gx::ole::CopyBstr(*static_cast<BSTR*>(slot), ok);
        if (!ok) return E_OUTOFMEMORY;
        *static_cast<BSTR*>(value) = copy;
    } else if (kind & (FADF_UNKNOWN | FADF_DISPATCH)) {
        IUnknown* item = *static_cast<IUnknown**>(slot);
        if (item) item->AddRef();
        *static_cast<IUnknown**>(value) = item;
    } else if (kind & FADF_VARIANT) {
        VARIANT* out = static_cast<VARIANT*>(value);
        VariantInit(out);
        hr = VariantCopy(out, static_cast<const VARIANT*>(slot));
    } else if (kind & FADF_RECORD) {
        // The destination is taken as uninitialised storage of the element's size.
        IRecordInfo* info = recordInfoOf(array);
        if (!info) return E_INVALIDARG;
        std::memset(value, 0, array->cbElements);
        hr = info->RecordCopy(slot, value);
    } else {
        std::memmove(value, slot, array->cbElements);
    }
    return hr;
}

HRESULT SafeArrayLock(SAFEARRAY* array) {
    if (!array) return E_INVALIDARG;
    if (array->cLocks >= 0xFFFF) return E_UNEXPECTED;
    ++array->cLocks;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* array) {
    if (!array) return E_INVALIDARG;
    if (array->cLocks == 0) return E_UNEXPECTED;
    --array->cLocks;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* array, void** data) {
    if (!array || !data) return E_INVALIDARG;
    const HRESULT hr = SafeArrayLock(array);
    if (FAILED(hr)) return hr;
    *data = array->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* array) {
    return SafeArrayUnlock(array);
}

// Changes the bounds of the last dimension (the slowest-varying one). Elements cut off are released;
// new elements are zero (VT_EMPTY, null BSTR, null interface).
HRESULT SafeArrayRedim(SAFEARRAY* array, SAFEARRAYBOUND* bound) {
    if (!array || !bound || array->cDims == 0) return E_INVALIDARG;
    if (array->cLocks) return DISP_E_ARRAYISLOCKED;
    if (array->fFeatures & (kNotOwnedData | FADF_FIXEDSIZE)) return E_INVALIDARG;
    size_t oldCount, inner = 1, newCount, newBytes;
    if (!elementCount(array, oldCount)) return E_INVALIDARG;
    for (USHORT d = 1; d < array->cDims; ++d)
        if (__builtin_mul_overflow(inner, size_t(boundsOf(array)[d].cElements), &inner)) return E_OUTOFMEMORY;
    if (__builtin_mul_overflow(inner, size_t(bound->cElements), &newCount) ||
        !byteSize(array, newCount, newBytes))
        return E_OUTOFMEMORY;
    if (newCount < oldCount) clearElements(array, newCount, oldCount - newCount);
    void* data = std::realloc(array->pvData, newBytes ? newBytes : 1);
    if (!data) {
        // Shrinking never gets here in practice; growing leaves the array as it was.
        if (newCount >= oldCount) return E_OUTOFMEMORY;
        data = array->pvData;
    }
    array->pvData = data;
    if (newCount > oldCount)
        std::memset(static_cast<char*>(data) + oldCount * array->cbElements, 0,
                    (newCount - oldCount) * array->cbElements);
    boundsOf(array)[0] = *bound;
    return S_OK;
}

} // extern "C"
