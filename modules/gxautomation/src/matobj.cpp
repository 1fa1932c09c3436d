// The Matrix object and the array and argument readers the matrix objects share.
#include "matobj.h"

#include "application.h"
#include "dbapiex.h"
#include "gxobject.h"

#include <array>
#include <cstring>

namespace {

// References to VARIANTs are followed at most this deep: a chain that loops would never end.
constexpr int kMaxReferenceDepth = 16;

// The array a VARIANT carries (by value or by reference) and its element type; null when it carries none.
SAFEARRAY* ArrayOf(const VARIANT* v, VARTYPE* element) {
    // Each pass either steps through one VARIANT reference or returns. For VT_BYREF | VT_ARRAY |
    // VT_R8 the element type is VT_R8 and the array is read through pparray, which may itself be
    // null.
    for (int depth = 0; v && depth < kMaxReferenceDepth; ++depth) {
        if (v->vt == (VT_BYREF | VT_VARIANT)) {
            v = v->pvarVal;
            continue;
        }
        if (!(v->vt & VT_ARRAY)) return nullptr;
        *element = VARTYPE(v->vt & VT_TYPEMASK);
        if (v->vt & VT_BYREF) return v->pparray ? *v->pparray : nullptr;
        return v->parray;
    }
    return nullptr;
}

using gxauto::HoldsElements;

// The shape of a one- or two-dimensional array: the bounds of each dimension (a second dimension of
// one element for a vector).
struct Shape {
    // The zeros in the second place let a vector pass as having a second dimension from 0 to 0.
    UINT dims = 0;
    LONG low[2] = {0, 0};
    LONG high[2] = {0, 0};
};

bool ShapeOf(SAFEARRAY* array, Shape* shape) {
    shape->dims = SafeArrayGetDim(array);
    if (shape->dims != 1 && shape->dims != 2) return false;
    for (UINT d = 0; d < shape->dims; ++d) {
        // The SAFEARRAY functions number dimensions from 1 while the shape counts from 0, hence d
        // + 1. Lower bounds are kept because a script's array may start at 1 or elsewhere.
        if (FAILED(SafeArrayGetLBound(array, d + 1, &shape->low[d])) ||
            FAILED(SafeArrayGetUBound(array, d + 1, &shape->high[d])))
            return false;
    }
    return true;
}

// Calls visit(indices) for the elements of the array in the order the matrix elements fill them, up
// to 16; visit answers false to stop the current row (a vector is one row).
template <class Visit>
int ForEachElement(const Shape& shape, Visit visit) {
    // n is both the position handed to visit and the count returned, and an element that visit
    // refuses is counted too. The limit of 16 keeps callers inside their 16-value buffers when the
    // array is larger.
    int n = 0;
    if (shape.dims == 1) {
        for (LONG i = shape.low[0]; i <= shape.high[0] && n < 16; ++i) {
            LONG index[1] = {i};
            if (!visit(index, n++)) break;
        }
        return n;
    }
    // The last index runs fastest. In a zero-based 4 by 4 array the element (1, 2) gets n = 6,
    // which is also the place EntryIndex gives for i = 2, j = 1.
    for (LONG r = shape.low[0]; r <= shape.high[0] && n < 16; ++r) {
        for (LONG c = shape.low[1]; c <= shape.high[1] && n < 16; ++c) {
            LONG index[2] = {r, c};
            if (!visit(index, n++)) break;
        }
    }
    return n;
}

// A number held by a VARIANT (one of the element types, a reference to one, or a reference to a
// VARIANT holding one).
bool VarToDouble(const VARIANT* v, double* out) {
    // Returns from inside the switch unless a VARIANT reference has to be followed. Strings,
    // booleans and empty values are not numbers here.
    for (int depth = 0; v && depth < kMaxReferenceDepth; ++depth) {
        switch (v->vt) {
        case VT_I2: *out = v->iVal; return true;
        case VT_I4: *out = v->lVal; return true;
        case VT_R4: *out = v->fltVal; return true;
        case VT_R8: *out = v->dblVal; return true;
        case VT_UI1: *out = v->bVal; return true;
        // The comma expression stores the value and yields true; a null pointer stops at the &&
        // and gives false with the output untouched.
        case VT_BYREF | VT_I2: return v->piVal && (*out = *v->piVal, true);
        case VT_BYREF | VT_I4: return v->plVal && (*out = *v->plVal, true);
        case VT_BYREF | VT_R4: return v->pfltVal && (*out = *v->pfltVal, true);
        case VT_BYREF | VT_R8: return v->pdblVal && (*out = *v->pdblVal, true);
        case VT_BYREF | VT_UI1: return v->pbVal && (*out = *v->pbVal, true);
        case VT_BYREF | VT_VARIANT: v = v->pvarVal; continue;
        default: return false;
        }
    }
    return false;
}

// One element of a number type, as a double.
template <class T>
bool NumberElement(SAFEARRAY* array, LONG* index, double* out) {
    // T must be exactly the array's element type, because SafeArrayGetElement writes as many bytes
    // as the array's element has. That is why the switch below picks a type for each element kind.
    T value{};
    if (FAILED(SafeArrayGetElement(array, index, &value))) return false;
    *out = double(value);
    return true;
}

// One element of the array as a double.
bool ElementToDouble(SAFEARRAY* array, VARTYPE vt, LONG* index, double* out) {
    switch (vt) {
    case VT_UI1: return NumberElement<BYTE>(array, index, out);
    case VT_I2: return NumberElement<SHORT>(array, index, out);
    case VT_I4: return NumberElement<LONG>(array, index, out);
    case VT_R4: return NumberElement<float>(array, index, out);
    // The elements are doubles already, so they go straight into the output without a temporary.
    case VT_R8: return SUCCEEDED(SafeArrayGetElement(array, index, out));
    case VT_VARIANT: {
        // The element is read in place: a copy would follow nothing the conversion does not.
        void* slot = nullptr;
        if (FAILED(SafeArrayPtrOfIndex(array, index, &slot))) return false;
        return VarToDouble(static_cast<const VARIANT*>(slot), out);
    }
    default: return false;
    }
}

// Writes a value into an element of a VT_VARIANT array: through a reference to a double or to a
// VARIANT, else the element becomes VT_R8.
HRESULT PutVariantElement(SAFEARRAY* array, LONG* index, double value) {
    // The slot points into the array itself, so what is written through it changes the caller's
    // element without a second put.
    void* slot = nullptr;
    HRESULT hr = SafeArrayPtrOfIndex(array, index, &slot);
    if (FAILED(hr)) return hr;
    auto* v = static_cast<VARIANT*>(slot);
    for (int depth = 0; depth < kMaxReferenceDepth; ++depth) {
        // Writing through the reference updates the variable the element refers to and keeps the
        // element a reference. A null pointer fails this test and the one below, and the VARIANT
        // is then replaced by a plain double.
        if (v->vt == (VT_BYREF | VT_R8) && v->pdblVal) {
            *v->pdblVal = value;
            return S_OK;
        }
        if (v->vt == (VT_BYREF | VT_VARIANT) && v->pvarVal) {
            v = v->pvarVal;
            continue;
        }
        break;
    }
    // Frees what the VARIANT held, such as a string, before the double takes its place. For a
    // reference this drops the reference and leaves its target alone.
    hr = VariantClear(v);
    if (FAILED(hr)) return hr;
    v->vt = VT_R8;
    v->dblVal = value;
    return S_OK;
}

// The frame of the plane of three points (origin, p1, p2): the plane's coordinate system, with p1
// and p2 moved to distance 1 from the origin first.
HRESULT PlaneMatrixFromPoints(MatrixStruct* matrix, const double* values) {
    // The nine values are three points of x, y, z: 0 to 2 the origin, 3 to 5 the first point, 6 to
    // 8 the second.
    VertexStruct* origin = VertexNewEx(values[0], values[1], values[2]);
    VertexStruct* p1 = VertexNewEx(values[3], values[4], values[5]);
    VertexStruct* p2 = VertexNewEx(values[6], values[7], values[8]);
    if (origin && p1 && p2) {
        gxauto::NormalizeFromOrigin(origin, p1);
        gxauto::NormalizeFromOrigin(origin, p2);
    }
    // Null stands for both a failed vertex and a refusal of the host, so the vertices are disposed
    // on a single path before the test.
    MatrixStruct* plane = origin && p1 && p2 ? MatrixPlaneFrom(origin, p1, p2) : nullptr;
    VertexDispose(&origin);
    VertexDispose(&p1);
    VertexDispose(&p2);
    if (!plane) return E_FAIL;
    gxauto::CopyMatrixValues(matrix, plane);
    MatrixDispose(&plane);
    return S_OK;
}

} // namespace

namespace gxauto {

// Overwrites the sixteen values inside dst and leaves the MatrixStruct where it is, so a handle
// already given out for it stays valid. A null src means the identity, made here and disposed
// after the copy.
void CopyMatrixValues(MatrixStruct* dst, const MatrixStruct* src) {
    double* to = MatrixGetData(dst);
    if (!to) return;
    MatrixStruct* identity = src ? nullptr : MatrixSingle();
    const double* from = MatrixGetData(const_cast<MatrixStruct*>(src ? src : identity));
    if (from) std::memcpy(to, from, 16 * sizeof(double));
    MatrixDispose(&identity);
}

// The first index moves fastest: i = 2, j = 1 gives 6, and i = 1, j = 2 gives 9. The output is set
// only when both indices lie in 0 to 3.
bool EntryIndex(LONG i, LONG j, int* index) {
    if (i < 0 || i > 3 || j < 0 || j > 3) return false;
    *index = int(4 * j + i);
    return true;
}

HRESULT MatrixToVariant(const MatrixStruct* matrix, VARIANT* value) {
    // A reference to a VARIANT: the referenced one receives the values (a chain that loops is refused).
    for (int depth = 0; value->vt == (VT_BYREF | VT_VARIANT); ++depth) {
        // Refuses a null link, and a VARIANT that is still a reference after 16 steps.
        if (!value->pvarVal || depth == kMaxReferenceDepth) return E_INVALIDARG;
        value = value->pvarVal;
    }
    MatrixStruct* identity = matrix ? nullptr : MatrixSingle();
    const double* e = MatrixGetData(const_cast<MatrixStruct*>(matrix ? matrix : identity));
    double values[16];
    // The values are moved to the stack so that a temporary identity can be disposed at once,
    // before the returns below.
    std::memcpy(values, e, sizeof values);
    MatrixDispose(&identity);

    // With the by-reference bit removed, an array held directly and one held through a pointer
    // pass the same test; ArrayOf then finds the array in either form.
    const VARTYPE type = VARTYPE(value->vt & ~VT_BYREF);
    SAFEARRAY* array = nullptr;
    VARTYPE element = VT_R8;
    bool made = false;
    // An empty VARIANT receives a new zero-based 4 by 4 array of doubles. Any other accepted value
    // already has an array, which is filled in place and keeps its bounds.
    if (value->vt == VT_EMPTY) {
        SAFEARRAYBOUND bounds[2] = {{4, 0}, {4, 0}};
        array = SafeArrayCreate(VT_R8, 2, bounds);
        if (!array) return E_OUTOFMEMORY;
        made = true;
    } else if (type == (VT_ARRAY | VT_R8) || type == (VT_ARRAY | VT_VARIANT)) {
        array = ArrayOf(value, &element);
        if (!array) return E_INVALIDARG;
    } else {
        return E_INVALIDARG;
    }
    Shape shape;
    // The array's own element type must agree with the VARIANT's, because the writes below choose
    // their method by the latter. A new array is not yet in the VARIANT at this point and has to
    // be destroyed here.
    if (!ShapeOf(array, &shape) || !HoldsElements(array, element)) {
        if (made) SafeArrayDestroy(array);
        return E_INVALIDARG;
    }
    HRESULT hr = S_OK;
    // An existing array may be smaller than the matrix: a vector of four elements takes the first
    // four values. One larger than sixteen keeps its remaining elements.
    ForEachElement(shape, [&](LONG* index, int n) {
        hr = element == VT_R8 ? SafeArrayPutElement(array, index, &values[n])
                              : PutVariantElement(array, index, values[n]);
        return SUCCEEDED(hr);
    });
    // Ownership of the new array passes to the caller's VARIANT; an array that was there before
    // needs no change of type or pointer.
    if (made) {
        value->vt = VT_ARRAY | VT_R8;
        value->parray = array;
    }
    return hr;
}

HRESULT VariantToMatrix(MatrixStruct* matrix, const VARIANT* value) {
    VARTYPE element = VT_EMPTY;
    SAFEARRAY* array = ArrayOf(value, &element);
    Shape shape;
    if (!array || !ShapeOf(array, &shape)) return E_INVALIDARG;
    if (!HoldsElements(array, element)) return E_INVALIDARG;
    // A vector of nine doubles means three points, not matrix elements. The length is worked out
    // in 64 bits because extreme bounds would overflow a LONG; bounds 1 to 9 give 9. A 3 by 3
    // array does not come here and is refused below for having fewer than 16 elements.
    if (shape.dims == 1 && int64_t(shape.high[0]) - shape.low[0] + 1 == 9) {
        if (element != VT_R8) return E_INVALIDARG;
        double points[9];
        for (LONG k = 0; k < 9; ++k) {
            // Counts from the array's own lower bound, so vectors starting at 0 and at 1 are read
            // alike.
            LONG index[1] = {shape.low[0] + k};
            if (FAILED(SafeArrayGetElement(array, index, &points[k]))) return E_INVALIDARG;
        }
        return PlaneMatrixFromPoints(matrix, points);
    }
    // Filled apart from the matrix, so a refused array leaves the matrix with its old values.
    double values[16];
    bool ok = true;
    const int read = ForEachElement(shape, [&](LONG* index, int n) {
        ok = ElementToDouble(array, element, index, &values[n]);
        return ok;
    });
    // Fewer than 16 values would leave part of the matrix undefined: the array is refused.
    if (!ok || read < 16) return E_INVALIDARG;
    std::memcpy(MatrixGetData(matrix), values, sizeof values);
    return S_OK;
}

// Reads an optional flag. A null pointer or an omitted argument means false, a boolean is taken as
// it is, and a number is true unless it is zero, so 2 gives true.
HRESULT VarGetConcatFlag(const VARIANT* value, bool* concat) {
    *concat = false;
    for (int depth = 0; value && depth < kMaxReferenceDepth; ++depth) {
        switch (value->vt) {
        case VT_ERROR:
            // Automation passes an omitted optional argument as an error VARIANT with this code;
            // other error codes are not taken for an omission.
            if (value->scode != DISP_E_PARAMNOTFOUND) return E_INVALIDARG;
            return S_OK;
        case VT_BYREF | VT_ERROR:
            if (!value->pscode || *value->pscode != DISP_E_MEMBERNOTFOUND) return E_INVALIDARG;
            return S_OK;
        case VT_BOOL: *concat = value->boolVal != 0; return S_OK;
        case VT_BYREF | VT_BOOL:
            if (!value->pboolVal) return E_INVALIDARG;
            *concat = *value->pboolVal != 0;
            return S_OK;
        case VT_BYREF | VT_VARIANT:
            if (!value->pvarVal) return E_INVALIDARG;
            value = value->pvarVal;
            continue;
        default: {
            double number = 0;
            // An empty VARIANT is refused and not read as false, unlike an argument that was left
            // out.
            if (value->vt == VT_EMPTY || !VarToDouble(value, &number)) return E_INVALIDARG;
            *concat = number != 0;
            return S_OK;
        }
        }
    }
    // A value still set after the loop is a reference chain that went past the depth limit.
    return value ? E_INVALIDARG : S_OK;
}

// A coordinate that is omitted or cannot be read stays 0, so without arguments the centre is the
// origin. The caller disposes the vertex and must test it for null.
VertexStruct* VarGetCenterVertex(const VARIANT* x, const VARIANT* y, const VARIANT* z) {
    double c[3] = {0, 0, 0};
    const VARIANT* args[3] = {x, y, z};
    for (int k = 0; k < 3; ++k) {
        double d = 0;
        if (args[k] && VarGetDouble(args[k], &d, FALSE)) c[k] = d;
    }
    return VertexNewEx(c[0], c[1], c[2]);
}

// Works through the IMatrix interface and the integer form of the handle, without assuming the
// class of the object. The result is borrowed: the interface reference is released here, so the
// pointer is good only while the caller keeps the object alive, and it must not be disposed.
HRESULT MatrixFromDispatch(IDispatch* object, MatrixStruct** out) {
    *out = nullptr;
    if (!object) return E_POINTER;
    IMatrix* matrix = nullptr;
    HRESULT hr = object->QueryInterface(IID_IMatrix, reinterpret_cast<void**>(&matrix));
    if (FAILED(hr)) return hr;
    LONG handle = 0;
    hr = matrix->get__Handle(&handle);
    matrix->Release();
    if (FAILED(hr)) return hr;
    *out = static_cast<MatrixStruct*>(I4ToHostHandle(handle));
    return S_OK;
}

HRESULT NewMatrixObject(const MatrixStruct* values, CApplicationObject* application, IMatrix** out) {
    *out = nullptr;
    CComObject<CMatrixObject>* object = nullptr;
    HRESULT hr = NewObject(&object);
    if (FAILED(hr) || !object) return E_FAIL;
    // A new CComObject starts with a count of zero. This reference holds it through Init and the
    // query; the Release below then leaves the caller's reference or, after a failure, destroys
    // the object.
    object->AddRef();
    hr = object->Init(values, application);
    if (SUCCEEDED(hr)) hr = object->QueryInterface(IID_IMatrix, reinterpret_cast<void**>(out));
    object->Release();
    return hr;
}

} // namespace gxauto

HRESULT CMatrixClass::_CreatorClass::CreateInstance(void* outer, REFIID iid, LPVOID* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // An aggregated object is set up by InitEmpty under the outer unknown. The ordinary path
    // passes no values and no application, so Init starts from the identity and looks the
    // application up itself.
    if (outer)
        return GxCreateAggregate<CMatrixObject>(static_cast<IUnknown*>(outer), iid, out,
                                                [](CMatrixObject& object) { return object.InitEmpty(); });
    IMatrix* matrix = nullptr;
    HRESULT hr = gxauto::NewMatrixObject(nullptr, nullptr, &matrix);
    if (FAILED(hr)) return hr;
    // The requested interface takes its own reference, so the one from creation is released
    // whether or not the query succeeds.
    hr = matrix->QueryInterface(iid, out);
    matrix->Release();
    return hr;
}

CMatrixObject::~CMatrixObject() {
    MatrixDispose(&m_matrix);
}

// Expects a new object, since m_matrix is assigned without disposing an earlier one. The values
// are copied and remain the caller's; null values give the identity.
HRESULT CMatrixObject::Init(const MatrixStruct* values, CApplicationObject* application) {
    if (!application) application = GetApplicationObject(TRUE);
    if (!application) return E_FAIL;
    m_application = application;
    m_matrix = values ? MatrixCopyEx(values) : MatrixSingle();
    return m_matrix ? S_OK : E_FAIL;
}

// Takes ownership of result and disposes it after copying its values into the object's own matrix.
// A null result becomes the host-failure error, so callers can pass a host call's return straight
// in. The MatrixStruct behind get__Handle stays the same one.
HRESULT CMatrixObject::Take(MatrixStruct* result) {
    if (!result) return Err_Report_DbapiFail(gxauto::MatrixSource(), __LINE__, __FILE__);
    gxauto::CopyMatrixValues(m_matrix, result);
    MatrixDispose(&result);
    return S_OK;
}

// Stands first in the methods that use the matrix and returns from them, so the code after it may
// rely on m_matrix. It carries no final semicolon; the place of use supplies it.
#define GX_MATRIX_CHECK()                                                                                \
    if (!m_matrix) return Err_Report_ObjectDeleted(gxauto::MatrixSource(), __LINE__, __FILE__)

STDMETHODIMP CMatrixObject::GetEntry(LONG i, LONG j, DOUBLE* pVal) {
    GX_MATRIX_CHECK();
    if (!pVal) return Err_Report_InvalidPointer(gxauto::MatrixSource(), __LINE__, __FILE__);
    int index = 0;
    if (!gxauto::EntryIndex(i, j, &index)) return Err_Report_ArrayOutOfBounds(gxauto::MatrixSource(), __LINE__, __FILE__);
    *pVal = MatrixGetData(m_matrix)[index];
    return S_OK;
}

STDMETHODIMP CMatrixObject::SetEntry(LONG i, LONG j, DOUBLE e) {
    GX_MATRIX_CHECK();
    int index = 0;
    // A bad index is refused before the write, so the matrix is unchanged on failure.
    if (!gxauto::EntryIndex(i, j, &index)) return Err_Report_ArrayOutOfBounds(gxauto::MatrixSource(), __LINE__, __FILE__);
    MatrixGetData(m_matrix)[index] = e;
    return S_OK;
}

STDMETHODIMP CMatrixObject::GetEntries(DOUBLE* e00, DOUBLE* e01, DOUBLE* e02, DOUBLE* e03, DOUBLE* e10,
                                       DOUBLE* e11, DOUBLE* e12, DOUBLE* e13, DOUBLE* e20, DOUBLE* e21,
                                       DOUBLE* e22, DOUBLE* e23, DOUBLE* e30, DOUBLE* e31, DOUBLE* e32,
                                       DOUBLE* e33) {
    GX_MATRIX_CHECK();
    DOUBLE* out[16] = {e00, e01, e02, e03, e10, e11, e12, e13, e20, e21, e22, e23, e30, e31, e32, e33};
    // All sixteen pointers are checked before the first write, so one null pointer leaves the
    // other outputs untouched.
    for (DOUBLE* p : out)
        if (!p) return Err_Report_InvalidPointer(gxauto::MatrixSource(), __LINE__, __FILE__);
    const double* e = MatrixGetData(m_matrix);
    // The parameters follow memory order, so e12 is element 6, which GetEntry names i = 2, j = 1.
    for (int k = 0; k < 16; ++k)
        *out[k] = e[k];
    return S_OK;
}

STDMETHODIMP CMatrixObject::SetEntries(DOUBLE e00, DOUBLE e01, DOUBLE e02, DOUBLE e03, DOUBLE e10, DOUBLE e11,
                                       DOUBLE e12, DOUBLE e13, DOUBLE e20, DOUBLE e21, DOUBLE e22, DOUBLE e23,
                                       DOUBLE e30, DOUBLE e31, DOUBLE e32, DOUBLE e33) {
    GX_MATRIX_CHECK();
    // The same order as GetEntries, so values read there can be passed back unchanged.
    const double values[16] = {e00, e01, e02, e03, e10, e11, e12, e13, e20, e21, e22, e23, e30, e31, e32, e33};
    std::memcpy(MatrixGetData(m_matrix), values, sizeof values);
    return S_OK;
}

// The handle refers to the object's own matrix and is not a copy: it ends with the object, and
// changes made through it show in the object.
STDMETHODIMP CMatrixObject::get__Handle(LONG* pVal) {
    if (!pVal) return Err_Report_InvalidPointer(gxauto::MatrixSource(), __LINE__, __FILE__);
    if (!m_matrix) return E_FAIL;
    *pVal = HostHandleToI4(m_matrix);
    return S_OK;
}

STDMETHODIMP CMatrixObject::Duplicate(IMatrix** pVal) {
    GX_MATRIX_CHECK();
    if (!pVal) return Err_Report_InvalidPointer(gxauto::MatrixSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    MatrixStruct* copy = MatrixCopyEx(m_matrix);
    if (!copy) return Err_Report_DbapiFail(gxauto::MatrixSource(), __LINE__, __FILE__);
    // The new object copies the values again in Init, so the copy made here is disposed whether or
    // not the creation worked.
    const HRESULT hr = gxauto::NewMatrixObject(copy, m_application, pVal);
    MatrixDispose(&copy);
    return hr;
}

STDMETHODIMP CMatrixObject::GetArray(VARIANT* ArrayEntries) {
    GX_MATRIX_CHECK();
    if (!ArrayEntries) return Err_Report_InvalidPointer(gxauto::MatrixSource(), __LINE__, __FILE__);
    // The VARIANT decides the form of the answer: an empty one gets a new 4 by 4 array, one with
    // an array has it filled.
    return gxauto::MatrixToVariant(m_matrix, ArrayEntries);
}

STDMETHODIMP CMatrixObject::SetArray(VARIANT* ArrayEntries) {
    GX_MATRIX_CHECK();
    if (!ArrayEntries) return Err_Report_InvalidPointer(gxauto::MatrixSource(), __LINE__, __FILE__);
    // Besides sixteen elements this accepts nine doubles in a vector, which are read as three
    // points of a plane.
    return gxauto::VariantToMatrix(m_matrix, ArrayEntries);
}

STDMETHODIMP CMatrixObject::Identity() {
    GX_MATRIX_CHECK();
    return Take(MatrixSingle());
}

STDMETHODIMP CMatrixObject::Invert() {
    GX_MATRIX_CHECK();
    // The inversion used below is the one for orthogonal matrices, so others are refused before
    // anything is changed.
    if (!MatrixIsOrtho(m_matrix)) return Err_Report_MatrixIsNotOrthiogonal(gxauto::MatrixSource(), __LINE__, __FILE__);
    return Take(MatrixOrthoInvertEx(m_matrix));
}

STDMETHODIMP CMatrixObject::Rotate(DOUBLE XAxis, DOUBLE YAxis, DOUBLE ZAxis, DOUBLE Angle, VARIANT* XCenter,
                                   VARIANT* YCenter, VARIANT* ZCenter, VARIANT* Concat) {
    GX_MATRIX_CHECK();
    bool concat = false;
    HRESULT hr = gxauto::VarGetConcatFlag(Concat, &concat);
    if (FAILED(hr)) return hr;
    VertexStruct* centre = gxauto::VarGetCenterVertex(XCenter, YCenter, ZCenter);
    if (!centre) return E_FAIL;
    // The host wants two points on the axis, so the direction is added to the centre: centre (1,
    // 2, 0) and axis (0, 0, 1) give the second point (1, 2, 1).
    VertexStruct* second =
        VertexNewEx(VertexGetX(centre) + XAxis, VertexGetY(centre) + YAxis, VertexGetZ(centre) + ZAxis);
    if (!second) {
        VertexDispose(&centre);
        return Err_Report_DbapiFail(gxauto::MatrixSource(), __LINE__, __FILE__);
    }
    MatrixStruct* r = MatrixRotateAxis(centre, second, Angle);
    // Both points are disposed before the result is tested, so the zero-axis return leaves nothing
    // behind.
    VertexDispose(&centre);
    VertexDispose(&second);
    if (!r) return E_INVALIDARG; // a zero axis
    if (concat) {
        // The rotation is the first operand and the object's matrix the second; matrix products
        // depend on that order. Without the flag the rotation replaces the old values.
        MatrixStruct* product = MatrixMatrixMultiplyEx(r, m_matrix);
        MatrixDispose(&r);
        return Take(product);
    }
    return Take(r);
}

STDMETHODIMP CMatrixObject::Scale(DOUBLE XScale, DOUBLE YScale, DOUBLE ZScale, VARIANT* XCenter, VARIANT* YCenter,
                                  VARIANT* ZCenter, VARIANT* Concat) {
    GX_MATRIX_CHECK();
    bool concat = false;
    HRESULT hr = gxauto::VarGetConcatFlag(Concat, &concat);
    if (FAILED(hr)) return hr;
    VertexStruct* centre = gxauto::VarGetCenterVertex(XCenter, YCenter, ZCenter);
    if (!centre) return E_FAIL;
    VertexStruct* scale = VertexNewEx(XScale, YScale, ZScale);
    // The flag chooses whether the host starts from the object's matrix or from none. A scale
    // vertex that could not be made gives a null result, which Take reports.
    MatrixStruct* r = scale ? MatrixScaleEx(concat ? m_matrix : nullptr, scale, centre) : nullptr;
    VertexDispose(&centre);
    VertexDispose(&scale);
    return Take(r);
}

STDMETHODIMP CMatrixObject::Translate(DOUBLE X, DOUBLE Y, DOUBLE Z, VARIANT* Concat) {
    GX_MATRIX_CHECK();
    bool concat = false;
    HRESULT hr = gxauto::VarGetConcatFlag(Concat, &concat);
    if (FAILED(hr)) return hr;
    VertexStruct* offset = VertexNewEx(X, Y, Z);
    if (!offset) return Err_Report_DbapiFail(gxauto::MatrixSource(), __LINE__, __FILE__);
    // The host returns a new matrix even when it starts from the object's own, so Take can dispose
    // it without touching m_matrix.
    MatrixStruct* r = MatrixOffsetEx(concat ? m_matrix : nullptr, offset);
    VertexDispose(&offset);
    return Take(r);
}

STDMETHODIMP CMatrixObject::Transpose() {
    GX_MATRIX_CHECK();
    double* e = MatrixGetData(m_matrix);
    // j starts after i, so each of the six pairs off the diagonal is swapped once; a full loop
    // would swap them back. For i = 0, j = 1 elements 4 and 1 change places.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            std::swap(e[4 * j + i], e[4 * i + j]);
    return S_OK;
}

STDMETHODIMP CMatrixObject::TranslateScaleAndRotateZ(DOUBLE X, DOUBLE Y, DOUBLE Z, DOUBLE XScale, DOUBLE YScale,
                                                     DOUBLE ZScale, DOUBLE Angle, VARIANT* XCenter,
                                                     VARIANT* YCenter, VARIANT* ZCenter, VARIANT* Concat) {
    GX_MATRIX_CHECK();
    bool concat = false;
    HRESULT hr = gxauto::VarGetConcatFlag(Concat, &concat);
    if (FAILED(hr)) return hr;
    VertexStruct* centre = gxauto::VarGetCenterVertex(XCenter, YCenter, ZCenter);
    VertexStruct* scratch = VertexNewFromEx(nullptr);
    // Each step's matrix: the object's own, or a new one owned here (disposed when replaced).
    MatrixStruct* current = m_matrix;
    bool failed = !centre || !scratch;
    // The argument is computed from current before this body runs, so the previous matrix can be
    // disposed here. The object's own matrix is exempt, as it must outlive the call.
    auto step = [&](MatrixStruct* next) {
        if (current != m_matrix) MatrixDispose(&current);
        current = next;
        if (!next) failed = true;
    };
    // A group whose values are all zero is skipped: X = 5 with Y and Z zero runs the offset, three
    // zeros do not. The same test below makes a scale of three zeros mean no scaling.
    if (!failed && (X != 0 || Y != 0 || Z != 0)) {
        VertexSet(scratch, X, Y, Z);
        step(MatrixOffsetEx(current, scratch));
    }
    if (!failed && (XScale != 0 || YScale != 0 || ZScale != 0)) {
        VertexSet(scratch, XScale, YScale, ZScale);
        step(MatrixScaleEx(current, scratch, centre));
    }
    // The order is fixed: offset, then scale, then rotation, each working on the result of the one
    // before.
    if (!failed && Angle != 0) step(MatrixRotateZEx(current, Angle, centre));
    if (!failed && concat) step(MatrixMatrixMultiplyEx(current, m_matrix));
    // The steps only set a flag on failure and do not return, so both vertices are disposed here
    // on every path.
    VertexDispose(&centre);
    VertexDispose(&scratch);
    // A refusal of the host leaves the matrix as it was.
    if (failed) return E_OUTOFMEMORY;
    // If no step ran, current is still the object's own matrix, and disposing it would leave
    // m_matrix dangling.
    if (current != m_matrix) {
        gxauto::CopyMatrixValues(m_matrix, current);
        MatrixDispose(&current);
    }
    return S_OK;
}

STDMETHODIMP CMatrixObject::IsEqual(IDispatch* pIDisp, ZEMO_BOOL* pVal) {
    GX_MATRIX_CHECK();
    if (!pVal) return Err_Report_InvalidPointer(gxauto::MatrixSource(), __LINE__, __FILE__);
    MatrixStruct* other = nullptr;
    // The other matrix is borrowed from pIDisp and so is not disposed. A null object or one
    // without IMatrix returns its error and leaves pVal unwritten.
    const HRESULT hr = gxauto::MatrixFromDispatch(pIDisp, &other);
    if (FAILED(hr)) return hr;
    *pVal = MatrixEqual(m_matrix, other) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}
