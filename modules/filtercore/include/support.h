// CSupport: what an output format takes. The export walk and the per-graphic dispatch ask these
// questions and never which writer they drive; a writer overrides the answers that differ.
#pragma once

#include <climits>

class CSupport {
public:
    CSupport() = default;

    // Slot 0: polylines keep their invisible segments instead of being split there.
    virtual int SupportsHiddenSegments();
    // Slot 1: graphics whose visible flag is clear are exported.
    virtual int ExportsHiddenGraphics();
    // Slot 2: graphics on layers that are not visible are exported.
    virtual int ExportsHiddenLayers();
    // Slot 3: what the writer refuses is sent as line geometry (pieces, tessellated arcs, frames,
    // decoration lines, facet outlines); false: none of that is sent.
    virtual int ExplodeUnsupported();
    // Slot 4: a text of several lines goes out once, whole.
    virtual int SupportsMultilineText();
    // Slots 5 and 6: the writer draws the overline and underline of a text itself.
    virtual int SupportsOverline();
    virtual int SupportsUnderline();
    // Slot 7: attribute texts stay with their insert.
    virtual int KeepAttributes();
    // Slot 8: blocks are written once and inserts as references.
    virtual int SupportsBlocks();
    // Slot 9: nothing asks.
    virtual int Reserved9();
    // Slot 10: paper-space viewports go to CGenerator::ExportViewport.
    virtual int SupportsViewports();
    // Slot 11: the model space viewports show is written once, as block "$MODEL_SPACE".
    virtual int SharesViewportContent();
    // Slots 12 and 13: which spaces are exported.
    virtual int ExportModelSpace();
    virtual int ExportActiveSpace();
    // Slot 14: pen widths are written as widths.
    virtual int SupportsLineWidths();
    // Slot 15: brush fills are written.
    virtual int SupportsFill();
    // Slot 16: spheres go to CGenerator::ExportSphere.
    virtual int SupportsSpheres();
    // Slot 17: arcs keep their own matrix.
    virtual int KeepsArcTransform();
    // Slot 18: text under a matrix that leaves the XY plane still goes to CGenerator::ExportText.
    virtual int SupportsTransformedText();
    // Slot 19: arcs in rotated planes are written as arcs.
    virtual int SupportsRotatedArcs();
    // Slot 20: polyline vertices stay in the graphic's own frame.
    virtual int KeepsPolylineTransform();
    // Slot 21: styled lines are written with their style.
    virtual int SupportsLineStyles();
    // Slot 22: multi-lines go to CGenerator::ExportMultiLine.
    virtual int SupportsMultiLines();
    // Slot 23: asked by the custom-graphic route, without effect.
    virtual int Reserved23();
    // Slot 24: lights go to CGenerator::ExportLight.
    virtual int SupportsLights();
    // Slot 25: one pass over the graphics instead of one per layer order.
    virtual int IgnoreLayerOrder();
    // Plain polylines marked unbounded (infinite lines and rays) are sent, the mark readable from the
    // context's graphic, instead of being left out.
    virtual int SupportsUnboundedLines();
    // Texts are written (as texts or as their outlines); false: the format holds no text, and the
    // walk leaves every text out and tells how many (CExport::ExportDrawing).
    virtual int HoldsTexts();

    // Polylines with more vertices than this are sent in pieces.
    void SetMaxPolylineVertices(int count) { m_maxPolylineVertices = count; }
    int GetMaxPolylineVertices() const { return m_maxPolylineVertices; }
    // The default spline converter sends splines only when this is set.
    void SetSplinesSupported(int flag) { m_splines = flag; }
    int GetSplinesSupported() const { return m_splines; }
    // Outline vertices of facets follow the facets' edge visibility (default), or are all drawn.
    int GetFacetEdgeVisibility() const { return m_facetEdgeVisibility; }
    // The default curve converter declines while the curve flag is 0; with the curve option set it
    // drops the vertices that carry the second flag.
    int GetCurveFlag() const { return m_curveFlag; }
    int GetCurveOption() const { return m_curveOption; }

protected:
    // Never deleted through this base.
    ~CSupport() = default;
    CSupport(const CSupport&) = default;
    CSupport& operator=(const CSupport&) = default;

    int m_maxPolylineVertices = INT_MAX;
    int m_hiddenSegments = 0;
    int m_facetEdgeVisibility = 1;
    int m_curveFlag = 0;
    int m_curveOption = 0;
    int m_splines = 0;
};
