// The V7 writer's dimensions: linear, angular, radial, datum and leader dimension elements with the
// settings of the host's dimension classes.
#include "v7/dgnexport.h"

#include "v7/isffdim.h"

#include "bridge/br2dimstyle.h"
#include "dgngeometry.h"
#include "geometry/holders.h"
#include "parsercontext.h"

#include <coredb/dgnlines.h>

#include <cmath>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNearZero = 1e-7;

// The graphic's vertices in host order.
std::vector<CVertex> Points(GraphicStruct* g) {
    std::vector<CVertex> points;
    HostPosition position = 0;
    for (VertexStruct* v = GraphicVertexFirst(g, &position, nullptr, 0xFFFF); v;
         v = GraphicVertexNext(g, &position, nullptr, 0xFFFF))
        points.emplace_back(v);
    return points;
}

// A numbered property of the graphic's dimension class, or the default when it has none.
class DimensionProperties {
public:
    DimensionProperties(AppStruct* app, GraphicStruct* g)
        : m_app(app), m_g(g), m_method(GraphicRecRegenID(g)), m_base(RegenMethodGetBaseID(app, m_method)) {}
    double Double(int offset, double fallback = 0) const {
        double v = fallback;
        RegenMethodGetPropertyEx(m_app, m_method, m_g, m_base + offset, 0, VT_R8, &v);
        return v;
    }
    int Word(int offset) const {
        unsigned short v = 0;
        RegenMethodGetPropertyEx(m_app, m_method, m_g, m_base + offset, 0, VT_UI2, &v);
        return v;
    }
    COLORREF Colour(int offset) const {
        ULONG v = 0;
        RegenMethodGetPropertyEx(m_app, m_method, m_g, m_base + offset, 0, VT_UI4, &v);
        return static_cast<COLORREF>(v);
    }

private:
    AppStruct* m_app;
    GraphicStruct* m_g;
    LONG m_method, m_base;
};

// The first generated text child of a dimension, or null.
GraphicStruct* TextChild(GraphicStruct* g) {
    HostPosition position = 0;
    for (GraphicStruct* child = GraphicFirst(g, &position, 0, GRAPHIC_CHILD_GENERATED); child;
         child = GraphicNext(g, &position, 0, GRAPHIC_CHILD_GENERATED))
        if (GraphicRecKind(child) == GRAPHIC_KIND_TEXT) return child;
    return nullptr;
}

int InfoLength(GraphicStruct* g) {
    return g ? std::max(0, GraphicGetInfoString(g, nullptr, 0, 0)) : 0;
}

CString InfoString(GraphicStruct* g) {
    const int n = InfoLength(g);
    if (n <= 0) return CString();
    std::vector<char> text(static_cast<size_t>(n) + 1);
    GraphicGetInfoString(g, text.data(), n + 1, 0);
    return CString(text.data());
}

double Distance(const CVertex& a, const CVertex& b) {
    return (a - b).Length();
}

// x along `direction` (normalised), y its left normal, z up, at the origin.
CHMatrix Basis(CVertex direction) {
    direction.Normalize();
    CHMatrix basis(1);
    basis.SetAxes(direction, CVertex(-direction.GetY(), direction.GetX(), direction.GetZ()), CVertex(0, 0, 1),
                  CVertex(0, 0, 0));
    return basis;
}

double SignOf(double value, double sign) {
    return sign < 0 ? -std::fabs(value) : std::fabs(value);
}

// Where the DGN import stands the middle of a radial dimension's text for the element's text point p2
// (in the dimension's plane; c the centre, p1 the point on the circle, th the text height, h half of
// it with the text margin, `digits` those of its accuracy): outside the circle off p2 towards the
// centre by the text's estimated half length and to the side by h; inside it beside p2 (a radius:
// beside the middle of p2 and p1). `inside` takes the formula of a point inside.
// The half length the DGN import estimates for the text of a radial dimension of radius r: half the
// text height for each character of the diameter's value.
double RadialTextHalfLength(double r, double th, int digits) {
    int places = 0;
    for (double size = 2 * r; size > 10 && places < 400; size /= 10)
        ++places;
    return (1 + places + (digits > 0 ? 1 : 0) + digits + 1) * th * 0.5;
}

CVertex ReadersRadialText(const CVertex& c, const CVertex& p1, const CVertex& p2, bool radius, bool inside,
                          double th, double h, int digits) {
    const double d2 = std::max(Distance(p2, c), 1e-9);
    const CVertex u = (p2 - c) * (1 / d2);
    const CVertex side(u.GetY(), -u.GetX(), 0);
    if (inside) return (radius ? (p2 + p1) * 0.5 : p2) + side * h;
    return p2 - u * RadialTextHalfLength(Distance(p1, c), th, digits) - side * h;
}

// The text point of the element whose text the DGN import stands at `text`, by steps (the import's
// offsets are small beside the radius), taking the formula of a point inside or outside the circle;
// false when the point found lies on the other side, or none is found.
bool RadialTextPoint(const CVertex& c, const CVertex& p1, const CVertex& text, bool radius, bool inside,
                     double th, double h, int digits, CVertex& found) {
    CVertex p2 = text;
    for (int step = 0; step < 60; ++step) {
        const CVertex off = text - ReadersRadialText(c, p1, p2, radius, inside, th, h, digits);
        if (std::hypot(off.GetX(), off.GetY()) <= 1e-9 * (1 + Distance(text, c))) {
            found = p2;
            return (Distance(p2, c) < Distance(p1, c)) == inside;
        }
        p2 = p2 + CVertex(off.GetX(), off.GetY(), 0);
    }
    return false;
}

} // namespace

void MapDimensionTerminator(int code, double z, double& width, int& type, int& fill) {
    static const struct {
        int type;
        double factor; // of 2z; 0: the width is z
        int fill;
    } kMap[] = {{0, 0, 0}, {1, 0.1299660632066, 2}, {1, 0.1299660632066, 0}, {1, 0.1299660632066, 1},
                {1, 0.1666250109338, 2}, {1, 0.1666250109338, 0}, {1, 0.1666250109338, 1},
                {1, 1, 2}, {1, 1, 0}, {1, 1, 1}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}};
    if (code < 0 || code > 12) {
        width = 0;
        type = 0;
        fill = 0;
        return;
    }
    type = kMap[code].type;
    fill = kMap[code].fill;
    width = code == 0 ? 0 : code >= 10 ? z : 2 * z * kMap[code].factor;
}

void CDgnExport::SetDimensionProperties(const CParserContext& context, CIsffDimension& element) {
    GraphicStruct* g = context.GetGraphic();
    const DimensionProperties p(GetApp(), g);
    const double z = p.Double(2), k = p.Double(13, 1);
    double w1, w2;
    int type1, type2, fill1, fill2;
    MapDimensionTerminator(p.Word(4), z, w1, type1, fill1);
    element.SetFirstTerminatorType(type1);
    MapDimensionTerminator(p.Word(5), z, w2, type2, fill2);
    element.SetSecondTerminatorType(type2);
    element.SetTerminatorFill(std::max(fill1, fill2));
    element.SetTerminatorHeight(std::max(w1, w2) * k);
    element.SetTerminatorWidth(z * k);
    // The host keeps the extension lines' offset from the points in +10 and their reach beyond the
    // dimension line in +11 (as the DGN and DWG imports set them).
    element.SetWitnessOffset(p.Double(10) * k);
    element.SetWitnessExtension(p.Double(11) * k);
    element.SetColor(GetColorIndex(p.Colour(6)));
    element.SetTextColor(GetColorIndex(p.Colour(8)));

    char font[1040] = "";
    GraphicGetTextFont(g, font, sizeof font, 0);
    const TableEntry fontId = FontGetID(nullptr, font);
    char name[256] = "";
    if (fontId) FontGetName(nullptr, fontId, name, sizeof name, 0, 1);
    element.SetFontNumber(GetFontNumber(name));
    const double t = p.Double(31);
    const double r = GraphicTextHeightRelation(fontId, 0, 1);
    element.SetTextHeight(t * r * k);
    element.SetTextMargin(t * r * k / 3);
    if (GraphicStruct* text = TextChild(g)) {
        const int n = InfoLength(text);
        element.SetCharWidth(n < 1 ? t : TextGetW(text, nullptr) / n);
    }
    const int placement46 = p.Word(46);
    element.SetTextPlacement(p.Word(22) || p.Word(27) || placement46 == 3 || placement46 == 4 ? 3
                             : p.Word(20) == 0                                                   ? 1
                                                                                                 : 0);
    element.SetScale(p.Double(35, 1));
    element.SetFlags21_22(p.Word(26) ? 2 : 0);
    element.SetAccuracy(p.Double(36));
}

CHMatrix CDgnExport::DimensionFrame(const CParserContext& context) {
    CHMatrix own;
    own.AssignCopy(GraphicGetMatrix(context.GetGraphic()));
    return context.GetMatrix() * own;
}

bool CDgnExport::FrameFits(const CParserContext& context) {
    if (Is3D()) return true;
    // A frame that only moves the dimension (the file's global origin) keeps it in the plane.
    const CHMatrix frame = DimensionFrame(context);
    CHMatrix turn(frame);
    turn.Set30(0);
    turn.Set31(0);
    turn.Set32(0);
    return turn.IsIdentity();
}

CHMatrix CDgnExport::StartDimension(const CParserContext& context, CIsffDimension& element, int type) {
    const CHMatrix m = DimensionFrame(context);
    element.SetDimensionType(type);
    CPropertyGr pen;
    GetPenProperties(pen, context);
    SetElementProperties(pen, element);
    SetDimensionProperties(context, element);
    return m;
}

void CDgnExport::WriteDimension(CIsffDimension& element) {
    if (m_ownRange) {
        // The box of its points.
        CVertex low, high;
        for (int i = 0; i < element.GetPointCount(); ++i) {
            const CVertex v = element.IsPointRelative(i) ? element.GetPoint(0) + element.GetPoint(i) : element.GetPoint(i);
            low = i == 0 ? v : CVertex(std::min(low.GetX(), v.GetX()), std::min(low.GetY(), v.GetY()), std::min(low.GetZ(), v.GetZ()));
            high = i == 0 ? v : CVertex(std::max(high.GetX(), v.GetX()), std::max(high.GetY(), v.GetY()), std::max(high.GetZ(), v.GetZ()));
        }
        element.SetRange(low, high);
        m_ownRange = false;
    }
    WriteElement(element);
}

int CDgnExport::ExportLinearDim(const CParserContext& context) {
    std::vector<CVertex> pt = Points(context.GetGraphic());
    // The writer reads five points and turns along pt0 -> pt1.
    if (pt.size() < 5 || Distance(pt[0], pt[1]) <= kNearZero) return 0;
    // The dimension line runs through pt3 along pt0 -> pt1; pt3 may lie anywhere on it. The first
    // point's offset is its distance from that line along the rotation's y axis (the left normal of
    // pt0 -> pt1), with the sign readers place the line by; m is its foot on the line.
    CVertex x = pt[1] - pt[0];
    x.Normalize();
    const CVertex y(-x.GetY(), x.GetX(), 0);
    const double o1 = (pt[3].GetX() - pt[1].GetX()) * y.GetX() + (pt[3].GetY() - pt[1].GetY()) * y.GetY();
    const CVertex m = pt[1] + y * o1;
    double o2 = Distance(m, pt[4]);
    if (pt[2].IsRightOf(pt[1], m) != pt[4].IsRightOf(pt[1], m)) o2 = -o2;

    if (!FrameFits(context)) return 0;
    CIsffDimension element(GetUorFactor());
    CHMatrix frame = StartDimension(context, element, 1);
    // Readers stand the text half its height and the text margin off the dimension line: the margin
    // that keeps the text where it is (one nearer the line keeps a third of its height).
    const double lift =
        std::fabs((pt[4].GetX() - m.GetX()) * y.GetX() + (pt[4].GetY() - m.GetY()) * y.GetY()) -
        element.GetTextHeight() / 2;
    if (lift >= 0) element.SetTextMargin(lift);
    CHMatrix rotation = Basis(pt[1] - pt[0]);
    if (!frame.IsIdentity()) {
        for (int i = 0; i < 4; ++i)
            pt[i].TransformBy(frame);
        frame.Set30(0);
        frame.Set31(0);
        frame.Set32(0);
        rotation = frame * rotation;
    }
    element.SetRotation(rotation);
    double width = element.GetCharWidth() * InfoLength(context.GetGraphic());
    if (element.IsTextPlacement3() && std::fabs(pt[0].GetY() - pt[1].GetY()) > kNearZero) width = 0;
    element.AddPoint(pt[1], o1, 0, 0);
    element.AddPoint(pt[2], o2 - SignOf(width, o2) / 2 - element.GetSecondMargin(), 0, 0);
    WriteDimension(element);
    return 1;
}

int CDgnExport::ExportAngularDim(const CParserContext& context) {
    std::vector<CVertex> pt = Points(context.GetGraphic());
    CVertex c, d, e, f;
    if (pt.size() == 8) {
        CHVertex a1(pt[1]), a2(pt[3]), b1(pt[2]), b2(pt[4]);
        double t = 0, t2 = 0;
        // Parallel legs meet nowhere: the framework breaks the dimension down instead.
        if (!SegmentsIntersection(a1.GetHandle(), a2.GetHandle(), b1.GetHandle(), b2.GetHandle(), &t, &t2, 0) ||
            DBAPIResult(0))
            return 0;
        c = pt[1] + (pt[3] - pt[1]) * t;
        d = pt[3];
        e = pt[4];
        f = pt[5];
    } else {
        if (pt.size() < 4) return 0;
        c = pt[0];
        d = pt[1];
        e = pt[2];
        f = pt[3];
    }
    CIsffDimension element(GetUorFactor());
    const CHMatrix m = StartDimension(context, element, 5);
    const double ad = std::atan2(d.GetY() - c.GetY(), d.GetX() - c.GetX());
    double ae = std::atan2(e.GetY() - c.GetY(), e.GetX() - c.GetX());
    double af = std::atan2(f.GetY() - c.GetY(), f.GetX() - c.GetX());
    if (ae < ad) ae += 2 * kPi;
    if (af < ad) af += 2 * kPi;
    if (af - ad > ae - ad) std::swap(d, e);
    const double o = Distance(f, c) - Distance(d, c);
    c.TransformBy(m);
    d.TransformBy(m);
    e.TransformBy(m);
    element.AddPoint(c, 0, 0, 0);
    element.AddPoint(d, o, 0, 0);
    element.AddPoint(e, 0, 0, 0);
    element.SetRotation(m);
    WriteDimension(element);
    return 1;
}

int CDgnExport::ExportRadiusDim(const CParserContext& context) {
    return ExportRadialDim(context, 1);
}

int CDgnExport::ExportDiameterDim(const CParserContext& context) {
    return ExportRadialDim(context, 0);
}

int CDgnExport::ExportRadialDim(const CParserContext& context, int radius) {
    std::vector<CVertex> pt = Points(context.GetGraphic());
    if (pt.size() < 3) return 0;
    CIsffDimension element(GetUorFactor());
    const CHMatrix m = StartDimension(context, element, radius ? 17 : 18);
    if (radius) {
        element.SetTerminatorBits12to14(2);
    } else {
        element.SetTerminatorBits12to14(1);
        element.SetTerminatorBits0to2(2);
    }
    // The text point the DGN import stands the text at the graphic's text point from. A diameter's
    // second point is the end of its line away from the text point (towards it when the text was inside
    // the circle): along that line, the text's offset to the side gives the text margin. A radius's
    // text is taken outside where a point outside gives it.
    int digits = 0;
    DimAccuracy(element.m_accuracy[1], nullptr, &digits);
    const double th = element.GetTextHeight();
    const CVertex toText = pt[2] - pt[0], toSecond = pt[1] - pt[0];
    const bool inside = !radius && toText.GetX() * toSecond.GetX() + toText.GetY() * toSecond.GetY() > 0;
    const double reach = std::hypot(toSecond.GetX(), toSecond.GetY());
    bool placed = false;
    if (!radius && reach > kNearZero) {
        const CVertex u = toSecond * ((inside ? 1 : -1) / reach), side(u.GetY(), -u.GetX(), 0);
        const double along = toText.GetX() * u.GetX() + toText.GetY() * u.GetY() +
                             (inside ? 0 : RadialTextHalfLength(reach, th, digits));
        const double h = (toText.GetX() * side.GetX() + toText.GetY() * side.GetY()) * (inside ? 1 : -1);
        if (h >= th / 2 && (along < reach) == inside) {
            element.SetTextMargin(h - th / 2);
            pt[2] = pt[0] + CVertex(u.GetX() * along, u.GetY() * along, toText.GetZ());
            placed = true;
        }
    }
    const double h = th / 2 + element.GetTextMargin();
    CVertex text;
    if (!placed && (RadialTextPoint(pt[0], pt[1], pt[2], radius != 0, inside, th, h, digits, text) ||
                    RadialTextPoint(pt[0], pt[1], pt[2], radius != 0, !inside, th, h, digits, text)))
        pt[2] = CVertex(text.GetX(), text.GetY(), pt[2].GetZ());
    for (int i = 0; i < 3; ++i)
        pt[i].TransformBy(m);
    element.AddPoint(pt[0], 0, 0, 0);
    element.AddPoint(pt[1] - pt[0], 0, 0, 2);
    element.AddPoint(pt[2] - pt[0], 0, 0, 2);
    element.SetRotation(m);
    WriteDimension(element);
    return 1;
}

int CDgnExport::ExportDatumDim(const CParserContext& context) {
    std::vector<CVertex> pt = Points(context.GetGraphic());
    if (pt.size() < 3 || !FrameFits(context)) return 0;
    const bool alongX = std::fabs(pt[2].GetY() - pt[1].GetY()) <= std::fabs(pt[2].GetX() - pt[1].GetX());
    CVertex l = pt[2] - pt[0];
    double o1, o2;
    if (alongX) {
        o1 = std::fabs(l.GetX());
        const double s = l.GetX() < 0 ? -1 : 1;
        l = CVertex(l.GetX(), 0, l.GetZ());
        o2 = (pt[2].GetX() - pt[1].GetX()) * s;
    } else {
        o1 = std::fabs(l.GetY());
        const double s = l.GetY() < 0 ? -1 : 1;
        l = CVertex(0, l.GetY(), l.GetZ());
        o2 = (pt[2].GetY() - pt[1].GetY()) * s;
    }
    // The direction it is measured along must have a length.
    if (l.Length() <= kNearZero) return 0;
    CIsffDimension element(GetUorFactor());
    const CHMatrix m = StartDimension(context, element, 16);
    const CHMatrix basis = Basis(l);
    pt[0].TransformBy(m);
    pt[1].TransformBy(m);
    element.AddPoint(pt[0], o1, 0, 0);
    element.AddPoint(pt[1], o2, 0, 0);
    element.SetRotation(basis * m);
    WriteDimension(element);
    return 1;
}

int CDgnExport::ExportLeaderDim(const CParserContext& context) {
    std::vector<CVertex> pt = Points(context.GetGraphic());
    if (pt.size() < 3 || !FrameFits(context)) return 0;
    CIsffDimension element(GetUorFactor());
    const CHMatrix m = StartDimension(context, element, 53);
    element.SetSecondTerminatorType(element.GetFirstTerminatorType());
    for (size_t i = 2; i < pt.size(); ++i) {
        CVertex v = pt[i];
        v.TransformBy(m);
        element.AddPoint(v, 0, 0, 0);
    }
    const CVertex& last = pt.back();
    const CVertex& before = pt[pt.size() - 2];
    const CVertex b = before - last, c = pt[0] - last;
    // A last segment of no length gives no direction to measure along.
    const double length = b.Length();
    element.SetPointOffset(element.GetPointCount() - 1,
                           length > kNearZero ? (c.GetX() * b.GetX() + c.GetY() * b.GetY()) / length : 0);
    const CString text = InfoString(TextChild(context.GetGraphic()));
    if (!text.IsEmpty()) element.SetText(element.GetPointCount() - 1, text);
    WriteDimension(element);
    return 1;
}
