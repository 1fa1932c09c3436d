// A named view over one entry of a drawing's named-view table.
#include "namedview.h"

#include "auxnames.h"
#include "hosthelpers.h"
#include "kindhelpers.h"
#include "notifysinks.h"
#include "resource.h"

#include <gxole.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <cstdlib>
#include <cstring>

namespace namedview {

// Keeps a named view in two forms, text arrays that the property collection shows and the numeric
// camera record m_cameraParams, and moves values between them and the drawing's table entry.
// Loading runs from the entry through the record to the arrays (InitFromAttachment), storing from
// the arrays through the record to the entry (UpdateAttachment, CreateAttachment). Perspective and
// angle live in the record alone, while an array edit reaches the record when the view is stored.
// Code that changes the record's coordinates must therefore refresh the arrays before it stores,
// or the old texts win.
constexpr UINT kProperties[] = {NOBJ_PROP_PERSPECTIVE, NOBJ_PROP_ANGLE,           NOBJ_PROP_WIREFRAME,
                                NOBJ_PROP_HIDDENLINE,  NOBJ_PROP_DRAFT_RENDERING, NOBJ_PROP_QUALITY_RENDERING,
                                NOBJ_PROP_POSITION,    NOBJ_PROP_TARGET,          NOBJ_PROP_UP_VECTOR,
                                NOBJ_PROP_EXTENTS};
constexpr const char* kAxes[] = {"x", "y", "z"};

bool IsViewProperty(UINT id) {
    for (UINT p : kProperties)
        if (p == id) return true;
    return false;
}

SAFEARRAY* Coordinates(const char* x, const char* y, const char* z) {
    SAFEARRAY* array = CreateNArray(3);
    const char* values[] = {x, y, z};
    for (int i = 0; i < 3; ++i)
        NArrayPutElement(array, i, kAxes[i], values[i]);
    return array;
}

// Numbers as decimal texts that read back exactly.
CString Number(double value) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return CString(text);
}

double ElementNumber(SAFEARRAY* array, int index) {
    CString value;
    NArrayGetElement(array, index, nullptr, &value);
    return std::atof(value);
}

void PutNumbers(SAFEARRAY* array, const double* values, int count, const CString* names) {
    for (int i = 0; i < count; ++i)
        NArrayPutElement(array, i, names[i], Number(values[i]));
}

CString ExtentsName(int index) {
    CString name;
    // The four string resources need consecutive ids from IDS_EXTENTS_LEFT on, in the order x1,
    // y1, x2, y2: index 2 loads IDS_EXTENTS_LEFT + 2, the label of x2.
    name.LoadString(IDS_EXTENTS_LEFT + static_cast<UINT>(index));
    return name;
}

SAFEARRAY* Choices(LONG use) {
    CStringArray names;
    CollectRenderModeNames(names, use);
    SAFEARRAY* list = CreateNArray(static_cast<int>(names.GetSize()));
    for (int i = 0; i < names.GetSize(); ++i)
        NArrayPutElement(list, i, names.GetAt(i), "0");
    NRadioArraySetSelection(list, 0);
    return list;
}

// The pair of the record that a choice list holds.
struct Pair {
    // Pointers to members let one loop serve all four lists: PairOf picks the two fields of
    // SCameraParams for an id, and params.*pair.engine then reaches the field itself, whether to
    // read or to write it.
    int SCameraParams::*engine;
    int SCameraParams::*mode;
};
Pair PairOf(UINT id) {
    switch (id) {
    case NOBJ_PROP_WIREFRAME:
        return {&SCameraParams::wireframeEngine, &SCameraParams::wireframeMode};
    case NOBJ_PROP_HIDDENLINE:
        return {&SCameraParams::hiddenLineEngine, &SCameraParams::hiddenLineMode};
    case NOBJ_PROP_DRAFT_RENDERING:
        return {&SCameraParams::draftEngine, &SCameraParams::draftMode};
    // Of the ids in kChoiceLists only NOBJ_PROP_QUALITY_RENDERING comes here; the id of another
    // property would get this pair too, so pass no others.
    default:
        return {&SCameraParams::qualityEngine, &SCameraParams::qualityMode};
    }
}
constexpr UINT kChoiceLists[] = {NOBJ_PROP_WIREFRAME, NOBJ_PROP_HIDDENLINE, NOBJ_PROP_DRAFT_RENDERING,
                                 NOBJ_PROP_QUALITY_RENDERING};

// The variant owns its own copy of the array, so the caller must clear it. A null array or a
// failed copy leaves the type VT_EMPTY, which can be cleared in the same way.
VARIANT ArrayValue(SAFEARRAY* array) {
    VARIANT v;
    VariantInit(&v);
    if (array && SUCCEEDED(SafeArrayCopy(array, &v.parray))) v.vt = VT_ARRAY | VT_BSTR;
    return v;
}

// The number of elements an array property must have: 3 for coordinates, 4 for the extents, the
// member's own count for a choice list.
int ExpectedCount(UINT id, SAFEARRAY* member) {
    if (id == NOBJ_PROP_EXTENTS) return 4;
    if (id == NOBJ_PROP_POSITION || id == NOBJ_PROP_TARGET || id == NOBJ_PROP_UP_VECTOR) return 3;
    return member ? NArrayGetCount(member) : -1;
}

} // namespace namedview

// A kind of 0 means NOBJ_KIND_VIEW; the LONG argument is not used. CommonConstruct has to run
// before InitProps, which fills the property collection from the arrays and the record that
// CommonConstruct sets up.
CNamedView::CNamedView(LPCSTR name, LONG, int kind) : CDrawingKind(kind ? kind : NOBJ_KIND_VIEW, name) {
    CNamedView::CommonConstruct();
    CNamedView::InitProps();
}

CNamedView::~CNamedView() {
    DestroyArrays();
}

void CNamedView::DestroyArrays() {
    for (SAFEARRAY** slot : {&m_position, &m_target, &m_upVector, &m_extents, &m_wireFrame, &m_hiddenLine,
                             &m_draftRendering, &m_qualityRendering}) {
        if (*slot) SafeArrayDestroy(*slot);
        *slot = nullptr;
    }
}

// Can run again on a used object: the old arrays are freed before new ones are made. It only
// forgets the drawing and the id and does not delete the table entry.
void CNamedView::CommonConstruct() {
    CNamedObject::CommonConstruct();
    m_drawing = nullptr;
    m_viewId = -1;
    m_readOnly = 0;
    m_cameraParams = SCameraParams();
    DestroyArrays();
    m_position = namedview::Coordinates("0.0", "0.0", "10.0");
    m_target = namedview::Coordinates("0.0", "0.0", "0.0");
    m_upVector = namedview::Coordinates("0.0", "10.0", "0.0");
    m_extents = CreateNArray(4);
    for (int i = 0; i < 4; ++i)
        NArrayPutElement(m_extents, i, namedview::ExtentsName(i), "0.0");
    m_wireFrame = namedview::Choices(VIEW_CHOICES_WIREFRAME);
    m_hiddenLine = namedview::Choices(VIEW_CHOICES_HIDDENLINE);
    m_draftRendering = namedview::Choices(VIEW_CHOICES_DRAFT);
    m_qualityRendering = namedview::Choices(VIEW_CHOICES_QUALITY);
    // The fresh record takes its coordinates and render pairs from the arrays just made;
    // perspective and angle keep the defaults of SCameraParams.
    UpdateCameraParamsFromProps(m_cameraParams);
}

SAFEARRAY** CNamedView::ArraySlot(UINT id) {
    switch (id) {
    case NOBJ_PROP_POSITION:
        return &m_position;
    case NOBJ_PROP_TARGET:
        return &m_target;
    case NOBJ_PROP_UP_VECTOR:
        return &m_upVector;
    case NOBJ_PROP_EXTENTS:
        return &m_extents;
    case NOBJ_PROP_WIREFRAME:
        return &m_wireFrame;
    case NOBJ_PROP_HIDDENLINE:
        return &m_hiddenLine;
    case NOBJ_PROP_DRAFT_RENDERING:
        return &m_draftRendering;
    case NOBJ_PROP_QUALITY_RENDERING:
        return &m_qualityRendering;
    default:
        return nullptr;
    }
}

SAFEARRAY* CNamedView::GetArray(UINT id) const {
    SAFEARRAY** slot = const_cast<CNamedView*>(this)->ArraySlot(id);
    return slot ? *slot : nullptr;
}

VARIANT CNamedView::ValueOf(UINT id) const {
    if (id == NOBJ_PROP_PERSPECTIVE) return I4Value(m_cameraParams.perspective);
    VARIANT v;
    VariantInit(&v);
    if (id == NOBJ_PROP_ANGLE) {
        v.vt = VT_R8;
        v.dblVal = m_cameraParams.angle;
        return v;
    }
    if (SAFEARRAY* array = GetArray(id)) return namedview::ArrayValue(array);
    return v;
}

void CNamedView::ClearProps() {
    if (m_pProps) {
        m_pProps->Detach();
        m_pProps->InternalRelease();
    }
    m_pProps = CObjXDBPropColl::Create(this);
}

void CNamedView::InitProps() {
    ClearProps();
    CNamedObject::InitProps();
    for (UINT id : namedview::kProperties) {
        VARIANT v = ValueOf(id);
        AddProperty(id, v);
        VariantClear(&v);
    }
}

void CNamedView::ShowProps() {
    if (!m_pProps) return;
    for (UINT id : namedview::kProperties)
        if (m_pProps->Find(id)) {
            VARIANT v = ValueOf(id);
            m_pProps->SetValue(id, v);
            VariantClear(&v);
        }
}

// Answers from the arrays and the record, not from the collection. The caller's variant must be
// initialised, because its old content is cleared before the new value is stored.
BOOL CNamedView::GetPropValue(UINT id, VARIANT* value) {
    if (!value) return FALSE;
    if (!namedview::IsViewProperty(id)) return CNamedObject::GetPropValue(id, value);
    VariantClear(value);
    *value = ValueOf(id);
    return TRUE;
}

BOOL CNamedView::OnSetPropValue(UINT id, const VARIANT& value) {
    BOOL handled = TRUE;
    switch (id) {
    case NOBJ_PROP_PERSPECTIVE: {
        LONG flag = 0;
        if (!ToI4(value, &flag)) return FALSE;
        m_cameraParams.perspective = flag;
        break;
    }
    case NOBJ_PROP_ANGLE: {
        VARIANT number;
        VariantInit(&number);
        if (FAILED(VariantChangeType(&number, &value, 0, VT_R8))) return FALSE;
        m_cameraParams.angle = number.dblVal;
        break;
    }
    default:
        if (SAFEARRAY** slot = ArraySlot(id)) {
            // Only a named-value array of the member's shape is taken; another form is ignored.
            const bool named = value.vt == (VT_ARRAY | VT_BSTR) && NArrayGetCount(value.parray) >= 0;
            // Three elements for the extents, which need four, change nothing, for example. The
            // expected count is negative only when the member of a choice list is missing, and
            // then any length passes.
            const int expected = namedview::ExpectedCount(id, *slot);
            if (named && (expected < 0 || NArrayGetCount(value.parray) == expected)) {
                if (!*slot) {
                    SAFEARRAY* copy = nullptr;
                    if (SUCCEEDED(SafeArrayCopy(value.parray, &copy))) *slot = copy;
                } else if (*slot != value.parray) {
                    // GetArray lends out the member itself, so a caller may pass back the array it
                    // edited in place; there is then nothing to copy.
                    NArrayCopyData(value.parray, *slot);
                }
            }
        } else {
            handled = CNamedObject::OnSetPropValue(id, value);
        }
        break;
    }
    // These steps also run when an array was ignored for its shape: the collection is then set to
    // the value the view really has.
    if (namedview::IsViewProperty(id)) {
        m_nLastPropId = id;
        if (m_pProps) {
            VARIANT shown = ValueOf(id);
            m_pProps->SetValue(id, shown);
            VariantClear(&shown);
        }
        // A view that was edited no longer counts as the one on show. Active is not one of the ten
        // ids, so setting it does not enter this block again.
        VARIANT inactive;
        VariantInit(&inactive);
        inactive.vt = VT_BOOL;
        inactive.boolVal = VARIANT_FALSE;
        SetPropValue(NOBJ_PROP_ACTIVE, inactive);
    }
    // Storing comes last because UpdateAttachment reads the arrays into the record, which is the
    // way an array edit reaches both the record and the entry. Its FALSE for a view without an
    // entry does not make the property fail.
    if (handled) UpdateAttachment(&value, id);
    return handled;
}

CNamedView* CNamedView::CreateCopy(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD id) {
    auto* copy = new CNamedView(CopyName(this, name), 0, m_nKind);
    CopyTo(copy, flags | NOBJ_COPY_NOATTACH); // the attachment is made in the host, by AttachCopy
    AttachCopy(copy, flags, drawing, id);
    return copy;
}

CNamedView* CNamedView::CreateNew(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD id) {
    // The entry must wait until the camera has been read, so attaching is suppressed in CreateCopy
    // and done at the end with the caller's own flags.
    CNamedView* copy = CreateCopy(name, flags | NOBJ_COPY_NOATTACH, drawing, id);
    ViewportStruct* active = GetActiveViewport();
    if (CameraStruct* camera = active ? ViewportGetCamera(active) : nullptr) {
        copy->m_cameraParams.ReadFromCamera(camera, active);
        // Without this step the camera just read would be lost, since CreateAttachment fills the
        // record from the arrays again. With no active viewport the copied values stay.
        copy->UpdatePropsFromCameraParams(copy->m_cameraParams);
        copy->FireChangeValue(0);
    }
    AttachCopy(copy, flags, drawing, id);
    return copy;
}

void CNamedView::AttachCopy(CNamedView* copy, DWORD flags, DrawingStruct* drawing, DWORD id) {
    if (flags & NOBJ_COPY_NOATTACH) return;
    if (m_drawing) {
        drawing = m_drawing;
        id = static_cast<DWORD>(m_viewId);
    }
    copy->CreateAttachment(drawing, id);
}

BOOL CNamedView::CopyTo(CNamedObject* target, DWORD flags) {
    if (!CNamedObject::CopyTo(target, flags)) return FALSE;
    auto* view = dynamic_cast<CNamedView*>(target);
    if (view && (flags & NOBJ_COPY_VALUES)) {
        for (UINT id : namedview::kProperties)
            if (SAFEARRAY** to = view->ArraySlot(id)) {
                SAFEARRAY* copy = nullptr;
                // The copy is made before the target's array is freed, so when it fails, or there
                // is no source, the target keeps what it had.
                if (!GetArray(id) || FAILED(SafeArrayCopy(GetArray(id), &copy))) continue;
                if (*to) SafeArrayDestroy(*to);
                *to = copy;
            }
        // The whole record goes over, which brings perspective and angle along. Drawing, id and
        // the read-only mark are not copied here.
        view->m_cameraParams = m_cameraParams;
        view->ShowProps();
    }
    return TRUE;
}

BOOL CNamedView::OnChangeName(LPCSTR name) {
    if (!CheckAttachment()) return FALSE;
    // The protected view keeps its name; a name of 256 characters or more, or one another view of
    // the drawing has, is refused.
    HostPosition pos = 0;
    // An entry found under the name that is this view's own does not block it, so the view can be
    // given the name it already has.
    const TableEntry holder = name ? TableEntryGetIDFirst(ViewGetHandle(m_drawing), &pos, name) : 0;
    if (!m_readOnly && name && std::strlen(name) < 256 && (!holder || holder == m_viewId))
        return CNamedObject::OnChangeName(name);
    RefuseName(this);
    return FALSE;
}

BOOL CNamedView::OnActivate() {
    if (!CheckAttachment()) return FALSE;
    if (HWND main = GetHostMainWindow()) {
        // The host's command record: the first two fields are not used.
        INT32 request[5] = {0, 0, HOST_REQUEST_NAMED_VIEW, 2, static_cast<INT32>(m_viewId)};
        // SendMessageA returns only after the window has handled the message, so the record can
        // live on the stack; with a posted message it could be gone before it was read.
        SendMessageA(main, WM_COMMAND, HOST_CMD_REQUEST, reinterpret_cast<LPARAM>(request));
    }
    const BOOL result = CNamedObject::OnActivate();
    // The view the host now shows is the active one, however it was activated (the Activate command
    // calls this directly; setting the Active property marks it through the framework as well).
    if (result && !IsActive()) {
        SetActiveFlag(TRUE);
        FireChangeValue(NOBJ_PROP_ACTIVE);
    }
    return result;
}

BOOL CNamedView::ShownIn(ViewportStruct* viewport) {
    CameraStruct* shown = viewport ? ViewportGetCamera(viewport) : nullptr;
    if (!shown || !CheckAttachment()) return FALSE;
    ViewportStruct* copy = NamedViewGetCopyOfViewport(m_drawing, m_viewId);
    SCameraParams mine, theirs;
    const bool read =
        copy && mine.ReadFromCamera(ViewportGetCamera(copy), copy) && theirs.ReadFromCamera(shown, viewport);
    ViewportDispose(&copy);
    if (!read) return FALSE;
    const double a[] = {mine.positionX, mine.positionY, mine.positionZ, mine.targetX, mine.targetY,
                        mine.targetZ,   mine.upX,       mine.upY,       mine.upZ,     mine.x1,
                        mine.y1,        mine.x2,        mine.y2};
    const double b[] = {theirs.positionX, theirs.positionY, theirs.positionZ, theirs.targetX, theirs.targetY,
                        theirs.targetZ,   theirs.upX,       theirs.upY,       theirs.upZ,     theirs.x1,
                        theirs.y1,        theirs.x2,        theirs.y2};
    // The tolerance grows with the values but never drops below 1e-9: 1000 and 1000.0000005 differ
    // by 5e-7, within 1e-6, and count as equal, while 0 and 5e-7 do not.
    for (size_t i = 0; i < std::size(a); ++i)
        if (std::fabs(a[i] - b[i]) > 1e-9 * std::max({1.0, std::fabs(a[i]), std::fabs(b[i])})) return FALSE;
    return TRUE;
}

BOOL CNamedView::OnDelete() {
    if (m_readOnly) return FALSE; // the protected view stays
    // The result is ignored, because DeleteAttachment answers FALSE even after it has deleted the
    // entry.
    DeleteAttachment();
    return TRUE;
}

// Drawing and id are stored first, since InitFromAttachment checks and reads the entry through
// them. The answer is TRUE even when nothing could be loaded.
BOOL CNamedView::Attach(void* drawing, DWORD id) {
    m_drawing = static_cast<DrawingStruct*>(drawing);
    m_viewId = static_cast<TableEntry>(id);
    CNamedObject::Attach(drawing, id); // the collection finds it by its attachment
    InitFromAttachment(FALSE);
    return TRUE;
}

BOOL CNamedView::IsAttached(DrawingStruct* drawing, DWORD id, int kind) {
    // Only the low 16 bits name a kind, and 0 stands for any: 0x10005 matches a view of kind 5.
    const int k = kind & 0xFFFF;
    return (k == 0 || k == m_nKind) && drawing == m_drawing && static_cast<TableEntry>(id) == m_viewId;
}

// Looks the id up anew on each call, because the entry can go while the object still holds its id,
// as after DeleteAttachment.
BOOL CNamedView::CheckAttachment() {
    if (!m_drawing || m_viewId == 0) return FALSE;
    TableStruct* views = DrawingGetTableEx(m_drawing, DRAWING_TABLE_VIEWS);
    if (!views) return TRUE;
    return IsTableEntryExists(views, m_viewId) && TableEntryGetData(views, m_viewId);
}

BOOL CNamedView::InitFromAttachment(BOOL notify) {
    if (!CheckAttachment()) return FALSE;
    char name[260] = "";
    TableEntryGetName(ViewGetHandle(m_drawing), m_viewId, name, sizeof name);
    m_strName = name;
    ShowNameProperty(this, name);
    ViewportStruct* copy = NamedViewGetCopyOfViewport(m_drawing, m_viewId);
    if (CameraStruct* camera = copy ? ViewportGetCamera(copy) : nullptr) {
        m_cameraParams.ReadFromCamera(camera, copy);
        UpdatePropsFromCameraParams(m_cameraParams);
    }
    if (notify) FireChangeValue(0);
    ViewportDispose(&copy);
    return TRUE;
}

BOOL CNamedView::UpdateAttachment(const VARIANT*, UINT) {
    if (!CheckAttachment()) return FALSE;
    TableStruct* views = ViewGetHandle(m_drawing);
    char name[260] = "";
    // The name goes first because a rename can change m_viewId, and the viewport calls below need
    // the id that is valid afterwards.
    TableEntryGetName(views, m_viewId, name, sizeof name);
    if (m_strName != name) {
        // A table may give a renamed entry a new id: the view follows it.
        const TableEntry renamed = TableEntrySetName(views, m_viewId, m_strName);
        if (renamed && renamed != m_viewId) {
            m_viewId = renamed;
            CNamedObject::Attach(m_drawing, static_cast<DWORD>(m_viewId));
        }
    }
    ViewportStruct* copy = NamedViewGetCopyOfViewport(m_drawing, m_viewId);
    if (CameraStruct* camera = copy ? ViewportGetCamera(copy) : nullptr) {
        UpdateCameraParamsFromProps(m_cameraParams);
        // The changes are made on a copy of the entry's viewport, so they reach the drawing only
        // when NamedViewSetViewport puts the copy back.
        m_cameraParams.ApplyToCamera(camera, copy);
        NamedViewSetViewport(m_drawing, m_viewId, copy);
    }
    ViewportDispose(&copy);
    return TRUE;
}

BOOL CNamedView::CreateAttachment(void* drawing, DWORD) {
    if (!drawing) return FALSE;
    m_drawing = static_cast<DrawingStruct*>(drawing);
    CNotifySinkLock lock(ViewGetHandle(m_drawing));
    ViewportStruct* working = nullptr;
    if (ViewportStruct* active = GetActiveViewport()) {
        working = ViewportCopy(active);
    } else if ((working = ViewportNewEx(nullptr, 0)) != nullptr) {
        ViewportSetSpaceMode(working, DrawingGetSpaceMode(m_drawing));
    }
    if (!working) return FALSE;
    // A viewport without a camera gets one, so that the entry holds the view's camera.
    if (!ViewportGetCamera(working)) ViewportSetCamera(working, CameraNewEx());
    UpdateCameraParamsFromProps(m_cameraParams);
    m_cameraParams.ApplyToCamera(ViewportGetCamera(working), working);
    // An id of 0 means that no entry was made; it is stored all the same, and CheckAttachment then
    // answers FALSE.
    m_viewId = NamedViewNew(m_drawing, m_strName, working);
    ViewportDispose(&working);
    if (m_viewId) CNamedObject::Attach(m_drawing, static_cast<DWORD>(m_viewId));
    return m_viewId != 0;
}

BOOL CNamedView::DeleteAttachment() {
    if (m_drawing && m_viewId != -1) {
        NamedViewDelete(m_drawing, m_viewId);
        MarkDrawingModified(m_drawing);
    }
    return FALSE;
}

BOOL CNamedView::UpdateCameraParamsFromProps(SCameraParams& params) {
    struct Coordinates {
        SAFEARRAY* array;
        double *x, *y, *z;
    };
    // Each row ties an array to the record fields that its first elements fill. The extents have
    // no z, so their third and fourth elements are read apart: -5, -4, 5, 4 gives x1 = -5, y1 =
    // -4, x2 = 5, y2 = 4.
    const Coordinates coordinates[] = {
        {m_position, &params.positionX, &params.positionY, &params.positionZ},
        {m_target, &params.targetX, &params.targetY, &params.targetZ},
        {m_upVector, &params.upX, &params.upY, &params.upZ},
        {m_extents, &params.x1, &params.y1, nullptr},
    };
    for (const Coordinates& c : coordinates) {
        if (!c.array) continue;
        *c.x = namedview::ElementNumber(c.array, 0);
        *c.y = namedview::ElementNumber(c.array, 1);
        if (c.z) *c.z = namedview::ElementNumber(c.array, 2);
    }
    if (m_extents) {
        params.x2 = namedview::ElementNumber(m_extents, 2);
        params.y2 = namedview::ElementNumber(m_extents, 3);
    }
    for (UINT id : namedview::kChoiceLists) {
        SAFEARRAY* list = GetArray(id);
        if (!list) continue;
        CString name;
        NArrayGetElement(list, NRadioArrayGetSelection(list), &name, nullptr);
        LONG engine = 0, mode = 0;
        if (!FindRenderMode(name, &engine, &mode)) continue; // no such choice: the pair stays
        const namedview::Pair pair = namedview::PairOf(id);
        params.*pair.engine = static_cast<int>(engine);
        params.*pair.mode = static_cast<int>(mode);
    }
    return TRUE;
}

BOOL CNamedView::UpdatePropsFromCameraParams(const SCameraParams& params) {
    const CString axes[] = {"x", "y", "z"};
    // The element order has to be the same as in UpdateCameraParamsFromProps, as the index alone
    // connects a text with its field.
    const double position[] = {params.positionX, params.positionY, params.positionZ};
    const double target[] = {params.targetX, params.targetY, params.targetZ};
    const double up[] = {params.upX, params.upY, params.upZ};
    if (m_position) namedview::PutNumbers(m_position, position, 3, axes);
    if (m_target) namedview::PutNumbers(m_target, target, 3, axes);
    if (m_upVector) namedview::PutNumbers(m_upVector, up, 3, axes);
    if (m_extents) {
        const double extents[] = {params.x1, params.y1, params.x2, params.y2};
        const CString names[] = {namedview::ExtentsName(0), namedview::ExtentsName(1),
                                 namedview::ExtentsName(2), namedview::ExtentsName(3)};
        namedview::PutNumbers(m_extents, extents, 4, names);
    }
    for (UINT id : namedview::kChoiceLists) {
        SAFEARRAY* list = GetArray(id);
        if (!list) continue;
        const namedview::Pair pair = namedview::PairOf(id);
        const CString text = GetRenderModeName(params.*pair.engine, params.*pair.mode);
        for (int i = 0; i < NArrayGetCount(list); ++i) {
            CString name;
            NArrayGetElement(list, i, &name, nullptr);
            // Each element is written, chosen or not, so an earlier choice is cleared. The test
            // for an empty text keeps a pair without a name from selecting an element without a
            // name.
            NArrayPutElement(list, i, nullptr, !text.IsEmpty() && name == text ? "1" : "0");
        }
    }
    // ArrayValue gives the collection copies, so it does not follow a change to the arrays by
    // itself.
    ShowProps();
    return TRUE;
}
