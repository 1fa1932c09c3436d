// The undo of a graphic's edits in place: its whole state (attributes, pen and brush, name, properties,
// text, arc, insert and own matrix, vertices) kept before a change, one vertex's point and flags kept
// before it moves, and one vertex added or about to be removed. Each is swapped with the live state on
// undo and redo.
#include "mementos.h"

#include <appapi.h>

#include <utility>
#include <vector>

namespace graphicundo {

// A vertex's point and flags (what an edit changes), leaving what the list keeps of it.
void SetPoint(VertexStruct& to, const VertexStruct& from) {
    to.flags = from.flags;
    to.x = from.x;
    to.y = from.y;
    to.z = from.z;
}

// The graphic is drawn and measured anew, and so is its parent.
void MarkChanged(GraphicStruct* g) {
    g->dirty = true;
    GraphicSetExtentsDirty(g, 1);
    if (g->parent) GraphicSetExtentsDirty(g->parent, 1);
}

// A graphic's state apart from its place in the tree, its children and its identity.
struct GraphicState {
    DWORD flags = 0;
    LONG regenId = 0;
    WORD closed = 0;
    TableEntry layer = 0;
    LONG penColor = 0;
    LONG penStyle = 0;
    LONG brushStyle = 0;
    LONG brushColor = 0;
    WORD brushWinding = 1;
    double penWidth = 0.0;
    double penScale = 1.0;
    std::unique_ptr<TextData> text;
    std::unique_ptr<ArcData> arc;
    std::unique_ptr<InsertData> insert;
    std::unique_ptr<MatrixStruct> matrix;
    char* info = nullptr; // DBAPINewEx block
    LONG infoLength = 0;
    std::vector<GraphicProperty> properties;
    LONG nextAddedProperty = 0;
    std::vector<VertexStruct> vertices; // points and flags

    GraphicState() = default;
    GraphicState(const GraphicState&) = delete;
    GraphicState& operator=(const GraphicState&) = delete;
    ~GraphicState() {
        DBAPIDisposeEx(info);
        for (GraphicProperty& p : properties)
            hostdb::ClearProperty(p);
    }
};

// Exchanges the state kept with the graphic's. Vertices stay the graphic's records (their wrappers
// and IDs with them) while the count is the same; otherwise the list is made anew.
void Exchange(GraphicStruct* g, GraphicState& kept) {
    std::swap(g->flags, kept.flags);
    std::swap(g->regenId, kept.regenId);
    std::swap(g->closed, kept.closed);
    std::swap(g->layer, kept.layer);
    std::swap(g->penColor, kept.penColor);
    std::swap(g->penStyle, kept.penStyle);
    std::swap(g->brushStyle, kept.brushStyle);
    std::swap(g->brushColor, kept.brushColor);
    std::swap(g->brushWinding, kept.brushWinding);
    std::swap(g->penWidth, kept.penWidth);
    std::swap(g->penScale, kept.penScale);
    std::swap(g->text, kept.text);
    std::swap(g->arc, kept.arc);
    std::swap(g->insert, kept.insert);
    std::swap(g->matrix, kept.matrix);
    if (g->rare || kept.info || !kept.properties.empty()) {
        GraphicRare& rare = hostdb::RareOf(g);
        std::swap(rare.info, kept.info);
        std::swap(rare.infoLength, kept.infoLength);
        std::swap(rare.properties, kept.properties);
        std::swap(rare.nextAddedProperty, kept.nextAddedProperty);
    }
    std::vector<VertexStruct> live(g->vertices.begin(), g->vertices.end());
    if (live.size() == kept.vertices.size()) {
        for (size_t i = 0; i < live.size(); ++i) {
            VertexStruct& v = g->vertices[i];
            hostdb::ListedVertexChanges(&v);
            SetPoint(v, kept.vertices[i]);
        }
    } else {
        g->vertices.clear();
        for (const VertexStruct& v : kept.vertices) {
            SetPoint(g->vertices.emplace_back(), v);
        }
    }
    kept.vertices = std::move(live);
    MarkChanged(g);
}

class GraphicStateSwap final : public hostdb::CountedMemento {
public:
    explicit GraphicStateSwap(GraphicStruct* g) : m_graphic(g) {
        GraphicState& s = m_state;
        s.flags = g->flags;
        s.regenId = g->regenId;
        s.closed = g->closed;
        s.layer = g->layer;
        s.penColor = g->penColor;
        s.penStyle = g->penStyle;
        s.brushStyle = g->brushStyle;
        s.brushColor = g->brushColor;
        s.brushWinding = g->brushWinding;
        s.penWidth = g->penWidth;
        s.penScale = g->penScale;
        if (g->text) s.text = std::make_unique<TextData>(*g->text);
        if (g->arc) s.arc = std::make_unique<ArcData>(*g->arc);
        if (g->insert) s.insert = std::make_unique<InsertData>(*g->insert);
        if (g->matrix) s.matrix = std::make_unique<MatrixStruct>(*g->matrix);
        if (const GraphicRare* r = g->rare.get()) {
            if (r->info && r->infoLength > 0) {
                s.info = static_cast<char*>(hostdb::CopyBlock(r->info));
                s.infoLength = s.info ? r->infoLength : 0;
            }
            s.properties.reserve(r->properties.size());
            for (const GraphicProperty& p : r->properties) {
                s.properties.push_back(GraphicProperty{p.id, p.name, p.added, {}, nullptr});
                GraphicProperty& q = s.properties.back();
                VariantInit(&q.value);
                VariantCopy(&q.value, &p.value);
                if (p.block) { // the copy keeps a block of its own, answered by its own handle
                    q.block = hostdb::CopyBlock(p.block);
                    q.value.lVal = q.block ? HostHandleToI4(q.block) : 0;
                }
            }
            s.nextAddedProperty = r->nextAddedProperty;
        }
        const hostdb::VertexList& vertices = g->vertices;
        s.vertices.assign(vertices.begin(), vertices.end());
    }
    void Swap() override { Exchange(m_graphic, m_state); }

private:
    GraphicStruct* m_graphic;
    GraphicState m_state;
};

// One vertex of a graphic, by its place in the list: its point and flag word.
class VertexSwap final : public hostdb::CountedMemento {
public:
    VertexSwap(GraphicStruct* g, size_t index, const VertexStruct& v) : m_graphic(g), m_index(index), m_value(v) {}
    void Swap() override {
        if (m_index >= m_graphic->vertices.size()) return;
        VertexStruct& v = m_graphic->vertices[m_index];
        hostdb::ListedVertexChanges(&v);
        const VertexStruct was = v;
        SetPoint(v, m_value);
        SetPoint(m_value, was);
        MarkChanged(m_graphic);
    }

private:
    GraphicStruct* m_graphic;
    size_t m_index;
    VertexStruct m_value;
};

// One vertex of a graphic, by its place in the list, in the list or out of it: each swap takes it
// out (keeping its point and flags) or puts it back at its place.
class VertexPresenceSwap final : public hostdb::CountedMemento {
public:
    VertexPresenceSwap(GraphicStruct* g, size_t index, const VertexStruct& v, bool present)
        : m_graphic(g), m_index(index), m_value(v), m_present(present) {}
    void Swap() override {
        hostdb::VertexList& list = m_graphic->vertices;
        if (m_present) {
            if (m_index >= list.size()) return;
            SetPoint(m_value, list[m_index]);
            list.EraseAt(m_index);
        } else {
            if (m_index > list.size()) return;
            VertexStruct value;
            SetPoint(value, m_value);
            list.Insert(m_index, value);
        }
        m_present = !m_present;
        MarkChanged(m_graphic);
    }

private:
    GraphicStruct* m_graphic;
    size_t m_index;
    VertexStruct m_value;
    bool m_present;
};

} // namespace graphicundo

namespace hostdb {

bool UndoRecordGraphicState(DrawingStruct* d, GraphicStruct* g) {
    if (!d || !g || g->owned) return false;
    UndoAnnounceMemento(d, new graphicundo::GraphicStateSwap(g), g, true);
    return true;
}

bool UndoRecordVertex(DrawingStruct* d, VertexStruct* v, int kind) {
    GraphicStruct* g = v ? VertexGetOwner(v) : nullptr;
    if (!d || !g || GraphicGetDrawing(g) != d) return false;
    const size_t index = static_cast<const VertexList&>(g->vertices).IndexOf(v);
    if (index == VertexList::npos) return false;
    UndoMemento* memento = nullptr;
    if (kind == VERTEX_NOTIFY_CHANGE)
        memento = new graphicundo::VertexSwap(g, index, *v);
    else if (kind == VERTEX_NOTIFY_ADDED || kind == VERTEX_NOTIFY_REMOVING)
        memento = new graphicundo::VertexPresenceSwap(g, index, *v, kind == VERTEX_NOTIFY_ADDED);
    if (!memento) return false;
    UndoAnnounceMemento(d, memento, g, true);
    return true;
}

} // namespace hostdb
