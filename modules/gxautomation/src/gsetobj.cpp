// The GraphicSet: its members by position or name, their insertion, removal and clearing, the
// calls made on every member, its name, and Delete, which its destruction runs as well.
#include "gsetobj.h"

#include "application.h"
#include "drawing.h"
#include "grfobj.h"
#include "grfsobj.h"

#include <mbstring.h>

namespace gxauto::gset {

// The line and file reported are those of this helper, not of the method that called it.
HRESULT InvalidPointer() {
    return Err_Report_InvalidPointer(SetsSource(), __LINE__, __FILE__);
}
HRESULT Unexpected() {
    return Err_Report_Unexpected(SetsSource(), __LINE__, __FILE__);
}
// A graphic whose selection the drawing is not told of.
constexpr DWORD kNoSelectionNotify = 0x2000;

// Whether an object's Name equals a text, ignoring case; an object without a readable name does not.
template <class Itf>
bool NameMatches(Itf* object, const OLECHAR* text) {
    CComBSTR name;
    if (!object || FAILED(object->get_Name(&name)) || !name.m_str) return false;
    return _wcsicmp(name.m_str, text ? text : u"") == 0;
}

} // namespace gxauto::gset

namespace gset = gxauto::gset;
using gxauto::SetsSource;

// Members may still be held here: Delete returns at once for a set without an owner, so such a set
// lets go of its members only in this call to ClearMembers.
CGraphicSetObject::~CGraphicSetObject() {
    m_beingDestroyed = TRUE;
    ClearMembers();
    SysFreeString(m_name);
    m_name = nullptr;
}

// The flag must be set before Delete runs. It makes Delete treat the owner's entry as uncounted;
// otherwise Delete could release a set whose count has already reached zero.
void CGraphicSetObject::FinalRelease() {
    m_beingDestroyed = TRUE;
    Delete();
    // Delete clears m_owner but not this link, so the set is still listed among the holder's
    // dependents. It has to be taken out, or the holder would keep a pointer to a destroyed
    // object.
    if (CGraphicSetsObject* holder = m_dependentOf) {
        m_dependentOf = nullptr;
        holder->m_dependents.erase(this);
    }
}

// Without an owner the set gets no drawing here and is listed nowhere. With one, it joins the
// owner's m_dependents, which FinalRelease undoes.
HRESULT CGraphicSetObject::Init(CGraphicSetsObject* owner, BSTR name, BOOL temporary) {
    m_temporary = temporary;
    if (name) {
        // The set keeps its own copy, freed in the destructor. Copying by length keeps any
        // embedded null characters. A failed copy returns before the owner is touched, so nothing
        // has to be undone there.
        m_name = SysAllocStringLen(name, SysStringLen(name));
        if (!m_name) return E_OUTOFMEMORY;
    }
    m_application = GetApplicationObject(TRUE);
    m_owner = owner;
    if (owner) {
        m_drawing = owner->m_drawing;
        m_dependentOf = owner;
        owner->m_dependents.insert(this);
    }
    return S_OK;
}

// Turns a script's index into a position in m_members. Numbers count from 0; a text is looked up
// among the members' names. The position is written only on success.
HRESULT CGraphicSetObject::ResolveIndex(VARIANT* index, LONG* position) {
    CComVariant v;
    const HRESULT hr = gxauto::CopyIndex(index, &v);
    if (FAILED(hr)) return hr;
    if (v.vt == VT_I4) {
        // With 3 members, 0 to 2 are accepted, while -1 and 3 are out of bounds.
        if (v.lVal < 0 || v.lVal >= MemberCount()) return Err_Report_ArrayOutOfBounds(SetsSource(), __LINE__, __FILE__);
        *position = v.lVal;
        return S_OK;
    }
    if (v.vt != VT_BSTR) return Err_Report_WrongVariantType(SetsSource(), __LINE__, __FILE__);
    // A linear search from the front, so of several members with the same name the first is found.
    // Members that do not provide IGraphic are passed over.
    for (LONG i = 0; i < MemberCount(); ++i) {
        CComPtr<IGraphic> member;
        if (SUCCEEDED(m_members[i]->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(&member))) &&
            gset::NameMatches(member.p, v.bstrVal)) {
            *position = i;
            return S_OK;
        }
    }
    return Err_Report_NotInCollection(SetsSource(), __LINE__, __FILE__);
}

// Each entry in m_members stands for one owner reference, taken here and given back by
// ClearMembers, Remove or Clear. Nothing checks for duplicates: a graphic appended twice is listed
// and counted twice.
void CGraphicSetObject::Append(IDispatch* graphic) {
    gxauto::OwnerAddRef(graphic);
    m_members.push_back(graphic);
}

void CGraphicSetObject::ClearMembers() {
    std::vector<IDispatch*> members;
    // The list is emptied before the first release, because a release can destroy an object and
    // run further code. Whatever then looks at this set finds it empty and not full of released
    // pointers.
    members.swap(m_members);
    for (IDispatch* member : members)
        gxauto::OwnerRelease(member);
}

STDMETHODIMP CGraphicSetObject::get_Application(IApplication** pVal) {
    if (!pVal) return gset::InvalidPointer();
    *pVal = nullptr;
    if (!m_application) return gset::Unexpected();
    *pVal = m_application;
    m_application->AddRef();
    return S_OK;
}

STDMETHODIMP CGraphicSetObject::get_Count(LONG* pVal) {
    if (!pVal) return gset::InvalidPointer();
    *pVal = MemberCount();
    return S_OK;
}

STDMETHODIMP CGraphicSetObject::get_Drawing(IDrawing** pVal) {
    if (!pVal) return gset::InvalidPointer();
    *pVal = nullptr;
    if (!m_drawing) return gset::Unexpected();
    *pVal = m_drawing;
    m_drawing->AddRef();
    return S_OK;
}

// The parent of a set is its drawing. The reference taken by get_Drawing passes on to the caller,
// and on failure the result is null.
STDMETHODIMP CGraphicSetObject::get_Parent(IDispatch** pVal) {
    if (!pVal) return gset::InvalidPointer();
    IDrawing* drawing = nullptr;
    const HRESULT hr = get_Drawing(&drawing);
    *pVal = drawing;
    return hr;
}

STDMETHODIMP CGraphicSetObject::get_Item(VARIANT* Index, IGraphic** pVal) {
    if (!pVal) return gset::InvalidPointer();
    *pVal = nullptr;
    LONG i = 0;
    const HRESULT hr = ResolveIndex(Index, &i);
    if (FAILED(hr)) return hr;
    // QueryInterface adds the reference that the caller will own; the set keeps its own.
    return m_members[i]->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(pVal));
}

STDMETHODIMP CGraphicSetObject::Remove(VARIANT* Index, IGraphic** pVal) {
    LONG i = 0;
    HRESULT hr = ResolveIndex(Index, &i);
    if (FAILED(hr)) return hr;
    if (!pVal) return E_POINTER;
    // The caller's reference is taken before the set gives up its own, so the member stays alive
    // throughout. If this fails, the set is unchanged.
    hr = m_members[i]->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(pVal));
    if (FAILED(hr)) return hr;
    // Saved because erase shifts the later members down: after removing position 1 of A, B, C,
    // that position holds C.
    IDispatch* member = m_members[i];
    m_members.erase(m_members.begin() + i);
    gxauto::OwnerRelease(member);
    return S_OK;
}

STDMETHODIMP CGraphicSetObject::get__NewEnum(IUnknown** pVal) {
    if (!pVal) return gset::InvalidPointer();
    *pVal = nullptr;
    if (!m_application) return gset::Unexpected();
    // The snapshot takes its own references to the members.
    std::vector<VARIANT> members(m_members.size());
    // These VARIANTs only borrow the pointers. They must not be cleared here, since that would
    // release references belonging to the set.
    for (size_t i = 0; i < members.size(); ++i) {
        members[i].vt = VT_DISPATCH;
        members[i].pdispVal = m_members[i];
    }
    IEnumVARIANT* e = nullptr;
    // The range is given as begin and end, so an empty set yields an empty range.
    const HRESULT hr = gx::atl::VariantSnapshot(members.data(), members.data() + members.size(), &e);
    *pVal = e;
    return hr;
}

STDMETHODIMP CGraphicSetObject::AddGraphic(IGraphic* Graphic, VARIANT*, VARIANT*) {
    if (!Graphic) return gset::InvalidPointer();
    Append(Graphic);
    return S_OK;
}

// Creates a host graphic, wraps it and appends it. Each step runs only if the one before
// succeeded, and a failure after the creation undoes it at the end.
STDMETHODIMP CGraphicSetObject::Add(VARIANT* GraphicType, VARIANT* RegenMethod, VARIANT* Inherit, VARIANT* Style,
                                    VARIANT* Before, VARIANT* After, IGraphic** pVal) {
    if (!pVal) return gset::InvalidPointer();
    *pVal = nullptr;
    GraphicStruct* made = nullptr;
    HRESULT hr = gxauto::CreateGraphicForAdd(m_application, m_drawing, GraphicType, RegenMethod, Inherit, Style,
                                             nullptr, &made, nullptr);
    if (FAILED(hr)) return hr;
    // Taken right after the creation, so that the cleanup below can name the graphic by handle and
    // not by pointer.
    const INT32 handle = HostHandleToI4(made);
    // The graphic stands in no tree: only the set holds it, through its Graphic object.
    IDispatch* object = nullptr;
    hr = GraphicDispatchFromHost(made, &object, TRUE, m_application, nullptr);
    if (SUCCEEDED(hr)) hr = object->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(pVal));
    if (SUCCEEDED(hr)) hr = AddGraphic(*pVal, Before, After);
    if (SUCCEEDED(hr)) return S_OK;
    // The interface reference goes first and the out pointer is reset, so the caller is not left
    // with an object for a graphic that is about to be disposed of.
    if (*pVal) (*pVal)->Release();
    *pVal = nullptr;
    gxauto::DisposeNewGraphic(handle);
    return hr;
}

// Without an argument all members go; with one, only those whose graphics match a filter derived
// from it. In both cases the graphics merely leave the set.
STDMETHODIMP CGraphicSetObject::Clear(VARIANT* CosmeticOnly) {
    if (IsMissing(CosmeticOnly)) {
        ClearMembers();
        return S_OK;
    }
    DWORD value = 0;
    if (!VarGetDword(CosmeticOnly, &value)) return Err_Report_WrongVariantType(SetsSource(), __LINE__, __FILE__);
    // Bit 0x8 takes precedence over 0x4, and other bits are ignored: 12 gives filter 0x8, 4 gives
    // 0x5, and 0 or 3 gives 0x1. Filter 0x5 matches a graphic that has either of its two bits.
    const DWORD filter = (value & 0x8) ? 0x8 : (value & 0x4) ? 0x5 : 0x1;
    // A member matches when its graphic's flag word shares a bit with the filter (1 is the host's
    // "not deleted" bit, so filter 1 takes out every member whose graphic lives); a member whose
    // graphic cannot be read stays.
    std::vector<IDispatch*> kept, taken;
    for (IDispatch* member : m_members) {
        GraphicStruct* g = nullptr;
        const bool match = SUCCEEDED(GraphicFromDispatch(member, &g)) && g && (GraphicRecFlags(g) & filter) != 0;
        (match ? taken : kept).push_back(member);
    }
    // The kept members, still in their old order, are in place before anything is released, for
    // the same reason as in ClearMembers.
    m_members.swap(kept);
    for (IDispatch* member : taken)
        gxauto::OwnerRelease(member);
    return S_OK;
}

STDMETHODIMP CGraphicSetObject::Draw(VARIANT* View) {
    // The count is read again on each pass, so a set that shrinks during a member's Draw is not
    // read past its end. A member that fails does not stop the others, and the result is S_OK
    // regardless.
    for (LONG i = 0; i < MemberCount(); ++i) {
        CComPtr<IGraphic> member;
        if (SUCCEEDED(m_members[i]->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(&member))))
            member->Draw(View);
    }
    return S_OK;
}

// Sets or clears the selection of each readable member. The status returned is that of the last
// member visited, so an earlier failure can be hidden by a later success; an empty set returns
// E_FAIL.
HRESULT CGraphicSetObject::SetSelected(int selected) {
    DrawingStruct* drawing = m_drawing ? m_drawing->HostDrawing() : nullptr;
    HRESULT pending = E_FAIL;
    const LONG count = MemberCount();
    // Two limits: the count from the start keeps members added meanwhile out of the loop, and the
    // current count ends it early if the set has shrunk.
    for (LONG i = 0; i < count && i < MemberCount(); ++i) {
        CComPtr<IGraphic> member;
        LONG handle = 0;
        pending = m_members[i]->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(&member));
        if (SUCCEEDED(pending)) pending = member->get__Handle(&handle);
        auto* g = static_cast<GraphicStruct*>(I4ToHostHandle(handle));
        if (FAILED(pending) || !g) continue;
        GraphicSetSelected(g, selected);
        // The drawing is told only of graphics that belong to it; a member from another drawing is
        // selected without this notice.
        if (drawing && GraphicGetDrawing(g) == drawing && !(GraphicRecFlags(g) & gset::kNoSelectionNotify))
            gxauto::NotifyGraphicSelection(drawing, g);
    }
    // Sent once after the loop, also when some members failed or the set is empty.
    if (m_application) m_application->NotifySelectionChanged(drawing);
    return pending;
}

STDMETHODIMP CGraphicSetObject::Select() {
    return SetSelected(1);
}

STDMETHODIMP CGraphicSetObject::Unselect() {
    return SetSelected(0);
}

STDMETHODIMP CGraphicSetObject::CalcBoundingBox(VARIANT*, BoundingBox** pVal) {
    if (!pVal) return gset::InvalidPointer();
    return Unprovided(pVal);
}

STDMETHODIMP CGraphicSetObject::_FindIndex(LONG g, LONG* pVal) {
    if (!pVal) return gset::InvalidPointer();
    *pVal = 0;
    if (g == 0) return E_INVALIDARG;
    return Unprovided();
}

// A set without a name gives E_FAIL and null. Otherwise the caller receives a copy of its own to
// free.
STDMETHODIMP CGraphicSetObject::get_Name(BSTR* pVal) {
    if (!pVal) return gset::InvalidPointer();
    *pVal = nullptr;
    if (!m_name) return E_FAIL;
    *pVal = SysAllocStringLen(m_name, SysStringLen(m_name));
    return *pVal ? S_OK : E_OUTOFMEMORY;
}

// Takes the set out of its owner's list and releases its members. FinalRelease runs it too, so it
// must work both for a script's call and for a set already being destroyed. Once m_owner is
// cleared, a further call does nothing and returns S_OK.
STDMETHODIMP CGraphicSetObject::Delete() {
    CGraphicSetsObject* owner = m_owner;
    if (!owner) return S_OK;
    auto entry = owner->Find(this);
    if (entry == owner->m_sets.end()) {
        m_owner = nullptr;
        return E_FAIL;
    }
    // A set going away gives its entry no reference to release.
    if (m_beingDestroyed) entry->counted = false;
    // While the owner is itself being destroyed, its list is left alone and the counted reference
    // is not released here; the set only drops its link and its members.
    if (!owner->m_beingDestroyed) {
        // Copied first, because erase makes entry invalid.
        const bool counted = entry->counted;
        owner->m_sets.erase(entry);
        m_owner = nullptr;
        // A kept set that a script deletes is a change of the drawing, as its making was.
        if (!m_beingDestroyed && !m_temporary && owner->m_drawing) owner->m_drawing->put_Saved(VARIANT_FALSE);
        // Must come before the release below, after which this object may no longer exist.
        ClearMembers();
        if (counted) gxauto::OwnerRelease(static_cast<GraphicSet*>(this)); // may destroy the set: nothing after
        return S_OK;
    }
    m_owner = nullptr;
    ClearMembers();
    return S_OK;
}

// Makes a set that stands in no owner's list. The caller holds its only reference, and the members
// are released when the set is destroyed.
HRESULT gxauto::NewUnownedGraphicSet(GraphicSet** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    CComObject<CGraphicSetObject>* set = nullptr;
    if (FAILED(gxauto::NewObject(&set)) || !set) return E_FAIL;
    // A new CComObject starts with a count of 0. This reference keeps it alive during Init and is
    // then the one handed to the caller; after a failed Init, releasing it destroys the set.
    set->AddRef();
    const HRESULT hr = set->Init(nullptr, nullptr, FALSE);
    if (FAILED(hr)) {
        set->Release();
        return hr;
    }
    *out = set;
    return S_OK;
}
