// One change that a member makes to a drawing: a notify record of the drawing open for the scope, so
// that the host takes the change as one undo step and marks the drawing modified, and the
// announcement of what is about to change in place.
#pragma once

#include <appapi.h>
#include <coredb.h>
#include <coredb/drawings.h>

namespace gxauto {

// A notify record of the drawing for the scope (none without a drawing).
class DrawingEdit {
public:
    explicit DrawingEdit(DrawingStruct* drawing) : m_drawing(drawing) {
        if (m_drawing) kvNotifyEngineStartNotifyRecord(m_drawing, nullptr, 0);
    }
    ~DrawingEdit() {
        if (m_drawing) kvNotifyEngineEndNotifyRecord(m_drawing);
    }
    DrawingEdit(const DrawingEdit&) = delete;
    DrawingEdit& operator=(const DrawingEdit&) = delete;

    DrawingStruct* Drawing() const { return m_drawing; }

private:
    DrawingStruct* m_drawing;
};

// The drawing that owns a table, or null for a table of the application.
inline DrawingStruct* TableDrawing(TableStruct* table) {
    void* owner = table ? TableGetOwner(table) : nullptr;
    AppStruct* app = AppGetCurrentApp();
    HostPosition cursor = 0;
    for (DrawingStruct* d = owner && app ? AppDrawingFirst(app, &cursor) : nullptr; d; d = AppDrawingNext(app, &cursor))
        if (d == owner) return d;
    return nullptr;
}

// A graphic about to change in place (its attributes, name, properties, text or geometry): its state
// is kept for undo.
class GraphicEdit : public DrawingEdit {
public:
    explicit GraphicEdit(GraphicStruct* graphic) : DrawingEdit(graphic ? GraphicGetDrawing(graphic) : nullptr) {
        if (Drawing()) kvNotifyEngineAddGraphicChangeNotify(Drawing(), graphic, nullptr, nullptr, 1);
    }
};

// A change of the vertices of a graphic; Announce tells each vertex about to move or change its flags
// (VERTEX_NOTIFY_CHANGE), just added or about to be taken out, so that undo takes it back.
class VertexEdit : public DrawingEdit {
public:
    explicit VertexEdit(GraphicStruct* owner) : DrawingEdit(owner ? GraphicGetDrawing(owner) : nullptr) {}
    void Announce(VertexStruct* vertex, int kind) const {
        if (Drawing() && vertex) kvNotifyEngineAddVertexNotify(Drawing(), vertex, kind);
    }
};

} // namespace gxauto
