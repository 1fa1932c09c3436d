// Steps that the model classes share when they create their host graphics.
#pragma once

#include "geometry/matrix.h"
#include "geometry/vertex.h"
#include "model/hgraphic.h"

#include <coredb.h>

namespace creategr {

// The space-mode rule: under a model-space parent (space mode 1) the transform becomes the graphic's
// own matrix; elsewhere the graphic is moved by it.
void ApplyTransform(GraphicStruct* graphic, GraphicStruct* parent, const CHMatrix& transform);

// The id of the registered class `name`, looked up before anything is added to a parent. Throws
// CExceptionKvw(FILTER_ERR_API) when the host does not know the class: a graphic without its class
// would be a plain graphic that draws nothing of what was meant.
LONG RegenId(AppStruct* app, const char* name);

// The graphic when it was added to a parent, else null: a graphic left without parent goes with its
// holder and must not be handed out.
inline GraphicStruct* Added(GraphicStruct* graphic) {
    return graphic && GraphicRecParent(graphic) ? graphic : nullptr;
}

// Sets (on) or clears the bits of a graphic's flag word.
void SetFlags(GraphicStruct* graphic, DWORD bits, bool on);

// Sets property `propId` of a graphic of class `id` from the value at `value` of VARIANT type `type`.
inline void SetProperty(AppStruct* app, LONG id, GraphicStruct* graphic, LONG propId, VARTYPE type,
                        const void* value, int flag = 0) {
    RegenMethodSetProperty(app, id, graphic, propId, type, value, flag);
}

// Adds vertices through one host vertex holder.
class CVertexAdder {
public:
    explicit CVertexAdder(GraphicStruct* graphic) : m_graphic(graphic), m_vertex(0.0, 0.0, 0.0) {}

    // Adds (x, y, z) with the given flag word.
    void Add(double x, double y, double z, WORD flags = VERTEX_FLAG_DRAWN);
    // Adds a point with its drawn bit (clear for a pen-up point) and, when `second` is set, its second
    // flag as VERTEX_FLAG_SECOND.
    void Add(const CVertex& point, bool second = true);
    VertexStruct* GetHandle() const { return m_vertex.GetHandle(); }

private:
    GraphicStruct* m_graphic;
    CHVertex m_vertex;
};

} // namespace creategr
