// The Layers collection: a new layer with all its display settings in one host call.
#include "layerobj.h"

#include "dbapiex.h"

#include <coredb/notify.h>

namespace {

// OLE_E_BLANK with GxAutomation's "Drawing object is invalid".
constexpr UINT kDrawingInvalidText = 5210;

// Only the two floating types count as real, which decides how a number is understood: 2.0 is a
// width, while an integer 2 goes to the line style lookup.
bool IsReal(const VARIANT& v) {
    return v.vt == VT_R4 || v.vt == VT_R8;
}

// Needs a value that passed IsReal, because anything but VT_R4 is read from the double member of
// the union.
double RealOf(const VARIANT& v) {
    return v.vt == VT_R4 ? double(v.fltVal) : v.dblVal;
}

// A LineStyle argument: a real is the layer's width (no line style); a two-element array holds one
// line style and one width in either order; anything else names a line style.
struct LineSetting {
    // These defaults apply when the argument is missing, since ReadLineSetting then returns
    // without touching them.
    int style = 1;
    double width = 0.0;
};

HRESULT ReadLineSetting(DrawingStruct* drawing, VARIANT* given, LineSetting* out) {
    if (IsMissing(given)) return S_OK;
    CComVariant value;
    HRESULT hr = VariantCopyInd(&value, given);
    if (FAILED(hr)) return gxauto::Bare(hr);
    if (IsReal(value)) {
        // Replaces the default 1, so a plain width of 0.5 gives style 0 and width 0.5.
        out->style = 0;
        out->width = RealOf(value);
        return S_OK;
    }
    if (!(value.vt & VT_ARRAY)) return gxauto::VarGetLineStyleID(drawing, &value, TRUE, &out->style);
    SAFEARRAY* array = value.parray;
    // Only a one-dimensional array of two VARIANTs passes; an array of doubles is refused even
    // with two elements. The null test has to precede the calls that look into the array.
    if (value.vt != (VT_ARRAY | VT_VARIANT) || !array || SafeArrayGetDim(array) != 1 ||
        array->rgsabound[0].cElements != 2)
        return Err_Report_InvalidArg(CLSID_XDrawing, __LINE__, __FILE__);
    bool haveStyle = false, haveWidth = false;
    out->style = 0;
    for (LONG i = 0; i < 2; ++i) {
        // The array may start at any lower bound: with 1 the indexes are 1 and 2, with 0 they are
        // 0 and 1.
        LONG index = LONG(array->rgsabound[0].lLbound) + i;
        CComVariant element;
        hr = SafeArrayGetElement(array, &index, &element);
        if (FAILED(hr)) return gxauto::Bare(hr);
        CComVariant item;
        hr = VariantCopyInd(&item, &element);
        if (FAILED(hr)) return gxauto::Bare(hr);
        // Refers to the flag of this element's kind, so a second element of the same kind is
        // refused: 0.5 and 1.0 fail on the second pass. Two elements that pass are therefore one
        // style and one width, and the 0 set above is replaced.
        bool& seen = IsReal(item) ? haveWidth : haveStyle;
        if (seen) return Err_Report_InvalidArg(CLSID_XDrawing, __LINE__, __FILE__);
        seen = true;
        if (IsReal(item)) {
            out->width = RealOf(item);
        } else {
            hr = gxauto::VarGetLineStyleID(drawing, &item, TRUE, &out->style);
            if (FAILED(hr)) return hr;
        }
    }
    return S_OK;
}

} // namespace

HRESULT CreateLayersObject(IDrawing* owner, Layers** out) {
    return CreateTableCollection<CLayersObject>(CLSID_XDrawing, gxauto::OwnerTable(owner, LayerGetHandle),
                                                out);
}

STDMETHODIMP CLayersObject::Add(BSTR Name, VARIANT* Visible, VARIANT* Editable, VARIANT* Frozen,
                                VARIANT* Color, VARIANT* LineStyle, VARIANT* BrushStyle, VARIANT*,
                                VARIANT* ZOrder, Layer** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(CLSID_XDrawing, __LINE__, __FILE__);
    *pVal = nullptr;
    if (!m_table) return Err_Report_ObjectDeleted(CLSID_XDrawing, __LINE__, __FILE__);
    const gxauto::AnsiText name(Name);
    if (const HRESULT refused = name.Held(CLSID_XDrawing); FAILED(refused)) return refused;
    auto* drawing = static_cast<DrawingStruct*>(TableGetOwner(m_table));
    if (!drawing)
        return GXError(gxauto::ResourceInstance(), CLSID_XDrawing, kDrawingInvalidText, IID_Layers,
                       gxauto::kOleBlank, __LINE__, __FILE__);
    LineSetting line;
    HRESULT hr = ReadLineSetting(drawing, LineStyle, &line);
    if (FAILED(hr)) return hr;
    // Stays -1 when no brush style is given and goes to LayerNew like that.
    int blueprint = -1;
    if (!IsMissing(BrushStyle)) {
        hr = gxauto::VarGetBlueprintStyleID(drawing, BrushStyle, TRUE, &blueprint);
        if (FAILED(hr)) return hr;
    }
    // A setting left out keeps its default; one given that is no value of its kind is refused.
    int visible = 1, frozen = 0, editable = 1;
    LONG colour = 0, order = 0;
    const struct {
        const char* name;
        VARIANT* given;
        int* flag;
        LONG* number;
    } settings[] = {{"Visible", Visible, &visible, nullptr},
                    {"Editable", Editable, &editable, nullptr},
                    {"Frozen", Frozen, &frozen, nullptr},
                    {"Color", Color, nullptr, &colour},
                    {"ZOrder", ZOrder, nullptr, &order}};
    // Each row has either a flag or a number target, and the one that is set picks the conversion
    // and the wording. The first bad value ends the call, before any layer exists.
    for (const auto& s : settings) {
        if (IsMissing(s.given)) continue;
        if (s.flag ? !VarGetBoolean(s.given, s.flag) : !VarGetLong(s.given, s.number, FALSE))
            return gxauto::Said(Err_Report_WrongVariantType(CLSID_XDrawing, __LINE__, __FILE__),
                                std::string(s.name) +
                                    (s.flag ? " takes True or False, not " : " takes a number, not ") +
                                    gxauto::ShownValue(s.given) + ".");
    }
    if (name.str().empty())
        return gxauto::Said(Err_Report_DbapiFail(CLSID_XDrawing, __LINE__, __FILE__),
                            "A layer needs a name.");

    // Opened only after all arguments have passed, so a refused argument adds no notification.
    CDbnfNotifyRecord record(drawing);
    kvNotifyEngineAddLayerAddNotify(drawing);
    // The host takes read-only, so editable is inverted. WORD keeps the low 16 bits of the order:
    // -1 becomes 65535 and 65541 becomes 5.
    const TableEntry id = LayerNew(drawing, name.c_str(), visible, frozen, editable == 0 ? 1 : 0, colour,
                                   line.style, int(WORD(order)), line.width, 0, blueprint);
    // Id 0 means that no layer was made, and *pVal is still null from the start of the method.
    if (!id)
        return gxauto::Said(Err_Report_DbapiFail(CLSID_XDrawing, __LINE__, __FILE__),
                            "The drawing takes no layer named \"" + name.str() + "\".");
    return TableImpl::_ObjectFromID(LONG(id), IID_Layer, reinterpret_cast<void**>(pVal));
}
