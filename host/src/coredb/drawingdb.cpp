// A drawing's property trees, blueprint style names and floating-model-space state; parametric-part
// roots; orthogonal inverses; the camera and viewport values of a rendered model-space view.
#include "records.h"

#include <cmath>

namespace {

// Keeps a drawing's extra state in a DrawingDbData record that DbOf makes on first need, beside
// small helpers for cameras, viewports and vertices. Plain queries test drawing->db for null
// instead of making the record, and take its absence as off or empty. The property-tree table is
// different: asking for it creates it with a "Default" entry. Graphics may only take a style tree
// that is in that table.
DrawingDbData& DbOf(DrawingStruct* d) {
    if (!d->db) d->db = std::make_unique<DrawingDbData>();
    return *d->db;
}

} // namespace

// A table stays null until something makes it, so a drawing that never used its property trees
// arrives here with a null one.
DrawingDbData::~DrawingDbData() {
    hostdb::DisposeTable(propertyTrees);
    hostdb::DisposeTable(macros);
    hostdb::DisposeTable(propertyStyles);
    hostdb::DisposeTable(printSpaces);
}

PropertyTreeRec::~PropertyTreeRec() {
    // A record that does not own its tree leaves it alone, so the flag decides who destroys the
    // graphic.
    if (owned) hostdb::DestroyGraphic(tree);
}

void HostDrawingSetFloatingModelSpace(DrawingStruct* drawing, bool on) {
    if (drawing) DbOf(drawing).floatingModelSpace = on;
}

extern "C" {

int DrawingStateIsFloatingModelSpace(DrawingStruct* drawing) {
    // No extra record means the state was never set, which reads as off.
    return drawing && drawing->db && drawing->db->floatingModelSpace;
}

// ---- property trees -----------------------------------------------------------------------------
TableStruct* DrawingGetPropertyTrees(DrawingStruct* drawing) {
    if (!drawing) return nullptr;
    DrawingDbData& db = DbOf(drawing);
    // Built once, on the first call; later calls return the same table. The tree is owned by its
    // record, whose destructor destroys it.
    if (!db.propertyTrees) {
        db.propertyTrees = hostdb::NewTable(TableKind::PropertyTrees, drawing->app, drawing);
        auto rec = std::make_unique<PropertyTreeRec>();
        rec->tree = GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN);
        rec->tree->owned = true;
        // Its first child carries the style's named properties.
        GraphicAdd(rec->tree, GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN));
        hostdb::RareOf(rec->tree).treeKind = "Generic Properties";
        hostdb::AddEntry(db.propertyTrees, "Default", std::move(rec));
    }
    return db.propertyTrees;
}

GraphicStruct* DrawingGetDefaultTree(DrawingStruct* drawing) {
    TableStruct* trees = DrawingGetPropertyTrees(drawing);
    // The call above has made drawing->db when it returns a table, so it can be used here without
    // a test. A current tree wins over the "Default" entry.
    if (trees && drawing->db->currentTree) return drawing->db->currentTree;
    TableEntryRec* e = trees ? hostdb::FindEntryByName(trees, "Default") : nullptr;
    return e ? static_cast<GraphicStruct*>(e->payload->Data()) : nullptr;
}

GraphicStruct* DrawingRecDefaultTreeRoot(const DrawingStruct* drawing) {
    // The cast is needed because the lookup may create the property-tree table, so even this const
    // call can change the drawing.
    return DrawingGetDefaultTree(const_cast<DrawingStruct*>(drawing));
}

// Returns 0 when the graphic has no drawing or the tree is not one of that drawing's. A null tree
// clears the setting and counts as success.
int GraphicSetStyleTree(GraphicStruct* graphic, GraphicStruct* tree) {
    DrawingStruct* d = GraphicGetDrawing(graphic);
    if (!d) return 0;
    if (tree) {
        bool found = false;
        // Trees are compared by address, so an equal copy or another drawing's tree is refused.
        for (auto& [serial, entry] : DrawingGetPropertyTrees(d)->entries)
            found = found || entry.payload->Data() == tree;
        if (!found) return 0;
    }
    // Clearing a graphic that has no rare record needs no work, so none is made just to hold a
    // null.
    if (tree || graphic->rare) hostdb::RareOf(graphic).styleTree = tree;
    return 1;
}

GraphicStruct* GraphicGetStyleTree(GraphicStruct* graphic) {
    return graphic ? hostdb::Rare(graphic).styleTree : nullptr;
}

// ---- blueprint styles ---------------------------------------------------------------------------
int DrawingGetBlueprintStyleName(DrawingStruct* drawing, LONG number, char* buf, int size) {
    // Numbers start at 1, so number 3 reads index 2. A number out of range empties the buffer and
    // returns 0.
    if (!drawing || !drawing->db || number < 1 ||
        static_cast<size_t>(number) > drawing->db->blueprintStyles.size()) {
        hostdb::CopyText("", buf, size);
        return 0;
    }
    hostdb::CopyText(drawing->db->blueprintStyles[static_cast<size_t>(number) - 1], buf, size);
    return 1;
}

LONG DrawingRegisterBlueprintStyleName(DrawingStruct* drawing, const char* name) {
    if (!drawing || !name || !*name) return 0;
    std::vector<std::string>& names = DbOf(drawing).blueprintStyles;
    // A name already registered, compared with case, gives its old number: "A", "B", "A" returns
    // 1, 2, 1. New names go at the end, so numbers given out earlier keep their meaning.
    const auto it = std::find(names.begin(), names.end(), name);
    if (it != names.end()) return static_cast<LONG>(it - names.begin()) + 1;
    names.emplace_back(name);
    return static_cast<LONG>(names.size());
}

// ---- geometry -----------------------------------------------------------------------------------
MatrixStruct* MatrixOrthoInvertEx(const MatrixStruct* m) {
    // Uses the general inverse, which for an orthogonal matrix equals its transpose.
    return MatrixInvert(m);
}

void VertexBackOrthoTransform(VertexStruct* v, const MatrixStruct* m) {
    if (!v) return;
    MatrixStruct* inverse = MatrixInvert(m);
    // Without an inverse the vertex is left as it was.
    if (!inverse) return;
    VertexTransform(v, inverse);
    MatrixDispose(&inverse);
}

// ---- cameras ------------------------------------------------------------------------------------
int CameraIsPerspective(const CameraStruct* camera) {
    // An angle of exactly zero stands for a parallel view.
    return camera && camera->angle != 0.0;
}

double CameraGetAngle(const CameraStruct* camera) {
    return camera ? camera->angle : 0.0;
}

void CameraSetAngle(CameraStruct* camera, double angle) {
    // Refuses NaN and infinity. A NaN differs from zero, so CameraIsPerspective would take it for
    // a perspective view.
    if (camera && std::isfinite(angle)) camera->angle = angle;
}

void CameraWorldMove(CameraStruct* camera, const VertexStruct* offset) {
    if (!camera || !offset) return;
    const double d[3] = {offset->x, offset->y, offset->z};
    // Position and target move by the same offset, so the viewing direction and distance stay the
    // same.
    for (int i = 0; i < 3; ++i) {
        camera->position[i] += d[i];
        camera->target[i] += d[i];
    }
}

void CameraGetRenderSettings(const CameraStruct* camera, CameraRenderSettings* settings) {
    // A null camera gives default settings, so the caller's record is filled either way.
    if (settings) *settings = camera ? camera->render : CameraRenderSettings{};
}

void CameraSetRenderSettings(CameraStruct* camera, const CameraRenderSettings* settings) {
    if (camera && settings) camera->render = *settings;
}

// ---- render defaults ----------------------------------------------------------------------------
LONG RenderGetDefaultRender() {
    return 1;
}

LONG RenderGetDefaultMode(LONG) {
    return 2;
}


// ---- viewports ----------------------------------------------------------------------------------
DWORD ViewportRecFlags(const ViewportStruct* viewport) {
    return viewport ? viewport->flags : 0;
}

void ViewportRecSetFlags(ViewportStruct* viewport, DWORD flags) {
    if (viewport) viewport->flags = flags;
}

int ViewportNormalize(ViewportStruct* viewport) {
    return ViewportNormalizeEx(viewport, 0);
}

} // extern "C"

void VertexSetFrom(VertexStruct* dst, const VertexStruct* src, double x, double y, double z) {
    if (!dst) return;
    // Copies the source before writing, so src and dst may be the same vertex. With src at (1, 2,
    // 3) and an offset of (10, 0, 0), the result is (11, 2, 3).
    const VertexStruct from = src ? *src : VertexStruct{};
    VertexSetFrom(dst, &from);
    VertexSet(dst, from.x + x, from.y + y, from.z + z);
}
