// The V7 writer's multi-lines, and double lines as two-line multi-lines or filled outlines.
#include "v7/dgnexport.h"

#include "v7/isffcurve.h"

#include "dbutil/filterutil.h"
#include "dbutil/linetype.h"
#include "model/multilinegr.h"
#include "parsercontext.h"

#include <coredb/dgnlines.h>

#include <cmath>

namespace {

constexpr double kHalfPi = 1.5707963267948966;
// The multi-line element keeps its point and line counts in a byte.
constexpr int kMaxMultiLineCount = 255;
// Double lines with this many vertices or more are broken down.
constexpr int kMaxDoubleLineVertices = 100;

// A host colour code resolved against the pen: "the pen's colour" and the other codes take it.
COLORREF Resolve(int colour, int pen) {
    return static_cast<COLORREF>(colour < 0 ? pen : colour);
}

// The cap angle at one end of a double line: from its end segment and the cut line there, or a
// right angle without one.
double CapAngle(GraphicStruct* line, const VertexStruct* end, const VertexStruct* previous) {
    CHVertex q1(0, 0, 0), q2(0, 0, 0);
    if (!end || !previous || !DoubleLineGetCutLine(line, end, q1.GetHandle(), q2.GetHandle())) return kHalfPi;
    double c = CosAngle2D(previous, end, q1.GetHandle(), q2.GetHandle());
    c = std::max(-1.0, std::min(1.0, c));
    return std::acos(c);
}

} // namespace

int CDgnExport::ExportMultiLine(CMultiLine3D& line) {
    const int n = line.GetVertexCount(), k = line.GetLineCount();
    if (n > kMaxMultiLineCount || k > kMaxMultiLineCount) return 0;
    CBrushedPropertyGr& properties = line.GetBrushedProperties();
    const int pen = properties.GetColor();
    CIsffMultiLine element;
    SetElementProperties(properties, element);
    if (m_ownRange) {
        double reach = 0;
        for (int i = 0; i < k; ++i)
            reach = std::max(reach, std::fabs(line.GetLineOffset(i) * line.GetScale()));
        CVertex low, high;
        for (int i = 0; i < n; ++i) {
            const CVertex& v = line.GetVertex(i);
            low = i == 0 ? v : CVertex(std::min(low.GetX(), v.GetX()), std::min(low.GetY(), v.GetY()), std::min(low.GetZ(), v.GetZ()));
            high = i == 0 ? v : CVertex(std::max(high.GetX(), v.GetX()), std::max(high.GetY(), v.GetY()), std::max(high.GetZ(), v.GetZ()));
        }
        const CVertex r(reach, reach, Is3D() ? reach : 0);
        element.SetRange(low - r, high + r);
        m_ownRange = false;
    }
    element.SetPointCount(n);
    for (int i = 0; i < n; ++i) {
        const CVertex& v = line.GetVertex(i);
        element.SetPoint(i, CVertex(v.GetX(), v.GetY(), v.GetZ()), 0, 0, 0);
    }
    double d = 0;
    if (k > 0) {
        switch (line.GetMode()) {
        case 1: d = -line.GetLineOffset(0); break;
        case 2: d = -(line.GetLineOffset(0) + line.GetLineOffset(k - 1)) / 2; break;
        case 3: d = -line.GetLineOffset(k - 1); break;
        default: break;
        }
    }
    element.SetLineCount(k);
    for (int i = 0; i < k; ++i) {
        element.SetLineOffset(i, line.GetScale() * (line.GetLineOffset(i) + d));
        element.SetLineColor(i, TRUE, GetColorIndex(Resolve(line.GetLineColor(i), pen)));
        element.SetLineStyle(i, TRUE, GetLineStyleNumber(line.GetLineStyleName(i)));
        element.SetLineWeight(i, TRUE, GetLineWeight(line.GetLineWidth(i)));
    }
    const WORD flags = line.GetFlags();
    element.SetOriginCapLine((flags & CMultiLine3D::FLAG_START_CAP_LINE) != 0);
    element.SetOriginCapOutArc((flags & CMultiLine3D::FLAG_START_CAP_OUTER_ARC) != 0);
    element.SetOriginCapInArc((flags & CMultiLine3D::FLAG_START_CAP_INNER_ARC) != 0);
    element.SetOriginCapColor(TRUE, GetColorIndex(Resolve(line.GetStartCapColor(), pen)));
    element.SetOriginCapStyle(TRUE, GetLineStyleNumber(line.GetStartCapStyle()));
    element.SetOriginCapWeight(TRUE, GetLineWeight(line.GetStartCapWidth()));
    element.SetOriginCapAngle(line.GetStartCapAngle());
    element.SetEndCapLine((flags & CMultiLine3D::FLAG_END_CAP_LINE) != 0);
    element.SetEndCapOutArc((flags & CMultiLine3D::FLAG_END_CAP_OUTER_ARC) != 0);
    element.SetEndCapInArc((flags & CMultiLine3D::FLAG_END_CAP_INNER_ARC) != 0);
    element.SetEndCapColor(TRUE, GetColorIndex(Resolve(line.GetEndCapColor(), pen)));
    element.SetEndCapStyle(TRUE, GetLineStyleNumber(line.GetEndCapStyle()));
    element.SetEndCapWeight(TRUE, GetLineWeight(line.GetEndCapWidth()));
    element.SetEndCapAngle(line.GetEndCapAngle());
    element.SetJointLine((flags & CMultiLine3D::FLAG_JOINTS) != 0);
    element.SetJointColor(TRUE, GetColorIndex(Resolve(line.GetJointColor(), pen)));
    element.SetJointStyle(TRUE, GetLineStyleNumber(line.GetJointStyle()));
    element.SetJointWeight(TRUE, GetLineWeight(line.GetJointWidth()));
    const CFillerGr& brush = properties.GetBrush();
    const bool solid = brush.GetName() == GetSolidBrushName();
    element.SetFilled(solid);
    if (solid) element.SetFillColor(GetColorIndex(Resolve(brush.GetColor(), pen)));
    element.SetClosed(line.IsClosed());
    WriteElement(element);
    return 1;
}

int CDgnExport::ExportDoubleLine(const CParserContext& context) {
    GraphicStruct* d = context.GetGraphic();
    if (GraphicRecFlags(d) & GRAPHIC_FLAG_OUTLINE_HIDDEN) return 0;
    AppStruct* app = GetApp();
    const LONG intProp = RegenMethodFromName(app, "KVW50IntProp");
    HostPosition position = 0;
    for (GraphicStruct* child = GraphicFirst(d, &position, 0, GRAPHIC_CHILD_GENERATED); child;
         child = GraphicNext(d, &position, 0, GRAPHIC_CHILD_GENERATED))
        if (GraphicRecKind(child) == GRAPHIC_KIND_CUSTOM && intProp && GraphicRecRegenID(child) == intProp) return 0;

    CHMatrix own;
    own.AssignCopy(GraphicGetMatrix(d));
    const CHMatrix m = context.GetMatrix() * own;
    CBrushedPropertyGr p;
    GetBrushedProperties(p, context, 1);
    const CFillerGr& brush = p.GetBrush();
    const bool solid = brush.GetName() == GetSolidBrushName();
    const int count = static_cast<int>(GraphicVertexCount(d));
    const int closed = GraphicRecClosed(d) & 1;

    if ((solid && brush.GetWinding() != 0) || brush.IsNoBrush()) {
        if (count >= kMaxDoubleLineVertices) return 0;
        CMultiLine3D line(p);
        for (int i = 0; i < count; ++i) {
            CVertex v(GraphicVertexAt(d, i));
            v.TransformBy(m);
            line.AddVertex(CVertex3D(v));
        }
        line.SetClosed(closed, 0);
        const LONG method = RegenMethodFromName(app, "KVW25DblLine");
        const LONG b = RegenMethodGetBaseID(app, method);
        double width = 0;
        unsigned short justification = 0, startCap = 0, endCap = 0;
        RegenMethodGetPropertyEx(app, method, d, b + 1, 0, VT_R8, &width);
        RegenMethodGetPropertyEx(app, method, d, b + 2, 0, VT_UI2, &justification);
        RegenMethodGetPropertyEx(app, method, d, b + 3, 0, VT_UI2, &startCap);
        RegenMethodGetPropertyEx(app, method, d, b + 4, 0, VT_UI2, &endCap);
        line.SetJointsFlag(0);
        line.SetStartCapLineFlag(startCap);
        line.SetEndCapLineFlag(endCap);
        line.SetStartCapOuterArcFlag(0);
        line.SetStartCapInnerArcFlag(0);
        line.SetEndCapOuterArcFlag(0);
        line.SetEndCapInnerArcFlag(0);
        line.SetMode(justification == 0 ? 2 : justification == 1 ? 3 : justification == 2 ? 1 : 0);
        line.SetScale(1.0);
        line.SetStartCapColor(p.GetColor());
        line.SetEndCapColor(p.GetColor());
        line.SetJointColor(brush.GetBackgroundColor());
        line.SetStartCapStyle(p.GetLineStyleName());
        line.SetEndCapStyle(p.GetLineStyleName());
        line.SetJointStyle("CONTINUOUS");
        line.SetStartCapWidth(p.GetPenWidth());
        line.SetEndCapWidth(p.GetPenWidth());
        line.SetJointWidth(p.GetPenWidth());
        line.SetStartCapAngle(count > 1 ? CapAngle(d, GraphicVertexAt(d, 0), GraphicVertexAt(d, 1)) : kHalfPi);
        line.SetEndCapAngle(count > 1 ? CapAngle(d, GraphicVertexAt(d, count - 1), GraphicVertexAt(d, count - 2))
                                      : kHalfPi);
        line.SetLineCount(2);
        for (int i = 0; i < 2; ++i) {
            line.SetLineOffset(i, (i == 0 ? 1 : -1) * width / 2);
            line.SetLineColor(i, p.GetColor());
            line.SetLineStyle(i, p.GetLineStyleName());
            line.SetLineWidth(i, p.GetPenWidth());
        }
        return ExportMultiLine(line);
    }
    if (solid && brush.GetWinding() == 0 && count < kMaxDoubleLineVertices) {
        position = 0;
        GraphicStruct* outline = GraphicFirst(d, &position, 0, GRAPHIC_CHILD_GENERATED);
        if (!outline || GraphicVertexCount(outline) >= kMaxDoubleLineVertices) return 0;
        CPolyLine3D polyline(p);
        for (LONG i = 0; i < GraphicVertexCount(outline); ++i) {
            CVertex v(GraphicVertexAt(outline, i));
            v.TransformBy(m);
            polyline.AddVertex(CVertex3D(v));
        }
        polyline.SetClosed(closed, 0);
        ExportPolyline(polyline);
        return 1;
    }
    return 0;
}
