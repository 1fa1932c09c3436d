// The graphic tree: creation, disposal, parent/child links with child classes, attachment to a
// drawing, and child walks selected by class masks.
#include "records.h"
#include "regenmodules.h"
#include "undo.h"

#include <hostcom.h>

namespace {

bool Matches(const GraphicStruct* child, DWORD mask) {
    return hostdb::WalkMatches(child, mask);
}

GraphicStruct* FirstMatching(GraphicStruct* from, DWORD mask) {
    while (from && !Matches(from, mask))
        from = from->next;
    return from;
}

bool IsAncestorOrSelf(const GraphicStruct* candidate, const GraphicStruct* g) {
    for (const GraphicStruct* p = g; p; p = p->parent)
        if (p == candidate) return true;
    return false;
}

DrawingStruct* DrawingOf(const GraphicStruct* g) {
    while (g && g->parent)
        g = g->parent;
    return g ? g->drawing : nullptr;
}

} // namespace

namespace hostdb {

DrawingStruct* DrawingOfGraphic(const GraphicStruct* g) {
    return DrawingOf(g);
}

void SetAttached(GraphicStruct* g, DrawingStruct* d) {
    if (g->drawing == d) return;
    if (g->drawing) g->drawing->attached.erase(g);
    g->drawing = d;
    if (d) d->attached.insert(g);
}

void UnlinkChild(GraphicStruct* child) {
    GraphicStruct* parent = child->parent;
    if (!parent) return;
    (child->prev ? child->prev->next : parent->first) = child->next;
    (child->next ? child->next->prev : parent->last) = child->prev;
    child->prev = child->next = nullptr;
    child->parent = nullptr;
    child->childClass = GRAPHIC_CHILD_NORMAL;
    TreeChanged();
}

bool LinkChild(GraphicStruct* parent, GraphicStruct* after, GraphicStruct* child, DWORD childClass,
               bool atEnd) {
    // A child without children can only be an ancestor of the parent by being it: the climb, which
    // costs the parent's depth, is spared for it (a reader links each graphic so, before its own).
    if (!parent || !child || child->parent || child->owned || child == parent ||
        (child->first && IsAncestorOrSelf(child, parent)))
        return false;
    if (atEnd)
        after = parent->last;
    else if (after && after->parent != parent)
        return false;
    SetAttached(child, nullptr); // from now on the parent decides the drawing
    child->parent = parent;
    child->childClass = childClass;
    child->prev = after;
    child->next = after ? after->next : parent->first;
    (child->next ? child->next->prev : parent->last) = child;
    (after ? after->next : parent->first) = child;
    TreeChanged();
    return true;
}

void DestroyGraphic(GraphicStruct* g) {
    if (!g) return;
    // Undo steps naming a graphic forget it while it still stands in its parent.
    if (g->undoRefs) UndoGraphicDisposing(g);
    UnlinkChild(g);
    // Deepest first, with the parent links as the stack, so that no depth runs the call stack out.
    GraphicStruct* node = g;
    for (;;) {
        SetAttached(node, nullptr);
        if (node->first) {
            node = node->first;
            continue;
        }
        GraphicStruct* parent = node == g ? nullptr : node->parent;
        if (node->undoRefs) UndoGraphicDisposing(node);
        UnlinkChild(node);
        if (node->rare) {
            DBAPIDisposeEx(node->rare->info);
            node->rare->info = nullptr;
            DBAPIDisposeEx(node->rare->data);
            node->rare->data = nullptr;
            DisposeTable(node->rare->eed);
        }
        ClearProperties(node);
        if (IWrapperNotifySink* wrapper = node->wrapper) {
            node->wrapper = nullptr;
            wrapper->SetObject(nullptr);
        }
        DropGraphicId(node);
        HostHandleRelease(node);
        if (node->cursorSlot) ReleaseCursorSlot(node);
        delete node;
        if (!parent) return;
        node = parent;
    }
}

} // namespace hostdb

int HostGraphicAddGenerated(GraphicStruct* parent, GraphicStruct* child) {
    bool ok = hostdb::LinkChild(parent, nullptr, child, GRAPHIC_CHILD_GENERATED, true);
    hostdb::SetResult(ok);
    return ok ? 1 : 0;
}

extern "C" {

int GraphicAddDataHolder(GraphicStruct* parent, GraphicStruct* holder) {
    bool ok = hostdb::LinkChild(parent, nullptr, holder, GRAPHIC_CHILD_DATA, true);
    hostdb::SetResult(ok);
    return ok ? 1 : 0;
}

GraphicStruct* GraphicNewEx(DrawingStruct* drawing, int, int kind, int, int) {
    auto* g = new GraphicStruct;
    g->kind = static_cast<BYTE>(kind);
    if (g->kind == GRAPHIC_KIND_EED) hostdb::RareOf(g).eed = hostdb::NewTable(TableKind::Eed, nullptr, drawing);
    if (g->kind == GRAPHIC_KIND_TEXT) hostdb::TextOf(g);
    if (g->kind == GRAPHIC_KIND_VIEWPORT) {
        auto& viewport = hostdb::RareOf(g).viewportGraphic;
        viewport = std::make_unique<ViewportGraphicData>();
        viewport->viewport.owned = true;
    }
    if (drawing) hostdb::SetAttached(g, drawing);
    hostdb::SetResult(true);
    return g;
}

void GraphicDispose(GraphicStruct** graphic) {
    if (!graphic || !*graphic) return;
    if ((*graphic)->owned) { // a space or block root belongs to its drawing or table
        hostdb::SetResult(false);
        return;
    }
    hostdb::DestroyGraphic(*graphic);
    *graphic = nullptr;
    hostdb::SetResult(true);
}

GraphicStruct* GraphicAdd(GraphicStruct* parent, GraphicStruct* child) {
    // A cosmetic child that a regen module's graphic takes is one of its generated (drawn) children.
    const bool drawn = parent && child && (child->flags & GRAPHIC_FLAG_COSMETIC) && hostdb::ModuleOpsOf(parent);
    bool ok = hostdb::LinkChild(parent, nullptr, child, drawn ? GRAPHIC_CHILD_GENERATED : GRAPHIC_CHILD_NORMAL, true);
    hostdb::SetResult(ok);
    return ok ? child : nullptr;
}

int GraphicInsert(GraphicStruct* parent, GraphicStruct* after, GraphicStruct* child) {
    bool ok = hostdb::LinkChild(parent, after, child, GRAPHIC_CHILD_NORMAL, false);
    hostdb::SetResult(ok);
    return ok ? 1 : 0;
}

int GraphicDelete(GraphicStruct* parent, GraphicStruct* child) {
    if (!parent || !child || child->parent != parent) {
        hostdb::SetResult(false);
        return 0;
    }
    DrawingStruct* d = DrawingOf(parent);
    hostdb::UnlinkChild(child);
    hostdb::SetAttached(child, d); // out of the tree, still a graphic of the drawing
    hostdb::SetResult(true);
    return 1;
}

void GraphicAttach(GraphicStruct* graphic, DrawingStruct* drawing) {
    if (graphic && !graphic->owned) hostdb::SetAttached(graphic, drawing);
}

LONG GraphicCount(GraphicStruct* graphic, int, DWORD mask) {
    if (!graphic) return 0;
    LONG n = 0;
    for (GraphicStruct* c = graphic->first; c; c = c->next)
        if (Matches(c, mask)) ++n;
    return n;
}

GraphicStruct* GraphicFirst(GraphicStruct* parent, HostPosition* pos, int, DWORD mask) {
    if (!parent) return nullptr;
    GraphicStruct* c = FirstMatching(parent->first, mask);
    if (pos) *pos = hostdb::CursorOn(c);
    return c;
}

GraphicStruct* GraphicNext(GraphicStruct* parent, HostPosition* pos, int, DWORD mask) {
    if (!parent || !pos || !*pos) return nullptr;
    // A cursor whose graphic was disposed of, or left the parent, has nowhere to go on from.
    GraphicStruct* cur = hostdb::CursorChild(parent, *pos);
    GraphicStruct* c = cur ? FirstMatching(cur->next, mask) : nullptr;
    *pos = hostdb::CursorOn(c);
    return c;
}

DrawingStruct* GraphicGetDrawing(GraphicStruct* graphic) {
    return DrawingOf(graphic);
}

AppStruct* GraphicGetApp(GraphicStruct* graphic) {
    if (!graphic) return nullptr;
    DrawingStruct* d = DrawingOf(graphic);
    return d ? d->app : AppGetCurrentApp();
}

int GraphicGetIsGroup(GraphicStruct* graphic) {
    return graphic && graphic->kind == GRAPHIC_KIND_GROUP;
}

GraphicStruct* GraphicRecParent(const GraphicStruct* graphic) {
    return graphic ? graphic->parent : nullptr;
}

} // extern "C"
