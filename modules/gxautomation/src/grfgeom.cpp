// The Graphic object's geometry through arrays, numbers and related objects: arcs and texts set from
// values, arc data, facets and drag outlines handed out as arrays, the distance to a point, the
// bounding box, the reference point, and the coordinate system put in place of the graphic's own.
#include "grfobj.h"

#include "application.h"
#include "bboxobj.h"
#include "editscope.h"
#include "matobj.h"
#include "rpntobj.h"
#include "vrtobj.h"

#include <appapi.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

namespace {

constexpr double kTwoPi = 6.283185307179586;
constexpr double kAngleTolerance = 1e-10;
// The points of a laid-out text: the insertion point, then the frame's top-left, bottom-left,
// bottom-right and top-right corners.
constexpr LONG kTextPoints = 5;

HRESULT Unexpected() {
    return Err_Report_Unexpected(gxauto::GraphicSource(), __LINE__, __FILE__);
}
HRESULT InvalidPointer() {
    return Err_Report_InvalidPointer(gxauto::GraphicSource(), __LINE__, __FILE__);
}

// An angle brought into {0} and (0, 2pi], values within the tolerance of either end snapped to it.
// A large angle is reduced in one step; an angle that is no number gives 0.
double NormalizeAngle2Pi(double a) {
    if (!std::isfinite(a)) return 0.0;
    const auto near = [](double x, double y) { return std::fabs(x - y) <= kAngleTolerance; };
    if (near(a, kTwoPi)) return kTwoPi;
    if (a > kTwoPi) a = std::fmod(a, kTwoPi);
    if (near(a, 0.0)) return 0.0;
    if (a <= 0.0) a = std::fmod(a, kTwoPi) + kTwoPi;
    if (near(a, 0.0)) return 0.0;
    if (near(a, kTwoPi)) return kTwoPi;
    return a;
}

// Whether a SAFEARRAY holds plain elements of `vt` (by its element size, and by its type when it
// carries one), so that writing or reading them as that type stays inside the data.
bool HoldsPlain(SAFEARRAY* array, VARTYPE vt, UINT size) {
    constexpr USHORT kPointers = FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH | FADF_VARIANT | FADF_RECORD;
    if (!array || SafeArrayGetElemsize(array) != size || (array->fFeatures & kPointers)) return false;
    VARTYPE held = VT_EMPTY;
    return FAILED(SafeArrayGetVartype(array, &held)) || held == VT_EMPTY || held == vt;
}

// Whether SafeArrayRedim can change the array: not locked, not of fixed size, its data its own.
bool Resizable(SAFEARRAY* array) {
    constexpr USHORT kFixed = FADF_AUTO | FADF_STATIC | FADF_EMBEDDED | FADF_FIXEDSIZE;
    return array && array->cLocks == 0 && !(array->fFeatures & kFixed);
}

ULONG ElementCount(SAFEARRAY* array) {
    uint64_t count = 1;
    for (UINT d = 0; d < array->cDims; ++d) {
        count *= array->rgsabound[d].cElements;
        if (count > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    }
    return ULONG(count);
}

// The array a VARIANT offers for n doubles (by value or by reference, one dimension of VT_R8): by
// reference and empty, a new one of n elements stored in the reference; shorter, re-dimensioned to n
// with lower bound 0; longer, kept (only its first n are written). E_INVALIDARG for every other shape,
// E_OUTOFMEMORY when no array can be made; no error information.
HRESULT PrepareDoubleArray(VARIANT* value, ULONG n, SAFEARRAY** out) {
    *out = nullptr;
    if (!value) return E_INVALIDARG;
    SAFEARRAY** slot = nullptr;
    if (value->vt == (VT_ARRAY | VT_R8))
        slot = &value->parray;
    else if (value->vt == (VT_BYREF | VT_ARRAY | VT_R8) && value->pparray)
        slot = value->pparray;
    if (!slot) return E_INVALIDARG;
    if (!*slot) {
        if (!(value->vt & VT_BYREF)) return E_INVALIDARG;
        *slot = SafeArrayCreateVector(VT_R8, 0, n);
        if (!*slot) return E_OUTOFMEMORY;
    } else if (SafeArrayGetDim(*slot) != 1 || !HoldsPlain(*slot, VT_R8, sizeof(double))) {
        return E_INVALIDARG;
    } else if ((*slot)->rgsabound[0].cElements < n) {
        SAFEARRAYBOUND bound{n, 0};
        const HRESULT hr = SafeArrayRedim(*slot, &bound);
        if (FAILED(hr)) return hr;
    }
    *out = *slot;
    return S_OK;
}

// Writes values into the first elements of an array PrepareDoubleArray gave; the lock's failure is
// answered.
HRESULT WriteDoubles(SAFEARRAY* array, const double* values, size_t n) {
    double* data = nullptr;
    const HRESULT hr = SafeArrayAccessData(array, reinterpret_cast<void**>(&data));
    if (FAILED(hr)) return hr;
    for (size_t i = 0; i < n; ++i)
        data[i] = values[i];
    SafeArrayUnaccessData(array);
    return S_OK;
}

// A host matrix from a Transform argument: a Matrix object's own (borrowed), or a new one (owned)
// read transposed from the first 16 values of a VT_R8 array (element 4j + i is value 4i + j).
class HostMatrixArg {
public:
    ~HostMatrixArg() { MatrixDispose(&m_owned); }
    // False for any other VARIANT, an object that is no Matrix, and an array of fewer than 16 values.
    bool Read(const VARIANT* value) {
        if (!value) return false;
        const VARIANT* v = value->vt == (VT_BYREF | VT_VARIANT) && value->pvarVal ? value->pvarVal : value;
        IDispatch* object = nullptr;
        if (v->vt == VT_DISPATCH)
            object = v->pdispVal;
        else if (v->vt == (VT_BYREF | VT_DISPATCH) && v->ppdispVal)
            object = *v->ppdispVal;
        if (object) {
            IMatrix* matrix = nullptr;
            if (FAILED(object->QueryInterface(IID_IMatrix, reinterpret_cast<void**>(&matrix))) || !matrix)
                return false;
            const HRESULT hr = gxauto::MatrixFromDispatch(matrix, &m_borrowed);
            matrix->Release();
            return SUCCEEDED(hr) && m_borrowed;
        }
        if (v->vt != (VT_ARRAY | VT_R8) || !v->parray || !HoldsPlain(v->parray, VT_R8, sizeof(double)) ||
            ElementCount(v->parray) < 16)
            return false;
        double* data = nullptr;
        if (FAILED(SafeArrayAccessData(v->parray, reinterpret_cast<void**>(&data)))) return false;
        m_owned = MatrixNewEx();
        for (int i = 0; m_owned && i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                MatrixSetElement(m_owned, j, i, data[4 * i + j]);
        SafeArrayUnaccessData(v->parray);
        return m_owned != nullptr;
    }
    const MatrixStruct* Get() const { return m_owned ? m_owned : m_borrowed; }

private:
    MatrixStruct* m_borrowed = nullptr;
    MatrixStruct* m_owned = nullptr;
};

// Stores an object with one reference in an optional in/out VARIANT: into the referenced pointer of a
// VT_BYREF|VT_DISPATCH, else in place of the VARIANT's value.
void StoreObject(VARIANT* out, IDispatch* object) {
    object->AddRef();
    if (out->vt == (VT_BYREF | VT_DISPATCH) && out->ppdispVal) {
        if (*out->ppdispVal) (*out->ppdispVal)->Release();
        *out->ppdispVal = object;
        return;
    }
    VariantClear(out);
    out->vt = VT_DISPATCH;
    out->pdispVal = object;
}

// The xy distance between two vertices.
double PlanarDistance(const VertexStruct* a, const VertexStruct* b) {
    return std::hypot(VertexGetX(b) - VertexGetX(a), VertexGetY(b) - VertexGetY(a));
}

// A closed polyline of more than three vertices without regen method: an outline source.
bool IsOutlinePolyline(GraphicStruct* g) {
    return GraphicRecKind(g) == GRAPHIC_KIND_CUSTOM && GraphicRecRegenID(g) == 0 &&
           (GraphicRecClosed(g) & GRAPHIC_CLOSED) && GraphicVertexCount(g, 0, 0xFFFF) > 3;
}

} // namespace

// ---- arcs and texts -------------------------------------------------------------------------------

STDMETHODIMP CGraphicObject::ArcSet(VARIANT* XCenter, VARIANT* YCenter, VARIANT* ZCenter, VARIANT* MajorAxis,
                                    VARIANT* MinorAxis, VARIANT* StartAngle, VARIANT* EndAngle,
                                    VARIANT* RotationAngle) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    // The centre and the major axis are required, although the type library offers them as optional.
    double x = 0, y = 0, z = 0, major = 0, minor = 0, start = 0, end = 0, rotation = 0;
    const auto read = [](VARIANT* v, double* out) { return VarGetDouble(v, out, FALSE) != FALSE; };
    if (!read(XCenter, &x) || !read(YCenter, &y) || !read(ZCenter, &z) || !read(MajorAxis, &major))
        return Unexpected();
    const gxauto::GraphicEdit edit(g);
    int done = 0;
    if (IsMissing(MinorAxis)) {
        if (IsMissing(StartAngle)) {
            done = ArcSetXYR(g, x, y, z, major, 0);
        } else {
            if (!read(StartAngle, &start) || !read(EndAngle, &end)) return Unexpected();
            done = ArcSetXYRSE(g, x, y, z, major, start, end, 0);
        }
    } else {
        if (!read(MinorAxis, &minor) || !read(StartAngle, &start) || !read(EndAngle, &end)) return Unexpected();
        if (IsMissing(RotationAngle)) {
            done = ArcSetXYRRSE(g, x, y, z, major, minor, start, end, 0);
        } else {
            if (!read(RotationAngle, &rotation)) return Unexpected();
            done = ArcSetXYRRSERot(g, x, y, z, major, minor, start, end, rotation, 0);
        }
    }
    return done ? S_OK : Unexpected();
}

STDMETHODIMP CGraphicObject::TextSet(VARIANT* Text, VARIANT* X, VARIANT* Y, VARIANT* Z, VARIANT* Width,
                                     VARIANT* Height, VARIANT* Angle) {
    GraphicStruct* g = nullptr;
    HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    // A laid-out text: its insertion point and the four corners of its frame.
    if (GraphicRecKind(g) != GRAPHIC_KIND_TEXT || GraphicVertexCount(g, 0, 0xFFFF) < kTextPoints) return Unexpected();
    std::string text;
    if (IsMissing(Text)) {
        // The current text: its length first, then the text into a buffer one longer.
        const int length = GraphicGetInfoString(g, nullptr, 0);
        std::vector<char> buffer(size_t(length > 0 ? length : 0) + 1, '\0');
        if (GraphicGetInfoString(g, buffer.data(), int(buffer.size())) != length) return Unexpected();
        text = buffer.data();
    } else {
        if (Text->vt != VT_BSTR) return Err_Report_InvalidArg(gxauto::GraphicSource(), __LINE__, __FILE__);
        const gxauto::AnsiText given(Text->bstrVal);
        if (FAILED(hr = given.Held(gxauto::GraphicSource()))) return hr;
        text = given.str();
    }
    VertexStruct* corner[4] = {};
    HostPosition cursor = 0;
    corner[0] = GraphicVertexFirst(g, &cursor, nullptr, 0xFFFF);
    for (int i = 1; i < 4; ++i)
        corner[i] = GraphicVertexNext(g, &cursor, nullptr, 0xFFFF);
    double x = VertexGetX(corner[0]), y = VertexGetY(corner[0]), z = VertexGetZ(corner[0]);
    VarGetDouble(X, &x, FALSE);
    VarGetDouble(Y, &y, FALSE);
    VarGetDouble(Z, &z, FALSE);
    double height = 0.0;
    if (!VarGetDouble(Height, &height, FALSE)) {
        size_t lines = 1;
        for (char c : text)
            lines += c == '\r';
        height = GraphicGetTextHeight(g, 0) / double(lines);
    } else if (height <= 0.0) {
        height = PlanarDistance(corner[1], corner[2]);
    }
    double width = 0.0;
    if (VarGetDouble(Width, &width, FALSE) && width <= 0.0) width = PlanarDistance(corner[2], corner[3]);
    double angle = 0.0;
    if (!VarGetDouble(Angle, &angle, TRUE)) angle = TextGetA(g, nullptr);
    VertexStruct* at = VertexNewEx(x, y, z);
    if (!at) return Unexpected();
    const gxauto::GraphicEdit edit(g);
    const int done = TextSetVWHAEx(g, at, width, height, angle, text.c_str(), 4096);
    VertexDispose(&at);
    return done ? S_OK : Unexpected();
}

// ---- arrays ---------------------------------------------------------------------------------------

STDMETHODIMP CGraphicObject::GetArcData(VARIANT* varArcData) {
    if (!varArcData) return InvalidPointer();
    GraphicStruct* g = nullptr;
    HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    if (GraphicRecKind(g) != GRAPHIC_KIND_ARC) return Err_Report_InvalidArg(gxauto::GraphicSource(), __LINE__, __FILE__);
    ArcRecord arc{};
    if (!ArcGetCRRSERotF(g, nullptr, &arc)) return Err_Report_DbapiFail(gxauto::GraphicSource(), __LINE__, __FILE__);
    SAFEARRAY* array = nullptr;
    if (FAILED(PrepareDoubleArray(varArcData, 10, &array))) return Unexpected();
    const bool full = arc.closed != 0;
    const double values[10] = {
        arc.cx,
        arc.cy,
        0.0,
        arc.cx + arc.r1 * std::cos(arc.rotation),
        arc.cy + arc.r1 * std::sin(arc.rotation),
        0.0,
        arc.r1 != 0.0 ? arc.r2 / arc.r1 : 0.0,
        full ? 0.0 : NormalizeAngle2Pi(arc.start - arc.rotation),
        full ? kTwoPi : NormalizeAngle2Pi(arc.end - arc.rotation),
        full ? 1.0 : 0.0,
    };
    return WriteDoubles(array, values, 10);
}

STDMETHODIMP CGraphicObject::GetFaceData(VARIANT* VertexArray, VARIANT* VertexIndices, VARIANT* EdgeFlags) {
    GraphicStruct* g = nullptr;
    HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    for (VARIANT* v : {VertexArray, VertexIndices, EdgeFlags})
        if (!v) return InvalidPointer();
    const auto offered = [](VARIANT* v, VARTYPE vt, UINT size) {
        return v->vt == (VT_ARRAY | vt) && v->parray && SafeArrayGetDim(v->parray) == 1 &&
               HoldsPlain(v->parray, vt, size);
    };
    if (!offered(VertexArray, VT_R8, sizeof(double)) || !offered(VertexIndices, VT_I4, sizeof(LONG)) ||
        !offered(EdgeFlags, VT_I4, sizeof(LONG)))
        return E_INVALIDARG;
    const BYTE kind = GraphicRecKind(g);
    LONG m = 0, n = 0, facets = 0;
    if (kind == GRAPHIC_KIND_SURFACE) {
        facets = SurfaceFacetCount(g, 0xFFFF);
        if (facets < 1) return Unexpected();
    } else if (kind == GRAPHIC_KIND_MESH) {
        if (!MeshGetDimensions(g, &m, &n) || m < 2 || n < 2) return Unexpected();
    } else {
        return Unexpected();
    }
    const LONG count = GraphicVertexCount(g, 0, 0xFFFF);
    if (count <= 2) return Unexpected();
    // The mesh's indices run to M * N - 1: a vertex list shorter than that would hand out indices past
    // the vertex array.
    if (kind == GRAPHIC_KIND_MESH) {
        if (int64_t(m) * n > count) return Unexpected();
        facets = (m - 1) * (n - 1); // below M * N, which the vertex count bounds
    }
    if (3ull * ULONG(count) > 0xFFFFFFFFull || 5ull * ULONG(facets) > 0xFFFFFFFFull) return Unexpected();

    std::vector<double> coords;
    coords.reserve(size_t(count) * 3);
    HostPosition cursor = 0;
    for (VertexStruct* v = GraphicVertexFirst(g, &cursor, nullptr, 0xFFFF); v && coords.size() < size_t(count) * 3;
         v = GraphicVertexNext(g, &cursor, nullptr, 0xFFFF)) {
        coords.push_back(VertexGetX(v));
        coords.push_back(VertexGetY(v));
        coords.push_back(VertexGetZ(v));
    }
    coords.resize(size_t(count) * 3, 0.0);
    std::vector<LONG> indices, flags;
    indices.reserve(size_t(facets) * 5);
    flags.reserve(size_t(facets) * 5);
    const auto corner = [&](LONG index, LONG flag) {
        indices.push_back(index);
        flags.push_back(flag);
    };
    if (kind == GRAPHIC_KIND_SURFACE) {
        HostPosition pos = 0;
        LONG done = 0;
        for (FacetStruct* f = SurfaceFacetFirst(g, &pos); f && done < facets; f = SurfaceFacetNext(g, &pos), ++done) {
            for (int j = 0; j < 4; ++j) {
                const LONG index = FacetGetIndexVertex(f, j);
                if (index < 0 || index >= count) break;
                corner(index, FacetEdgeGetIsVisible(f, j) ? 1 : 0);
            }
            corner(-1, 0);
        }
    } else {
        for (LONG k = 0; k + 1 < m; ++k)
            for (LONG l = 0; l + 1 < n; ++l) {
                const LONG e = k * n + l;
                for (LONG index : {e, e + 1, e + n + 1, e + n})
                    corner(index, 1);
                corner(-1, 0);
            }
    }
    indices.resize(size_t(facets) * 5, 0);
    flags.resize(size_t(facets) * 5, 0);

    // Every array is checked before the first changes, so that a refusal leaves all three as they were.
    SAFEARRAY* arrays[3] = {VertexArray->parray, VertexIndices->parray, EdgeFlags->parray};
    for (SAFEARRAY* a : arrays)
        if (!Resizable(a)) return Unexpected();
    const auto fill = [](SAFEARRAY* a, const auto& values) {
        SAFEARRAYBOUND bound{ULONG(values.size()), 0};
        void* data = nullptr;
        if (FAILED(SafeArrayRedim(a, &bound)) || FAILED(SafeArrayAccessData(a, &data))) return false;
        std::copy(values.begin(), values.end(), static_cast<typename std::decay_t<decltype(values)>::value_type*>(data));
        SafeArrayUnaccessData(a);
        return true;
    };
    if (!fill(arrays[0], coords) || !fill(arrays[1], indices) || !fill(arrays[2], flags)) return Unexpected();
    return S_OK;
}

STDMETHODIMP CGraphicObject::GetFaceDimension(LONG* M, LONG* N, LONG* facetCount) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    if (!M || !N || !facetCount) return InvalidPointer();
    *M = *N = 0;
    switch (GraphicRecKind(g)) {
    case GRAPHIC_KIND_MESH: {
        LONG m = 0, n = 0;
        if (!MeshGetDimensions(g, &m, &n) || m < 2 || n < 2) return Unexpected();
        *M = m, *N = n, *facetCount = 0;
        return S_OK;
    }
    case GRAPHIC_KIND_SURFACE: {
        const LONG facets = SurfaceFacetCount(g, 0xFFFF);
        if (facets < 1) return Unexpected();
        *facetCount = facets;
        return S_OK;
    }
    default: return Unexpected();
    }
}

STDMETHODIMP CGraphicObject::CreateDragOutline(VARIANT* Coords) {
    if (!Coords) return InvalidPointer();
    GraphicStruct* g = nullptr;
    HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    // The source: the graphic itself, or the first child of an insert's block that qualifies, placed by
    // the insert.
    GraphicStruct* source = IsOutlinePolyline(g) ? g : nullptr;
    MatrixStruct* placement = nullptr;
    if (!source && GraphicRecKind(g) == GRAPHIC_KIND_INSERT) {
        if (GraphicStruct* block = InsertGetBlockGraphic(g)) {
            HostPosition cursor = 0;
            for (GraphicStruct* c = GraphicFirst(block, &cursor, 0, 1); c && !source; c = GraphicNext(block, &cursor, 0, 1))
                if (IsOutlinePolyline(c)) source = c;
            if (source) placement = InsertGetMatrix(g, block);
        }
    }
    if (source) {
        const LONG n = GraphicVertexCount(source, 0, 0xFFFF);
        std::vector<double> values;
        values.reserve(size_t(n - 1) * 3);
        HostPosition cursor = 0;
        for (VertexStruct* v = GraphicVertexFirst(source, &cursor, nullptr, 0xFFFF); v && values.size() < size_t(n - 1) * 3;
             v = GraphicVertexNext(source, &cursor, nullptr, 0xFFFF)) {
            double p[3] = {VertexGetX(v), VertexGetY(v), VertexGetZ(v)};
            if (placement) {
                double q[3];
                for (int c = 0; c < 3; ++c)
                    q[c] = MatrixGetElement(placement, 0, c) * p[0] + MatrixGetElement(placement, 1, c) * p[1] +
                           MatrixGetElement(placement, 2, c) * p[2] + MatrixGetElement(placement, 3, c);
                p[0] = q[0], p[1] = q[1], p[2] = q[2];
            }
            values.insert(values.end(), p, p + 3);
        }
        MatrixDispose(&placement);
        SAFEARRAY* array = nullptr;
        hr = PrepareDoubleArray(Coords, ULONG(n - 1) * 3, &array);
        if (FAILED(hr)) return hr;
        if (values.size() < size_t(n - 1) * 3) return Unexpected();
        return WriteDoubles(array, values.data(), values.size());
    }
    // Without a source: the bounding box's corners at its middle height.
    VARIANT missing = gxauto::vtMissing;
    BoundingBox* box = nullptr;
    hr = CalcBoundingBox(&missing, &box);
    if (FAILED(hr)) return hr;
    double lo[3] = {}, hi[3] = {};
    for (auto [get, out] : {std::pair{&BoundingBox::get_Min, lo}, std::pair{&BoundingBox::get_Max, hi}}) {
        IVertex* corner = nullptr;
        hr = (box->*get)(&corner);
        if (SUCCEEDED(hr) && corner) {
            corner->get_X(&out[0]);
            corner->get_Y(&out[1]);
            corner->get_Z(&out[2]);
            corner->Release();
        }
        if (FAILED(hr)) break;
    }
    box->Release();
    if (FAILED(hr)) return hr;
    SAFEARRAY* array = nullptr;
    hr = PrepareDoubleArray(Coords, 12, &array);
    if (FAILED(hr)) return hr;
    const double z = (lo[2] + hi[2]) / 2;
    const double corners[12] = {lo[0], lo[1], z, hi[0], lo[1], z, hi[0], hi[1], z, lo[0], hi[1], z};
    return WriteDoubles(array, corners, 12);
}

// ---- measures -------------------------------------------------------------------------------------

STDMETHODIMP CGraphicObject::GetDistance(DOUBLE X, DOUBLE Y, DOUBLE Z, VARIANT* ClosestVertex,
                                         VARIANT* ClosestChild, DOUBLE* pVal) {
    GraphicStruct* g = nullptr;
    HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    if (!pVal) return InvalidPointer();
    if (!GraphicGetDrawing(g)) return S_FALSE;
    VertexStruct* point = VertexNewEx(X, Y, Z);
    VertexStruct* closest = VertexNewFromEx(nullptr);
    GraphicStruct* part = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
    double distance = 0.0;
    if (point && closest && part) {
        LONG index = 0;
        distance = GraphicGetDistanceEx(g, 0, point, 0, closest, part, &index, 1e11, 2303, 0, 1, 0);
        CApplicationObject* app = GetApplicationObject(TRUE);
        if (!IsMissing(ClosestVertex)) {
            IVertex* object = nullptr;
            if (SUCCEEDED(VertexObjectFromHost(closest, &object, TRUE, app)) && object) {
                StoreObject(ClosestVertex, object);
                closest = nullptr; // the object's now
            }
        }
        if (!IsMissing(ClosestChild)) {
            CGraphicObject* object = nullptr;
            if (SUCCEEDED(GraphicObjectFromHost(part, &object, TRUE, app, nullptr)) && object) {
                StoreObject(ClosestChild, static_cast<IGraphic*>(object));
                part = nullptr;
            }
        }
    } else {
        hr = Err_Report_OutOfMemory(gxauto::GraphicSource(), __LINE__, __FILE__);
    }
    VertexDispose(&point);
    VertexDispose(&closest);
    GraphicDispose(&part);
    if (FAILED(hr)) return hr;
    *pVal = distance;
    return S_OK;
}

STDMETHODIMP CGraphicObject::CalcBoundingBox(VARIANT* Transform, BoundingBox** pVal) {
    GraphicStruct* g = nullptr;
    HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    if (!pVal) return InvalidPointer();
    *pVal = nullptr;
    const BYTE kind = GraphicRecKind(g);
    if (kind == GRAPHIC_KIND_HIDDEN || kind == GRAPHIC_KIND_EED)
        return Err_Report_DbapiFail(gxauto::GraphicSource(), __LINE__, __FILE__);
    HostMatrixArg matrix;
    if (!IsMissing(Transform)) {
        if (!matrix.Read(Transform)) return E_INVALIDARG;
        if (!MatrixIsOrtho(matrix.Get()))
            return Err_Report_MatrixIsNotOrthiogonal(gxauto::GraphicSource(), __LINE__, __FILE__);
    }
    ExtentsStruct* extents = ExtentsNewEx();
    if (!extents) return Err_Report_OutOfMemory(gxauto::GraphicSource(), __LINE__, __FILE__);
    GraphicGetHotPointsExtents(g, extents, matrix.Get(), 1, 0, 0);
    hr = gxauto::NewBoundingBox(extents, pVal);
    ExtentsDispose(&extents);
    return hr;
}

STDMETHODIMP CGraphicObject::GetSubjectLink(VARIANT* VertexIndex, VARIANT* LinkIndex, IGraphic** pVal) {
    if (!pVal) return InvalidPointer();
    GraphicStruct* g = nullptr;
    HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    *pVal = nullptr;
    if (!m_ref.GetDrawing()) return Unexpected();
    if (!IsMissing(VertexIndex)) {
        Vertices* vertices = nullptr;
        hr = get_Vertices(&vertices);
        if (FAILED(hr)) return hr;
        IVertex* vertex = nullptr;
        hr = vertices->get_Item(VertexIndex, &vertex);
        vertices->Release();
        if (FAILED(hr)) return hr;
        LONG handle = 0;
        if (vertex) {
            vertex->get__Handle(&handle);
            vertex->Release();
        }
    }
    LONG link = 0;
    VarGetLong(LinkIndex, &link, TRUE);
    // No graphic is linked to a vertex: the answer is always Nothing.
    return S_OK;
}

// ---- reference point and coordinate systems ---------------------------------------------------------

STDMETHODIMP CGraphicObject::get_ReferencePoint(VARIANT* bUseWorldCS, IVertex** pVal) {
    GraphicStruct* g = nullptr;
    const HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    if (!pVal) return InvalidPointer();
    int world = 0;
    if (!VarGetBoolean(bUseWorldCS, &world)) world = 0;
    return gxauto::ReferencePointObject(this, world != 0, pVal);
}

STDMETHODIMP CGraphicObject::put_UCS(IMatrix* value) {
    GraphicStruct* g = nullptr;
    HRESULT hr = Resolve(&g);
    if (FAILED(hr)) return hr;
    const BYTE kind = GraphicRecKind(g);
    if (GraphicGetSpaceMode(g) != 1 || kind == GRAPHIC_KIND_IMAGE || kind == GRAPHIC_KIND_HIDDEN ||
        kind == GRAPHIC_KIND_EED)
        return Unexpected();
    if (!value) return InvalidPointer();
    LONG handle = 0;
    hr = value->get__Handle(&handle);
    if (FAILED(hr)) return hr;
    const auto* plane = static_cast<const MatrixStruct*>(I4ToHostHandle(handle));
    if (!plane) return Unexpected();
    if (!MatrixIsOrtho(plane)) return Err_Report_MatrixIsNotOrthiogonal(gxauto::GraphicSource(), __LINE__, __FILE__);
    // Listeners may refuse the new coordinate system; a refusal is no failure.
    if (Vetoed(g, NOTIFY_CODE_GRAPHIC_UCS, plane)) return S_OK;
    MatrixStruct* old = MatrixCopyEx(GraphicGetMatrix(g)); // the identity for a graphic without one
    MatrixStruct* applied = nullptr;
    GraphicPlaceToWorkPlane(g, plane, 0, &applied);
    {
        DrawingStruct* d = m_ref.GetDrawing();
        CDbnfNotifyRecord record(d);
        kvNotifyEngineAddGraphicChangeNotify(d, g, applied, old, 0);
    }
    MatrixDispose(&applied);
    MatrixDispose(&old);
    return S_OK;
}
