// The Layer object: one entry of a drawing's layer table, with its display settings and Delete
// (layerobj.cpp), and a collection of the graphics that lie on the layer (layergrf.cpp). It caches
// no host value: every member finds its drawing again through its collection's owner.
#pragma once

#include "grflist.h"
#include "layersobj.h"

#include <appapi.h>

// Presents one layer table entry to automation clients in two roles: as a record with settings,
// and as a list of the graphics that lie on it. The bases supply the collection pointer and the
// entry id, and the members build on these two: collection to owner, owner to drawing handle,
// drawing to root, root to the children whose layer equals the id. The id is shared state, so when
// Delete clears the entry, the setting members of the same object answer S_FALSE from then on.
class CLayerObject
    : public CGXRoot,
      public CGraphicListImpl<Layer, &IID_Layer, &gxauto::SetsSource>,
      public ISupportErrorInfoImpl<&IID_Layer>,
      public CTableEntryObjectImpl<CLayersObject::TableImpl, CLayerObject, &CLSID_XDrawing, 0> {
public:
    // QueryInterface answers only for the interfaces listed here, so an interface added to the
    // bases needs a line as well. IDispatch is reached by way of Layer, which makes late-bound
    // callers see the members of Layer.
    BEGIN_COM_MAP(CLayerObject)
    COM_INTERFACE_ENTRY2(IDispatch, Layer)
    COM_INTERFACE_ENTRY(Layer)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    // ---- the drawing of the layer (layerobj.cpp) ----
    // The host drawing: the _Handle of the collection's owner; null without a collection, an owner or
    // a handle.
    DrawingStruct* GetDrawingHandle();
    // The owning Drawing object (counted), or null.
    IDrawing* GetDrawingObject();
    // The drawing's current root graphic; Unexpected (reported) without a drawing or a root.
    HRESULT GetRootGraphic(DrawingStruct** drawing, GraphicStruct** root);
    // The graphics of the layer: the children of the root on it, in the root's walk (filter 1).
    static GraphicStruct* FirstOnLayer(GraphicStruct* root, HostPosition* cursor, TableEntry layer);
    // Continues the walk that FirstOnLayer began and needs the same root, cursor and layer. The
    // position lives in the caller's cursor and not in the object, so separate walks with cursors
    // of their own do not disturb each other.
    static GraphicStruct* NextOnLayer(GraphicStruct* root, HostPosition* cursor, TableEntry layer);
    // The layer id (0: the object has no entry).
    TableEntry LayerID() const { return m_id; }

    // ---- the template's members and the layer's own (layerobj.cpp) ----
    GX_TABLE_ENTRY_MEMBERS
    GX_TABLE_ENTRY_ID
    STDMETHODIMP put_Name(BSTR value) override { return EntryImpl::put_Name(value); }
    // The cost grows with the number of the root's children, not with the number on this layer, so
    // a loop should read the count once and keep it.
    STDMETHODIMP get_Count(LONG* pVal) override;
    // Returns the drawing through get_Parent, whereas GetDrawingObject asks the collection
    // directly.
    STDMETHODIMP get_Drawing(IDrawing** pVal) override;
    // Despite its place on the layer, this is a setting of the drawing: Layer objects of one
    // drawing all read the same variable. A null result with S_OK means that the variable could
    // not be read.
    STDMETHODIMP get_BrushStyle(BrushStyle** pVal) override;
    // Changes what get_BrushStyle returns for the other layers of the drawing too. It takes a
    // VT_BSTR, VT_DISPATCH or VT_I4 value, directly or by reference.
    STDMETHODIMP put_BrushStyle(VARIANT* value) override;
    // Without an entry the result is S_FALSE and the colour 0, which is also a valid colour, so
    // the HRESULT is what tells the two apart.
    STDMETHODIMP get_Color(ZEMO_COLOR* pVal) override;
    // The setters built on ChangeLayer each open a notify record of their own, so setting five
    // properties gives five records. CLayersObject::Add sets them all on a new layer under one.
    STDMETHODIMP put_Color(ZEMO_COLOR value) override;
    // Reads False on an object without an entry, because the out value is cleared before the entry
    // is checked; Frozen and Visible behave alike.
    STDMETHODIMP get_Editable(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_Editable(ZEMO_BOOL value) override;
    STDMETHODIMP get_Frozen(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_Frozen(ZEMO_BOOL value) override;
    // The out pointer is cleared first, so it is null both on S_FALSE and on the errors raised
    // before the style lookup.
    STDMETHODIMP get_LineStyle(LineStyle** pVal) override;
    // Only the line style is changed here. A real number is not split off as a width, as
    // CLayersObject::Add does with its LineStyle argument; the width has its own property.
    STDMETHODIMP put_LineStyle(VARIANT* value) override;
    // Answered by Unprovided after the pointer check; the same holds for get_Style and Duplicate,
    // while the setters go to Unprovided directly and ignore their argument.
    STDMETHODIMP get_Properties(Properties** pVal) override;
    STDMETHODIMP get_Style(Style** pVal) override;
    STDMETHODIMP put_Style(VARIANT* value) override;
    STDMETHODIMP get_Visible(ZEMO_BOOL* pVal) override;
    STDMETHODIMP put_Visible(ZEMO_BOOL value) override;
    // Writes *pVal only on S_OK, so a caller that ignores S_FALSE goes on with whatever the
    // variable held before.
    STDMETHODIMP get_ZOrder(LONG* pVal) override;
    STDMETHODIMP put_ZOrder(LONG value) override;
    // S_OK does not prove that the layer has gone, since the host may keep it. LayerID() tells: it
    // is 0 after the object was unbound. A second call on an unbound object answers S_FALSE as
    // long as the drawing is found.
    STDMETHODIMP Delete() override;
    STDMETHODIMP Duplicate(BSTR Name, Layer** pVal) override;
    // Leaves *pVal alone unless the result is S_OK, as get_ZOrder does.
    STDMETHODIMP get_Width(DOUBLE* pVal) override;
    STDMETHODIMP put_Width(DOUBLE value) override;
    STDMETHODIMP get_PrintStyle(VARIANT* pVal) override;
    STDMETHODIMP put_PrintStyle(VARIANT* value) override;

    // ---- the graphics on the layer (layergrf.cpp) ----
    // A new enumerator over the layer's graphics (one reference); also what a clone of one starts.
    HRESULT CreateGraphicsEnum(IEnumVARIANT** out);
    // Names the same function as the third argument of CGraphicListImpl in the base list, so the
    // two have to change together. The setting members in layerobj.cpp report under CLSID_XDrawing
    // instead.
    static const GUID& ShapeSource() { return gxauto::SetsSource(); }
    // The construction context of the one-graphic members: drawing, root, layer id.
    HRESULT GetDwgContext(DwgContext* context);
    // The new graphic's object into the result; a graphic that gets no object is disposed of.
    HRESULT AdoptNewGraphic(GraphicStruct* graphic, IGraphic** pVal);
    STDMETHODIMP get_Item(VARIANT* Index, IGraphic** pVal) override;
    STDMETHODIMP get__NewEnum(IUnknown** pVal) override;
    // The result is a graphic, not a layer; a new layer comes from Add of the collection,
    // CLayersObject.
    STDMETHODIMP Add(VARIANT* GraphicType, VARIANT* RegenMethod, VARIANT* Inherit, VARIANT* Style,
                     VARIANT* Before, VARIANT* After, IGraphic** pVal) override;
    STDMETHODIMP AddGraphic(IGraphic* Graphic, VARIANT* Before, VARIANT* After) override;
    STDMETHODIMP CalcBoundingBox(VARIANT* Transform, BoundingBox** pVal) override;
    STDMETHODIMP Clear(VARIANT* CosmeticOnly) override;
    STDMETHODIMP Remove(VARIANT* Index, IGraphic** pVal) override;
    STDMETHODIMP Select() override;
    STDMETHODIMP Unselect() override;
    // In this and the following members a point is three neighbouring DOUBLEs in the order X, Y,
    // Z. The compiler cannot notice two swapped coordinates, so the order needs care in each
    // definition and call.
    STDMETHODIMP AddConstructionAngularLine(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,
                                            IGraphic** pVal) override;
    STDMETHODIMP AddConstructionHorizontalLine(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) override;
    STDMETHODIMP AddConstructionVerticalLine(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) override;
    STDMETHODIMP AddConstructionCenterAndPointCircle(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1,
                                                     DOUBLE Z1, IGraphic** pVal) override;
    STDMETHODIMP AddConstructionDoublePointCircle(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1,
                                                  DOUBLE Z1, IGraphic** pVal) override;
    STDMETHODIMP AddConstructionTriplePointCircle(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1,
                                                  DOUBLE Z1, DOUBLE X2, DOUBLE Y2, DOUBLE Z2,
                                                  IGraphic** pVal) override;
    STDMETHODIMP AddDot(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) override;
    STDMETHODIMP AddStar(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) override;
    STDMETHODIMP AddSquare(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) override;
    STDMETHODIMP AddCross(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) override;
    STDMETHODIMP AddCircle(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) override;
    STDMETHODIMP AddLineSingle(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,
                               IGraphic** pVal) override;
    // The LONG follows six DOUBLEs; C++ converts silently between the two, so a misplaced argument
    // still compiles.
    STDMETHODIMP AddLinePolygon(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1, LONG nsides,
                                IGraphic** pVal) override;
    STDMETHODIMP AddLineRectangle(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,
                                  IGraphic** pVal) override;
    STDMETHODIMP AddLineRotatedRectangle(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,
                                         DOUBLE Height, IGraphic** pVal) override;
    STDMETHODIMP AddLinePerpendicular(IGraphic* PerpTo, DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1,
                                      DOUBLE Z1, IGraphic** pVal) override;
    STDMETHODIMP AddLineParallel(IGraphic* ParallelTo, DOUBLE X0, DOUBLE Y0, DOUBLE Z0,
                                 IGraphic** pVal) override;
    STDMETHODIMP AddLineMultiline(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) override;
    STDMETHODIMP AddLineIrregularPolygon(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) override;
    STDMETHODIMP AddCurveBezier(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) override;
    STDMETHODIMP AddCurveSpline(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, IGraphic** pVal) override;
    STDMETHODIMP AddCircleCenterAndPoint(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,
                                         IGraphic** pVal) override;
    STDMETHODIMP AddCircleDoublePoint(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,
                                      IGraphic** pVal) override;
    STDMETHODIMP AddCircleTriplePoint(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,
                                      DOUBLE X2, DOUBLE Y2, DOUBLE Z2, IGraphic** pVal) override;
    STDMETHODIMP AddEllipse(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,
                            IGraphic** pVal) override;
    STDMETHODIMP AddEllipseRotatedEllipse(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,
                                          DOUBLE X2, DOUBLE Y2, DOUBLE Z2, IGraphic** pVal) override;
    STDMETHODIMP AddEllipseFixedRatio(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,
                                      DOUBLE XToYRatio, IGraphic** pVal) override;
    STDMETHODIMP AddArcCenterAndPoint(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,
                                      DOUBLE StartAngle, DOUBLE EndAngle, IGraphic** pVal) override;
    STDMETHODIMP AddArcDoublePoint(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,
                                   DOUBLE StartAngle, DOUBLE EndAngle, IGraphic** pVal) override;
    STDMETHODIMP AddArcTriplePoint(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,
                                   DOUBLE X2, DOUBLE Y2, DOUBLE Z2, IGraphic** pVal) override;
    STDMETHODIMP AddArcElliptical(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,
                                  DOUBLE StartAngle, DOUBLE EndAngle, IGraphic** pVal) override;
    STDMETHODIMP AddArcRotatedElliptical(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,
                                         DOUBLE X2, DOUBLE Y2, DOUBLE Z2, DOUBLE StartAngle, DOUBLE EndAngle,
                                         IGraphic** pVal) override;
    // The ratio stands before the two angles, all three being DOUBLEs, so they too can be mixed up
    // without a compiler error.
    STDMETHODIMP AddArcEllipticalFixedRatio(DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE X1, DOUBLE Y1, DOUBLE Z1,
                                            DOUBLE XToYRatio, DOUBLE StartAngle, DOUBLE EndAngle,
                                            IGraphic** pVal) override;
    STDMETHODIMP AddText(BSTR Text, DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE Height, VARIANT* Angle,
                         VARIANT* Width, VARIANT* Offset, VARIANT* Justification, IGraphic** pVal) override;
    STDMETHODIMP _FindIndex(LONG g, LONG* pVal) override;
    STDMETHODIMP QuerySet(BSTR Query, GraphicSet** pVal) override;
    STDMETHODIMP GraphicFromID(LONG ID, IGraphic** pVal) override;
    STDMETHODIMP AddAttributeDefinition(BSTR Tag, DOUBLE X0, DOUBLE Y0, DOUBLE Z0, DOUBLE Height,
                                        VARIANT* Angle, VARIANT* Width, VARIANT* Offset,
                                        VARIANT* Justification, VARIANT* AttFlags, VARIANT* Default,
                                        VARIANT* Prompt, IGraphic** pVal) override;

private:
    // One setter of a layer setting: the host call `set`(drawing, layer) inside a layer change record.
    template <class Set>
    HRESULT ChangeLayer(Set set);
};
