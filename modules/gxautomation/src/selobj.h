// The Selection: the graphics the host marks selected among the direct children of one drawing's
// root graphic. It keeps no list: every member reads or changes the host's selected state, and each
// change is announced and followed by one selection refresh of the application. It lives only as an
// aggregate inside its Drawing object, which it keeps alive while a client holds it.
#pragma once

#include "grflist.h"
#include "gxobject.h"

class CApplicationObject;
class CDrawingObject;

class CSelectionObject : public CGXRoot,
                         public CGraphicListImpl<Selection, &IID_Selection, &gxauto::SetsSource>,
                         public ISupportErrorInfoImpl<&IID_Selection> {
public:
    BEGIN_COM_MAP(CSelectionObject)
    COM_INTERFACE_ENTRY2(IDispatch, Selection)
    COM_INTERFACE_ENTRY(Selection)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    // The Drawing object that owns the selection (not counted) and its application.
    HRESULT Init(CDrawingObject* drawing);
    // The root graphic of the host drawing; null without Drawing object or host drawing.
    GraphicStruct* GetRootGraphic() const;
    // A new enumerator of the selected graphics, without a reference.
    HRESULT CreateGraphicsEnum(IEnumVARIANT** out);

    STDMETHODIMP get_Application(IApplication** pVal) override;
    STDMETHODIMP get_Count(LONG* pVal) override;
    STDMETHODIMP get_Drawing(IDrawing** pVal) override;
    STDMETHODIMP get_Parent(IDispatch** pVal) override;
    STDMETHODIMP get_Item(VARIANT* Index, IGraphic** pVal) override;
    STDMETHODIMP get__NewEnum(IUnknown** pVal) override;
    STDMETHODIMP _FindIndex(LONG g, LONG* pVal) override;
    STDMETHODIMP GraphicFromID(LONG ID, IGraphic** pVal) override;
    STDMETHODIMP Add(VARIANT* GraphicType, VARIANT* RegenMethod, VARIANT* Inherit, VARIANT* Style, VARIANT* Before,
                     VARIANT* After, IGraphic** pVal) override;
    STDMETHODIMP AddGraphic(IGraphic* Graphic, VARIANT* Before, VARIANT* After) override;
    STDMETHODIMP AddGroup(VARIANT* Name, VARIANT* Copy, IGraphic** pVal) override;
    STDMETHODIMP AddRegion(VARIANT* pvarName, VARIANT* pvarCopy, IGraphic** pVal) override;
    STDMETHODIMP Remove(VARIANT* Index, IGraphic** pVal) override;
    STDMETHODIMP Select() override;
    STDMETHODIMP Unselect() override;
    STDMETHODIMP Clear(VARIANT* CosmeticOnly) override;
    STDMETHODIMP Draw(VARIANT* View) override;
    STDMETHODIMP CalcBoundingBox(VARIANT* Transform, BoundingBox** pVal) override;
    STDMETHODIMP SaveAs(BSTR Filename, VARIANT* Filter) override;
    STDMETHODIMP PrintOut(SAFEARRAY*) override { return Unprovided(); }
    // Not provided, reported at once or after the bound check.
    STDMETHODIMP QuerySet(BSTR, GraphicSet**) override { return Unprovided(); }
    STDMETHODIMP AddPolys(ZemoPolyType, VARIANT*, GraphicSet**) override { return Unprovided(); }
    STDMETHODIMP AddPolylines(LONG, VARIANT*, ZEMO_BOOL, GraphicSet**) override { return Unprovided(); }
    STDMETHODIMP CheckSpelling(VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                               VARIANT*, VARIANT*, VARIANT*, VARIANT*) override;
    STDMETHODIMP Copy() override;
    STDMETHODIMP Cut() override;
    STDMETHODIMP AddAttributeDefinition(BSTR, DOUBLE, DOUBLE, DOUBLE, DOUBLE, VARIANT*, VARIANT*, VARIANT*, VARIANT*,
                                        VARIANT*, VARIANT*, VARIANT*, IGraphic** pVal) override;

private:
    // 0x80040007 "Parent object has been deleted." without a Drawing object.
    HRESULT BoundCheck() const;
    // The root graphic, or Unexpected.
    HRESULT Root(GraphicStruct** root) const;
    DrawingStruct* HostDrawing() const;
    // Marks one graphic selected or not (announced); Refresh asks the host once afterwards.
    void Mark(GraphicStruct* graphic, int selected) const;
    void Refresh() const;
    // The selected graphic at a position, null beyond the last.
    static GraphicStruct* SelectedAt(GraphicStruct* root, LONG index);
    HRESULT GroupOrRegion(bool region, VARIANT* name, VARIANT* copy, IGraphic** pVal);

    CApplicationObject* m_application = nullptr; // not counted
    CDrawingObject* m_drawing = nullptr;         // not counted: the Drawing object contains the selection
};

namespace gxauto {
// The Drawing's Selection: its aggregate made on first use (kept in `slot` as its inner unknown) and
// asked for Selection.
HRESULT DrawingSelection(CDrawingObject* drawing, IUnknown*& slot, Selection** out);
// Lets the Drawing's Selection aggregate go (its destruction).
void ReleaseDrawingSelection(IUnknown*& slot);
} // namespace gxauto
