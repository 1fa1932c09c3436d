// Walks over every graphic of a drawing, and backwards over a graphic's children.
#include "records.h"

namespace {

GraphicStruct* LastMatching(GraphicStruct* from, DWORD mask) {
    while (from && !hostdb::WalkMatches(from, mask))
        from = from->prev;
    return from;
}

// The first graphic from `from` on whose class the drawing walk's mask takes (0: every one).
GraphicStruct* NextWalked(GraphicStruct* from, DWORD mask) {
    if (mask)
        while (from && !hostdb::WalkMatches(from, mask))
            from = from->next;
    return from;
}

} // namespace

extern "C" {

int DrawingGraphicWalk(DrawingStruct* drawing, GraphicWalkVisitor visitor, int, int flag, int code, void* data) {
    if (!drawing || !visitor) return 0;
    const DWORD mask = static_cast<DWORD>(flag);
    std::vector<GraphicStruct*> roots{drawing->modelRoot};
    for (const PrintSpaceRec& space : drawing->printSpaces)
        roots.push_back(space.root);
    roots.push_back(drawing->graphicList);
    // Then, when the code asks, every block's root and its graphics: an insert inside a block is a use
    // of the drawing too.
    if ((code & GRAPHIC_WALK_BLOCKS) && drawing->blocks)
        for (auto& [serial, entry] : drawing->blocks->entries)
            if (auto* block = dynamic_cast<BlockRec*>(entry.payload.get()); block && block->root)
                roots.push_back(block->root);
    // Depth first with an explicit stack of the next graphic to visit at each level.
    std::vector<GraphicStruct*> stack;
    for (GraphicStruct* root : roots) {
        if (!root) continue;
        stack.assign(1, root);
        while (!stack.empty()) {
            GraphicStruct* g = stack.back();
            if (!g) {
                stack.pop_back();
                if (!stack.empty()) stack.back() = NextWalked(stack.back()->next, mask);
                continue;
            }
            const int answer = visitor(g, data);
            if (answer == GRAPHIC_WALK_STOP) return 1;
            GraphicStruct* child = answer != GRAPHIC_WALK_SKIP ? NextWalked(g->first, mask) : nullptr;
            if (child) {
                stack.push_back(child);
                continue;
            }
            // Move on to the next sibling; a root has none to go on with.
            if (stack.size() == 1) break;
            stack.back() = NextWalked(g->next, mask);
        }
    }
    return 0;
}

GraphicStruct* GraphicLast(GraphicStruct* parent, HostPosition* pos, int, DWORD mask) {
    GraphicStruct* c = parent ? LastMatching(parent->last, mask) : nullptr;
    if (pos) *pos = hostdb::CursorOn(c);
    return c;
}

GraphicStruct* GraphicPrev(GraphicStruct* parent, HostPosition* pos, int, DWORD mask) {
    if (!parent || !pos || !*pos) return nullptr;
    // A cursor whose graphic was disposed of, or left the parent, has nowhere to go on from.
    GraphicStruct* cur = hostdb::CursorChild(parent, *pos);
    GraphicStruct* c = cur ? LastMatching(cur->prev, mask) : nullptr;
    *pos = hostdb::CursorOn(c);
    return c;
}

} // extern "C"
