// A writer for the tests of the export road: answers the capability questions as configured and
// writes every output call it receives as one line of a trace. It can also fail at a chosen call.
#pragma once

#include "drawingpalette.h"
#include "filtererror.h"
#include "generator.h"
#include "model/arcgr.h"
#include "model/arraygr.h"
#include "model/bitmapgr.h"
#include "model/blockgr.h"
#include "model/curvegr.h"
#include "model/insertgr.h"
#include "model/meshgr.h"
#include "model/multilinegr.h"
#include "model/pointgr.h"
#include "model/solidgr.h"
#include "model/textgr.h"
#include "parsercontext.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <vector>

// Capability answers and what the writer accepts.
struct RecorderAnswers {
    // The defaults answer yes only to explode, activeSpace, lineWidths and lineStyles, so a test
    // sets just the fields in which its writer differs.
    int hiddenSegments = 0, hiddenGraphics = 0, hiddenLayers = 0, explode = 1, multilineText = 0;
    int overline = 0, underline = 0, keepAttributes = 0, blocks = 0, viewports = 0, sharesViewports = 0;
    int modelSpace = 0, activeSpace = 1, lineWidths = 1, fill = 0, spheres = 0, arcTransform = 0;
    int transformedText = 0, rotatedArcs = 0, polylineTransform = 0, lineStyles = 1, multiLines = 0;
    int lights = 0, ignoreLayerOrder = 0;
    // Unlike the yes/no answers, maxVertices and palette are read once, in the constructor of
    // CRecorder. Changing them in the recorder's copy afterwards has no effect.
    int maxVertices = INT_MAX;
    // What the output operations that may refuse answer.
    int acceptArcs = 1, acceptPoints = 1, acceptSplines = 1, acceptSurfaces = 0, acceptMeshes = 0;
    // An accept field is returned after the call has been recorded, so a refused call still
    // appears in the trace, ahead of whatever the export sends in its place.
    int acceptSpheres = 1, acceptMultiLines = 1, wantsOutlines = 0, acceptPrintSpaces = 0;
    // With a palette of this capacity (0: none).
    int palette = 0;
};

// How the recorder fails when it meets the call it was told to fail at.
enum class FailWith { Filter, Memory, BadAlloc, Other };

// Six significant digits keep traces stable against small rounding differences: 0.1 + 0.2 prints
// as 0.3. The zeroing step also turns -0.0 and values such as -1e-13 into plain 0, so no "-0"
// shows up.
inline std::string Num(double v) {
    if (std::fabs(v) < 1e-12) v = 0.0; // rounding noise, not a width of 1e-10
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.6g", v);
    return buf;
}

// A leading "^" marks a vertex reached with the pen up: (1, 2.5, 0) prints as "1,2.5,0", or as
// "^1,2.5,0" with the pen up.
inline std::string Pt(const CVertex& p) {
    return (p.IsPenUp() ? "^" : "") + Num(p.GetX()) + "," + Num(p.GetY()) + "," + Num(p.GetZ());
}

// Output overrides format their arguments into one line, pass it to Record and only then return
// the configured answer. A call chosen to fail therefore throws before it answers. The capability
// questions, WantsTextOutlines and GetPalette answer without leaving a line.
class CRecorder : public CGenerator {
public:
    // The answers are copied into the recorder, so a test that wants to change one later must do
    // it through the member a.
    explicit CRecorder(DrawingStruct* drawing, RecorderAnswers answers = {}, CHMatrix transform = CHMatrix(),
                       DWORD mask = 1)
        : CGenerator(DrawingGetApp(drawing), nullptr, drawing, std::move(transform), mask, "test.out"),
          a(answers) {
        // The base class gets this limit here and is not told again.
        SetMaxPolylineVertices(answers.maxVertices);
        // With a capacity of 0 the pointer stays null, and GetPalette then reports that there is
        // no palette.
        if (answers.palette) m_palette = std::make_unique<CDrawingPalette>(answers.palette);
    }

    // Public, and read afresh at each question, so a test can switch a capability between two
    // exports or from within onRecord.
    RecorderAnswers a;
    // One entry per output call, in call order and without a line end. Nothing here clears it, so
    // a second export with the same recorder appends to the first trace.
    std::vector<std::string> lines;
    // Fail at the first call whose line starts with this text.
    std::string failAt;
    // Has an effect only once a line matches failAt; with failAt empty nothing is thrown.
    FailWith failWith = FailWith::Filter;
    // Print properties (layer, colour, line style, width) with each graphic.
    bool withPen = false;
    // Called with every line recorded.
    std::function<void(const std::string&)> onRecord;
    // Print the rectangle of the innermost live context with each arc.
    bool withRect = false;

    // Every line ends in a newline, the last one too, so expected texts need that final newline.
    // With no calls recorded the result is empty.
    std::string Trace() const {
        std::string out;
        for (const std::string& l : lines)
            out += l + "\n";
        return out;
    }
    // rfind with position 0 tests the start of the line only. The prefix "Polyline" also counts
    // "Polyline closed" lines, and an empty prefix counts every line.
    int Count(const std::string& prefix) const {
        int n = 0;
        for (const std::string& l : lines)
            n += l.rfind(prefix, 0) == 0;
        return n;
    }

    // ---- capabilities ----
    int SupportsHiddenSegments() override { return a.hiddenSegments; }
    int ExportsHiddenGraphics() override { return a.hiddenGraphics; }
    int ExportsHiddenLayers() override { return a.hiddenLayers; }
    int ExplodeUnsupported() override { return a.explode; }
    int SupportsMultilineText() override { return a.multilineText; }
    int SupportsOverline() override { return a.overline; }
    int SupportsUnderline() override { return a.underline; }
    int KeepAttributes() override { return a.keepAttributes; }
    int SupportsBlocks() override { return a.blocks; }
    int SupportsViewports() override { return a.viewports; }
    int SharesViewportContent() override { return a.sharesViewports; }
    int ExportModelSpace() override { return a.modelSpace; }
    int ExportActiveSpace() override { return a.activeSpace; }
    int SupportsLineWidths() override { return a.lineWidths; }
    int SupportsFill() override { return a.fill; }
    int SupportsSpheres() override { return a.spheres; }
    int KeepsArcTransform() override { return a.arcTransform; }
    int SupportsTransformedText() override { return a.transformedText; }
    int SupportsRotatedArcs() override { return a.rotatedArcs; }
    int KeepsPolylineTransform() override { return a.polylineTransform; }
    int SupportsLineStyles() override { return a.lineStyles; }
    int SupportsMultiLines() override { return a.multiLines; }
    int SupportsLights() override { return a.lights; }
    int IgnoreLayerOrder() override { return a.ignoreLayerOrder; }

    // ---- output ----
    int BeginPrintSpace(LONG space) override {
        // Recorded before the answer is given, so with the default refusal the trace still shows
        // which spaces were offered.
        Record("BeginPrintSpace " + std::to_string(space));
        return a.acceptPrintSpaces;
    }
    void BeginExport() override { Record("BeginExport"); }
    void EndExport() override { Record("EndExport"); }
    int ExportArc(CArc3D& arc) override {
        // The closed= part prints what IsEllipse answers. Angles and rotation are printed as the
        // arc holds them, without conversion.
        Record("Arc c=" + Pt(arc.GetCenter()) + " r=" + Num(arc.GetPrimaryRadius()) + "/" +
               Num(arc.GetSecondaryRadius()) + " a=" + Num(arc.GetStartAngle()) + ".." + Num(arc.GetEndAngle()) +
               " rot=" + Num(arc.GetRotation()) + " closed=" + std::to_string(arc.IsEllipse()) +
               " cw=" + std::to_string(arc.IsClockwise()) + Pen(arc.GetBrushedProperties()) + Rect());
        return a.acceptArcs;
    }
    int ExportPoint(CPoint3D& p) override {
        Record("Point " + Pt(p) + " style=" + std::to_string(p.GetStyle()) + " size=" + Num(p.GetSize()) + Pen(p));
        return a.acceptPoints;
    }
    void ExportCurve(CCurve3D& c) override { Record("Curve" + Points(c)); }
    int ExportSpline(CCurve3D& c) override {
        // Knots, weights and the word "rational" are added only when the curve has them, so a
        // plain spline ends after its order. Knots 0, 0, 1, 1 give " knots=0 0 1 1".
        std::string line = "Spline closed=" + std::to_string(c.IsClosed()) + Points(c) +
                           " order=" + std::to_string(c.GetOrder());
        if (c.IsRational()) line += " rational";
        if (c.GetKnotCount() > 0) line += " knots=";
        for (int i = 0; i < c.GetKnotCount(); ++i)
            line += (i ? " " : "") + Num(c.GetKnot(i));
        if (c.GetWeightCount() > 0) line += " weights=";
        for (int i = 0; i < c.GetWeightCount(); ++i)
            line += (i ? " " : "") + Num(c.GetWeight(i));
        Record(line);
        return a.acceptSplines;
    }
    void ExportPolyline(CPolyLine3D& p) override {
        // The order is fixed: closed, brush, pen, then points. An open line without brush or pen
        // output reads "Polyline: 0,0,0 10,0,0". The std::string wrapper is needed because two
        // character pointers cannot be added.
        Record(std::string("Polyline") + (p.IsClosed() ? " closed" : "") + Brush(p.GetBrushedProperties()) +
               Pen(p.GetBrushedProperties()) + Points(p));
    }
    void ExportText(CText3D& t) override {
        // In text lines cw= is the character width, whereas in arc lines cw= is the clockwise
        // flag.
        Record("Text '" + std::string(t.GetText().GetString()) + "' ins=" + Pt(t.GetInsertionPoint()) +
               " align=" + Pt(t.GetAlignmentPoint()) + " h=" + Num(t.GetHeight()) + " w=" + Num(t.GetWidth()) +
               " n=" + std::to_string(t.GetCharCount()) + " cw=" + Num(t.GetCharWidth()) +
               " wf=" + Num(t.GetWidthFactor()) + Pen(t));
    }
    int WantsTextOutlines() override { return a.wantsOutlines; }
    void ExportBitmap(CBitmap3D& b) override {
        Record("Bitmap " + Pt(b.GetCorner1()) + " " + Pt(b.GetCorner2()) + " " +
               std::to_string(b.GetPixelWidth()) + "x" + std::to_string(b.GetPixelHeight()));
    }
    // Only the fact of the call is recorded, not the geometry. The same holds for meshes, lights
    // and viewports.
    int ExportSurface(CSurface&) override {
        Record("Surface");
        return a.acceptSurfaces;
    }
    int ExportMesh(C3DMesh&) override {
        Record("Mesh");
        return a.acceptMeshes;
    }
    void BeginBlock(CBlock3D& b) override { Record("BeginBlock '" + std::string(b.GetName().GetString()) + "'"); }
    void EndBlock(CBlock3D&) override { Record("EndBlock"); }
    void ExportInsert(CInsert3D& i) override {
        Record("Insert '" + std::string(i.GetBlockName().GetString()) + "'" + Pen(*i.GetProperties()));
    }
    void ExportViewport(GraphicStruct*) override { Record("Viewport"); }
    void BeginGroup(CGroup3D& g) override {
        Record("BeginGroup " + std::to_string(g.GetGroupKind()) + " '" + std::string(g.GetInfoString()) + "'");
    }
    // The line reads "EndGroup", not the method's name, so failAt and Count must use that text.
    void CloseGroup() override { Record("EndGroup"); }
    int ExportSphere(CSphere& s) override {
        Record("Sphere " + Pt(s) + " r=" + Num(s.GetRadius()));
        return a.acceptSpheres;
    }
    int ExportMultiLine(CMultiLine3D& m) override {
        // Each component line adds its offset, colour and style name in brackets, as in " [0.5 1
        // 'DASHED']", ahead of the cap and joint colours and the points.
        std::string line = "MultiLine lines=" + std::to_string(m.GetLineCount());
        for (int i = 0; i < m.GetLineCount(); ++i)
            line += " [" + Num(m.GetLineOffset(i)) + " " + std::to_string(m.GetLineColor(i)) + " '" +
                    std::string(m.GetLineStyleName(i).GetString()) + "']";
        line += " start=" + std::to_string(m.GetStartCapColor()) + " joint=" + std::to_string(m.GetJointColor());
        Record(line + Points(m));
        return a.acceptMultiLines;
    }
    int ExportLight(const CParserContext&) override {
        Record("Light");
        return 1;
    }
    // The recorder keeps ownership; the pointer is valid only as long as the recorder lives.
    CDrawingPalette* GetPalette() override { return m_palette.get(); }

private:
    // Gives an empty string unless withPen is set, so traces stay short by default. With it, a
    // graphic gets a suffix such as " [WALLS c7 'DASHED' w0.5]".
    std::string Pen(CPropertyGr& p) const {
        if (!withPen) return "";
        return " [" + std::string(p.GetLayerName().GetString()) + " c" + std::to_string(p.GetColor()) + " '" +
               std::string(p.GetLineStyleName().GetString()) + "' w" + Num(p.GetPenWidth()) + "]";
    }
    // Reads the context that is current at the moment of the call, and adds nothing when there is
    // none.
    std::string Rect() const {
        if (!withRect || !CParserContext::GetCurrent()) return "";
        const CRect3D rect = CParserContext::GetCurrent()->GetRect();
        return " rect=" + Pt(rect.GetCorner1()) + "/" + Pt(rect.GetCorner2());
    }
    std::string Brush(const CBrushedPropertyGr& p) const {
        const CString& name = p.GetBrush().GetName();
        return name.IsEmpty() ? "" : " brush='" + std::string(name.GetString()) + "'";
    }
    // Curves and multilines are passed here too, as the polylines they derive from. Without
    // vertices only the ":" remains.
    static std::string Points(const CPolyLine3D& p) {
        std::string s = ":";
        for (int i = 0; i < p.GetVertexCount(); ++i)
            s += " " + Pt(p.GetVertex(i));
        return s;
    }
    // The match is decided before the line is moved into the list, since the string may not be
    // read after that. The line is stored and onRecord called before the throw, so the failing
    // call is the last line in the trace at that moment.
    void Record(std::string line) {
        const bool fail = !failAt.empty() && line.rfind(failAt, 0) == 0;
        lines.push_back(std::move(line));
        if (onRecord) onRecord(lines.back());
        if (!fail) return;
        // Cleared before throwing so that the failure happens once; output calls made while the
        // export unwinds are recorded normally.
        failAt.clear();
        switch (failWith) {
        case FailWith::Filter:
            // Thrown as a pointer, in the MFC manner, so only a handler for a pointer type or a
            // catch-all receives it. The memory exception below travels the same way, while
            // bad_alloc is thrown by value.
            throw new CExceptionKvw(FILTER_ERR_WRITE);
        case FailWith::Memory:
            AfxThrowMemoryException();
        case FailWith::BadAlloc:
            throw std::bad_alloc();
        case FailWith::Other:
            // An int matches no handler for MFC or standard exceptions, so this exercises the
            // catch-all path.
            throw 42;
        }
    }

    std::unique_ptr<CDrawingPalette> m_palette;
};
