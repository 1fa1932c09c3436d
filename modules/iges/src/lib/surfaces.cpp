// Free-form surfaces: 114, 118, 120, 122 and 128.
#include "surfacesimpl.h"

#include "factory.h"

namespace IgesLib {

namespace {

// Keeps the data of five IGES surface types and moves it to and from numbered parameters. Each
// type pairs a public class, whose methods reach their data through I(), with an implementation
// that holds it. GetParameter and SetParameter work on the one parameter at m_nIndex, leading
// fields first and then, for the two spline types, arrays flattened by ValueAt. Those arrays take
// their sizes from the leading counts, so the counts have to arrive, or be set, before the values.
// The ruled, revolved and tabulated surfaces hold other entities in slots instead, handed out by
// GetChild and emptied by ReleaseReferences.
constexpr double kPi = 3.141592653589793;

// The overloads of I() pick the implementation by the static type of the public pointer. They take
// a const pointer and give back a mutable implementation, so getters and setters share them, and
// constness is not enforced past this point.
CIgesParametricSplineSurfaceImpl* I(const CIgesParametricSplineSurface* p) {
    return ImplAccess::Of<CIgesParametricSplineSurfaceImpl>(p);
}
CIgesRuledSurfaceImpl* I(const CIgesRuledSurface* p) {
    return ImplAccess::Of<CIgesRuledSurfaceImpl>(p);
}
CIgesSurfaceOfRevolutionImpl* I(const CIgesSurfaceOfRevolution* p) {
    return ImplAccess::Of<CIgesSurfaceOfRevolutionImpl>(p);
}
CIgesTabulatedCylinderImpl* I(const CIgesTabulatedCylinder* p) {
    return ImplAccess::Of<CIgesTabulatedCylinderImpl>(p);
}
CIgesRationalBSplineSurfaceImpl* I(const CIgesRationalBSplineSurface* p) {
    return ImplAccess::Of<CIgesRationalBSplineSurfaceImpl>(p);
}

// Maps an empty slot to a null public pointer, so getters can pass a slot on without testing it.
CIgesEntity* PublicOf(const CIgesEntityImpl* e) {
    return e ? e->GetEntity() : nullptr;
}

// A creating setter: a new curve of the type in the slot (the slot is emptied when none is made).
CIgesEntity* NewCurveIn(const CIgesEntityImpl* owner, CIgesEntityImpl*& slot, int type) {
    // The new curve is made before the slot is touched, so if MakeCurve throws, the old curve
    // stays in place.
    CIgesEntityImpl* e = owner->MakeCurve(type);
    CIgesEntityImpl::Assign(slot, e);
    return PublicOf(e);
}

// Values the arrays of a parametric spline surface hold with M and N segments.
INT_PTR SplineSurfaceValues(int m, int n) {
    // Matches SetCounts, which leaves the arrays empty until both counts are positive.
    if (m <= 0 || n <= 0) return 0;
    // M segments have M+1 breakpoints, and the coefficient grid is stored with the same extra row
    // and column. For M=2, N=1 that gives 3 + 2 breakpoints and 6 patches of kPatchValues each.
    // Checked arithmetic keeps a huge count from wrapping round to a small total.
    const INT_PTR rows = CheckedAdd(m, 1), columns = CheckedAdd(n, 1);
    return CheckedAdd(CheckedAdd(rows, columns), CheckedMul(CheckedMul(rows, columns), kPatchValues));
}

} // namespace

// ---- 114 parametric spline surface ----------------------------------------------------------------

CIgesParametricSplineSurfaceImpl::CIgesParametricSplineSurfaceImpl() : CIgesEntityImpl(114) {
    // The public object is built around this implementation, which is what lets I() find its way
    // back from it.
    SetPublic(new CIgesParametricSplineSurface(this));
    SetForm(0);
    m_wDEMask = kGeometryMask;
}

// Changing either count discards the breakpoints and coefficients of both directions, even when
// the new count equals the old one. Callers therefore set both counts before filling in values. A
// count of zero is legal and leaves the arrays empty; a negative one throws before anything is
// cleared.
void CIgesParametricSplineSurfaceImpl::SetCounts(int m, int n) {
    if (m < 0 || n < 0) ThrowInvalidArgument();
    m_tu.RemoveAll();
    m_tv.RemoveAll();
    m_coefficients.RemoveAll();
    m_nM = m;
    m_nN = n;
    if (m > 0 && n > 0) {
        m_tu.SetSize(CheckedAdd(m, 1));
        m_tv.SetSize(CheckedAdd(n, 1));
        m_coefficients.SetSize(CheckedMul(CheckedMul(CheckedAdd(m, 1), CheckedAdd(n, 1)), kPatchValues));
    }
}

// Turns a parameter number into the place of its value, or null past the last one. The order is U
// breakpoints, V breakpoints, coefficients. With M=2, N=1, numbers 5-7 are U breakpoints, 8-9 V
// breakpoints, and coefficients start at 10. The caller must have dealt with numbers below 5,
// since nothing here rejects a negative offset.
double* CIgesParametricSplineSurfaceImpl::ValueAt(INT_PTR k) {
    k -= 5;
    if (k < m_tu.GetSize()) return &m_tu[k];
    k -= m_tu.GetSize();
    if (k < m_tv.GetSize()) return &m_tv[k];
    k -= m_tv.GetSize();
    if (k < m_coefficients.GetSize()) return &m_coefficients[k];
    return nullptr;
}

void CIgesParametricSplineSurfaceImpl::GetParameter(VARIANT& v) {
    if (m_nIndex < 5) return GetFields(v, {FInt(m_nCType), FInt(m_nPType), FInt(m_nM), FInt(m_nN)});
    if (double* p = ValueAt(m_nIndex)) return PutReal(v, *p);
    // Past the last value, the number of parameters this type owns is declared; the 5 covers
    // numbers 0 to 4.
    SetOwnCount(5 + m_tu.GetSize() + m_tv.GetSize() + m_coefficients.GetSize());
}

// M and N are taken apart from the other fields because storing them has to resize the arrays as
// well. The size is checked first, so a damaged count is refused before SetCounts allocates for
// it.
bool CIgesParametricSplineSurfaceImpl::SetParameter(const VARIANT& v) {
    if (m_nIndex == 3 || m_nIndex == 4) {
        int count;
        if (!TakeInt(v, count)) return false;
        // The count being read is combined with the current value of the other one. While that
        // other count is still zero, SplineSurfaceValues gives 0, and the full size is only tested
        // when the second count arrives.
        const int m = m_nIndex == 3 ? count : m_nM, n = m_nIndex == 4 ? count : m_nN;
        if (m < 0 || n < 0) ThrowInvalidArgument();
        // The breakpoints and every patch's coefficients follow (and N after M).
        CheckFits(CheckedAdd(SplineSurfaceValues(m, n), m_nIndex == 3 ? 1 : 0));
        SetCounts(m, n);
        return true;
    }
    // Numbers 3 and 4 were handled above, so M and N are not stored from here.
    if (m_nIndex < 5) return SetFields(v, {FInt(m_nCType), FInt(m_nPType), FInt(m_nM), FInt(m_nN)});
    if (double* p = ValueAt(m_nIndex)) return TakeReal(v, *p);
    SetOwnCount(5 + m_tu.GetSize() + m_tv.GetSize() + m_coefficients.GetSize());
    return true;
}

CIgesParametricSplineSurface::CIgesParametricSplineSurface(CIgesParametricSplineSurfaceImpl* impl)
    : CIgesEntity(impl) {}
void CIgesParametricSplineSurface::SetBoundaryType(int type) {
    I(this)->m_nCType = type;
}
int CIgesParametricSplineSurface::GetBoundaryType() const {
    return I(this)->m_nCType;
}
void CIgesParametricSplineSurface::SetPatchType(int type) {
    I(this)->m_nPType = type;
}
int CIgesParametricSplineSurface::GetPatchType() const {
    return I(this)->m_nPType;
}
// Goes through SetCounts with the other count unchanged, so existing breakpoints and coefficients
// in both directions are dropped.
void CIgesParametricSplineSurface::SetUSegmentCount(int m) {
    I(this)->SetCounts(m, I(this)->m_nN);
}
int CIgesParametricSplineSurface::GetUSegmentCount() const {
    return I(this)->m_nM;
}
void CIgesParametricSplineSurface::SetVSegmentCount(int n) {
    I(this)->SetCounts(I(this)->m_nM, n);
}
int CIgesParametricSplineSurface::GetVSegmentCount() const {
    return I(this)->m_nN;
}

// An index without a breakpoint is ignored here and reads as 0.0 in the getter; neither reports
// it.
void CIgesParametricSplineSurface::SetUBreakpoint(int index, double t) {
    if (double* p = ElementAt(I(this)->m_tu, index)) *p = t;
}
double CIgesParametricSplineSurface::GetUBreakpoint(int index) const {
    const double* p = ElementAt(I(this)->m_tu, index);
    return p ? *p : 0.0;
}
void CIgesParametricSplineSurface::SetVBreakpoint(int index, double t) {
    if (double* p = ElementAt(I(this)->m_tv, index)) *p = t;
}
double CIgesParametricSplineSurface::GetVBreakpoint(int index) const {
    const double* p = ElementAt(I(this)->m_tv, index);
    return p ? *p : 0.0;
}

// Negative indices and terms outside 0-15 throw, while a patch beyond the segment counts is
// silently ignored. The extra row and column of stored patches can't be reached here, only by
// parameter number through ValueAt.
void CIgesParametricSplineSurface::SetCoefficient(int i, int j, int term, const CIgesTriple& c) {
    CIgesParametricSplineSurfaceImpl* s = I(this);
    if (i < 0 || j < 0 || term < 0 || term > 15) ThrowInvalidArgument();
    if (i >= s->m_nM || j >= s->m_nN || s->m_coefficients.IsEmpty()) return;
    // A patch stores its 16 x terms, then 16 y, then 16 z. Term 3 thus sits at offsets 3, 19 and
    // 35 from the patch start.
    const INT_PTR at = s->PatchStart(i, j) + term;
    s->m_coefficients[at] = c.x;
    s->m_coefficients[at + 16] = c.y;
    s->m_coefficients[at + 32] = c.z;
}

// Same limits as SetCoefficient; a patch beyond the counts gives a default triple instead of an
// error.
CIgesTriple CIgesParametricSplineSurface::GetCoefficient(int i, int j, int term) const {
    CIgesParametricSplineSurfaceImpl* s = I(this);
    if (i < 0 || j < 0 || term < 0 || term > 15) ThrowInvalidArgument();
    if (i >= s->m_nM || j >= s->m_nN || s->m_coefficients.IsEmpty()) return CIgesTriple();
    const INT_PTR at = s->PatchStart(i, j) + term;
    return CIgesTriple(s->m_coefficients[at], s->m_coefficients[at + 16], s->m_coefficients[at + 32]);
}

// Makes a setter and getter pair for one lettered coefficient, each forwarding to the numbered
// version so that its range checks apply.
#define GX_IGES_COEFFICIENT(letter, term)                                                                   \
    void CIgesParametricSplineSurface::SetCoefficient##letter(int i, int j, const CIgesTriple& c) {         \
        SetCoefficient(i, j, term, c);                                                                      \
    }                                                                                                       \
    CIgesTriple CIgesParametricSplineSurface::GetCoefficient##letter(int i, int j) const {                  \
        return GetCoefficient(i, j, term);                                                                  \
    }
// The letters skip I, J and O, so a term number can't be worked out from the alphabet: H is 7 but
// K is 8, and N is 11 but P is 12.
GX_IGES_COEFFICIENT(A, 0)
GX_IGES_COEFFICIENT(B, 1)
GX_IGES_COEFFICIENT(C, 2)
GX_IGES_COEFFICIENT(D, 3)
GX_IGES_COEFFICIENT(E, 4)
GX_IGES_COEFFICIENT(F, 5)
GX_IGES_COEFFICIENT(G, 6)
GX_IGES_COEFFICIENT(H, 7)
GX_IGES_COEFFICIENT(K, 8)
GX_IGES_COEFFICIENT(L, 9)
GX_IGES_COEFFICIENT(M, 10)
GX_IGES_COEFFICIENT(N, 11)
GX_IGES_COEFFICIENT(P, 12)
GX_IGES_COEFFICIENT(Q, 13)
GX_IGES_COEFFICIENT(R, 14)
GX_IGES_COEFFICIENT(S, 15)
#undef GX_IGES_COEFFICIENT

// ---- 118 ruled surface ----------------------------------------------------------------------------

CIgesRuledSurfaceImpl::CIgesRuledSurfaceImpl() : CIgesEntityImpl(118) {
    SetPublic(new CIgesRuledSurface(this));
    SetForm(0);
    m_wDEMask = kGeometryMask;
}

CIgesRuledSurfaceImpl::~CIgesRuledSurfaceImpl() {
    // Qualified with the class name because virtual dispatch in a destructor reaches no further
    // than the class being destroyed. The base part is released from inside the call.
    CIgesRuledSurfaceImpl::ReleaseReferences();
}

// Also run by the destructor, so it has to be harmless when repeated: the slots are left null and
// a second pass finds nothing to let go.
void CIgesRuledSurfaceImpl::ReleaseReferences() {
    Assign(m_pFirst, nullptr);
    Assign(m_pSecond, nullptr);
    CIgesEntityImpl::ReleaseReferences();
}

// Own slots take the first indices; any other index goes to the base class unchanged.
bool CIgesRuledSurfaceImpl::GetChild(int index, CIgesEntityImpl*& child) {
    if (index == 0) return YieldChild(m_pFirst, child);
    if (index == 1) return YieldChild(m_pSecond, child);
    return CIgesEntityImpl::GetChild(index, child);
}

void CIgesRuledSurfaceImpl::GetParameter(VARIANT& v) {
    GetFields(v, {FPtr(m_pFirst), FPtr(m_pSecond), FInt(m_nDirection), FInt(m_nDevelopable)});
}

// The field list must keep the same order as in GetParameter, otherwise values written by one
// would be read into the wrong members by the other.
bool CIgesRuledSurfaceImpl::SetParameter(const VARIANT& v) {
    return SetFields(v, {FPtr(m_pFirst), FPtr(m_pSecond), FInt(m_nDirection), FInt(m_nDevelopable)});
}

CIgesRuledSurface::CIgesRuledSurface(CIgesRuledSurfaceImpl* impl) : CIgesEntity(impl) {}
// Replaces whatever curve the slot held, and returns the new one for the caller to fill in.
CIgesEntity* CIgesRuledSurface::SetFirstCurve(int type) {
    return NewCurveIn(I(this), I(this)->m_pFirst, type);
}
CIgesEntity* CIgesRuledSurface::GetFirstCurve() const {
    return PublicOf(I(this)->m_pFirst);
}
CIgesEntity* CIgesRuledSurface::SetSecondCurve(int type) {
    return NewCurveIn(I(this), I(this)->m_pSecond, type);
}
CIgesEntity* CIgesRuledSurface::GetSecondCurve() const {
    return PublicOf(I(this)->m_pSecond);
}
void CIgesRuledSurface::SetDirectionFlag(int flag) {
    I(this)->m_nDirection = flag;
}
int CIgesRuledSurface::GetDirectionFlag() const {
    return I(this)->m_nDirection;
}
void CIgesRuledSurface::SetDevelopableFlag(int flag) {
    I(this)->m_nDevelopable = flag;
}
int CIgesRuledSurface::GetDevelopableFlag() const {
    return I(this)->m_nDevelopable;
}

// ---- 120 surface of revolution --------------------------------------------------------------------

CIgesSurfaceOfRevolutionImpl::CIgesSurfaceOfRevolutionImpl() : CIgesEntityImpl(120) {
    SetPublic(new CIgesSurfaceOfRevolution(this));
    SetForm(0);
    m_wDEMask = kGeometryMask;
}

CIgesSurfaceOfRevolutionImpl::~CIgesSurfaceOfRevolutionImpl() {
    CIgesSurfaceOfRevolutionImpl::ReleaseReferences();
}

void CIgesSurfaceOfRevolutionImpl::ReleaseReferences() {
    Assign(m_pAxis, nullptr);
    Assign(m_pGeneratrix, nullptr);
    CIgesEntityImpl::ReleaseReferences();
}

bool CIgesSurfaceOfRevolutionImpl::GetChild(int index, CIgesEntityImpl*& child) {
    if (index == 0) return YieldChild(m_pAxis, child);
    if (index == 1) return YieldChild(m_pGeneratrix, child);
    return CIgesEntityImpl::GetChild(index, child);
}

// Angles are kept in degrees but exchanged as radians, so numbers 3 and 4 are converted before the
// general field list is reached. A stored 90 goes out as about 1.5708.
void CIgesSurfaceOfRevolutionImpl::GetParameter(VARIANT& v) {
    if (m_nIndex == 3) return PutReal(v, m_dStart * kPi / 180.0);
    if (m_nIndex == 4) return PutReal(v, m_dEnd * kPi / 180.0);
    GetFields(v, {FPtr(m_pAxis), FPtr(m_pGeneratrix), FReal(m_dStart), FReal(m_dEnd)});
}

bool CIgesSurfaceOfRevolutionImpl::SetParameter(const VARIANT& v) {
    if (m_nIndex == 3 || m_nIndex == 4) {
        // Read into a local first, so a value that can't be taken leaves the stored angle as it
        // was.
        double radians;
        if (!TakeReal(v, radians)) return false;
        (m_nIndex == 3 ? m_dStart : m_dEnd) = radians * 180.0 / kPi;
        return true;
    }
    return SetFields(v, {FPtr(m_pAxis), FPtr(m_pGeneratrix), FReal(m_dStart), FReal(m_dEnd)});
}

CIgesSurfaceOfRevolution::CIgesSurfaceOfRevolution(CIgesSurfaceOfRevolutionImpl* impl) : CIgesEntity(impl) {}
// Not a plain getter: the first call creates a line (type 110) and attaches it as the axis. Code
// that only wants to know whether an axis exists should look at the slot instead.
CIgesLine* CIgesSurfaceOfRevolution::GetAxis() {
    CIgesSurfaceOfRevolutionImpl* s = I(this);
    if (!s->m_pAxis) s->AttachAxis(s->MakeEntity(110));
    return static_cast<CIgesLine*>(PublicOf(s->m_pAxis));
}
CIgesEntity* CIgesSurfaceOfRevolution::SetGeneratrix(int type) {
    return NewCurveIn(I(this), I(this)->m_pGeneratrix, type);
}
CIgesEntity* CIgesSurfaceOfRevolution::GetGeneratrix() const {
    return PublicOf(I(this)->m_pGeneratrix);
}
void CIgesSurfaceOfRevolution::SetStartAngle(double degrees) {
    I(this)->m_dStart = degrees;
}
double CIgesSurfaceOfRevolution::GetStartAngle() const {
    return I(this)->m_dStart;
}
void CIgesSurfaceOfRevolution::SetEndAngle(double degrees) {
    I(this)->m_dEnd = degrees;
}
double CIgesSurfaceOfRevolution::GetEndAngle() const {
    return I(this)->m_dEnd;
}

// ---- 122 tabulated cylinder -----------------------------------------------------------------------

CIgesTabulatedCylinderImpl::CIgesTabulatedCylinderImpl() : CIgesEntityImpl(122) {
    SetPublic(new CIgesTabulatedCylinder(this));
    SetForm(0);
    m_wDEMask = kGeometryMask;
}

CIgesTabulatedCylinderImpl::~CIgesTabulatedCylinderImpl() {
    CIgesTabulatedCylinderImpl::ReleaseReferences();
}

void CIgesTabulatedCylinderImpl::ReleaseReferences() {
    Assign(m_pDirectrix, nullptr);
    CIgesEntityImpl::ReleaseReferences();
}

bool CIgesTabulatedCylinderImpl::GetChild(int index, CIgesEntityImpl*& child) {
    if (index == 0) return YieldChild(m_pDirectrix, child);
    return CIgesEntityImpl::GetChild(index, child);
}

void CIgesTabulatedCylinderImpl::GetParameter(VARIANT& v) {
    GetFields(v, {FPtr(m_pDirectrix), FReal(m_end.x), FReal(m_end.y), FReal(m_end.z)});
}

bool CIgesTabulatedCylinderImpl::SetParameter(const VARIANT& v) {
    return SetFields(v, {FPtr(m_pDirectrix), FReal(m_end.x), FReal(m_end.y), FReal(m_end.z)});
}

CIgesTabulatedCylinder::CIgesTabulatedCylinder(CIgesTabulatedCylinderImpl* impl) : CIgesEntity(impl) {}
CIgesEntity* CIgesTabulatedCylinder::SetDirectrix(int type) {
    return NewCurveIn(I(this), I(this)->m_pDirectrix, type);
}
CIgesEntity* CIgesTabulatedCylinder::GetDirectrix() const {
    return PublicOf(I(this)->m_pDirectrix);
}
void CIgesTabulatedCylinder::SetEndPoint(const CIgesTriple& p) {
    I(this)->m_end = p;
}
CIgesTriple CIgesTabulatedCylinder::GetEndPoint() const {
    return I(this)->m_end;
}

// ---- 128 rational B-spline surface ----------------------------------------------------------------

CIgesRationalBSplineSurfaceImpl::CIgesRationalBSplineSurfaceImpl() : CIgesEntityImpl(128) {
    SetPublic(new CIgesRationalBSplineSurface(this));
    SetForm(0);
    m_wDEMask = kGeometryMask;
}

// The total that SetParameter tests before resizing. A 4 by 4 net with 8 knots each way needs 8 +
// 8 + 16 * 4 = 80. The four start and end parameters are not part of it.
INT_PTR CIgesRationalBSplineSurfaceImpl::ValueCount(INT_PTR countU, INT_PTR countV, INT_PTR knotsU, INT_PTR knotsV) {
    // Knots of both directions, then a weight and three coordinates per control point.
    return CheckedAdd(CheckedAdd(knotsU, knotsV), CheckedMul(CheckedMul(countU, countV), 4));
}

// Sets the count in direction d (0 or 1) to k+1 and resizes the knots, weights and points to suit.
// A k below 1 is ignored. With degree 3, k=3 gives 4 points and 3+3+2 = 8 knots.
void CIgesRationalBSplineSurfaceImpl::SetUpperIndex(int d, int k) {
    if (k < 1) return;
    // Fetched before the count changes: no degree is stored by the setters, it only shows as knots
    // minus count minus one, so a later read would give a different degree.
    const INT_PTR m = GetDegree(d);
    m_nCount[d] = static_cast<int>(CheckedAdd(k, 1));
    m_knots[d].SetSize(CheckedAdd(CheckedAdd(k, m), 2));
    const INT_PTR points = CheckedMul(m_nCount[0], m_nCount[1]);
    m_weights.SetSize(points);
    m_points.SetSize(points);
}

// Records the degree purely through the length of the knot array. With 4 points, degree 3 makes
// 4+3+1 = 8 knots, the same as SetUpperIndex arrives at. Weights and points don't depend on it.
void CIgesRationalBSplineSurfaceImpl::SetDegree(int d, int m) {
    if (m < 1) return;
    m_knots[d].SetSize(CheckedAdd(CheckedAdd(m_nCount[d], m), 1));
}

INT_PTR CIgesRationalBSplineSurfaceImpl::GetOwnCount() const {
    // The 14 is the ten leading numbers 0-9 plus the four start and end parameters. A bicubic 4 by
    // 4 surface has 14 + 8 + 8 + 16 + 48 = 94.
    return 14 + m_knots[0].GetSize() + m_knots[1].GetSize() + m_weights.GetSize() + 3 * m_points.GetSize();
}

// Maps a parameter number from 10 up to its value, or null past the end. For a bicubic 4 by 4
// surface: U knots 10-17, V knots 18-25, weights 26-41, points 42-89, and the range 90-93. Smaller
// numbers must be handled by the caller first.
double* CIgesRationalBSplineSurfaceImpl::ValueAt(INT_PTR k) {
    k -= 10;
    for (CArray<double>& knots : m_knots) {
        if (k < knots.GetSize()) return &knots[k];
        k -= knots.GetSize();
    }
    if (k < m_weights.GetSize()) return &m_weights[k];
    k -= m_weights.GetSize();
    // Points count three values each, so k / 3 picks the point and k % 3 its coordinate.
    if (k < 3 * m_points.GetSize()) {
        CIgesTriple& p = m_points[k / 3];
        return k % 3 == 0 ? &p.x : k % 3 == 1 ? &p.y : &p.z;
    }
    k -= 3 * m_points.GetSize();
    // The range runs direction by direction, start then end, whereas m_start and m_end each hold
    // one value per direction; hence the interleaving.
    double* range[] = {&m_start.x, &m_end.x, &m_start.y, &m_end.y};
    return k < 4 ? range[k] : nullptr;
}

void CIgesRationalBSplineSurfaceImpl::GetParameter(VARIANT& v) {
    if (m_nIndex == 0) return CIgesEntityImpl::GetParameter(v);
    // Upper indices and degrees are computed from the array sizes, so they can't be handed to a
    // field list by reference like ordinary members.
    if (m_nIndex <= 2) return PutInt(v, GetUpperIndex(static_cast<int>(m_nIndex - 1)));
    if (m_nIndex <= 4) return PutInt(v, GetDegree(static_cast<int>(m_nIndex - 3)));
    if (m_nIndex <= 9) return PutInt(v, m_prop[m_nIndex - 5]);
    if (double* p = ValueAt(m_nIndex)) return PutReal(v, *p);
    SetOwnCount(GetOwnCount());
}

bool CIgesRationalBSplineSurfaceImpl::SetParameter(const VARIANT& v) {
    if (m_nIndex == 0) return CIgesEntityImpl::SetParameter(v);
    if (m_nIndex <= 4) {
        int value;
        if (!TakeInt(v, value)) return false;
        if (value < 1) return true; // ignored, as the setters do
        // Numbers 1 and 3 belong to the first direction, 2 and 4 to the second.
        const int d = static_cast<int>((m_nIndex - 1) % 2);
        const bool upper = m_nIndex <= 2;
        // The arrays as this value would size them must fit in what follows (the remaining counts
        // and the five properties first).
        INT_PTR count[2] = {m_nCount[0], m_nCount[1]};
        // Copies are changed rather than the members, so a count that doesn't fit leaves the
        // surface untouched.
        INT_PTR knots[2] = {m_knots[0].GetSize(), m_knots[1].GetSize()};
        if (upper) {
            knots[d] = CheckedAdd(CheckedAdd(value, GetDegree(d)), 2);
            count[d] = CheckedAdd(value, 1);
        } else {
            knots[d] = CheckedAdd(CheckedAdd(count[d], value), 1);
        }
        // 9 - m_nIndex is the number of leading parameters still to come: 8 after the first upper
        // index, 5 after the second degree.
        CheckFits(CheckedAdd(ValueCount(count[0], count[1], knots[0], knots[1]), 9 - m_nIndex));
        if (upper)
            SetUpperIndex(d, value);
        else
            SetDegree(d, value);
        return true;
    }
    if (m_nIndex <= 9) return TakeInt(v, m_prop[m_nIndex - 5]);
    if (double* p = ValueAt(m_nIndex)) return TakeReal(v, *p);
    SetOwnCount(GetOwnCount());
    return true;
}

CIgesRationalBSplineSurface::CIgesRationalBSplineSurface(CIgesRationalBSplineSurfaceImpl* impl) : CIgesEntity(impl) {}

namespace {
// Public methods number the directions 1 and 2, the implementation 0 and 1. With any other number,
// setters do nothing and getters return zero or false.
bool Direction(int direction) {
    return direction == 1 || direction == 2;
}
} // namespace

void CIgesRationalBSplineSurface::SetUpperIndex(int direction, int k) {
    if (Direction(direction)) I(this)->SetUpperIndex(direction - 1, k);
}
void CIgesRationalBSplineSurface::SetDegree(int direction, int m) {
    if (Direction(direction)) I(this)->SetDegree(direction - 1, m);
}
int CIgesRationalBSplineSurface::GetUpperIndex(int direction) const {
    return Direction(direction) ? I(this)->GetUpperIndex(direction - 1) : 0;
}
int CIgesRationalBSplineSurface::GetDegree(int direction) const {
    return Direction(direction) ? I(this)->GetDegree(direction - 1) : 0;
}
int CIgesRationalBSplineSurface::GetKnotCount(int direction) const {
    return Direction(direction) ? static_cast<int>(I(this)->m_knots[direction - 1].GetSize()) : 0;
}
// The properties hold closed flags at 0 and 1, polynomial at 2 and periodic flags at 3 and 4.
// Getters test for exactly 1, so any other number read from a file counts as off.
void CIgesRationalBSplineSurface::SetClosed(int direction, bool on) {
    if (Direction(direction)) I(this)->m_prop[direction - 1] = on ? 1 : 0;
}
bool CIgesRationalBSplineSurface::IsClosed(int direction) const {
    return Direction(direction) && I(this)->m_prop[direction - 1] == 1;
}
void CIgesRationalBSplineSurface::SetPolynomial(bool on) {
    I(this)->m_prop[2] = on ? 1 : 0;
}
bool CIgesRationalBSplineSurface::IsPolynomial() const {
    return I(this)->m_prop[2] == 1;
}
void CIgesRationalBSplineSurface::SetPeriodic(int direction, bool on) {
    // Direction 1 lands on property 3 and direction 2 on property 4.
    if (Direction(direction)) I(this)->m_prop[2 + direction] = on ? 1 : 0;
}
bool CIgesRationalBSplineSurface::IsPeriodic(int direction) const {
    return Direction(direction) && I(this)->m_prop[2 + direction] == 1;
}
void CIgesRationalBSplineSurface::SetKnot(int direction, int index, double t) {
    if (!Direction(direction)) return;
    I(this)->m_knots[direction - 1].GetAt(index) = t; // outside the knots: invalid argument
}
// More lenient than SetKnot: an index outside the knots reads as 0.0 instead of throwing.
double CIgesRationalBSplineSurface::GetKnot(int direction, int index) const {
    if (!Direction(direction)) return 0.0;
    const CArray<double>& knots = I(this)->m_knots[direction - 1];
    return index >= 0 && index < knots.GetSize() ? knots[index] : 0.0;
}

namespace {
// Position of control point (i, j), or -1 outside.
INT_PTR PointIndex(const CIgesRationalBSplineSurfaceImpl* s, int i, int j) {
    if (i < 0 || j < 0 || i >= s->m_nCount[0] || j >= s->m_nCount[1]) return -1;
    // The first index runs fastest: with 4 points in U, (1, 2) is at 1 + 2 * 4 = 9. The position
    // depends on the U count, so position 4 is (0, 1) with 4 points but (4, 0) with 5; set the
    // upper indices before filling in points. The cast widens j so that the product can't overflow
    // an int.
    return i + static_cast<INT_PTR>(j) * s->m_nCount[0];
}
} // namespace

// Weights and points share PointIndex because SetUpperIndex gives both arrays the same size.
// Outside the net, setters do nothing and getters return zero values.
void CIgesRationalBSplineSurface::SetWeight(int i, int j, double w) {
    const INT_PTR at = PointIndex(I(this), i, j);
    if (at >= 0) I(this)->m_weights[at] = w;
}
double CIgesRationalBSplineSurface::GetWeight(int i, int j) const {
    const INT_PTR at = PointIndex(I(this), i, j);
    return at >= 0 ? I(this)->m_weights[at] : 0.0;
}
void CIgesRationalBSplineSurface::SetControlPoint(int i, int j, const CIgesTriple& p) {
    const INT_PTR at = PointIndex(I(this), i, j);
    if (at >= 0) I(this)->m_points[at] = p;
}
CIgesTriple CIgesRationalBSplineSurface::GetControlPoint(int i, int j) const {
    const INT_PTR at = PointIndex(I(this), i, j);
    return at >= 0 ? I(this)->m_points[at] : CIgesTriple();
}
void CIgesRationalBSplineSurface::SetStartParameter(int direction, double v) {
    // x holds the value for direction 1 and y for direction 2, matching the order in which ValueAt
    // lists the range.
    if (Direction(direction)) (direction == 1 ? I(this)->m_start.x : I(this)->m_start.y) = v;
}
double CIgesRationalBSplineSurface::GetStartParameter(int direction) const {
    return !Direction(direction) ? 0.0 : direction == 1 ? I(this)->m_start.x : I(this)->m_start.y;
}
void CIgesRationalBSplineSurface::SetEndParameter(int direction, double v) {
    if (Direction(direction)) (direction == 1 ? I(this)->m_end.x : I(this)->m_end.y) = v;
}
double CIgesRationalBSplineSurface::GetEndParameter(int direction) const {
    return !Direction(direction) ? 0.0 : direction == 1 ? I(this)->m_end.x : I(this)->m_end.y;
}

} // namespace IgesLib
