// Named layers and layer sets: a layer of a drawing's layer table as the palette shows and edits it,
// and a set of unattached layer copies whose recorded states are applied in one step.
#pragma once

#include "kindhelpers.h"

#include <coredb.h>
#include <uictrls.h>

#define NOBJ_KIND_LAYER 1
#define NOBJ_KIND_LAYERSET 2
#define NOBJ_PROP_LOCK 10103
#define NOBJ_PROP_ORDER 10104
#define NOBJ_PROP_SET_VISIBLE 10200
#define NOBJ_PROP_SET_COLOR 10201
#define NOBJ_PROP_SET_LOCK 10202
#define NOBJ_PROP_SET_ORDER 10203

class CNamedLayer : public CShownKind {
public:
    CNamedLayer() : CNamedLayer("", 0, 0) {}
    CNamedLayer(LPCSTR name, LONG value, int kind);
    void CommonConstruct() override;

    BOOL OnSetPropValue(UINT id, const VARIANT& value) override;
    void InitProps() override;
    using CDrawingKind::CreateCopy;
    // The copy makes its own host layer unless flags hold 0x100; an attached object hands its own
    // drawing and id.
    CNamedLayer* CreateCopy(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD id) override;
    BOOL OnChangeName(LPCSTR name) override;
    BOOL OnActivate() override;
    BOOL OnDelete() override;
    BOOL GetAttachment(void** handle, DWORD* id) override {
        return AnswerAttachment(static_cast<DWORD>(m_layerId), handle, id);
    }
    // The framework's answer; the active flag also answers bit 2 when the mask asks for it.
    DWORD GetExtPropInfo(UINT id, DWORD mask) override {
        return CNamedObject::GetExtPropInfo(id, mask) | (id == NOBJ_PROP_ACTIVE ? mask & 2 : 0);
    }
    BOOL CanRename() override;
    BOOL CanCreateFromSelection() override { return TRUE; }
    BOOL CanDelete() override;
    BOOL CanSave() override { return TRUE; }
    BOOL CanLoad() override { return TRUE; }
    BOOL Attach(void* drawing, DWORD id) override;
    using CDrawingKind::IsAttached;
    BOOL IsAttached(DrawingStruct* drawing, DWORD id, int kind);
    using CDrawingKind::IsKind;
    // Whether the graphic lies on the layer.
    BOOL IsKind(DrawingStruct* drawing, GraphicStruct* graphic) override;
    using CDrawingKind::InitFromAttachment;
    BOOL InitFromAttachment(BOOL fire) override;
    BOOL UpdateAttachment() override;
    BOOL CheckAttachment() override;
    BOOL CreateAttachment(void* drawing, DWORD id) override;
    BOOL DeleteAttachment() override;

    // Set by the palette's table listing for the entry with id 1.
    void SetDefaultLayer(int flag) { m_defaultLayer = flag; }
    TableEntry GetLayerId() const { return m_layerId; }
    int GetLock() const { return m_lock; }
    WORD GetOrder() const { return m_order; }

protected:
    bool NumberOf(UINT id, LONG* out) const override;
    void CopyValuesTo(CShownKind* target) const override;

private:
    // Whether the protected names, ids and the default flag allow a change (the status bits aside).
    BOOL IsChangeable() const;
    // Deselects the selected graphics on this layer when `deselect` (code 31 for each); answers how
    // many selected graphics lay on it.
    int WalkSelected(bool deselect, bool move);

    TableEntry m_layerId = -1;
    int m_lock = 0;
    WORD m_order = 0;
    int m_defaultLayer = 0;
};

// Its activation carries the members' recorded states over to the drawing's layers.
class CNamedLayersSet : public CNamedSwitchesSet {
public:
    CNamedLayersSet() : CNamedLayersSet("", 0, 0) {}
    CNamedLayersSet(LPCSTR name, LONG value, int kind);

    using CNamedSwitchesSet::CreateCopy;
    CNamedLayersSet* CreateCopy(LPCSTR name, DWORD flags) override;
};
