// A named category: a name that any number of a drawing's graphics carry among their categories;
// it shows, hides, colours and zooms to all its graphics at once and joins or leaves the selected
// graphics.
#pragma once

#include "kindhelpers.h"
#include "namedgraphic.h"

#include <afxcoll.h>
#include <coredb.h>
#include <uictrls.h>

#define NOBJ_KIND_CATEGORY 12
#define NOBJ_PROP_ADD_TO_CATEGORY 10117
#define NOBJ_PROP_REMOVE_FROM_CATEGORY 10118

class CNamedCategory : public CShownKind {
public:
    CNamedCategory() : CNamedCategory("", 0, 0) {}
    CNamedCategory(LPCSTR name, LONG value, int kind);
    void CommonConstruct() override;

    BOOL OnSetPropValue(UINT id, const VARIANT& value) override;
    void InitProps() override;
    using CDrawingKind::CreateCopy;
    // Unless flags hold 0x100 the copy joins the drawing's selected graphics (its own drawing replaces
    // the argument when it has one).
    CNamedCategory* CreateCopy(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD id) override;
    // The graphics carrying the old name carry the new one instead (no undo).
    BOOL OnChangeName(LPCSTR name) override;
    // Zooms to the category's graphics, then the framework's activation.
    BOOL OnActivate() override { return ZoomThenActivate(NOBJ_PROP_ZOOMTO); }
    // The graphics lose the category (no undo), then the framework's deletion.
    BOOL OnDelete() override;
    BOOL GetAttachment(void** handle, DWORD* id) override { return AnswerAttachment(0, handle, id); }
    DWORD GetExtPropInfo(UINT id, DWORD mask) override;
    BOOL CanCreateFromSelection() override;
    BOOL CanSave() override { return FALSE; }
    BOOL CanLoad() override { return FALSE; }
    // Binds the category to a drawing (the id is not used) and reads its graphics (no change fired).
    BOOL Attach(void* drawing, DWORD id) override;
    using CDrawingKind::IsAttached;
    // Whether the graphic of the drawing carries the category.
    BOOL IsAttached(DrawingStruct* drawing, GraphicStruct* graphic, int kind);
    using CDrawingKind::IsKind;
    BOOL IsKind(DrawingStruct* drawing, GraphicStruct* graphic) override {
        return IsAttached(drawing, graphic, 0);
    }
    using CDrawingKind::InitFromAttachment;
    BOOL InitFromAttachment(BOOL fire) override;
    BOOL UpdateAttachment() override;
    BOOL CheckAttachment() override { return m_drawing != nullptr; }
    // Stores the drawing and adds the category to its selected graphics.
    BOOL CreateAttachment(void* drawing, DWORD id) override;
    BOOL DeleteAttachment() override;

    // One undo step "Modify Category" adding the category to (or removing it from) each selected
    // graphic; FALSE when nothing is selected, TRUE without a drawing.
    BOOL AddToSelected();
    BOOL RemoveFromSelected();

protected:
    bool NumberOf(UINT id, LONG* out) const override;

private:
    BOOL ChangeSelected(bool add);
    // Shows or hides every graphic of the category, one undo step per graphic.
    void SetGraphicsVisible();
    void ShowProps() override { ShowNumbers({NOBJ_PROP_ZOOMTO, NOBJ_PROP_VISIBLE, NOBJ_PROP_COLOR}); }

    int m_zoomTo = 0;
};
