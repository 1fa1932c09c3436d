// Named cameras and camera templates: a camera graphic of a drawing ("KVCamera", named by its string
// property "$CAMERANAME") shown with a named view's properties, and a set of unattached camera copies
// whose values are applied to the drawing's cameras through eleven switches.
#pragma once

#include "kindhelpers.h"
#include "namedview.h"

#include <coredb.h>
#include <uictrls.h>

#define NOBJ_KIND_CAMERA 7
#define NOBJ_KIND_CAMERASET 8
#define NOBJ_PROP_CAMERA_VISIBLE 10101
#define NOBJ_PROP_CAMERA_ATTACHED 10214
// The switches of a camera template.
#define NOBJ_PROP_SET_CAMERA_VISIBLE 10200
#define NOBJ_PROP_SET_CAMERA_ATTACHED 10215
#define NOBJ_PROP_SET_PERSPECTIVE 10221
#define NOBJ_PROP_SET_ANGLE 10223
#define NOBJ_PROP_SET_DRAFT_RENDERING 10217
#define NOBJ_PROP_SET_WIREFRAME 10225
#define NOBJ_PROP_SET_HIDDENLINE 10227
#define NOBJ_PROP_SET_QUALITY_RENDERING 10219
#define NOBJ_PROP_SET_POSITION 10206
#define NOBJ_PROP_SET_TARGET 10207
#define NOBJ_PROP_SET_UP_VECTOR 10208

// The camera graphic's name property.
#define CAMERA_NAME_PROPERTY "$CAMERANAME"

class CNamedCamera : public CNamedView {
public:
    CNamedCamera() : CNamedCamera("", 0, 0) {}
    CNamedCamera(LPCSTR name, LONG value, int kind);
    // The view's, then visible 1, attached 0, detached.
    void CommonConstruct() override;

    // Visible and Attached, then the view's properties without Extents (which GetPropValue still
    // answers).
    void InitProps() override;
    BOOL GetPropValue(UINT id, VARIANT* value) override;
    // Visible writes the graphic's visible property with undo; Attached (switched on only in model
    // space) and the view's properties rewrite the camera graphic.
    BOOL OnSetPropValue(UINT id, const VARIANT& value) override;
    using CNamedView::CreateCopy;
    using CNamedView::CreateNew;
    // A new camera with this one's values, its notifications off while it is copied and attached
    // (to this camera's drawing when it has one, else to `drawing`) unless flags has
    // NOBJ_COPY_NOATTACH.
    CNamedCamera* CreateCopy(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD id) override;
    // As CreateCopy, the new camera taking the active viewport's camera first (and Attached when that
    // viewport looks through no camera).
    CNamedCamera* CreateNew(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD id) override;
    BOOL OnChangeName(LPCSTR name) override;
    // Makes a view look through the camera (the active one when it looks through none); model space
    // only.
    BOOL OnActivate() override;
    BOOL OnDelete() override;
    BOOL GetAttachment(void** handle, DWORD* id) override {
        return AnswerAttachment(static_cast<DWORD>(m_graphicId), handle, id);
    }
    BOOL CanRename() override { return TRUE; }
    BOOL CanDelete() override { return TRUE; }
    BOOL CanEditProperties() override { return TRUE; }
    BOOL CanSelectBy() override { return TRUE; }
    // An active drawing whose status bits 0x08, 0x10 and 0x20 are all clear.
    BOOL CanCreateFromSelection() override;
    // `id` is the camera graphic's id (GraphicGetID).
    BOOL Attach(void* drawing, DWORD id) override;
    BOOL IsAttached() override { return m_drawing && m_graphicId; }
    BOOL IsAttached(DrawingStruct* drawing, GraphicStruct* graphic, int kind);
    using CNamedView::IsKind;
    BOOL IsKind(DrawingStruct* drawing, GraphicStruct* graphic) override {
        return IsAttached(drawing, graphic, 0);
    }
    BOOL CheckAttachment() override;
    using CNamedView::InitFromAttachment;
    BOOL InitFromAttachment(BOOL notify) override;
    // With a value for Active: TRUE at once. Otherwise the camera graphic takes the record.
    BOOL UpdateAttachment(const VARIANT* value, UINT id) override;
    // Adds a camera graphic to the drawing as one undo step "Camera".
    BOOL CreateAttachment(void* drawing, DWORD id) override;
    // Deletes the camera graphic as one undo step "Delete Camera"; always FALSE, drawing and id stay.
    BOOL DeleteAttachment() override;

    GraphicStruct* GetGraphic() const { return m_graphic; }
    LONG GetGraphicId() const { return m_graphicId; }

private:
    // The graphic looked up again by its id (null when it is gone).
    GraphicStruct* FindGraphic() const;
    void WriteName(GraphicStruct* graphic) const;

    GraphicStruct* m_graphic = nullptr;
    LONG m_graphicId = 0;
};

// Its activation applies the members' values to the owning collection's cameras through eleven
// switches.
class CNamedCamerasSet : public CNamedSwitchesSet {
public:
    CNamedCamerasSet() : CNamedCamerasSet("", 0, 0) {}
    CNamedCamerasSet(LPCSTR name, LONG value, int kind);
    ~CNamedCamerasSet() override;

    using CNamedSwitchesSet::CreateCopy;
    CNamedCamerasSet* CreateCopy(LPCSTR name, DWORD flags) override;
    void InitNObjects() override;
};
