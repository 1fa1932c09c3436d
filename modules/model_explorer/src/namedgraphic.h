// A named graphic: one graphic of a drawing that carries a palette name (its aux name), shown,
// hidden and coloured from the palette, with zooming to it and its plane as work plane or view.
#pragma once

#include "kindhelpers.h"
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

class CNamedGraphic : public CGraphicKind {
public:
    CNamedGraphic() : CNamedGraphic("", 0, 0) {}
    CNamedGraphic(LPCSTR name, LONG value, int kind);
    void CommonConstruct() override;

    BOOL OnSetPropValue(UINT id, const VARIANT& value) override;
    void InitProps() override;
    using CGraphicKind::CreateCopy;
    // Unless flags hold 0x100 the copy names the drawing's one selected graphic (its own drawing
    // replaces the argument when it has one).
    CNamedGraphic* CreateCopy(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD id) override;
    BOOL OnChangeName(LPCSTR name) override;
    // Zooms to the graphic, then the framework's activation.
    BOOL OnActivate() override { return ZoomThenActivate(NOBJ_PROP_ZOOMTO); }
    BOOL OnDelete() override;
    DWORD GetExtPropInfo(UINT id, DWORD mask) override;
    BOOL CanCreateFromSelection() override;
    BOOL CanSave() override { return FALSE; }
    BOOL CanLoad() override { return FALSE; }
    // Binds the object to the graphic of that ID in the drawing and reads it (a change is fired).
    BOOL Attach(void* drawing, DWORD id) override;
    using CGraphicKind::InitFromAttachment;
    BOOL InitFromAttachment(BOOL fire) override;
    BOOL UpdateAttachment() override;
    // Names the drawing's one selected graphic that has no name yet (one undo step "Modify").
    BOOL CreateAttachment(void* drawing, DWORD id) override;
    // Removes the name from the graphic (one undo step "Modify"); the graphic stays.
    BOOL DeleteAttachment() override;

protected:
    bool NumberOf(UINT id, LONG* out) const override;

private:
    void ShowProps() override {
        ShowNumbers({NOBJ_PROP_ZOOMTO, NOBJ_PROP_VISIBLE, NOBJ_PROP_COLOR, NOBJ_PROP_VIEW_BY_WORKPLANE,
                     NOBJ_PROP_GET_WORKPLANE});
    }

    int m_zoomTo = 0;
    int m_getWorkPlane = 0;
    int m_viewByWorkPlane = 0;
};
