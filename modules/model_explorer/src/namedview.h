// A named view: one entry of a drawing's named-view table, shown as its camera's properties (named
// coordinate arrays, the extents and four render-choice lists) and kept in step with a camera record
// from which the entry's viewport is written.
#pragma once

#include "cameraparams.h"
#include "kindhelpers.h"

#include <coredb.h>
#include <uictrls.h>

#define NOBJ_KIND_VIEW 5
#define NOBJ_PROP_TARGET 10108
#define NOBJ_PROP_EXTENTS 10113
#define NOBJ_PROP_DRAFT_RENDERING 10216
#define NOBJ_PROP_QUALITY_RENDERING 10218
#define NOBJ_PROP_PERSPECTIVE 10220
#define NOBJ_PROP_ANGLE 10222
#define NOBJ_PROP_WIREFRAME 10224
#define NOBJ_PROP_HIDDENLINE 10226
#define NOBJ_PROP_POSITION 10107
#define NOBJ_PROP_UP_VECTOR 10109

// The uses of the render-choice lists (CollectRenderModeNames).
#define VIEW_CHOICES_WIREFRAME 256
#define VIEW_CHOICES_HIDDENLINE 512
#define VIEW_CHOICES_DRAFT 1024
#define VIEW_CHOICES_QUALITY 2048

class CNamedView : public CDrawingKind {
public:
    CNamedView() : CNamedView("", 0, 0) {}
    CNamedView(LPCSTR name, LONG value, int kind);
    ~CNamedView() override;
    // Detached, the coordinate arrays at their initial texts, each choice list filled for its use
    // with element 0 chosen, and the record brought up to date from the arrays.
    void CommonConstruct() override;

    // Perspective, Angle, the four choice lists and the four coordinate arrays after the framework's
    // own; earlier properties are released first.
    void InitProps() override;
    BOOL GetPropValue(UINT id, VARIANT* value) override;
    // A handled property ends with UpdateAttachment(&value, id); one of the view's ten also sets
    // Active to FALSE. Arrays are taken only as named-value arrays of the member's shape; any other
    // form changes nothing and still counts as handled.
    BOOL OnSetPropValue(UINT id, const VARIANT& value) override;
    DWORD GetExtPropInfo(UINT id, DWORD mask) override {
        return CNamedObject::GetExtPropInfo(id, mask) | (id == NOBJ_PROP_ACTIVE ? mask & 2 : 0);
    }
    using CDrawingKind::CreateCopy;
    using CDrawingKind::CreateNew;
    // A new view with this one's values (named `name`, this one's name when null), made in this
    // view's drawing when it has one, else in `drawing`, unless flags has NOBJ_COPY_NOATTACH.
    CNamedView* CreateCopy(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD id) override;
    // As CreateCopy, the new view taking the active viewport's camera first.
    CNamedView* CreateNew(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD id) override;
    BOOL CopyTo(CNamedObject* target, DWORD flags) override;
    BOOL OnChangeName(LPCSTR name) override;
    // Asks the host's main window to show the view in the active viewport.
    BOOL OnActivate() override;
    BOOL OnDelete() override;
    BOOL GetAttachment(void** handle, DWORD* id) override {
        return AnswerAttachment(static_cast<DWORD>(m_viewId), handle, id);
    }
    BOOL CanRename() override { return !m_readOnly; }
    BOOL CanDelete() override { return !m_readOnly; }
    BOOL CanSave() override { return TRUE; }
    BOOL CanLoad() override { return TRUE; }
    BOOL CanCreateFromSelection() override { return TRUE; }
    BOOL CanEditProperties() override { return FALSE; }
    BOOL CanSelectBy() override { return FALSE; }
    BOOL Attach(void* drawing, DWORD id) override;
    BOOL IsAttached() override { return m_drawing && m_viewId != -1; }
    BOOL IsAttached(DrawingStruct* drawing, DWORD id, int kind);
    BOOL CheckAttachment() override;
    using CDrawingKind::InitFromAttachment;
    BOOL InitFromAttachment(BOOL notify) override;
    BOOL UpdateAttachment() override { return UpdateAttachment(nullptr, 0); }
    // The view ignores both arguments; a kind that derives may look at the property that was set.
    virtual BOOL UpdateAttachment(const VARIANT* value, UINT id);
    BOOL CreateAttachment(void* drawing, DWORD id) override;
    // Deletes the entry and marks the drawing modified; always FALSE, drawing and id stay stored.
    BOOL DeleteAttachment() override;

    // Position, target, up vector, extents and the four render pairs from the arrays; a choice list
    // whose chosen name matches no render choice keeps its pair. Nothing else of the record changes.
    BOOL UpdateCameraParamsFromProps(SCameraParams& params);
    // The arrays from the record (numbers as "%.17g", so that they read back exactly); a choice
    // list chooses the element named exactly as the record's pair, none for an empty name.
    BOOL UpdatePropsFromCameraParams(const SCameraParams& params);

    // The member array of a property id (borrowed; null for another id or a missing array).
    SAFEARRAY* GetArray(UINT id) const;
    SCameraParams& CameraParams() { return m_cameraParams; }
    // Whether the viewport shows the view as stored: its camera's position, target and up vector and
    // its extents are the view's.
    BOOL ShownIn(ViewportStruct* viewport);
    TableEntry GetViewId() const { return m_viewId; }
    void SetReadOnly(BOOL readOnly) { m_readOnly = readOnly ? 1 : 0; }
    BOOL IsReadOnly() const { return m_readOnly; }

protected:
    // Puts the current value of each of the view's properties that the collection holds into it.
    void ShowProps();
    // The current value of one of the view's ten properties (arrays copied); VT_EMPTY for another.
    VARIANT ValueOf(UINT id) const;
    // Replaces the property collection with an empty one (before a kind adds its own list).
    void ClearProps();
    SAFEARRAY** ArraySlot(UINT id);

    SAFEARRAY* m_position = nullptr;
    SAFEARRAY* m_target = nullptr;
    SAFEARRAY* m_upVector = nullptr;
    SAFEARRAY* m_extents = nullptr;
    SAFEARRAY* m_wireFrame = nullptr;
    SAFEARRAY* m_hiddenLine = nullptr;
    SAFEARRAY* m_draftRendering = nullptr;
    SAFEARRAY* m_qualityRendering = nullptr;
    TableEntry m_viewId = -1;
    SCameraParams m_cameraParams;
    int m_readOnly = 0;

private:
    void DestroyArrays();
    // Unless flags has NOBJ_COPY_NOATTACH, makes the copy's entry in this view's drawing when it has
    // one, else in `drawing`.
    void AttachCopy(CNamedView* copy, DWORD flags, DrawingStruct* drawing, DWORD id);
};
