// Basic curve and point entities: 100, 102, 104, 106, 108, 110, 116, 123 and 124.
#include "curvesimpl.h"

namespace IgesLib {

namespace {

// Implements the basic IGES curve and point entities, mostly as pairs: a public class that callers
// use and an Impl class that holds the data. The public accessors go through an I() overload to
// reach the Impl, so the values live in one place. On the Impl side, GetParameter and SetParameter
// move the entity's parameters to and from a VARIANT; the entities with a counted list pick the
// current one by m_nIndex and leave index 0 to the base. Classes that refer to other entities hold
// counted pointers, expose them through GetChild and give them up in ReleaseReferences, which
// their destructors also call.
CIgesCircularArcImpl* I(const CIgesCircularArc* p) {
    return ImplAccess::Of<CIgesCircularArcImpl>(p);
}
CIgesCompositeCurveImpl* I(const CIgesCompositeCurve* p) {
    return ImplAccess::Of<CIgesCompositeCurveImpl>(p);
}
CIgesConicArcImpl* I(const CIgesConicArc* p) {
    return ImplAccess::Of<CIgesConicArcImpl>(p);
}
CIgesCopiousDataImpl* I(const CIgesCopiousData* p) {
    return ImplAccess::Of<CIgesCopiousDataImpl>(p);
}
CIgesPlaneImpl* I(const CIgesPlane* p) {
    return ImplAccess::Of<CIgesPlaneImpl>(p);
}
CIgesLineImpl* I(const CIgesLine* p) {
    return ImplAccess::Of<CIgesLineImpl>(p);
}
CIgesPointImpl* I(const CIgesPoint* p) {
    return ImplAccess::Of<CIgesPointImpl>(p);
}
CIgesDirectionImpl* I(const CIgesDirection* p) {
    return ImplAccess::Of<CIgesDirectionImpl>(p);
}

// Null stays null, so an unset bounding curve, symbol or list slot reaches the caller as nullptr
// instead of being dereferenced.
CIgesEntity* PublicOf(const CIgesEntityImpl* e) {
    return e ? e->GetEntity() : nullptr;
}

} // namespace

// ---- 100 circular arc -----------------------------------------------------------------------------

CIgesCircularArcImpl::CIgesCircularArcImpl() : CIgesEntityImpl(100) {
    // The Impl creates its own public object and passes itself in; that link is what I(this)
    // follows later in the accessors.
    SetPublic(new CIgesCircularArc(this));
    SetForm(0);
    m_wDEMask = kGeometryMask;
}

// The list fixes the parameter order: ZT first, then the center, start and end pairs. SetParameter
// must name the same fields in the same order, or values read would land in other members than the
// ones they are written from.
void CIgesCircularArcImpl::GetParameter(VARIANT& v) {
    GetFields(v, {FReal(m_dZT), FReal(m_center.x), FReal(m_center.y), FReal(m_start.x), FReal(m_start.y),
                  FReal(m_end.x), FReal(m_end.y)});
}

bool CIgesCircularArcImpl::SetParameter(const VARIANT& v) {
    return SetFields(v, {FReal(m_dZT), FReal(m_center.x), FReal(m_center.y), FReal(m_start.x), FReal(m_start.y),
                         FReal(m_end.x), FReal(m_end.y)});
}

CIgesCircularArc::CIgesCircularArc(CIgesCircularArcImpl* impl) : CIgesEntity(impl) {}
void CIgesCircularArc::SetZT(double zt) {
    I(this)->m_dZT = zt;
}
double CIgesCircularArc::GetZT() const {
    return I(this)->m_dZT;
}
void CIgesCircularArc::SetCenter(const CIgesPair& p) {
    I(this)->m_center = p;
}
CIgesPair CIgesCircularArc::GetCenter() const {
    return I(this)->m_center;
}
void CIgesCircularArc::SetStart(const CIgesPair& p) {
    I(this)->m_start = p;
}
CIgesPair CIgesCircularArc::GetStart() const {
    return I(this)->m_start;
}
void CIgesCircularArc::SetEnd(const CIgesPair& p) {
    I(this)->m_end = p;
}
CIgesPair CIgesCircularArc::GetEnd() const {
    return I(this)->m_end;
}

// ---- 102 composite curve --------------------------------------------------------------------------

CIgesCompositeCurveImpl::CIgesCompositeCurveImpl() : CIgesEntityImpl(102) {
    SetPublic(new CIgesCompositeCurve(this));
    SetForm(0);
    m_wDEMask = kGeometryMask;
}

CIgesCompositeCurveImpl::~CIgesCompositeCurveImpl() {
    // The qualified call names this class's version outright. Inside a destructor a virtual call
    // would not reach a further derived class anyway, because that part is already gone.
    CIgesCompositeCurveImpl::ReleaseReferences();
}

void CIgesCompositeCurveImpl::ReleaseReferences() {
    // The members are released before the base gives up its own references. Both steps are needed,
    // since the base knows nothing of m_curves.
    ReleaseAll(m_curves);
    CIgesEntityImpl::ReleaseReferences();
}

// The curves take child indexes 0 to size - 1. Any other index, negative ones included, goes to
// the base unchanged, not reduced by the number of curves.
bool CIgesCompositeCurveImpl::GetChild(int index, CIgesEntityImpl*& child) {
    if (index < 0 || index >= m_curves.GetSize()) return CIgesEntityImpl::GetChild(index, child);
    return YieldChild(m_curves[index], child);
}

// Index 0 belongs to the base, index 1 is the member count and the pointers start at 2. With three
// curves, they occupy indexes 2, 3 and 4.
void CIgesCompositeCurveImpl::GetParameter(VARIANT& v) {
    const INT_PTR n = m_curves.GetSize();
    if (m_nIndex == 0) return CIgesEntityImpl::GetParameter(v);
    if (m_nIndex == 1) return PutInt(v, static_cast<int>(n));
    return GetPointerList(v, m_curves, 2);
}

// Mirrors the layout of GetParameter. The count at index 1 has to arrive before the pointers,
// because it prepares the list that they go into.
bool CIgesCompositeCurveImpl::SetParameter(const VARIANT& v) {
    if (m_nIndex == 0) return CIgesEntityImpl::SetParameter(v);
    if (m_nIndex == 1) {
        int count;
        if (!TakeInt(v, count)) return false;
        // The 1 stands for one parameter per member. The count comes from the input, so it passes
        // through CheckCount before the list is reset to it.
        ResetCounted(m_curves, CheckCount(count, 1));
        return true;
    }
    return SetPointerList(v, m_curves, 2);
}

void CIgesCompositeCurveImpl::RemoveCurve(int index) {
    if (index < 0 || index >= m_curves.GetSize()) return;
    CIgesEntityImpl* e = m_curves[index];
    // The slot is taken out before the reference is dropped, so the list does not hold the pointer
    // while Release runs.
    m_curves.RemoveAt(index);
    Release(e);
}

CIgesCompositeCurve::CIgesCompositeCurve(CIgesCompositeCurveImpl* impl) : CIgesEntity(impl) {}

// The member is created here from its type number, not handed in by the caller. If MakeCurve
// yields null, the list stays as it was and the caller gets null.
CIgesEntity* CIgesCompositeCurve::AddCurve(int type) {
    CIgesCompositeCurveImpl* self = I(this);
    CIgesEntityImpl* e = self->MakeCurve(type);
    if (!e) return nullptr;
    self->m_curves.Add(e);
    // The list holds its own reference to the new member; RemoveCurve gives it back through
    // Release.
    e->AddRef();
    return e->GetEntity();
}

int CIgesCompositeCurve::GetCount() const {
    return static_cast<int>(I(this)->m_curves.GetSize());
}

// The two ends of the range differ: a negative index is an invalid argument, while an index at or
// past the count returns null, so a caller can loop until null. A null slot also returns null.
CIgesEntity* CIgesCompositeCurve::GetCurve(int index) const {
    const CArray<CIgesEntityImpl*>& curves = I(this)->m_curves;
    if (index < 0) ThrowInvalidArgument();
    return index < curves.GetSize() ? PublicOf(curves[index]) : nullptr;
}

// ---- 104 conic arc --------------------------------------------------------------------------------

CIgesConicArcImpl::CIgesConicArcImpl() : CIgesEntityImpl(104) {
    SetPublic(new CIgesConicArc(this));
    SetForm(1);
    m_wDEMask = kGeometryMask;
}

// The six coefficients come first, then ZT, then the start and end pairs, eleven reals in all.
// SetParameter repeats this list and has to change with it.
void CIgesConicArcImpl::GetParameter(VARIANT& v) {
    GetFields(v, {FReal(m_coef[0]), FReal(m_coef[1]), FReal(m_coef[2]), FReal(m_coef[3]), FReal(m_coef[4]),
                  FReal(m_coef[5]), FReal(m_dZT), FReal(m_start.x), FReal(m_start.y), FReal(m_end.x),
                  FReal(m_end.y)});
}

bool CIgesConicArcImpl::SetParameter(const VARIANT& v) {
    return SetFields(v, {FReal(m_coef[0]), FReal(m_coef[1]), FReal(m_coef[2]), FReal(m_coef[3]), FReal(m_coef[4]),
                         FReal(m_coef[5]), FReal(m_dZT), FReal(m_start.x), FReal(m_start.y), FReal(m_end.x),
                         FReal(m_end.y)});
}

CIgesConicArc::CIgesConicArc(CIgesConicArcImpl* impl) : CIgesEntity(impl) {}
// A to F map to m_coef[0] to m_coef[5], the terms of A*x^2 + B*x*y + C*y^2 + D*x + E*y + F = 0. A
// circle of radius 2 about the origin has A = C = 1, F = -4 and the rest 0.
void CIgesConicArc::SetA(double v) {
    I(this)->m_coef[0] = v;
}
void CIgesConicArc::SetB(double v) {
    I(this)->m_coef[1] = v;
}
void CIgesConicArc::SetC(double v) {
    I(this)->m_coef[2] = v;
}
void CIgesConicArc::SetD(double v) {
    I(this)->m_coef[3] = v;
}
void CIgesConicArc::SetE(double v) {
    I(this)->m_coef[4] = v;
}
void CIgesConicArc::SetF(double v) {
    I(this)->m_coef[5] = v;
}
double CIgesConicArc::GetA() const {
    return I(this)->m_coef[0];
}
double CIgesConicArc::GetB() const {
    return I(this)->m_coef[1];
}
double CIgesConicArc::GetC() const {
    return I(this)->m_coef[2];
}
double CIgesConicArc::GetD() const {
    return I(this)->m_coef[3];
}
double CIgesConicArc::GetE() const {
    return I(this)->m_coef[4];
}
double CIgesConicArc::GetF() const {
    return I(this)->m_coef[5];
}
void CIgesConicArc::SetZT(double zt) {
    I(this)->m_dZT = zt;
}
double CIgesConicArc::GetZT() const {
    return I(this)->m_dZT;
}
void CIgesConicArc::SetStart(const CIgesPair& p) {
    I(this)->m_start = p;
}
CIgesPair CIgesConicArc::GetStart() const {
    return I(this)->m_start;
}
void CIgesConicArc::SetEnd(const CIgesPair& p) {
    I(this)->m_end = p;
}
CIgesPair CIgesConicArc::GetEnd() const {
    return I(this)->m_end;
}

// ---- 106 copious data -----------------------------------------------------------------------------

CIgesCopiousDataImpl::CIgesCopiousDataImpl() : CIgesEntityImpl(106) {
    SetPublic(new CIgesCopiousData(this));
    // Runs the override below, which also sets the DE mask and the entity use; that is why this
    // constructor assigns no mask itself.
    SetForm(1);
}

// Keeps the directory fields in step with the form. The forms listed here are the same ones that
// GetIP maps to a nonzero flag, so a new form has to be added in both places. For a form outside
// the list, only the base call takes effect.
void CIgesCopiousDataImpl::SetForm(int form) {
    CIgesEntityImpl::SetForm(form);
    if (form >= 1 && form <= 3) {
        m_wDEMask = 0xCEF9;
        m_nEntityUse = 0;
    } else if ((form >= 11 && form <= 13) || form == 63) {
        m_wDEMask = kGeometryMask;
        m_nEntityUse = 0;
    } else if (form == 20 || form == 21 || (form >= 31 && form <= 38) || form == 40) {
        m_wDEMask = kGeometryMask;
        m_nLineFont = 1;
        m_nEntityUse = 1;
    }
}

// The flag is worked out from m_nForm on each call and not stored, so a change of form also
// changes how the points already held are laid out. Form 12 gives 2, form 63 gives 1 and form 4
// falls through to 0.
int CIgesCopiousDataImpl::GetIP() const {
    switch (m_nForm) {
    case 1:
    case 11:
    case 20:
    case 21:
    case 31:
    case 32:
    case 33:
    case 34:
    case 35:
    case 36:
    case 37:
    case 38:
    case 40:
    case 63:
        return 1;
    case 2:
    case 12:
        return 2;
    case 3:
    case 13:
        return 3;
    default:
        return 0;
    }
}

// The coordinate that index k (after IP, N and, for pairs, ZT) addresses; null past the points.
double* CIgesCopiousDataImpl::Coordinate(INT_PTR k) {
    const int ip = GetIP();
    // Pair forms have ZT at index 3, which pushes their first coordinate to 4; the others start
    // right after N, at 3.
    const INT_PTR first = ip == 1 ? 4 : 3;
    // The number of values per point. Flag 0 would also end up as 6, but GetParameter and
    // SetParameter return before they call this for such a form.
    const INT_PTR width = ip == 1 ? 2 : ip == 2 ? 3 : 6;
    // For triples, k = 8 gives (8 - 3) / 3 = 1, the second point, and the remainder 2 selects z.
    // For pairs, k = 7 gives (7 - 4) / 2 = 1 with remainder 1, the second point's y.
    const INT_PTR point = (k - first) / width;
    // The test on k must stay: division rounds toward zero, so for triples k = 2 gives -1 / 3 = 0,
    // which looks like the first point.
    if (k < first || point >= m_points.GetSize()) return nullptr;
    CIgesSextuple& p = m_points[point];
    double* fields[] = {&p.x, &p.y, &p.z, &p.i, &p.j, &p.k};
    return fields[(k - first) % width];
}

// Produces IP from the form and N from the array size, so neither can disagree with the data. Past
// the last coordinate no value is put; the own parameter count is reported instead.
void CIgesCopiousDataImpl::GetParameter(VARIANT& v) {
    const int ip = GetIP();
    const INT_PTR n = m_points.GetSize();
    if (m_nIndex == 0) return CIgesEntityImpl::GetParameter(v);
    if (m_nIndex == 1) return PutInt(v, ip);
    if (m_nIndex == 2) return PutInt(v, static_cast<int>(n));
    // With no known layout, only indexes 0 to 2 count as the entity's own, and the points are not
    // written.
    if (ip == 0) return SetOwnCount(3);
    if (ip == 1 && m_nIndex == 3) return PutReal(v, m_dZT);
    if (double* c = Coordinate(m_nIndex)) return PutReal(v, *c);
    // One more than the last own index. Two pairs give 2 * 2 + 4 = 8, indexes 0 to 7; three
    // triples give 3 * 3 + 3 = 12. The checked helpers are used because n can be large.
    SetOwnCount(ip == 1 ? CheckedAdd(CheckedMul(n, 2), 4) : CheckedAdd(CheckedMul(n, ip == 2 ? 3 : 6), 3));
}

// Relies on order: the form must be set first, because it decides the layout, and N must come
// before the coordinates, because it sizes the array they are stored in. The IP value read at
// index 1 is ignored, since the form already implies it.
bool CIgesCopiousDataImpl::SetParameter(const VARIANT& v) {
    const int ip = GetIP();
    if (m_nIndex == 0) return CIgesEntityImpl::SetParameter(v);
    // A form outside the table keeps none of its parameters.
    if (ip == 0 || m_nIndex == 1) return true;
    if (m_nIndex == 2) {
        int count;
        if (!TakeInt(v, count)) return false;
        // Passes the values per point to the check, plus one extra value for the ZT of pair forms.
        // It has to come before SetSize, which allocates for the count.
        if (ip == 1)
            CheckCount(count, 2, 1);
        else
            CheckCount(count, ip == 2 ? 3 : 6);
        m_points.SetSize(count);
        return true;
    }
    // Must precede the Coordinate call, which returns null for index 3 of a pair form and would
    // end the list there.
    if (ip == 1 && m_nIndex == 3) return TakeReal(v, m_dZT);
    if (double* c = Coordinate(m_nIndex)) return TakeReal(v, *c);
    const INT_PTR n = m_points.GetSize();
    SetOwnCount(ip == 1 ? CheckedAdd(CheckedMul(n, 2), 4) : CheckedAdd(CheckedMul(n, ip == 2 ? 3 : 6), 3));
    return true;
}

CIgesCopiousData::CIgesCopiousData(CIgesCopiousDataImpl* impl) : CIgesEntity(impl) {}

// Each overload stores a full sextuple and returns its index, without touching the form. The form
// alone decides what is written: a triple added under form 1 is written as x and y only.
int CIgesCopiousData::AddPoint(const CIgesPair& p) {
    return static_cast<int>(I(this)->m_points.Add(CIgesSextuple(p)));
}
int CIgesCopiousData::AddPoint(const CIgesTriple& p) {
    return static_cast<int>(I(this)->m_points.Add(CIgesSextuple(p)));
}
int CIgesCopiousData::AddPoint(const CIgesSextuple& p) {
    return static_cast<int>(I(this)->m_points.Add(p));
}
int CIgesCopiousData::GetCount() const {
    return static_cast<int>(I(this)->m_points.GetSize());
}
// Copies just x and y, whatever the form; the triple overload adds z, and GetSextuple returns all
// six values.
void CIgesCopiousData::GetPoint(int index, CIgesPair& p) const {
    const CIgesSextuple& s = I(this)->m_points.GetAt(index);
    p.x = s.x;
    p.y = s.y;
}
void CIgesCopiousData::GetPoint(int index, CIgesTriple& p) const {
    const CIgesSextuple& s = I(this)->m_points.GetAt(index);
    p.x = s.x;
    p.y = s.y;
    p.z = s.z;
}
CIgesSextuple CIgesCopiousData::GetSextuple(int index) const {
    return I(this)->m_points.GetAt(index);
}
// Drops the points only; ZT and the form keep their values.
void CIgesCopiousData::RemoveAll() {
    I(this)->m_points.RemoveAll();
}
void CIgesCopiousData::SetZT(double zt) {
    I(this)->m_dZT = zt;
}
double CIgesCopiousData::GetZT() const {
    return I(this)->m_dZT;
}

// ---- 108 plane ------------------------------------------------------------------------------------

CIgesPlaneImpl::CIgesPlaneImpl() : CIgesEntityImpl(108) {
    SetPublic(new CIgesPlane(this));
    SetForm(0);
    m_wDEMask = 0xCFB9;
}

CIgesPlaneImpl::~CIgesPlaneImpl() {
    CIgesPlaneImpl::ReleaseReferences();
}

void CIgesPlaneImpl::ReleaseReferences() {
    // Going through Assign, not a plain null assignment, lets the counted reference to the
    // bounding curve be given up.
    Assign(m_pBound, nullptr);
    CIgesEntityImpl::ReleaseReferences();
}

// The bounding curve is child 0. Other indexes go to the base with their number unchanged.
bool CIgesPlaneImpl::GetChild(int index, CIgesEntityImpl*& child) {
    if (index == 0) return YieldChild(m_pBound, child);
    return CIgesEntityImpl::GetChild(index, child);
}

// The plane's four coefficients, the bounding curve pointer, the symbol position and the symbol
// size, in that order. For the plane z = 5, A*x + B*y + C*z = D gives A = B = 0, C = 1 and D = 5.
void CIgesPlaneImpl::GetParameter(VARIANT& v) {
    GetFields(v, {FReal(m_a), FReal(m_b), FReal(m_c), FReal(m_d), FPtr(m_pBound), FReal(m_symbol.x),
                  FReal(m_symbol.y), FReal(m_symbol.z), FReal(m_dSize)});
}

bool CIgesPlaneImpl::SetParameter(const VARIANT& v) {
    return SetFields(v, {FReal(m_a), FReal(m_b), FReal(m_c), FReal(m_d), FPtr(m_pBound), FReal(m_symbol.x),
                         FReal(m_symbol.y), FReal(m_symbol.z), FReal(m_dSize)});
}

CIgesPlane::CIgesPlane(CIgesPlaneImpl* impl) : CIgesEntity(impl) {}
void CIgesPlane::SetA(double v) {
    I(this)->m_a = v;
}
void CIgesPlane::SetB(double v) {
    I(this)->m_b = v;
}
void CIgesPlane::SetC(double v) {
    I(this)->m_c = v;
}
void CIgesPlane::SetD(double v) {
    I(this)->m_d = v;
}
double CIgesPlane::GetA() const {
    return I(this)->m_a;
}
double CIgesPlane::GetB() const {
    return I(this)->m_b;
}
double CIgesPlane::GetC() const {
    return I(this)->m_c;
}
double CIgesPlane::GetD() const {
    return I(this)->m_d;
}
// Creates the curve from its type number and makes it the bound; the caller receives the new
// entity to fill in.
CIgesEntity* CIgesPlane::SetBoundingCurve(int type) {
    CIgesPlaneImpl* self = I(this);
    CIgesEntityImpl* e = self->MakeCurve(type);
    // Replaces any earlier bound, and runs before the null test, so a null result replaces it as
    // well.
    CIgesEntityImpl::Assign(self->m_pBound, e);
    if (!e) return nullptr;
    // The constructor starts the plane in form 0, unbounded; form 1 marks it as bounded.
    self->SetForm(1);
    return e->GetEntity();
}
CIgesEntity* CIgesPlane::GetBoundingCurve() const {
    return PublicOf(I(this)->m_pBound);
}
void CIgesPlane::SetSymbolPosition(const CIgesTriple& p) {
    I(this)->m_symbol = p;
}
CIgesTriple CIgesPlane::GetSymbolPosition() const {
    return I(this)->m_symbol;
}
void CIgesPlane::SetSymbolSize(double size) {
    I(this)->m_dSize = size;
}
double CIgesPlane::GetSymbolSize() const {
    return I(this)->m_dSize;
}

// ---- 110 line -------------------------------------------------------------------------------------

CIgesLineImpl::CIgesLineImpl() : CIgesEntityImpl(110) {
    SetPublic(new CIgesLine(this));
    SetForm(0);
    m_wDEMask = kGeometryMask;
}

// Keeps the entity use in step with the form: 0 for form 0, 6 for forms 1 and 2. Other forms leave
// it as it was.
void CIgesLineImpl::SetForm(int form) {
    CIgesEntityImpl::SetForm(form);
    if (form == 0)
        m_nEntityUse = 0;
    else if (form == 1 || form == 2)
        m_nEntityUse = 6;
}

void CIgesLineImpl::GetParameter(VARIANT& v) {
    GetFields(v, {FReal(m_start.x), FReal(m_start.y), FReal(m_start.z), FReal(m_end.x), FReal(m_end.y),
                  FReal(m_end.z)});
}

bool CIgesLineImpl::SetParameter(const VARIANT& v) {
    return SetFields(v, {FReal(m_start.x), FReal(m_start.y), FReal(m_start.z), FReal(m_end.x), FReal(m_end.y),
                         FReal(m_end.z)});
}

CIgesLine::CIgesLine(CIgesLineImpl* impl) : CIgesEntity(impl) {}
void CIgesLine::SetStart(const CIgesTriple& p) {
    I(this)->m_start = p;
}
CIgesTriple CIgesLine::GetStart() const {
    return I(this)->m_start;
}
void CIgesLine::SetEnd(const CIgesTriple& p) {
    I(this)->m_end = p;
}
CIgesTriple CIgesLine::GetEnd() const {
    return I(this)->m_end;
}

// ---- 116 point ------------------------------------------------------------------------------------

CIgesPointImpl::CIgesPointImpl() : CIgesEntityImpl(116) {
    SetPublic(new CIgesPoint(this));
    SetForm(0);
    m_wDEMask = kGeometryMask;
}

CIgesPointImpl::~CIgesPointImpl() {
    CIgesPointImpl::ReleaseReferences();
}

void CIgesPointImpl::ReleaseReferences() {
    // The symbol is a counted reference, so it is dropped through Assign, before the base's own
    // references.
    Assign(m_pSymbol, nullptr);
    CIgesEntityImpl::ReleaseReferences();
}

// The symbol is child 0; the base answers for the other indexes.
bool CIgesPointImpl::GetChild(int index, CIgesEntityImpl*& child) {
    if (index == 0) return YieldChild(m_pSymbol, child);
    return CIgesEntityImpl::GetChild(index, child);
}

void CIgesPointImpl::GetParameter(VARIANT& v) {
    GetFields(v, {FReal(m_point.x), FReal(m_point.y), FReal(m_point.z), FPtr(m_pSymbol)});
}

bool CIgesPointImpl::SetParameter(const VARIANT& v) {
    return SetFields(v, {FReal(m_point.x), FReal(m_point.y), FReal(m_point.z), FPtr(m_pSymbol)});
}

CIgesPoint::CIgesPoint(CIgesPointImpl* impl) : CIgesEntity(impl) {}
void CIgesPoint::SetPoint(const CIgesTriple& p) {
    I(this)->m_point = p;
}
CIgesTriple CIgesPoint::GetPoint() const {
    return I(this)->m_point;
}
// Unlike a plane's bounding curve, the symbol is an existing entity chosen by the caller. Of turns
// the public object into its Impl, which is what m_pSymbol holds.
void CIgesPoint::SetSymbol(CIgesEntity* symbol) {
    CIgesEntityImpl::Assign(I(this)->m_pSymbol, CIgesEntityImpl::Of(symbol));
}
CIgesEntity* CIgesPoint::GetSymbol() const {
    return PublicOf(I(this)->m_pSymbol);
}

// ---- 123 direction --------------------------------------------------------------------------------

CIgesDirectionImpl::CIgesDirectionImpl() : CIgesEntityImpl(123) {
    SetPublic(new CIgesDirection(this));
    SetForm(0);
    m_wDEMask = 0xCC81;
    // A direction starts with its own subordinate and use values, where the other constructors
    // here leave the subordinate switch alone.
    m_nSubordinate = 1;
    m_nEntityUse = 2;
}

void CIgesDirectionImpl::GetParameter(VARIANT& v) {
    GetFields(v, {FReal(m_direction.x), FReal(m_direction.y), FReal(m_direction.z)});
}

bool CIgesDirectionImpl::SetParameter(const VARIANT& v) {
    return SetFields(v, {FReal(m_direction.x), FReal(m_direction.y), FReal(m_direction.z)});
}

CIgesDirection::CIgesDirection(CIgesDirectionImpl* impl) : CIgesEntity(impl) {}
void CIgesDirection::SetDirection(const CIgesTriple& d) {
    I(this)->m_direction = d;
}
CIgesTriple CIgesDirection::GetDirection() const {
    return I(this)->m_direction;
}

// ---- 124 transformation matrix --------------------------------------------------------------------

CIgesTransformationMatrixImpl::CIgesTransformationMatrixImpl() : CIgesEntityImpl(124) {
    // No public object is created here, unlike in the other constructors.
    SetForm(0);
    m_wDEMask = 0xCCA1;
}

// Twelve reals, m[0] to m[11], in array order. Sharing one macro keeps the read and write lists
// from drifting apart; it is undefined again after its two uses.
#define GX_IGES_MATRIX_FIELDS                                                                               \
    {FReal(m_matrix.m[0]), FReal(m_matrix.m[1]), FReal(m_matrix.m[2]),  FReal(m_matrix.m[3]),              \
     FReal(m_matrix.m[4]), FReal(m_matrix.m[5]), FReal(m_matrix.m[6]),  FReal(m_matrix.m[7]),              \
     FReal(m_matrix.m[8]), FReal(m_matrix.m[9]), FReal(m_matrix.m[10]), FReal(m_matrix.m[11])}

void CIgesTransformationMatrixImpl::GetParameter(VARIANT& v) {
    GetFields(v, GX_IGES_MATRIX_FIELDS);
}

bool CIgesTransformationMatrixImpl::SetParameter(const VARIANT& v) {
    return SetFields(v, GX_IGES_MATRIX_FIELDS);
}

#undef GX_IGES_MATRIX_FIELDS

} // namespace IgesLib
