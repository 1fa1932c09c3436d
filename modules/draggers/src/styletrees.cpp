// The property-style trees that tools install as the drawing's default tree.
#include "draggers/toolhelpers.h"

#include <coredb/drawingdb.h>
#include <coredb/drawings.h>
#include <coredb/properties.h>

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
            if (!GraphicRecRegenID(part)) continue;
            GraphicSetRegenMethod(part, regenMethod);
            break;
        }
    }
    return tree;
}
