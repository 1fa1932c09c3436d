// Named layers and layer sets: a layer of a drawing's layer table as the palette shows and edits it,
// and a set of unattached layer copies whose recorded states are applied in one step.
#pragma once

#include "kindhelpers.h"

#include <coredb.h>
#include <uictrls.h>

#define NOBJ_KIND_LAYER 1
#define NOBJ_KIND_LAYERSET 2
#define NOBJ_PROP_VISIBLE 10101
#define NOBJ_PROP_COLOR 10102
#define NOBJ_PROP_LOCK 10103
#define NOBJ_PROP_ORDER 10104
#define NOBJ_PROP_SET_VISIBLE 10200
#define NOBJ_PROP_SET_COLOR 10201
#define NOBJ_PROP_SET_LOCK 10202
#define NOBJ_PROP_SET_ORDER 10203

class CNamedLayer : public CNamedObject {
public:
    CNamedLayer();
    CNamedLayer(LPCSTR name, LONG value, int kind);
    void CommonConstruct() override;

    void DeleteThis() override { delete this; }
    BOOL OnSetPropValue(UINT id, const VARIANT& value) override;
    BOOL GetPropValue(UINT id, VARIANT* value) override;
    void InitProps() override;
    void InitNObjects() override {}
    CNamedObject* CreateCopy(DWORD flags) override { return CreateCopy(nullptr, flags, nullptr, 0); }
    CNamedObject* CreateNew() override { return CreateCopy(nullptr, 0, nullptr, 0); }
    // A copy named `name` (null: this one's name) that makes its own host layer unless flags hold
    // 0x100; an attached object hands its own drawing and id.
    CNamedLayer* CreateCopy(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD id);
    BOOL CopyTo(CNamedObject* target, DWORD flags) override;
    BOOL OnChangeName(LPCSTR name) override;
    BOOL OnActivate() override;
    BOOL OnDelete() override;
    BOOL CanUpdate() override { return TRUE; }
    BOOL GetAttachment(void** handle, DWORD* id) override;
    // The framework's answer; the active flag also answers bit 2 when the mask asks for it.
    DWORD GetExtPropInfo(UINT id, DWORD mask) override {
        return CNamedObject::GetExtPropInfo(id, mask) | (id == NOBJ_PROP_ACTIVE ? mask & 2 : 0);
    }
    BOOL CanRename() override;
    BOOL CanCreateFromSelection() override { return TRUE; }
    BOOL CanActivate() override { return TRUE; }
    BOOL CanDelete() override;
    BOOL CanEditProperties() override { return TRUE; }
    BOOL CanSave() override { return TRUE; }
    BOOL CanLoad() override { return TRUE; }
    BOOL Attach(void* drawing, DWORD id) override;
    BOOL IsAttached() override { return CheckAttachment(); }
    BOOL IsAttached(DrawingStruct* drawing, DWORD id, int kind);
    BOOL IsKind(int kind) override { return CNamedObject::IsKind(kind); }
    BOOL IsKind(DrawingStruct* drawing, GraphicStruct* graphic);
    BOOL InitFromAttachment() override { return InitFromAttachment(TRUE); }
    BOOL InitFromAttachment(BOOL fire);
    BOOL UpdateAttachment() override;
    BOOL CheckAttachment() override;
    BOOL CreateAttachment(void* drawing, DWORD id) override;
    BOOL DeleteAttachment() override;

    // Set by the palette's table listing for the entry with id 1.
    void SetDefaultLayer(int flag) { m_defaultLayer = flag; }
    DrawingStruct* GetDrawing() const { return m_drawing; }
    TableEntry GetLayerId() const { return m_layerId; }
    int GetVisible() const { return m_visible; }
    int GetLock() const { return m_lock; }
    int GetColor() const { return m_colour; }
    WORD GetOrder() const { return m_order; }

private:
    // Whether the protected names, ids and the default flag allow a change (the status bits aside).
    BOOL IsChangeable() const;
    // Deselects the selected graphics on this layer when `deselect` (code 31 for each); answers how
    // many selected graphics lay on it.
    int WalkSelected(bool deselect, bool move);

    DrawingStruct* m_drawing = nullptr;
    TableEntry m_layerId = -1;
    int m_visible = 1;
    int m_colour = 0;
    int m_lock = 0;
    WORD m_order = 0;
    int m_defaultLayer = 0;
};

class CNamedLayersSet : public CNamedSwitchesSet {
public:
    CNamedLayersSet();
    CNamedLayersSet(LPCSTR name, LONG value, int kind);
    void CommonConstruct() override;

    void DeleteThis() override { delete this; }
    CNamedObject* CreateCopy(DWORD flags) override { return CreateCopy(nullptr, flags); }
    CNamedObject* CreateNew() override { return CreateCopy(nullptr, 0); }
    CNamedLayersSet* CreateCopy(LPCSTR name, DWORD flags);
    BOOL OnChangeName(LPCSTR name) override;
    // Carries the members' recorded states over to the drawing's layers through the switches.
    BOOL OnActivate() override;
    BOOL OnDelete() override;
    BOOL CanUpdate() override { return TRUE; }
    BOOL GetAttachment(void** handle, DWORD* id) override;
    BOOL CanCreateFromSelection() override { return TRUE; }
    BOOL CanActivate() override { return TRUE; }
    BOOL CanDelete() override { return TRUE; }
    BOOL CanEditProperties() override { return FALSE; }
    BOOL CanSave() override { return TRUE; }
    BOOL CanLoad() override { return TRUE; }
    BOOL CanSelectBy() override { return FALSE; }

private:
    std::span<const UINT> SwitchIds() const override;
    int* SwitchOf(UINT id) override;

    DrawingStruct* m_drawing = nullptr;
    int m_switches[4] = {1, 1, 1, 1}; // 10200 visible, 10201 colour, 10202 lock, 10203 order
};
