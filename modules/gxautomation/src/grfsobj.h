// The Graphics collection: the direct children of one host graphic (the parent) as Graphic objects,
// aggregated into the Graphic object whose graphic is that parent, and the enumerator of children
// that the collection, the Layer and the Selection share.
#pragma once

#include "grflist.h"
#include "grfshapes.h"
#include "gxobject.h"

class CApplicationObject;
class CGraphicObject;
class CGraphicSetsObject;

namespace gxauto {

// An index argument copied by value, 16-bit and unsigned integers made VT_I4.
HRESULT CopyIndex(const VARIANT* index, CComVariant* out);
// Selects or unselects a graphic and tells the drawing's notify engine.
void SetSelectedNotified(DrawingStruct* drawing, GraphicStruct* graphic, int selected);
// The selection notification of one graphic of a drawing.
void NotifyGraphicSelection(DrawingStruct* drawing, GraphicStruct* graphic);
// Announces the removal of a graphic from its parent in a notify record of the drawing (none: no
// record), after clearing the drawing's undo when the graphic is held by notify records.
void AnnounceRemoval(DrawingStruct* drawing, GraphicStruct* graphic);
// Disposes of a graphic an Add made, unless it is gone already (by its handle; 0: none).
void DisposeNewGraphic(INT32 handle);
// The new graphic of an Add: the type (default 11), regen method and inherit flag of the arguments,
// its pen, brush and layer from the drawing's default property tree, a style's defaults or the
// parent. *made tells whether the arguments were read and the host was asked (a failure from then
// on is the host's or a later step's).
HRESULT CreateGraphicForAdd(CApplicationObject* application, IDrawing* drawingObject, VARIANT* type, VARIANT* regen,
                            VARIANT* inherit, VARIANT* style, GraphicStruct* parent, GraphicStruct** out,
                            bool* made);

} // namespace gxauto

class CGraphicsObject : public CGXRoot,
                        public CGraphicListImpl<Graphics, &IID_Graphics, &gxauto::GraphicsSource>,
                        public ISupportErrorInfoImpl<&IID_Graphics> {
public:
    BEGIN_COM_MAP(CGraphicsObject)
    COM_INTERFACE_ENTRY2(IDispatch, Graphics)
    COM_INTERFACE_ENTRY(Graphics)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    // The owner (the Graphic object the collection lives in, not counted) and its application.
    HRESULT Init(CGraphicObject* owner);
    // A new enumerator over the children, without a reference.
    HRESULT CreateEnum(IEnumVARIANT** out);
    // The collection's drawing: that of the owner's graphic, else the drawing its reference keeps.
    DrawingStruct* GetDrawing() const;
    // The parent graphic, null when it was deleted (or without owner).
    GraphicStruct* ParentGraphic() const;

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
    STDMETHODIMP Scale(DOUBLE XScale, DOUBLE YScale, DOUBLE ZScale, VARIANT* XRef, VARIANT* YRef, VARIANT* ZRef,
                       IMatrix** pVal) override;
    STDMETHODIMP RotateAxis(DOUBLE Angle, VARIANT* XAxis, VARIANT* YAxis, VARIANT* ZAxis, VARIANT* X, VARIANT* Y,
                            VARIANT* Z, IMatrix** pVal) override;
    STDMETHODIMP RotateAbsolute(VARIANT* XTo, VARIANT* YTo, VARIANT* ZTo, VARIANT* XFrom, VARIANT* YFrom,
                                VARIANT* ZFrom, VARIANT* XRef, VARIANT* YRef, VARIANT* ZRef, IMatrix** pVal) override;
    STDMETHODIMP MoveAbsolute(DOUBLE X, DOUBLE Y, DOUBLE Z, VARIANT* XRef, VARIANT* YRef, VARIANT* ZRef,
                              IMatrix** pVal) override;
    STDMETHODIMP MoveRelative(DOUBLE X, DOUBLE Y, DOUBLE Z, IMatrix** pVal) override;
    STDMETHODIMP Transform(IMatrix* Transform) override;
    STDMETHODIMP _FindIndex(LONG g, LONG* pVal) override;
    STDMETHODIMP CreateDragOutline(VARIANT* Coords) override;
    STDMETHODIMP GraphicFromID(LONG ID, IGraphic** pVal) override;
    STDMETHODIMP QuerySet(BSTR Query, GraphicSet** pVal) override;

    // ---- drawing into the parent (grfsobj2.cpp) ----
    static const GUID& ShapeSource() { return gxauto::GraphicsSource(); }
    // The parent graphic and its drawing (may be none); E_UNEXPECTED without error information when
    // there is no owner or the parent was deleted.
    HRESULT GetDwgContext(DwgContext* context);
    // The new graphic's object into the result; a graphic that gets no object is disposed.
    HRESULT AdoptNewGraphic(GraphicStruct* graphic, IGraphic** pVal);
    // A group or region of the parent: empty, or (selection non-zero) of its selected children. The
    // copy flag is accepted and not passed on.
    HRESULT CreateGroup(BSTR name, int selection, int copy, IGraphic** pVal);
    // CreateBlock of the parent's selected children, or (`of` one of the children) of that one.
    HRESULT MakeBlock(BSTR Name, GraphicStruct* of, VARIANT* XRef, VARIANT* YRef, VARIANT* ZRef,
                      VARIANT* CopyGraphics, VARIANT* InsertBlock, VARIANT* Insert, Block** pVal);
    HRESULT CreateRegion(BSTR name, int selection, int copy, IGraphic** pVal);
    GX_SHAPE_MEMBERS
    STDMETHODIMP AddConstructionAngularLine(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,
                                            IGraphic** pVal) override;
    STDMETHODIMP AddConstructionHorizontalLine(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) override;
    STDMETHODIMP AddConstructionVerticalLine(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) override;
    STDMETHODIMP AddConstructionCenterAndPointCircle(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1,
                                                     DOUBLE Z1, IGraphic** pVal) override;
    STDMETHODIMP AddConstructionDoublePointCircle(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,
                                                  IGraphic** pVal) override;
    STDMETHODIMP AddConstructionTriplePointCircle(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,
                                                  DOUBLE X2, DOUBLE Y2, DOUBLE Z2, IGraphic** pVal) override;
    STDMETHODIMP AddHatch(IGraphic** pVal) override;
    STDMETHODIMP AddAttributeDefinition(BSTR Tag, DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE Height, VARIANT* Angle,
                                        VARIANT* Width, VARIANT* Offset, VARIANT* Justification, VARIANT* AttFlags,
                                        VARIANT* Default, VARIANT* Prompt, IGraphic** pVal) override;
    STDMETHODIMP CreateBlock(BSTR Name, VARIANT* XRef, VARIANT* YRef, VARIANT* ZRef, VARIANT* CopyGraphics,
                             VARIANT* InsertBlock, VARIANT* Insert, Block** pVal) override;
    STDMETHODIMP AddGroup(VARIANT* Name, VARIANT* Copy, IGraphic** pVal) override;
    STDMETHODIMP AddRegion(VARIANT* pvarName, VARIANT* pvarCopy, IGraphic** pVal) override;
    STDMETHODIMP AddPolys(ZemoPolyType Type, VARIANT* Coords, GraphicSet** NewPolys) override;
    STDMETHODIMP AddPolylines(LONG NumberOfPolylines, VARIANT* Coords, ZEMO_BOOL Closed,
                              GraphicSet** NewPolys) override;

private:
    HRESULT CreateGroupOrRegion(bool region, BSTR name, int selection, int copy, IGraphic** pVal);
    // The GraphicSets collection of the collection's drawing (not counted), null without one.
    CGraphicSetsObject* OwningSets();
    // The parent graphic for a member that needs it: Unexpected without owner or when it was
    // deleted; a pending regeneration is done first.
    HRESULT LiveParent(GraphicStruct** parent, bool regen);
    // The child an Item index names, as its Graphic object (no reference).
    HRESULT FindChild(VARIANT* index, CGraphicObject** out);
    HRESULT ChildAt(GraphicStruct* parent, LONG index, LONG count, GraphicStruct** child);
    // The number of children, kept while the children stay the same.
    LONG CountChildren(GraphicStruct* parent);
    // The owner's transform member, after the checks the collection makes.
    template <class Call>
    HRESULT ForwardTransform(IMatrix** pVal, Call call);
    HRESULT SetSelected(int selected);

    CGraphicObject* m_owner = nullptr;            // not counted: the collection lives inside it
    CApplicationObject* m_application = nullptr;  // not counted
    // The count and the last indexed child: an Item loop steps on from it while the children are
    // unchanged (the host's tree serial stays the same).
    struct IndexCursor {
        GraphicStruct* parent = nullptr;
        ULONGLONG version = 0;
        LONG count = 0;
        LONG index = -1;
        HostPosition pos = 0;
        GraphicStruct* child = nullptr; // the child at index, live while the version holds
    } m_cursor;
};

// The enumerator of a graphic's children: all of them (the Graphics), those of one layer (a
// Layer's), or the selected ones (the Selection's). It keeps its parent Graphic object alive and
// walks the live children; a child disposed of under its cursor ends the walk.
class CEnumGraphics : public CGXRoot, public IEnumVARIANT {
public:
    BEGIN_COM_MAP(CEnumGraphics)
    COM_INTERFACE_ENTRY(IEnumVARIANT)
    END_COM_MAP()

    ~CEnumGraphics();
    // parent counted while the enumerator lives; source (not counted) makes the clones.
    HRESULT Init(CGraphicObject* parent, IUnknown* source, int selection, LONG layer);

    STDMETHODIMP Next(ULONG count, VARIANT* out, ULONG* fetched) override;
    STDMETHODIMP Skip(ULONG count) override;
    STDMETHODIMP Reset() override;
    STDMETHODIMP Clone(IEnumVARIANT** out) override;

private:
    // The next child the filters let through; null at the end.
    GraphicStruct* Fetch(GraphicStruct* parent);
    HRESULT LiveParent(GraphicStruct** parent);

    int m_selection = 0;
    LONG m_layer = 0;
    CGraphicObject* m_parent = nullptr; // counted
    IUnknown* m_source = nullptr;       // counted for a Layer's walk only
    CApplicationObject* m_application = nullptr;
    HostPosition m_pos = -1;
};
