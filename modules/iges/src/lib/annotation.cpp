// Annotation entities: dimensions (202, 204, 206, 216, 218, 220, 222), general label (210), general
// note (212), leader (214), general symbol (228) and sectioned area (230).
#include "annotationimpl.h"

#include "curvesimpl.h"

#include <cmath>
#include <cstring>

namespace IgesLib {

namespace {

// Note angles are held in degrees and written in radians; the 212 parameter methods use this
// constant for both directions.
constexpr double kPi = 3.141592653589793;
// DE masks: dimensions, labels, symbols and leaders leave fields 3, 4 and 17 blank; notes and
// sectioned areas 3, 16 and 17.
constexpr WORD kDimensionMask = 0xDFF9;
// A cleared bit marks a blank field. 0xDFF9 clears bits 1, 2 and 13 and 0xCFFD clears bits 1, 12
// and 13, so the shared fields 3 and 17 are bits 1 and 13.
constexpr WORD kNoteMask = 0xCFFD;

// Overload resolution picks the implementation class from the static type of the public object.
// The dimension, label and symbol classes all convert to CIgesAnnotation and so share this
// overload. It takes a const pointer and gives back a mutable implementation, which lets const
// getters and setters use the same helper.
CIgesAnnotationImpl* I(const CIgesAnnotation* p) {
    return ImplAccess::Of<CIgesAnnotationImpl>(p);
}
CIgesGeneralNoteImpl* I(const CIgesGeneralNote* p) {
    return ImplAccess::Of<CIgesGeneralNoteImpl>(p);
}
CIgesLeaderArrowImpl* I(const CIgesLeaderArrow* p) {
    return ImplAccess::Of<CIgesLeaderArrowImpl>(p);
}
CIgesSectionedAreaImpl* I(const CIgesSectionedArea* p) {
    return ImplAccess::Of<CIgesSectionedAreaImpl>(p);
}

// The type each typed getter answers: a pointer read from a file is held whatever it resolved to,
// and a getter answers null for an entity of another type.
template <class Public>
constexpr int kTypeOf = 0;
// A class without a specialization keeps the value 0, which PublicAs takes to mean that no type
// check is wanted.
template <>
constexpr int kTypeOf<CIgesGeneralNote> = 212;
template <>
constexpr int kTypeOf<CIgesLeaderArrow> = 214;
template <>
constexpr int kTypeOf<CIgesCopiousData> = 106;

// The type number is tested before the static_cast, because the cast itself checks nothing. With
// CIgesEntity the number is 0 and any entity passes. A new typed getter needs its own kTypeOf
// specialization first, or an entity of another type would be cast to the wrong class.
template <class Public>
Public* PublicAs(const CIgesEntityImpl* e) {
    if (!e || (kTypeOf<Public> != 0 && e->m_nType != kTypeOf<Public>)) return nullptr;
    return static_cast<Public*>(e->GetEntity());
}

CIgesEntity* PublicOf(const CIgesEntityImpl* e) {
    return e ? e->GetEntity() : nullptr;
}

// The two ends of the range differ: a negative index throws, while an index at or past the size
// gives null. Null can also mean that the entry has another type, so loop by the count and not
// until the first null.
template <class Public>
Public* ItemOf(const CArray<CIgesEntityImpl*>& list, int index) {
    if (index < 0) ThrowInvalidArgument();
    return index < list.GetSize() ? PublicAs<Public>(list[index]) : nullptr;
}

// Slot i of a pair as a public object; null for an index other than 0 and 1.
template <class Public>
Public* PairItem(CIgesEntityImpl* const (&pair)[2], int i) {
    // The index test comes first and short-circuits, so the pair is not read outside its two
    // slots.
    return i == 0 || i == 1 ? PublicAs<Public>(pair[i]) : nullptr;
}

} // namespace

// ---- dimensions, label and symbol ----------------------------------------------------------------

CIgesAnnotationImpl::CIgesAnnotationImpl(int type) : CIgesEntityImpl(type) {
    // One implementation class serves nine entity types; the type number chooses the public class
    // here and the parameter layout in the methods below. The default branch stands for 228, so a
    // new type needs its own case here and in each switch on m_nType.
    switch (type) {
    case 202: SetPublic(new CIgesAngularDimension(this)); break;
    case 204: SetPublic(new CIgesCurveDimension(this)); break;
    case 206: SetPublic(new CIgesDiameterDimension(this)); break;
    case 210: SetPublic(new CIgesGeneralLabel(this)); break;
    case 216: SetPublic(new CIgesLinearDimension(this)); break;
    case 218: SetPublic(new CIgesOrdinateDimension(this)); break;
    case 220: SetPublic(new CIgesPointDimension(this)); break;
    case 222: SetPublic(new CIgesRadiusDimension(this)); break;
    default: SetPublic(new CIgesGeneralSymbol(this)); break;
    }
    SetForm(0);
    m_wDEMask = kDimensionMask;
    // Entity use 1 marks an annotation entity in the IGES status number.
    m_nEntityUse = 1;
}

// The lists hold raw pointers, and destroying a CArray of them does not give back the references.
// That has to happen while the members still exist.
CIgesAnnotationImpl::~CIgesAnnotationImpl() {
    CIgesAnnotationImpl::ReleaseReferences();
}

// Goes through the slots of every annotation type, whatever m_nType is, so no switch has to be
// kept in step here. Slots end up null, which makes a second call harmless for them. The base
// class releases its own references last.
void CIgesAnnotationImpl::ReleaseReferences() {
    Assign(m_pNote, nullptr);
    for (int i = 0; i < 2; ++i) {
        Assign(m_pLeaders[i], nullptr);
        Assign(m_pWitness[i], nullptr);
        Assign(m_pCurves[i], nullptr);
    }
    Assign(m_pGeometry, nullptr);
    ReleaseAll(m_leaders);
    ReleaseAll(m_geometries);
    CIgesEntityImpl::ReleaseReferences();
}

// Lists the own children in the order in which their pointers appear in the parameter data. Empty
// slots stay in the list as null so that each child keeps its index; a 206 without a first leader
// still has its second leader at index 2.
std::vector<CIgesEntityImpl*> CIgesAnnotationImpl::Children() const {
    switch (m_nType) {
    case 202: return {m_pNote, m_pWitness[0], m_pWitness[1], m_pLeaders[0], m_pLeaders[1]};
    case 204:
        return {m_pNote, m_pCurves[0], m_pCurves[1], m_pLeaders[0], m_pLeaders[1], m_pWitness[0], m_pWitness[1]};
    case 206: return {m_pNote, m_pLeaders[0], m_pLeaders[1]};
    case 216: return {m_pNote, m_pLeaders[0], m_pLeaders[1], m_pWitness[0], m_pWitness[1]};
    case 218: return {m_pNote, m_pWitness[0], m_pLeaders[0]};
    case 220: return {m_pNote, m_pLeaders[0], m_pGeometry};
    case 222: return {m_pNote, m_pLeaders[0], m_pLeaders[1]};
    // Shared by 210 and 228. A label gets no geometries from its own methods, so the first loop
    // adds nothing for it and the leaders follow the note directly.
    default: {
        std::vector<CIgesEntityImpl*> out{m_pNote};
        for (INT_PTR i = 0; i < m_geometries.GetSize(); ++i)
            out.push_back(m_geometries[i]);
        for (INT_PTR i = 0; i < m_leaders.GetSize(); ++i)
            out.push_back(m_leaders[i]);
        return out;
    }
    }
}

// Own children come first, and any other index goes to the base class unchanged, not reduced by
// the number of own children. For a 206, indexes 0 to 2 are answered here and 3 is passed on as 3.
bool CIgesAnnotationImpl::GetChild(int index, CIgesEntityImpl*& child) {
    const std::vector<CIgesEntityImpl*> children = Children();
    if (index < 0 || static_cast<size_t>(index) >= children.size()) return CIgesEntityImpl::GetChild(index, child);
    return YieldChild(children[static_cast<size_t>(index)], child);
}

// Answers the parameter at the current position m_nIndex. Fixed layouts are given as a field list
// whose first entry is index 1; layouts that depend on the form or on counts are worked out by
// hand. There, index 0 belongs to the base class, and an index past the last parameter reports the
// own count, which includes index 0. SetParameter must keep the same order.
void CIgesAnnotationImpl::GetParameter(VARIANT& v) {
    switch (m_nType) {
    case 202:
        return GetFields(v, {FPtr(m_pNote), FPtr(m_pWitness[0]), FPtr(m_pWitness[1]), FReal(m_point.x),
                             FReal(m_point.y), FReal(m_dRadius), FPtr(m_pLeaders[0]), FPtr(m_pLeaders[1])});
    case 204:
        return GetFields(v, {FPtr(m_pNote), FPtr(m_pCurves[0]), FPtr(m_pCurves[1]), FPtr(m_pLeaders[0]),
                             FPtr(m_pLeaders[1]), FPtr(m_pWitness[0]), FPtr(m_pWitness[1])});
    case 206:
        return GetFields(v, {FPtr(m_pNote), FPtr(m_pLeaders[0]), FPtr(m_pLeaders[1]), FReal(m_point.x),
                             FReal(m_point.y)});
    case 216:
        return GetFields(v, {FPtr(m_pNote), FPtr(m_pLeaders[0]), FPtr(m_pLeaders[1]), FPtr(m_pWitness[0]),
                             FPtr(m_pWitness[1])});
    case 218:
        if (m_nIndex == 0) return CIgesEntityImpl::GetParameter(v);
        if (m_nIndex == 1) return PutPointer(v, m_pNote);
        // In form 0 the witness line and the leader share this one position, and the witness line
        // wins if both are set. In form 1 the leader has index 3, so a missing witness line is
        // written here as a null pointer.
        if (m_nIndex == 2) return PutPointer(v, m_pWitness[0] ? m_pWitness[0] : m_nForm == 0 ? m_pLeaders[0] : nullptr);
        if (m_nIndex == 3 && m_nForm == 1) return PutPointer(v, m_pLeaders[0]);
        // The count includes index 0: form 0 uses indexes 0 to 2 and gives 3, form 1 uses 0 to 3
        // and gives 4.
        return SetOwnCount(m_nForm == 1 ? 4 : 3);
    case 220:
        return GetFields(v, {FPtr(m_pNote), FPtr(m_pLeaders[0]), FPtr(m_pGeometry)});
    case 222:
        // Form 0 has one leader and ends after the centre; other forms append the second leader
        // behind the centre, not beside the first.
        if (m_nForm == 0)
            return GetFields(v, {FPtr(m_pNote), FPtr(m_pLeaders[0]), FReal(m_point.x), FReal(m_point.y)});
        return GetFields(v, {FPtr(m_pNote), FPtr(m_pLeaders[0]), FReal(m_point.x), FReal(m_point.y),
                             FPtr(m_pLeaders[1])});
    case 210: {
        const INT_PTR nl = m_leaders.GetSize();
        if (m_nIndex == 0) return CIgesEntityImpl::GetParameter(v);
        if (m_nIndex == 1) return PutPointer(v, m_pNote);
        if (m_nIndex == 2) return PutInt(v, static_cast<int>(nl));
        // Leaders start at index 3. With two of them, indexes 3 and 4 give entries 0 and 1, and
        // index 5 reports an own count of 5.
        if (m_nIndex <= nl + 2) return PutPointer(v, m_leaders[m_nIndex - 3]);
        return SetOwnCount(nl + 3);
    }
    default: { // 228
        const INT_PTR ng = m_geometries.GetSize(), nl = m_leaders.GetSize();
        if (m_nIndex == 0) return CIgesEntityImpl::GetParameter(v);
        if (m_nIndex == 1) return PutPointer(v, m_pNote);
        if (m_nIndex == 2) return PutInt(v, static_cast<int>(ng));
        if (m_nIndex <= ng + 2) return PutPointer(v, m_geometries[m_nIndex - 3]);
        if (m_nIndex == ng + 3) return PutInt(v, static_cast<int>(nl));
        // The offset skips index 0, the note, both counts and the geometries. With two geometries
        // and one leader, indexes 3 and 4 are geometries, 5 is the leader count, 6 gives leader 6
        // - 2 - 4 = 0, and 7 reports an own count of 7.
        if (m_nIndex <= ng + nl + 3) return PutPointer(v, m_leaders[m_nIndex - ng - 4]);
        return SetOwnCount(ng + nl + 4);
    }
    }
}

// Mirror of GetParameter: stores the value for position m_nIndex and returns false if it cannot be
// taken. The form must be set before the parameters of a 218 or 222 arrive, since it decides their
// layout. For 210 and 228 each count must arrive before its pointers, because the list sizes
// decide what a later index means.
bool CIgesAnnotationImpl::SetParameter(const VARIANT& v) {
    switch (m_nType) {
    case 202:
        return SetFields(v, {FPtr(m_pNote), FPtr(m_pWitness[0]), FPtr(m_pWitness[1]), FReal(m_point.x),
                             FReal(m_point.y), FReal(m_dRadius), FPtr(m_pLeaders[0]), FPtr(m_pLeaders[1])});
    case 204:
        return SetFields(v, {FPtr(m_pNote), FPtr(m_pCurves[0]), FPtr(m_pCurves[1]), FPtr(m_pLeaders[0]),
                             FPtr(m_pLeaders[1]), FPtr(m_pWitness[0]), FPtr(m_pWitness[1])});
    case 206:
        return SetFields(v, {FPtr(m_pNote), FPtr(m_pLeaders[0]), FPtr(m_pLeaders[1]), FReal(m_point.x),
                             FReal(m_point.y)});
    case 216:
        return SetFields(v, {FPtr(m_pNote), FPtr(m_pLeaders[0]), FPtr(m_pLeaders[1]), FPtr(m_pWitness[0]),
                             FPtr(m_pWitness[1])});
    case 218: {
        if (m_nIndex == 0) return CIgesEntityImpl::SetParameter(v);
        if (m_nIndex == 1) return TakePointer(v, m_pNote);
        if (m_nIndex == 2) {
            // The second pointer is the witness line when it is one (a copious data), else the leader.
            CIgesEntityImpl* e;
            // A null is refused here because the entity's type is needed to choose the slot.
            // Returning before the assignments leaves both slots as they were.
            if (!TakePending(v, e) || !e) return false;
            Assign(m_pWitness[0], nullptr);
            // In form 0 both slots stand for this same position, so a leader from an earlier value
            // must go too; in form 1 it has index 3 and is not cleared here.
            if (m_nForm == 0) Assign(m_pLeaders[0], nullptr);
            Assign(e->m_nType == 106 ? m_pWitness[0] : m_pLeaders[0], e);
            return true;
        }
        if (m_nIndex == 3 && m_nForm == 1) return TakePointer(v, m_pLeaders[0]);
        SetOwnCount(m_nForm == 1 ? 4 : 3);
        return true;
    }
    case 220:
        return SetFields(v, {FPtr(m_pNote), FPtr(m_pLeaders[0]), FPtr(m_pGeometry)});
    case 222:
        if (m_nForm == 0)
            return SetFields(v, {FPtr(m_pNote), FPtr(m_pLeaders[0]), FReal(m_point.x), FReal(m_point.y)});
        return SetFields(v, {FPtr(m_pNote), FPtr(m_pLeaders[0]), FReal(m_point.x), FReal(m_point.y),
                             FPtr(m_pLeaders[1])});
    case 210: {
        const INT_PTR nl = m_leaders.GetSize();
        if (m_nIndex == 0) return CIgesEntityImpl::SetParameter(v);
        if (m_nIndex == 1) return TakePointer(v, m_pNote);
        if (m_nIndex == 2) {
            int count;
            if (!TakeInt(v, count)) return false;
            // The list gets its full length now, so that the following indexes fall inside it; the
            // count is checked first, at one parameter per leader.
            ResetCounted(m_leaders, CheckCount(count, 1));
            return true;
        }
        // ElementAt gives a reference to the list entry, so the pointer is stored in the list
        // itself and not in a copy.
        if (m_nIndex <= nl + 2) return TakePointer(v, m_leaders.ElementAt(m_nIndex - 3));
        SetOwnCount(nl + 3);
        return true;
    }
    default: { // 228
        const INT_PTR ng = m_geometries.GetSize(), nl = m_leaders.GetSize();
        if (m_nIndex == 0) return CIgesEntityImpl::SetParameter(v);
        if (m_nIndex == 1) return TakePointer(v, m_pNote);
        if (m_nIndex == 2) {
            int count;
            if (!TakeInt(v, count)) return false;
            // Each geometry pointer, then at least the leader count.
            ResetCounted(m_geometries, CheckCount(count, 1, 1));
            return true;
        }
        if (m_nIndex <= ng + 2) return TakePointer(v, m_geometries.ElementAt(m_nIndex - 3));
        // The place of the leader count moves with the number of geometries: it is index 3 with
        // none and index 5 with two.
        if (m_nIndex == ng + 3) {
            int count;
            if (!TakeInt(v, count)) return false;
            ResetCounted(m_leaders, CheckCount(count, 1));
            return true;
        }
        if (m_nIndex <= ng + nl + 3) return TakePointer(v, m_leaders.ElementAt(m_nIndex - ng - 4));
        SetOwnCount(ng + nl + 4);
        return true;
    }
    }
}

// Makes an entity and puts it in the slot in place of what was there. The slot is assigned before
// the null test, so a failed creation empties it and does not keep the old entity. A negative form
// leaves the form that the new entity's constructor chose.
CIgesEntity* CIgesAnnotationImpl::Create(CIgesEntityImpl*& slot, int type, int form) {
    CIgesEntityImpl* e = MakeEntity(type);
    Assign(slot, e);
    if (!e) return nullptr;
    if (form >= 0) e->SetForm(form);
    return e->GetEntity();
}

// ---- public: dimensions, label, symbol -------------------------------------------------------------

CIgesAnnotation::CIgesAnnotation(CIgesEntityImpl* impl) : CIgesEntity(impl) {}

// The cast needs no type check because the entity was just made as a 212. Calling this again gives
// up the hold on the earlier note, so a pointer from the first call should not be used afterwards.
CIgesGeneralNote* CIgesAnnotation::CreateNote() {
    CIgesAnnotationImpl* self = I(this);
    return static_cast<CIgesGeneralNote*>(self->Create(self->m_pNote, 212));
}
CIgesGeneralNote* CIgesAnnotation::GetNote() const {
    return PublicAs<CIgesGeneralNote>(I(this)->m_pNote);
}

namespace {

// The slot is passed by reference because Create replaces its content.
CIgesLeaderArrow* CreateLeaderIn(CIgesAnnotationImpl* self, CIgesEntityImpl*& slot) {
    return static_cast<CIgesLeaderArrow*>(self->Create(slot, 214));
}
// A null from Pair means there is no slot for that index; nothing is created and the existing
// leaders stay.
CIgesLeaderArrow* CreateLeaderAt(CIgesAnnotationImpl* self, int i) {
    CIgesEntityImpl** slot = CIgesAnnotationImpl::Pair(self->m_pLeaders, i);
    return slot ? CreateLeaderIn(self, *slot) : nullptr;
}
// A witness line is a copious data entity of form 40. The getters test only the type 106, so they
// also answer a copious data of another form.
CIgesCopiousData* CreateWitnessIn(CIgesAnnotationImpl* self, CIgesEntityImpl*& slot) {
    return static_cast<CIgesCopiousData*>(self->Create(slot, 106, 40));
}
CIgesCopiousData* CreateWitnessAt(CIgesAnnotationImpl* self, int i) {
    CIgesEntityImpl** slot = CIgesAnnotationImpl::Pair(self->m_pWitness, i);
    return slot ? CreateWitnessIn(self, *slot) : nullptr;
}
// Add stores just the raw pointer, so the list's reference is taken by hand; ReleaseAll gives it
// back later. Without the AddRef the leader would be released once too often. On failure the list
// is unchanged.
CIgesLeaderArrow* AppendLeader(CIgesAnnotationImpl* self) {
    CIgesEntityImpl* e = self->MakeEntity(214);
    if (!e) return nullptr;
    self->m_leaders.Add(e);
    e->AddRef();
    return PublicAs<CIgesLeaderArrow>(e);
}

} // namespace

CIgesCopiousData* CIgesAngularDimension::CreateWitnessLine(int i) {
    return CreateWitnessAt(I(this), i);
}
// An index other than 0 or 1 gives null, and so does a slot that is empty or holds another type.
CIgesCopiousData* CIgesAngularDimension::GetWitnessLine(int i) const {
    return PairItem<CIgesCopiousData>(I(this)->m_pWitness, i);
}
CIgesLeaderArrow* CIgesAngularDimension::CreateLeader(int i) {
    return CreateLeaderAt(I(this), i);
}
CIgesLeaderArrow* CIgesAngularDimension::GetLeader(int i) const {
    return PairItem<CIgesLeaderArrow>(I(this)->m_pLeaders, i);
}
// The vertex lives in m_point, the same member that serves as the centre in the diameter and
// radius dimensions. An object has one type, so the uses do not clash.
void CIgesAngularDimension::SetVertex(const CIgesPair& p) {
    I(this)->m_point = p;
}
CIgesPair CIgesAngularDimension::GetVertex() const {
    return I(this)->m_point;
}
void CIgesAngularDimension::SetLeaderRadius(double r) {
    I(this)->m_dRadius = r;
}
double CIgesAngularDimension::GetLeaderRadius() const {
    return I(this)->m_dRadius;
}

// A wrong index returns before anything changes. With a valid index the slot is assigned even if
// MakeCurve gives null, so a type it does not make empties the slot and returns null.
CIgesEntity* CIgesCurveDimension::SetCurve(int i, int type) {
    CIgesAnnotationImpl* self = I(this);
    CIgesEntityImpl** slot = CIgesAnnotationImpl::Pair(self->m_pCurves, i);
    if (!slot) return nullptr;
    CIgesEntityImpl* e = self->MakeCurve(type);
    CIgesEntityImpl::Assign(*slot, e);
    return PublicOf(e);
}
CIgesEntity* CIgesCurveDimension::GetCurve(int i) const {
    return PairItem<CIgesEntity>(I(this)->m_pCurves, i);
}
CIgesLeaderArrow* CIgesCurveDimension::CreateLeader(int i) {
    return CreateLeaderAt(I(this), i);
}
CIgesLeaderArrow* CIgesCurveDimension::GetLeader(int i) const {
    return PairItem<CIgesLeaderArrow>(I(this)->m_pLeaders, i);
}
CIgesCopiousData* CIgesCurveDimension::CreateWitnessLine(int i) {
    return CreateWitnessAt(I(this), i);
}
CIgesCopiousData* CIgesCurveDimension::GetWitnessLine(int i) const {
    return PairItem<CIgesCopiousData>(I(this)->m_pWitness, i);
}

CIgesLeaderArrow* CIgesDiameterDimension::CreateLeader(int i) {
    return CreateLeaderAt(I(this), i);
}
CIgesLeaderArrow* CIgesDiameterDimension::GetLeader(int i) const {
    return PairItem<CIgesLeaderArrow>(I(this)->m_pLeaders, i);
}
void CIgesDiameterDimension::SetCenter(const CIgesPair& p) {
    I(this)->m_point = p;
}
CIgesPair CIgesDiameterDimension::GetCenter() const {
    return I(this)->m_point;
}

CIgesLeaderArrow* CIgesGeneralLabel::AddLeader() {
    return AppendLeader(I(this));
}
int CIgesGeneralLabel::GetLeaderCount() const {
    return static_cast<int>(I(this)->m_leaders.GetSize());
}
// Throws for a negative index, unlike the getters on pairs, which answer null.
CIgesLeaderArrow* CIgesGeneralLabel::GetLeader(int i) const {
    return ItemOf<CIgesLeaderArrow>(I(this)->m_leaders, i);
}

CIgesLeaderArrow* CIgesLinearDimension::CreateLeader(int i) {
    return CreateLeaderAt(I(this), i);
}
CIgesLeaderArrow* CIgesLinearDimension::GetLeader(int i) const {
    return PairItem<CIgesLeaderArrow>(I(this)->m_pLeaders, i);
}
CIgesCopiousData* CIgesLinearDimension::CreateWitnessLine(int i) {
    return CreateWitnessAt(I(this), i);
}
CIgesCopiousData* CIgesLinearDimension::GetWitnessLine(int i) const {
    return PairItem<CIgesCopiousData>(I(this)->m_pWitness, i);
}

// An ordinate dimension uses just the first slot of each pair, so there is no index to check.
CIgesCopiousData* CIgesOrdinateDimension::CreateWitnessLine() {
    return CreateWitnessIn(I(this), I(this)->m_pWitness[0]);
}
CIgesCopiousData* CIgesOrdinateDimension::GetWitnessLine() const {
    return PublicAs<CIgesCopiousData>(I(this)->m_pWitness[0]);
}
// Leaves the witness line in place. In form 0, GetParameter writes the leader only when there is
// no witness line.
CIgesLeaderArrow* CIgesOrdinateDimension::CreateLeader() {
    return CreateLeaderIn(I(this), I(this)->m_pLeaders[0]);
}
CIgesLeaderArrow* CIgesOrdinateDimension::GetLeader() const {
    return PublicAs<CIgesLeaderArrow>(I(this)->m_pLeaders[0]);
}

CIgesLeaderArrow* CIgesPointDimension::CreateLeader() {
    return CreateLeaderIn(I(this), I(this)->m_pLeaders[0]);
}
CIgesLeaderArrow* CIgesPointDimension::GetLeader() const {
    return PublicAs<CIgesLeaderArrow>(I(this)->m_pLeaders[0]);
}
// The old geometry is dropped before the type is tested, so a type other than 100, 102 or 106 acts
// as a removal and returns null. Copious data gets form 63; for the other two, -1 keeps the form
// set at construction.
CIgesEntity* CIgesPointDimension::SetGeometry(int type) {
    CIgesAnnotationImpl* self = I(this);
    CIgesEntityImpl::Assign(self->m_pGeometry, nullptr);
    if (type != 100 && type != 102 && type != 106) return nullptr;
    return self->Create(self->m_pGeometry, type, type == 106 ? 63 : -1);
}
CIgesEntity* CIgesPointDimension::GetGeometry() const {
    return PublicOf(I(this)->m_pGeometry);
}

CIgesLeaderArrow* CIgesRadiusDimension::CreateLeader(int i) {
    return CreateLeaderAt(I(this), i);
}
CIgesLeaderArrow* CIgesRadiusDimension::GetLeader(int i) const {
    return PairItem<CIgesLeaderArrow>(I(this)->m_pLeaders, i);
}
void CIgesRadiusDimension::SetCenter(const CIgesPair& p) {
    I(this)->m_point = p;
}
CIgesPair CIgesRadiusDimension::GetCenter() const {
    return I(this)->m_point;
}

// The type is not limited here beyond what MakeEntity can make. If it makes nothing, the list
// stays unchanged; otherwise the list takes its own reference, as in AppendLeader.
CIgesEntity* CIgesGeneralSymbol::AddGeometry(int type) {
    CIgesAnnotationImpl* self = I(this);
    CIgesEntityImpl* e = self->MakeEntity(type);
    if (!e) return nullptr;
    self->m_geometries.Add(e);
    e->AddRef();
    return e->GetEntity();
}
int CIgesGeneralSymbol::GetGeometryCount() const {
    return static_cast<int>(I(this)->m_geometries.GetSize());
}
// No type filter applies, so a null inside the range means an empty entry.
CIgesEntity* CIgesGeneralSymbol::GetGeometry(int i) const {
    return ItemOf<CIgesEntity>(I(this)->m_geometries, i);
}
CIgesLeaderArrow* CIgesGeneralSymbol::AddLeader() {
    return AppendLeader(I(this));
}
int CIgesGeneralSymbol::GetLeaderCount() const {
    return static_cast<int>(I(this)->m_leaders.GetSize());
}
CIgesLeaderArrow* CIgesGeneralSymbol::GetLeader(int i) const {
    return ItemOf<CIgesLeaderArrow>(I(this)->m_leaders, i);
}

// ---- 212 general note ------------------------------------------------------------------------------

CIgesGeneralNoteImpl::CIgesGeneralNoteImpl() : CIgesEntityImpl(212) {
    SetPublic(new CIgesGeneralNote(this));
    SetForm(0);
    m_wDEMask = kNoteMask;
    m_nEntityUse = 1;
}

// Resizing the vector leaves null pointers, which are filled here with a default string on first
// use. Even GetParameter and GetString may therefore create one. The index is not checked; callers
// must keep k below the vector's size.
CIgesString& CIgesGeneralNoteImpl::StringAt(size_t k) {
    if (!m_strings[k]) m_strings[k] = std::make_unique<CIgesString>();
    return *m_strings[k];
}

// After the string count at index 1, each string takes twelve parameters from index 2 on. Index 27
// gives (27 - 2) / 12 = 2 and a remainder of 1, the box width of the third string.
void CIgesGeneralNoteImpl::GetParameter(VARIANT& v) {
    const INT_PTR ns = static_cast<INT_PTR>(m_strings.size());
    if (m_nIndex == 0) return CIgesEntityImpl::GetParameter(v);
    if (m_nIndex == 1) return PutInt(v, static_cast<int>(ns));
    // With two strings the last parameter is index 25, so index 26 reports an own count of 26.
    // With no strings this catches index 2 before StringAt could be called on an empty vector.
    if (m_nIndex > 12 * ns + 1) return SetOwnCount(12 * ns + 2);
    const CIgesString& s = StringAt(static_cast<size_t>((m_nIndex - 2) / 12));
    switch ((m_nIndex - 2) % 12) {
    // The length is taken from the text each time, so the two cannot disagree; a null text counts
    // as 0 and is written below as an empty string.
    case 0: return PutInt(v, s.GetText() ? static_cast<int>(std::strlen(s.GetText())) : 0);
    case 1: return PutReal(v, s.dBoxWidth);
    case 2: return PutReal(v, s.dBoxHeight);
    case 3: return PutInt(v, s.nFontCode);
    // Degrees become radians on the way out: 90 is written as about 1.5708.
    case 4: return PutReal(v, s.dSlantAngle * kPi / 180.0);
    case 5: return PutReal(v, s.dRotationAngle * kPi / 180.0);
    case 6: return PutInt(v, s.nMirror);
    case 7: return PutInt(v, s.nRotateInternal);
    case 8: return PutReal(v, s.start.x);
    case 9: return PutReal(v, s.start.y);
    case 10: return PutReal(v, s.start.z);
    default: return PutString(v, CString(s.GetText() ? s.GetText() : ""));
    }
}

bool CIgesGeneralNoteImpl::SetParameter(const VARIANT& v) {
    const INT_PTR ns = static_cast<INT_PTR>(m_strings.size());
    if (m_nIndex == 0) return CIgesEntityImpl::SetParameter(v);
    if (m_nIndex == 1) {
        int count;
        if (!TakeInt(v, count)) return false;
        // Twelve parameters per string, checked in 64 bits against what the data still holds.
        m_strings.clear();
        // The new entries are null until their first field arrives. The size has to be right now,
        // since the later index arithmetic depends on it.
        m_strings.resize(static_cast<size_t>(CheckCount(count, 12)));
        return true;
    }
    if (m_nIndex > 12 * ns + 1) {
        SetOwnCount(12 * ns + 2);
        return true;
    }
    const size_t k = static_cast<size_t>((m_nIndex - 2) / 12);
    const int field = static_cast<int>((m_nIndex - 2) % 12);
    if (field == 0) {
        // NC is not kept: the count is the text's length. It starts a new string.
        int count;
        // The number must be readable as an integer although its value is dropped. If it is not,
        // the string already in this place is kept.
        if (!TakeInt(v, count)) return false;
        m_strings[k] = std::make_unique<CIgesString>();
        return true;
    }
    // Also creates the string if its character count was not set first, so a single field can be
    // set on its own.
    CIgesString& s = StringAt(k);
    double d;
    switch (field) {
    case 1: return TakeReal(v, s.dBoxWidth);
    case 2: return TakeReal(v, s.dBoxHeight);
    case 3: return TakeInt(v, s.nFontCode);
    case 4:
        // A real is the slant in radians; an integer (an empty field) stands for a right angle.
        if (v.vt == VT_R8 || v.vt == VT_R4) {
            if (!TakeReal(v, d)) return false;
            // Reverses the conversion in GetParameter: about 1.5708 radians comes back as 90
            // degrees, the same value that the integer branch sets directly.
            s.dSlantAngle = d * 180.0 / kPi;
            return true;
        }
        // The integer is checked but not used; whatever its value, the slant becomes 90 degrees.
        int empty;
        if (!TakeInt(v, empty)) return false;
        s.dSlantAngle = 90.0;
        return true;
    case 5:
        if (!TakeReal(v, d)) return false;
        s.dRotationAngle = d * 180.0 / kPi;
        return true;
    case 6: return TakeInt(v, s.nMirror);
    case 7: return TakeInt(v, s.nRotateInternal);
    case 8: return TakeReal(v, s.start.x);
    case 9: return TakeReal(v, s.start.y);
    case 10: return TakeReal(v, s.start.z);
    default: {
        CString text;
        // An empty value counts as success and leaves the text as it is, which for a string just
        // started is its default.
        if (v.vt == VT_EMPTY) return true;
        if (!TakeString(v, text)) return false;
        s.SetText(text);
        return true;
    }
    }
}

CIgesGeneralNote::CIgesGeneralNote(CIgesGeneralNoteImpl* impl) : CIgesEntity(impl) {}

// The note stores its own copy-constructed string, so the caller keeps ownership of the argument.
void CIgesGeneralNote::AddString(const CIgesString& s) {
    I(this)->m_strings.push_back(std::make_unique<CIgesString>(s));
}
int CIgesGeneralNote::GetStringCount() const {
    return static_cast<int>(I(this)->m_strings.size());
}
// Throws at both ends of the range, where the entity lists give null past the end. The string is
// copied into out, so changing it does not affect the note.
void CIgesGeneralNote::GetString(int i, CIgesString& out) const {
    CIgesGeneralNoteImpl* self = I(this);
    if (i < 0 || static_cast<size_t>(i) >= self->m_strings.size()) ThrowInvalidArgument();
    out = self->StringAt(static_cast<size_t>(i));
}

// ---- 214 leader -------------------------------------------------------------------------------------

CIgesLeaderArrowImpl::CIgesLeaderArrowImpl() : CIgesEntityImpl(214) {
    SetPublic(new CIgesLeaderArrow(this));
    // Leader forms in IGES start at 1, so 0 would not be a valid default here.
    SetForm(1);
    m_wDEMask = kDimensionMask;
    m_nEntityUse = 1;
}

// Indexes 2 to 6 are fixed and the points follow as x, y pairs from index 7. With two points, 7
// and 8 are the first, 9 and 10 the second, and 11 reports an own count of 11.
void CIgesLeaderArrowImpl::GetParameter(VARIANT& v) {
    const INT_PTR n = m_points.GetSize();
    switch (m_nIndex) {
    case 0: return CIgesEntityImpl::GetParameter(v);
    case 1: return PutInt(v, static_cast<int>(n));
    case 2: return PutReal(v, m_dHeight);
    case 3: return PutReal(v, m_dWidth);
    case 4: return PutReal(v, m_dDepth);
    case 5: return PutReal(v, m_head.x);
    case 6: return PutReal(v, m_head.y);
    default:
        if (m_nIndex > 2 * n + 6) return SetOwnCount(2 * n + 7);
        const CIgesPair& p = m_points[(m_nIndex - 7) / 2];
        return PutReal(v, (m_nIndex - 7) % 2 == 0 ? p.x : p.y);
    }
}

bool CIgesLeaderArrowImpl::SetParameter(const VARIANT& v) {
    const INT_PTR n = m_points.GetSize();
    switch (m_nIndex) {
    case 0: return CIgesEntityImpl::SetParameter(v);
    case 1: {
        int count;
        if (!TakeInt(v, count)) return false;
        // Five fixed values, then two per segment.
        m_points.RemoveAll();
        // A count of 3 needs 3 * 2 + 5 = 11 more values, indexes 2 to 12. The list was emptied
        // first so that no old coordinates survive under a new count.
        m_points.SetSize(CheckCount(count, 2, 5));
        return true;
    }
    case 2: return TakeReal(v, m_dHeight);
    case 3: return TakeReal(v, m_dWidth);
    case 4: return TakeReal(v, m_dDepth);
    case 5: return TakeReal(v, m_head.x);
    case 6: return TakeReal(v, m_head.y);
    default: {
        if (m_nIndex > 2 * n + 6) {
            SetOwnCount(2 * n + 7);
            return true;
        }
        CIgesPair& p = m_points[(m_nIndex - 7) / 2];
        // Both branches are members of the same point, so the conditional yields a reference and
        // TakeReal writes straight into the list.
        return TakeReal(v, (m_nIndex - 7) % 2 == 0 ? p.x : p.y);
    }
    }
}

CIgesLeaderArrow::CIgesLeaderArrow(CIgesLeaderArrowImpl* impl) : CIgesEntity(impl) {}
void CIgesLeaderArrow::SetArrowHeight(double h) {
    I(this)->m_dHeight = h;
}
double CIgesLeaderArrow::GetArrowHeight() const {
    return I(this)->m_dHeight;
}
void CIgesLeaderArrow::SetArrowWidth(double w) {
    I(this)->m_dWidth = w;
}
double CIgesLeaderArrow::GetArrowWidth() const {
    return I(this)->m_dWidth;
}
void CIgesLeaderArrow::SetDepth(double z) {
    I(this)->m_dDepth = z;
}
double CIgesLeaderArrow::GetDepth() const {
    return I(this)->m_dDepth;
}
void CIgesLeaderArrow::SetHead(const CIgesPair& p) {
    I(this)->m_head = p;
}
CIgesPair CIgesLeaderArrow::GetHead() const {
    return I(this)->m_head;
}
// The number of segments is not stored apart from the points: each call adds one segment, and the
// written count follows from the list size.
void CIgesLeaderArrow::AddSegmentPoint(const CIgesPair& p) {
    I(this)->m_points.Add(p);
}
int CIgesLeaderArrow::GetSegmentCount() const {
    return static_cast<int>(I(this)->m_points.GetSize());
}
// An index outside the list gives a default point and does not throw. The result alone does not
// show that the index was wrong, so check it against GetSegmentCount.
CIgesPair CIgesLeaderArrow::GetSegmentPoint(int i) const {
    const CArray<CIgesPair>& points = I(this)->m_points;
    return i >= 0 && i < points.GetSize() ? points[i] : CIgesPair();
}

// ---- 230 sectioned area -------------------------------------------------------------------------------

CIgesSectionedAreaImpl::CIgesSectionedAreaImpl() : CIgesEntityImpl(230) {
    SetPublic(new CIgesSectionedArea(this));
    SetForm(0);
    m_wDEMask = kNoteMask;
}

CIgesSectionedAreaImpl::~CIgesSectionedAreaImpl() {
    CIgesSectionedAreaImpl::ReleaseReferences();
}

// Leaves the boundary null, so the call from the destructor is harmless after an earlier one.
void CIgesSectionedAreaImpl::ReleaseReferences() {
    Assign(m_pBoundary, nullptr);
    ReleaseAll(m_islands);
    CIgesEntityImpl::ReleaseReferences();
}

bool CIgesSectionedAreaImpl::GetChild(int index, CIgesEntityImpl*& child) {
    // The boundary and islands are logically dependent (2), not physically.
    if (index < 0 || index > m_islands.GetSize()) return CIgesEntityImpl::GetChild(index, child);
    // The boundary takes index 0 and shifts the islands by one, which is why an index equal to the
    // island count is still valid. With two islands, index 2 gives entry 1.
    child = index == 0 ? m_pBoundary : m_islands[index - 1];
    // The dependency flag is set on the child as a side effect of asking for it. An empty boundary
    // still returns true with a null child, so callers must test the pointer as well as the
    // result.
    if (child) child->m_nSubordinate = 2;
    return true;
}

void CIgesSectionedAreaImpl::GetParameter(VARIANT& v) {
    const INT_PTR n = m_islands.GetSize();
    // Index 0 is included, so GetFields deals with it here and no separate base class call is
    // needed.
    if (m_nIndex <= 7)
        return GetFields(v, {FPtr(m_pBoundary), FInt(m_nPattern), FReal(m_point.x), FReal(m_point.y),
                             FReal(m_point.z), FReal(m_dDistance), FReal(m_dAngle)});
    if (m_nIndex == 8) return PutInt(v, static_cast<int>(n));
    // The islands start at index 9, right after their count; with two islands they take indexes 9
    // and 10.
    return GetPointerList(v, m_islands, 9);
}

bool CIgesSectionedAreaImpl::SetParameter(const VARIANT& v) {
    if (m_nIndex <= 7)
        return SetFields(v, {FPtr(m_pBoundary), FInt(m_nPattern), FReal(m_point.x), FReal(m_point.y),
                             FReal(m_point.z), FReal(m_dDistance), FReal(m_dAngle)});
    if (m_nIndex == 8) {
        int count;
        if (!TakeInt(v, count)) return false;
        // Sizes the island list before its pointers arrive at index 9 and later, one parameter for
        // each.
        ResetCounted(m_islands, CheckCount(count, 1));
        return true;
    }
    return SetPointerList(v, m_islands, 9);
}

CIgesSectionedArea::CIgesSectionedArea(CIgesSectionedAreaImpl* impl) : CIgesEntity(impl) {}
// The old boundary is released before the type is tested, so a type other than 100, 104 or 106
// removes it and returns null.
CIgesEntity* CIgesSectionedArea::SetBoundary(int type) {
    CIgesSectionedAreaImpl* self = I(this);
    CIgesEntityImpl::Assign(self->m_pBoundary, nullptr);
    if (type != 100 && type != 104 && type != 106) return nullptr;
    CIgesEntityImpl* e = self->MakeEntity(type);
    CIgesEntityImpl::Assign(self->m_pBoundary, e);
    return PublicOf(e);
}
CIgesEntity* CIgesSectionedArea::GetBoundary() const {
    return PublicOf(I(this)->m_pBoundary);
}
// Islands come from MakeCurve, so the types accepted here are those it makes and not the three
// allowed for the boundary. A failed creation leaves the list as it was.
CIgesEntity* CIgesSectionedArea::AddIsland(int type) {
    CIgesSectionedAreaImpl* self = I(this);
    CIgesEntityImpl* e = self->MakeCurve(type);
    if (!e) return nullptr;
    self->m_islands.Add(e);
    e->AddRef();
    return e->GetEntity();
}
int CIgesSectionedArea::GetIslandCount() const {
    return static_cast<int>(I(this)->m_islands.GetSize());
}
CIgesEntity* CIgesSectionedArea::GetIsland(int i) const {
    return ItemOf<CIgesEntity>(I(this)->m_islands, i);
}
// An index outside the list is ignored without an error. Later islands move down by one, so a loop
// that removes several should run from the end.
void CIgesSectionedArea::RemoveIsland(int i) {
    CArray<CIgesEntityImpl*>& islands = I(this)->m_islands;
    if (i < 0 || i >= islands.GetSize()) return;
    // The pointer is saved because RemoveAt drops the entry without giving up its reference.
    // Releasing after the removal means the list does not hold an entity that may already be gone.
    CIgesEntityImpl* e = islands[i];
    islands.RemoveAt(i);
    CIgesEntityImpl::Release(e);
}
void CIgesSectionedArea::SetPattern(int pattern) {
    I(this)->m_nPattern = pattern;
}
int CIgesSectionedArea::GetPattern() const {
    return I(this)->m_nPattern;
}
void CIgesSectionedArea::SetPoint(const CIgesTriple& p) {
    I(this)->m_point = p;
}
CIgesTriple CIgesSectionedArea::GetPoint() const {
    return I(this)->m_point;
}
void CIgesSectionedArea::SetDistance(double d) {
    I(this)->m_dDistance = d;
}
double CIgesSectionedArea::GetDistance() const {
    return I(this)->m_dDistance;
}
// The angle is stored and handed to the parameter data without the degree conversion that the
// general note applies to its angles.
void CIgesSectionedArea::SetAngle(double a) {
    I(this)->m_dAngle = a;
}
double CIgesSectionedArea::GetAngle() const {
    return I(this)->m_dAngle;
}

} // namespace IgesLib
