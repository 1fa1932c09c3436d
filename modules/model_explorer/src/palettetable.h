// The module-wide table of palette windows: at most 50, packed from slot 0 in creation order, each
// seen through the small base below (what the collections and the manager ask of a palette).
#pragma once

#include <uictrls.h>

class CNObjDwg;

// A palette window as the collections and the manager see it. The pending state is set by the
// palette when a property edit changes the view or the work plane; the collection reads it while it
// brings the objects' states up to date, so that the object the user just changed keeps its state.
class CPaletteWindowBase {
public:
    virtual ~CPaletteWindowBase() = default;

    int GetPendingViewChange() const { return m_pendingViewChange; }
    int GetPendingWorkPlaneChange() const { return m_pendingWorkPlaneChange; }
    CNamedObject* GetPendingObject() const { return m_pendingObject; }
    UINT GetPendingProperty() const { return m_pendingProperty; }
    void SetPendingViewChange(CNamedObject* object, UINT property) { SetPending(1, 0, object, property); }
    void SetPendingWorkPlaneChange(CNamedObject* object, UINT property) { SetPending(0, 1, object, property); }
    // Clears both pending changes (the object and property stay until the next change).
    void ClearPendingChanges() {
        m_pendingViewChange = 0;
        m_pendingWorkPlaneChange = 0;
    }

    // Ends an open property edit of the palette's list.
    virtual void EndPropertyEditing() = 0;
    // The per-drawing collection the palette shows (null: none).
    virtual void SetCollection(CNObjDwg* collection) = 0;
    virtual CNObjDwg* GetCollection() const = 0;
    // Whether the palette exists and is visible.
    virtual BOOL IsPaletteVisible() const = 0;
    // Follows the drawing's graphic selection.
    virtual void RefreshFromSelection() = 0;
    // Disconnects and clears the property list; refills the list for the current tree item.
    virtual void ClearPropertyList() = 0;
    virtual void RefillList() = 0;

private:
    void SetPending(int view, int workPlane, CNamedObject* object, UINT property) {
        m_pendingViewChange = view;
        m_pendingWorkPlaneChange = workPlane;
        m_pendingObject = object;
        m_pendingProperty = property;
    }

    int m_pendingViewChange = 0;
    int m_pendingWorkPlaneChange = 0;
    CNamedObject* m_pendingObject = nullptr;
    UINT m_pendingProperty = 0;

public:
    // Clears the pending view change with its object and property; a pending work-plane change stays.
    void ClearPendingViewChange() {
        m_pendingViewChange = 0;
        m_pendingObject = nullptr;
        m_pendingProperty = 0;
    }
};

class CPaletteTable {
public:
    static constexpr int kSlots = 50;

    // Enters a palette after the last one; its slot, or -1 when every slot is taken (or it is null or
    // already entered).
    int Add(CPaletteWindowBase* palette);
    // Takes a palette out; the ones after it move up a slot. FALSE when it was not entered.
    BOOL Remove(CPaletteWindowBase* palette);
    int GetCount() const { return m_count; }
    CPaletteWindowBase* GetAt(int slot) const {
        return slot >= 0 && slot < m_count ? m_slots[slot] : nullptr;
    }
    int Find(const CPaletteWindowBase* palette) const;

private:
    CPaletteWindowBase* m_slots[kSlots] = {};
    int m_count = 0;
};

// The module's table.
CPaletteTable& GetPaletteTable();
