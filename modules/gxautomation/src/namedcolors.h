// The NamedColors collection (the host's named-colour table) and its NamedColor entries: a name and a
// 24-bit RGB colour (red in bits 0-7), read and written whole, by component and as hue, saturation and
// brightness.
#pragma once

#include "gxtempl.h"

class CNamedColorObject;

class CNamedColorsObject
    : public CGXRoot,
      public IDispatchImpl<NamedColors, &IID_NamedColors, &LIBID_ZEMOGX, 4, 0>,
      public ISupportErrorInfoImpl<&IID_NamedColors>,
      public CTableObjectImpl<IApplication, CNamedColorsObject, CNamedColorObject, &CLSID_XApplication, 0> {
public:
    BEGIN_COM_MAP(CNamedColorsObject)
    COM_INTERFACE_ENTRY2(IDispatch, NamedColors)
    COM_INTERFACE_ENTRY(NamedColors)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    GX_TABLE_COLLECTION_MEMBERS(NamedColor)
    GX_TABLE_LOOKUP_MEMBERS(NamedColor)
    STDMETHODIMP Add(BSTR Name, ZEMO_COLOR Color, NamedColor** pVal) override;
};

class CNamedColorObject
    : public CGXRoot,
      public IDispatchImpl<NamedColor, &IID_NamedColor, &LIBID_ZEMOGX, 4, 0>,
      public ISupportErrorInfoImpl<&IID_NamedColor>,
      public CTableEntryObjectImpl<CNamedColorsObject::TableImpl, CNamedColorObject, &CLSID_XApplication, 0> {
public:
    BEGIN_COM_MAP(CNamedColorObject)
    COM_INTERFACE_ENTRY2(IDispatch, NamedColor)
    COM_INTERFACE_ENTRY(NamedColor)
    COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    GX_TABLE_ENTRY_MEMBERS
    GX_TABLE_ENTRY_ID
    STDMETHODIMP put_Name(BSTR value) override { return EntryImpl::put_Name(value); }
    STDMETHODIMP Delete() override { return EntryImpl::Delete(); }

    STDMETHODIMP get_Blue(DOUBLE* pVal) override;
    STDMETHODIMP put_Blue(DOUBLE value) override;
    STDMETHODIMP get_Brightness(DOUBLE* pVal) override;
    STDMETHODIMP put_Brightness(DOUBLE value) override;
    STDMETHODIMP get_Color(ZEMO_COLOR* pVal) override;
    STDMETHODIMP put_Color(ZEMO_COLOR value) override;
    STDMETHODIMP get_Green(DOUBLE* pVal) override;
    STDMETHODIMP put_Green(DOUBLE value) override;
    STDMETHODIMP get_Hue(DOUBLE* pVal) override;
    STDMETHODIMP put_Hue(DOUBLE value) override;
    STDMETHODIMP get_Red(DOUBLE* pVal) override;
    STDMETHODIMP put_Red(DOUBLE value) override;
    STDMETHODIMP get_Saturation(DOUBLE* pVal) override;
    STDMETHODIMP put_Saturation(DOUBLE value) override;
    STDMETHODIMP Duplicate(BSTR Name, NamedColor** pVal) override;

private:
    // The stored colour (0 without data).
    LONG Stored() const;
    HRESULT GetComponent(DOUBLE* out, int shift);
    HRESULT PutComponent(DOUBLE value, int shift);
    // 0: hue, 1: saturation, 2: brightness.
    HRESULT GetHsv(DOUBLE* out, int which);
    HRESULT PutHsv(DOUBLE value, int which);
    // Writes a new colour through a new block; an equal one writes nothing.
    HRESULT Replace(LONG color);
};

// The Application's NamedColors: over the current host application's named-colour table.
HRESULT CreateNamedColorsObject(IApplication* owner, NamedColors** out);

namespace gxauto {
// The hexcone model between RGB components and hue, saturation and brightness, all in [0, 1].
void RgbToHsv(double r, double g, double b, double hsv[3]);
void HsvToRgb(const double hsv[3], double rgb[3]);
} // namespace gxauto
