// The GraphicSet: a named or unnamed list of Graphic objects (counted, repeats allowed, never IDs and
// never owning a graphic), listed in the drawing's GraphicSets or standing alone, and the
// GraphicSets collection that lists the sets of one Drawing object.
//
// The states of a set and how it moves between them:
//
//   listed ---------- Delete, or its collection goes -------> without owner
//     |   (a temporary entry is uncounted: the last client          ^
//     |    release destroys the set and takes the entry out)        |
//     +--------------- last reference -------> destroyed <---- last reference
//   owned unlisted --- Delete (E_FAIL), or its collection goes ----^  (without owner)
//
// - listed: the collection's entry holds a reference (a set that is not temporary) or none (a
//   temporary set: its clients alone keep it).
// - owned unlisted: names the collection as owner without an entry (sets of AddPolylines).
// - without owner: Explode's sets, a set after Delete, a set whose collection went.
// - destroyed: its own Delete runs first and takes a listed entry out.
// Every set made for a collection stays on that collection's uncounted list of dependents until it
// is destroyed; when the collection goes it clears their owner and Drawing links, and when the
// Drawing object lets the collection go their Drawing links, so that no set held by a script
// reaches a collection or Drawing object that is gone.
#pragma once

#include "grflist.h"
#include "grfshapes.h"
#include "gsetsobj.h"

#include <vector>

class CGraphicSetObject : public CGXRoot,
                          public CGraphicListImpl<GraphicSet, &IID_GraphicSet, &gxauto::SetsSource>,
                          public ISupportErrorInfoImpl<&IID_GraphicSet> {
public:
    BEGIN_COM_MAP(CGraphicSetObject)
    COM_INTERFACE_ENTRY2(IDispatch, GraphicSet)
    COM_INTERFACE_ENTRY(GraphicSet)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    ~CGraphicSetObject();
    // The destruction of the object: its own Delete first.
    void FinalRelease();

    // Owner (may be null), name (copied; null: none) and the temporary flag; does not list the set.
    HRESULT Init(CGraphicSetsObject* owner, BSTR name, BOOL temporary);
    // The position an Item or Remove index names.
    HRESULT ResolveIndex(VARIANT* index, LONG* position);
    // Appends a Graphic (with a reference), as AddGraphic does.
    void Append(IDispatch* graphic);
    LONG MemberCount() const { return LONG(m_members.size()); }

    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_Count(LONG* pVal) override;
    STDMETHODIMP get_Drawing(IDrawing** pVal) override;
    STDMETHODIMP get_Item(VARIANT* Index, IGraphic** pVal) override;
    STDMETHODIMP get_Parent(IDispatch** pVal) override;
    STDMETHODIMP get__NewEnum(IUnknown** pVal) override;
    STDMETHODIMP Add(VARIANT* GraphicType, VARIANT* RegenMethod, VARIANT* Inherit, VARIANT* Style, VARIANT* Before,
                     VARIANT* After, IGraphic** pVal) override;
    STDMETHODIMP AddGraphic(IGraphic* Graphic, VARIANT* Before, VARIANT* After) override;
    STDMETHODIMP CalcBoundingBox(VARIANT* Transform, BoundingBox** pVal) override;
    STDMETHODIMP Clear(VARIANT* CosmeticOnly) override;
    STDMETHODIMP Draw(VARIANT* View) override;
    STDMETHODIMP Remove(VARIANT* Index, IGraphic** pVal) override;
    STDMETHODIMP Select() override;
    STDMETHODIMP Unselect() override;
    STDMETHODIMP _FindIndex(LONG g, LONG* pVal) override;
    STDMETHODIMP get_Index(LONG* pVal) override { return Unprovided(pVal); }
    STDMETHODIMP get_Name(BSTR* pVal) override;
    STDMETHODIMP Delete() override;
    STDMETHODIMP Duplicate(GraphicSet** pVal) override { return Unprovided(pVal); }
    // ---- drawing into the set's drawing, per-member operations (gsetobj2.cpp) ----
    STDMETHODIMP SetForAll(VARIANT* PropertyName, VARIANT* Value) override;
    STDMETHODIMP GraphicFromID(LONG ID, IGraphic** pVal) override;
    static const GUID& ShapeSource() { return gxauto::SetsSource(); }
    // The set's drawing and its root graphic, fifth word 1; E_UNEXPECTED without error information
    // when the set has no drawing or root.
    HRESULT GetDwgContext(DwgContext* context);
    // The new graphic's object into the result, appended to the set; on failure the graphic goes.
    HRESULT AdoptNewGraphic(GraphicStruct* graphic, IGraphic** pVal);
    GX_SHAPE_MEMBERS

private:
    friend class CGraphicSetsObject;
    HRESULT SetSelected(int selected);
    // The set's interface pointer, as the collection's entry holds it.
    IDispatch* Self() { return static_cast<IDispatch*>(static_cast<GraphicSet*>(this)); }

    BSTR m_name = nullptr;
    BOOL m_temporary = FALSE;
    BOOL m_beingDestroyed = FALSE;
    CApplicationObject* m_application = nullptr; // not counted
    CDrawingObject* m_drawing = nullptr;         // not counted; cleared when it goes
    CGraphicSetsObject* m_owner = nullptr;       // not counted; null without owner and after Delete
    CGraphicSetsObject* m_dependentOf = nullptr; // the collection whose dependents list holds the set
    // Takes every member out, releasing each.
    void ClearMembers();
    std::vector<IDispatch*> m_members; // each counted
};

namespace gxauto {
// A new empty set without owner, with one reference: what NewGraphicSet makes for Explode.
HRESULT NewUnownedGraphicSet(GraphicSet** out);
} // namespace gxauto
