// The own V7 reader's dimensions: one element gives one host dimension, or one per measured point
// (linear, angular, ordinate and label-line kinds), created in the drawing at once; the converter
// hands nothing out.
#include "import/dgnimport.h"
#include "import/dgnimportsettings.h"

#include "dgngeometry.h"

#include "v7/isffdim.h"
#include "v7/isffsettings.h"

#include "model/dimensiongr.h"
#include "model/pointgr.h"

#include <coredb.h>
#include <coredb/geometry.h>
#include <coredb/properties.h>
#include <coredb/text.h>

#include <cfloat>
#include <cmath>

namespace {

constexpr double kPi = 3.14159265358979323846;
// Children of a dimension graphic walked for its text.
constexpr DWORD kTextChildren = 128;

// -1 when the direction of `v` lies in (-3 pi / 4, pi / 4], else +1: the side the text goes to.
double TextSide(const CVertex& v) {
    // A zero vector counts as angle 0 and gives -1. (0, 1) has the angle pi / 2 and gives +1, (0,
    // -1) gives -1, and (-1, 0), at pi, gives +1.
    const double a = v.GetX() == 0 && v.GetY() == 0 ? 0.0 : std::atan2(v.GetY(), v.GetX());
    return a > -3 * kPi / 4 && a <= kPi / 4 ? -1.0 : 1.0;
}

// Works on a copy because Normalize changes its object in place; callers can so pass a difference
// of two points directly.
CVertex Normalized(CVertex v) {
    v.Normalize();
    return v;
}

// The dimension's rotation moved to `at`, and its inverse; false for a rotation without one.
bool Frame(const CIsffDimension& element, const CVertex& at, CHMatrix& frame, CHMatrix& inverse) {
    frame = element.GetRotation();
    frame.Translate(CHVertex(at));
    inverse = CHMatrix();
    inverse.Attach(MatrixInvert(frame.GetHandle()));
    return !inverse.IsEmpty();
}

// A dimension drawn in its own plane (always, or in a 3D file): its transform the element's rotation
// moved to `at`, `inverse` the way into that plane (empty otherwise). False for a rotation without an
// inverse.
bool InPlane(bool always, bool is3D, const CIsffDimension& element, const CVertex& at, CDimension3D& dimension,
             CHMatrix& inverse) {
    inverse = CHMatrix();
    // In a 2D file the inverse stays empty, and the callers still multiply their points by it.
    // They rely on an empty matrix leaving a point as it is.
    if (!always && !is3D) return true;
    CHMatrix frame;
    if (!Frame(element, at, frame, inverse)) return false;
    dimension.SetMatrix(frame);
    return true;
}

// Where the line through p1 along d1 meets the one through p2 along d2, else `otherwise`.
CVertex Intersection(const CVertex& p1, const CVertex& d1, const CVertex& p2, const CVertex& d2,
                     const CVertex& otherwise) {
    CVertex out;
    return IntersectLines2D(p1, d1, p2, d2, out) ? out : otherwise;
}

// The text of a created linear dimension sits on its dimension line: the dimension line's text
// point (vertex 4) moves by half the text's width along x, and vertex 5 follows it.
void CentreTextPoint(GraphicStruct* graphic, const CVertex& x) {
    if (!graphic) return;
    HostPosition position = 0;
    GraphicStruct* text = GraphicFirst(graphic, &position, 0, kTextChildren);
    while (text && GraphicRecKind(text) != GRAPHIC_KIND_TEXT)
        text = GraphicNext(graphic, &position, 0, kTextChildren);
    VertexStruct* v4 = GraphicVertexAt(graphic, 4);
    if (!text || !v4) return;
    // `x` must have length 1 for this to be half the width: a text 10 wide with an x scale of 0.8
    // moves by 4.
    const CVertex shift = x * (TextGetW(text) * TextGetXScale(text) / 2);
    const CHVertex moved(CVertex(v4) + shift);
    VertexSetFrom(v4, moved.GetHandle());
    // Computed from vertex 4 after its move, so the order of the two steps matters: (3, 4, 0)
    // there gives (7, 9, 0) here. A graphic without a vertex 5 is accepted.
    if (VertexStruct* v5 = GraphicVertexAt(graphic, 5))
        VertexSet(v5, 2 * VertexGetX(v4) + 1, 2 * VertexGetY(v4) + 1, VertexGetZ(v4));
    GraphicSetDirty(graphic, 1);
}

// Each point's own text: what an earlier point set is not carried over.
void SetPointText(const CIsffDimension& element, int i, CDimension3D& dimension) {
    // The loops use one dimension object for all points, so prefix and suffix must be emptied
    // before SetDimensionText fills in this point's text.
    dimension.SetPrefix("");
    dimension.SetSuffix("");
    SetDimensionText(element, i, dimension);
}

} // namespace

// ---- shared steps -------------------------------------------------------------------------------

CVertex CDgnImport::DimensionPoint(const CIsffDimension& element, int i) {
    if (element.IsPointAssociative(i)) return ResolveAssocPoint(CAssocPoint(element.GetAssocPoint(i)));
    return element.GetPoint(i);
}

// Sets what the dimension kinds have in common. Both terminators are written, so converters that
// want fixed ones, such as ordinates and notes, must set them after this call.
void CDgnImport::SetDimensionStyle(const CIsffDimension& element, CDimension3D& dimension) {
    dimension.SetFirstTerminator(static_cast<WORD>(MapTerminatorStyle(element.GetFirstTerminatorType(), element)));
    dimension.SetSecondTerminator(static_cast<WORD>(MapTerminatorStyle(element.GetSecondTerminator(), element)));
    dimension.SetTerminatorSize(element.GetTerminatorWidth());
    dimension.SetExtensionOffset(element.GetWitnessOffset());
    dimension.SetExtensionBeyond(element.GetWitnessExtension());
    const CString font = GetFontName(element.GetFontNumber());
    dimension.SetFontName(font);
    const TableEntry fontId = FontGetID(FontGetHandle(GetApp()), font);
    // The height is corrected by a relation that depends on the font, so the font's id has to be
    // found first.
    dimension.SetTextHeight(element.GetTextHeight() * GraphicTextHeightRelation(fontId, 1, 0));
    dimension.SetTextColor(GetRgbColor(element.GetTextColor()));
    dimension.SetWitnessColor(GetRgbColor(element.GetWitnessColor()));
    dimension.SetDimLineColor(GetRgbColor(element.GetDimLineColor()));
    // Any other placement leaves the dimension's own defaults for inline and horizontal text.
    if (element.IsTextPlacement0()) {
        dimension.SetTextInline(1);
    } else if (element.IsTextPlacement1()) {
        dimension.SetTextInline(0);
    } else if (element.IsTextPlacement3()) {
        dimension.SetTextHorizontal(1);
        dimension.SetTextInline(0);
    }
    dimension.SetScale(element.GetScale());
    dimension.SetAccuracy(element.GetAccuracy());
}

// The result may be null; CentreTextPoint accepts that, and the other callers ignore it.
GraphicStruct* CDgnImport::CreateDimension(CCommonGr& dimension) {
    return dimension.CreateGraphic(GetApp(), GetTargetRoot(), GetDrawing());
}

// ---- dispatch -----------------------------------------------------------------------------------

int CDgnImport::ConvertDimension(CRecHeader& element, CCommonGr*&) {
    const auto& dimension = static_cast<const CIsffDimension&>(element);
    // Every kind reads its first point; a dimension without one has nothing to show.
    if (dimension.GetPointCount() < 1) return 0;
    // Kinds not listed create nothing. A label line shares the linear converter, told apart by the
    // flag.
    switch (dimension.GetDimensionType()) {
    case 1:
    case 2:
    case 3:
    case 4:
    case 15: ConvertLinearDimension(dimension, false); break;
    case 5:
    case 7:
    case 9:
    case 10:
    case 50:
    case 51: ConvertAngularDimension(dimension); break;
    case 11:
    case 12:
    case 17:
    case 18: ConvertRadialDimension(dimension); break;
    case 16: ConvertOrdinateDimension(dimension); break;
    case 19: ConvertCentreMark(dimension); break;
    case 52: ConvertLinearDimension(dimension, true); break;
    case 53: ConvertNote(dimension); break;
    default: break;
    }
    return 0;
}

// ---- kinds --------------------------------------------------------------------------------------

void CDgnImport::ConvertLinearDimension(const CIsffDimension& element, bool labelLine) {
    // n points give n - 1 dimensions. One object is set up once, and each pass gives it new points
    // and text and creates a graphic from it; a single point creates nothing.
    const int n = element.GetPointCount();
    // A label line measures from its first point along the second.
    if (labelLine && n < 2) return;
    CLinearDimension dimension(V7DefaultPen());
    ApplySymbology(element, dimension);
    SetDimensionStyle(element, dimension);
    dimension.SetProperty23Flag(1);
    if (labelLine) dimension.SetProperty18Flag(1);
    dimension.SetProperty26Flag(element.HasNoFlags21_22() ? 0 : 1);
    const double th = element.GetTextHeight(), tm = element.GetTextMargin();
    const int type = element.GetDimensionType();
    CVertex base = DimensionPoint(element, 0);
    CVertex x, y;
    if (labelLine) {
        x = Normalized(DimensionPoint(element, 1) - base);
        y = x;
        y.RotateXY(kPi / 2);
    } else {
        x = element.GetXDirection();
        y = element.GetYDirection();
    }
    // Must be worked out before the 3D branch below replaces x by (1, 0, 0), which would make it
    // false for every 3D file. Oblique text is neither lifted off the dimension line nor centred
    // on it.
    const bool oblique = !labelLine && element.IsTextPlacement3() && std::fabs(x.GetY()) > kV7Tiny;
    CHMatrix q;
    if (!InPlane(false, m_stream.Is3D(), element, base, dimension, q)) return;
    // The inverse takes the first point to the origin and the element's axes to the unit axes, so
    // in 3D these constants replace the values read. In 2D everything stays in drawing
    // coordinates.
    if (m_stream.Is3D()) {
        base = CVertex();
        x = CVertex(1, 0, 0);
        y = CVertex(0, 1, 0);
    }
    const CVertex origin;
    for (int i = 1; i < n; ++i) {
        const CVertex p = DimensionPoint(element, i) * q;
        const CVertex before = DimensionPoint(element, i - 1) * q;
        if (labelLine) {
            // x along the label line, y across it.
            const CVertex l = y * element.GetPointOffset(1) + base;
            // The foot of the previous point on the label line; `m` is the direction from there to
            // the foot of the current point. Both are needed before the next line moves h off the
            // label line.
            CVertex h = Intersection(l, x, before, y, l);
            const CVertex m = Normalized(Intersection(l, x, p, y, origin) - h);
            // Lifts the text point by half the text height plus the margin, then moves it along
            // the line. Height 2, margin 1 and y = (0, 1) lift it by 2 to the +y side.
            h = h + y * ((th / 2 + tm) * TextSide(y)) + m * element.GetSecondMargin() + m * element.GetPointOffset(i - 1);
            dimension.SetPoints(base, p, h, l, x + base);
            SetPointText(element, i, dimension);
            CentreTextPoint(CreateDimension(dimension), x);
            continue;
        }
        CVertex h = y;
        double m = element.GetPointOffset(0);
        // Chained dimensions: each starts at the previous point, but the height of the dimension
        // line is still measured from the first one, so all stand in one row. With points (0, 0),
        // (10, 3), (20, 0), offset 5 and upright y, the second has base (10, 3) and h = (10, 5).
        if (type == 1 || type == 2) {
            base = before;
            h = y * m + DimensionPoint(element, 0) * q;
            h = Intersection(h, x, before, y, h);
        } else {
            // Type 4 measures all its dimensions from the first point and stacks the lines. `m`
            // starts afresh in each pass, so the step is multiplied by i - 1: offset 10, height 2
            // and margin 1 give 10, 14, 18 for inline text, and 10, 13, 16 for text above the
            // line.
            if (type == 4 && element.IsTextPlacement0()) m += (tm + th + 1) * (i - 1);
            if (type == 4 && element.IsTextPlacement1()) m += th * (i - 1) * 1.5;
            h = y * m + base;
        }
        // g starts at the near end of the dimension line and f is its far end. The direction u
        // must be taken from them before g is moved to become the text point.
        CVertex g = type == 4 ? h : Intersection(h, x, before, y, h);
        const CVertex f = Intersection(h, x, p, y, origin);
        const CVertex u = Normalized(f - g);
        if (!oblique) g = g + y * ((th / 2 + tm) * TextSide(y));
        g = g + u * element.GetPointOffset(i) + u * element.GetSecondMargin();
        // Compares the text's distances to the two ends of the line. On a line from 0 to 10, text
        // at 5 gives 1 and position 0, at 2 gives 4 and position 1, at 8 gives 0.25 and position
        // 2. Text exactly on h would divide by zero, so it gets DBL_MAX and position 1.
        const double ratio = h != g ? (f - g).Length() / (h - g).Length() : DBL_MAX;
        dimension.SetTextPosition(ratio >= 0.5 && ratio <= 1.5 ? 0 : ratio > 1.5 ? 1 : 2);
        dimension.SetPoints(base, p, g, h, x + base);
        SetPointText(element, i, dimension);
        GraphicStruct* graphic = CreateDimension(dimension);
        // The width of the text is known only once the graphic exists, so centring comes after
        // creation.
        if (!oblique) CentreTextPoint(graphic, x);
    }
}

// Point 0 is the vertex of the angle, point 1 lies on the first arm, and each point from index 2
// on gives one dimension. Two points alone create nothing.
void CDgnImport::ConvertAngularDimension(const CIsffDimension& element) {
    const int n = element.GetPointCount();
    if (n < 2) return;
    CAngularDimension dimension(V7DefaultPen());
    ApplySymbology(element, dimension);
    SetDimensionStyle(element, dimension);
    const double th = element.GetTextHeight(), tm = element.GetTextMargin();
    const int type = element.GetDimensionType();
    CVertex a = element.GetPoint(0), b = element.GetPoint(1);
    CHMatrix q;
    if (!InPlane(false, m_stream.Is3D(), element, a, dimension, q)) return;
    a = a * q;
    b = b * q;
    // Lengthens the first arm by the offset of point 1 to get the radius of the arc: an arm of
    // (10, 0) with offset 5 gives (15, 0) and r = 15.
    CVertex d = Normalized(b - a) * element.GetPointOffset(1) + (b - a);
    double r = std::hypot(d.GetX(), d.GetY());
    for (int i = 2; i < n; ++i) {
        // Type 5 is chained: the first arm moves on to the previous point, while the radius stays
        // that of the first arm. The other types keep measuring from point 1.
        if (type == 5) {
            b = element.GetPoint(i - 1) * q;
            d = b - a;
        }
        const CVertex c = element.GetPoint(i) * q;
        const CVertex v = c - a;
        const double a1 = std::atan2(d.GetY(), d.GetX()), a2 = std::atan2(v.GetY(), v.GetX());
        // The middle of the counterclockwise sweep from a1 to a2. When a2 is not the larger, it
        // has passed the jump of atan2 at pi and a full turn is added: 170 and -170 degrees give
        // 180, not 0.
        const double mid = a1 < a2 ? (a1 + a2) / 2 : (a1 + a2 + 2 * kPi) / 2;
        // The radius grows from pass to pass, the first included, so the arcs do not coincide:
        // from 15, with height 2 and margin 1, it goes to 17, then 19.
        if (type == 7) r = th / 2 + tm + r;
        const CVertex arc(a.GetX() + r * std::cos(mid), a.GetY() + r * std::sin(mid), 0);
        dimension.SetPoints(a, b, c, arc, CVertex());
        CreateDimension(dimension);
    }
}

void CDgnImport::ConvertRadialDimension(const CIsffDimension& element) {
    if (element.GetPointCount() < 3) return;
    CCircularDimension dimension(V7DefaultPen());
    ApplySymbology(element, dimension);
    SetDimensionStyle(element, dimension);
    const int type = element.GetDimensionType();
    dimension.SetProperty26Flag(type == 17 || type == 18 ? 1 : 0);
    CVertex centre = DimensionPoint(element, 0);
    CVertex p1 = element.GetPoint(1), p2 = element.GetPoint(2);
    // A relative point is stored as its distance from the centre: (3, 0) with centre (5, 5) is (8,
    // 5). It must be made absolute before the lengths are compared and the matrix is applied.
    if (element.IsPointRelative(1)) p1 += centre;
    if (element.IsPointRelative(2)) p2 += centre;
    dimension.SetProperty23Flag((centre - p2).Length() > (centre - p1).Length() ? 0 : 1);
    CHMatrix q;
    // Radial dimensions are drawn in their own plane in 2D files too, so the centre always becomes
    // the origin here.
    if (!InPlane(true, m_stream.Is3D(), element, centre, dimension, q)) return;
    centre = centre * q;
    p1 = p1 * q;
    p2 = p2 * q;
    dimension.SetPoints(centre, p1, p2, CVertex(), type == 12 || type == 18 ? 1 : 0);
    SetDimensionText(element, 0, dimension);
    CreateDimension(dimension);
}

void CDgnImport::ConvertOrdinateDimension(const CIsffDimension& element) {
    COrdinateDimension dimension(V7DefaultPen());
    ApplySymbology(element, dimension);
    SetDimensionStyle(element, dimension);
    // Replaces the terminators SetDimensionStyle has just set.
    dimension.SetFirstTerminator(0);
    dimension.SetSecondTerminator(0);
    CVertex origin = DimensionPoint(element, 0);
    CVertex x = element.GetXDirection();
    CHMatrix q;
    if (!InPlane(false, m_stream.Is3D(), element, origin, dimension, q)) return;
    if (m_stream.Is3D()) {
        origin = CVertex();
        x = CVertex(1, 0, 0);
    }
    // An axis that is neither x nor y of the plane has no ordinates.
    if (std::fabs(x.GetX()) > kV7Tiny && std::fabs(x.GetY()) > kV7Tiny) return;
    // Starts at 0, so the origin point gets an ordinate as well. The line runs from the point
    // along the axis by the point's offset: (4, 7) with x = (1, 0) and offset 3 ends at (7, 7).
    for (int i = 0; i < element.GetPointCount(); ++i) {
        const CVertex p = DimensionPoint(element, i) * q;
        SetPointText(element, i, dimension);
        dimension.SetPoints(origin, p, p + x * element.GetPointOffset(i));
        CreateDimension(dimension);
    }
}

void CDgnImport::ConvertNote(const CIsffDimension& element) {
    const int n = element.GetPointCount();
    // ConvertDimension has turned away elements without points, so n - 1 is a valid index.
    const CString text = element.GetText(n - 1);
    // The text goes beside the last segment: a note with text needs one.
    if (!text.IsEmpty() && n < 2) return;
    CLeaderDimension dimension(V7DefaultPen());
    ApplySymbology(element, dimension);
    SetDimensionStyle(element, dimension);
    dimension.SetFirstTerminator(5);
    dimension.SetSecondTerminator(0);
    for (int i = 0; i < n; ++i)
        dimension.AddPoint(DimensionPoint(element, i));
    if (!text.IsEmpty()) {
        // A reference to the leader's own points: what is added here is drawn unless it is removed
        // again.
        CArray<CVertex, const CVertex&>& points = dimension.GetPointArray();
        const double lift = element.GetTextHeight() / 2 + element.GetTextMargin();
        const int number = element.GetViewNumber();
        // View numbers 1 to 8 become indices 0 to 7, and any other number takes the first view.
        // Without view data the rotation keeps its default.
        const CIsffViewInfo* view = GetViewInfo(number >= 1 && number <= 8 ? number - 1 : 0);
        CIsffRotation rotation;
        if (view) std::copy(view->m_rotation, view->m_rotation + 9, rotation.m);
        const CHMatrix viewMatrix = rotation.ToMatrix();
        // Both lambdas read the array anew at each call, so their results change with every Add
        // and RemoveAt below.
        auto last = [&] { return points[points.GetSize() - 1]; };
        auto segment = [&] { return last() - points[points.GetSize() - 2]; };
        // The text point joins the leader for a moment, so that even a straight leader of two
        // points can span a plane together with its text.
        points.Add(last() + LeaderTextDirection(segment(), viewMatrix) * lift);
        CHMatrix plane = PlaneMatrixOfPoints(points.GetData(), points.GetData() + points.GetSize());
        CVertex end = last();
        points.RemoveAt(points.GetSize() - 1);
        // When leader and text point give no plane, it is taken from the leader alone, and the
        // text point is worked out again with that plane in place of the view.
        if (plane.IsEmpty()) {
            plane = PlaneMatrixOfPoints(points.GetData(), points.GetData() + points.GetSize());
            end = last() + LeaderTextDirection(segment(), plane) * lift;
        }
        dimension.SetMatrix(plane);
        dimension.SetTextPoint(end);
        dimension.SetInfoString(text);
    }
    CreateDimension(dimension);
}

// Drawn as a point symbol, not as a dimension. Its size comes from the import settings and not
// from the element.
void CDgnImport::ConvertCentreMark(const CIsffDimension& element) {
    CPoint3D mark(DimensionPoint(element, 0));
    ApplySymbology(element, mark);
    mark.SetStyle(3);
    mark.SetSize(GetDgnImportSettings().widthScale);
    CreateDimension(mark);
}
