// The property-style trees that tools install as the drawing's default tree.
#include "draggers/toolhelpers.h"

#include <coredb/drawingdb.h>
#include <coredb/drawings.h>
#include <coredb/properties.h>
#include <coredb/views.h>

#include <cstring>

namespace {

// The tree entry of the drawing's property trees named `name`, or null.
GraphicStruct* TreeNamed(DrawingStruct* drawing, const char* name) {
    if (!name || !*name) return nullptr;
    TableStruct* trees = DrawingGetPropertyTrees(drawing);
    const TableEntry id = trees ? TableEntryGetIDFirst(trees, nullptr, name) : 0;
    return id ? static_cast<GraphicStruct*>(TableEntryGetData(trees, id)) : nullptr;
}

} // namespace

// Looks for the style's active tree, then for one of the style's own name, and finally asks
// DrawingGetDefaultsTree. Null means that the drawing has no such style.
GraphicStruct* GetStyleTree(DrawingStruct* drawing, const char* name, BYTE kind, LONG regenMethod) {
    if (!drawing || !name || !*name) return nullptr;
    TableStruct* styles = DrawingGetPropertyStyles(drawing);
    const TableEntry style = PropertyStyleGetID(drawing, name);
    if (!styles || !style) return nullptr;
    // The style's entry holds the name of its active tree (empty: the tree of the style's own name).
    const auto* active = static_cast<const char*>(TableEntryGetData(styles, style));
    GraphicStruct* tree = active ? TreeNamed(drawing, active) : nullptr;
    if (!tree) tree = TreeNamed(drawing, name);
    if (!tree) return DrawingGetDefaultsTree(drawing, name, kind, regenMethod);
    if (regenMethod) {
        HostPosition pos{};
        for (GraphicStruct* part = GraphicFirst(tree, &pos); part; part = GraphicNext(tree, &pos)) {
            // Only the first part that has a regen id gets the method; the tree is changed in
            // place.
            if (!GraphicRecRegenID(part)) continue;
            GraphicSetRegenMethod(part, regenMethod);
            break;
        }
    }
    return tree;
}

int ApplyDefaultTree(GraphicStruct* graphic, DrawingStruct* drawing, GraphicStruct* tree) {
    if (!graphic || !drawing) return 0;
    // A null tree stands for the drawing's current default tree.
    if (!tree) tree = DrawingGetDefaultTree(drawing);
    const bool outside = GraphicGetDrawing(graphic) == nullptr;
    // A graphic outside any drawing is attached just while its style is set and detached below;
    // one already in a drawing stays there.
    if (outside) GraphicAttach(graphic, drawing);
    const int applied = GraphicSetStyleTree(graphic, tree);
    if (outside) GraphicAttach(graphic, nullptr);
    const int mode = DrawingGetSpaceMode(drawing);
    GraphicSetSpaceMode(graphic, mode);
    if (mode == 1) {
        GraphicSetMatrix(graphic, DrawingGetWorkPlaneMatrix(drawing));
        // The new matrix moves the graphic, so extents computed earlier no longer hold.
        GraphicSetExtentsDirty(graphic, 1);
    }
    return applied;
}

GraphicStruct* CreateStyledGraphic(GraphicStruct* graphic, DrawingStruct* drawing, BYTE kind, LONG regenMethod,
                                   GraphicStruct* tree) {
    // A given graphic is styled as it is, and kind is used only when a new one is made.
    if (!graphic) graphic = GraphicNewEx(nullptr, 0, kind);
    if (!graphic) return nullptr;
    // Attached before the style is applied, so ApplyDefaultTree finds it inside a drawing and
    // leaves it attached.
    if (drawing) GraphicAttach(graphic, drawing);
    if (regenMethod) GraphicSetRegenMethod(graphic, regenMethod);
    ApplyDefaultTree(graphic, drawing, tree);
    return graphic;
}

int IsDraftingGraphic(GraphicStruct* graphic) {
    if (!graphic || GraphicRecKind(graphic) != GRAPHIC_KIND_CUSTOM) return 0;
    const LONG drafting = RegenMethodFromName(AppGetCurrentApp(), "KVDrafting");
    // An id of 0 must not match, or a graphic without a regen method would pass as drafting.
    return drafting && GraphicRecRegenID(graphic) == drafting ? 1 : 0;
}
