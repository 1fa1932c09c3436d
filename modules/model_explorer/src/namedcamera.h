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
    CNamedCamera();
    CNamedCamera(LPCSTR name, LONG value, int kind);
    // The view's, then visible 1, attached 0, detached.
    void CommonConstruct() override;

    void DeleteThis() override { delete this; }
    // Visible and Attached, then the view's properties without Extents (which GetPropValue still
    // answers).
    void InitProps() override;
    BOOL GetPropValue(UINT id, VARIANT* value) override;
    // Visible writes the graphic's visible property with undo; Attached (switched on only in model
    // space) and the view's properties rewrite the camera graphic.
    BOOL OnSetPropValue(UINT id, const VARIANT& value) override;
    CNamedObject* CreateCopy(DWORD flags) override { return CreateCopy(nullptr, flags, nullptr, 0); }
    CNamedObject* CreateNew() override { return CreateNew(nullptr, 0, nullptr, 0); }
    // A new camera with this one's values, its notifications off while it is copied and attached
    // (to this camera's drawing when it has one, else to `drawing`) unless flags has
    // NOBJ_COPY_NOATTACH.
    CNamedCamera* CreateCopy(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD id);
    // As CreateCopy, the new camera taking the active viewport's camera first (and Attached when that
    // viewport looks through no camera).
    CNamedCamera* CreateNew(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD id);
    BOOL OnChangeName(LPCSTR name) override;
    // Makes a view look through the camera (the active one when it looks through none); model space
    // only.
    BOOL OnActivate() override;
    BOOL OnDelete() override;
    BOOL GetAttachment(void** handle, DWORD* id) override;
    BOOL CanRename() override { return TRUE; }
    BOOL CanDelete() override { return TRUE; }
    BOOL CanEditProperties() override { return TRUE; }
    BOOL CanSelectBy() override { return TRUE; }
    // An active drawing whose status bits 0x08, 0x10 and 0x20 are all clear.
    BOOL CanCreateFromSelection() override;
    void InitNObjects() override {}
    // `id` is the camera graphic's id (GraphicGetID).
    BOOL Attach(void* drawing, DWORD id) override;
    BOOL IsAttached() override { return m_drawing && m_graphicId; }
    BOOL IsAttached(DrawingStruct* drawing, GraphicStruct* graphic, int kind);
    BOOL IsKind(int kind) override { return CNamedObject::IsKind(kind); }
    BOOL IsKind(DrawingStruct* drawing, GraphicStruct* graphic) { return IsAttached(drawing, graphic, 0); }
    BOOL CheckAttachment() override;
    BOOL InitFromAttachment() override { return InitFromAttachment(TRUE); }
    BOOL InitFromAttachment(BOOL notify);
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

class CNamedCamerasSet : public CNamedSwitchesSet {
public:
    CNamedCamerasSet();
    CNamedCamerasSet(LPCSTR name, LONG value, int kind);
    ~CNamedCamerasSet() override;
    // The framework's, then the eleven switches 1.
    void CommonConstruct() override;

    void DeleteThis() override { delete this; }
    CNamedObject* CreateCopy(DWORD flags) override { return CreateCopy(nullptr, flags); }
    CNamedObject* CreateNew() override { return CreateCopy(nullptr, 0); }
    CNamedCamerasSet* CreateCopy(LPCSTR name, DWORD flags);
    BOOL OnChangeName(LPCSTR name) override;
    // Applies the members' values to the owning collection's cameras through the switches; FALSE
    // (nothing copied) without an owning collection.
    BOOL OnActivate() override;
    BOOL OnDeactivate() override { return TRUE; }
    BOOL OnDelete() override;
    void InitNObjects() override;
    BOOL GetAttachment(void** handle, DWORD* id) override;
    BOOL CanUpdate() override { return TRUE; }
    BOOL CanCreateFromSelection() override { return TRUE; }
    BOOL CanActivate() override { return TRUE; }
    BOOL CanDelete() override { return TRUE; }
    BOOL CanSave() override { return TRUE; }
    BOOL CanLoad() override { return TRUE; }
    BOOL CanEditProperties() override { return FALSE; }
    BOOL CanSelectBy() override { return FALSE; }

    // The switch of a property id (null for another id).
    std::span<const UINT> SwitchIds() const override;
    int* SwitchOf(UINT id) override;

private:
    int m_switches[11] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
};
