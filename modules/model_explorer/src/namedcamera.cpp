// Named cameras over a drawing's camera graphics, and camera templates of unattached camera copies.
#include "namedcamera.h"

#include "auxnames.h"
#include "hosthelpers.h"
#include "kindhelpers.h"
#include "namedlayer.h"
#include "notifysinks.h"
#include "resource.h"

#include <hostcom.h>

#include <cstring>

namespace namedcamera {

// The view's properties a camera shows after its own (Extents is not among them).
constexpr UINT kViewProperties[] = {NOBJ_PROP_PERSPECTIVE,     NOBJ_PROP_ANGLE,    NOBJ_PROP_WIREFRAME,
                                    NOBJ_PROP_HIDDENLINE,      NOBJ_PROP_DRAFT_RENDERING,
                                    NOBJ_PROP_QUALITY_RENDERING, NOBJ_PROP_POSITION, NOBJ_PROP_TARGET,
                                    NOBJ_PROP_UP_VECTOR};

// The template's switches in the order of its properties.
constexpr UINT kSwitches[11] = {NOBJ_PROP_SET_CAMERA_VISIBLE, NOBJ_PROP_SET_CAMERA_ATTACHED,
                                NOBJ_PROP_SET_PERSPECTIVE,    NOBJ_PROP_SET_ANGLE,
                                NOBJ_PROP_SET_DRAFT_RENDERING, NOBJ_PROP_SET_WIREFRAME,
                                NOBJ_PROP_SET_HIDDENLINE,     NOBJ_PROP_SET_QUALITY_RENDERING,
                                NOBJ_PROP_SET_POSITION,       NOBJ_PROP_SET_TARGET,
                                NOBJ_PROP_SET_UP_VECTOR};

constexpr DWORD kGraphicRootFlag = 0x100;
constexpr int kModelSpace = 1;
constexpr ULONG kUpdateArgument = 57;

// The method is looked up by its name on each call, so no ID is kept that could belong to another
// application instance.
LONG CameraMethod() {
    return RegenMethodFromName(AppGetCurrentApp(), "KVCamera");
}

// Property IDs of a camera graphic are offsets from this base, as in Base() + kCameraPropVisible.
// The offset alone is not a valid property ID.
LONG Base() {
    return RegenMethodGetBaseID(AppGetCurrentApp(), CameraMethod(), 0);
}

CString LoadText(UINT id) {
    // The buffer starts empty, so a string that fails to load gives an empty text. LoadStringA
    // cuts a resource longer than 255 characters and still ends it with a zero.
    char text[256] = "";
    LoadStringA(AfxGetResourceHandle(), id, text, sizeof text);
    return CString(text);
}

// The drawing's host COM object as IHostDrawing, with a reference (null when it has none).
IHostDrawing* HostDrawingOf(DrawingStruct* drawing) {
    IUnknown* custom = DrawingGetCustomInterface(drawing);
    if (!custom) return nullptr;
    IHostDrawing* host = nullptr;
    // A failed query leaves null as the answer, so callers test only the pointer. A non-null
    // answer carries a reference that the caller must release, as OnActivate does on its way out.
    if (FAILED(custom->QueryInterface(IID_IHostDrawing, reinterpret_cast<void**>(&host)))) host = nullptr;
    custom->Release();
    return host;
}

// Announces an added (28) or deleted (29) camera graphic to the drawing's listeners: the notify
// record, the graphic's parent (none for a graphic flagged as a root) and the graphic.
void AnnounceGraphic(const CDbnfDrawingNotifyRecord& record, GraphicStruct* graphic, int code, int line) {
    GraphicStruct* parent = GraphicRecParent(graphic);
    // The parent is announced as null when the graphic's flags contain 0x100; with flags 0x104,
    // for example, the listeners get no parent even if the graphic has one.
    CDbnfGraphicVariant parentArg((GraphicRecFlags(graphic) & kGraphicRootFlag) ? nullptr : parent);
    CDbnfGraphicVariant graphicArg(graphic);
    // Only the pointer held by the record is passed on, so the caller's record must still be open
    // when this function runs.
    CDbnfGraphicVariant recordArg(record.m_drawing.Pointer());
    NotifyEngineNotify(nullptr, "NCamera", line, code, 0, 3, &recordArg, &parentArg, &graphicArg);
}

} // namespace namedcamera

// ---- CNamedCamera -------------------------------------------------------------------------------

CNamedCamera::CNamedCamera(LPCSTR name, LONG value, int kind) : CNamedView(name, value, kind ? kind : NOBJ_KIND_CAMERA) {
    // The defaults must be set before the properties are added, because InitProps reads
    // m_cameraParams for the first values. A kind of 0 has already become NOBJ_KIND_CAMERA by this
    // point.
    CNamedCamera::CommonConstruct();
    CNamedCamera::InitProps();
}

void CNamedCamera::CommonConstruct() {
    CNamedView::CommonConstruct();
    m_cameraParams.visible = 1;
    m_cameraParams.attached = 0;
    m_drawing = nullptr;
    m_graphic = nullptr;
    m_graphicId = 0;
}

void CNamedCamera::InitProps() {
    // The collection is emptied first so that running this again does not add the same properties
    // twice. The next call goes straight to CNamedObject and passes over the view's own InitProps,
    // which is what keeps Extents out of the list.
    ClearProps();
    CNamedObject::InitProps();
    VARIANT visible = I4Value(m_cameraParams.visible), attached = I4Value(m_cameraParams.attached);
    AddProperty(NOBJ_PROP_CAMERA_VISIBLE, visible);
    AddProperty(NOBJ_PROP_CAMERA_ATTACHED, attached);
    for (UINT id : namedcamera::kViewProperties) {
        // A value such as a position may own memory, so it is cleared after it has been added. The
        // two integers above own nothing and need no clearing.
        VARIANT v = ValueOf(id);
        AddProperty(id, v);
        VariantClear(&v);
    }
}

BOOL CNamedCamera::GetPropValue(UINT id, VARIANT* value) {
    if (!value) return FALSE;
    if (id != NOBJ_PROP_CAMERA_VISIBLE && id != NOBJ_PROP_CAMERA_ATTACHED) return CNamedView::GetPropValue(id, value);
    // VariantClear frees whatever the variant holds, so the caller must pass an initialised one;
    // an uninitialised VARIANT would have garbage freed here.
    VariantClear(value);
    *value = I4Value(id == NOBJ_PROP_CAMERA_VISIBLE ? m_cameraParams.visible : m_cameraParams.attached);
    return TRUE;
}

BOOL CNamedCamera::OnSetPropValue(UINT id, const VARIANT& value) {
    if (id != NOBJ_PROP_CAMERA_VISIBLE && id != NOBJ_PROP_CAMERA_ATTACHED) return CNamedView::OnSetPropValue(id, value);
    // The graphic stays null for a detached camera. Setting Visible then changes only the record
    // and the property list.
    GraphicStruct* graphic = CheckAttachment() ? FindGraphic() : nullptr;
    const bool selected = graphic && GraphicGetSelected(graphic);
    LONG number = 0;
    // A value that does not convert is refused before any member, graphic or property list entry
    // has changed.
    if (!ToI4(value, &number)) return FALSE;
    m_nLastPropId = id;
    if (id == NOBJ_PROP_CAMERA_VISIBLE) {
        m_cameraParams.visible = number;
        if (graphic) {
            // The graphic's property is written from the address of a 32-bit integer, although its
            // type is given as VT_BOOL. A narrower variable here would be read past its end.
            const INT32 visible = number;
            GraphicSetPropertyUndo(graphic, namedcamera::Base() + kCameraPropVisible, VT_BOOL, &visible);
            // Only hiding a camera that was selected affects the selection, so showing one or
            // hiding an unselected one skips this refresh.
            if (!number && selected) RefreshHostSelection(0);
            RefreshAllViews();
        }
    } else {
        // Only the step from 0 to 1 is tested; a camera that is already attached keeps its 1 in
        // any space. A refused 1 becomes 0 and runs on through the rest of the method, so the
        // member and the property list both get 0 and the answer is still TRUE.
        if (number == 1 && m_cameraParams.attached == 0 && DrawingGetSpaceMode(m_drawing) != namedcamera::kModelSpace) {
            KVWarning(1, namedcamera::LoadText(IDS_ATTACH_CAMERA_MODEL_SPACE), 0, nullptr);
            number = 0;
        }
        m_cameraParams.attached = number;
    }
    if (m_pProps) {
        // The list is told the number in force, which differs from the requested one after a
        // refusal above.
        VARIANT shown = I4Value(number);
        m_pProps->SetValue(id, shown);
    }
    // This runs last because UpdateAttachment writes the record to the graphic, so the member must
    // already hold the new value. Visible needs no such pass, having been written to the graphic
    // directly.
    if (id == NOBJ_PROP_CAMERA_ATTACHED) UpdateAttachment(nullptr, 0);
    return TRUE;
}

CNamedCamera* CNamedCamera::CreateCopy(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD) {
    auto* copy = new CNamedCamera(CopyName(this, name), 0, m_nKind);
    copy->DisableNotify();
    CopyTo(copy, flags | NOBJ_COPY_NOATTACH); // the copy makes its own camera graphic below
    // The attachment's result is not passed on: when no drawing is given or the graphic cannot be
    // added, the caller still receives the copy, unattached.
    if (!(flags & NOBJ_COPY_NOATTACH)) copy->CreateAttachment(m_drawing ? m_drawing : drawing, 0);
    copy->EnableNotify();
    return copy;
}

CNamedCamera* CNamedCamera::CreateNew(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD) {
    auto* copy = new CNamedCamera(CopyName(this, name), 0, m_nKind);
    CopyTo(copy, flags | NOBJ_COPY_NOATTACH);
    ViewportStruct* active = GetActiveViewport();
    // Without an active viewport, or when it gives no camera, the new object simply keeps the
    // values copied from this one.
    if (CameraStruct* camera = active ? ViewportGetCamera(active) : nullptr) {
        copy->m_cameraParams.ReadFromCamera(camera, active);
        // The values read from the viewport must reach the view's properties too, because
        // CreateAttachment refills the record from them before writing the graphic. Without this
        // step the template's old view would come back.
        copy->UpdatePropsFromCameraParams(copy->m_cameraParams);
        // Camera ID 0 means the viewport looks through no camera. Attached 1 then makes
        // CreateAttachment point that viewport at the new graphic.
        if (ViewportGetCameraID(active) == 0) copy->m_cameraParams.attached = 1;
        copy->ShowProps();
        copy->FireChangeValue(0);
    }
    if (!(flags & NOBJ_COPY_NOATTACH)) copy->CreateAttachment(m_drawing ? m_drawing : drawing, 0);
    return copy;
}

BOOL CNamedCamera::OnChangeName(LPCSTR name) {
    // A detached camera cannot be renamed, and a name the framework refuses never reaches the
    // graphic.
    if (!CheckAttachment() || !CNamedObject::OnChangeName(name)) return FALSE;
    if (GraphicStruct* graphic = FindGraphic()) GraphicSetStringProperty(graphic, CAMERA_NAME_PROPERTY, name);
    return TRUE;
}

BOOL CNamedCamera::OnActivate() {
    if (!CheckAttachment()) return FALSE;
    if (DrawingGetSpaceMode(m_drawing) != namedcamera::kModelSpace) {
        KVWarning(1, namedcamera::LoadText(IDS_ACTIVATE_CAMERA_MODEL_SPACE), 0, nullptr);
        return FALSE;
    }
    const BOOL result = CNamedObject::OnActivate();
    IHostDrawing* host = namedcamera::HostDrawingOf(m_drawing);
    GraphicStruct* graphic = FindGraphic();
    // There are three cases. A camera seen through another viewport has that view activated; one
    // seen through the active viewport needs nothing more; one seen through none is given to the
    // active viewport if that has camera ID 0, and otherwise gets a new view, so the camera
    // already in use there is not displaced.
    ViewportStruct* through = CameraGraphicGetViewport(graphic);
    ViewportStruct* active = GetActiveViewport();
    DisableNotify();
    // The framework marks the object active once this answers TRUE.
    if (result) {
        if (through && through != active) {
            if (host) host->ActivateCameraView(m_graphicId);
        } else if (!through && active) {
            if (ViewportGetCameraID(active) == 0)
                ViewportSetCameraID(active, m_graphicId);
            else if (host)
                host->NewCameraView(m_graphicId);
            // The record is changed before UpdateAttachment, which copies it to the graphic.
            m_cameraParams.attached = 1;
            UpdateAttachment(nullptr, 0);
        }
    }
    EnableNotify();
    // Balances the reference taken by HostDrawingOf. The early returns above come before it is
    // taken, so they have nothing to release.
    if (host) host->Release();
    return result;
}

BOOL CNamedCamera::OnDelete() {
    // DeleteAttachment answers FALSE even after a deletion, so its result cannot serve as the
    // answer here.
    DeleteAttachment();
    return TRUE;
}

BOOL CNamedCamera::CanCreateFromSelection() {
    DrawingStruct* drawing = AppRecActiveDrawing(AppGetCurrentApp());
    // One set bit of the three is enough to refuse: flags 0x11 contain 0x10 and give FALSE, while
    // flags 0x01 give TRUE.
    return drawing && !(DrawingRecFlags(drawing) & (0x08 | 0x10 | 0x20));
}

GraphicStruct* CNamedCamera::FindGraphic() const {
    // The lookup goes by ID each time because the stored m_graphic pointer can outlive its
    // graphic. An ID of 0 counts as no graphic and is not looked up.
    return m_drawing && m_graphicId ? DrawingGetGraphicFromID(m_drawing, m_graphicId) : nullptr;
}

void CNamedCamera::WriteName(GraphicStruct* graphic) const {
    GraphicSetStringProperty(graphic, CAMERA_NAME_PROPERTY, m_strName);
}

BOOL CNamedCamera::Attach(void* drawing, DWORD id) {
    m_drawing = static_cast<DrawingStruct*>(drawing);
    m_graphicId = static_cast<LONG>(id);
    // The drawing and the ID must be set before this line, since FindGraphic works from them, and
    // so does InitFromAttachment below.
    m_graphic = FindGraphic();
    CNamedObject::Attach(drawing, id); // the collection finds it by its attachment
    InitFromAttachment(FALSE);
    return TRUE;
}

BOOL CNamedCamera::IsAttached(DrawingStruct* drawing, GraphicStruct* graphic, int kind) {
    // Only the low 16 bits name the kind, and 0 there matches every kind. For example, 0x10007 is
    // reduced to 7, which matches a camera of kind 7.
    const int k = kind & 0xFFFF;
    return (k == 0 || k == m_nKind) && drawing == m_drawing && graphic && GraphicGetID(graphic) == m_graphicId;
}

BOOL CNamedCamera::CheckAttachment() {
    // This asks the drawing, whereas IsAttached() without arguments only tests that a drawing and
    // an ID are stored. After a deletion the two therefore differ, and this one turns TRUE again
    // once the graphic is back under its ID.
    return FindGraphic() != nullptr;
}

BOOL CNamedCamera::InitFromAttachment(BOOL notify) {
    if (!CheckAttachment()) return FALSE;
    m_graphic = FindGraphic();
    // The returned string belongs to the caller: it is copied into m_strName and then disposed of.
    // A graphic without the name property is given this object's name instead, so the next read
    // finds one.
    if (char* name = GraphicGetStringProperty(m_graphic, CAMERA_NAME_PROPERTY)) {
        m_strName = name;
        DBAPIDisposeEx(name);
        ShowNameProperty(this, m_strName);
    } else {
        WriteName(m_graphic);
    }
    m_cameraParams.ReadFromCameraGraphic(m_graphic);
    UpdatePropsFromCameraParams(m_cameraParams);
    ShowProps();
    // ShowProps covers the view's values; the camera's own two are put into the list here.
    if (m_pProps) {
        VARIANT visible = I4Value(m_cameraParams.visible), attached = I4Value(m_cameraParams.attached);
        m_pProps->SetValue(NOBJ_PROP_CAMERA_VISIBLE, visible);
        m_pProps->SetValue(NOBJ_PROP_CAMERA_ATTACHED, attached);
    }
    if (notify) FireChangeValue(0);
    return TRUE;
}

BOOL CNamedCamera::UpdateAttachment(const VARIANT* value, UINT id) {
    if (!CheckAttachment()) return FALSE;
    // Active is not stored in the graphic, so there is nothing to write.
    if (value && id == NOBJ_PROP_ACTIVE) return TRUE;
    CNotifySinkLock lock(m_drawing);
    CDbnfGraphicVariant argument(namedcamera::kUpdateArgument);
    // The record is given the address of argument, so argument is declared first and destroyed
    // after it. The lock, declared before both, is released last, when the record has already
    // ended.
    CDbnfDrawingNotifyRecord record(m_drawing, &argument);
    GraphicStruct* graphic = FindGraphic();
    if (!graphic) return FALSE;
    m_graphic = graphic;
    GraphicSetDirty(graphic, 1);
    GraphicRegen(graphic, 0);
    // Property edits reach the record here and the graphic on the next line. In the opposite order
    // the graphic would get the values from before the edit.
    UpdateCameraParamsFromProps(m_cameraParams);
    m_cameraParams.ApplyToCameraGraphic(graphic);
    WriteName(graphic);
    if (m_cameraParams.visible) RefreshAllViews();
    return TRUE;
}

BOOL CNamedCamera::CreateAttachment(void* drawingHandle, DWORD) {
    auto* drawing = static_cast<DrawingStruct*>(drawingHandle);
    if (!drawing) return FALSE;
    ViewportStruct* active = GetActiveViewport();
    // Read before the graphic is added, so it tells what the viewport looked through beforehand.
    const LONG activeCamera = active ? ViewportGetCameraID(active) : 0;
    GraphicStruct* made = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_CUSTOM, 0, 0);
    GraphicSetRegenMethod(made, namedcamera::CameraMethod());
    // The root the drawing record holds; a drawing that holds none yet is brought up to date first.
    GraphicStruct* root = DrawingRecCurrentRoot(drawing);
    if (!root) root = DrawingUpdateCurrentRoot(drawing);
    GraphicStruct* graphic = root ? GraphicAdd(root, made) : nullptr;
    if (!graphic) {
        // The new graphic still belongs to this method when there is no root or the add fails, so
        // it is disposed of here. The members are set only further down, and a failure leaves the
        // object's earlier binding as it was.
        GraphicDispose(&made);
        return FALSE;
    }
    GraphicSetDirty(graphic, 1);
    GraphicSetExtentsDirty(graphic, 1);
    GraphicRegen(graphic, 0);
    m_drawing = drawing;
    m_graphic = graphic;
    m_graphicId = GraphicGetID(graphic);
    CNamedObject::Attach(drawing, static_cast<DWORD>(m_graphicId));
    WriteName(graphic);
    // Attached survives only if no viewport shows the camera yet, it was asked for, and the active
    // viewport had no camera. With Attached 1 and viewport camera ID 0, a graphic of ID 42 becomes
    // the viewport's camera; with viewport camera ID 7 the viewport is left alone and Attached
    // drops to 0.
    if (!CameraGraphicGetViewport(graphic) && m_cameraParams.attached && active && activeCamera == 0)
        ViewportSetCameraID(active, m_graphicId);
    else
        m_cameraParams.attached = 0;
    UpdateCameraParamsFromProps(m_cameraParams);
    m_cameraParams.ApplyToCameraGraphic(graphic);
    if (m_pProps) {
        VARIANT attached = I4Value(m_cameraParams.attached);
        m_pProps->SetValue(NOBJ_PROP_CAMERA_ATTACHED, attached);
    }
    {
        // The inner block closes the notify record, the scene update and the undo step, in that
        // order, and releases the lock last.
        CNotifySinkLock lock(drawing);
        CUndoRecord undo(AfxGetResourceHandle(), drawing, IDS_UNDO_CAMERA, 1);
        CRenderSceneUpdate scene;
        CDbnfGraphicVariant argument(static_cast<ULONG>(IDS_UNDO_CAMERA));
        CDbnfDrawingNotifyRecord record(drawing, &argument);
        namedcamera::AnnounceGraphic(record, graphic, NOTIFY_CODE_GRAPHIC_ADDED, __LINE__);
    }
    return TRUE;
}

BOOL CNamedCamera::DeleteAttachment() {
    if (!CheckAttachment()) return FALSE;
    // The deletion happens inside the undo step, so that undoing the step brings the camera back.
    CUndoRecord undo(AfxGetResourceHandle(), m_drawing, IDS_UNDO_DELETE_CAMERA, 1);
    CRenderSceneUpdate scene;
    CDbnfGraphicVariant argument(static_cast<ULONG>(IDS_UNDO_DELETE_CAMERA));
    CDbnfDrawingNotifyRecord record(m_drawing, &argument);
    GraphicStruct* graphic = FindGraphic();
    // The selection state is read while the graphic is still a normal part of the drawing.
    const bool selected = GraphicGetSelected(graphic) != 0;
    // This takes the graphic out of the drawing without disposing of it, so the announcement below
    // can still read its parent and flags.
    GraphicSetNormal(graphic, 0);
    namedcamera::AnnounceGraphic(record, graphic, NOTIFY_CODE_GRAPHIC_DELETED, __LINE__);
    if (selected) RefreshHostSelection(0);
    RefreshAllViews();
    return FALSE;
}

// ---- CNamedCamerasSet ---------------------------------------------------------------------------

CNamedCamerasSet::CNamedCamerasSet(LPCSTR name, LONG, int kind)
    : CNamedSwitchesSet(kind ? kind : NOBJ_KIND_CAMERASET, name, namedcamera::kSwitches) {}

CNamedCamerasSet::~CNamedCamerasSet() {
    // The members are released while the object is still a complete CNamedCamerasSet, before the
    // base destructors run.
    m_pMembers.reset();
}

CNamedCamerasSet* CNamedCamerasSet::CreateCopy(LPCSTR name, DWORD flags) {
    return CopySet<CNamedCamerasSet>(name, flags);
}

void CNamedCamerasSet::InitNObjects() {
    // Members from an earlier initialisation are dropped before the framework sets the collection
    // up again.
    m_pMembers.reset();
    CNamedObject::InitNObjects();
}
