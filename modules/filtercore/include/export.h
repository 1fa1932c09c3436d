// CExport: the export side of a filter. ExportDrawing walks a drawing and hands every graphic, in
// the form the writer takes, to the writer's output operations (CGenerator): it decides which spaces
// are written and in which order, counts the work for the meter, computes the drawing-wide values the
// writer may read, and dispatches each graphic by its kind (ExportGraphic), breaking down what the
// writer refuses into simpler graphics.
#pragma once

#include "filter.h"
#include "geometry/matrix.h"

#include <afxtempl.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class CBrushedPropertyGr;
class CGenerator;
class CGroup3D;
class CHGraphic;
class CParserContext;
class CPolyLine3D;
class CPropertyGr;
class CRect3D;
class CSupport;
class CSurface;

class CExport : public CFilter {
public:
    // `spaceRoot` (the graphic whose space the writer's entry point was asked to write) is not used
    // here; `selectionMask` is the mask top-level graphics are enumerated with; `title` is what the
    // meter shows. Reads layer "0" of the drawing for the attributes of top-level graphics.
    CExport(AppStruct* app, GraphicStruct* spaceRoot, DrawingStruct* drawing, CHMatrix transform,
            DWORD selectionMask, const char* title);
    ~CExport() override;

    // Slots 3 and 4: the writer and its capability table.
    virtual CGenerator* GetGenerator() = 0;
    virtual CSupport* GetSupport() = 0;
    // Slots 5-19: the writer's hooks for the host's registered graphic classes; each answers whether it
    // took the graphic (false: the dispatcher goes on with the graphic's children).
    virtual int ExportCurveGraphic(const CParserContext& context);
    virtual int ExportWidePolyline(const CParserContext& context);
    virtual int ExportLinearDim(const CParserContext& context);
    virtual int ExportAngularDim(const CParserContext& context);
    virtual int ExportRadiusDim(const CParserContext& context);
    virtual int ExportDiameterDim(const CParserContext& context);
    virtual int ExportDatumDim(const CParserContext& context);
    virtual int ExportLeaderDim(const CParserContext& context);
    virtual int ExportDoubleLine(const CParserContext& context);
    virtual int ExportSplineGraphic(const CParserContext& context);
    virtual int ExportLoftGraphic(const CParserContext& context);
    virtual int ExportSpinGraphic(const CParserContext& context);
    virtual int ExportAcisSolid(const CParserContext& context);
    virtual int ExportPartTree(const CParserContext& context);
    virtual int ExportImageGraphic(const CParserContext& context);
    // Slot 20: whether the graphics of a print space are exported; the default skips it.
    virtual int BeginPrintSpace(LONG printSpace);
    // Slot 21: answers 60; nothing asks.
    virtual int Reserved21();

    // Runs the export: 0 when it completed, else the code of the failure that stopped it (the filter
    // error raised; FILTER_ERR_MEMORY when memory ran out; FILTER_ERR_FORMAT for any other
    // exception). After a failure the writer's EndExport is not called.
    int ExportDrawing();

    // The per-graphic step: exports the graphic of `context` (which is not changed) and what lies
    // below it. Exceptions pass through.
    void ExportGraphic(const CParserContext& context);
    // The route of a graphic of a registered regen method; non-zero when a route took it.
    int ExportCustomGraphic(const CParserContext& context);

    // ---- properties and default converters ------------------------------------------------------
    CPropertyGr& GetPenProperties(CPropertyGr& properties, const CParserContext& context);
    // The pen, and a brush: the graphic's when `withBrush` is set, else none (name "", colour -5,
    // winding 1).
    CBrushedPropertyGr& GetBrushedProperties(CBrushedPropertyGr& properties, const CParserContext& context,
                                             int withBrush);
    void ExportPolylineGraphic(const CParserContext& context);
    void ExportArcGraphic(const CParserContext& context);
    int ExportWideGraphic(const CParserContext& context);
    int ExportBaseRegenGraphic(const CParserContext& context);
    int ExportPointGraphic(const CParserContext& context);
    int ExportMultiLineGraphic(const CParserContext& context);
    // The first descendant (depth first, generated children) whose info string is `text`, or null.
    GraphicStruct* FindChildByInfo(GraphicStruct* graphic, const char* text);

    // ---- pieces, outlines, images, fills, exploded groups -----------------------------------------
    // Sends a polyline in pieces the writer takes: split at pen-ups (unless the writer keeps hidden
    // segments) and at the writer's vertex maximum; with `grouped`, pieces cut off before the end go
    // inside an "Exploded Polyline" group.
    void ExportPolylinePieces(CPolyLine3D& polyline, int grouped);
    // Every facet of the surface as a closed outline polyline.
    void ExportFacetOutlines(CSurface& surface);
    // The pen and brush the facet outlines of a surface are sent with: the surface's, without a
    // matrix, an invisible line style replaced by the outline style.
    void GetFacetOutlineProperties(CSurface& surface, CBrushedPropertyGr& properties);
    void ExportBitmapGraphic(const CParserContext& context);
    // The hatch fill of the context's graphic as lines; the drawing is left as it was.
    void ExportBrushFill(const CParserContext& context);
    void OpenExplodedGroup(CGroup3D& group);
    void CloseExplodedGroup(CGroup3D& group);

    // ---- the walk's steps ---------------------------------------------------------------------------
    int64_t CountBlockGraphics();
    // The graphics at and below `graphic` the dispatcher will be given (held at 2^60); a block's count
    // is taken once and kept for its other inserts.
    int64_t CountGraphic(GraphicStruct* graphic, DWORD mask);
    int64_t CountViewport(GraphicStruct* viewport, DWORD mask);
    // What the walk spells out below `graphic` (its children under `mask`, theirs under 1) beyond
    // the graphics the drawing stores there: each insert its block's graphics (the block's root is
    // none of them) with what their own inserts spell out, and each viewport that the walk fills with
    // model space that space's graphics. With `counted` the graphics below `graphic` count too.
    int64_t SpelledOut(GraphicStruct* graphic, DWORD mask, bool counted);
    // What one insert of `block` spells out; taken once per block.
    int64_t SpelledOutByBlock(GraphicStruct* block);
    void CollectGraphicColors(GraphicStruct* graphic);
    // The extents of a graphic through the export transform; (0,0,0)-(1,1,0) when it has none.
    void GetGraphicExtents(CRect3D& rect, GraphicStruct* graphic);
    void SetUpPaper();
    double UnitToInches(const char* unit);

    // ---- state ------------------------------------------------------------------------------------
    const CHMatrix& GetTransform() const { return m_transform; }
    // A writer that places the drawing in its file (a design's global origin) sets the transform in
    // BeginExport: the graphics are walked with it from then on.
    void SetTransform(const CHMatrix& transform) { m_transform = transform; }
    const char* GetMaterialName() const { return m_materialName; }
    LONG GetLayer0() const { return m_layer0; }
    LONG GetLayer0Color() const { return m_layer0Color; }
    LONG GetLayer0LineStyle() const { return m_layer0LineStyle; }
    DWORD GetSelectionMask() const { return m_selectionMask; }
    void ResetWidthFactor() { m_widthFactor = 1.0; }
    double GetWidthFactor() const { return m_widthFactor; }
    int GetModelSpaceCount() const { return m_modelSpaceCount; }
    int GetActiveSpaceCount() const { return m_activeSpaceCount; }
    int IsModelSpaceBlock() const { return m_modelSpaceBlock; }
    void SetModelSpaceBlock(int flag) { m_modelSpaceBlock = flag; }
    int IsInsideViewport() const { return m_insideViewport; }
    void SetInsideViewport(int flag) { m_insideViewport = flag; }
    int GetOpenGroupDepth() const { return m_openGroupDepth; }
    // The distinct layer orders of the drawing, ascending (filled by the walk).
    const CList<WORD, WORD>& GetLayerOrders() const { return m_layerOrders; }
    // Block ids mapped to the names inserts refer to them by; nothing adds entries, so inserts are
    // replaced by their block's content.
    CMap<LONG, LONG, CString, const char*>& GetBlockMap() { return m_blockMap; }
    // A writer whose file holds only what it makes of the graphics counts what it makes: CountMadeEntities
    // once, then MadeEntity for each entity of the file. With kRefuseNothingMade a walk that made none
    // fails, before EndExport, "Nothing to export", with what was taken or left out (a writer that
    // refuses such a drawing in its own words leaves it out). With kTellNothingMade each graphic taken of
    // which the writer made nothing (a line for a format of facets alone) is told as left out.
    enum : unsigned { kRefuseNothingMade = 1, kTellNothingMade = 2 };
    void CountMadeEntities(unsigned how = kRefuseNothingMade) {
        m_countsMade = true;
        m_refusesNothingMade = (how & kRefuseNothingMade) != 0;
        m_tellsNothingMade = (how & kTellNothingMade) != 0;
    }
    void MadeEntity() { ++m_made; }
    // Facets of a surface or mesh a writer left out, as malformed (fewer than three corners, or a corner
    // on no vertex): told with the rest when the export succeeds.
    void LeftOutFacets(int64_t count) { m_leftOutFacets += count; }

private:
    // The walk itself; raises what stops it.
    void Walk();
    // What the walk left out on purpose, told as the host's notices ("FILE: 3 graphics on hidden
    // layers left out").
    void TellLeftOut();
    // What the walk left out on purpose, each in words ("3 graphics on hidden layers left out").
    std::vector<std::string> LeftOut() const;
    void CollectLayerOrders();
    // Exports the top-level graphics of a root with top-level contexts of `transform`, one pass per
    // layer order (or one pass when the writer ignores layer order or `byOrder` is false).
    void WalkRoot(GraphicStruct* root, const CHMatrix& transform, bool byOrder);
    // Calls f(child) for the children of `parent` under `mask`: with `byOrder`, once per layer order in
    // ascending order, a child on a layer of another order passed over and a child without layer taken
    // in every pass; else once each. Nothing without layer orders.
    template <class F>
    void ForEachChildByOrder(GraphicStruct* parent, DWORD mask, bool byOrder, F&& f);
    // The active-space transform: the active viewport's matrix then the export transform when model
    // space is active (empty without such a viewport), else the export transform.
    CHMatrix ActiveSpaceTransform();

    // The steps of ExportGraphic before the route: advances the meter and answers whether the graphic
    // is exported (a light the writer takes goes to it here; one holding a value that is not finite is
    // not, with a trace line); takes its material and resolves its attributes into the context. Never
    // inlined: its buffers stay off the stack of the walk's recursion, which takes one ExportGraphic
    // per nesting level.
    [[gnu::noinline]] bool EnterGraphic(CParserContext& context);
    // The writer's group of a host group (null for any other graphic), begun.
    [[gnu::noinline]] std::unique_ptr<CGroup3D> BeginHostGroup(const CParserContext& context);
    // Routes of the dispatcher (M: the graphic's frame in export coordinates).
    void ExportContainer(const CParserContext& context, const CHMatrix& M, BYTE kind, LONG regenId);
    void ExportArcRoute(const CParserContext& context, const CHMatrix& M, LONG regenId);
    void ExportMeshRoute(const CParserContext& context, const CHMatrix& M);
    void ExportViewportRoute(const CParserContext& context);
    void ExportInsertRoute(const CParserContext& context, const CHMatrix& M);
    void ExportSurfaceRoute(const CParserContext& context, const CHMatrix& M);
    // The facet outlines of a surface or mesh the writer refused, in an exploded group.
    void ExportExplodedFacets(CSurface& surface, const CParserContext& context, int kind, const char* info);
    // Children of `context`'s graphic, each with a copy of the context of transform M.
    void ExportChildren(const CParserContext& context, const CHMatrix& M, DWORD mask);
    // The text route.
    void ExportTextGraphic(const CParserContext& context, const CHMatrix& M);
    void ExportTextObjects(const CParserContext& context, const CHMatrix& M, bool planar);
    void ExportTextOutlines(const CParserContext& context, const CHMatrix& M);
    // The outline of a text, made once per text and kept until the export ends.
    GraphicStruct* TextOutline(GraphicStruct* text);
    // GraphicIs2D of a graphic, asked of the host once per graphic and export.
    bool IsFlat(GraphicStruct* graphic);
    // Releases the outlines made for texts.
    void ReleaseOutlines();
    // A group of a kind with the pen of the context and an info string (null: none).
    void MakeGroup(CGroup3D& group, const CParserContext& context, int kind, const char* info);
    // The id of the regen method at `index` of the framework's table.
    LONG RegenId(int index) const { return GetRegenMethods()[index]; }

    CHMatrix m_transform;
    char m_materialName[2000];
    LONG m_layer0;
    LONG m_layer0Color;
    LONG m_layer0LineStyle;
    DWORD m_selectionMask;
    double m_widthFactor = 1.0;
    CMap<LONG, LONG, CString, const char*> m_blockMap;
    // Text outlines, by the host handle number of their text (never reused, unlike an address).
    CMap<INT32, INT32, CHGraphic*, CHGraphic*> m_graphicMap;
    // The answers of IsFlat, by host handle number.
    std::unordered_map<INT32, bool> m_flatness;
    int64_t m_modelSpaceCount = 0;
    int64_t m_activeSpaceCount = 0;
    // The counts of the blocks counted so far, by block root and child mask.
    std::map<std::pair<GraphicStruct*, DWORD>, int64_t> m_blockCounts;
    // What one insert of each block spells out, what a viewport filled with model space spells out
    // (-1: not taken yet), and whether that is being taken.
    std::unordered_map<GraphicStruct*, int64_t> m_blockSpelledOut;
    int64_t m_viewportSpelledOut = -1;
    int m_spellingViewport = 0;
    int m_modelSpaceBlock = 0;
    int m_insideViewport = 0;
    int m_openGroupDepth = 0;
    CList<WORD, WORD> m_layerOrders;
    // The layer orders as an array, for lookups.
    std::vector<WORD> m_orders;
    // Block roots on the way down through inserts, while counting and while exporting: a block met
    // again inside itself would never end.
    std::vector<GraphicStruct*> m_insertPath;
    // The knots and weights of the spline being exported, kept from one to the next.
    std::vector<double> m_splineKnots;
    std::vector<double> m_splineWeights;
    // Set while the model space is counted for a viewport.
    int m_countingViewport = 0;
    // The nesting of the graphic being counted or exported.
    int m_nesting = 0;
    // Graphics of this export left out for a number that is no finite number, and graphics without
    // children it took: an export of the first only writes nothing and fails.
    int64_t m_leftOutNonFinite = 0;
    int64_t m_takenLeaves = 0;
    // Entities the writer made, when it counts them.
    bool m_countsMade = false;
    bool m_refusesNothingMade = false;
    bool m_tellsNothingMade = false;
    int64_t m_made = 0;
    // Graphics left out on purpose, told to the user when the export succeeds: those on layers that
    // are not visible (unless the writer exports them), texts of a format that holds none, and graphics
    // taken of which the writer made nothing (when it tells them).
    int64_t m_leftOutHiddenLayers = 0;
    int64_t m_leftOutTexts = 0;
    int64_t m_leftOutNothingMade = 0;
    bool m_insideLeaf = false; // while a graphic counted so is exported
    int64_t m_leftOutFacets = 0;
};
