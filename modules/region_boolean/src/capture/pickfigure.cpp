// One click into one accepted figure: the nearest graphic under the pick aperture, refused when there
// is none or when it is the first figure again, captured into the figure's contours and marked.
#include "capturesteps.h"

#include "crossings.h"
#include "resultgraphic.h"

#include <algorithm>
#include <cmath>

namespace regionbool {

namespace {

// Turns a click into one of the two figures. PickFigure sizes the pick radius from the aperture,
// asks the view for hits, chooses the one whose closest vertex is nearest the click, stores its
// graphic in the figure's slot and has CaptureFigure read the contours. An addition's second
// figure may then be grown slightly around a fixed point. The second pick depends on the first: it
// compares against tool.FirstPickId, FirstGraphic and FirstOuter. Marking in the drawing comes
// last, so a refused graphic keeps its look.
constexpr LONG kLightMagenta = 16711935; // RGB 255, 0, 255

VARIANT Flag(bool on) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BOOL;
    v.boolVal = on ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

// The application's "Aperture" as a whole number of pixels.
HRESULT ApertureOf(ToolState& tool, LONG& aperture) {
    if (!tool.HostApp) return E_POINTER;
    CComPtr<Properties> properties;
    HRESULT hr = tool.HostApp->get_Properties(&properties);
    if (SUCCEEDED(hr) && !properties) hr = E_POINTER;
    CComVariant name(u"Aperture"), value;
    CComPtr<Property> property;
    if (SUCCEEDED(hr)) hr = properties->get_Item(&name, &property);
    if (SUCCEEDED(hr) && !property) hr = E_POINTER;
    if (SUCCEEDED(hr)) hr = property->get_Value(0, &value);
    if (SUCCEEDED(hr)) hr = value.ChangeType(VT_I4);
    if (SUCCEEDED(hr)) aperture = value.lVal;
    return hr;
}

// The entry is handed out even when its graphic cannot be read, and the search in PickFigure uses
// the entry alone. The later fetch of the chosen hit does test the result.
HRESULT EntryGraphic(PickResult* hits, LONG index, CComPtr<PickEntry>& entry, CComPtr<IGraphic>& graphic) {
    CComVariant which(index);
    entry.Release();
    graphic.Release();
    HRESULT hr = hits->get_Item(&which, &entry);
    if (SUCCEEDED(hr) && !entry) hr = E_POINTER;
    if (SUCCEEDED(hr)) hr = entry->get_Graphic(&graphic);
    if (SUCCEEDED(hr) && !graphic) hr = E_POINTER;
    return hr;
}

// A property that cannot be read or converted gives `otherwise`, so a saved colour keeps its
// former value.
LONG LongValue(IGraphic* graphic, const char16_t* name, LONG otherwise) {
    CComVariant value;
    if (FAILED(GraphicPropertyValue(graphic, name, value)) || FAILED(value.ChangeType(VT_I4))) return otherwise;
    return value.lVal;
}

// Whether the two graphics lie on the same work plane: their UCS matrices are equal.
bool SamePlane(IGraphic* a, IGraphic* b) {
    if (!a || !b) return false;
    // A matrix that cannot be read or compared counts as a different plane.
    CComPtr<IMatrix> ma, mb;
    ZEMO_BOOL equal = VARIANT_FALSE;
    return SUCCEEDED(a->get_UCS(&ma)) && SUCCEEDED(b->get_UCS(&mb)) && ma && mb &&
           SUCCEEDED(ma->IsEqual(mb, &equal)) && equal != VARIANT_FALSE;
}

// The factor of an addition's second figure: 1 + 100·Epsilon over the smallest extent of its
// bounding box larger than 100·Epsilon; 1 when the box cannot be read.
double EnlargementOf(IGraphic* graphic, double eps) {
    VARIANT m = MissingArg();
    CComPtr<BoundingBox> box;
    CComPtr<IVertex> lo, hi;
    double min[3] = {}, max[3] = {};
    HRESULT hr = graphic->CalcBoundingBox(&m, &box);
    if (SUCCEEDED(hr) && !box) hr = E_POINTER;
    if (SUCCEEDED(hr)) hr = box->get_Min(&lo);
    if (SUCCEEDED(hr)) hr = box->get_Max(&hi);
    if (SUCCEEDED(hr) && (!lo || !hi)) hr = E_POINTER;
    if (SUCCEEDED(hr)) hr = lo->get_X(&min[0]);
    if (SUCCEEDED(hr)) hr = lo->get_Y(&min[1]);
    if (SUCCEEDED(hr)) hr = lo->get_Z(&min[2]);
    if (SUCCEEDED(hr)) hr = hi->get_X(&max[0]);
    if (SUCCEEDED(hr)) hr = hi->get_Y(&max[1]);
    if (SUCCEEDED(hr)) hr = hi->get_Z(&max[2]);
    if (FAILED(hr)) return 1.0;
    double smallest = 1000000000.0;
    for (int k = 0; k < 3; ++k) {
        const double extent = max[k] - min[k];
        // Extents up to 100·Epsilon, such as the zero height of a flat figure, are skipped, or
        // they would make the factor huge. With Epsilon 0.001 and extents 20, 5 and 0, the
        // smallest is 5 and the factor 0.1 / 5 + 1 = 1.02, which widens the 5 to 5.1. When none
        // qualifies, the starting 1000000000 leaves a factor of almost 1.
        if (extent > 100 * eps && extent < smallest) smallest = extent;
    }
    return 100 * eps / smallest + 1;
}

// The point the object model's Scale takes when no reference is given, for a graphic without a
// reference point of its own: a circle's centre, else the first vertex.
bool ScaleReference(IGraphic* graphic, const std::u16string& kind, double& x, double& y) {
    if (kind == u"CIRCLE") {
        CComVariant data;
        data.vt = VT_ARRAY | VT_R8;
        // GetArcData is given an array made here, and its first two values are read as the centre.
        // The type is tested again after the call, before elements are read as doubles.
        data.parray = SafeArrayCreateVector(VT_R8, 0, 10);
        LONG at[2] = {0, 1};
        return data.parray && SUCCEEDED(graphic->GetArcData(&data)) && data.vt == (VT_ARRAY | VT_R8) &&
               SUCCEEDED(SafeArrayGetElement(data.parray, &at[0], &x)) &&
               SUCCEEDED(SafeArrayGetElement(data.parray, &at[1], &y));
    }
    CComPtr<Vertices> vertices;
    CComPtr<IVertex> first;
    CComVariant zero(LONG(0));
    return SUCCEEDED(graphic->get_Vertices(&vertices)) && vertices && SUCCEEDED(vertices->get_Item(&zero, &first)) &&
           first && SUCCEEDED(first->get_X(&x)) && SUCCEEDED(first->get_Y(&y));
}

void ScaleContour(Contour& c, double f, double cx, double cy) {
    for (int32_t i = 0; i < c.PointCount && size_t(i) < c.X.size() && size_t(i) < c.Y.size(); ++i) {
        // The reference point stays put and the others move away from it: with f 1.02 and cx 10,
        // an x of 15 becomes 15.1.
        c.X[size_t(i)] = cx + (c.X[size_t(i)] - cx) * f;
        c.Y[size_t(i)] = cy + (c.Y[size_t(i)] - cy) * f;
    }
}

void RefusePick(ToolState& tool, int32_t textId) { RefuseCapture(tool, textId); }

} // namespace

bool PickFigure(PlaneFigureState& figure, ToolState& tool, int32_t pickNumber) {
    if (!tool.ActiveView || (pickNumber != 0 && pickNumber != 1)) return false;
    LONG aperture = 0;
    if (FAILED(ApertureOf(tool, aperture))) return false;
    // At least 3 pixels, so that a tiny or zero aperture does not shrink the radius to almost
    // nothing.
    aperture = std::max<LONG>(aperture, 3);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    if (FAILED(tool.ActiveView->ScreenToView(0, 0, &x0, &y0)) ||
        FAILED(tool.ActiveView->ScreenToView(double(aperture), 0, &x1, &y1)))
        return false;
    // Two screen points one aperture apart give the radius in view units at the present zoom.
    const double r = std::fabs(x1 - x0);
    CComVariant radius(r);
    VARIANT topLevel = Flag(false), arcs = Flag(true), text = Flag(false), segments = Flag(true),
            blocks = Flag(true), invisible = Flag(true);
    tool.PickHits.Release();
    if (FAILED(tool.ActiveView->PickPoint(tool.ClickX, tool.ClickY, &radius, &topLevel, &arcs, &text, &segments,
                                          &blocks, &invisible, &tool.PickHits)) ||
        !tool.PickHits)
        return false;
    LONG count = 0;
    if (FAILED(tool.PickHits->get_Count(&count))) return false;
    if (count <= 0) {
        RefusePick(tool, kTextEmptyPick);
        return false;
    }
    // From here on a failing read passes over the entry.
    double wx = 0, wy = 0, wz = 0;
    tool.ActiveView->ViewToWorld(tool.ClickX, tool.ClickY, 0, &wx, &wy, &wz);
    // Only hits nearer than 1.1·r count, and a tie keeps the earlier one. With r 2 the bound
    // starts at 2.2, and distances 2.5, 1.0 and 1.0 choose index 1.
    double bound = 1.1 * r;
    LONG chosen = -1;
    for (LONG i = 0; i < count; ++i) {
        CComPtr<IGraphic> graphic;
        tool.PickHit.Release();
        EntryGraphic(tool.PickHits, i, tool.PickHit, graphic);
        CComPtr<IVertex> closest;
        if (!tool.PickHit || FAILED(tool.PickHit->get_ClosestVertex(&closest)) || !closest) continue;
        double vx = 0, vy = 0, vz = 0;
        if (FAILED(closest->get_X(&vx)) || FAILED(closest->get_Y(&vy)) || FAILED(closest->get_Z(&vz))) continue;
        const double d = std::sqrt((vx - wx) * (vx - wx) + (vy - wy) * (vy - wy) + (vz - wz) * (vz - wz));
        if (d < bound) {
            bound = d;
            chosen = i;
        }
    }
    if (chosen < 0) {
        RefusePick(tool, kTextEmptyPick);
        return false;
    }
    CComPtr<IGraphic> picked;
    if (FAILED(EntryGraphic(tool.PickHits, chosen, tool.PickHit, picked))) return false;
    LONG id = 0;
    picked->get_ID(&id);
    if (pickNumber == 0) {
        tool.FirstPickId = id;
        // Read before the graphic is turned magenta below; afterwards its own colours could no
        // longer be read back.
        figure.SavedPenColor = LongValue(picked, u"PenColor", figure.SavedPenColor);
        figure.SavedBrushColor = LongValue(picked, u"BrushColor", figure.SavedBrushColor);
    } else if (id == tool.FirstPickId) {
        // With a single hit there is no other graphic to take instead.
        if (count == 1) {
            RefusePick(tool, kTextAlreadyPicked);
            return false;
        }
        CComPtr<IGraphic> other;
        if (FAILED(EntryGraphic(tool.PickHits, 1, tool.PickHit, other))) return false;
        picked = other;
    }
    CComPtr<IGraphic>& slot = pickNumber == 0 ? figure.FirstGraphic : figure.SecondGraphic;
    // Stored before the capture, so a refusal there leaves this graphic in the slot while the
    // contours stay as they were. SamePlane below needs it in place.
    slot = picked;
    double enlargement = 1.0;
    std::u16string kind;
    if (pickNumber == 1) {
        figure.PlanesDiffer = !SamePlane(figure.FirstGraphic, figure.SecondGraphic);
        if (figure.ToolMode == 0) {
            std::u16string layerName;
            KindOf(picked, kind);
            CComPtr<Layer> layer;
            CComBSTR name;
            if (SUCCEEDED(picked->get_Layer(&layer)) && layer && SUCCEEDED(layer->get_Name(&name)))
                layerName.assign(name.m_str ? name.m_str : u"", name.Length());
            // Other kinds, and graphics on the construction layer, keep the factor 1.
            if (layerName != u"$CONSTRUCTION" && (kind == u"GRAPHIC" || kind == u"CIRCLE" || kind == u"KVW25DblLine"))
                enlargement = EnlargementOf(picked, tool.Epsilon);
        }
    }
    // The enlargement of an addition's second figure applies to its contours only: the graphic
    // itself stays as the user drew it. It serves figures that only touch the first one; figures that
    // cross it or lie inside it keep their vertices exact.
    double cx = 0, cy = 0;
    // Without a fixed point there is nothing to grow around, so the figure is taken at its true
    // size.
    if (enlargement != 1.0 && !ScaleReference(picked, kind, cx, cy)) enlargement = 1.0;
    const FigureSlot into = pickNumber == 0 ? FirstFigure(figure) : SecondFigure(figure);
    if (!CaptureFigure(tool, picked, into)) return false;
    // into.Outer refers to the contour just captured, so this test must follow CaptureFigure and
    // precede the scaling.
    if (enlargement != 1.0 && ClassifyContours(figure.FirstOuter, into.Outer, tool.Epsilon) != Relation::NonIntersect)
        enlargement = 1.0;
    if (enlargement != 1.0) {
        // The outer contour and the holes share one centre and factor, so they keep their places
        // relative to each other.
        ScaleContour(into.Outer, enlargement, cx, cy);
        for (int32_t i = 0; i < into.HoleCount && size_t(i) < into.Holes.size(); ++i)
            ScaleContour(into.Holes[size_t(i)], enlargement, cx, cy);
    }
    if (pickNumber == 0) {
        SetGraphicProperty(picked, u"PenColor", CComVariant(kLightMagenta));
        SetGraphicProperty(picked, u"BrushColor", CComVariant(kLightMagenta));
    } else {
        SetGraphicProperty(picked, u"Selected", CComVariant(LONG(1)));
    }
    tool.ActiveView->Refresh();
    return true;
}

} // namespace regionbool
