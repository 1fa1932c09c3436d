// The walk that draws a viewport's space on a device context (DrawingRedraw and render scenes).
#pragma once

#include "blockmeasures.h"
#include "records.h"

#include <coredb/moduledraw.h>
#include <windows.h>

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// Where the top-level graphics of a space lie along the view's y: the graphics with a box ordered by
// the low end of their span, so that a part looks only at those that may reach into it, and those
// without one, which every part walks.
struct RedrawIndexStruct {
    const GraphicStruct* root = nullptr; // the space root it was filled for (null: empty)
    MatrixStruct frame;                  // the frame the root was seen through
    std::vector<GraphicStruct*> children;
    struct Span {
        double low, high;
        uint32_t child;
    };
    std::vector<Span> spans; // by low; each no taller than `tallest`
    double tallest = 0.0;
    std::vector<Span> tall;       // spans taller than a sixteenth of the whole, looked at by every part
    std::vector<uint32_t> always; // children without a box
    std::vector<uint32_t> picked; // a part's children, in their order
};

namespace hostdb {

// A viewport's extents in its rectangle: view (x, y) lands at pixel (ox + (x - cx) s, oy - (y - cy) s).
struct ViewMapping {
    double cx = 0.0, cy = 0.0, s = 1.0, ox = 0.0, oy = 0.0;
};
// False when the viewport has no valid extents or a rectangle under one pixel.
bool MappingOf(const ViewportStruct* viewport, ViewMapping& mapping);

class Redrawer {
public:
    // What a walk draws: everything, only the facets of meshes, surfaces and solids (collected and
    // then painted flat-shaded, each pixel showing the nearest facet there), or everything else.
    enum class Pass { All, Facets, NoFacets };

    Redrawer(HDC dc, DrawingStruct* drawing, ViewportStruct* viewport, const ViewMapping& mapping);
    ~Redrawer();
    Redrawer(const Redrawer&) = delete;
    Redrawer& operator=(const Redrawer&) = delete;

    // Draws the viewport's space clipped to `clip` in one pass.
    void DrawSpace(const RECT& clip, Pass pass);
    // Draws one graphic and what it holds, clipped to `clip`, through the viewport and the matrices and
    // attributes of its parents (GraphicDrawEx2); a matrix given stands for the parents' matrices.
    void DrawGraphic(GraphicStruct* g, const RECT& clip, const MatrixStruct* matrix = nullptr,
                     Pass pass = Pass::All);
    // Hidden line: the facet pass fills facets in the background colour and draws their visible edges
    // in the colour they are drawn in, where no nearer facet hides them.
    void SetHiddenLine(bool on) { m_hiddenLine = on; }
    // The ground drawn on, in place of the viewport's background (a render scene's own ground).
    void SetGround(COLORREF ground);
    // The mode handed to the Draw of a regen module's graphics (1 unless GraphicDrawEx2 gives its own).
    void SetDrawMode(int mode) { m_drawMode = mode; }

private:
    struct Attrs {
        LONG colour = 0; // RGB, or HOST_COLOR_NONE
        LONG style = HOST_LINESTYLE_SOLID;
        double width = 0.0;
        double dashScale = 1.0; // the pen scale
    };
    struct Facet {
        double depth;
        COLORREF colour;
        uint32_t first; // into m_facetPoints
        uint32_t count;
        COLORREF edge; // the colour of its edges in hidden line
    };

    void Walk(GraphicStruct* g, const MatrixStruct& frameIn, const Attrs& inherited, int depth);
    // A graphic of a regen module with a Draw: the module draws it (its children through the
    // CDrawingRedraw of the draw record). False for any other graphic.
    bool DrawByModule(GraphicStruct* g, const MatrixStruct& frame, const Attrs& attrs, int depth);
    friend class ::CDrawingRedraw;
    // Fills the viewport's index with the root's children seen through `frame`.
    void FillIndex(RedrawIndexStruct& index, GraphicStruct* root, const MatrixStruct& frame);
    // Walks the children of the indexed root that reach into the clip box.
    void WalkIndexed(const MatrixStruct& frame, const Attrs& attrs, int depth);
    // The graphic's own outline (not its children nor an insert's block) lies off the clip box, by the
    // box of its vertices and arc; false when that cannot be told cheaply.
    bool OutsideClip(const GraphicStruct* g, const MatrixStruct& frame) const;
    void WalkInsert(GraphicStruct* g, const MatrixStruct& frame, const Attrs& attrs, int depth);
    // A graphic's own outline, by its class: a curve's curve, a point's dot, else its arc or its
    // vertices.
    void DrawOutline(GraphicStruct* g, const MatrixStruct& frame, const Attrs& attrs);
    // A square dot of `side` pixels about a pixel point.
    void Dot(double px, double py, int side, const Attrs& attrs);
    // The colour as drawn on the background: the background's own colour in the contrasting one.
    COLORREF OnBackground(COLORREF colour) const;
    void DrawViewportGraphic(GraphicStruct* g, const MatrixStruct& frame, const Attrs& attrs, int depth);
    void ShowThroughViewport(GraphicStruct* g, const MatrixStruct& frame, const Attrs& attrs, int depth);
    Attrs Resolve(const GraphicStruct* g, const Attrs& inherited) const;
    // A fill keeps the background's own colour (a white box hides what lies behind it on white);
    // lines and texts in it are drawn in the contrasting one.
    COLORREF ResolveColour(LONG colour, TableEntry layer, const Attrs& inherited, bool fill = false) const;

    // Pixels of a point seen through a frame; false for a point that is no finite number.
    bool ToPixel(const MatrixStruct& frame, double x, double y, double z, double& px, double& py) const;
    // Runs of a graphic's outline as pixels into m_points / m_runs (closing a closed one).
    // With `fill`, pen-up runs that come back to where they left are passed through
    // (hostdb::FillExcursionEnd).
    void OutlineRuns(const GraphicStruct* g, const MatrixStruct& frame, bool fill = false);
    void ArcRuns(const ArcData& arc, const MatrixStruct& frame);
    void AddPoint(double px, double py, bool drawn);
    // Whether a pixel coordinate lies on the rectangle's right (or, `vertical`, bottom) edge. The
    // rectangle holds its edges (ViewToScreen counts them in it): what lies along the far ones, as the
    // sides of extents the view is zoomed to, is drawn in its last column or row.
    bool OnFarEdge(double v, bool vertical) const;
    // The pixel a mark at a point takes: one on a far edge takes the last column or row.
    POINT PixelPoint(double px, double py) const;
    void StrokeRuns(const Attrs& attrs);
    // Fills the runs' rings with a solid brush of the colour, or with `tiles` when given.
    void FillRuns(COLORREF colour, int fillMode, HBRUSH tiles = nullptr);
    // Fills the runs' rings with the gradient of a gradient-fill style (when it has one the host can
    // draw) or else the colour or tiles, letting `transparency` percent of what lies below show
    // (redrawgradient.cpp). False when the style's gradient cannot be drawn and nothing was.
    bool FillRunsBlended(COLORREF colour, int fillMode, HBRUSH tiles, LONG gradientStyle,
                         const MatrixStruct& frame, int transparency);
    // A bitmap style's brush: its DIB repeated at the brush scale (redrawbitmap.cpp); null when the
    // style has no bitmap it can draw. Kept for the walk, freed by ReleaseTiles.
    HBRUSH BitmapBrush(LONG style, double scale);
    void ReleaseTiles();
    void DrawFill(GraphicStruct* g, const MatrixStruct& frameIn, const Attrs& attrs, const Attrs& inherited);
    void DrawText(GraphicStruct* g, const MatrixStruct& frame, const Attrs& attrs);
    void DrawImage(const GraphicStruct* g, const MatrixStruct& frame);
    void DrawFacets(const GraphicStruct* g, const MatrixStruct& frame, const Attrs& attrs);
    void DrawSolid(GraphicStruct* g, const MatrixStruct& frame, const Attrs& attrs);
    // Paints the facets collected and forgets them: through a depth buffer on a device with pixels,
    // far to near on one without (a metafile).
    void PaintFacets();
    // The depth-buffered paint, a band of rows at a time (redrawdepth.cpp); false when the device's
    // pixels cannot be read.
    bool PaintFacetsByDepth();
    void PaintFacetsFarToNear();

    bool SelectPen(const Attrs& attrs);
    void SelectBrush(COLORREF colour);
    void SelectStock();
    void ReleaseObjects();

    HDC m_dc;
    DrawingStruct* m_drawing;
    ViewportStruct* m_viewport;
    ViewMapping m_map;
    Pass m_pass = Pass::All;
    int m_drawMode = 1;
    bool m_widths = true;
    bool m_fills = true;
    // Layers left out: the drawing's invisible ones, or those a viewport graphic does not show.
    std::unordered_set<TableEntry> m_hiddenLayers;

    std::vector<POINT> m_points; // the runs of the outline being drawn, one after the other
    std::vector<INT> m_runs;     // their point counts
    bool m_runOpen = false;
    bool m_fillRuns = false; // the runs being made outline a fill (which covers the edge's pixels)
    double m_lastX = 0.0, m_lastY = 0.0; // the point added last
    bool m_lastNear = false;
    bool m_inViewport = false;   // drawing what a viewport graphic shows
    std::vector<INT> m_dx;       // a text's advances
    std::vector<double> m_curve; // points of a curve being drawn

    // What the walk draws on: the clip box in pixels, the ground and the one colour drawn in its place.
    double m_clip[4] = {0, 0, 0, 0}; // left, top, right, bottom
    COLORREF m_background = RGB(255, 255, 255);
    COLORREF m_contrast = RGB(0, 0, 0);
    int m_widest = 4;      // the widest line drawn, in pixels
    uint64_t m_scope = 0;  // tells apart the layers shown: each viewport graphic's view is one of its own
    uint64_t m_scopes = 0; // the scopes given out
    InsertGate m_gate;
    RedrawIndexStruct* m_index = nullptr; // the viewport's, filled for the root being walked
    int m_insideBlocks = 0;               // inserts being spelled out around the graphic drawn

    std::vector<Facet> m_facets;
    std::vector<POINT> m_facetPoints;
    std::vector<uint8_t> m_facetEdges; // per facet point: the edge to the next corner is visible
    std::vector<double> m_facetZ;      // per facet point: its view z (larger is nearer)
    bool m_hiddenLine = false;

    // GDI objects made for this walk, by what they draw.
    struct PenKey {
        COLORREF colour;
        int width;
        std::vector<DWORD> dashes;
        bool operator==(const PenKey&) const = default;
    };
    std::vector<std::pair<PenKey, HPEN>> m_pens;
    std::unordered_map<COLORREF, HBRUSH> m_brushes;
    std::unordered_map<uint64_t, HFONT> m_fonts;
    HGDIOBJ m_pen = nullptr; // what is selected now (null: not known)
    HGDIOBJ m_brush = nullptr;
    HGDIOBJ m_font = nullptr;
    COLORREF m_textColour = CLR_INVALID;
    int m_saved = 0;
    LONG m_invisibleStyle = 0;
    Attrs m_lastAttrs;
    bool m_lastPenValid = false; // m_pen draws m_lastAttrs
    double m_penDashes[32];
    struct BitmapTile {
        const void* block; // the style's bitmap
        int width, height; // the tile in pixels
        HBRUSH brush;
    };
    std::vector<BitmapTile> m_tiles;
    std::vector<BYTE> m_tileBytes; // a scaled tile's DIB being made
};

} // namespace hostdb
