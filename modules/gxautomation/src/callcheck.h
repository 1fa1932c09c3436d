// The checks every call through IDispatch meets before it reaches a member of the object model: the
// object's target must still be there (a deleted graphic, vertex, layer, block, view or style, a closed
// drawing answer "Object no longer exists." to every member and change nothing), an object given as an
// argument must be of the same drawing and still there, and a value must be one the drawing can hold
// (texts and names within their lengths, no NUL, finite numbers within range, numbers within the
// drawing's fields). The rules come from the member's type information (the declared type of each
// parameter and its name) and from the drawing's limits, not from the members.
#pragma once


#include "editscope.h"
#include "gxmodule.h"

#include <atlcom.h>

namespace gxauto {

// The longest texts a drawing holds: a text, a graphic's name or any other string of a graphic, and
// the name of an entry of one of its tables (layers, blocks, styles, named views ...).
inline constexpr size_t kTextLimit = 499;
inline constexpr size_t kTableNameLimit = 127;
// The largest magnitude of a number a drawing holds: beyond it unit conversions and products of
// coordinates overflow.
inline constexpr double kLargestNumber = 1e100;

} // namespace gxauto

// Whether a drawing is one of the host application's open drawings (grfobj.cpp).
bool IsOpenDrawing(DrawingStruct* drawing);

// What an object of the model says of its target to the call checks. An object of no drawing and with
// nothing that can go keeps the defaults.
class CGxTarget {
public:
    // S_OK while the object's target (its graphic, entry, drawing ...) is there; else ObjectDeleted
    // reported with the object's source.
    virtual HRESULT TargetHeld() { return S_OK; }
    // The host drawing of the object's target; null for an object of no drawing (the Application's
    // own objects, values such as matrices and free vertices).
    virtual DrawingStruct* TargetDrawing() { return nullptr; }
    // Whether the names the object's members take are names of a drawing's table entries.
    virtual bool NamesTableEntries() { return false; }
    // Whether the object is taken as a value where an argument takes it (a point), from any drawing.
    virtual bool GivenAsValue() { return false; }

protected:
    virtual ~CGxTarget() = default;
};

namespace gxauto {

// The checks of one call of member `id` with `flags` of interface `iid` (type information `info`) on
// `self`: S_OK to go on, else the failure as Invoke answers it (DISP_E_EXCEPTION with `excep` filled,
// or the HRESULT itself without one; argErr names the argument refused).
HRESULT CheckCall(CGxTarget* self, REFIID iid, ITypeInfo* info, DISPID id, WORD flags, DISPPARAMS* params,
                  EXCEPINFO* excep, UINT* argErr);

// A graphic answers the interfaces of its layer and styles as its related objects; given where one of
// those is asked for, it is none of them: WrongVariantType reported with `source`, saying what `member`
// takes. S_OK for any other object.
inline HRESULT RefuseGraphicAs(IUnknown* object, const char* member, const char* takes, const GUID& source) {
    IUnknown* graphic = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(&graphic))) || !graphic)
        return S_OK;
    graphic->Release();
    return Said(Err_Report_WrongVariantType(source, __LINE__, __FILE__),
                std::string(member) + " takes " + takes + ", not a graphic.");
}

// The target of an object that lives in a drawing: S_OK while the drawing is open, else ObjectDeleted
// reported with `source`.
inline HRESULT DrawingHeld(DrawingStruct* drawing, const GUID& source) {
    return IsOpenDrawing(drawing) ? S_OK : Err_Report_ObjectDeleted(source, __LINE__, __FILE__);
}

// The target of a table entry object: its table and entry. An entry that went and came back (an undone
// deletion, a redone creation) takes the object back: a table never gives a gone entry's id to another.
template <class Entry>
HRESULT EntryHeld(Entry& entry, const GUID& source) {
    TableStruct* table = entry.Table();
    if (table && !entry.m_id && entry.m_goneId && IsTableEntryExists(table, entry.m_goneId))
        entry.SetObject(reinterpret_cast<void*>(static_cast<intptr_t>(entry.m_goneId)));
    return table && entry.m_id && IsTableEntryExists(table, entry.m_id)
               ? S_OK
               : Err_Report_ObjectDeleted(source, __LINE__, __FILE__);
}
template <class Entry>
DrawingStruct* EntryDrawing(Entry& entry) {
    TableStruct* table = entry.Table();
    return table ? TableDrawing(table) : nullptr;
}

} // namespace gxauto

// IDispatchImpl over ZEMOGX with the call checks in front of every member.
template <class Itf, const IID* piid>
class GxDispatchImpl : public IDispatchImpl<Itf, piid, &LIBID_ZEMOGX, 4, 0>, public CGxTarget {
    using Base = IDispatchImpl<Itf, piid, &LIBID_ZEMOGX, 4, 0>;

public:
    STDMETHODIMP Invoke(DISPID id, REFIID riid, LCID lcid, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* excep, UINT* argErr) override {
        ITypeInfo* info = nullptr;
        HRESULT hr = Base::_tih.GetTI(&info);
        if (FAILED(hr)) return hr;
        hr = gxauto::CheckCall(this, *piid, info, id, flags, params, excep, argErr);
        info->Release();
        if (hr != S_OK) return hr;
        return Base::Invoke(id, riid, lcid, flags, params, result, excep, argErr);
    }
};

// The targets of the table collections and their entries (gxtempl.h): the host table, and the entry in
// it; the drawing that owns the table. An entry's names are the table's.
#define GX_TABLE_COLLECTION_TARGET                                                                           \
    HRESULT TargetHeld() override {                                                                          \
        return TableImpl::m_table ? S_OK : Err_Report_ObjectDeleted(TableImpl::Source(), __LINE__, __FILE__);          \
    }                                                                                                        \
    DrawingStruct* TargetDrawing() override { return gxauto::TableDrawing(TableImpl::m_table); }                        \
    bool NamesTableEntries() override { return true; }
#define GX_TABLE_ENTRY_TARGET                                                                                \
    HRESULT TargetHeld() override { return gxauto::EntryHeld(*this, CLSID_XDrawing); }                       \
    DrawingStruct* TargetDrawing() override { return gxauto::EntryDrawing(*this); }                          \
    bool NamesTableEntries() override { return true; }
