// A drawing's named objects, kept in step with the drawing: layer, work-plane and view objects mirror
// entries of its tables; light, camera, named-graphic and category objects mirror its graphics. The
// collection also keeps the momentary states (the active layer, work plane, view or camera and the
// one-shot action properties) right when the drawing's variables change.
#pragma once

// The kinds it makes.
#include "namedcamera.h"
#include "namedcategory.h"
#include "namedgraphic.h"
#include "namedlayer.h"
#include "namedlight.h"
#include "namedview.h"
#include "namedwplane.h"

#include <coredb.h>
#include <uictrls.h>

// The dirty mask: bit (kind - 1) stands for kind.
#define NOBJ_DIRTY_ALL 0xFFFFFFFFu
// Reload's flag for a full reload.
#define NOBJ_RELOAD_FULL 0x8000u

// The kind of a graphic's object: 9 a light, 7 a camera, else 11 with an aux name, else 12 with
// categories, else 0.
int GetGraphicKind(GraphicStruct* graphic);
// The kind of a drawing's table: 1 layers, 2 layer sets, 3 coordinate systems, 5 views, else 0.
int GetTableKind(DrawingStruct* drawing, TableStruct* table);

class CNObjDwg : public CNamedObjectsArray {
public:
    explicit CNObjDwg(DrawingStruct* drawing);

    DrawingStruct* GetDrawing() const { return m_drawing; }
    DWORD GetDirtyMask() const { return m_dirtyMask; }
    void SetDirtyMask(DWORD mask) { m_dirtyMask = mask; }
    void AddDirtyKinds(DWORD mask) { m_dirtyMask |= mask; }
    void ClearDirtyKinds(DWORD mask) { m_dirtyMask &= ~mask; }
    const CString& GetCurrentLayer() const { return m_currentLayer; }

    // A new default object of a kind that has a factory, else null.
    static CNamedObject* CreateNamedObject(int kind);

    // The light, camera or named-graphic object attached to the graphic (the graphic's own kind
    // looked up first); `index` (may be null) gets its index, -1 when none.
    CNamedObject* FindByGraphic(GraphicStruct* graphic, int* index);
    CNamedObject* FindByTableEntry(TableStruct* table, TableEntry id, int* index);
    // The first object of the kind with exactly this name.
    CNamedObject* FindByName(int kind, LPCSTR name) const;

    // 1 when the graphic has a light, camera or named-graphic object now.
    int AddFromGraphic(GraphicStruct* graphic, BOOL fromAttachment);
    // 1 when an object was found (a category object is never removed here).
    int RemoveByGraphic(GraphicStruct* graphic);
    // Refresh, removal or addition after a change of the graphic; 1 when something was done.
    int UpdateFromGraphic(GraphicStruct* graphic);
    int AddFromTableEntry(TableStruct* table, TableEntry id, LONG ignored, BOOL fromAttachment);
    int RemoveByTableEntry(TableStruct* table, TableEntry id);
    int UpdateFromTableEntry(TableStruct* table, TableEntry id, LONG ignored, DWORD flags);
    // Marks the layer of the name (null: the selection's layer, else the drawing's current one) as
    // the active one, when it differs from the one marked last.
    int SetCurrentLayer(LPCSTR name);
    int RefreshViewStates(ViewportStruct* viewport, int skipFlag, CNamedObject* skipObject, UINT skipProperty);
    int RefreshWorkPlaneStates(const MatrixStruct* matrix, int skipFlag, CNamedObject* skipObject, UINT skipProperty);
    BOOL RemoveKinds(int kind1, int kind2 = 0, int kind3 = 0, int kind4 = 0);
    int Reload(DWORD flags);
    int ReloadAll(DWORD kinds) { return Reload(kinds | NOBJ_RELOAD_FULL); }

private:
    // The object of the kind attached to the graphic (through its ID), else null.
    CNamedObject* GraphicObject(GraphicStruct* graphic, int kind) const;
    // AddFromGraphic; the graphic's category names go to `names` when given, else their objects are
    // refreshed or made at once.
    int AddGraphic(GraphicStruct* graphic, BOOL fromAttachment, CStringArray* names);
    int UpdateGraphic(GraphicStruct* graphic, CStringArray* names);
    // Refreshes the category object of the name or makes one.
    void TouchCategory(LPCSTR name);
    // A new light, camera or named-graphic object attached to the graphic (not yet added).
    CNamedObject* MakeGraphicObject(GraphicStruct* graphic, int kind, const CString& auxName,
                                    const RegenLightRecord& record);
    // A light without aux name is named from its type and the number of lights, and the name is
    // written to the graphic.
    CNamedObject* MakeLight(GraphicStruct* graphic, const RegenLightRecord& record, const CString& auxName);

    DrawingStruct* m_drawing;
    DWORD m_dirtyMask = NOBJ_DIRTY_ALL;
    CString m_currentLayer;
};
