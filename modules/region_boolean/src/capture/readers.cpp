// The contour of one piece: the vertices of a polyline, of a curve or of a polyline object, or points
// sampled along a circle or an ellipse.
#include "capturesteps.h"

#include "primitives.h"

#include <algorithm>
#include <cmath>

namespace regionbool {

namespace {

// Reads X and Y of the piece's vertices into the contour (PointCount n, arrays 0..n); with
// `penChecked` a pen-up vertex after the first is an open contour (`open` set). A failing call
// answers its HRESULT.
HRESULT ReadVertices(ToolState& tool, IGraphic* piece, Contour& contour, bool penChecked, bool& open) {
    open = false;
    if (!piece) return E_POINTER;
    tool.CurVertices.Release();
    HRESULT hr = piece->get_Vertices(&tool.CurVertices);
    if (SUCCEEDED(hr) && !tool.CurVertices) hr = E_POINTER;
    LONG n = 0;
    if (SUCCEEDED(hr)) hr = tool.CurVertices->get_Count(&n);
    if (FAILED(hr)) return hr;
    if (n < 0) return E_UNEXPECTED;
    contour.PointCount = n;
    contour.X.assign(size_t(n) + 1, 0.0);
    contour.Y.assign(size_t(n) + 1, 0.0);
    for (LONG i = 0; i < n; ++i) {
        CComVariant which(i);
        CComPtr<IVertex> v;
        hr = tool.CurVertices->get_Item(&which, &v);
        if (SUCCEEDED(hr) && !v) hr = E_POINTER;
        if (FAILED(hr)) return hr;
        if (penChecked) {
            ZEMO_BOOL down = VARIANT_TRUE;
            hr = v->get_PenDown(&down);
            if (FAILED(hr)) return hr;
            if (down == VARIANT_FALSE && i != 0) {
                open = true;
                return S_OK;
            }
        }
        hr = v->get_X(&contour.X[size_t(i)]);
        if (SUCCEEDED(hr)) hr = v->get_Y(&contour.Y[size_t(i)]);
        if (FAILED(hr)) return hr;
    }
    return S_OK;
}

// The closing test: the first vertex within Epsilon of the last is moved onto it. False without a
// vertex (no last one to compare with).
enum class Closing { Closed, Open, Failed };
Closing CloseContour(const ToolState& tool, Contour& c) {
    const int32_t n = c.PointCount;
    if (n < 1) return Closing::Failed;
    const size_t last = size_t(n) - 1;
    if (!SamePoint(c.X[0], c.Y[0], c.X[last], c.Y[last], tool.Epsilon)) return Closing::Open;
    c.X[0] = c.X[last];
    c.Y[0] = c.Y[last];
    return Closing::Closed;
}

// The vertices of a curve or a polyline object: with a "SOLID" or "None" brush its first child of Type
// "GRAPHIC", else child `otherwise`.
bool ContourFromOutlined(ToolState& tool, IGraphic* piece, LONG otherwise, Contour& contour) {
    const Test solid = PropertyTextTest(piece, u"BrushStyle", u"SOLID");
    const Test none = solid == Test::Yes ? Test::No : PropertyTextTest(piece, u"BrushStyle", u"None");
    CComPtr<IGraphic> source;
    if (Runs(solid) || Runs(none)) {
        LONG n = 0;
        if (FAILED(ChildCount(piece, n))) return false;
        for (LONG i = 0; i < n && !source; ++i) {
            CComPtr<IGraphic> child;
            if (FAILED(ChildAt(piece, i, child))) return false;
            std::u16string kind;
            if (FAILED(KindOf(child, kind))) return false;
            if (kind == u"GRAPHIC") source = child;
        }
        if (!source) return false;
    } else if (FAILED(ChildAt(piece, otherwise, source))) {
        return false;
    }
    bool open = false;
    if (FAILED(ReadVertices(tool, source, contour, false, open))) return false;
    switch (CloseContour(tool, contour)) {
    case Closing::Closed: return true;
    case Closing::Open: RefuseCaptureFixed(tool, kNotClosedText); return false;
    default: return false;
    }
}

} // namespace

bool ContourFromGraphic(ToolState& tool, IGraphic* piece, Contour& contour) {
    bool open = false;
    if (FAILED(ReadVertices(tool, piece, contour, true, open))) return false;
    // A polyline with the closed bit is closed by the edge from its last vertex back to the first.
    ZEMO_BOOL closedBit = VARIANT_FALSE;
    const int32_t n = contour.PointCount;
    if (!open && n > 2 && SUCCEEDED(piece->get_Closed(&closedBit)) && closedBit != VARIANT_FALSE &&
        !SamePoint(contour.X[0], contour.Y[0], contour.X[size_t(n) - 1], contour.Y[size_t(n) - 1], tool.Epsilon)) {
        contour.X[size_t(n)] = contour.X[0];
        contour.Y[size_t(n)] = contour.Y[0];
        contour.PointCount = n + 1;
        contour.X.push_back(0);
        contour.Y.push_back(0);
    }
    Closing closing = open ? Closing::Open : CloseContour(tool, contour);
    if (closing == Closing::Open) RefuseCapture(tool, kTextNotClosed);
    return closing == Closing::Closed;
}

bool ContourFromCurve(ToolState& tool, IGraphic* piece, Contour& contour) {
    return ContourFromOutlined(tool, piece, 1, contour);
}

bool ContourFromPolylineObject(ToolState& tool, IGraphic* piece, Contour& contour) {
    return ContourFromOutlined(tool, piece, 0, contour);
}

int32_t CircleChordCount(double r, double eps) {
    // Sampled at equal steps of the parameter, an ellipse strays from its chords most where it bends
    // round its major axis: by r·(1 − cos(π / n)) for n chords, as a circle of radius r does.
    const double stray = std::max(kChordStrayOfTolerance * eps, kChordStrayOfRadius * r);
    if (!(r > stray)) return kMinChords;
    // A multiple of four, so that the ends of both axes are vertices.
    const double chords = 4 * std::ceil(kPi / std::acos(1 - stray / r) / 4);
    return int32_t(std::clamp(chords, double(kMinChords), double(kMaxChords)));
}

bool ContourFromCircle(ToolState& tool, IGraphic* piece, Contour& contour) {
    if (!piece) return false;
    CComVariant data;
    data.vt = VT_ARRAY | VT_R8;
    data.parray = SafeArrayCreateVector(VT_R8, 0, 10);
    if (!data.parray || FAILED(piece->GetArcData(&data))) return false;
    if (data.vt != (VT_ARRAY | VT_R8) || !data.parray || data.parray->rgsabound[0].cElements < 7) return false;
    double d[7] = {};
    for (LONG i = 0; i < 7; ++i)
        if (FAILED(SafeArrayGetElement(data.parray, &i, &d[i]))) return false;
    const double cx = d[0], cy = d[1], mx = d[3], my = d[4];
    const double r = std::sqrt((my - cy) * (my - cy) + (mx - cx) * (mx - cx));
    if (!(r > 0) || !std::isfinite(r)) return false; // the axis direction divides by r
    const double rMinor = r * d[6];
    const double rotation = DirectionAngle((my - cy) / r, (mx - cx) / r);
    const int32_t chords = CircleChordCount(r, tool.Epsilon);
    contour.PointCount = chords + 1;
    contour.X.assign(size_t(chords) + 2, 0.0);
    contour.Y.assign(size_t(chords) + 2, 0.0);
    for (size_t i = 0; i <= size_t(chords); ++i) {
        const double t = 2.0 * double(i) * kPi / double(chords);
        double x = std::cos(t) * r, y = std::sin(t) * rMinor;
        if (rMinor != r) {
            const double rho = std::sqrt(x * x + y * y);
            if (!(rho > 0)) return false; // a flat ellipse through its centre has no direction there
            const double phi = DirectionAngle(y / rho, x / rho) + rotation;
            x = std::cos(phi) * rho;
            y = std::sin(phi) * rho;
        }
        contour.X[i] = cx + x;
        contour.Y[i] = cy + y;
    }
    contour.X[size_t(chords)] = contour.X[0];
    contour.Y[size_t(chords)] = contour.Y[0];
    return true;
}

bool ContourFromPiece(ToolState& tool, IGraphic* piece, Contour& contour) {
    std::u16string kind;
    if (FAILED(KindOf(piece, kind))) return false;
    if (kind == u"CIRCLE") return ContourFromCircle(tool, piece, contour);
    if (kind == u"KVW30CURVE") return ContourFromCurve(tool, piece, contour);
    if (kind == u"GRAPHIC") return ContourFromGraphic(tool, piece, contour);
    if (kind == u"KVW50Polyline") return ContourFromPolylineObject(tool, piece, contour);
    return true;
}

} // namespace regionbool
