// The Styles collection (the drawing's property trees) and its Style entries: a style is a tree
// graphic whose first child carries the style's named properties; one tree per kind of tool is the
// drawing's current default, and the active style of each kind is recorded by name.
#pragma once

#include "dwgtables.h"
#include "stlprops.h"

class CStyleObject;

class CStylesObject : public CGXRoot,
                      public IDispatchImpl<Styles, &IID_Styles, &LIBID_ZEMOGX, 4, 0>,
                      public ISupportErrorInfoImpl<&IID_Styles>,
                      public CTableObjectImpl<IDrawing, CStylesObject, CStyleObject, &CLSID_XDrawing, 0> {
public:
    BEGIN_COM_MAP(CStylesObject)
    COM_INTERFACE_ENTRY2(IDispatch, Styles)
    COM_INTERFACE_ENTRY(Styles)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    GX_TABLE_COLLECTION_MEMBERS(Style)
    STDMETHODIMP Add(BSTR Name, VARIANT* BasedOn, VARIANT* Properties, Style** pVal) override;
};

class CStyleObject : public CGXRoot,
                     public IDispatchImpl<Style, &IID_Style, &LIBID_ZEMOGX, 4, 0>,
                     public ISupportErrorInfoImpl<&IID_Style>,
                     public CTableEntryObjectImpl<CStylesObject::TableImpl, CStyleObject, &CLSID_XDrawing, 0> {
public:
    BEGIN_COM_MAP(CStyleObject)
    COM_INTERFACE_ENTRY2(IDispatch, Style)
    COM_INTERFACE_ENTRY(Style)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    ~CStyleObject();

    GX_TABLE_ENTRY_MEMBERS
    GX_TABLE_ENTRY_ID
    STDMETHODIMP get_Active(ZEMO_BOOL* pVal) override;
    STDMETHODIMP get_Properties(Properties** pVal) override;
    STDMETHODIMP get__Defaults(LONG* pVal) override;
    STDMETHODIMP AddGraphicProperties(IGraphic* Graphic) override;
    STDMETHODIMP Delete() override;
    STDMETHODIMP Duplicate(BSTR Name, Style** pVal) override;
    STDMETHODIMP Activate() override;

    // The style's tree graphic (its defaults), null without a table or an entry.
    GraphicStruct* TreeGraphic() const;
    // The Properties collection is going: the Style no longer keeps it.
    void ForgetProperties(CStlPropertiesObject* collection) {
        if (m_properties == collection) m_properties = nullptr;
    }

private:
    // Made on first use and kept without a count: the collection counts the Style.
    CComObject<CStlPropertiesObject>* m_properties = nullptr;
};

// The Drawing's Styles: over the drawing's property trees.
HRESULT CreateStylesObject(IDrawing* owner, Styles** out);
