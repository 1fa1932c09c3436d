// A named graphic: one graphic of a drawing that carries a palette name (its aux name), shown,
// hidden and coloured from the palette, with zooming to it and its plane as work plane or view.
#pragma once

#include "namedlayer.h"
#include "namedwplane.h"

#include <coredb.h>
#include <uictrls.h>

#define NOBJ_KIND_GRAPHIC 11
#ifndef NOBJ_PROP_ZOOMTO
#define NOBJ_PROP_ZOOMTO 10114
#endif
#ifndef NOBJ_PROP_GET_WORKPLANE
#define NOBJ_PROP_GET_WORKPLANE 10115
#endif

// Shows (flag 0x2 set, 0x4000000 cleared, not unlimited) or hides (the reverse) a graphic.
void SetGraphicVisibleFlags(GraphicStruct* graphic, BOOL visible);

class CNamedGraphic : public CNamedObject {
public:
    CNamedGraphic();
    CNamedGraphic(LPCSTR name, LONG value, int kind);
    void CommonConstruct() override;

    void DeleteThis() override { delete this; }
    BOOL OnSetPropValue(UINT id, const VARIANT& value) override;
    BOOL GetPropValue(UINT id, VARIANT* value) override;
    void InitProps() override;
    void InitNObjects() override {}
    CNamedObject* CreateCopy(DWORD flags) override { return CreateCopy(nullptr, flags, nullptr, 0); }
    CNamedObject* CreateNew() override { return CreateCopy(nullptr, 0, nullptr, 0); }
    // A copy named `name` (null: this one's name); unless flags hold 0x100 it names the drawing's
    // one selected graphic (its own drawing replaces the argument when it has one).
    CNamedGraphic* CreateCopy(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD id);
    BOOL CopyTo(CNamedObject* target, DWORD flags) override;
    BOOL OnChangeName(LPCSTR name) override;
    // Zooms to the graphic, then the framework's activation.
    BOOL OnActivate() override;
    BOOL OnDelete() override;
    BOOL CanUpdate() override { return TRUE; }
    BOOL GetAttachment(void** handle, DWORD* id) override;
    DWORD GetExtPropInfo(UINT id, DWORD mask) override;
    BOOL CanCreateFromSelection() override;
    BOOL CanActivate() override { return TRUE; }
    BOOL CanDelete() override { return TRUE; }
    BOOL CanEditProperties() override { return TRUE; }
    BOOL CanSave() override { return FALSE; }
    BOOL CanLoad() override { return FALSE; }
    // Binds the object to the graphic of that ID in the drawing and reads it (a change is fired).
    BOOL Attach(void* drawing, DWORD id) override;
    BOOL IsAttached() override { return CheckAttachment(); }
    BOOL IsAttached(DrawingStruct* drawing, GraphicStruct* graphic, int kind);
    BOOL IsKind(int kind) override { return CNamedObject::IsKind(kind); }
    BOOL IsKind(DrawingStruct* drawing, GraphicStruct* graphic) { return IsAttached(drawing, graphic, 0); }
    BOOL InitFromAttachment() override { return InitFromAttachment(TRUE); }
    BOOL InitFromAttachment(BOOL fire);
    BOOL UpdateAttachment() override;
    BOOL CheckAttachment() override;
    // Names the drawing's one selected graphic that has no name yet (one undo step "Modify").
    BOOL CreateAttachment(void* drawing, DWORD id) override;
    // Removes the name from the graphic (one undo step "Modify"); the graphic stays.
    BOOL DeleteAttachment() override;

    DrawingStruct* GetDrawing() const { return m_drawing; }
    LONG GetGraphicId() const { return m_graphicId; }
    // The live graphic, or null when not attached.
    GraphicStruct* GetGraphic();
    int GetVisible() const { return m_visible; }
    int GetColor() const { return m_colour; }

private:
    // Binds to the graphic itself (drawing, graphic, its ID), then reads it.
    void AttachGraphic(DrawingStruct* drawing, GraphicStruct* graphic);
    void ShowProps();

    int m_visible = 1;
    int m_colour = 0;
    int m_zoomTo = 0;
    int m_getWorkPlane = 0;
    int m_viewByWorkPlane = 0;
    DrawingStruct* m_drawing = nullptr;
    GraphicStruct* m_graphic = nullptr;
    LONG m_graphicId = 0;
};
