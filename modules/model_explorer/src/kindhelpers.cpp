// What the palette's kinds share.
#include "kindhelpers.h"

#include <gxole.h>
#include <windows.h>

#include <typeinfo>

// An integer variant owns no memory, so the result needs no clearing.
VARIANT I4Value(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// Converts instead of checking the type, so the text "12" gives 12. On failure the output is left
// untouched.
bool ToI4(const VARIANT& value, LONG* out) {
    VARIANT number;
    VariantInit(&number);
    if (FAILED(VariantChangeType(&number, &value, 0, VT_I4))) return false;
    *out = number.lVal;
    return true;
}

// Writes only to the property collection, not to the object's name, and does nothing while there
// is no collection.
void ShowNameProperty(CNamedObject* object, LPCSTR name) {
    if (!object->Props()) return;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = gx::BstrFromAnsi(name ? name : "");
    object->Props()->SetValue(NOBJ_PROP_NAME, v);
    VariantClear(&v);
}

void RefuseName(CNamedObject* object) {
    MessageBeep(0xFFFFFFFF);
    // The object's current name is put back before the change is fired, so whoever then reads the
    // property finds that name and not the refused one.
    ShowNameProperty(object, object->GetName());
    object->FireChangeValue(NOBJ_PROP_NAME);
}

// ---- CDrawingKind --------------------------------------------------------------------------------

BOOL CDrawingKind::GetPropValue(UINT id, VARIANT* value) {
    if (!value) return FALSE;
    LONG number = 0;
    // NumberOf decides which ids are numbers of this kind; every other id goes to the base class.
    if (!NumberOf(id, &number)) return CNamedObject::GetPropValue(id, value);
    // Releases what the caller's variant held, such as a string, before it is overwritten. The
    // variant must therefore have been initialized.
    VariantClear(value);
    *value = I4Value(number);
    return TRUE;
}

// The first pair with the id wins, and the output is written only on a match.
bool CDrawingKind::FindNumber(UINT id, std::initializer_list<std::pair<UINT, int>> numbers, LONG* out) {
    for (const auto& [number, value] : numbers) {
        if (number != id) continue;
        *out = value;
        return true;
    }
    return false;
}

void CDrawingKind::AddNumbers(std::initializer_list<UINT> ids) {
    for (UINT id : ids) {
        LONG number = 0;
        // An id NumberOf does not know leaves the 0 in place, so it is still added as a property,
        // with the value 0.
        NumberOf(id, &number);
        VARIANT v = I4Value(number);
        AddProperty(id, v);
    }
}

void CDrawingKind::ShowNumbers(std::initializer_list<UINT> ids) {
    // Refreshes the shown values from the fields and writes straight to the collection, so
    // SetPropValue is not run again for them.
    if (!m_pProps) return;
    for (UINT id : ids) {
        LONG number = 0;
        NumberOf(id, &number);
        VARIANT v = I4Value(number);
        m_pProps->SetValue(id, v);
    }
}

// The handle is the drawing while the id comes from the calling kind. Either output may be null,
// and when the attachment fails neither is written.
BOOL CDrawingKind::AnswerAttachment(DWORD ownId, void** handle, DWORD* id) {
    if (!CheckAttachment()) return FALSE;
    if (handle) *handle = m_drawing;
    if (id) *id = ownId;
    return TRUE;
}

BOOL CDrawingKind::ZoomThenActivate(UINT zoomId) {
    VARIANT zoom;
    VariantInit(&zoom);
    zoom.vt = VT_BOOL;
    // This is 1 and not VARIANT_TRUE, which is -1, so a receiver must test for nonzero and not
    // compare with VARIANT_TRUE.
    zoom.boolVal = 1; // the host's own true, as the palette passes it
    SetPropValue(zoomId, zoom);
    // The result of setting the zoom is not looked at, so the activation runs even when the zoom
    // is refused.
    return CNamedObject::OnActivate();
}

// ---- CShownKind ----------------------------------------------------------------------------------

bool CShownKind::NumberOf(UINT id, LONG* out) const {
    return FindNumber(id, {{NOBJ_PROP_VISIBLE, m_visible}, {NOBJ_PROP_COLOR, m_colour}}, out);
}

BOOL CShownKind::CopyTo(CNamedObject* target, DWORD flags) {
    if (!CNamedObject::CopyTo(target, flags)) return FALSE;
    // The null test must precede typeid, which throws on a null object. Only a target of exactly
    // the same class takes the values; another still answers TRUE, since the base copy has
    // succeeded.
    if (!(flags & NOBJ_COPY_VALUES) || !target || typeid(*target) != typeid(*this)) return TRUE;
    auto* same = static_cast<CShownKind*>(target);
    same->m_visible = m_visible;
    same->m_colour = m_colour;
    CopyValuesTo(same);
    // Comes last so that the target's properties show the values just copied.
    same->ShowProps();
    return TRUE;
}

// ---- CGraphicKind --------------------------------------------------------------------------------

GraphicStruct* CGraphicKind::GetGraphic() {
    // Looks the graphic up anew by id on each call and overwrites the stored pointer, so an erased
    // graphic gives null and not an old address.
    m_graphic = CheckAttachment() ? DrawingGetGraphicFromID(m_drawing, m_graphicId) : nullptr;
    return m_graphic;
}

BOOL CGraphicKind::CheckAttachment() {
    return m_drawing && m_graphicId && DrawingGetGraphicFromID(m_drawing, m_graphicId) != nullptr;
}

BOOL CGraphicKind::IsAttached(DrawingStruct* drawing, GraphicStruct* graphic, int kind) {
    // The low 16 bits hold the kind and 0 matches any: 0x20005 is compared as 5. The drawing and
    // the graphic's id must match too.
    const int k = kind & 0xFFFF;
    return (k == 0 || k == m_nKind) && drawing && drawing == m_drawing && graphic &&
           GraphicGetID(graphic) == m_graphicId;
}

void CGraphicKind::BindGraphic(void* drawing, DWORD id) {
    m_drawing = static_cast<DrawingStruct*>(drawing);
    m_graphicId = static_cast<LONG>(id);
    // This may be null when the id is not found; the base class is attached with the same pair all
    // the same.
    m_graphic = DrawingGetGraphicFromID(m_drawing, m_graphicId);
    CNamedObject::Attach(drawing, id);
}

// ---- CNamedSwitchesSet ---------------------------------------------------------------------------

CNamedSwitchesSet::CNamedSwitchesSet(int kind, LPCSTR name, std::span<const UINT> switchIds)
    : CNamedObject(kind, name), m_switchIds(switchIds), m_switches(switchIds.size(), 1) {
    // The switches must be set to 1 before InitProps reads them into properties. The qualified
    // names state that this class's versions run, as a constructor can't reach a derived override.
    CNamedSwitchesSet::CommonConstruct();
    CNamedSwitchesSet::InitProps();
    CNamedObject::InitNObjects();
}

void CNamedSwitchesSet::CommonConstruct() {
    CNamedObject::CommonConstruct();
    m_switches.assign(m_switchIds.size(), 1);
}

// A switch sits at the same position as its id. Null means the id is no switch, which the property
// methods use to pass it to the base class.
int* CNamedSwitchesSet::SwitchOf(UINT id) {
    for (size_t i = 0; i < m_switchIds.size(); ++i)
        if (m_switchIds[i] == id) return &m_switches[i];
    return nullptr;
}

BOOL CNamedSwitchesSet::OnChangeName(LPCSTR name) {
    return CNamedObject::CheckAttachment() ? CNamedObject::OnChangeName(name) : FALSE;
}

BOOL CNamedSwitchesSet::OnActivate() {
    CNamedObjectsArray* owner = GetOwner();
    if (!owner) return FALSE;
    CObjXDBPropColl* props = GetProps();
    // The collection carries the switch values into the copy, so it is released only afterwards.
    // Without an owner nothing is copied and the activation is refused.
    CopyNObjCollectionTo(owner, props, 1);
    ReleaseProps(props);
    return CNamedObject::OnActivate();
}

BOOL CNamedSwitchesSet::OnDelete() {
    CNamedObject::OnDelete();
    return TRUE;
}

// A set stands for no single object of the drawing, so it succeeds with a null handle and id 0.
BOOL CNamedSwitchesSet::GetAttachment(void** handle, DWORD* id) {
    if (handle) *handle = nullptr;
    if (id) *id = 0;
    return TRUE;
}

void CNamedSwitchesSet::InitProps() {
    CNamedObject::InitProps();
    for (UINT id : SwitchIds()) {
        VARIANT v = I4Value(*SwitchOf(id));
        AddProperty(id, v);
    }
}

BOOL CNamedSwitchesSet::OnSetPropValue(UINT id, const VARIANT& value) {
    int* target = SwitchOf(id);
    if (!target) return CNamedObject::OnSetPropValue(id, value);
    LONG number = 0;
    // A value that can't be read as a number is refused before anything changes, so the old switch
    // stands.
    if (!ToI4(value, &number)) return FALSE;
    *target = number;
    m_nLastPropId = id;
    VARIANT stored = I4Value(number);
    // The converted number is stored, so a switch given as the text "0" is shown as the integer 0.
    // Without a collection only the switch itself is kept.
    if (m_pProps) m_pProps->SetValue(id, stored);
    return TRUE; // the drawing is not touched until the set is activated
}

BOOL CNamedSwitchesSet::GetPropValue(UINT id, VARIANT* value) {
    const int* source = SwitchOf(id);
    if (!source) return CNamedObject::GetPropValue(id, value);
    if (!value) return FALSE;
    VariantClear(value);
    *value = I4Value(*source);
    return TRUE;
}
