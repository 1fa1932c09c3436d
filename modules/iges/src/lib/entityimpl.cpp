/*
 * Carries what entities have in common: counted links to one another, membership in a pool, and
 * the exchange of parameters and directory fields as single values. NextParameter and PutParameter
 * ask the overridable GetParameter and SetParameter about the parameter at m_nIndex. When that
 * index lies past the entity's own parameters, these report their count through SetOwnCount, and
 * the base handles the two trailing lists, back pointers and then properties. An entity arriving
 * by pointer waits in m_pPending until a Take function or a trailing list stores it. Links go
 * through Assign and Release, so an entity without holders is deleted, except while its pool is
 * being swept.
 */
#include "entityimpl.h"

#include "dbimpl.h"
#include "factory.h"
#include "structureimpl.h"

#include <afx.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace IgesLib {

// ---- helpers --------------------------------------------------------------------------------------

void ThrowInvalidArgument() {
    AfxThrowInvalidArgException();
}

// Throws on overflow, so a later comparison with a limit never sees a wrapped value.
INT_PTR CheckedAdd(INT_PTR a, INT_PTR b) {
    INT_PTR r;
    if (__builtin_add_overflow(a, b, &r)) ThrowInvalidArgument();
    return r;
}

INT_PTR CheckedMul(INT_PTR a, INT_PTR b) {
    INT_PTR r;
    if (__builtin_mul_overflow(a, b, &r)) ThrowInvalidArgument();
    return r;
}

// The caller owns the result. A length of zero or less gives an empty BSTR, not null.
BSTR AnsiToBstr(const char* text, int length) {
    if (length <= 0) return SysAllocStringLen(u"", 0);
    // The first call only measures, since the number of UTF-16 units can differ from the number of
    // bytes in a multibyte code page.
    int n = MultiByteToWideChar(CP_ACP, 0, text, length, nullptr, 0);
    BSTR b = SysAllocStringLen(nullptr, static_cast<UINT>(n));
    if (!b) AfxThrowMemoryException();
    MultiByteToWideChar(CP_ACP, 0, text, length, b, n);
    return b;
}

// A null BSTR and an empty one both give an empty string. The length comes from SysStringLen, so
// embedded null characters do not cut the text.
CString BstrToAnsi(BSTR text) {
    int length = text ? static_cast<int>(SysStringLen(text)) : 0;
    if (length == 0) return CString();
    int n = WideCharToMultiByte(CP_ACP, 0, text, length, nullptr, 0, nullptr, nullptr);
    CString out;
    char* buffer = out.GetBufferSetLength(n);
    WideCharToMultiByte(CP_ACP, 0, text, length, buffer, n, nullptr, nullptr);
    out.ReleaseBuffer(n);
    return out;
}

namespace {

bool RealToInt(double d, int& out) {
    // The range test is written as a negation so that NaN fails it too, and it precedes the cast,
    // which is undefined out of range. 3.0 gives 3, while 3.5 is refused and leaves out unchanged.
    if (!(d >= -2147483648.0 && d <= 2147483647.0) || d != std::floor(d)) return false;
    out = static_cast<int>(d);
    return true;
}

// The decimal integer at the start of a text (an optional sign, then digits), 0 when there is none;
// clamped to the range of int.
int LeadingInt(const char* text, size_t length) {
    size_t i = 0;
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    long long v = 0;
    for (; i < length && text[i] >= '0' && text[i] <= '9'; ++i) {
        v = v * 10 + (text[i] - '0');
        // Clamping after each digit keeps v from overflowing on long digit runs. The limit is one
        // above the largest int so that -2147483648 can still be formed; a positive value is cut
        // to 2147483647 below.
        if (v > 2147483648LL) v = 2147483648LL;
    }
    if (negative) v = -v;
    if (v > 2147483647LL) v = 2147483647LL;
    return static_cast<int>(v);
}

} // namespace

// Takes integers, and reals that hold a whole number within the range of int. Any other variant
// type answers false and leaves out unchanged.
bool VariantToInt(const VARIANT& value, int& out) {
    switch (value.vt) {
    case VT_INT:
        out = value.intVal;
        return true;
    case VT_I4:
        out = value.lVal;
        return true;
    case VT_R8:
        return RealToInt(value.dblVal, out);
    case VT_R4:
        return RealToInt(value.fltVal, out);
    default:
        return false;
    }
}

// ---- construction and ownership -------------------------------------------------------------------

CIgesEntityImpl::CIgesEntityImpl(int type, bool createPublic) : m_nType(type) {
    if (createPublic) SetPublic(new CIgesEntity(this));
}

CIgesEntityImpl::~CIgesEntityImpl() {
    m_nForm = 0;
    // The qualified call lets go of just what this base class holds: memberships, back pointers
    // and properties.
    CIgesEntityImpl::ReleaseReferences();
    // Has to run before LeavePool, which clears the m_pPool needed to reach the owner.
    if (m_bInMaps && m_pPool && m_pPool->pOwner) m_pPool->pOwner->ForgetEntity(this);
    // Slots filled by AssignWeak hold no count, so they are set to null here to keep them from
    // dangling.
    for (INT_PTR i = 0; i < m_weakSlots.GetSize(); ++i)
        *m_weakSlots[i] = nullptr;
    LeavePool();
}

void CIgesEntityImpl::ReleaseReferences() {
    // Leave every associativity instance this entity belongs to.
    for (CArray<CIgesAssociativityInstanceImpl*>* list : {&m_memberOf, &m_listedBy}) {
        while (!list->IsEmpty()) {
            CIgesAssociativityInstanceImpl* instance = list->GetAt(list->GetSize() - 1);
            // The entry is removed before the instance is told, so a call back into this list
            // finds it gone and the loop always gets shorter.
            list->RemoveAt(list->GetSize() - 1);
            instance->RemoveEntity(this);
        }
    }
    ResetBackPointers(0);
    ReleaseAll(m_properties);
}

// The entity may be destroyed on return, so callers must not use it afterwards without another
// hold on it.
void CIgesEntityImpl::Release(CIgesEntityImpl* entity) {
    if (!entity) return;
    if (--entity->m_nRefCount < 0) entity->m_nRefCount = 0;
    DeleteIfOrphan(entity);
}

void CIgesEntityImpl::DeleteIfOrphan(CIgesEntityImpl* entity) {
    if (!entity || !entity->IsOrphan()) return;
    // During a sweep the deleting is left to DestroyEntities, which would otherwise meet freed
    // entities in its pool list.
    if (entity->m_pPool && entity->m_pPool->bSweeping) return;
    delete entity;
}

// Puts a new entity into the pool of its maker. One that already has a pool keeps it, and a maker
// without a pool leaves the new one without.
void CIgesEntityImpl::Adopt(CIgesEntityImpl* created) const {
    if (created && m_pPool && !created->m_pPool) created->JoinPool(m_pPool);
}

// Leaves the old pool first, so an entity is linked into one pool at most; a null pool just takes
// it out. The new entity becomes the head of the list.
void CIgesEntityImpl::JoinPool(SEntityPool* pool) {
    LeavePool();
    if (!pool) return;
    m_pPool = pool;
    m_pPoolPrev = nullptr;
    m_pPoolNext = pool->pHead;
    if (pool->pHead) pool->pHead->m_pPoolPrev = this;
    pool->pHead = this;
}

void CIgesEntityImpl::LeavePool() {
    if (!m_pPool) return;
    // Without a predecessor this entity is the head, so the pool itself must be pointed at the
    // next one.
    if (m_pPoolPrev)
        m_pPoolPrev->m_pPoolNext = m_pPoolNext;
    else
        m_pPool->pHead = m_pPoolNext;
    if (m_pPoolNext) m_pPoolNext->m_pPoolPrev = m_pPoolPrev;
    m_pPool = nullptr;
    m_pPoolPrev = m_pPoolNext = nullptr;
}

// The new entity is counted before the old one is released, because the old one may hold its last
// reference. The slot is already updated by then, so a destructor that reaches back sees the new
// value.
void CIgesEntityImpl::Assign(CIgesEntityImpl*& slot, CIgesEntityImpl* entity) {
    if (slot == entity) return;
    if (entity) entity->AddRef();
    CIgesEntityImpl* old = slot;
    slot = entity;
    Release(old);
}

// Stores a pointer without counting it and registers the slot's address with the target. The slot
// must therefore stay at the same address while it is set, and be assigned null before its memory
// goes away.
void CIgesEntityImpl::AssignWeak(CIgesEntityImpl*& slot, CIgesEntityImpl* entity) {
    if (slot == entity) return;
    if (CIgesEntityImpl* old = slot) {
        for (INT_PTR i = 0; i < old->m_weakSlots.GetSize(); ++i) {
            if (old->m_weakSlots[i] == &slot) {
                old->m_weakSlots.RemoveAt(i);
                break;
            }
        }
    }
    slot = entity;
    if (entity) entity->m_weakSlots.Add(&slot);
}

void CIgesEntityImpl::ReleaseAll(CArray<CIgesEntityImpl*>& entries) {
    // Take the entries out first: releasing one may reach back into this entity.
    while (!entries.IsEmpty()) {
        INT_PTR last = entries.GetSize() - 1;
        CIgesEntityImpl* e = entries[last];
        entries.RemoveAt(last);
        Release(e);
    }
}

void CIgesEntityImpl::ResetCounted(CArray<CIgesEntityImpl*>& entries, INT_PTR count) {
    // Checked before anything is released, so a negative count throws with the list still intact.
    if (count < 0) ThrowInvalidArgument();
    ReleaseAll(entries);
    // SetSize zeroes the new elements, so each slot is null until a pointer is assigned to it.
    entries.SetSize(count);
}

void CIgesEntityImpl::AppendBackPointer(CIgesEntityImpl* entity) {
    if (!entity) return;
    m_backPointers.Add(entity);
    entity->AddRef();
    // The reference count keeps the entity alive; this second count lets GetReferrerCount tell
    // back pointers from other references.
    ++entity->m_nBackRefs;
}

void CIgesEntityImpl::ResetBackPointers(INT_PTR count) {
    if (count < 0) ThrowInvalidArgument();
    while (!m_backPointers.IsEmpty()) {
        CIgesEntityImpl* e = m_backPointers[m_backPointers.GetSize() - 1];
        m_backPointers.RemoveAt(m_backPointers.GetSize() - 1);
        // Must come before Release, which may delete the entity.
        if (e && --e->m_nBackRefs < 0) e->m_nBackRefs = 0;
        Release(e);
    }
    m_backPointers.SetSize(count);
}

// Removes the first match and lowers both counts but deletes nothing, unlike ResetBackPointers; an
// entity left without holders is the caller's to deal with.
bool CIgesEntityImpl::DropBackPointer(CIgesEntityImpl* entity) {
    for (INT_PTR i = 0; i < m_backPointers.GetSize(); ++i) {
        if (m_backPointers[i] == entity) {
            m_backPointers.RemoveAt(i);
            if (entity && --entity->m_nRefCount < 0) entity->m_nRefCount = 0;
            if (entity && --entity->m_nBackRefs < 0) entity->m_nBackRefs = 0;
            return true;
        }
    }
    return false;
}

bool CIgesEntityImpl::HasBackPointer(const CIgesEntityImpl* entity) const {
    for (INT_PTR i = 0; i < m_backPointers.GetSize(); ++i)
        if (m_backPointers[i] == entity) return true;
    return false;
}

void CIgesEntityImpl::AddMemberOf(CIgesAssociativityInstanceImpl* instance) {
    m_memberOf.Add(instance);
}

bool CIgesEntityImpl::RemoveMemberOf(CIgesAssociativityInstanceImpl* instance) {
    for (INT_PTR i = 0; i < m_memberOf.GetSize(); ++i) {
        if (m_memberOf[i] == instance) {
            m_memberOf.RemoveAt(i);
            return true;
        }
    }
    return false;
}

// Both lists are left when the entity lets go of its references, but only m_memberOf adds to the
// referrer count.
void CIgesEntityImpl::JoinInstance(CIgesAssociativityInstanceImpl* instance, bool membership) {
    (membership ? m_memberOf : m_listedBy).Add(instance);
}

// Removes one entry per call, looking among the memberships first, so an entity entered twice has
// to leave twice.
bool CIgesEntityImpl::LeaveInstance(CIgesAssociativityInstanceImpl* instance) {
    if (RemoveMemberOf(instance)) return true;
    for (INT_PTR i = 0; i < m_listedBy.GetSize(); ++i) {
        if (m_listedBy[i] == instance) {
            m_listedBy.RemoveAt(i);
            return true;
        }
    }
    return false;
}

// The result carries no reference yet; the caller has to store it with a count, as AddProperty
// does. Null is passed through when the type cannot be created.
CIgesEntityImpl* CIgesEntityImpl::MakeEntity(int type) const {
    CIgesEntityImpl* e = CreateEntityImpl(type);
    Adopt(e);
    return e;
}

CIgesEntityImpl* CIgesEntityImpl::MakeCurve(int type) const {
    CIgesEntityImpl* e = CreateCurveImpl(type);
    Adopt(e);
    return e;
}

CIgesEntityImpl* CIgesEntityImpl::MakeSurface(int type) const {
    CIgesEntityImpl* e = CreateSurfaceImpl(type);
    Adopt(e);
    return e;
}

int CIgesEntityImpl::GetLineFontKey() const {
    // The cast relies on every entity of type 304 being a CIgesLineFontDefinitionImpl.
    if (m_nType == 304) return static_cast<const CIgesLineFontDefinitionImpl*>(this)->m_nKey;
    return m_nLineFont;
}

// ---- virtual operations ---------------------------------------------------------------------------

bool CIgesEntityImpl::GetChild(int, CIgesEntityImpl*& child) {
    // Offers the entity waiting in m_pPending, marked as dependent, and answers false, where
    // YieldChild answers true even for a null child.
    child = m_pPending;
    if (child) child->MarkPhysicallyDependent();
    return false;
}

void CIgesEntityImpl::SetForm(int form) {
    m_nForm = form;
}

void CIgesEntityImpl::Prepare() {}

// Parameter 0 is the type number. Any later index is past this one parameter, so a count of 1 is
// reported and the trailing lists take over.
void CIgesEntityImpl::GetParameter(VARIANT& value) {
    if (m_nIndex == 0)
        PutInt(value, m_nType);
    else
        SetOwnCount(1);
}

bool CIgesEntityImpl::SetParameter(const VARIANT&) {
    if (m_nIndex != 0) SetOwnCount(1);
    return true;
}

bool CIgesEntityImpl::YieldChild(CIgesEntityImpl* entity, CIgesEntityImpl*& child) {
    child = entity;
    if (entity) entity->MarkPhysicallyDependent();
    return true;
}

// ---- the parameter protocol -----------------------------------------------------------------------

void CIgesEntityImpl::NextParameter(VARIANT& value) {
    // Still zero after GetParameter means the entity supplied the value itself; otherwise the
    // index lies past its own parameters.
    m_nOwnCount = 0;
    VariantClear(&value);
    GetParameter(value);
    if (m_nOwnCount == 0) return;

    VariantClear(&value);
    // Position within the trailing lists. With 5 own parameters, 2 back pointers and 1 property,
    // index 5 gives the count 2, indexes 6 and 7 the back pointers, index 8 the count 1, and index
    // 9 the property at 4 - 2 - 2 = 0.
    const INT_PTR i = m_nIndex - m_nOwnCount;
    // The count is taken once at the start of the lists and reused for the indexes after it, so
    // these must be asked for after position 0.
    if (i == 0) CountListedBackPointers();
    const INT_PTR nv = m_nListedBack;
    const INT_PTR np = m_properties.GetSize();
    // With both lists empty not even their counts are given; the value stays VT_EMPTY, as it does
    // past the last property.
    if (nv == 0 && np == 0) return;
    if (i == 0)
        PutInt(value, static_cast<int>(nv));
    else if (i >= 1 && i <= nv)
        PutPointer(value, ListedBackPointer(static_cast<int>(i)));
    else if (i == nv + 1)
        PutInt(value, static_cast<int>(np));
    else if (i >= nv + 2 && i <= nv + 1 + np)
        PutPointer(value, m_properties[i - nv - 2]);
}

// While this entity has no number, every back pointer counts. Once it has one, null targets and
// targets without a number are left out, since PutPointer would give them as 0.
bool CIgesEntityImpl::IsListed(const CIgesEntityImpl* target) const {
    return m_nDENumber == 0 || (target && target->m_nDENumber != 0);
}

void CIgesEntityImpl::CountListedBackPointers() {
    int n = 0;
    for (INT_PTR k = 0; k < m_backPointers.GetSize(); ++k)
        n += IsListed(m_backPointers[k]);
    m_nListedBack = n;
    // Puts the search cursor of ListedBackPointer before the first slot.
    m_nBackOrdinal = 0;
    m_nBackSlot = -1;
}

// The ordinal starts at 1 and must not exceed m_nListedBack, or the search would run off the
// array. If slots 0 and 2 are listed and slot 1 is not, ordinal 2 answers slot 2.
CIgesEntityImpl* CIgesEntityImpl::ListedBackPointer(int ordinal) {
    if (m_nListedBack == m_backPointers.GetSize()) return m_backPointers[ordinal - 1];
    // The entries are asked for in order: the search goes on from the last one found.
    if (ordinal <= m_nBackOrdinal) {
        m_nBackOrdinal = 0;
        m_nBackSlot = -1;
    }
    while (m_nBackOrdinal < ordinal)
        if (IsListed(m_backPointers[++m_nBackSlot])) ++m_nBackOrdinal;
    return m_backPointers[m_nBackSlot];
}

bool CIgesEntityImpl::PutParameter(const VARIANT& value, INT_PTR remaining) {
    m_nOwnCount = 0;
    // The number of parameters still to come, against which CheckFits measures any count; a
    // negative number is treated as none.
    m_nRemaining = remaining < 0 ? 0 : remaining;
    m_bRefused = false;
    bool result = SetParameter(value);
    if (m_nOwnCount == 0) {
        m_pPending = nullptr;
        return result;
    }

    // Here the sizes are those set when the counts were taken, so each count must arrive before
    // its entries.
    const INT_PTR nv = m_backPointers.GetSize();
    const INT_PTR np = m_properties.GetSize();
    const INT_PTR i = m_nIndex - m_nOwnCount;
    CArray<CIgesEntityImpl*>* list = nullptr;
    INT_PTR slot = -1;
    int count = 0;
    if (i == 0 || i == nv + 1) {
        if (!TakeInt(value, count)) {
            result = false;
        } else {
            // The count may not exceed the parameters that remain: a count of 1000 with 10 left
            // throws before the list is resized.
            if (i == 0)
                ResetBackPointers(CheckCount(count, 1));
            else
                ResetCounted(m_properties, CheckCount(count, 1));
            result = true;
        }
    } else if (i >= 1 && i <= nv) {
        list = &m_backPointers;
        slot = i - 1;
    } else if (i >= nv + 2 && i <= nv + 1 + np) {
        list = &m_properties;
        slot = i - nv - 2;
    } else {
        // Parameters past both lists are accepted and ignored.
        result = true;
    }
    if (list) {
        int v;
        // The number only has to be readable as an integer; the entity stored is the one in
        // m_pPending, and without one the slot is left as it was.
        if (!TakeInt(value, v)) {
            result = false;
        } else if (!m_pPending) {
            result = false;
        } else {
            if (list == &m_backPointers) {
                CIgesEntityImpl* old = (*list)[slot];
                // Assign looks after m_nRefCount only, so the back-pointer counts are moved by
                // hand, and before it, because it may delete the old entity. Storing the same
                // entity again lowers and raises its count, leaving it unchanged.
                if (old && --old->m_nBackRefs < 0) old->m_nBackRefs = 0;
                ++m_pPending->m_nBackRefs;
            }
            Assign(list->ElementAt(slot), m_pPending);
            result = true;
        }
    }
    m_pPending = nullptr;
    return result;
}

void CIgesEntityImpl::CheckFits(INT_PTR needed) const {
    if (needed < 0 || needed > m_nRemaining) ThrowInvalidArgument();
}

// Checks that count items of perItem parameters, plus extra ones, still fit: 4 items of 3 with 1
// extra need 13. A negative count or an overflowing product throws as well, so the answer can be
// used as an array size.
INT_PTR CIgesEntityImpl::CheckCount(INT_PTR count, INT_PTR perItem, INT_PTR extra) const {
    if (count < 0) ThrowInvalidArgument();
    CheckFits(CheckedAdd(CheckedMul(count, perItem), extra));
    return count;
}

bool CIgesEntityImpl::TakeInt(const VARIANT& value, int& out) {
    if (VariantToInt(value, out)) return true;
    Refuse();
    return false;
}

// Integers are widened, so a whole number given without a fraction serves as a real. Other types
// are refused and leave out unchanged.
bool CIgesEntityImpl::TakeReal(const VARIANT& value, double& out) {
    switch (value.vt) {
    case VT_R8:
        out = value.dblVal;
        return true;
    case VT_R4:
        out = value.fltVal;
        return true;
    case VT_INT:
        out = value.intVal;
        return true;
    case VT_I4:
        out = value.lVal;
        return true;
    default:
        Refuse();
        return false;
    }
}

bool CIgesEntityImpl::TakeString(const VARIANT& value, CString& out) {
    if (value.vt == VT_BSTR) {
        out = BstrToAnsi(value.bstrVal);
        return true;
    }
    // An empty parameter arrives as the integer 0.
    if ((value.vt == VT_INT && value.intVal == 0) || value.vt == VT_EMPTY) {
        out.Empty();
        return true;
    }
    Refuse();
    return false;
}

// Uses the value only to check that it is an integer. True with a null entity means the parameter
// was readable but no entity was waiting.
bool CIgesEntityImpl::TakePending(const VARIANT& value, CIgesEntityImpl*& entity) {
    int v;
    entity = nullptr;
    if (!TakeInt(value, v)) return false;
    entity = m_pPending;
    return true;
}

// Keeps the slot's old entity when none is waiting, where TakePointerAlways clears it.
bool CIgesEntityImpl::TakePointer(const VARIANT& value, CIgesEntityImpl*& slot) {
    CIgesEntityImpl* e;
    if (!TakePending(value, e) || !e) return false;
    Assign(slot, e);
    return true;
}

// Also answers false when it has cleared the slot, so false does not mean that the slot is
// unchanged.
bool CIgesEntityImpl::TakePointerAlways(const VARIANT& value, CIgesEntityImpl*& slot) {
    CIgesEntityImpl* e;
    if (!TakePending(value, e)) return false;
    Assign(slot, e);
    return e != nullptr;
}

void CIgesEntityImpl::PutInt(VARIANT& value, int v) {
    value.vt = VT_INT;
    value.intVal = v;
}

void CIgesEntityImpl::PutReal(VARIANT& value, double v) {
    value.vt = VT_R8;
    value.dblVal = v;
}

void CIgesEntityImpl::PutPointer(VARIANT& value, const CIgesEntityImpl* entity) {
    PutInt(value, entity ? entity->m_nDENumber : 0);
}

// Overwrites the variant without clearing it, so it must not own anything at this point. The new
// BSTR belongs to the variant.
void CIgesEntityImpl::PutString(VARIANT& value, const CString& text) {
    value.vt = VT_BSTR;
    value.bstrVal = AnsiToBstr(text.GetString(), text.GetLength());
}

// Serves entities whose parameters are a fixed row of fields: field k is parameter k, after the
// type at 0. With 3 fields, index 4 reports 4 own parameters, so the trailing lists start there.
// The kind must match the real type of the target, because the pointer is cast without a check.
void CIgesEntityImpl::GetFields(VARIANT& value, std::initializer_list<SField> fields) {
    const INT_PTR n = static_cast<INT_PTR>(fields.size());
    if (m_nIndex == 0) return CIgesEntityImpl::GetParameter(value);
    if (m_nIndex > n) return SetOwnCount(n + 1);
    const SField& f = fields.begin()[m_nIndex - 1];
    switch (f.kind) {
    case SField::Real:
        PutReal(value, *static_cast<double*>(f.target));
        break;
    case SField::Int:
        PutInt(value, *static_cast<int*>(f.target));
        break;
    case SField::Pointer:
        PutPointer(value, *static_cast<CIgesEntityImpl**>(f.target));
        break;
    }
}

// The list starts at parameter first, and m_nIndex must not be below it. With first 2 and 3
// entries, indexes 2 to 4 give pointers and index 5 reports 5 own parameters.
void CIgesEntityImpl::GetPointerList(VARIANT& value, const CArray<CIgesEntityImpl*>& list, INT_PTR first) {
    const INT_PTR n = list.GetSize();
    if (m_nIndex < first + n) return PutPointer(value, list[m_nIndex - first]);
    SetOwnCount(first + n);
}

// The list must already have its final size, since that size decides where the entity's own
// parameters end.
bool CIgesEntityImpl::SetPointerList(const VARIANT& value, CArray<CIgesEntityImpl*>& list, INT_PTR first) {
    const INT_PTR n = list.GetSize();
    if (m_nIndex < first + n) return TakePointer(value, list.ElementAt(m_nIndex - first));
    SetOwnCount(first + n);
    return true;
}

// Mirrors GetFields, so the same field row can serve both directions. A value of the wrong type,
// or a pointer with no entity waiting, answers false and leaves the field unchanged.
bool CIgesEntityImpl::SetFields(const VARIANT& value, std::initializer_list<SField> fields) {
    const INT_PTR n = static_cast<INT_PTR>(fields.size());
    if (m_nIndex == 0) return CIgesEntityImpl::SetParameter(value);
    if (m_nIndex > n) {
        SetOwnCount(n + 1);
        return true;
    }
    const SField& f = fields.begin()[m_nIndex - 1];
    switch (f.kind) {
    case SField::Real:
        return TakeReal(value, *static_cast<double*>(f.target));
    case SField::Int:
        return TakeInt(value, *static_cast<int*>(f.target));
    case SField::Pointer:
        return TakePointer(value, *static_cast<CIgesEntityImpl**>(f.target));
    }
    return false;
}

// ---- directory entry ------------------------------------------------------------------------------

namespace {

// The member behind each directory field that holds a plain number, null for the others (type,
// status, and the fields the library keeps no value for).
int CIgesEntityImpl::*DEMember(int field) {
    switch (field) {
    case 3:
        return &CIgesEntityImpl::m_nStructure;
    case 4:
        return &CIgesEntityImpl::m_nLineFont;
    case 5:
        return &CIgesEntityImpl::m_nLevel;
    case 6:
        return &CIgesEntityImpl::m_nView;
    case 7:
        return &CIgesEntityImpl::m_nMatrixPointer;
    case 8:
        return &CIgesEntityImpl::m_nLabelDisplay;
    case 12:
        return &CIgesEntityImpl::m_nLineWeight;
    case 13:
        return &CIgesEntityImpl::m_nColorNumber;
    case 15:
        return &CIgesEntityImpl::m_nForm;
    default:
        return nullptr;
    }
}

} // namespace

CIgesEntityImpl::SDEValue CIgesEntityImpl::GetDEValue(int field) const {
    SDEValue v;
    // A field that is not to be written is answered with a default-constructed value.
    if (!WritesDEField(field)) return v;
    v.kind = SDEValue::Number;
    if (field == 1 || field == 11) {
        v.number = m_nType;
    } else if (field == 2 || field == 14 || field == 19) {
        v.number = 0;
    } else if (field == 9) {
        v.kind = SDEValue::Text;
        // Joins four numbers of two digits each: 0, 1, 0 and 1 give 00010001.
        const int n = std::snprintf(v.text, sizeof v.text, "%02d%02d%02d%02d", m_nBlankStatus, m_nSubordinate,
                                    m_nEntityUse, m_nHierarchy);
        v.length = static_cast<size_t>(n);
    } else if (int CIgesEntityImpl::*member = DEMember(field)) {
        v.number = this->*member;
    } else {
        v.kind = SDEValue::Blank;
    }
    return v;
}

// Blank fields, and those not written, leave the variant VT_EMPTY.
void CIgesEntityImpl::GetDEField(int field, VARIANT& value) const {
    VariantClear(&value);
    const SDEValue v = GetDEValue(field);
    if (v.kind == SDEValue::Number) {
        PutInt(value, v.number);
    } else if (v.kind == SDEValue::Text) {
        value.vt = VT_BSTR;
        value.bstrVal = AnsiToBstr(v.text, static_cast<int>(v.length));
    }
}

void CIgesEntityImpl::SetDEField(int field, const char* text) {
    if (!text) return;
    size_t begin = 0, end = std::strlen(text);
    while (begin < end && text[begin] == ' ') ++begin;
    while (end > begin && text[end - 1] == ' ') --end;
    // A field of spaces only keeps the value the entity already has.
    if (begin == end) return;
    const char* t = text + begin;
    const size_t n = end - begin;
    if (field == 9) {
        char status[8];
        size_t used = n < 8 ? n : 8;
        // Short status text is padded with zeros on the left: 101 becomes 00000101, read as 0, 0,
        // 1 and 1. Of longer text the first 8 characters count.
        std::memset(status, '0', 8 - used);
        std::memcpy(status + 8 - used, t, used);
        m_nBlankStatus = LeadingInt(status, 2);
        m_nSubordinate = LeadingInt(status + 2, 2);
        m_nEntityUse = LeadingInt(status + 4, 2);
        m_nHierarchy = LeadingInt(status + 6, 2);
    } else if (field == 15) {
        // Goes through SetForm, not straight to the member, so that an entity type that overrides
        // it sees the change.
        SetForm(LeadingInt(t, n));
    } else if (int CIgesEntityImpl::*member = DEMember(field)) {
        // Fields without a member, such as the type in 1 and 11, never get here and their text is
        // ignored.
        this->*member = LeadingInt(t, n);
    }
}

} // namespace IgesLib
