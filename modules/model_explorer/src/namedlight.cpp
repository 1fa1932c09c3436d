// Named lights over the light graphics of a drawing, light sets of unattached light copies, the
// light record's types and defaults, and the copy-and-replace edit.
#include "namedlight.h"

#include "auxnames.h"
#include "hosthelpers.h"
#include "kindhelpers.h"
#include "notifysinks.h"
#include "resource.h"

#include <gxole.h>
#include <uictrls/narray.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace lightkind {

// Element names of a coordinate array. Readers here go by index, so the order x, y, z must match
// the order of the double[3] vectors.
constexpr const char* kAxes[3] = {"x", "y", "z"};

// Looks the light class up by name on each call. The result is 0 when the application does not
// know the class, and then *base is 0 too, so callers test the method before using the base.
LONG LightMethod(LONG* base) {
    AppStruct* app = AppGetCurrentApp();
    const LONG method = RegenMethodFromName(app, "KVLight");
    if (base) *base = method ? RegenMethodGetBaseID(app, method, 0) : 0;
    return method;
}

// A named array "x", "y", "z" of the texts.
SAFEARRAY* NewVector(const char* x, const char* y, const char* z) {
    SAFEARRAY* array = CreateNArray(3);
    const char* values[3] = {x, y, z};
    for (int i = 0; i < 3; ++i)
        NArrayPutElement(array, i, kAxes[i], values[i]);
    return array;
}

// A missing element reads as 0.0, and atof also gives 0.0 for a text that does not start with a
// number, so a bad entry cannot be told from a real zero.
double Coordinate(SAFEARRAY* array, int i) {
    CString value;
    if (!NArrayGetElement(array, i, nullptr, &value)) return 0.0;
    return std::atof(value);
}

// Coordinates keep every bit through their texts: a light rewritten from them stays where it was.
void PutCoordinates(SAFEARRAY* array, const double values[3]) {
    for (int i = 0; i < 3; ++i) {
        char text[40];
        // Seventeen significant digits are enough for a double to survive the trip to text and
        // back through Coordinate. With "%g", 1234567.891 would come back as 1234570.
        std::snprintf(text, sizeof text, "%.17g", values[i]);
        NArrayPutElement(array, i, kAxes[i], text);
    }
}

// The type list: the names of the listed codes, POINT chosen.
SAFEARRAY* NewTypeList() {
    SAFEARRAY* list = CreateNArray(kLightTypeListSize);
    for (WORD i = 0; i < kLightTypeListSize; ++i) {
        // Emptied first, so the entry still gets a defined text when no name can be loaded.
        char name[64] = "";
        GetLightTypeName(LightTypeFromListIndex(i), name, sizeof name);
        NArrayPutElement(list, i, name, "0");
    }
    // The list is indexed by position, not by type code. POINT has code 1 and also index 1; SKY
    // has code 6 but index 5.
    NRadioArraySetSelection(list, ListIndexFromLightType(LIGHT_TYPE_POINT));
    return list;
}

// Takes a value of type VT_ARRAY|VT_BSTR into the member (copied, or its data copied over).
bool TakeArray(SAFEARRAY*& member, const VARIANT& value) {
    if (value.vt != (VT_ARRAY | VT_BSTR) || !value.parray) return false;
    // Handing in the member itself counts as taken. Without this test the copying below would run
    // with the same array as source and destination.
    if (member == value.parray) return true;
    // Copying the data into the existing array is tried first and keeps the member's pointer. A
    // whole new array is made when there is no member yet or the data copy is refused.
    if (member && NArrayCopyData(value.parray, member)) return true;
    SAFEARRAY* copy = nullptr;
    if (FAILED(SafeArrayCopy(value.parray, &copy))) return false;
    // The old array goes only after the new copy exists, so a failed copy leaves the member as it
    // was.
    if (member) SafeArrayDestroy(member);
    member = copy;
    return true;
}

// The variant holds its own copy of the array, which the receiver has to release with
// VariantClear. With a null array or a failed copy the type stays VT_EMPTY.
VARIANT ArrayValue(SAFEARRAY* array) {
    VARIANT v;
    VariantInit(&v);
    if (array && SUCCEEDED(SafeArrayCopy(array, &v.parray))) v.vt = VT_ARRAY | VT_BSTR;
    return v;
}

// Replaces the target's array by a copy of its own, so two lights do not destroy the same array
// later. With a null source or a failed copy the target keeps what it has.
void CopyArray(SAFEARRAY* from, SAFEARRAY*& to) {
    SAFEARRAY* copy = nullptr;
    if (!from || FAILED(SafeArrayCopy(from, &copy))) return;
    if (to) SafeArrayDestroy(to);
    to = copy;
}

// The graphic the light's graphic hangs under; null for a root.
GraphicStruct* ParentOf(GraphicStruct* graphic) {
    if (!graphic || (GraphicRecFlags(graphic) & GRAPHIC_FLAG_NO_PARENT)) return nullptr;
    return GraphicRecParent(graphic);
}

} // namespace lightkind

// ---- the light record and its types -----------------------------------------------------------------

int GetLightTypeName(WORD code, LPSTR buffer, int size) {
    // Indexed directly by type code, so the order of the entries must follow the LIGHT_TYPE_ codes
    // 0 to 7. A code of 8 or more takes the text for unknown types.
    static constexpr UINT kTextIds[8] = {IDS_LIGHT_AMBIENT,   IDS_LIGHT_POINT, IDS_LIGHT_DIRECTIONAL,
                                         IDS_LIGHT_HEADLIGHT, IDS_LIGHT_SPOT,  IDS_LIGHT_PARALLEL,
                                         IDS_LIGHT_SKY,       IDS_LIGHT_AREA};
    if (!buffer || size <= 0) return 0;
    buffer[0] = 0;
    const UINT id = code < 8 ? kTextIds[code] : IDS_LIGHT_UNKNOWN;
    const int n = LoadStringA(AfxGetResourceHandle(), id, buffer, size);
    return n > 0 ? n : 0;
}

// The list leaves out code 5, so indexes above 4 move up by one: index 4 gives 4 (SPOT) and index
// 5 gives 6 (SKY).
WORD LightTypeFromListIndex(WORD index) {
    return static_cast<WORD>(index > 4 ? index + 1 : index);
}

// The reverse of LightTypeFromListIndex for listed codes: 6 gives 5. Code 5 would give 4, the
// entry of SPOT, so ask LightTypeListed first when the code comes from a graphic.
WORD ListIndexFromLightType(WORD code) {
    return static_cast<WORD>(code > 4 ? code - 1 : code);
}

bool LightTypeListed(WORD code) {
    return code <= LIGHT_TYPE_SPOT || code == LIGHT_TYPE_SKY;
}

// Sets just the type and params 3 to 8. State, colour, position and direction stay as the caller
// left them, which is why CreateAttachment clears the record before and fills those fields after.
void SetLightRecordDefaults(RegenLightRecord* record, WORD type) {
    if (!record) return;
    record->type = type;
    // The array counts from 0 and the parameter names from P1, so params[3] is P4 and params[8] is
    // P9.
    record->params[3] = 100.0;
    record->params[4] = 0.5235987755982988;  // pi/6
    record->params[5] = 0.47123889803846897; // 27 degrees
    record->params[6] = type == LIGHT_TYPE_AMBIENT ? 1.0 : 0.0;
    record->params[7] = type == LIGHT_TYPE_AMBIENT ? 0.0 : 1.0;
    record->params[8] = 0.0;
}

// DoubleVsDouble answers 0 when the values agree within its tolerance. Comparing this way keeps
// rounding noise from counting as an edit in InitFromAttachment and UpdateAttachment.
bool LightValuesEqual(double a, double b) {
    return DoubleVsDouble(&a, &b) == 0;
}

// The record is reset before the host is asked. A caller that ignores a FALSE answer therefore
// works on the defaults of RegenLightRecord and not on its own earlier contents.
BOOL ReadLightRecord(GraphicStruct* light, RegenLightRecord* record) {
    if (!light || !record) return FALSE;
    *record = RegenLightRecord();
    return RegenMethodRequest(AppGetCurrentApp(), light, kRegenRequestLightRecord, record) == 1;
}

// ---- the copy-and-replace edit ------------------------------------------------------------------------

GraphicStruct* ReplaceGraphicByCopy(DrawingStruct* drawing, GraphicStruct* graphic) {
    // A root has no parent to insert a copy under, so it is refused here together with null
    // arguments.
    GraphicStruct* parent = lightkind::ParentOf(graphic);
    if (!drawing || !graphic || !parent) return nullptr;
    GraphicStruct* copy = GraphicCopyEx(graphic, nullptr, nullptr, GRAPHIC_COPY_KEEP_ID);
    // Nothing in the drawing has been touched up to this point, so a failed copy leaves the
    // original in place.
    if (!copy) return nullptr;
    GraphicSetNormal(graphic, 0);
    // Both notices carry these variants. The second one also names the old graphic and the
    // replaced mark, which lets a listener tell a replacement from a plain addition.
    CDbnfGraphicVariant d(drawing), up(parent), old(graphic), now(copy), replaced(NOTIFY_REPLACED_GRAPHIC);
    NotifyEngineNotify(nullptr, __FILE__, __LINE__, NOTIFY_CODE_GRAPHIC_DELETED, 0, 3, &d, &up, &old);
    NotifyEngineNotify(nullptr, __FILE__, __LINE__, NOTIFY_CODE_GRAPHIC_ADDED, 0, 5, &d, &up, &now, &replaced,
                       &old);
    // The original is still the insertion point here, so the copy takes over its place in the
    // parent's order. The caller must go on with the returned copy, as the old pointer now stands
    // for the deleted graphic.
    GraphicInsert(parent, graphic, copy);
    return copy;
}

// ---- CNamedLight --------------------------------------------------------------------------------------

CNamedLight::CNamedLight(LPCSTR name, LONG, int kind) : CGraphicKind(kind ? kind : NOBJ_KIND_LIGHT, name) {
    // CommonConstruct has to come first: it makes the three arrays that InitProps turns into
    // property values.
    CNamedLight::CommonConstruct();
    CNamedLight::InitProps();
}

CNamedLight::~CNamedLight() {
    for (SAFEARRAY* array : {m_position, m_target, m_types})
        if (array) SafeArrayDestroy(array);
}

// Sets the state of a new, unattached light: on, visible, grey, at the origin and pointing along
// +z. The arrays are made only when missing, so a repeated call keeps the existing ones and does
// not leak them.
void CNamedLight::CommonConstruct() {
    CNamedObject::CommonConstruct();
    m_visible = 1;
    m_colour = 0xC0C0C0;
    m_recordOn = 1;
    m_bActive = TRUE;
    if (!m_position) m_position = lightkind::NewVector("0.0", "0.0", "0.0");
    if (!m_target) m_target = lightkind::NewVector("0.0", "0.0", "1.0");
    if (!m_types) m_types = lightkind::NewTypeList();
    m_unlistedType = LIGHT_TYPE_POINT;
    m_drawing = nullptr;
    m_graphic = nullptr;
    m_graphicId = 0;
}

void CNamedLight::InitProps() {
    CNamedObject::InitProps();
    for (const auto& [id, number] : {std::pair<UINT, LONG>{NOBJ_PROP_ON, m_bActive ? 1 : 0},
                                     {NOBJ_PROP_VISIBLE, m_visible},
                                     {NOBJ_PROP_COLOR, m_colour}}) {
        // On, visible and colour are registered as whole numbers; the array properties follow in a
        // second loop because their variants own memory and must be cleared.
        VARIANT v = I4Value(number);
        AddProperty(id, v);
    }
    for (UINT id : {NOBJ_PROP_LIGHT_TYPE, NOBJ_PROP_POSITION, NOBJ_PROP_TARGET}) {
        VARIANT v = lightkind::ArrayValue(id == NOBJ_PROP_LIGHT_TYPE ? m_types
                                          : id == NOBJ_PROP_POSITION ? m_position
                                                                     : m_target);
        AddProperty(id, v);
        VariantClear(&v);
    }
}

// Pushes the current members into the property list. There is nothing to update before the list
// exists, so a call without one does nothing.
void CNamedLight::ShowProps() {
    if (!m_pProps) return;
    for (const auto& [id, number] : {std::pair<UINT, LONG>{NOBJ_PROP_ON, m_bActive ? 1 : 0},
                                     {NOBJ_PROP_VISIBLE, m_visible},
                                     {NOBJ_PROP_COLOR, m_colour}}) {
        VARIANT v = I4Value(number);
        m_pProps->SetValue(id, v);
    }
    // The active state is shown twice: as a number under NOBJ_PROP_ON and here as a real VT_BOOL,
    // whose true value is -1 (VARIANT_TRUE) and not 1.
    VARIANT active;
    VariantInit(&active);
    active.vt = VT_BOOL;
    active.boolVal = m_bActive ? VARIANT_TRUE : VARIANT_FALSE;
    m_pProps->SetValue(NOBJ_PROP_ACTIVE, active);
    for (UINT id : {NOBJ_PROP_LIGHT_TYPE, NOBJ_PROP_POSITION, NOBJ_PROP_TARGET}) {
        VARIANT v = lightkind::ArrayValue(id == NOBJ_PROP_LIGHT_TYPE ? m_types
                                          : id == NOBJ_PROP_POSITION ? m_position
                                                                     : m_target);
        m_pProps->SetValue(id, v);
        VariantClear(&v);
    }
}

// The chosen entry wins. For a PARALLEL light nothing is chosen, the selection is -1, and the
// answer is the 5 that InitFromAttachment put into m_unlistedType.
WORD CNamedLight::GetLightType() const {
    const int chosen = NRadioArrayGetSelection(m_types);
    return chosen >= 0 ? LightTypeFromListIndex(static_cast<WORD>(chosen)) : m_unlistedType;
}

int CNamedLight::GetTypeSelection() const {
    return NRadioArrayGetSelection(m_types);
}

void CNamedLight::GetPosition(double out[3]) const {
    for (int i = 0; i < 3; ++i)
        out[i] = lightkind::Coordinate(m_position, i);
}

void CNamedLight::GetDirection(double out[3]) const {
    for (int i = 0; i < 3; ++i)
        out[i] = lightkind::Coordinate(m_target, i);
}

// The offset counts from the base ID of the light class, so the number handed to the host is base
// + offset. The value must point to data of the width that the given type calls for.
BOOL CNamedLight::WriteLightProperty(GraphicStruct* light, LONG offset, VARTYPE type, const void* value) {
    LONG base = 0;
    if (!light || !lightkind::LightMethod(&base)) return FALSE;
    return GraphicSetPropertyUndo(light, base + offset, type, value) != 0;
}

BOOL CNamedLight::OnSetPropValue(UINT id, const VARIANT& value) {
    GraphicStruct* light = GetGraphic();
    // Read before the edit, because hiding the light further down needs to know whether it was
    // selected at that time.
    const bool selected = light && GraphicGetSelected(light);
    BOOL answer = TRUE;
    switch (id) {
    case NOBJ_PROP_ON:
    case NOBJ_PROP_ACTIVE: {
        VARIANT flag;
        VariantInit(&flag);
        if (FAILED(VariantChangeType(&flag, &value, 0, VT_I2))) return FALSE;
        // Any non-zero number turns the light on. The member is set and shown before OnActivate or
        // OnDeactivate writes the graphic, and the answer of that call becomes the answer of the
        // edit.
        m_bActive = flag.iVal != 0;
        m_nLastPropId = id;
        ShowProps();
        answer = m_bActive ? OnActivate() : OnDeactivate();
        break;
    }
    case NOBJ_PROP_VISIBLE: {
        LONG number = 0;
        if (!ToI4(value, &number)) return FALSE;
        m_visible = number;
        m_nLastPropId = id;
        ShowProps();
        // Brought down to 0 or 1 in a 32-bit integer of its own, since the member may hold any
        // non-zero number.
        const INT32 on = m_visible != 0;
        WriteLightProperty(light, kLightPropVisible, VT_BOOL, &on);
        // A hidden light should not linger in the host's displayed selection, so that is refreshed
        // when the light had been selected.
        if (!m_visible && selected) RefreshHostSelection(0);
        break;
    }
    case NOBJ_PROP_COLOR: {
        LONG number = 0;
        if (!ToI4(value, &number)) return FALSE;
        m_colour = number;
        m_nLastPropId = id;
        ShowProps();
        const UINT32 colour = static_cast<UINT32>(m_colour);
        WriteLightProperty(light, kLightPropColor, VT_UI4, &colour);
        break;
    }
    case NOBJ_PROP_POSITION:
    case NOBJ_PROP_TARGET:
    case NOBJ_PROP_LIGHT_TYPE: {
        // A reference to the pointer itself, because TakeArray may replace the array and not just
        // its contents.
        SAFEARRAY*& member = id == NOBJ_PROP_POSITION ? m_position
                             : id == NOBJ_PROP_TARGET ? m_target
                                                      : m_types;
        if (!lightkind::TakeArray(member, value)) break; // other types are ignored
        m_nLastPropId = id;
        ShowProps();
        if (id == NOBJ_PROP_LIGHT_TYPE) {
            // Only a chosen entry changes the type; a light of a type the list lacks keeps its code.
            if (NRadioArrayGetSelection(m_types) >= 0) {
                const USHORT type = GetLightType();
                // Kept in step with the list, so GetLightType still gives this code if the list
                // later has no chosen entry.
                m_unlistedType = type;
                WriteLightProperty(light, kLightPropType, VT_UI2, &type);
            }
        } else if (light) {
            // The host keeps position and direction as the graphic's vertices: the record is
            // written again, as one step.
            UpdateAttachment();
        }
        break;
    }
    default:
        answer = CNamedObject::OnSetPropValue(id, value);
        break;
    }
    // A rejected edit skips the redraw. An ignored array value leaves the answer TRUE, so the
    // views are refreshed for it as well.
    if (answer) RefreshAllViews();
    return answer;
}

BOOL CNamedLight::GetPropValue(UINT id, VARIANT* value) {
    if (!value) return FALSE;
    switch (id) {
    case NOBJ_PROP_VISIBLE:
    case NOBJ_PROP_COLOR:
    case NOBJ_PROP_ON:
    case NOBJ_PROP_ACTIVE:
        // The old content is released first, so the caller has to pass an initialised variant. The
        // array cases below give out copies that the caller must clear.
        VariantClear(value);
        *value = I4Value(id == NOBJ_PROP_VISIBLE ? m_visible
                         : id == NOBJ_PROP_COLOR ? m_colour
                                                 : (m_bActive ? 1 : 0));
        return TRUE;
    case NOBJ_PROP_POSITION:
    case NOBJ_PROP_TARGET:
    case NOBJ_PROP_LIGHT_TYPE:
        VariantClear(value);
        *value = lightkind::ArrayValue(id == NOBJ_PROP_POSITION ? m_position
                                       : id == NOBJ_PROP_TARGET ? m_target
                                                                : m_types);
        return TRUE;
    default:
        return CNamedObject::GetPropValue(id, value);
    }
}

CNamedLight* CNamedLight::CreateCopy(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD) {
    // The copy makes its own light graphic, never shares this one's.
    return NewCopy<CNamedLight>(name, flags, CheckAttachment() ? m_drawing : drawing, 0);
}

// The target must really be a CNamedLight, as the cast is not checked. The arrays are copied in
// depth, since each light destroys its own in the destructor.
void CNamedLight::CopyValuesTo(CShownKind* target) const {
    auto* light = static_cast<CNamedLight*>(target);
    light->m_bActive = m_bActive;
    light->m_recordOn = m_recordOn;
    light->m_unlistedType = m_unlistedType;
    lightkind::CopyArray(m_position, light->m_position);
    lightkind::CopyArray(m_target, light->m_target);
    lightkind::CopyArray(m_types, light->m_types);
}

// Refuses a light without a graphic. The base class must accept the name before it goes to the
// graphic, where InitFromAttachment reads it back as the light's name.
BOOL CNamedLight::OnChangeName(LPCSTR name) {
    if (!CheckAttachment() || !CNamedObject::OnChangeName(name)) return FALSE;
    SetGraphicAuxName(GetGraphic(), name);
    return TRUE;
}

// The graphic is written before the base class runs. An unattached light has nothing to write and
// still becomes active through the base class.
BOOL CNamedLight::OnActivate() {
    const INT32 on = 1;
    if (GraphicStruct* light = GetGraphic()) WriteLightProperty(light, kLightPropOn, VT_BOOL, &on);
    return CNamedObject::OnActivate();
}

BOOL CNamedLight::OnDeactivate() {
    const INT32 on = 0;
    if (GraphicStruct* light = GetGraphic()) WriteLightProperty(light, kLightPropOn, VT_BOOL, &on);
    return CNamedObject::OnDeactivate();
}

// Answers TRUE whatever DeleteAttachment returns, so a light without a graphic counts as deleted
// too.
BOOL CNamedLight::OnDelete() {
    DeleteAttachment();
    return TRUE;
}

BOOL CNamedLight::Attach(void* drawing, DWORD id) {
    BindGraphic(drawing, id);
    InitFromAttachment(FALSE);
    return TRUE;
}

// Reads the graphic into the object. The comparison with the old members must come before they are
// overwritten, because it decides whether a change is fired.
BOOL CNamedLight::InitFromAttachment(BOOL fire) {
    GraphicStruct* light = GetGraphic();
    if (!light) return FALSE;
    const CString aux = GetGraphicAuxName(light);
    // A graphic without a stored name leaves the object's present name alone.
    if (!aux.IsEmpty()) m_strName = aux;
    RegenLightRecord r;
    ReadLightRecord(light, &r);
    double position[3], direction[3];
    GetPosition(position);
    GetDirection(direction);
    bool changed = (r.visible != 0) != (m_visible != 0) || static_cast<int>(r.colour) != m_colour ||
                   (r.on != 0) != (m_bActive != 0) || r.type != GetLightType();
    for (int i = 0; i < 3; ++i)
        changed = changed || !LightValuesEqual(r.position[i], position[i]) ||
                  !LightValuesEqual(r.direction[i], direction[i]);
    m_visible = r.visible != 0;
    m_colour = static_cast<int>(r.colour);
    m_bActive = r.on != 0;
    // The recorded state follows what was read, so a copy put into a light set carries the state
    // the graphic had.
    m_recordOn = m_bActive;
    lightkind::PutCoordinates(m_position, r.position);
    lightkind::PutCoordinates(m_target, r.direction);
    // A type the list lacks (PARALLEL, AREA) shows no chosen entry and is kept as it is.
    m_unlistedType = r.type;
    NRadioArraySetSelection(m_types, LightTypeListed(r.type) ? ListIndexFromLightType(r.type) : -1);
    ShowNameProperty(this, m_strName);
    ShowProps();
    if (fire && changed) FireChangeValue(0);
    return TRUE;
}

// Writes the members to the graphic as one undo step by replacing it with an edited copy. The undo
// and notify records must stay open around ReplaceGraphicByCopy; their destructors close them on
// each return.
BOOL CNamedLight::UpdateAttachment() {
    if (!CheckAttachment()) return FALSE;
    m_recordOn = m_bActive;
    CUndoRecord undo(AfxGetResourceHandle(), m_drawing, IDS_MODIFY, 0);
    CRenderSceneUpdate scene;
    CDbnfGraphicVariant argument(static_cast<ULONG>(IDS_MODIFY));
    CDbnfDrawingNotifyRecord record(m_drawing, &argument);
    GraphicStruct* light = GetGraphic();
    if (!light) return FALSE;
    RegenLightRecord r;
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    // The record is read back first so that parameters this class does not edit, such as the spot
    // angles, pass unchanged into the copy.
    ReadLightRecord(light, &r);
    double position[3], direction[3];
    GetPosition(position);
    GetDirection(direction);
    const WORD type = GetLightType();
    bool same = (r.on != 0) == (m_recordOn != 0) && (r.visible != 0) == (m_visible != 0) &&
                r.colour == static_cast<UINT32>(m_colour) && r.type == type;
    for (int i = 0; i < 3; ++i)
        same = same && LightValuesEqual(r.position[i], position[i]) &&
               LightValuesEqual(r.direction[i], direction[i]);
    // An edit that changes nothing within the tolerance ends here and spares the drawing a
    // replaced graphic.
    if (same) return TRUE;
    r.on = m_recordOn != 0;
    r.visible = m_visible != 0;
    r.colour = static_cast<UINT32>(m_colour);
    r.type = type;
    for (int i = 0; i < 3; ++i) {
        r.position[i] = position[i];
        r.direction[i] = direction[i];
    }
    GraphicStruct* copy = ReplaceGraphicByCopy(m_drawing, light);
    if (!copy) return FALSE;
    // Just the pointer changes: the copy was made with the ID kept, so m_graphicId still holds.
    m_graphic = copy;
    SetLightGraphicParameters(copy, &r);
    MarkDrawingModified(m_drawing);
    return TRUE;
}

// Builds a new light graphic from the members. The method and the root are looked up before
// anything is allocated, so those failures need no cleaning up.
BOOL CNamedLight::CreateAttachment(void* drawing, DWORD) {
    auto* d = static_cast<DrawingStruct*>(drawing);
    if (!d) return FALSE;
    double position[3], direction[3];
    GetPosition(position);
    GetDirection(direction);
    const WORD type = GetLightType();
    const LONG method = lightkind::LightMethod(nullptr);
    GraphicStruct* root = DrawingGetModelRoot(d);
    if (!method || !root) return FALSE;
    GraphicStruct* light = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_CUSTOM);
    if (!light) return FALSE;
    GraphicSetRegenMethod(light, method);
    if (!GraphicAdd(root, light)) {
        // A graphic that did not get into the root belongs to nobody yet and has to be disposed of
        // here.
        GraphicDispose(&light);
        return FALSE;
    }
    RegenLightRecord r;
    std::memset(static_cast<void*>(&r), 0, sizeof r);
    SetLightRecordDefaults(&r, type);
    r.on = m_recordOn != 0;
    r.visible = m_visible != 0;
    for (int i = 0; i < 3; ++i) {
        r.position[i] = position[i];
        r.direction[i] = direction[i];
    }
    r.colour = static_cast<UINT32>(m_colour);
    SetLightGraphicParameters(light, &r);
    SetGraphicAuxName(light, m_strName);
    m_drawing = d;
    m_graphic = light;
    m_graphicId = GraphicGetID(light);
    // The base version is called on purpose: CNamedLight::Attach would read the graphic back into
    // the members just written.
    CNamedObject::Attach(m_drawing, static_cast<DWORD>(m_graphicId));
    {
        // The order of these objects matters. They are destroyed in reverse, so the notify record,
        // scene update and undo record close while the sink lock is still held.
        CNotifySinkLock lock(m_drawing);
        CUndoRecord undo(AfxGetResourceHandle(), m_drawing, IDS_LIGHT_UNDO, 0);
        CRenderSceneUpdate scene;
        CDbnfGraphicVariant argument(static_cast<ULONG>(IDS_LIGHT_UNDO));
        CDbnfDrawingNotifyRecord record(m_drawing, &argument);
        CDbnfGraphicVariant dv(m_drawing), parent(root), added(light);
        NotifyEngineNotify(nullptr, __FILE__, __LINE__, NOTIFY_CODE_GRAPHIC_ADDED, 0, 3, &dv, &parent,
                           &added);
        GraphicDrawEx2(light, nullptr, GetActiveViewport(), 3, 1, 0);
    }
    return TRUE;
}

// The graphic is reported as deleted inside one undo record. Whether it was selected is noted
// before it is set back to normal, and decides whether the host's selection is refreshed.
BOOL CNamedLight::DeleteAttachment() {
    if (!CheckAttachment()) return FALSE;
    CUndoRecord undo(AfxGetResourceHandle(), m_drawing, IDS_DELETE_LIGHT, 0);
    CRenderSceneUpdate scene;
    CDbnfGraphicVariant argument(static_cast<ULONG>(IDS_DELETE_LIGHT));
    CDbnfDrawingNotifyRecord record(m_drawing, &argument);
    GraphicStruct* light = GetGraphic();
    const bool selected = light && GraphicGetSelected(light);
    GraphicSetNormal(light, 0);
    CDbnfGraphicVariant dv(m_drawing), root(GetGraphicsRoot(m_drawing)), gone(light);
    NotifyEngineNotify(nullptr, __FILE__, __LINE__, NOTIFY_CODE_GRAPHIC_DELETED, 0, 3, &dv, &root, &gone);
    if (selected) RefreshHostSelection(0);
    RefreshAllViews();
    return FALSE;
}

// ---- CNamedLightsSet ----------------------------------------------------------------------------------

// The switches in the order the property list shows them.
constexpr UINT kLightSetSwitches[] = {NOBJ_PROP_SET_ON,         NOBJ_PROP_SET_VISIBLE,  NOBJ_PROP_SET_COLOR,
                                      NOBJ_PROP_SET_LIGHT_TYPE, NOBJ_PROP_SET_POSITION, NOBJ_PROP_SET_TARGET};

// A kind of 0 stands for the light set kind. The switches passed here decide which recorded
// properties the set offers.
CNamedLightsSet::CNamedLightsSet(LPCSTR name, LONG, int kind)
    : CNamedSwitchesSet(kind ? kind : NOBJ_KIND_LIGHTSET, name, kLightSetSwitches) {}

// The copying itself is done by CopySet; this override gives it the concrete type, so the copy is
// a light set again.
CNamedLightsSet* CNamedLightsSet::CreateCopy(LPCSTR name, DWORD flags) {
    return CopySet<CNamedLightsSet>(name, flags);
}
