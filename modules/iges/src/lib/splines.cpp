// Spline curves: parametric spline curve (112) and rational B-spline curve (126).
#include "curvesimpl.h"

#include <algorithm>

namespace IgesLib {

namespace {

// The overloads pick the implementation class from the public one. The result is not const even
// for a const object, so the getters and setters below share it.
CIgesParametricSplineCurveImpl* I(const CIgesParametricSplineCurve* p) {
    return ImplAccess::Of<CIgesParametricSplineCurveImpl>(p);
}
CIgesRationalBSplineCurveImpl* I(const CIgesRationalBSplineCurve* p) {
    return ImplAccess::Of<CIgesRationalBSplineCurveImpl>(p);
}

// Element i or null anywhere outside, negative included.
template <class T>
T* Within(CArray<T>& a, INT_PTR i) {
    // The pointer is good only until the array is resized. The accessors of curve 126 use the null
    // to ignore a write and to read a zero value.
    return i >= 0 && i < a.GetSize() ? &a[i] : nullptr;
}

} // namespace

// ---- 112 parametric spline curve ------------------------------------------------------------------

CIgesParametricSplineCurveImpl::CIgesParametricSplineCurveImpl() : CIgesEntityImpl(112) {
    SetPublic(new CIgesParametricSplineCurve(this));
    SetForm(0);
    m_wDEMask = kGeometryMask;
}

// Old breakpoints and coefficients are discarded even when the count stays the same, while the
// terminate values in m_tp are kept. Three segments give 4 breakpoints and 36 coefficients; zero
// leaves both arrays empty.
void CIgesParametricSplineCurveImpl::SetSegmentCount(int count) {
    // Thrown before anything is touched, so a negative count leaves the curve as it was.
    if (count < 0) ThrowInvalidArgument();
    m_breakpoints.RemoveAll();
    m_coefficients.RemoveAll();
    m_nN = count;
    if (count > 0) {
        m_breakpoints.SetSize(CheckedAdd(count, 1));
        m_coefficients.SetSize(CheckedMul(count, 12));
    }
}

// Maps a parameter index to its storage, for reading and writing alike. The callers pass 5 to 13 n
// + 17. With n = 2 the breakpoints are at 5 to 7, the coefficients at 8 to 31 and the terminate
// values at 32 to 43.
double& CIgesParametricSplineCurveImpl::ValueAt(INT_PTR k) {
    const INT_PTR n = m_nN;
    if (k <= n + 5) return m_breakpoints.ElementAt(k - 5);
    if (k <= 13 * n + 5) return m_coefficients.ElementAt(k - n - 6);
    // The parameters run by coordinate (four values for x, then y, then z) but m_tp is kept by
    // derivative, so the index is transposed: j = 6 gives 6 % 4 = 2 and 6 / 4 = 1, the y of the
    // second derivative.
    const INT_PTR j = k - 13 * n - 6;
    CIgesTriple& t = m_tp[j % 4];
    return j / 4 == 0 ? t.x : j / 4 == 1 ? t.y : t.z;
}

void CIgesParametricSplineCurveImpl::GetParameter(VARIANT& v) {
    // Five leading indices, n + 1 breakpoints, 12 n coefficients and 12 terminate values: 44 for n
    // = 2. This has to agree with the ranges in ValueAt and with the same sum in SetParameter.
    const INT_PTR end = 13 * static_cast<INT_PTR>(m_nN) + 18;
    if (m_nIndex < 5) return GetFields(v, {FInt(m_nCType), FInt(m_nH), FInt(m_nDim), FInt(m_nN)});
    if (m_nIndex < end) return PutReal(v, ValueAt(m_nIndex));
    SetOwnCount(end);
}

bool CIgesParametricSplineCurveImpl::SetParameter(const VARIANT& v) {
    const INT_PTR end = 13 * static_cast<INT_PTR>(m_nN) + 18;
    // The segment count is taken apart from the other fields because it sizes the arrays that the
    // later indices write to; it has to come before them. The check runs ahead of the allocation:
    // N = 2 needs 13 * 2 + 13 = 39 more values, the indices 5 to 43.
    if (m_nIndex == 4) {
        int count;
        if (!TakeInt(v, count)) return false;
        // N + 1 breakpoints, 12 N coefficients and 12 terminate values follow.
        SetSegmentCount(static_cast<int>(CheckCount(count, 13, 13)));
        return true;
    }
    // Only three fields are listed, since index 4 has already returned above.
    if (m_nIndex < 5) return SetFields(v, {FInt(m_nCType), FInt(m_nH), FInt(m_nDim)});
    if (m_nIndex < end) return TakeReal(v, ValueAt(m_nIndex));
    SetOwnCount(end);
    return true;
}

CIgesParametricSplineCurve::CIgesParametricSplineCurve(CIgesParametricSplineCurveImpl* impl) : CIgesEntity(impl) {}

void CIgesParametricSplineCurve::SetCurveType(int type) {
    I(this)->m_nCType = type;
}
int CIgesParametricSplineCurve::GetCurveType() const {
    return I(this)->m_nCType;
}
void CIgesParametricSplineCurve::SetDegree(int degree) {
    I(this)->m_nH = degree;
}
int CIgesParametricSplineCurve::GetDegree() const {
    return I(this)->m_nH;
}
void CIgesParametricSplineCurve::SetDimension(int dimension) {
    I(this)->m_nDim = dimension;
}
int CIgesParametricSplineCurve::GetDimension() const {
    return I(this)->m_nDim;
}
void CIgesParametricSplineCurve::SetSegmentCount(int count) {
    I(this)->SetSegmentCount(count);
}
int CIgesParametricSplineCurve::GetSegmentCount() const {
    return I(this)->m_nN;
}
void CIgesParametricSplineCurve::SetBreakpoint(int index, double t) {
    // An index for which ElementAt gives null is ignored here and reads as 0.0 in the getter.
    if (double* p = ElementAt(I(this)->m_breakpoints, index)) *p = t;
}
double CIgesParametricSplineCurve::GetBreakpoint(int index) const {
    const double* p = ElementAt(I(this)->m_breakpoints, index);
    return p ? *p : 0.0;
}

namespace {

// Coefficient c (0 A, 1 B, 2 C, 3 D) of segment s: x, y and z sit 4 apart in the segment's twelve.
void SetCoefficient(CIgesParametricSplineCurveImpl* impl, int segment, int c, const CIgesTriple& t) {
    // A negative segment is an error, but one past the end is quietly ignored here and reads as a
    // default triple in GetCoefficient.
    if (segment < 0) ThrowInvalidArgument();
    if (segment >= impl->m_nN) return;
    CArray<double>& a = impl->m_coefficients;
    // Segment 1 with c = 2 starts at 14, so x, y and z go to 14, 18 and 22. ValueAt exposes the
    // same array in storage order, so this layout is also the parameter order.
    const INT_PTR base = 12 * static_cast<INT_PTR>(segment) + c;
    a[base] = t.x;
    a[base + 4] = t.y;
    a[base + 8] = t.z;
}

CIgesTriple GetCoefficient(CIgesParametricSplineCurveImpl* impl, int segment, int c) {
    if (segment < 0) ThrowInvalidArgument();
    if (segment >= impl->m_nN) return CIgesTriple();
    CArray<double>& a = impl->m_coefficients;
    const INT_PTR base = 12 * static_cast<INT_PTR>(segment) + c;
    return CIgesTriple(a[base], a[base + 4], a[base + 8]);
}

} // namespace

void CIgesParametricSplineCurve::SetCoefficientA(int s, const CIgesTriple& c) {
    SetCoefficient(I(this), s, 0, c);
}
void CIgesParametricSplineCurve::SetCoefficientB(int s, const CIgesTriple& c) {
    SetCoefficient(I(this), s, 1, c);
}
void CIgesParametricSplineCurve::SetCoefficientC(int s, const CIgesTriple& c) {
    SetCoefficient(I(this), s, 2, c);
}
void CIgesParametricSplineCurve::SetCoefficientD(int s, const CIgesTriple& c) {
    SetCoefficient(I(this), s, 3, c);
}
CIgesTriple CIgesParametricSplineCurve::GetCoefficientA(int s) const {
    return GetCoefficient(I(this), s, 0);
}
CIgesTriple CIgesParametricSplineCurve::GetCoefficientB(int s) const {
    return GetCoefficient(I(this), s, 1);
}
CIgesTriple CIgesParametricSplineCurve::GetCoefficientC(int s) const {
    return GetCoefficient(I(this), s, 2);
}
CIgesTriple CIgesParametricSplineCurve::GetCoefficientD(int s) const {
    return GetCoefficient(I(this), s, 3);
}
void CIgesParametricSplineCurve::SetEndPoint(const CIgesTriple& v) {
    // m_tp[0] is the end point and m_tp[1] to m_tp[3] are the derivatives of that order; ValueAt
    // relies on this numbering.
    I(this)->m_tp[0] = v;
}
CIgesTriple CIgesParametricSplineCurve::GetEndPoint() const {
    return I(this)->m_tp[0];
}
void CIgesParametricSplineCurve::SetEndDerivative1(const CIgesTriple& v) {
    I(this)->m_tp[1] = v;
}
CIgesTriple CIgesParametricSplineCurve::GetEndDerivative1() const {
    return I(this)->m_tp[1];
}
void CIgesParametricSplineCurve::SetEndDerivative2(const CIgesTriple& v) {
    I(this)->m_tp[2] = v;
}
CIgesTriple CIgesParametricSplineCurve::GetEndDerivative2() const {
    return I(this)->m_tp[2];
}
void CIgesParametricSplineCurve::SetEndDerivative3(const CIgesTriple& v) {
    I(this)->m_tp[3] = v;
}
CIgesTriple CIgesParametricSplineCurve::GetEndDerivative3() const {
    return I(this)->m_tp[3];
}

// ---- 126 rational B-spline curve ------------------------------------------------------------------

CIgesRationalBSplineCurveImpl::CIgesRationalBSplineCurveImpl() : CIgesEntityImpl(126) {
    SetPublic(new CIgesRationalBSplineCurve(this));
    SetForm(0);
    m_wDEMask = kGeometryMask;
}

// K is not stored but read from the array sizes, so it cannot drift from them. The shorter array
// decides, which keeps 0 to K valid in both; with either one empty the result is -1.
int CIgesRationalBSplineCurveImpl::GetUpperIndex() const {
    return static_cast<int>(std::min(m_weights.GetSize(), m_points.GetSize())) - 1;
}

// Solves knots = K + M + 2 for M: 8 knots and K = 3 give 3. With all three arrays empty it yields
// 0 + 1 - 2 = -1.
int CIgesRationalBSplineCurveImpl::GetDegree() const {
    return static_cast<int>(m_knots.GetSize()) - GetUpperIndex() - 2;
}

// Keeps the degree and resizes all three arrays: going from K = 3 to 5 with M = 3 takes the knots
// from 8 to 10 and the weights and points from 4 to 6. A value below 1 is ignored.
void CIgesRationalBSplineCurveImpl::SetUpperIndex(int k) {
    if (k < 1) return;
    // Read before any resize, because GetDegree works from the very sizes that change below.
    const INT_PTR m = GetDegree();
    m_knots.SetSize(CheckedAdd(CheckedAdd(k, m), 2));
    m_weights.SetSize(CheckedAdd(k, 1));
    m_points.SetSize(CheckedAdd(k, 1));
}

// Touches only the knots, since K comes from the other two arrays. It may be called before or
// after SetUpperIndex: on empty arrays SetDegree(3) makes 4 knots, from which SetUpperIndex(3)
// reads back degree 3 and makes 8.
void CIgesRationalBSplineCurveImpl::SetDegree(int m) {
    if (m < 1) return;
    m_knots.SetSize(CheckedAdd(CheckedAdd(GetUpperIndex(), m), 2));
}

INT_PTR CIgesRationalBSplineCurveImpl::GetOwnCount() const {
    // Knots, weights and coordinates from index 7, then V(0), V(1) and the normal.
    return 7 + m_knots.GetSize() + m_weights.GetSize() + 3 * m_points.GetSize() + 5;
}

// Takes an index from 7 up and strips off one block after another. With K = 3 and M = 3 the knots
// are at 7 to 14, weights at 15 to 18, coordinates at 19 to 30, V(0) and V(1) at 31 and 32 and the
// normal at 33 to 35; 36 gives null, which matches GetOwnCount.
double* CIgesRationalBSplineCurveImpl::ValueAt(INT_PTR k) {
    k -= 7;
    if (k < m_knots.GetSize()) return &m_knots[k];
    k -= m_knots.GetSize();
    if (k < m_weights.GetSize()) return &m_weights[k];
    k -= m_weights.GetSize();
    if (k < 3 * m_points.GetSize()) {
        // Coordinates run point by point: in the same example index 23 leaves k = 4 here, the y of
        // point 1.
        CIgesTriple& p = m_points[k / 3];
        return k % 3 == 0 ? &p.x : k % 3 == 1 ? &p.y : &p.z;
    }
    k -= 3 * m_points.GetSize();
    double* tail[] = {&m_v0, &m_v1, &m_normal.x, &m_normal.y, &m_normal.z};
    return k < 5 ? tail[k] : nullptr;
}

void CIgesRationalBSplineCurveImpl::GetParameter(VARIANT& v) {
    // K and M are worked out from the array sizes on each read, so there is no stored copy to
    // update.
    if (m_nIndex == 1) return PutInt(v, GetUpperIndex());
    if (m_nIndex == 2) return PutInt(v, GetDegree());
    if (m_nIndex == 0) return CIgesEntityImpl::GetParameter(v);
    if (m_nIndex < 7) return PutInt(v, m_prop[m_nIndex - 3]);
    // The normal is always written, planar or not, so that the lists that follow keep their place.
    if (double* p = ValueAt(m_nIndex)) return PutReal(v, *p);
    SetOwnCount(GetOwnCount());
}

bool CIgesRationalBSplineCurveImpl::SetParameter(const VARIANT& v) {
    int n;
    // K has to arrive before M, and both before the values, because they size the arrays that
    // ValueAt reaches into. A K below 1 is accepted but changes no size.
    if (m_nIndex == 1) {
        if (!TakeInt(v, n)) return false;
        // K + 1 weights, as many control points and at least as many knots follow.
        if (n >= 1) SetUpperIndex(static_cast<int>(CheckCount(n, 5, 5)));
        return true;
    }
    if (m_nIndex == 2) {
        if (!TakeInt(v, n)) return false;
        if (n >= 1) {
            // Four properties, K + M + 2 knots, K + 1 weights and 3 (K + 1) coordinates follow.
            const INT_PTR k = GetUpperIndex();
            // K is already in place from parameter 1. K = 3 and M = 3 ask for 4 + 8 + 16 = 28
            // values; the five after the coordinates are not part of the sum. The check comes
            // before SetDegree, so the knots are not resized ahead of it.
            CheckFits(CheckedAdd(CheckedAdd(4, CheckedAdd(CheckedAdd(k, n), 2)), CheckedMul(CheckedAdd(k, 1), 4)));
            SetDegree(n);
        }
        return true;
    }
    if (m_nIndex == 0) return CIgesEntityImpl::SetParameter(v);
    // Indices 3 to 6 are the planar, closed, polynomial and periodic properties, in the order of
    // the public accessors.
    if (m_nIndex < 7) return TakeInt(v, m_prop[m_nIndex - 3]);
    if (double* p = ValueAt(m_nIndex)) return TakeReal(v, *p);
    SetOwnCount(GetOwnCount());
    return true;
}

CIgesRationalBSplineCurve::CIgesRationalBSplineCurve(CIgesRationalBSplineCurveImpl* impl) : CIgesEntity(impl) {}

void CIgesRationalBSplineCurve::SetUpperIndex(int k) {
    I(this)->SetUpperIndex(k);
}
void CIgesRationalBSplineCurve::SetDegree(int m) {
    I(this)->SetDegree(m);
}
int CIgesRationalBSplineCurve::GetUpperIndex() const {
    return I(this)->GetUpperIndex();
}
int CIgesRationalBSplineCurve::GetDegree() const {
    return I(this)->GetDegree();
}
int CIgesRationalBSplineCurve::GetKnotCount() const {
    // Equals the size of the knot array, as GetDegree subtracts the same K and 2: 3 + 3 + 2 = 8.
    return GetUpperIndex() + GetDegree() + 2;
}
void CIgesRationalBSplineCurve::SetPlanar(bool on) {
    I(this)->m_prop[0] = on ? 1 : 0;
}
void CIgesRationalBSplineCurve::SetClosed(bool on) {
    I(this)->m_prop[1] = on ? 1 : 0;
}
void CIgesRationalBSplineCurve::SetPolynomial(bool on) {
    I(this)->m_prop[2] = on ? 1 : 0;
}
void CIgesRationalBSplineCurve::SetPeriodic(bool on) {
    I(this)->m_prop[3] = on ? 1 : 0;
}
bool CIgesRationalBSplineCurve::IsPlanar() const {
    // Only an exact 1 counts as set. SetParameter stores whatever integer it takes, so another
    // value reads as false here yet is given back unchanged by GetParameter.
    return I(this)->m_prop[0] == 1;
}
bool CIgesRationalBSplineCurve::IsClosed() const {
    return I(this)->m_prop[1] == 1;
}
bool CIgesRationalBSplineCurve::IsPolynomial() const {
    return I(this)->m_prop[2] == 1;
}
bool CIgesRationalBSplineCurve::IsPeriodic() const {
    return I(this)->m_prop[3] == 1;
}
void CIgesRationalBSplineCurve::SetKnot(int index, double t) {
    if (double* p = Within(I(this)->m_knots, index)) *p = t;
}
double CIgesRationalBSplineCurve::GetKnot(int index) const {
    const double* p = Within(I(this)->m_knots, index);
    return p ? *p : 0.0;
}
void CIgesRationalBSplineCurve::SetWeight(int index, double w) {
    if (double* p = Within(I(this)->m_weights, index)) *p = w;
}
double CIgesRationalBSplineCurve::GetWeight(int index) const {
    const double* p = Within(I(this)->m_weights, index);
    return p ? *p : 0.0;
}
void CIgesRationalBSplineCurve::SetControlPoint(int index, const CIgesTriple& p) {
    if (CIgesTriple* q = Within(I(this)->m_points, index)) *q = p;
}
CIgesTriple CIgesRationalBSplineCurve::GetControlPoint(int index) const {
    const CIgesTriple* q = Within(I(this)->m_points, index);
    return q ? *q : CIgesTriple();
}
void CIgesRationalBSplineCurve::SetStartParameter(double v) {
    // The parameter range is kept apart from the knots: neither SetKnot nor a resize adjusts it,
    // so a caller who changes the knots has to set both ends again.
    I(this)->m_v0 = v;
}
double CIgesRationalBSplineCurve::GetStartParameter() const {
    return I(this)->m_v0;
}
void CIgesRationalBSplineCurve::SetEndParameter(double v) {
    I(this)->m_v1 = v;
}
double CIgesRationalBSplineCurve::GetEndParameter() const {
    return I(this)->m_v1;
}
void CIgesRationalBSplineCurve::SetNormal(const CIgesTriple& n) {
    I(this)->m_normal = n;
}
CIgesTriple CIgesRationalBSplineCurve::GetNormal() const {
    return I(this)->m_normal;
}

} // namespace IgesLib
