// What the drawing's table collections (blocks, brush and line styles, styles, macros) share: the
// table from the owning Drawing, an entry's Drawing member and a description an object keeps.
#pragma once

#include "gxtempl.h"

namespace gxauto {
// OLE_E_BLANK: the code of the drawing tables' own messages.
const HRESULT kOleBlank = HRESULT(0x80040007u);
// A drawing collection's table from its owner's _Handle (null without a Drawing or a handle).
template <class Fetch>
TableStruct* OwnerTable(IDrawing* owner, Fetch fetch) {
    DrawingStruct* drawing = nullptr;
    GxDrawingOf(owner, &drawing);
    return drawing ? fetch(drawing) : nullptr;
}
// The entry's Drawing member: its Parent asked for IDrawing.
HRESULT ParentDrawing(IDispatch* parent, HRESULT hr, IDrawing** out);

// A description kept by an object only (never stored in the host): it lives as long as the object.
class HeldDescription {
public:
    ~HeldDescription() { SysFreeString(m_text); }
    // A copy of the held text; Unexpected when none is held.
    HRESULT Get(BSTR* out) const {
        if (!out) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
        *out = nullptr;
        if (!m_text) return Err_Report_Unexpected(CLSID_XDrawing, __LINE__, __FILE__);
        *out = SysAllocStringByteLen(reinterpret_cast<const char*>(m_text), SysStringByteLen(m_text));
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    // Keeps a copy (null clears).
    HRESULT Put(BSTR text) {
        BSTR copy = nullptr;
        if (text) {
            copy = SysAllocStringByteLen(reinterpret_cast<const char*>(text), SysStringByteLen(text));
            if (!copy) return E_OUTOFMEMORY;
        }
        SysFreeString(m_text);
        m_text = copy;
        return S_OK;
    }

private:
    BSTR m_text = nullptr;
};
// Sets an optional description through the object's own Description put, when one is given as text.
template <class T>
void PutOptionalDescription(T* object, VARIANT* description) {
    BSTR text = nullptr;
    if (!object || !VarGetBSTR(description, &text)) return;
    if (text) object->put_Description(text);
    SysFreeString(text);
}
} // namespace gxauto
