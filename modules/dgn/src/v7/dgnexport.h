// CDgnExport: the V7 design-file writer. It is a generator of the export walk (it receives the
// drawing's graphics through the generator's operations) and the output stream its elements are
// written into. The file starts with the header elements of a seed design file (or of a header an
// import stored in the drawing) with units, views and level masks of the drawing, the colour table
// and the named levels; the graphics follow, and the end-of-design marker closes the file.
#pragma once

#include "v7/dgnlinewidths.h"
#include "v7/dgnloader.h"
#include "v7/isffstream.h"
#include "v7/isfftables.h"
#include "v7/uniqstring.h"

#include "dgnfontmap.h"
#include "generator.h"

#include <bitset>
#include <memory>
#include <vector>

class CBrushedPropertyGr;
class CDgnLoader;
class CFillerGr;
class CIsffDimension;
class CIsffSettings;
class CIsffSurface3D;

class CDgnExport : public CGenerator, public CIsffOutStream {
public:
    // The layer-name to level index: a layer named after an unnamed level, or after a named level of
    // the design the drawing was read from, keeps that level's number; other names get the free
    // levels 1-63 in the order they are first asked for, 0 after.
    class CLevel2Index : public CMap<CString, LPCSTR, int, int> {
    public:
        CLevel2Index() { InitHashTable(10); }
        int GetLevel(const char* name);
        // Enters a name that keeps its level's number, so that no other name is given that level.
        void Reserve(const char* name);
        // Enters a name with the level (0-63) it had in the design; a name already entered keeps
        // its level.
        void Reserve(const char* name, int level);

    private:
        int m_nextLevel = 1;
        std::bitset<64> m_taken;
    };

    // Opens `fileName` for writing; reads the font map and "DefaultFontIndex" of [DGN_Export].
    CDgnExport(AppStruct* app, GraphicStruct* spaceRoot, DrawingStruct* drawing, CHMatrix transform,
               DWORD selectionMask, const char* fileName);
    ~CDgnExport() override;

    // ---- generator operations ---------------------------------------------------------------------
    int ExportLinearDim(const CParserContext& context) override;
    int ExportAngularDim(const CParserContext& context) override;
    int ExportRadiusDim(const CParserContext& context) override;
    int ExportDiameterDim(const CParserContext& context) override;
    int ExportDatumDim(const CParserContext& context) override;
    int ExportLeaderDim(const CParserContext& context) override;
    int ExportDoubleLine(const CParserContext& context) override;
    int ExportLoftGraphic(const CParserContext& context) override;
    // A body a DGN import made of a solid or surface keeps that element (its profiles and rules): in
    // a 3D file, while the body is still the one the element makes, the element goes out again (type
    // 18 or 19 with its components); any other body goes out as its facets.
    int ExportAcisSolid(const CParserContext& context) override;
    // The header, the colour table and the named levels; "File not open" when the file is not.
    void BeginExport() override;
    // The end-of-design marker; the file is then flushed, so that a failed write is reported.
    void EndExport() override;
    int ExportArc(CArc3D& arc) override;
    int ExportSpline(CCurve3D& curve) override;
    // A line element of no length at the point.
    int ExportPoint(CPoint3D& point) override;
    // A line, line string or shape; a whole facet of an exploded surface or mesh is a shape filled in
    // its colour.
    void ExportPolyline(CPolyLine3D& polyline) override;
    // The facets of a surface as the exploded walk sends them (each a shape filled in its colour),
    // written straight from the surface's records through one element; 0 when a facet would not go
    // out whole as one shape (an edge not drawn, more corners than a polyline takes, a corner past
    // the vertices), and the walk then sends the outlines.
    int ExportSurface(CSurface& surface) override;
    void ExportText(CText3D& text) override;
    void ExportBitmap(CBitmap3D& bitmap) override;
    void BeginBlock(CBlock3D& block) override;
    void EndBlock(CBlock3D& block) override;
    void ExportInsert(CInsert3D& insert) override;
    // An external reference at the top level as a reference attachment (type 5, level 9) placed by
    // a uniform transform; 0 for one inside a cell, placed otherwise or naming a file the element
    // cannot hold, which the walk then exports by what it shows.
    int ExportXReference(CXReferenceGr& reference) override;
    void BeginGroup(CGroup3D& group) override;
    void CloseGroup() override;
    int ExportMultiLine(CMultiLine3D& multiLine) override;
    CDrawingPalette* GetPalette() override;

    // ---- capabilities -----------------------------------------------------------------------------
    int SupportsBlocks() override;
    int ExportModelSpace() override;
    int ExportActiveSpace() override;
    int SupportsFill() override;
    int KeepsArcTransform() override;
    int SupportsTransformedText() override;
    int SupportsRotatedArcs() override;
    int SupportsMultiLines() override;

    // ---- symbology and names ------------------------------------------------------------------------
    // The nearest colour of the export palette; the background colour is looked up as white.
    int GetColorIndex(COLORREF colour);
    // A graphic's colour: the index it had in the design it was read from while the export palette
    // holds the colour there (a table may hold one colour at several indices), else as above.
    int GetColorIndex(COLORREF colour, GraphicStruct* source);
    // The style of a standard line-type name (case matters), 0 for any other.
    int GetLineStyleNumber(const char* name);
    int GetLineWeight(double penWidth);
    int GetLevelNumber(const char* layerName) { return m_levels.GetLevel(layerName); }
    // The number of a font that a DGN import made of the design's font number (kept with the
    // imported header), else the font map's, else the default font number.
    int GetFontNumber(const char* fontName);
    // A text's font: the number it had in the design it was read from (several numbers may share a
    // font), else as above.
    int GetFontNumber(const char* fontName, GraphicStruct* source);
    const CString& GetGroupCellName(const char* name) { return m_groupNames.GetUniqueName(name); }
    const CString& GetGroupCellName(const char* name, bool fits) { return m_groupNames.GetUniqueName(name, fits); }
    const CString& GetBlockCellName(const char* name) { return m_blockNames.GetUniqueName(name); }

    // ---- header steps -------------------------------------------------------------------------------
    void WriteDesignHeader(int is3D);
    void WriteColorTable();
    void WriteNamedLevels();

    // The settings of the graphic's dimension class: terminators, witness lines, colours, font,
    // text size and placement, scale and accuracy.
    void SetDimensionProperties(const CParserContext& context, CIsffDimension& element);
    // Radius (radius set) or diameter dimension.
    int ExportRadialDim(const CParserContext& context, int radius);

    // Range, symbology, level and (cells, shapes and ellipses) the fill or hatch linkage of an element.
    // The range is the source graphic's extents, or with `ownRange` (or without a source) that of the
    // element's own geometry when it is written.
    void SetElementProperties(CPropertyGr& properties, CDispHeader& element, const CFillerGr* brush = nullptr,
                              bool ownRange = false);

    // The largest text size (height or character width) the resolution must hold, from an export
    // that met a text too large for the resolution it chose; 0 before (the extents alone decide).
    void SetLargestText(double size) { m_largestText = size; }
    double GetLargestText() const { return m_largestText; }

    int Is3DFile() const { return m_is3D; }
    // Whether the space written is model space (else the active space).
    int WritesModelSpace() const { return m_modelSpace; }
    int GetCellDepth() const { return m_cellDepth; }
    int GetDefaultFontNumber() const { return m_defaultFont; }
    COLORREF GetBackgroundColor() const { return m_backgroundColor; }
    CDgnLineWidths& GetLineWidths() { return m_lineWidths; }
    void PushCellPosition(long position) { m_cellPositions.Add(position); }
    long PopCellPosition();

private:
    // An open cell, shared-cell definition or surface: where its header starts, its header bytes
    // (for the next part of a cell that is split) and where its length word ends.
    struct OpenComplex {
        long start = 0;
        long lengthOffset = 0;
        bool definition = false;
        std::vector<unsigned char> header;
        // Components written into it, and whether its header counts them (complex chains and shapes).
        int components = 0;
        bool counted = false;
        // A chain's or shape's components run each from where the one before it ends: that end (when
        // the last component written has one), and a first arc that waits for the component after it.
        bool hasEnd = false;
        CVertex end;
        std::unique_ptr<CDispHeader> waitingArc;
    };
    // The element the insert of a group (kind 13, the insert without an info string of its own) goes
    // out as: `name` the cell's name (its block's, less the id a DGN import adds), or `complexType` 12
    // or 14 for a complex chain or shape a DGN import made a block of, whose block holds its curves;
    // `fill` the polygon that holds the cell's or shape's fill when one follows the insert. False for
    // any other group, whose name stays.
    bool DesignElementOfInsert(CGroup3D& group, CString& name, int& complexType, GraphicStruct*& fill);
    // Whether a block holds open, unfilled lines, line strings, arcs and curves only (at least one).
    bool IsChainOfCurves(GraphicStruct* block);
    // The closed, solid-filled polygon without a pen right after the insert, in its layer and over its
    // extents: the fill of the cell or complex shape the insert places; null when there is none.
    GraphicStruct* FillAfter(GraphicStruct* insert);
    // Opens a complex chain (12) or shape (14) with the group's pen, filled as `fill` is (when given).
    void BeginComplexChain(CGroup3D& group, int type, GraphicStruct* fill);

    // The element kept with the body of the context, written; false (nothing written) when there is
    // none, the body has changed or the element is too long.
    bool ExportKeptSolid(const CParserContext& context);
    // A complex element written whole (a surface or solid, a long polyline's complex chain or shape):
    // where it starts, and the writer's surface state outside it.
    struct OpenWhole {
        long start;
        int outerSurface, outerDepth, outerCount;
    };
    // Writes the header of a complex element that no cell split may cut and makes the elements
    // written next its components.
    OpenWhole BeginWhole(CDispHeader& header);
    // Ends it: its length (the word that ends at `lengthPosition`) and its component count patched in;
    // false (nothing of it stays) when it is too long for its length word.
    bool EndWhole(const OpenWhole& open, long lengthPosition);
    // A polyline of `count` vertices (its first again at the end when count exceeds its own), more
    // than one element holds: a complex chain or shape (`type` 12 or 14) of line strings of at most
    // kMaxElementVertices, each starting where the one before it ends; inside a complex chain or
    // shape, the line strings alone, as its components.
    void WriteComplexPolyline(const CPolyLine3D& polyline, int count, int type, CBrushedPropertyGr& pen,
                              const CFillerGr* brush);
    // Writes the header of a complex element (counted as a component of an open surface); answers
    // where it starts.
    long WriteComplexHeader(CDispHeader& header);
    // Writes an element: the range of its own geometry when it has no source graphic, its words,
    // and the split of open cells it would take past 65,535 words. A component of a complex chain or
    // shape goes through WriteChainComponent.
    void WriteElement(CDispHeader& element);
    void WriteElementWords(CDispHeader& element);
    // Writes a component of the open complex chain or shape so that it runs on from the one before:
    // the host keeps every arc counter-clockwise, where a chain's arc runs either way. An arc goes
    // out turned to start where the component before it ends; a first arc waits for the component
    // after it and goes out ending where that one starts (or as it is, when the chain ends first).
    void WriteChainComponent(CDispHeader& element);
    // Writes the first arc of the open chain that still waits, as it is.
    void WriteWaitingArc();
    // After a component of the innermost open cell was written from `start` on: closes and reopens
    // the cells it takes past their length limit (or moves it between two parts, at top level, when
    // it fits in no cell).
    void SplitCells(long start);
    // Opens a complex header just written from `start` (its length word ending at `lengthPosition`).
    void OpenCell(long start, long lengthPosition, bool definition);
    // Closes the innermost cell or definition: its length word counts the words written after it.
    void CloseCell();
    // Closes the innermost cell or definition, which is then a component of the one around it.
    void CloseComplexComponent();
    // The range of an element's own geometry (for elements without a source graphic).
    static void SetOwnRange(CDispHeader& element);
    // The fill or pattern linkage of a shape, complex shape, ellipse or cell with a brush.
    void AddBrushLinkage(CPropertyGr& properties, CDispHeader& element, const CFillerGr* brush,
                         GraphicStruct* source);
    // The user linkages a DGN import kept with the graphic, given back to the element as they were.
    static void AddKeptLinkages(GraphicStruct* source, CDispHeader& element);
    // The start every dimension shares: type, pen, level and the class settings; answers the
    // dimension's frame (the context's matrix after its own).
    CHMatrix StartDimension(const CParserContext& context, CIsffDimension& element, int type);
    // The dimension's frame: the context's matrix after the graphic's own.
    static CHMatrix DimensionFrame(const CParserContext& context);
    // A 2D file takes only dimensions without a frame of their own (3D files take every one).
    bool FrameFits(const CParserContext& context);
    void WriteDimension(CIsffDimension& element);
    // The stored header block of an import under the root (null when none); `length` its bytes,
    // `sameDimension` whether it is a header of a file of this dimension. The fonts stored after it
    // go into the design's font map.
    BYTE* ReadStoredHeader(GraphicStruct* root, int is3D, int& length, bool& sameDimension);
    // The global origin the graphics go out moved by, and the units. With `designUnits` (the header
    // is the design's and the drawing's unit its master unit) the header's own units and names stay
    // while they hold every coordinate of the root and every text, with its global origin where that
    // fits, else without; otherwise the global origin stays where it brings the root's coordinates
    // nearer, and the units of resolution come from the largest coordinate of the root (from that
    // origin) and of the blocks, named after the drawing's unit.
    void SetUnits(CIsffSettings& settings, GraphicStruct* root, bool designUnits);
    // The levels the design's named levels had, for the drawing's layers of their names; the
    // named-level elements leave the stored header (the layers' are written after the colour table).
    void ReserveDesignLevels(CIsffNodeList& stored);
    // The eight views from the space's viewports; a view a viewport turns on without a placement of
    // its own stays where `seed` (the seed's header) has it.
    void SetViews(CIsffSettings& settings, CDgnLoader& header, const CIsffSettings* seed, GraphicStruct* root,
                  int is3D);
    // Whether a point is a coordinate of this file (every value within 32 bits at its units).
    bool Fits(const DPoint3& p, int is3D) const;
    void FitSettingsPoint(DPoint3& p, int is3D) const;
    // Counts a component of the open surface.
    void CountSurfaceComponent() {
        if (m_surface && m_cellDepth == m_surfaceDepth) ++m_surfaceComponents;
    }

    CDgnPalette m_defaultPalette;
    CDrawingPalette m_exportPalette;
    COLORREF m_backgroundColor;
    // False for the copy of a design that had no colour table.
    bool m_writesColorTable = true;
    // The file's dimension: that of the design header an import stored in the space written, else
    // the space's (3D for model space).
    int m_is3D = 0;
    int m_modelSpace = 0;
    CFontNumberMap m_fonts;
    // Fonts that a DGN import made of the design's font numbers (names in lower case), with those
    // numbers.
    CFontNumberMap m_designFonts;
    int m_defaultFont = 0;
    CMap<CString, LPCSTR, int, int> m_lineStyles;
    CArray<long, long> m_cellPositions;
    int m_cellDepth = 0;
    int m_surface = 0;
    CDgnLineWidths m_lineWidths;
    CLevel2Index m_levels;
    CUniqStringByString m_groupNames{6, "B%.5d"};
    CUniqStringByString m_blockNames{6, "B%.5d"};

    // The design's global origin the graphics are moved by (0 without one; z 0 in a 2D file).
    CVertex m_origin;
    double m_largestText = 0;
    // Set when a text was too large for the resolution: the export ends with kErrorResolutionRedo.
    bool m_textTooLarge = false;
    // Attributes written as texts (each counted once, also when it has several lines), told at the end.
    long long m_attributeTexts = 0;
    GraphicStruct* m_lastAttribute = nullptr;
    std::vector<OpenComplex> m_open;
    // Reference attachments written, which number them.
    int m_attachments = 0;
    // Groups open that are no cells of their own: too deep, or holding a surface's facets.
    int m_uncelledGroups = 0;
    // For each open group, whether it holds the facets of an exploded surface or mesh.
    std::vector<bool> m_groupFacets;
    // The polygon written as the fill of the cell or complex shape before it, which is not written
    // again (nor the holes under it).
    GraphicStruct* m_takenFill = nullptr;
    // Set while the element being built has no source graphic to take its range from.
    bool m_ownRange = false;
    // The cell depth at which the open surface takes its components, and their count.
    int m_surfaceDepth = 0;
    int m_surfaceComponents = 0;
    // The raster byte (nearest palette entry + 1) of a pixel colour, remembered in a cache of 2^16
    // slots (key, byte) made on the first bitmap.
    unsigned char RasterByte(COLORREF colour);
    std::vector<std::pair<COLORREF, unsigned char>> m_rasterColours;
};

// The byte chunks of the first data holder of `graphic` headed `name` (an application's extended data
// as the DGN import keeps it with a graphic) into `bytes`; with `trailer` also the string entry that
// must follow them. False when the graphic has no such holder or the holder ends otherwise.
bool ReadKeptChunks(GraphicStruct* graphic, const char* name, std::vector<BYTE>& bytes, CString* trailer = nullptr);

// The rotation, origin and uniform scale of a host matrix whose three axes have equal lengths;
// false for a missing matrix or unequal axes.
bool DecomposeUniformTransform(const CHMatrix& matrix, CVertex& origin, double& scale, CHMatrix& rotation);
// x rounded down to its leading digit's step above 1 (to a whole thousand above 1000), up to tenths,
// hundredths or thousandths below.
double RoundResolution(double x);
// A block's name less the id in parentheses a DGN import adds to it ("BE70(2896)" gives "BE70").
CString DesignNameOfBlock(const char* blockName);
// The units of resolution per master unit of a file whose largest absolute coordinate is `largest`
// (> 0): RoundResolution(2^31 - 1 / (16 x largest)) where that is 10000 or more, else
// RoundResolution(2^31 - 1 / largest) up to 10000; at most RoundResolution(2^31 - 1), so that the
// count per master unit is a 32-bit value; as one sub unit per master of that many units of
// resolution; both 0 when not even one unit of resolution per master unit keeps the coordinates
// within 32 bits.
struct Resolution {
    int32_t subunitsPerMaster = 0;
    int32_t uorPerSubunit = 0;
};
Resolution ChooseResolution(double largest);
// The most vertices one line string or shape holds (also the most poles of a B-spline curve); longer
// polylines go out as complex chains and shapes.
constexpr int kMaxElementVertices = 101;
// The most vertices of a polyline (a closed one's first vertex again at its end counted) that one
// complex chain or shape holds in a file of this dimension, with the largest fill or pattern linkage
// and also when the closing vertex is still to be added; the walk cuts longer ones into pieces.
int LongestComplexPolyline(int is3D);
// The export's failure for a drawing whose coordinates no resolution of the format holds.
constexpr int kErrorTooLarge = -32754;
// An export whose resolution held its coordinates but not every text: DGNWRITE writes the file again
// at the resolution the largest text allows (the code never reaches the host).
constexpr int kErrorResolutionRedo = -32753;
// The text sizes a resolution holds: a text's height and width are stored in units of resolution
// divided by this.
constexpr double kTextMultiplierScale = 0.006;
// A host dimension terminator code and arrow size as DGN terminator width, type and fill.
void MapDimensionTerminator(int code, double z, double& width, int& type, int& fill);
