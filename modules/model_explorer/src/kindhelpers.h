// What the palette's kinds share: 32-bit property values, the name shown in the property list, the
// framework's answers and copying of the kinds that stand for something of a drawing, and the sets.
#pragma once

#include <coredb.h>
#include <uictrls.h>

#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

// The visibility and colour properties of the kinds that show them.
#define NOBJ_PROP_VISIBLE 10101
#define NOBJ_PROP_COLOR 10102

VARIANT I4Value(LONG value);
// The value as a 32-bit integer; false when it does not convert.
bool ToI4(const VARIANT& value, LONG* out);
// Puts the name into the object's property collection (as the name property's value).
void ShowNameProperty(CNamedObject* object, LPCSTR name);
// The name a copy of the object takes: `name`, or the object's own when null.
inline LPCSTR CopyName(const CNamedObject* object, LPCSTR name) {
    return name ? name : static_cast<LPCSTR>(object->GetName());
}
// Refuses a new name: a simple beep, and the property list is told the current name again.
void RefuseName(CNamedObject* object);

// A kind whose objects stand for something of a drawing (a table entry, a graphic, a name graphics
// carry): the framework's answers these kinds give alike, their copies and new objects, and their
// 32-bit properties.
class CDrawingKind : public CNamedObject {
public:
    using CNamedObject::CNamedObject;

    void DeleteThis() override { delete this; }
    BOOL GetPropValue(UINT id, VARIANT* value) override;
    void InitNObjects() override {}
    CNamedObject* CreateCopy(DWORD flags) override { return CreateCopy(nullptr, flags, nullptr, 0); }
    CNamedObject* CreateNew() override { return CreateNew(nullptr, 0, nullptr, 0); }
    // A copy named `name` (null: this one's name) with this one's values (flags as CopyTo); unless
    // flags hold NOBJ_COPY_NOATTACH it is attached in the drawing (each kind says how).
    virtual CDrawingKind* CreateCopy(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD id) = 0;
    // A new object from this one as a template: a copy, unless the kind takes the drawing's state first.
    virtual CDrawingKind* CreateNew(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD id) {
        return CreateCopy(name, flags, drawing, id);
    }
    BOOL CanUpdate() override { return TRUE; }
    BOOL CanActivate() override { return TRUE; }
    BOOL CanDelete() override { return TRUE; }
    BOOL CanEditProperties() override { return TRUE; }
    BOOL IsAttached() override { return CheckAttachment(); }
    BOOL IsKind(int kind) override { return CNamedObject::IsKind(kind); }
    // Whether the object stands for the graphic of the drawing, or for something the graphic carries
    // or lies on; none here.
    virtual BOOL IsKind(DrawingStruct*, GraphicStruct*) { return FALSE; }
    BOOL InitFromAttachment() override { return InitFromAttachment(TRUE); }
    // Reads the host object again; `fire`: a change is told.
    virtual BOOL InitFromAttachment(BOOL fire) = 0;

    DrawingStruct* GetDrawing() const { return m_drawing; }

protected:
    // The 32-bit value of a property the kind keeps in a member; false for another property.
    virtual bool NumberOf(UINT, LONG*) const { return false; }
    // The number of the property among (id, number) pairs; false when it is none of them.
    static bool FindNumber(UINT id, std::initializer_list<std::pair<UINT, int>> numbers, LONG* out);
    // Adds the properties with their current numbers, in this order.
    void AddNumbers(std::initializer_list<UINT> ids);
    // Puts the current numbers of these properties into the property collection.
    void ShowNumbers(std::initializer_list<UINT> ids);
    // A new object of the kind named `name` (null: this one's name) that takes this one's values
    // (CopyTo, never the host object itself), then makes its own attachment in the drawing unless
    // flags hold NOBJ_COPY_NOATTACH.
    template <class Kind>
    Kind* NewCopy(LPCSTR name, DWORD flags, DrawingStruct* drawing, DWORD id) {
        auto* copy = new Kind(CopyName(this, name), 0, m_nKind);
        CopyTo(copy, flags | NOBJ_COPY_NOATTACH);
        if (!(flags & NOBJ_COPY_NOATTACH)) copy->CreateAttachment(drawing, id);
        return copy;
    }
    // The drawing and the host object's id, when CheckAttachment answers TRUE.
    BOOL AnswerAttachment(DWORD ownId, void** handle, DWORD* id);
    // Sets the zoom-to action (the host's own true, as the palette passes it), then the framework's
    // activation.
    BOOL ZoomThenActivate(UINT zoomId);

    DrawingStruct* m_drawing = nullptr;
};

// A kind whose things the palette shows or hides and colours: the visibility and colour it holds.
class CShownKind : public CDrawingKind {
public:
    using CDrawingKind::CDrawingKind;

    // The framework's copy; with values (NOBJ_COPY_VALUES) a target of the same kind also takes the
    // visibility, the colour and the kind's own values (CopyValuesTo), then shows them (ShowProps).
    BOOL CopyTo(CNamedObject* target, DWORD flags) override;

    int GetVisible() const { return m_visible; }
    int GetColor() const { return m_colour; }

protected:
    // Visibility and colour; a kind answers its other numbers and asks this for these.
    bool NumberOf(UINT id, LONG* out) const override;
    // The kind's own values besides visibility and colour, into a target of the same kind.
    virtual void CopyValuesTo(CShownKind*) const {}
    // Puts the values the kind holds into its property collection.
    virtual void ShowProps() {}

    int m_visible = 1;
    int m_colour = 0;
};

// A kind bound to one graphic of a drawing by the graphic's ID.
class CGraphicKind : public CShownKind {
public:
    using CDrawingKind::IsAttached;
    using CShownKind::CShownKind;

    BOOL GetAttachment(void** handle, DWORD* id) override {
        return AnswerAttachment(static_cast<DWORD>(m_graphicId), handle, id);
    }
    BOOL CheckAttachment() override;
    BOOL IsAttached(DrawingStruct* drawing, GraphicStruct* graphic, int kind);
    BOOL IsKind(DrawingStruct* drawing, GraphicStruct* graphic) override {
        return IsAttached(drawing, graphic, 0);
    }
    using CDrawingKind::IsKind;

    LONG GetGraphicId() const { return m_graphicId; }
    // The live graphic, or null when not attached.
    GraphicStruct* GetGraphic();

protected:
    // Binds to the graphic of that ID in the drawing (the collection finds the object by it).
    void BindGraphic(void* drawing, DWORD id);

    GraphicStruct* m_graphic = nullptr;
    LONG m_graphicId = 0;
};

// A set kind whose properties are switches (32-bit integers) saying which of the members' recorded
// values its activation carries over; setting a switch touches nothing in the drawing.
class CNamedSwitchesSet : public CNamedObject {
public:
    // Every switch on, the properties added and the member collection made. `switchIds`: the switch
    // properties in the order the property list shows them (static storage).
    CNamedSwitchesSet(int kind, LPCSTR name, std::span<const UINT> switchIds);
    BOOL OnSetPropValue(UINT id, const VARIANT& value) override;
    BOOL GetPropValue(UINT id, VARIANT* value) override;
    void InitProps() override;
    // The framework's, then every switch on.
    void CommonConstruct() override;

    void DeleteThis() override { delete this; }
    CNamedObject* CreateCopy(DWORD flags) override { return CreateCopy(nullptr, flags); }
    CNamedObject* CreateNew() override { return CreateCopy(nullptr, 0); }
    // A copy named `name` (null: this one's name) with this one's switches; never attached.
    virtual CNamedSwitchesSet* CreateCopy(LPCSTR name, DWORD flags) = 0;
    BOOL OnChangeName(LPCSTR name) override;
    // Carries the members' recorded values over to the owning collection's objects through the
    // switches; FALSE (nothing carried) without an owning collection.
    BOOL OnActivate() override;
    BOOL OnDelete() override;
    // A set stands for nothing of a drawing: no handle, id 0.
    BOOL GetAttachment(void** handle, DWORD* id) override;
    BOOL CanUpdate() override { return TRUE; }
    BOOL CanCreateFromSelection() override { return TRUE; }
    BOOL CanActivate() override { return TRUE; }
    BOOL CanDelete() override { return TRUE; }
    BOOL CanEditProperties() override { return FALSE; }
    BOOL CanSave() override { return TRUE; }
    BOOL CanLoad() override { return TRUE; }
    BOOL CanSelectBy() override { return FALSE; }

    std::span<const UINT> SwitchIds() const { return m_switchIds; }
    // The switch of a property id (null for another id).
    int* SwitchOf(UINT id);

protected:
    // A new set of the kind named `name` (null: this one's name) with this one's values (CopyTo,
    // never attached) and switches.
    template <class Set>
    Set* CopySet(LPCSTR name, DWORD flags) {
        auto* copy = new Set(CopyName(this, name), 0, m_nKind);
        CopyTo(copy, flags | NOBJ_COPY_NOATTACH);
        CopySwitchesTo(copy);
        return copy;
    }
    // Gives `target` (a set of the same kind) this set's switches.
    void CopySwitchesTo(CNamedSwitchesSet* target) { target->m_switches = m_switches; }

private:
    std::span<const UINT> m_switchIds;
    std::vector<int> m_switches; // in the order of m_switchIds
};
