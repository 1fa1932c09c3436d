// The public entity: every operation forwards to the implementation.
#include "entityimpl.h"

namespace IgesLib {

namespace {

CIgesEntityImpl* I(const CIgesEntity* e) {
    return CIgesEntityImpl::Of(e);
}

// Null slots are real: resizing a list to a count just read leaves its entries empty until their
// pointers arrive.
CIgesEntity* PublicAt(const CArray<CIgesEntityImpl*>& list, int index) {
    if (index < 0 || index >= list.GetSize() || !list[index]) return nullptr;
    return list[index]->GetEntity();
}

// Answers the first entry in list order whose type and form both match, skipping empty slots.
CIgesEntity* FindIn(const CArray<CIgesEntityImpl*>& list, int type, int form) {
    for (INT_PTR i = 0; i < list.GetSize(); ++i) {
        CIgesEntityImpl* e = list[i];
        if (e && e->m_nType == type && e->m_nForm == form) return e->GetEntity();
    }
    return nullptr;
}

} // namespace

CIgesEntity::CIgesEntity(CIgesEntityImpl* impl) : CIgesObject(impl) {}

int CIgesEntity::GetType() const {
    return I(this)->m_nType;
}
int CIgesEntity::GetForm() const {
    return I(this)->m_nForm;
}
void CIgesEntity::SetForm(int form) {
    I(this)->SetForm(form);
}
int CIgesEntity::GetColor() const {
    return I(this)->m_nColor;
}
void CIgesEntity::SetColor(int color) {
    I(this)->m_nColor = color;
}
CIgesMatrix CIgesEntity::GetMatrix() const {
    return I(this)->m_matrix;
}
void CIgesEntity::SetMatrix(const CIgesMatrix& matrix) {
    I(this)->m_matrix = matrix;
}
// The matrix is tested at each call because SetMatrix stores a new one without touching
// m_bNonFinite.
bool CIgesEntity::HoldsNonFinite() const {
    return I(this)->m_bNonFinite || !I(this)->m_matrix.IsFinite();
}
bool CIgesEntity::ReachesNonFinite() const {
    return I(this)->m_bReachesNonFinite || HoldsNonFinite();
}
// Back pointers are included in m_nRefCount, so they are taken off again, and memberships are
// added. With 3 references, 1 of them a back pointer, and 2 memberships the answer is 3 - 1 + 2 =
// 4. Entries of m_listedBy are not counted.
int CIgesEntity::GetReferrerCount() const {
    const CIgesEntityImpl* e = I(this);
    return e->m_nRefCount - e->m_nBackRefs + static_cast<int>(e->m_memberOf.GetSize());
}
// An entity of type 304 answers its own key here, not the m_nLineFont value that SetLineFont
// stores.
int CIgesEntity::GetLineFont() const {
    return I(this)->GetLineFontKey();
}
void CIgesEntity::SetLineFont(int lineFont) {
    I(this)->m_nLineFont = lineFont;
}
int CIgesEntity::GetLineWeight() const {
    return I(this)->m_nLineWeight;
}
void CIgesEntity::SetLineWeight(int weight) {
    I(this)->m_nLineWeight = weight;
}
int CIgesEntity::GetLevel() const {
    return I(this)->m_nLevel;
}
void CIgesEntity::SetLevel(int level) {
    I(this)->m_nLevel = level;
}
int CIgesEntity::GetView() const {
    return I(this)->m_nView;
}
void CIgesEntity::SetView(int view) {
    I(this)->m_nView = view;
}
void CIgesEntity::SetIndependent() {
    I(this)->m_nSubordinate = 0;
}
// Shows up as 01 in the second pair of digits of the status text in directory field 9.
void CIgesEntity::SetPhysicallyDependent() {
    I(this)->m_nSubordinate = 1;
}
bool CIgesEntity::IsPhysicallyDependent() const {
    return I(this)->IsPhysicallyDependent();
}

// Makes types 212 and 402 only and answers null for others. The new entity joins this entity's
// pool, if there is one, and is held as a back pointer, so this link does not raise its referrer
// count.
CIgesEntity* CIgesEntity::AddAssociativity(int type) {
    if (type != 212 && type != 402) return nullptr;
    CIgesEntityImpl* self = I(this);
    CIgesEntityImpl* e = self->MakeEntity(type);
    if (!e) return nullptr;
    self->AppendBackPointer(e);
    return e->GetEntity();
}

int CIgesEntity::GetAssociativityCount() const {
    return static_cast<int>(I(this)->m_backPointers.GetSize());
}

CIgesEntity* CIgesEntity::GetAssociativity(int index) const {
    return PublicAt(I(this)->m_backPointers, index);
}

// Accepts 312 as well, which AddAssociativity does not create; any other type answers null without
// a search.
CIgesEntity* CIgesEntity::FindAssociativity(int type, int form) const {
    if (type != 212 && type != 312 && type != 402) return nullptr;
    return FindIn(I(this)->m_backPointers, type, form);
}

CIgesEntity* CIgesEntity::AddProperty(int type) {
    if (type != 406) return nullptr;
    CIgesEntityImpl* self = I(this);
    CIgesEntityImpl* e = self->MakeEntity(type);
    if (!e) return nullptr;
    self->m_properties.Add(e);
    // Balances the Release that each property gets when the list is emptied; without it the count
    // would be one short.
    e->AddRef();
    return e->GetEntity();
}

int CIgesEntity::GetPropertyCount() const {
    return static_cast<int>(I(this)->m_properties.GetSize());
}

CIgesEntity* CIgesEntity::GetProperty(int index) const {
    return PublicAt(I(this)->m_properties, index);
}

CIgesEntity* CIgesEntity::FindProperty(int type, int form) const {
    if (type != 322 && type != 406) return nullptr;
    return FindIn(I(this)->m_properties, type, form);
}

} // namespace IgesLib
