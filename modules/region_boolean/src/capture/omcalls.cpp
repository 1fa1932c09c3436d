// The object-model calls the capture makes, and its refusals.
#include "capturesteps.h"

#include "driver.h"
#include "localtext.h"

#include "windows.h"

namespace regionbool {

// Wraps the object-model calls so that callers test one HRESULT or one Test value. Getters that go
// through several objects run a step only while the earlier ones succeeded, and a call that
// succeeds but hands back a null object is turned into E_POINTER. Results are mostly copied out at
// the end, so the caller's variable keeps its value on failure. The refusals show a message box
// and set tool.PickRejected, which tells a refusal from a silent failure.
void RefuseCapture(ToolState& tool, int32_t textId) {
    MessageBeep(MB_OK);
    const std::u16string text = LoadLocalText(textId), caption = LoadLocalText(kTextCaption);
    MessageBoxW(nullptr, text.c_str(), caption.c_str(), MB_OK);
    tool.PickRejected = true;
}

void RefuseCaptureFixed(ToolState& tool, const char16_t* text) {
    MessageBeep(MB_OK);
    MessageBoxW(nullptr, text, kFixedCaption, MB_OK);
    tool.PickRejected = true;
}

// DISP_E_PARAMNOTFOUND in a VT_ERROR variant is Automation's way to say that an optional argument
// was left out. It owns nothing, so it needs no VariantClear, and one variable can serve several
// parameters of a call.
VARIANT MissingArg() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

HRESULT PickSetOf(ToolState& tool, CComPtr<GraphicSet>& pickSet) {
    if (!tool.ActiveDrawing) return E_POINTER;
    CComPtr<GraphicSets> sets;
    HRESULT hr = tool.ActiveDrawing->get_GraphicSets(&sets);
    if (FAILED(hr)) return hr;
    if (!sets) return E_POINTER;
    CComVariant name(u"PickGraphics");
    VARIANT m = MissingArg();
    pickSet.Release();
    hr = sets->Add(&name, &m, &pickSet);
    return SUCCEEDED(hr) && !pickSet ? E_POINTER : hr;
}

HRESULT KindOf(IGraphic* graphic, std::u16string& kind) {
    if (!graphic) return E_POINTER;
    CComBSTR type;
    const HRESULT hr = graphic->get_Type(&type);
    // A null BSTR is the empty string by convention, so it gives an empty kind and not a failure.
    if (SUCCEEDED(hr)) kind.assign(type.m_str ? type.m_str : u"", type.Length());
    return hr;
}

// A failure before get_Count leaves count as it was, which CollectPieces counts on when it reads
// the children a second time without testing the result.
HRESULT ChildCount(IGraphic* graphic, LONG& count) {
    if (!graphic) return E_POINTER;
    CComPtr<Graphics> children;
    HRESULT hr = graphic->get_Graphics(&children);
    if (SUCCEEDED(hr) && !children) hr = E_POINTER;
    if (SUCCEEDED(hr)) hr = children->get_Count(&count);
    return hr;
}

HRESULT ChildAt(IGraphic* graphic, LONG index, CComPtr<IGraphic>& child) {
    if (!graphic) return E_POINTER;
    CComPtr<Graphics> children;
    HRESULT hr = graphic->get_Graphics(&children);
    if (SUCCEEDED(hr) && !children) hr = E_POINTER;
    CComVariant which(index);
    CComPtr<IGraphic> found;
    if (SUCCEEDED(hr)) hr = children->get_Item(&which, &found);
    if (SUCCEEDED(hr) && !found) hr = E_POINTER;
    if (SUCCEEDED(hr)) child = found;
    return hr;
}

HRESULT GraphicPropertyValue(IGraphic* graphic, const char16_t* name, CComVariant& value) {
    if (!graphic) return E_POINTER;
    CComPtr<Properties> properties;
    HRESULT hr = graphic->get_Properties(&properties);
    if (SUCCEEDED(hr) && !properties) hr = E_POINTER;
    CComVariant which(name);
    CComPtr<Property> property;
    if (SUCCEEDED(hr)) hr = properties->get_Item(&which, &property);
    if (SUCCEEDED(hr) && !property) hr = E_POINTER;
    CComVariant read;
    if (SUCCEEDED(hr)) hr = property->get_Value(0, &read);
    if (SUCCEEDED(hr)) value = read;
    return hr;
}

// The read's result is tested before the value, which means nothing after a failure. The length
// comes from SysStringLen, and the comparison respects case: "None" does not match "NONE".
Test TextTest(HRESULT hr, const VARIANT& value, std::u16string_view text) {
    if (FAILED(hr)) return Test::Failed;
    if (value.vt == VT_EMPTY) return text.empty() ? Test::Yes : Test::No;
    if (value.vt != VT_BSTR) return Test::Failed;
    const std::u16string_view held(value.bstrVal ? value.bstrVal : u"", SysStringLen(value.bstrVal));
    return held == text ? Test::Yes : Test::No;
}

Test KindTest(IGraphic* graphic, std::u16string_view kind) {
    std::u16string type;
    const HRESULT hr = KindOf(graphic, type);
    if (FAILED(hr)) return Test::Failed;
    return type == kind ? Test::Yes : Test::No;
}

Test PropertyTextTest(IGraphic* graphic, const char16_t* name, std::u16string_view text) {
    CComVariant value;
    const HRESULT hr = GraphicPropertyValue(graphic, name, value);
    return TextTest(hr, value, text);
}

HRESULT NewPiece(GraphicSet* pickSet, CComPtr<IGraphic>& piece) {
    if (!pickSet) return E_POINTER;
    CComVariant type;
    // The type goes in as a 16-bit integer; the arguments after it are left out.
    type.vt = VT_I2;
    type.iVal = 11;
    VARIANT m = MissingArg();
    CComPtr<IGraphic> made;
    HRESULT hr = pickSet->Add(&type, &m, &m, &m, &m, &m, &made);
    if (SUCCEEDED(hr) && !made) hr = E_POINTER;
    if (SUCCEEDED(hr)) piece = made;
    return hr;
}

HRESULT AppendVertex(Vertices* vertices, double x, double y, CComPtr<IVertex>& added) {
    if (!vertices) return E_POINTER;
    CComVariant vx(x), vy(y), vz(LONG(0));
    VARIANT m = MissingArg();
    added.Release();
    HRESULT hr = vertices->Add(&vx, &vy, &vz, &m, &m, &m, &m, &m, &m, &m, &m, &added);
    return SUCCEEDED(hr) && !added ? E_POINTER : hr;
}

} // namespace regionbool
