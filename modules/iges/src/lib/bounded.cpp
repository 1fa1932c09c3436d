// Boundaries and bounded surfaces: 141, 142, 143 and 144.
#include "surfacesimpl.h"

#include "factory.h"

namespace IgesLib {

namespace {

CIgesBoundaryImpl* I(const CIgesBoundary* p) {
    return ImplAccess::Of<CIgesBoundaryImpl>(p);
}
CIgesCurveOnAParametricSurfaceImpl* I(const CIgesCurveOnAParametricSurface* p) {
    return ImplAccess::Of<CIgesCurveOnAParametricSurfaceImpl>(p);
}
CIgesBoundedSurfaceImpl* I(const CIgesBoundedSurface* p) {
    return ImplAccess::Of<CIgesBoundedSurfaceImpl>(p);
}
CIgesTrimmedSurfaceImpl* I(const CIgesTrimmedSurface* p) {
    return ImplAccess::Of<CIgesTrimmedSurfaceImpl>(p);
}

// Lets an empty slot go straight out to the caller as null, so the getters below need no test of
// their own.
CIgesEntity* PublicOf(const CIgesEntityImpl* e) {
    return e ? e->GetEntity() : nullptr;
}

// A negative index throws, while an index past the end gives null, the same answer as an empty
// slot. A caller that must tell the two apart has to compare with the count first.
CIgesEntity* PublicAt(const CArray<CIgesEntityImpl*>& list, int index) {
    if (index < 0) ThrowInvalidArgument();
    return index < list.GetSize() ? PublicOf(list[index]) : nullptr;
}

} // namespace

// ---- 141 boundary ---------------------------------------------------------------------------------

CIgesBoundaryImpl::CIgesBoundaryImpl() : CIgesEntityImpl(141) {
    SetPublic(new CIgesBoundary(this));
    SetForm(0);
    m_wDEMask = kGeometryMask;
}

CIgesBoundaryImpl::~CIgesBoundaryImpl() {
    // The references have to be dropped here: once this destructor has ended, a virtual call made
    // by the base destructor can no longer reach this override. The qualified name says which
    // version runs.
    CIgesBoundaryImpl::ReleaseReferences();
}

void CIgesBoundaryImpl::ReleaseReferences() {
    ResetCurves(0);
    Assign(m_pSurface, nullptr);
    CIgesEntityImpl::ReleaseReferences();
}

// Drops every record with its references and leaves count fresh ones. The old records are swapped
// out before the first Release, so m_curves never shows a pointer that has already been given up.
// Both walks are reset because the positions they remember belong to the old records.
void CIgesBoundaryImpl::ResetCurves(INT_PTR count) {
    if (count < 0) ThrowInvalidArgument();
    std::vector<SBoundaryCurve> old;
    old.swap(m_curves);
    for (SBoundaryCurve& c : old) {
        Release(c.pCurve);
        for (CIgesEntityImpl* p : c.parameterCurves)
            Release(p);
    }
    m_curves.resize(static_cast<size_t>(count));
    m_walk.Reset();
    m_curveWalk.Reset();
}

// Turns a parameter number into a record and a field within it. A record takes three values
// (curve, sense, count) plus one for each parameter curve. With records of 2 and 0 parameter
// curves, record 0 covers parameters 5 to 9 and record 1 covers 10 to 12, so parameter 11 is field
// 1, the sense, of record 1. The result is false when no record covers the number.
bool CIgesBoundaryImpl::Locate(INT_PTR index, size_t& record, INT_PTR& field) const {
    return m_walk.Find(index - 5, m_curves.size(), [this](size_t r) { return 3 + static_cast<INT_PTR>(m_curves[r].parameterCurves.size()); }, record, field);
}

// Counts the five head values (0 to 4) and then the records. For records of 2 and 0 parameter
// curves this gives 5 + 5 + 3 = 13, which is also the first number that Locate does not find.
INT_PTR CIgesBoundaryImpl::GetOwnCount() const {
    INT_PTR count = 5;
    for (const SBoundaryCurve& c : m_curves)
        count += 3 + static_cast<INT_PTR>(c.parameterCurves.size());
    return count;
}

// Child 0 is the surface and children 1 to n are the model curves, so the parameter curves start
// at n + 1. With two records, child 3 is the first parameter curve. This numbering is separate
// from that of the parameters, which is why it has a walk of its own.
bool CIgesBoundaryImpl::GetChild(int index, CIgesEntityImpl*& child) {
    if (index == 0) return YieldChild(m_pSurface, child);
    const INT_PTR n = static_cast<INT_PTR>(m_curves.size());
    if (index >= 1 && index <= n) return YieldChild(m_curves[index - 1].pCurve, child);
    // Then the parameter curves of every record in order, up to the first empty one.
    size_t r;
    INT_PTR k;
    if (m_curveWalk.Find(index - 1 - n, m_curves.size(), [this](size_t i) { return static_cast<INT_PTR>(m_curves[i].parameterCurves.size()); }, r, k)) {
        if (CIgesEntityImpl* p = m_curves[r].parameterCurves[static_cast<size_t>(k)]) return YieldChild(p, child);
    }
    // The index is passed on as it came, not reduced by the children handled above.
    return CIgesEntityImpl::GetChild(index, child);
}

void CIgesBoundaryImpl::GetParameter(VARIANT& v) {
    const int n = static_cast<int>(m_curves.size());
    if (m_nIndex == 4) return PutInt(v, n);
    if (m_nIndex < 4) return GetFields(v, {FInt(m_nType), FInt(m_nPreference), FPtr(m_pSurface)});
    size_t record;
    INT_PTR field;
    // Past the last record there is no value to give; the base is told how many parameters belong
    // to the entity itself.
    if (!Locate(m_nIndex, record, field)) return SetOwnCount(GetOwnCount());
    SBoundaryCurve& c = m_curves[record];
    if (field == 0) return PutPointer(v, c.pCurve);
    if (field == 1) return PutInt(v, c.nSense);
    if (field == 2) return PutInt(v, static_cast<int>(c.parameterCurves.size()));
    PutPointer(v, c.parameterCurves[static_cast<size_t>(field - 3)]);
}

bool CIgesBoundaryImpl::SetParameter(const VARIANT& v) {
    int count;
    if (m_nIndex == 4) {
        if (!TakeInt(v, count)) return false;
        // Three values (curve, sense, count) for each boundary curve follow.
        ResetCurves(CheckCount(count, 3));
        return true;
    }
    if (m_nIndex < 4) return SetFields(v, {FInt(m_nType), FInt(m_nPreference), FPtr(m_pSurface)});
    size_t record;
    INT_PTR field;
    // A number past the last record stores nothing and still counts as success, so a caller that
    // runs on past the end gets no error from here.
    if (!Locate(m_nIndex, record, field)) {
        SetOwnCount(GetOwnCount());
        return true;
    }
    SBoundaryCurve& c = m_curves[record];
    if (field == 0) {
        if (!TakePointer(v, c.pCurve)) return false;
        // A new curve starts with sense 0. The sense is the field right after the curve, so
        // writing in ascending order keeps it, while writing the curve after the sense would lose
        // it.
        c.nSense = 0;
        return true;
    }
    if (field == 1) return TakeInt(v, c.nSense);
    if (field == 2) {
        if (!TakeInt(v, count)) return false;
        // The check comes before the releases, so the old parameter curves are still untouched
        // while the new count is being judged. One value follows for each parameter curve.
        CheckCount(count, 1);
        for (CIgesEntityImpl* p : c.parameterCurves)
            Release(p);
        c.parameterCurves.assign(static_cast<size_t>(count), nullptr);
        // The records after this one move: only the walk of the parameters still holds.
        m_curveWalk.Reset();
        return true;
    }
    return TakePointer(v, c.parameterCurves[static_cast<size_t>(field - 3)]);
}

CIgesBoundary::CIgesBoundary(CIgesBoundaryImpl* impl) : CIgesEntity(impl) {}

namespace {
SBoundaryCurve* Record(const CIgesBoundary* b, int index) {
    return ElementAt(ImplAccess::Of<CIgesBoundaryImpl>(b)->m_curves, index);
}
} // namespace

CIgesEntity* CIgesBoundary::GetSurface() const {
    return PublicOf(I(this)->m_pSurface);
}
int CIgesBoundary::GetCount() const {
    return static_cast<int>(I(this)->m_curves.size());
}
CIgesEntity* CIgesBoundary::GetCurve(int index) const {
    const SBoundaryCurve* c = Record(this, index);
    return c ? PublicOf(c->pCurve) : nullptr;
}
int CIgesBoundary::GetParameterCurveCount(int index) const {
    const SBoundaryCurve* c = Record(this, index);
    return c ? static_cast<int>(c->parameterCurves.size()) : 0;
}
CIgesEntity* CIgesBoundary::GetParameterCurve(int index, int curve) const {
    SBoundaryCurve* c = Record(this, index);
    // A negative curve number throws even if the record itself does not exist; a number past the
    // end gives null.
    if (curve < 0) ThrowInvalidArgument();
    CIgesEntityImpl** p = c ? ElementAt(c->parameterCurves, curve) : nullptr;
    return p ? PublicOf(*p) : nullptr;
}
void CIgesBoundary::SetSense(int index, int sense) {
    if (SBoundaryCurve* c = Record(this, index)) c->nSense = sense;
}
int CIgesBoundary::GetSense(int index) const {
    const SBoundaryCurve* c = Record(this, index);
    // -1 stands for a missing record, since 0 is what a record holds after its curve has been set
    // through the parameters.
    return c ? c->nSense : -1;
}
void CIgesBoundary::SetType(int type) {
    I(this)->m_nType = type;
}
int CIgesBoundary::GetType() const {
    return I(this)->m_nType;
}
void CIgesBoundary::SetPreference(int preference) {
    I(this)->m_nPreference = preference;
}
int CIgesBoundary::GetPreference() const {
    return I(this)->m_nPreference;
}

// ---- 142 curve on a parametric surface ------------------------------------------------------------

CIgesCurveOnAParametricSurfaceImpl::CIgesCurveOnAParametricSurfaceImpl() : CIgesEntityImpl(142) {
    SetPublic(new CIgesCurveOnAParametricSurface(this));
    SetForm(0);
    m_wDEMask = kGeometryMask;
}

CIgesCurveOnAParametricSurfaceImpl::~CIgesCurveOnAParametricSurfaceImpl() {
    CIgesCurveOnAParametricSurfaceImpl::ReleaseReferences();
}

void CIgesCurveOnAParametricSurfaceImpl::ReleaseReferences() {
    // The surface is held without a reference, so it is cleared with AssignWeak; the two curves
    // are counted and go through Assign. Mixing the two up would unbalance the reference count.
    AssignWeak(m_pSurface, nullptr);
    Assign(m_pB, nullptr);
    Assign(m_pC, nullptr);
    CIgesEntityImpl::ReleaseReferences();
}

// The surface is left out of the children because this entity does not own it. The numbers
// therefore start with the parameter curve at 0 and the model curve at 1.
bool CIgesCurveOnAParametricSurfaceImpl::GetChild(int index, CIgesEntityImpl*& child) {
    if (index == 0) return YieldChild(m_pB, child);
    if (index == 1) return YieldChild(m_pC, child);
    return CIgesEntityImpl::GetChild(index, child);
}

void CIgesCurveOnAParametricSurfaceImpl::GetParameter(VARIANT& v) {
    GetFields(v, {FInt(m_nCreation), FPtr(m_pSurface), FPtr(m_pB), FPtr(m_pC), FInt(m_nPreference)});
}

bool CIgesCurveOnAParametricSurfaceImpl::SetParameter(const VARIANT& v) {
    if (m_nIndex == 2) {
        // The surface is only pointed at: no reference is taken.
        CIgesEntityImpl* surface;
        // An empty surface pointer is refused, so this path cannot clear a surface that was set
        // before.
        if (!TakePending(v, surface) || !surface) return false;
        SetSurface(surface);
        return true;
    }
    // Number 2 was handled above, yet the surface keeps its place in the list: the position
    // decides the number, and without the entry the two curves and the preference would each move
    // down by one.
    return SetFields(v, {FInt(m_nCreation), FPtr(m_pSurface), FPtr(m_pB), FPtr(m_pC), FInt(m_nPreference)});
}

CIgesCurveOnAParametricSurface::CIgesCurveOnAParametricSurface(CIgesCurveOnAParametricSurfaceImpl* impl)
    : CIgesEntity(impl) {}
CIgesEntity* CIgesCurveOnAParametricSurface::GetSurface() const {
    return PublicOf(I(this)->m_pSurface);
}
CIgesEntity* CIgesCurveOnAParametricSurface::SetParameterCurve(int type) {
    CIgesCurveOnAParametricSurfaceImpl* c = I(this);
    CIgesEntityImpl* e = c->MakeCurve(type);
    c->AttachParameterCurve(e);
    return PublicOf(e);
}
CIgesEntity* CIgesCurveOnAParametricSurface::GetParameterCurve() const {
    return PublicOf(I(this)->m_pB);
}
CIgesEntity* CIgesCurveOnAParametricSurface::SetModelCurve(int type) {
    CIgesCurveOnAParametricSurfaceImpl* c = I(this);
    // Only a composite curve (102) is made here. For any other type a null goes to
    // AttachModelCurve and comes back to the caller.
    CIgesEntityImpl* e = type == 102 ? c->MakeCurve(102) : nullptr;
    c->AttachModelCurve(e);
    return PublicOf(e);
}
CIgesEntity* CIgesCurveOnAParametricSurface::GetModelCurve() const {
    return PublicOf(I(this)->m_pC);
}
void CIgesCurveOnAParametricSurface::SetCreationFlag(int flag) {
    I(this)->m_nCreation = flag;
}
int CIgesCurveOnAParametricSurface::GetCreationFlag() const {
    return I(this)->m_nCreation;
}
void CIgesCurveOnAParametricSurface::SetPreference(int preference) {
    I(this)->m_nPreference = preference;
}
int CIgesCurveOnAParametricSurface::GetPreference() const {
    return I(this)->m_nPreference;
}

// ---- 143 bounded surface --------------------------------------------------------------------------

CIgesBoundedSurfaceImpl::CIgesBoundedSurfaceImpl() : CIgesEntityImpl(143) {
    SetPublic(new CIgesBoundedSurface(this));
    SetForm(0);
    m_wDEMask = kGeometryMask;
}

CIgesBoundedSurfaceImpl::~CIgesBoundedSurfaceImpl() {
    CIgesBoundedSurfaceImpl::ReleaseReferences();
}

void CIgesBoundedSurfaceImpl::ReleaseReferences() {
    ReleaseAll(m_boundaries);
    Assign(m_pSurface, nullptr);
    CIgesEntityImpl::ReleaseReferences();
}

// Child 0 is the surface; boundary i is child i + 1.
bool CIgesBoundedSurfaceImpl::GetChild(int index, CIgesEntityImpl*& child) {
    if (index == 0) return YieldChild(m_pSurface, child);
    if (index >= 1 && index <= m_boundaries.GetSize()) return YieldChild(m_boundaries[index - 1], child);
    return CIgesEntityImpl::GetChild(index, child);
}

// The head is type (1), surface (2) and count (3), so boundary i is parameter i + 4. With three
// boundaries the list covers 4 to 6.
void CIgesBoundedSurfaceImpl::GetParameter(VARIANT& v) {
    const INT_PTR n = m_boundaries.GetSize();
    if (m_nIndex == 3) return PutInt(v, static_cast<int>(n));
    if (m_nIndex < 3) return GetFields(v, {FInt(m_nType), FPtr(m_pSurface)});
    return GetPointerList(v, m_boundaries, 4);
}

bool CIgesBoundedSurfaceImpl::SetParameter(const VARIANT& v) {
    if (m_nIndex == 3) {
        int count;
        if (!TakeInt(v, count)) return false;
        // The old boundaries are given up here, and the new slots have to be filled through
        // parameters 4 onwards.
        ResetCounted(m_boundaries, CheckCount(count, 1));
        return true;
    }
    if (m_nIndex < 3) return SetFields(v, {FInt(m_nType), FPtr(m_pSurface)});
    return SetPointerList(v, m_boundaries, 4);
}

CIgesBoundedSurface::CIgesBoundedSurface(CIgesBoundedSurfaceImpl* impl) : CIgesEntity(impl) {}
CIgesEntity* CIgesBoundedSurface::GetSurface() const {
    return PublicOf(I(this)->m_pSurface);
}
int CIgesBoundedSurface::GetCount() const {
    return static_cast<int>(I(this)->m_boundaries.GetSize());
}
CIgesEntity* CIgesBoundedSurface::GetBoundary(int index) const {
    return PublicAt(I(this)->m_boundaries, index);
}
void CIgesBoundedSurface::SetType(int type) {
    I(this)->m_nType = type;
}
int CIgesBoundedSurface::GetType() const {
    return I(this)->m_nType;
}

// ---- 144 trimmed surface --------------------------------------------------------------------------

CIgesTrimmedSurfaceImpl::CIgesTrimmedSurfaceImpl() : CIgesEntityImpl(144) {
    SetPublic(new CIgesTrimmedSurface(this));
    SetForm(0);
    m_wDEMask = kGeometryMask;
}

CIgesTrimmedSurfaceImpl::~CIgesTrimmedSurfaceImpl() {
    CIgesTrimmedSurfaceImpl::ReleaseReferences();
}

void CIgesTrimmedSurfaceImpl::ReleaseReferences() {
    ReleaseAll(m_inner);
    Assign(m_pOuter, nullptr);
    Assign(m_pSurface, nullptr);
    CIgesEntityImpl::ReleaseReferences();
}

// Replaces the surface and moves the boundaries along with it. They point at the surface without a
// reference, so without this step they would still name the replaced one. A null surface is passed
// on to them in the same way.
void CIgesTrimmedSurfaceImpl::AttachSurface(CIgesEntityImpl* surface) {
    Assign(m_pSurface, surface);
    auto move = [&](CIgesEntityImpl* boundary) {
        // The type is tested before the cast because the slots hold plain entities: a boundary
        // filled in through the parameters is not checked for its type there.
        if (boundary && boundary->m_nType == 142) static_cast<CIgesCurveOnAParametricSurfaceImpl*>(boundary)->SetSurface(surface);
    };
    move(m_pOuter);
    for (INT_PTR i = 0; i < m_inner.GetSize(); ++i)
        move(m_inner[i]);
}

// The list holds a reference of its own to each boundary it takes. A null is ignored, so a failed
// MakeBoundary adds no empty slot.
void CIgesTrimmedSurfaceImpl::AppendInnerBoundary(CIgesEntityImpl* boundary) {
    if (!boundary) return;
    m_inner.Add(boundary);
    boundary->AddRef();
}

// The entry leaves the list before its reference is released, so the list does not hold a dead
// pointer if that was the last one. Later boundaries move down by one; an index out of range does
// nothing.
void CIgesTrimmedSurfaceImpl::RemoveInnerBoundary(int index) {
    if (index < 0 || index >= m_inner.GetSize()) return;
    CIgesEntityImpl* e = m_inner[index];
    m_inner.RemoveAt(index);
    Release(e);
}

// The new boundary gets the present surface, which may still be null; AttachSurface catches up
// later for the boundaries that are attached by then. No reference is taken here, so the caller
// has to attach or append the result.
CIgesCurveOnAParametricSurfaceImpl* CIgesTrimmedSurfaceImpl::MakeBoundary() {
    auto* c = static_cast<CIgesCurveOnAParametricSurfaceImpl*>(MakeEntity(142));
    if (c) c->SetSurface(m_pSurface);
    return c;
}

// The outer boundary keeps child number 1 even when its slot is empty, so inner boundary i is
// always child i + 2.
bool CIgesTrimmedSurfaceImpl::GetChild(int index, CIgesEntityImpl*& child) {
    if (index == 0) return YieldChild(m_pSurface, child);
    if (index == 1) return YieldChild(m_pOuter, child);
    if (index >= 2 && index <= m_inner.GetSize() + 1) return YieldChild(m_inner[index - 2], child);
    return CIgesEntityImpl::GetChild(index, child);
}

void CIgesTrimmedSurfaceImpl::GetParameter(VARIANT& v) {
    const INT_PTR n = m_inner.GetSize();
    switch (m_nIndex) {
    case 0:
        return CIgesEntityImpl::GetParameter(v);
    case 1:
        return PutPointer(v, m_pSurface);
    case 2:
        // Whether the surface has an outer boundary: only then is it trimmed by one.
        return PutInt(v, m_pOuter ? 1 : 0);
    case 3:
        return PutInt(v, static_cast<int>(n));
    case 4:
        return PutPointer(v, m_pOuter);
    default:
        return GetPointerList(v, m_inner, 5);
    }
}

bool CIgesTrimmedSurfaceImpl::SetParameter(const VARIANT& v) {
    int count;
    switch (m_nIndex) {
    case 0:
        return CIgesEntityImpl::SetParameter(v);
    case 1:
        return TakePointer(v, m_pSurface);
    case 2:
        // The value must still be an integer, but it is not stored: GetParameter derives it from
        // whether m_pOuter is set.
        return TakeInt(v, count); // N1 is ignored
    case 3:
        if (!TakeInt(v, count)) return false;
        // The outer boundary and N2 inner boundaries follow.
        ResetCounted(m_inner, CheckCount(count, 1, 1));
        return true;
    case 4:
        return TakePointer(v, m_pOuter);
    default:
        return SetPointerList(v, m_inner, 5);
    }
}

CIgesTrimmedSurface::CIgesTrimmedSurface(CIgesTrimmedSurfaceImpl* impl) : CIgesEntity(impl) {}
CIgesEntity* CIgesTrimmedSurface::SetSurface(int type) {
    CIgesTrimmedSurfaceImpl* t = I(this);
    // The new surface is made before the old one is given up. If none is made, AttachSurface gets
    // null and the boundaries lose their surface too.
    CIgesEntityImpl* e = t->MakeSurface(type);
    t->AttachSurface(e);
    return PublicOf(e);
}
CIgesEntity* CIgesTrimmedSurface::GetSurface() const {
    return PublicOf(I(this)->m_pSurface);
}
CIgesCurveOnAParametricSurface* CIgesTrimmedSurface::CreateOuterBoundary() {
    CIgesTrimmedSurfaceImpl* t = I(this);
    CIgesEntityImpl* c = t->MakeBoundary();
    t->AttachOuterBoundary(c);
    return static_cast<CIgesCurveOnAParametricSurface*>(PublicOf(c));
}
CIgesCurveOnAParametricSurface* CIgesTrimmedSurface::GetOuterBoundary() const {
    return static_cast<CIgesCurveOnAParametricSurface*>(PublicOf(I(this)->m_pOuter));
}
CIgesCurveOnAParametricSurface* CIgesTrimmedSurface::AddInnerBoundary() {
    CIgesTrimmedSurfaceImpl* t = I(this);
    CIgesEntityImpl* c = t->MakeBoundary();
    t->AppendInnerBoundary(c);
    return static_cast<CIgesCurveOnAParametricSurface*>(PublicOf(c));
}
int CIgesTrimmedSurface::GetInnerBoundaryCount() const {
    return static_cast<int>(I(this)->m_inner.GetSize());
}
CIgesCurveOnAParametricSurface* CIgesTrimmedSurface::GetInnerBoundary(int index) const {
    return static_cast<CIgesCurveOnAParametricSurface*>(PublicAt(I(this)->m_inner, index));
}

} // namespace IgesLib
