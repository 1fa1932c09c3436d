// The BoundingBox object: its corners, growing and shrinking, union, intersection, the cut of one box
// by another, and the face nearest to a point.
#include "bboxobj.h"

#include "gxtempl.h"
#include "vrtobj.h"

#include <gxsupport.h>

#include <cfloat>
#include <cmath>

namespace {

const GUID& BoxSource() {
    return CLSID_XApplication;
}

// An absolute tolerance in model units, used by Subtract to tell a real extent from a flat one.
// DirToNearestFace has a wider margin of its own.
constexpr double kTolerance = 1e-7;

// Three coordinates indexed 0 to 2 for X, Y and Z, without a bounds check; a default Point is the
// origin. The members compute on these copies and store them with Write, so the box stays as it
// was until then.
struct Point {
    double v[3] = {0, 0, 0};
    double& operator[](int i) { return v[i]; }
    double operator[](int i) const { return v[i]; }
};

Point Read(const VertexStruct* vertex) {
    return Point{{VertexGetX(vertex), VertexGetY(vertex), VertexGetZ(vertex)}};
}

void Write(VertexStruct* vertex, const Point& p) {
    VertexSet(vertex, p[0], p[1], p[2]);
}

// Compares axis by axis, not by distance: points 5e-8 apart on all three axes match, while a gap
// of 2e-7 on a single axis is enough to separate them.
bool AllWithinTolerance(const Point& a, const Point& b) {
    for (int k = 0; k < 3; ++k)
        if (std::fabs(a[k] - b[k]) > kTolerance) return false;
    return true;
}

// The X, Y and Z of an object answering IVertex.
bool ReadVertexObject(IVertex* vertex, Point* p) {
    // Stops at the first getter that fails, so on false the point may be partly filled and must
    // not be used.
    return vertex && SUCCEEDED(vertex->get_X(&(*p)[0])) && SUCCEEDED(vertex->get_Y(&(*p)[1])) &&
           SUCCEEDED(vertex->get_Z(&(*p)[2]));
}

// A point argument: an array of at least three doubles, or an object answering IVertex; an omitted
// one is the origin when allowed. A rejection reports nothing.
bool VarGetPoint(VARIANT* value, bool allowMissing, Point* p) {
    *p = Point{};
    if (IsMissing(value)) return allowMissing;
    if (value->vt == (VT_ARRAY | VT_R8)) {
        // Doubles as the array itself says, not only as the VARIANT does: else three "doubles" would be
        // read from the data of smaller elements.
        SAFEARRAY* array = value->parray;
        if (!gxauto::HoldsElements(array, VT_R8) || SafeArrayGetDim(array) == 0) return false;
        // Counts elements across all dimensions and stops once there are three. A 2 by 2 array
        // counts 2, then 4, and is accepted; its first three elements in storage order become X, Y
        // and Z, whatever the lower bounds are.
        ULONG count = 1;
        for (UINT d = 1; d <= SafeArrayGetDim(array); ++d) {
            LONG lo = 0, hi = -1;
            if (FAILED(SafeArrayGetLBound(array, d, &lo)) || FAILED(SafeArrayGetUBound(array, d, &hi)) || hi < lo)
                return false;
            count *= static_cast<ULONG>(hi - lo + 1);
            if (count >= 3) break;
        }
        if (count < 3) return false;
        void* data = nullptr;
        if (FAILED(SafeArrayAccessData(array, &data)) || !data) return false;
        for (int k = 0; k < 3; ++k)
            (*p)[k] = static_cast<const double*>(data)[k];
        // Balances SafeArrayAccessData. Without it the caller's array would stay locked and could
        // not be resized or destroyed.
        SafeArrayUnaccessData(array);
        return true;
    }
    CComPtr<IVertex> vertex;
    if (!VarQueryInterface(value, IID_IVertex, reinterpret_cast<void**>(&vertex))) return false;
    const bool ok = ReadVertexObject(vertex, p);
    // A getter that failed may have left error information on the thread; clearing it keeps the
    // rejection silent.
    if (!ok) SetErrorInfo(0, nullptr);
    return ok;
}

// The corners of a box argument (an object answering BoundingBox): its Min's and then its Max's point.
bool VarGetBoxCorners(VARIANT* value, Point* min, Point* max) {
    // On false either point may already be partly written, so the callers give up without using
    // them. The smart pointers drop the box and both corners on every path.
    CComPtr<BoundingBox> box;
    if (!VarQueryInterface(value, IID_BoundingBox, reinterpret_cast<void**>(&box))) return false;
    CComPtr<IVertex> lo, hi;
    return SUCCEEDED(box->get_Min(&lo)) && ReadVertexObject(lo, min) && SUCCEEDED(box->get_Max(&hi)) &&
           ReadVertexObject(hi, max);
}

// One axis of Intersect: the other box's span clipped to this box's; false when they do not overlap.
// On X the other box counts as starting before this one only when strictly before.
bool ClipAxis(double lo, double hi, double& otherLo, double& otherHi, bool strict) {
    // With this span 0 to 10, another of -5 to 4 becomes 0 to 4, and 12 to 15 is rejected.
    // Touching counts at the low end (-5 to 0 gives 0 to 0) but not at the high end (10 to 12
    // fails). The strict flag matters when both spans start together and this one is flat: 5 to 5
    // against 5 to 8 gives 5 to 5 normally, and is rejected when strict.
    if (strict ? otherLo < lo : otherLo <= lo) {
        if (otherHi < lo) return false;
        otherLo = lo;
    } else if (otherLo >= hi) {
        return false;
    }
    if (otherHi > hi) otherHi = hi;
    return true;
}

} // namespace

namespace gxauto {

HRESULT NewBoundingBox(const ExtentsStruct* extents, BoundingBox** out) {
    *out = nullptr;
    CComObject<CBoundingBoxObject>* box = nullptr;
    if (FAILED(NewObject(&box)) || !box) return E_FAIL;
    // The reference is taken before Init so that Release can dispose of the box if Init fails. On
    // success this same reference passes to the caller.
    box->AddRef();
    const HRESULT hr = box->Init(extents);
    if (FAILED(hr)) {
        box->Release();
        return hr;
    }
    *out = box;
    return S_OK;
}

} // namespace gxauto

HRESULT CBoundingBoxObject::Init(const ExtentsStruct* extents) {
    for (CVertexObject** corner : {&m_min, &m_max}) {
        VertexStruct* vertex = VertexNewFromEx(nullptr);
        if (!vertex) continue; // a missing corner: every member answers E_FAIL
        CVertexObject* object = nullptr;
        if (FAILED(gxauto::NewVertexObject(vertex, nullptr, &object))) {
            // The failed object disposed of the vertex it was bound to.
            if (m_min) static_cast<IVertex*>(m_min)->Release();
            m_min = nullptr;
            return E_FAIL;
        }
        static_cast<IVertex*>(object)->AddRef();
        *corner = object;
    }
    // Null or invalid extents are not an error: the corners keep the values they were created with
    // and Init still succeeds.
    if (extents && ExtentsValid(extents)) {
        VertexStruct *min = nullptr, *max = nullptr;
        if (Corners(&min, &max)) {
            VertexSet(min, ExtentsGetX1(extents), ExtentsGetY1(extents), ExtentsGetZ1(extents));
            VertexSet(max, ExtentsGetX2(extents), ExtentsGetY2(extents), ExtentsGetZ2(extents));
        }
    }
    return S_OK;
}

CBoundingBoxObject::~CBoundingBoxObject() {
    // Each corner's vertex goes with its object's last reference.
    for (CVertexObject** corner : {&m_min, &m_max})
        if (CVertexObject* object = *corner) {
            *corner = nullptr;
            // This drops just the box's own reference: a client that got the corner from get_Min
            // or get_Max keeps it alive beyond the box.
            static_cast<IVertex*>(object)->Release();
        }
}

// Both outputs are written even when the result is false, so one may be null and the other not.
bool CBoundingBoxObject::Corners(VertexStruct** min, VertexStruct** max) const {
    *min = m_min ? m_min->Vertex() : nullptr;
    *max = m_max ? m_max->Vertex() : nullptr;
    return *min && *max;
}

HRESULT CBoundingBoxObject::Begin(VertexStruct** min, VertexStruct** max) {
    return Corners(min, max) ? S_OK : gxauto::Bare(E_FAIL);
}

// The output pointer is checked before the corners, so a null one is reported as such even on a
// box that lacks a corner.
template <class T>
HRESULT CBoundingBoxObject::Begin(T* out, VertexStruct** min, VertexStruct** max) {
    if (!out) return Err_Report_InvalidPointer(BoxSource(), __LINE__, __FILE__);
    return Begin(min, max);
}

HRESULT CBoundingBoxObject::Corner(CVertexObject* corner, IVertex** out) {
    VertexStruct *min = nullptr, *max = nullptr;
    const HRESULT hr = Begin(out, &min, &max);
    if (FAILED(hr)) return hr;
    // Begin has shown that both corners exist, so this pointer is not null; a box lacking either
    // one hands out neither. The caller gets the box's own corner object, not a copy.
    IVertex* object = corner;
    object->AddRef();
    *out = object;
    return S_OK;
}

STDMETHODIMP CBoundingBoxObject::get_Empty(ZEMO_BOOL* pVal) {
    VertexStruct *min = nullptr, *max = nullptr;
    const HRESULT hr = Begin(pVal, &min, &max);
    if (FAILED(hr)) return hr;
    *pVal = VertexEqual(min, max) ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP CBoundingBoxObject::get_Max(IVertex** pVal) {
    return Corner(m_max, pVal);
}

STDMETHODIMP CBoundingBoxObject::get_Min(IVertex** pVal) {
    return Corner(m_min, pVal);
}

STDMETHODIMP CBoundingBoxObject::DirToNearestFace(IVertex* Vertex, VARIANT* IgnoreZAxis, VARIANT* OtherVertex,
                                                  ZemoDirection* pVal) {
    VertexStruct *minV = nullptr, *maxV = nullptr;
    const HRESULT hr = Begin(pVal, &minV, &maxV);
    if (FAILED(hr)) return hr;
    *pVal = zemoDirNone;
    // Wraps the vertex in a VARIANT so that VarGetPoint can read it. No reference was added for
    // it, so the VARIANT must not be cleared: VariantClear would release the caller's.
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_DISPATCH;
    arg.pdispVal = Vertex;
    Point p, other;
    if (!VarGetPoint(&arg, false, &p) || !VarGetPoint(OtherVertex, true, &other)) return gxauto::Bare(E_FAIL);
    int ignoreZ = 0;
    // A value that can't be read as a boolean counts as false, so the Z faces stay in play.
    if (!IsMissing(IgnoreZAxis) && !VarGetBoolean(IgnoreZAxis, &ignoreZ)) ignoreZ = 0;
    const Point min = Read(minV), max = Read(maxV);
    struct Face {
        double distance;
        ZemoDirection dir;
    };
    // Each entry is the distance inwards from one face, negative when the point lies outside it.
    // In a box from 0 to 10 on each axis, the point (1, 5, 5) is 1 from the negative X face and 9
    // from the positive one, so the answer is zemoDirXNeg.
    Face faces[] = {{p[0] - min[0], zemoDirXNeg}, {p[1] - min[1], zemoDirYNeg}, {p[2] - min[2], zemoDirZNeg},
                    {max[0] - p[0], zemoDirXPos}, {max[1] - p[1], zemoDirYPos}, {max[2] - p[2], zemoDirZPos}};
    ZemoDirection dir = zemoDirNone;
    double best = DBL_MAX;
    for (Face& f : faces) {
        // A point beyond a face is not near it; without the Z axis neither Z face counts.
        if (f.distance < -1e-6 || (ignoreZ && (f.dir == zemoDirZNeg || f.dir == zemoDirZPos))) f.distance = DBL_MAX;
        // The strict comparison gives a tie to the earlier entry: the centre of a cube yields
        // zemoDirXNeg. A face set to DBL_MAX can't win, and if none qualifies the answer stays
        // zemoDirNone.
        if (f.distance < best) {
            best = f.distance;
            dir = f.dir;
        }
    }
    *pVal = dir;
    return S_OK;
}

STDMETHODIMP CBoundingBoxObject::Inflate(double InflateBy) {
    VertexStruct *minV = nullptr, *maxV = nullptr;
    const HRESULT hr = Begin(&minV, &maxV);
    if (FAILED(hr)) return hr;
    Point min = Read(minV), max = Read(maxV);
    // Both sides move, so an axis grows by twice the amount: 0 to 10 inflated by 2 becomes -2 to
    // 12. A negative amount shrinks it, and an axis that would turn inside out collapses to its
    // middle: by -6 it would be 6 to 4 and becomes 5 to 5.
    for (int k = 0; k < 3; ++k) {
        min[k] -= InflateBy;
        max[k] += InflateBy;
        if (max[k] < min[k]) min[k] = max[k] = (min[k] + max[k]) / 2;
    }
    Write(minV, min);
    Write(maxV, max);
    return S_OK;
}

STDMETHODIMP CBoundingBoxObject::Set(VARIANT* Center, VARIANT* Size) {
    VertexStruct *minV = nullptr, *maxV = nullptr;
    const HRESULT hr = Begin(&minV, &maxV);
    if (FAILED(hr)) return hr;
    Point c;
    if (!VarGetPoint(Center, true, &c)) return gxauto::Bare(E_FAIL);
    double size = 0;
    // An unreadable size becomes 0, which makes the box a single point at the centre. Otherwise it
    // is the full edge length: centre 5 and size 4 give 3 to 7.
    if (!VarGetDouble(Size, &size, TRUE)) size = 0;
    const double h = size / 2;
    Point min, max;
    for (int k = 0; k < 3; ++k) {
        min[k] = c[k] - h;
        max[k] = c[k] + h;
    }
    Write(minV, min);
    Write(maxV, max);
    return S_OK;
}

STDMETHODIMP CBoundingBoxObject::Union(VARIANT* box) {
    VertexStruct *minV = nullptr, *maxV = nullptr;
    const HRESULT hr = Begin(&minV, &maxV);
    if (FAILED(hr)) return hr;
    Point omin, omax;
    if (!VarGetBoxCorners(box, &omin, &omax)) return Err_Report_InvalidArg(BoxSource(), __LINE__, __FILE__);
    Point min = Read(minV), max = Read(maxV);
    // Each axis keeps the lower minimum and the higher maximum, so 0 to 5 and 8 to 10 give 0 to
    // 10, including the gap between them.
    for (int k = 0; k < 3; ++k) {
        if (omin[k] < min[k]) min[k] = omin[k];
        if (omax[k] > max[k]) max[k] = omax[k];
    }
    Write(minV, min);
    Write(maxV, max);
    return S_OK;
}

STDMETHODIMP CBoundingBoxObject::Intersect(VARIANT* box) {
    VertexStruct *minV = nullptr, *maxV = nullptr;
    const HRESULT hr = Begin(&minV, &maxV);
    if (FAILED(hr)) return hr;
    Point omin, omax;
    if (!VarGetBoxCorners(box, &omin, &omax)) return Err_Report_InvalidArg(BoxSource(), __LINE__, __FILE__);
    const Point min = Read(minV), max = Read(maxV);
    // The clipping works on the copies of the other box's corners. Nothing is written until all
    // three axes overlap, so a failure leaves this box unchanged.
    for (int k = 0; k < 3; ++k)
        if (!ClipAxis(min[k], max[k], omin[k], omax[k], k == 0))
            return Err_Report_InvalidArg(BoxSource(), __LINE__, __FILE__);
    Write(minV, omin);
    Write(maxV, omax);
    return S_OK;
}

STDMETHODIMP CBoundingBoxObject::Subtract(VARIANT* box) {
    VertexStruct *minV = nullptr, *maxV = nullptr;
    HRESULT hr = Begin(&minV, &maxV);
    if (FAILED(hr)) return hr;
    const Point b0min = Read(minV), b0max = Read(maxV);
    // Intersect below overwrites this box's corners with the common part, so each later failure
    // has to put the original ones back first.
    const auto fail = [&] {
        Write(minV, b0min);
        Write(maxV, b0max);
        return Err_Report_InvalidArg(BoxSource(), __LINE__, __FILE__);
    };
    if (AllWithinTolerance(b0min, b0max)) return Err_Report_InvalidArg(BoxSource(), __LINE__, __FILE__);
    hr = Intersect(box);
    if (FAILED(hr)) {
        Write(minV, b0min);
        Write(maxV, b0max);
        return hr;
    }
    Point omin, omax;
    if (!VarGetBoxCorners(box, &omin, &omax)) return fail();
    const Point imin = Read(minV), imax = Read(maxV);
    if (AllWithinTolerance(imin, imax)) return fail();
    const double s0x = b0max[0] - b0min[0], s0y = b0max[1] - b0min[1];
    const double s1x = imax[0] - imin[0], s1y = imax[1] - imin[1];
    // Starts from the intersection; the branches below replace it with the part of the original
    // box that lies beside it. The flag records whether one of them applied.
    Point min = imin, max = imax;
    bool cut = false;
    // Along Y, when the intersection spans the box's whole X extent.
    if (DoubleVsDouble(&s1x, &s0x) == 0 && std::fabs(s1x) > kTolerance) {
        // The other box covers the high end of Y, so the low part remains: from 0 to 10 with an
        // intersection of 6 to 10, 0 to 6 is left. Exact equality works here because ClipAxis
        // copies this box's bound instead of computing it.
        if (b0min[1] < imin[1] && imax[1] == b0max[1]) {
            max = Point{{imax[0], imin[1], imax[2]}};
            min = Point{{imin[0], b0min[1], imin[2]}};
            cut = true;
        } else if (b0max[1] >= imax[1] && imin[1] == b0min[1]) {
            // The low end is covered and the high part remains: with an intersection of 0 to 4, 4
            // to 10 is left.
            min = Point{{imin[0], imax[1], imin[2]}};
            max = Point{{imax[0], b0max[1], imax[2]}};
            cut = true;
        }
    }
    // Along X, when it spans the box's whole Y extent, on the box as left so far.
    if (DoubleVsDouble(&s1y, &s0y) == 0 && std::fabs(s1y) > kTolerance) {
        // The same choice on X: an intersection of 7 to 10 in a box from 0 to 10 leaves 0 to 7,
        // and one of 0 to 3 takes the other branch and leaves 3 to 10.
        if (b0min[0] < min[0] && max[0] == b0max[0]) {
            max = Point{{min[0], max[1], max[2]}};
            min = Point{{b0min[0], min[1], min[2]}};
            cut = true;
        } else if (b0max[0] >= max[0] && min[0] == b0min[0]) {
            min = Point{{max[0], min[1], min[2]}};
            max = Point{{b0max[0], max[1], max[2]}};
            cut = true;
        }
    }
    // The remainder must be a single box. A bite out of one corner, or a strip through the middle
    // such as 4 to 6 of 0 to 10, matches no branch, so the original corners are restored and the
    // argument is rejected.
    if (!cut) return fail();
    Write(minV, min);
    Write(maxV, max);
    return S_OK;
}
