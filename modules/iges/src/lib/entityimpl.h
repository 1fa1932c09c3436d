// The base of every entity implementation: directory-entry fields, reference counting, the
// back-pointer and property lists, and the parameter protocol through which the reader hands an
// entity its parameter data value by value and the writer takes it back.
#pragma once

#include "objectimpl.h"

#include "igeslib/igesentity.h"

#include <afxtempl.h>
#include <oleauto.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace IgesLib {

class CIgesAssociativityInstanceImpl;
class CIgesDBImpl;
class CIgesEntityImpl;

// Every entity that one database made, so that destroying the database destroys each of them once,
// whatever the references between them (cycles included).
struct SEntityPool {
    CIgesEntityImpl* pHead = nullptr;
    // While set, releasing an entity of the pool never deletes it: the pool deletes them all.
    bool bSweeping = false;
    // The database told when an entity of the pool goes, so that its maps never keep one.
    CIgesDBImpl* pOwner = nullptr;
};

// The library's failure for an argument outside its range.
[[noreturn]] void ThrowInvalidArgument();

// Element `index` of an array, or null past its end; a negative index is refused.
template <class T>
T* ElementAt(CArray<T>& a, INT_PTR index) {
    if (index < 0) ThrowInvalidArgument();
    return index < a.GetSize() ? &a[index] : nullptr;
}
template <class T>
T* ElementAt(std::vector<T>& a, INT_PTR index) {
    if (index < 0) ThrowInvalidArgument();
    return static_cast<size_t>(index) < a.size() ? &a[static_cast<size_t>(index)] : nullptr;
}

// Overflow-checked arithmetic for sizes derived from counts read from a file.
INT_PTR CheckedAdd(INT_PTR a, INT_PTR b);
INT_PTR CheckedMul(INT_PTR a, INT_PTR b);

// Text conversions between 8-bit (the ANSI page) and BSTR.
BSTR AnsiToBstr(const char* text, int length);
CString BstrToAnsi(BSTR text);

// The integer a parameter value stands for: VT_INT (or VT_I4), or a real with an integral value in
// range. False for anything else.
bool VariantToInt(const VARIANT& value, int& out);

// Finds the record a position falls in, in a list of records of varying length. Walks go
// forward, so a search starts where the last one ended and a walk through many records stays
// linear. Reset after a change of the spans of records before the last one found.
class CSpanWalk {
public:
    template <class Span>
    bool Find(INT_PTR pos, size_t count, Span span, size_t& record, INT_PTR& offset) {
        if (pos < 0) return false;
        if (pos < m_start || m_record >= count) Reset();
        for (; m_record < count; ++m_record) {
            const INT_PTR length = span(m_record);
            if (pos - m_start < length) {
                record = m_record;
                offset = pos - m_start;
                return true;
            }
            m_start += length;
        }
        return false;
    }
    void Reset() {
        m_record = 0;
        m_start = 0;
    }

private:
    size_t m_record = 0;
    INT_PTR m_start = 0; // where record m_record starts
};

// One own parameter of a fixed layout: where its value lives and how it travels.
struct SField {
    enum EKind : unsigned char { Real, Int, Pointer };
    EKind kind;
    void* target;
};
inline SField FReal(double& d) {
    return {SField::Real, &d};
}
inline SField FInt(int& i) {
    return {SField::Int, &i};
}
class CIgesEntityImpl;
// A counted pointer slot.
inline SField FPtr(CIgesEntityImpl*& p) {
    return {SField::Pointer, &p};
}

class CIgesEntityImpl : public CIgesObjectImpl {
public:
    CIgesEntityImpl(int type, bool createPublic = false);
    ~CIgesEntityImpl() override;

    // ---- virtual operations, in slot order ----
    // Yields the index-th entity this one references; the base yields the pending entity and false.
    virtual bool GetChild(int index, CIgesEntityImpl*& child);
    virtual void SetForm(int form);
    virtual void Prepare();
    virtual void GetParameter(VARIANT& value);
    virtual bool SetParameter(const VARIANT& value);
    // Lets go of every entity this one holds and of every list it is on, without destroying itself.
    // Kinds that hold entities extend it; destructors run it.
    virtual void ReleaseReferences();

    CIgesEntity* GetEntity() const { return static_cast<CIgesEntity*>(GetPublic()); }
    static CIgesEntityImpl* Of(const CIgesEntity* entity) { return ImplAccess::Of<CIgesEntityImpl>(entity); }

    // ---- ownership ----
    void AddRef() { ++m_nRefCount; }
    // One reference less; an entity that nothing owns any more is destroyed. Null does nothing.
    static void Release(CIgesEntityImpl* entity);
    // Destroys the entity when no reference, owner slot or associativity keeps it.
    static void DeleteIfOrphan(CIgesEntityImpl* entity);
    bool IsOrphan() const { return m_nRefCount <= 0 && m_nOwnerSlots <= 0 && m_memberOf.IsEmpty(); }
    // Puts an entity this one has just made into this entity's pool.
    void Adopt(CIgesEntityImpl* created) const;
    void JoinPool(SEntityPool* pool);
    void LeavePool();
    SEntityPool* GetPool() const { return m_pPool; }
    CIgesEntityImpl* NextInPool() const { return m_pPoolNext; }

    // Stores `entity` in a counted slot: releases what the slot held, takes a reference on the new.
    static void Assign(CIgesEntityImpl*& slot, CIgesEntityImpl* entity);
    // Releases every entry of a counted array and empties it.
    static void ReleaseAll(CArray<CIgesEntityImpl*>& entries);
    // Releases the entries and sizes the array to `count` empty slots.
    static void ResetCounted(CArray<CIgesEntityImpl*>& entries, INT_PTR count);

    // Stores `entity` in a slot that does not own it: the entity empties the slot when it goes.
    static void AssignWeak(CIgesEntityImpl*& slot, CIgesEntityImpl* entity);

    // ---- the parameter protocol ----
    void ResetParameters() { m_nIndex = 0; }
    void AdvanceParameter() { ++m_nIndex; }
    INT_PTR GetParameterIndex() const { return m_nIndex; }
    // Writer side: the value at the current index, own parameters first, then the lists; VT_EMPTY
    // ends the data.
    void NextParameter(VARIANT& value);
    // The back pointers the walk lists: while the entity is being written (it has a DE number), those
    // to entities of the same file only; a partial write leaves out the associativities and notes that
    // stay behind. Outside a write, all.
    bool IsListed(const CIgesEntityImpl* target) const;
    void CountListedBackPointers();
    // The listed entry of that ordinal (1 to the count).
    CIgesEntityImpl* ListedBackPointer(int ordinal);
    // Reader side: hands the value at the current index to the kind or the lists. `remaining` is
    // how many parameters of the entity's data follow this one: no count may announce more.
    // False asks for the entity a pointer value addresses (or reports a refused value).
    bool PutParameter(const VARIANT& value, INT_PTR remaining);
    // Whether the last value handed in was of a kind its field cannot take: the entity's data ends.
    bool WasRefused() const { return m_bRefused; }
    void SetPending(CIgesEntityImpl* entity) { m_pPending = entity; }
    CIgesEntityImpl* GetPending() const { return m_pPending; }

    // Directory field `field`: 1 to 9 on the entry's first line, 11 to 19 on its second.
    struct SDEValue {
        enum Kind { Blank, Number, Text } kind = Blank;
        int number = 0;
        // The status field (9): four two-digit numbers.
        char text[64] = {};
        size_t length = 0;
    };
    SDEValue GetDEValue(int field) const;
    void GetDEField(int field, VARIANT& value) const;
    // Takes a field's text as the file holds it (blanks around it); a blank field leaves the value
    // as it is.
    void SetDEField(int field, const char* text);
    // Whether the entity's mask writes directory field `field` (fields other than 2 to 9 and 12 to 19
    // are always written).
    bool WritesDEField(int field) const {
        if (field >= 2 && field <= 9) return m_wDEMask & (1u << (field - 2));
        if (field >= 12 && field <= 19) return m_wDEMask & (1u << (field - 4));
        return true;
    }

    // ---- lists ----
    // Appends an entity to the back-pointer list, taking a reference.
    void AppendBackPointer(CIgesEntityImpl* entity);
    // Removes the first occurrence from the back-pointer list and lets go of its reference without
    // destroying it (the caller is that entity). Whether it was there.
    bool DropBackPointer(CIgesEntityImpl* entity);
    bool HasBackPointer(const CIgesEntityImpl* entity) const;
    // Releases every back-pointer entry and sizes the list to `count` empty slots.
    void ResetBackPointers(INT_PTR count);
    // Whether entities other than back-pointer lists hold this one.
    bool IsReferenced() const { return m_nRefCount - m_nBackRefs > 0; }
    void AddMemberOf(CIgesAssociativityInstanceImpl* instance);
    bool RemoveMemberOf(CIgesAssociativityInstanceImpl* instance);
    // An instance lists this entity as a member (a group records membership; a layer only lists).
    void JoinInstance(CIgesAssociativityInstanceImpl* instance, bool membership);
    // Whether the instance was recorded, either way.
    bool LeaveInstance(CIgesAssociativityInstanceImpl* instance);

    // Makes a new entity through a factory and adopts it into this entity's pool.
    CIgesEntityImpl* MakeEntity(int type) const;
    CIgesEntityImpl* MakeCurve(int type) const;
    CIgesEntityImpl* MakeSurface(int type) const;

    // The line-font value as the public layer answers it (a definition answers its own key).
    int GetLineFontKey() const;

    bool IsPhysicallyDependent() const { return m_nSubordinate == 1; }
    void MarkPhysicallyDependent() { m_nSubordinate = 1; }
    // A member of a group associativity (besides any physical dependence).
    void MarkLogicallyDependent() { m_nSubordinate |= 2; }
    void SetStatus(int blank, int subordinate, int use, int hierarchy) {
        m_nBlankStatus = blank;
        m_nSubordinate = subordinate;
        m_nEntityUse = use;
        m_nHierarchy = hierarchy;
    }

    // ---- fields ----
    // Those the passes over a whole database read for every entity come first, close together.
    int m_nType;
    int m_nForm = 0;
    int m_nDENumber = 0;
    int m_nRefCount = 0;
    // The part of the reference count that back-pointer lists hold: an entity pointed at only
    // through IGES back pointers (an associativity, a note) still stands on its own.
    int m_nBackRefs = 0;
    int m_nSubordinate = 0;
    WORD m_wDEMask = 0xFFFF;
    // Set while the passes place this entity's references, to find cycles.
    bool m_bPlacing = false;
    // Set once the entity is registered in a view or line-font map of its database.
    bool m_bInMaps = false;
    // Set by the reader: a real of the entity's data was not finite; an entity its data references
    // (directly or through others) holds a number that is not finite.
    bool m_bNonFinite = false;
    bool m_bReachesNonFinite = false;
    // Table slots and line-font map entries that own this entity (besides references).
    int m_nOwnerSlots = 0;
    int m_nLineFont = 0;
    int m_nView = 0;
    int m_nMatrixPointer = 0;
    int m_nColor = 0xFFFFFF;
    // 0 is "no colour": the entity keeps its own (white unless set).
    int m_nColorNumber = 0;
    CIgesEntityImpl* m_pPending = nullptr;
    CArray<CIgesAssociativityInstanceImpl*> m_memberOf;
    // Instances of the views-visible form that list this entity without membership, so that the
    // entity can leave them when it goes.
    CArray<CIgesAssociativityInstanceImpl*> m_listedBy;
    CArray<CIgesEntityImpl*> m_backPointers;
    CArray<CIgesEntityImpl*> m_properties;
    INT_PTR m_nIndex = 0;
    INT_PTR m_nOwnCount = 0;
    // The walk's view of the back-pointer list: how many are listed, and the last listed entry found
    // (its ordinal and slot).
    int m_nListedBack = 0;
    int m_nBackOrdinal = 0;
    int m_nBackSlot = -1;
    CIgesMatrix m_matrix;
    int m_nStructure = 0;
    int m_nLevel = 0;
    int m_nLabelDisplay = 0;
    int m_nBlankStatus = 0;
    int m_nEntityUse = 0;
    int m_nHierarchy = 0;
    int m_nLineWeight = 0;

    // Slots of other entities that point at this one without holding it.
    CArray<CIgesEntityImpl**> m_weakSlots;

protected:
    // A kind's own-parameter count, type included, checked against overflow.
    void SetOwnCount(INT_PTR count) { m_nOwnCount = count; }
    // Fails the walk when a count announces `needed` more parameters than the data still holds.
    void CheckFits(INT_PTR needed) const;
    // A count read from the data: negative counts fail, and so do counts whose `perItem` parameters
    // each (plus `extra`) cannot fit in what follows.
    INT_PTR CheckCount(INT_PTR count, INT_PTR perItem, INT_PTR extra = 0) const;

    // Values of the current parameter. Each answers false and marks the value refused when it
    // cannot be taken.
    bool TakeInt(const VARIANT& value, int& out);
    bool TakeReal(const VARIANT& value, double& out);
    bool TakeString(const VARIANT& value, CString& out);
    // A pointer field: false while no entity is pending; else the slot holds the pending entity.
    bool TakePointer(const VARIANT& value, CIgesEntityImpl*& slot);
    // A pointer field that stores the pending entity even when it is null.
    bool TakePointerAlways(const VARIANT& value, CIgesEntityImpl*& slot);
    // Checks a pointer value and answers the pending entity (null when none) without storing it.
    bool TakePending(const VARIANT& value, CIgesEntityImpl*& entity);
    void Refuse() { m_bRefused = true; }

    static void PutInt(VARIANT& value, int v);
    static void PutReal(VARIANT& value, double v);
    static void PutPointer(VARIANT& value, const CIgesEntityImpl* entity);
    static void PutString(VARIANT& value, const CString& text);

    // A layout of fixed fields at indexes 1 to n (own-parameter count n + 1); index 0 goes to the
    // base.
    void GetFields(VARIANT& value, std::initializer_list<SField> fields);
    bool SetFields(const VARIANT& value, std::initializer_list<SField> fields);

    // A list of pointers that closes the own parameters, its first at index `first` (the index is
    // at least `first`): the list's entries, then the own-parameter count.
    void GetPointerList(VARIANT& value, const CArray<CIgesEntityImpl*>& list, INT_PTR first);
    bool SetPointerList(const VARIANT& value, CArray<CIgesEntityImpl*>& list, INT_PTR first);

    // Yields a child: marks it physically dependent; empty positions are yielded as null.
    static bool YieldChild(CIgesEntityImpl* entity, CIgesEntityImpl*& child);

    INT_PTR m_nRemaining = 0;
    bool m_bRefused = false;

private:
    SEntityPool* m_pPool = nullptr;
    CIgesEntityImpl* m_pPoolPrev = nullptr;
    CIgesEntityImpl* m_pPoolNext = nullptr;
};

} // namespace IgesLib
