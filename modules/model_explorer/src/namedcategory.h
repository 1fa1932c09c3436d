// A named category: a name that any number of a drawing's graphics carry among their categories;
// it shows, hides, colours and zooms to all its graphics at once and joins or leaves the selected
// graphics.
#pragma once

#include "namedgraphic.h"

#include <afxcoll.h>
#include <coredb.h>
#include <uictrls.h>

#define NOBJ_KIND_CATEGORY 12
#define NOBJ_PROP_ADD_TO_CATEGORY 10117
#define NOBJ_PROP_REMOVE_FROM_CATEGORY 10118

class CNamedCategory : public CNamedObject {
public:
    CNamedCategory();
    CNamedCategory(LPCSTR name, LONG value, int kind);
    void CommonConstruct() override;

    void DeleteThis() override { delete this; }
    BOOL OnSetPropValue(UINT id, const VARIANT& value) override;
    BOOL GetPropValue(UINT id, VARIANT* value) override;
    void InitProps() override;
    void InitNObjects() override {}
    CNamedObject* CreateCopy(DWORD flags) override { return CreateCopy(nullptr, flags, nullptr, 0); }
    CNamedObject* CreateNew() override { return CreateCopy(nullptr, 0, nullptr, 0); }
    // A copy named `name` (null: this one's name); unless flags hold 0x100 it joins the drawing's
    // selected graphics (its own drawing replaces the argument when it has one).
    CNamedCategory* CreateCopy(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD id);
    BOOL CopyTo(CNamedObject* target, DWORD flags) override;
    // The graphics carrying the old name carry the new one instead (no undo).
    BOOL OnChangeName(LPCSTR name) override;
    // Zooms to the category's graphics, then the framework's activation.
    BOOL OnActivate() override;
    // The graphics lose the category (no undo), then the framework's deletion.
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
    // Binds the category to a drawing (the id is not used) and reads its graphics (no change fired).
    BOOL Attach(void* drawing, DWORD id) override;
    BOOL IsAttached() override { return CheckAttachment(); }
    // Whether the graphic of the drawing carries the category.
    BOOL IsAttached(DrawingStruct* drawing, GraphicStruct* graphic, int kind);
    BOOL IsKind(int kind) override { return CNamedObject::IsKind(kind); }
    BOOL IsKind(DrawingStruct* drawing, GraphicStruct* graphic) { return IsAttached(drawing, graphic, 0); }
    BOOL InitFromAttachment() override { return InitFromAttachment(TRUE); }
    BOOL InitFromAttachment(BOOL fire);
    BOOL UpdateAttachment() override;
    BOOL CheckAttachment() override { return m_drawing != nullptr; }
    // Stores the drawing and adds the category to its selected graphics.
    BOOL CreateAttachment(void* drawing, DWORD id) override;
    BOOL DeleteAttachment() override;

    // One undo step "Modify Category" adding the category to (or removing it from) each selected
    // graphic; FALSE when nothing is selected, TRUE without a drawing.
    BOOL AddToSelected();
    BOOL RemoveFromSelected();

    DrawingStruct* GetDrawing() const { return m_drawing; }
    int GetVisible() const { return m_visible; }
    int GetColor() const { return m_colour; }

private:
    BOOL ChangeSelected(bool add);
    // Shows or hides every graphic of the category, one undo step per graphic.
    void SetGraphicsVisible();
    void ShowProps();

    int m_zoomTo = 0;
    int m_visible = 1;
    int m_colour = 0;
    DrawingStruct* m_drawing = nullptr;
};
