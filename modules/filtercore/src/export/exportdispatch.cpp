// The per-graphic dispatch: a graphic's attributes into its context, whether it is exported, and its
// route by kind and regen method.
#include "exportimpl.h"
#include "dbutil/dbapiadd.h"
#include "dbutil/finitevalues.h"
#include "generator.h"
#include "model/arraygr.h"
#include "model/blockgr.h"
#include "model/insertgr.h"
#include "model/meshgr.h"
#include "model/polylinegr.h"
#include "model/solidgr.h"
#include "model/surfacegr.h"

#include <tracelib.h>

#include <cstdio>
#include <cstring>
#include <utility>
#include <memory>

using namespace exportimpl;

namespace {

// Indexes of the framework's regen-method table.
enum : int {
    // These are table positions, not ids: ExportCustomGraphic and the light test in EnterGraphic
    // turn each one into an id with RegenId before comparing it with the graphic's own.
    kDoubleLine = 1,
    kCurve = 3,
    kPoint = 4,
    kSphere = 5,
    kSpin = 7,
    kExtrude = 8,
    kLoft = 9,
    kDimLinear = 18,
    kDimAngular = 19,
    kDimDiameter = 20,
    kDimRadius = 21,
    kDimDatum = 22,
    kDimLeader = 23,
    kWidePolyline = 28,
    kMultiline = 29,
    kAcisSolid = 30,
    kLight = 33,
    kImage = 36,
    kPartTree = 48,
};

// Group kinds of the groups the dispatcher makes.
enum : int {
    // Kind 7 is also in use: ExportPolylinePieces sets it as a literal on the group around a cut
    // polyline.
    kGroupText = 4,
    kGroupInsertWithAttributes = 5,
    kGroupInsertion = 13,
    kGroupHost = 15,
    kGroupSurface = 18,
    kGroupMesh = 19,
};

} // namespace

// Fills the group's pen properties, kind and info string but does not open it: the caller still
// has to pass it to BeginGroup or OpenExplodedGroup. A null info sets no info string, which
// BeginHostGroup relies on to set its own.
void CExport::MakeGroup(CGroup3D& group, const CParserContext& context, int kind, const char* info) {
    GetPenProperties(group, context);
    group.SetGroupKind(kind);
    if (info) group.SetInfoString(info);
}

// Decides whether a graphic is exported and, on the way, writes its own attributes into the
// context, which the caller must therefore have copied. False ends the graphic together with
// everything below it, since ExportGraphic then returns before any route. The meter advances
// before the first test, so a graphic that is left out still counts as progress, while its
// children do not.
bool CExport::EnterGraphic(CParserContext& context) {
    GraphicStruct* graphic = context.GetGraphic();
    GetMeter()->Advance(1);
    const DWORD flags = GraphicRecFlags(graphic);
    const BYTE kind = GraphicRecKind(graphic);
    const LONG regenId = GraphicRecRegenID(graphic);
    CSupport* support = GetSupport();

    // An unbounded line goes on to a writer that holds such lines; every other marked graphic stops.
    const bool unboundedLine = kind == GRAPHIC_KIND_CUSTOM && (regenId == 0 || regenId == AppRecBaseRegenID(GetApp())) &&
                               support->SupportsUnboundedLines();
    if ((flags & GRAPHIC_FLAG_NOT_EXPORTED) && !unboundedLine) {
        // A marked light is written here and false is still returned, so no route runs for it
        // afterwards. The test against 0 keeps a graphic without regen method from matching should
        // RegenId give 0.
        if (kind == GRAPHIC_KIND_CUSTOM && regenId != 0 && regenId == RegenId(kLight) && support->SupportsLights())
            GetGenerator()->ExportLight(context);
        return false;
    }
    // These kinds leave before the finite-number test, so they never raise m_leftOutNonFinite.
    if (kind == GRAPHIC_KIND_HIDDEN || kind == GRAPHIC_KIND_EED || kind == GRAPHIC_KIND_INTERNAL) return false;
    // No writer is given a number that is not finite: such a graphic is left out with what lies below it.
    if (const char* value = NonFiniteValueOf(graphic)) {
        if (g_bKVDebugEnable) {
            char text[128];
            std::snprintf(text, sizeof text, "a graphic of kind %d left out: %s is not a finite number", kind, value);
            KVDebugLine("export", __LINE__, text);
        }
        ++m_leftOutNonFinite;
        return false;
    }

    // The local buffer has the size of the member, so the whole of it can be copied, terminator
    // included. A graphic that names no material leaves m_materialName as it was.
    char material[sizeof m_materialName] = "";
    GraphicGetMaterial(graphic, material, sizeof material, 0);
    if (material[0]) std::memcpy(m_materialName, material, sizeof material);

    DrawingStruct* drawing = GetDrawing();
    // Each attribute replaces the inherited one only where the graphic has a value of its own;
    // otherwise the value handed down by the parent stays. With the no-parent flag set the context
    // is left untouched, visibility included.
    if (!(flags & GRAPHIC_FLAG_NO_PARENT)) {
        const TableEntry layer = GraphicGetLayer(graphic);
        // A graphic on layer 0 keeps the layer handed down, so a line on layer 0 inside a block
        // takes the layer of the insert that shows it. The layer has to be set before the line
        // style, because a by-layer style is looked up on the context's layer.
        if (layer != 0 && layer != m_layer0) context.SetLayer(layer);
        const LONG pen = ResolvePenColor(graphic);
        if (pen != HOST_COLOR_NONE) context.SetPenColor(pen);
        const LONG brush = ResolveBrushColor(graphic);
        if (brush != HOST_COLOR_NONE) context.SetBrushColor(brush);
        const LONG style = GraphicGetPenStyle(graphic);
        if (style == HOST_LINESTYLE_BYLAYER) {
            // A layer that gives 0 for its line style leaves the inherited style in place.
            if (const LONG layerStyle = LayerGetType(drawing, context.GetLayer())) context.SetLineStyle(layerStyle);
        } else if (style != HOST_LINESTYLE_NONE && style != HOST_LINESTYLE_BYBLOCK) {
            context.SetLineStyle(style);
        }
        // The graphic's own flag replaces the inherited visibility instead of being combined with
        // it. A hidden parent still hides its children for writers without hidden graphics,
        // because the walk stops at the parent below.
        context.SetVisible((flags & GRAPHIC_FLAG_VISIBLE) ? 1 : 0);
    }

    if (!context.IsVisible() && !support->ExportsHiddenGraphics()) return false;
    // The layer tested is the one in the context, so a graphic on layer 0 is judged by the layer
    // it inherited. A container on a hidden layer takes its children with it, even those on
    // visible layers, and counts once.
    if (!support->ExportsHiddenLayers() && !LayerGetVisible(drawing, context.GetLayer())) {
        ++m_leftOutHiddenLayers;
        return false;
    }
    if (kind == GRAPHIC_KIND_TEXT && !support->HoldsTexts()) {
        ++m_leftOutTexts;
        return false;
    }

    char styleName[kNameBuffer] = "";
    LineStyleGetName(GetLineStyleTable(), context.GetLineStyle(), styleName, kNameChars);
    if (std::strcmp(styleName, "$CONSTRUCTION") == 0) return false;
    // Counted only after every test has passed. ExportGraphic compares m_takenLeaves before and
    // after this call to learn that the graphic was both accepted and without children.
    HostPosition position = 0;
    if (!GraphicFirst(graphic, &position, 0, GRAPHIC_CHILD_ALL)) ++m_takenLeaves;
    return true;
}

void CExport::ExportGraphic(const CParserContext& handed) {
    // The guard comes first so that a drawing nested too deep is refused before this level does
    // any work; its destructor gives the level back on early returns and exceptions too.
    const NestingLevel level(m_nesting);
    // EnterGraphic changes the context, so each graphic works on a copy. The walks over children
    // reuse one context for all siblings, and without the copy a layer or colour would leak from
    // one child to the next.
    CParserContext context(handed);
    // Both counters are read before EnterGraphic, which may raise m_takenLeaves. If m_made still
    // has this value after the route, nothing was made of the graphic.
    const int64_t taken = m_takenLeaves, made = m_made;
    if (!EnterGraphic(context)) return;
    GraphicStruct* graphic = context.GetGraphic();
    const BYTE kind = GraphicRecKind(graphic);
    // A graphic without children of which the writer made nothing is left out (an insert's block is
    // counted graphic by graphic; what a graphic is drawn with, a text's outlines, is part of it).
    const bool toldIfNothingMade = m_tellsNothingMade && m_takenLeaves != taken && kind != GRAPHIC_KIND_INSERT &&
                                   !m_insideLeaf;
    // While a leaf is being routed, graphics exported on its behalf come back through
    // ExportGraphic and must not be counted as leaves themselves. For a text drawn as three
    // outlines that all come to nothing, the count rises by one, not by four. The previous value
    // is kept and put back after the switch.
    const bool insideLeaf = std::exchange(m_insideLeaf, m_insideLeaf || toldIfNothingMade);
    const LONG regenId = GraphicRecRegenID(graphic);
    // M already includes the graphic's own matrix, whereas the context keeps only the matrix from
    // above. Routes that get just the context, such as ExportBitmapGraphic, apply the graphic's
    // matrix themselves, so storing M in the context would apply it twice.
    const CHMatrix M = FrameOf(context.GetMatrix(), graphic);
    switch (kind) {
    case GRAPHIC_KIND_PLAIN:
    case GRAPHIC_KIND_BLOCK:
    case GRAPHIC_KIND_GROUP:
    case GRAPHIC_KIND_CUSTOM:
        ExportContainer(context, M, kind, regenId);
        break;
    case GRAPHIC_KIND_ARC:
        ExportArcRoute(context, M, regenId);
        break;
    case GRAPHIC_KIND_MESH:
        ExportMeshRoute(context, M);
        break;
    case GRAPHIC_KIND_VIEWPORT:
        ExportViewportRoute(context);
        break;
    case GRAPHIC_KIND_TEXT:
        ExportTextGraphic(context, M);
        break;
    case GRAPHIC_KIND_IMAGE: {
        CParserContext copy(context);
        ExportBitmapGraphic(copy);
        break;
    }
    case GRAPHIC_KIND_INSERT:
        ExportInsertRoute(context, M);
        break;
    case GRAPHIC_KIND_SURFACE:
        ExportSurfaceRoute(context, M);
        break;
    default:
        break;
    }
    m_insideLeaf = insideLeaf;
    if (toldIfNothingMade && m_made == made) ++m_leftOutNothingMade;
}

// Walks the children picked by the mask in child order, ignoring layer orders. M becomes the
// matrix from above for each child, so it must already contain the parent's own matrix.
void CExport::ExportChildren(const CParserContext& context, const CHMatrix& M, DWORD mask) {
    GraphicStruct* graphic = context.GetGraphic();
    CParserContext child(context);
    child.SetMatrix(M);
    HostPosition position = 0;
    for (GraphicStruct* c = GraphicFirst(graphic, &position, 0, mask); c; c = GraphicNext(graphic, &position, 0, mask)) {
        child.SetGraphic(c);
        ExportGraphic(child);
    }
}

// A graphic with a regen id is first offered to ExportCustomGraphic, and a nonzero answer ends the
// route. Otherwise the graphic's own outline and fill are written where it has them, followed by
// its children.
void CExport::ExportContainer(const CParserContext& context, const CHMatrix& M, BYTE kind, LONG regenId) {
    GraphicStruct* graphic = context.GetGraphic();
    if (regenId != 0 && ExportCustomGraphic(context)) return;
    const LONG base = AppRecBaseRegenID(GetApp());
    // True without a regen id or with the base one: the graphic's own vertices are then its shape.
    // With another id that was declined, the outline is skipped and the generated children stand
    // for it.
    const bool hostOwn = regenId == 0 || regenId == base;
    if (kind != GRAPHIC_KIND_BLOCK && !(GraphicRecFlags(graphic) & GRAPHIC_FLAG_OUTLINE_HIDDEN) && hostOwn) {
        ExportPolylineGraphic(context);
        ExportBrushFill(context);
    }
    // Opened after the graphic's own outline and fill, so only the children lie inside the group.
    // It is null when the graphic is not a group, and EndGroup is then skipped.
    const std::unique_ptr<CGroup3D> group = BeginHostGroup(context);
    // A custom graphic the writer declined is drawn by the children its regen method generated.
    const DWORD mask = context.GetMask() | (hostOwn ? 0 : kGeneratedMask);
    // Groups and custom graphics always go in plain child order; layer orders count only for plain
    // graphics and blocks.
    const bool byOrder = (kind == GRAPHIC_KIND_PLAIN || kind == GRAPHIC_KIND_BLOCK) && !GetSupport()->IgnoreLayerOrder();
    CParserContext child(context);
    child.SetMatrix(M);
    // m_orders must be filled before the export starts: while it is empty, ForEachChildByOrder
    // visits no child, even when byOrder is false.
    ForEachChildByOrder(graphic, mask, byOrder, [&](GraphicStruct* c) {
        child.SetGraphic(c);
        ExportGraphic(child);
    });
    if (group) GetGenerator()->EndGroup(*group);
}

// Returns a group that is already open in the generator; the caller owns it and must hand it to
// EndGroup. Null means that nothing was opened.
std::unique_ptr<CGroup3D> CExport::BeginHostGroup(const CParserContext& context) {
    GraphicStruct* graphic = context.GetGraphic();
    if (!GraphicGetIsGroup(graphic)) return nullptr;
    auto group = std::make_unique<CGroup3D>(CPropertyGr());
    MakeGroup(*group, context, kGroupHost, nullptr);
    group->SetInfoString(InfoStringOf(graphic));
    GetGenerator()->BeginGroup(*group);
    return group;
}

// An arc with a regen id goes to ExportBaseRegenGraphic first. If that declines, the arc itself is
// written only for the base id or none, but the children are walked in either case.
void CExport::ExportArcRoute(const CParserContext& context, const CHMatrix& M, LONG regenId) {
    if (regenId != 0 && ExportBaseRegenGraphic(context)) return;
    const LONG base = AppRecBaseRegenID(GetApp());
    if (!(GraphicRecFlags(context.GetGraphic()) & GRAPHIC_FLAG_OUTLINE_HIDDEN) && (regenId == 0 || regenId == base)) {
        ExportArcGraphic(context);
        ExportBrushFill(context);
    }
    ExportChildren(context, M, context.GetMask());
}

void CExport::ExportMeshRoute(const CParserContext& context, const CHMatrix& M) {
    CBrushedPropertyGr properties;
    GetBrushedProperties(properties, context, 0);
    properties.SetMatrix(M);
    C3DMesh mesh(properties, context.GetGraphic());
    // A zero answer means the generator did not take the mesh, which then goes out as the outlines
    // of its facets.
    if (!GetGenerator()->ExportMesh(mesh)) ExportExplodedFacets(mesh, context, kGroupMesh, "Exploded Mesh");
}

// The fallback for a surface or mesh the generator declined; it writes nothing unless the writer
// asks for unsupported graphics to be exploded. The transform is taken from the surface's
// properties, so the caller must have set it there. The open and close calls must stay paired,
// since they count m_openGroupDepth up and down.
void CExport::ExportExplodedFacets(CSurface& surface, const CParserContext& context, int kind, const char* info) {
    if (!GetSupport()->ExplodeUnsupported()) return;
    CGroup3D group{CPropertyGr()};
    MakeGroup(group, context, kind, info);
    OpenExplodedGroup(group);
    ExportFacetOutlines(surface);
    CloseExplodedGroup(group);
}

// A writer with viewports gets the graphic whole. For others the border is drawn if exploding is
// on, and the view then becomes either an insert of the model space block or a walk through the
// model space itself.
void CExport::ExportViewportRoute(const CParserContext& context) {
    GraphicStruct* graphic = context.GetGraphic();
    CGenerator* generator = GetGenerator();
    CSupport* support = GetSupport();
    if (support->SupportsViewports()) {
        generator->ExportViewport(graphic);
        return;
    }
    CRect3D clip;
    if (support->ExplodeUnsupported()) {
        CBrushedPropertyGr properties;
        GetBrushedProperties(properties, context, 0);
        CPolyLine3D frame(properties, 0);
        CVertex corners[4];
        for (LONG i = 0; i < 4; ++i) {
            corners[i] = CVertex(GraphicVertexAt(graphic, i));
            if (!context.GetMatrix().IsEmpty()) corners[i].Transform(context.GetMatrix().GetHandle());
        }
        if (properties.GetLineStyleName() != "$INVISIBLE") {
            // The frame is an open polyline, so corner 1 is added again at the end to draw the
            // fourth side: 1-2, 2-3, 3-0, 0-1.
            for (int i : {1, 2, 3, 0, 1})
                frame.AddVertex(CVertex3D(corners[i]));
            generator->ExportPolyline(frame);
        }
        // Corners 1 and 3 lie opposite each other and are already transformed by the context. The
        // clip is set even when the border is invisible; without exploding it stays as
        // constructed.
        clip.SetCorner1(corners[1]);
        clip.SetCorner2(corners[3]);
    }
    ViewportStruct* viewport = ViewportGraphicGetViewport(graphic);
    if (!viewport || !ViewportGetExtents(viewport)) RefuseDrawing("a viewport of paper space shows no view");
    // R becomes the product of the context's matrix, the viewport's transform and the view matrix,
    // in that order from left to right. A missing view or an empty context matrix is left out of
    // the product.
    CHMatrix R;
    R.Attach(ViewportGraphicGetTransformMatrix(graphic));
    if (MatrixStruct* view = ViewportGetMatrix(viewport)) R.Attach(MatrixMatrixMultiplyEx(R.GetHandle(), view));
    if (!context.GetMatrix().IsEmpty())
        R.Attach(MatrixMatrixMultiplyEx(context.GetMatrix().GetHandle(), R.GetHandle()));

    // With a block for model space the viewport only refers to it by name, so its contents are not
    // walked here and the clip is not used.
    if (m_modelSpaceBlock) {
        CBrushedPropertyGr properties;
        GetBrushedProperties(properties, context, 0);
        properties.SetMatrix(R);
        CInsert3D insert(properties);
        insert.SetBlockName("$MODEL_SPACE");
        generator->ExportInsert(insert);
        return;
    }
    // A viewport inside the model space it shows would show itself without end.
    if (m_insideViewport) RefuseDrawing("a viewport in model space shows the model space it stands in");
    m_insideViewport = 1;
    // Clears the flag on exceptions as well. Resetting to 0 is enough because the check above has
    // made sure it was 0 on entry.
    ScopeExit done([this] { m_insideViewport = 0; });
    // The content starts afresh with the attributes of layer 0; of the viewport, only the
    // transform R and the clip carry over.
    CParserContext content(GetModelRoot(), R, m_layer0, m_layer0Color, m_layer0Color, m_layer0LineStyle, clip, 1, 1);
    ExportGraphic(content);
}

// Tries three forms in turn: an external reference, a reference to a block the writer already
// knows by name, and last a group holding the block's contents. Attributes are collected up front
// because the last two forms need them.
void CExport::ExportInsertRoute(const CParserContext& context, const CHMatrix& M) {
    GraphicStruct* insert = context.GetGraphic();
    const TableEntry blockId = InsertGetBlockID(insert);
    GraphicStruct* block = BlockGetGraphic(GetBlocks(), blockId);
    if (!block) RefuseDrawing("an insert names a block the drawing does not hold");
    // The first attribute is found with the context's mask, the others with mask 1.
    std::vector<GraphicStruct*> attributes;
    HostPosition position = 0;
    for (GraphicStruct* a = GraphicFirst(insert, &position, 0, context.GetMask()); a;
         a = GraphicNext(insert, &position, 0, 1))
        attributes.push_back(a);
    CHMatrix IM;
    {
        CHMatrix placement;
        placement.Attach(InsertGetMatrix(insert, block));
        // M is the frame of the insert graphic, and IM adds the block's placement by this insert.
        // What belongs to the block uses IM.
        IM = M * placement;
    }
    CGenerator* generator = GetGenerator();
    // An external reference goes out as the reference, placed like the insert, when the generator
    // writes references; else what it shows is exported like any block's graphics.
    char file[kNameBuffer] = "";
    // Only lengths from 1 to 259 count, which leaves room for the terminator in the 260-character
    // buffer. Zero means the block names no file, and a longer name goes on to the block forms
    // below.
    if (const int length = XRefGetFileName(block, file, kNameBuffer); length > 0 && length < kNameBuffer) {
        char name[kNameBuffer] = "";
        TableEntryGetName(GetBlocks(), blockId, name, kNameChars);
        CXReferenceGr reference{CBrushedPropertyGr()};
        reference.SetFileName(file);
        reference.SetName(name);
        reference.GetBlockProperties()->SetMatrix(IM);
        reference.GetBlockProperties()->SetVisible(context.IsVisible());
        if (generator->ExportXReference(reference)) return;
    }
    CString blockName;
    // Lookup also fills blockName, so the name may be used only inside this branch. The block is
    // written as a reference, and its graphics are not walked.
    if (m_blockMap.Lookup(blockId, blockName) && GetSupport()->SupportsBlocks()) {
        CParserContext copy(context);
        CBrushedPropertyGr properties;
        GetBrushedProperties(properties, copy, 0);
        properties.SetMatrix(IM);
        CInsert3D reference(properties);
        reference.SetBlockName(blockName);
        if (attributes.empty()) {
            generator->ExportInsert(reference);
        } else if (!GetSupport()->KeepAttributes()) {
            CGroup3D group{CPropertyGr()};
            const CString info = InfoStringOf(insert);
            MakeGroup(group, context, kGroupInsertWithAttributes,
                      info.IsEmpty() ? "Insert with Attributes" : info.GetString());
            generator->BeginGroup(group);
            generator->ExportInsert(reference);
            for (GraphicStruct* a : attributes) {
                copy.SetGraphic(a);
                ExportGraphic(copy);
            }
            generator->EndGroup(group);
        }
        return;
    }
    CGroup3D group{CPropertyGr()};
    const CString info = InfoStringOf(insert);
    MakeGroup(group, context, kGroupInsertion, info.IsEmpty() ? "Block Insertion" : info.GetString());
    generator->BeginGroup(group);
    {
        // Keeps the block on the insert path while its contents and attributes are exported. If
        // block A inserts B and B inserts A, the path holds A and B when A comes up again, and the
        // drawing is refused instead of recursing.
        InsertPathEntry entry(m_insertPath, block);
        CParserContext content(context);
        content.SetGraphic(block);
        content.SetMatrix(IM);
        ExportGraphic(content);
        for (GraphicStruct* a : attributes) {
            const bool textAttribute = GraphicRecKind(a) == GRAPHIC_KIND_TEXT && GraphicTextIsAttribute(a);
            content.SetGraphic(a);
            // A text attribute is placed by the insert's frame alone, without the block's
            // placement; every other attribute graphic gets both.
            content.SetMatrix(textAttribute ? M : IM);
            ExportGraphic(content);
        }
    }
    generator->EndGroup(group);
}

void CExport::ExportSurfaceRoute(const CParserContext& context, const CHMatrix& M) {
    CBrushedPropertyGr properties;
    GetBrushedProperties(properties, context, 0);
    properties.SetMatrix(M);
    CSurface surface(context.GetGraphic(), properties);
    // A surface without vertices is dropped before the generator sees it, so it is not exploded
    // either.
    if (SurfaceVertexCount(context.GetGraphic()) == 0) return;
    if (!GetGenerator()->ExportSurface(surface))
        ExportExplodedFacets(surface, context, kGroupSurface, "Exploded Surface");
}

// Returns nonzero when the graphic has been dealt with. Zero declines it, and ExportContainer then
// draws it from the children its regen method generated.
int CExport::ExportCustomGraphic(const CParserContext& context) {
    GraphicStruct* graphic = context.GetGraphic();
    const LONG id = GraphicRecRegenID(graphic);
    HostPosition position = 0;
    // Runs the regen method only if no generated children exist yet. This must come before the
    // routes, since the extrusion branch and the fallback in ExportContainer both walk those
    // children.
    if (!GraphicFirst(graphic, &position, 0, kGeneratedMask)) RegenMethodRegen(GetApp(), id, graphic);
    CGenerator* generator = GetGenerator();
    auto is = [&](int index) { return id == RegenId(index); };
    if (id == AppRecBaseRegenID(GetApp())) return ExportBaseRegenGraphic(context);
    if (is(kDimLinear)) return ExportLinearDim(context);
    if (is(kDimAngular)) return ExportAngularDim(context);
    if (is(kDimRadius)) return ExportRadiusDim(context);
    if (is(kDimDiameter)) return ExportDiameterDim(context);
    if (is(kDimDatum)) return ExportDatumDim(context);
    if (is(kDimLeader)) return ExportLeaderDim(context);
    if (is(kSphere)) {
        if (!GetSupport()->SupportsSpheres()) return 0;
        CPropertyGr pen;
        GetPenProperties(pen, context);
        CSphere sphere(pen, graphic);
        return generator->ExportSphere(sphere);
    }
    if (is(kExtrude)) {
        ExportChildren(context, FrameOf(context.GetMatrix(), graphic), kGeneratedMask);
        // Reports success whatever came of the children; a zero would make ExportContainer walk
        // the same generated children a second time.
        return 1;
    }
    if (is(kLoft)) return ExportLoftGraphic(context);
    if (is(kSpin)) return ExportSpinGraphic(context);
    if (is(kMultiline)) return ExportMultiLineGraphic(context);
    if (is(kAcisSolid)) return ExportAcisSolid(context);
    if (is(kWidePolyline)) return ExportWidePolyline(context);
    if (is(kCurve)) {
        // A curve with thickness is declined and so drawn from its generated children.
        if (GraphicGetThickness(graphic) != 0.0) return 0;
        AppStruct* app = GetApp();
        // Starts at -1, which matches neither type, so a property read that leaves it unset ends
        // in declining the graphic. The property's id is the method's base id plus 3: with a base
        // of 100 it would be 103.
        SHORT type = -1;
        RegenMethodGetPropertyEx(app, id, graphic, RegenMethodGetBaseID(app, id, 0) + 3, 0, VT_I2, &type, 0, 0);
        if (type == 1) return ExportCurveGraphic(context);
        if (type == 0) return ExportSplineGraphic(context);
        return 0;
    }
    if (is(kPoint)) return ExportPointGraphic(context);
    if (is(kDoubleLine)) return ExportDoubleLine(context);
    if (is(kImage)) return ExportImageGraphic(context);
    if (is(kPartTree)) return ExportPartTree(context);
    return 0;
}
