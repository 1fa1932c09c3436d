/*
 * Builds the output of a boolean operation as drawing graphics: a region hatched from closed child
 * polylines, or one closed polyline for an island. Both builders lay the points down at z 0 in the
 * first figure's plane, then style the graphic, record its ID and transform it by that figure's
 * UCS, so figure.FirstGraphic must still be held. Steps are chained on hr: after a failure the
 * later calls are skipped, but the cleanup at the end still runs. tool.CurGraphic holds the
 * graphic in work, and the caller's reference outlives it.
 */
#include "resultgraphic.h"

#include <cmath>

namespace regionbool {

namespace {

// The Automation convention for an omitted optional argument: an error variant with this code,
// which differs from an empty one.
VARIANT Missing() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

// The polyline type of the object model's graphic types, a 16-bit integer.
CComVariant PolylineType() {
    // Filled by hand because constructing from a plain 11 would give a 32-bit integer variant.
    CComVariant v;
    v.vt = VT_I2;
    v.iVal = 11;
    return v;
}

HRESULT AddPolyline(Graphics* graphics, CComPtr<IGraphic>& out) {
    CComVariant type = PolylineType();
    VARIANT m = Missing();
    return graphics->Add(&type, &m, &m, &m, &m, &m, &out);
}

HRESULT AddVertex(Vertices* vertices, double x, double y) {
    CComVariant vx(x), vy(y), vz(LONG(0));
    VARIANT m = Missing();
    CComPtr<IVertex> vertex;
    return vertices->Add(&vx, &vy, &vz, &m, &m, &m, &m, &m, &m, &m, &m, &vertex);
}

HRESULT PropertyValue(IGraphic* graphic, const char16_t* name, CComVariant& value) {
    CComPtr<Property> property;
    HRESULT hr = PropertyOf(graphic, name, property);
    if (FAILED(hr)) return hr;
    // get_Value overwrites the variant without freeing it, so a string or object left in it would
    // leak.
    value.Clear();
    return property->get_Value(0, &value);
}

// Pen colour and style as the first graphic had them before the tool highlighted it, and its pen
// width (the property object itself is the value).
HRESULT StylePen(PlaneFigureState& figure, IGraphic* graphic) {
    HRESULT hr = SetGraphicProperty(graphic, u"PenColor", CComVariant(LONG(figure.SavedPenColor)));
    if (SUCCEEDED(hr)) hr = SetGraphicProperty(graphic, u"PenStyle", figure.SavedPenStyle);
    CComPtr<Property> width;
    if (SUCCEEDED(hr)) hr = PropertyOf(figure.FirstGraphic, u"PenWidth", width);
    // The variant takes its own reference to the property object, so width can go out of scope
    // safely.
    if (SUCCEEDED(hr)) hr = SetGraphicProperty(graphic, u"PenWidth", CComVariant(static_cast<IDispatch*>(width.p)));
    return hr;
}

// The first graphic's brush style; with a style other than "None" it and the colour, else the empty
// style and no colour.
HRESULT StyleBrush(PlaneFigureState& figure, IGraphic* graphic, LONG colour) {
    CComVariant style;
    HRESULT hr = PropertyValue(figure.FirstGraphic, u"BrushStyle", style);
    if (SUCCEEDED(hr)) hr = style.ChangeType(VT_BSTR);
    if (FAILED(hr)) return hr;
    // A null BSTR reads as the empty text, which is not "None", so such a style is copied and the
    // colour is set too.
    const std::u16string text = style.bstrVal ? std::u16string(style.bstrVal) : std::u16string();
    if (text == u"None") return SetGraphicProperty(graphic, u"BrushStyle", CComVariant(u""));
    hr = SetGraphicProperty(graphic, u"BrushStyle", style);
    if (SUCCEEDED(hr)) hr = SetGraphicProperty(graphic, u"BrushColor", CComVariant(colour));
    return hr;
}

HRESULT MoveToFirstPlane(PlaneFigureState& figure, IGraphic* graphic) {
    CComPtr<IMatrix> ucs;
    HRESULT hr = figure.FirstGraphic->get_UCS(&ucs);
    if (SUCCEEDED(hr)) hr = graphic->Transform(ucs);
    return hr;
}

HRESULT RecordCreated(PlaneFigureState& figure, IGraphic* graphic) {
    LONG id = 0;
    HRESULT hr = graphic->get_ID(&id);
    if (FAILED(hr)) return hr;
    figure.CreatedIds.push_back(id);
    // Taken from the list's size after each append, so count and list cannot drift apart.
    figure.CreatedCount = int32_t(figure.CreatedIds.size());
    return S_OK;
}

} // namespace

HRESULT PropertyOf(IGraphic* graphic, const char16_t* name, CComPtr<Property>& property) {
    CComPtr<Properties> properties;
    HRESULT hr = graphic->get_Properties(&properties);
    if (FAILED(hr)) return hr;
    CComVariant key(name);
    // The address operator expects an empty pointer, and a reference still held would leak. When
    // get_Properties fails, the caller's old pointer is left as it was.
    property.Release();
    return properties->get_Item(&key, &property);
}

HRESULT SetGraphicProperty(IGraphic* graphic, const char16_t* name, const VARIANT& value) {
    CComPtr<Property> property;
    HRESULT hr = PropertyOf(graphic, name, property);
    if (FAILED(hr)) return hr;
    CComVariant copy(value);
    return property->put_Value(0, &copy);
}

// The container polyline exists only to own the children that AddHatch works on. Once it is made
// there is no early return, so a failure in any contour still reaches the line that deletes it.
HRESULT BuildResultGraphic(PlaneFigureState& figure, ToolState& tool, std::span<const Contour> contours,
                           CComPtr<IGraphic>& made) {
    made.Release();
    CComPtr<IGraphic> group;
    HRESULT hr = AddPolyline(tool.DrawingGraphics, group);
    if (FAILED(hr)) return hr;
    CComPtr<Graphics> children;
    hr = group->get_Graphics(&children);
    for (const Contour& c : contours) {
        CComPtr<IGraphic> child;
        if (SUCCEEDED(hr)) hr = AddPolyline(children, child);
        CComPtr<Vertices> vertices;
        if (SUCCEEDED(hr)) hr = child->get_Vertices(&vertices);
        // The child is closed: points that repeat the one before (within Epsilon) and last points
        // that repeat the first are left out, or the region would hold a vertex twice.
        const auto same = [&](int32_t a, int32_t b) {
            return std::fabs(c.X[size_t(a)] - c.X[size_t(b)]) < tool.Epsilon &&
                   std::fabs(c.Y[size_t(a)] - c.Y[size_t(b)]) < tool.Epsilon;
        };
        // Trailing repeats of the start are trimmed first: A, B, C, A has PointCount 4 and leaves
        // count 3. The bound of 1 keeps one vertex when all points coincide; an empty contour adds
        // none.
        int32_t count = c.PointCount;
        while (count > 1 && same(count - 1, 0))
            --count;
        for (int32_t j = 0, last = -1; j < count && SUCCEEDED(hr); ++j) {
            // Compared with the last vertex added, not the previous point, so small steps cannot
            // add up unnoticed. With Epsilon 0.1 and X values 0, 0.06, 0.12 at equal Y, the second
            // is dropped and the third kept.
            if (last >= 0 && same(j, last)) continue;
            hr = AddVertex(vertices, c.X[size_t(j)], c.Y[size_t(j)]);
            last = j;
        }
        if (SUCCEEDED(hr)) hr = child->put_Closed(VARIANT_TRUE);
    }
    tool.CurGraphic.Release();
    if (SUCCEEDED(hr)) hr = children->AddHatch(&tool.CurGraphic);
    // The container goes whether or not the region was made.
    const HRESULT discarded = group->put_Deleted(VARIANT_TRUE);
    // An earlier error takes precedence; the result of the deletion counts only when the region
    // was made.
    if (SUCCEEDED(hr)) hr = discarded;
    // Handed out before styling, so the caller can reach the region even if a later step fails; it
    // is null when no region was made.
    made = tool.CurGraphic;
    if (SUCCEEDED(hr)) hr = StylePen(figure, tool.CurGraphic);
    if (SUCCEEDED(hr)) hr = StyleBrush(figure, tool.CurGraphic, figure.SavedBrushColor);
    // Recorded before the move, so a failing transform still leaves the ID in the list.
    if (SUCCEEDED(hr)) hr = RecordCreated(figure, tool.CurGraphic);
    if (SUCCEEDED(hr)) hr = MoveToFirstPlane(figure, tool.CurGraphic);
    tool.CurGraphic.Release();
    return hr;
}

HRESULT BuildIslandGraphic(PlaneFigureState& figure, ToolState& tool, const Contour& contour,
                           CComPtr<IGraphic>& made) {
    made.Release();
    tool.CurGraphic.Release();
    HRESULT hr = AddPolyline(tool.DrawingGraphics, tool.CurGraphic);
    if (FAILED(hr)) return hr;
    made = tool.CurGraphic;
    // Thickness 0; a graphic without that property has none to clear.
    CComPtr<Property> thickness;
    if (SUCCEEDED(PropertyOf(tool.CurGraphic, u"Thickness", thickness))) {
        CComVariant zero(LONG(0));
        hr = thickness->put_Value(0, &zero);
    }
    CComPtr<Vertices> vertices;
    if (SUCCEEDED(hr)) hr = tool.CurGraphic->get_Vertices(&vertices);
    // The last point is skipped without a test, so the contour must end by repeating its first: a
    // square with PointCount 5 adds four vertices, and AddClose supplies the closing edge.
    for (int32_t i = 0; i + 1 < contour.PointCount && SUCCEEDED(hr); ++i)
        hr = AddVertex(vertices, contour.X[size_t(i)], contour.Y[size_t(i)]);
    if (SUCCEEDED(hr)) {
        VARIANT m = Missing();
        CComPtr<IVertex> closing;
        hr = vertices->AddClose(&m, &m, &m, &m, &m, &m, &closing);
    }
    if (SUCCEEDED(hr)) hr = StylePen(figure, tool.CurGraphic);
    // The island's brush colour is the first graphic's current one.
    CComVariant colour;
    if (SUCCEEDED(hr)) hr = PropertyValue(figure.FirstGraphic, u"BrushColor", colour);
    if (SUCCEEDED(hr)) hr = colour.ChangeType(VT_I4);
    if (SUCCEEDED(hr)) hr = StyleBrush(figure, tool.CurGraphic, colour.lVal);
    if (SUCCEEDED(hr)) hr = MoveToFirstPlane(figure, tool.CurGraphic);
    // The ID is recorded last here, so after an earlier failure only made refers to the polyline.
    if (SUCCEEDED(hr)) hr = RecordCreated(figure, tool.CurGraphic);
    tool.CurGraphic.Release();
    return hr;
}

} // namespace regionbool
