// The recording constraint manager: every call is kept as a line for the tests to read; vertex ids
// are handed out per drawing and kept per graphic.
#include <appapi.h>
#include <coredb/constructsupport.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace constraints {

// Keeps one process-wide State that the kvm calls write to and the Host functions at the end set,
// drain or clear. Explode, constrain and request calls append a text line once their argument
// checks pass, and HostTakeConstraintCalls moves those lines out. No constraint is solved:
// kvmAddConstrain answers only whether a request is open on the drawing, a depth that kvmRequest
// raises and lowers. Vertex ids must be handed out by GraphicAddVertexIDs before the lookups can
// find them.
struct State {
    DWORD mask = 0;
    std::vector<std::string> calls;
    // The last id given out in each drawing. A new entry starts at 0, so the first id is 1 and 0
    // stays free to mean "no id".
    std::map<DrawingStruct*, LONG> nextId;
    std::map<DrawingStruct*, int> depth;
    // (graphic handle, vertex index) -> id.
    std::map<std::pair<INT32, LONG>, LONG> ids;
};

State& Manager() {
    static State state;
    return state;
}

void Record(std::string line) {
    Manager().calls.push_back(std::move(line));
}

std::string Id(LONG id) {
    return std::to_string(id);
}

} // namespace constraints

extern "C" {

int kvmExplodeAndAddConstraints(DrawingStruct* drawing, int value, ViewportStruct* viewport) {
    if (!drawing) return 0;
    constraints::Record("Explode " + std::to_string(value) + (viewport ? " viewport" : " no viewport"));
    return 1;
}

int kvmExplodeAndAddConstraintsEx(DrawingStruct* drawing, GraphicStruct** graphics, int count,
                                  ViewportStruct* viewport, GraphicStruct* first, int flag) {
    // A null array is accepted only together with a count of 0.
    if (!drawing || count < 0 || (count && !graphics)) return 0;
    std::string line = "ExplodeEx " + std::to_string(count);
    for (int i = 0; i < count; ++i)
        line += ' ' + constraints::Id(GraphicGetID(graphics[i]));
    line += " first " + constraints::Id(GraphicGetID(first)) + " flag " + std::to_string(flag);
    line += viewport ? " viewport" : " no viewport";
    constraints::Record(line);
    return 1;
}

DWORD kvmGetAutoconstrainMask(DrawingStruct*) {
    return constraints::Manager().mask;
}

int kvmGraphicIsSuitableForDCM(GraphicStruct* graphic) {
    if (!graphic) return 0;
    const BYTE kind = GraphicRecKind(graphic);
    if (kind == GRAPHIC_KIND_ARC) return 1;
    // A custom graphic counts as plain only when its regen id is 0.
    const bool plain =
        kind == GRAPHIC_KIND_PLAIN || (kind == GRAPHIC_KIND_CUSTOM && !GraphicRecRegenID(graphic));
    return plain && GraphicVertexCount(graphic) >= 2 && GraphicCount(graphic) == 0 ? 1 : 0;
}

LONG GraphicAddVertexIDs(GraphicStruct* graphic) {
    if (!graphic) return 0;
    constraints::State& s = constraints::Manager();
    const INT32 handle = HostHandleToI4(graphic);
    DrawingStruct* drawing = GraphicGetDrawing(graphic);
    const LONG n = GraphicVertexCount(graphic);
    for (LONG i = 0; i < n; ++i) {
        // operator[] makes a 0 entry for a new pair, so 0 marks a vertex without an id. Ids given
        // earlier are kept: with a last id of 4, two new vertices get 5 and 6.
        LONG& id = s.ids[{handle, i}];
        if (!id) id = ++s.nextId[drawing];
    }
    return n;
}

LONG GraphicGetVertexID(GraphicStruct* graphic, LONG index) {
    if (!graphic) return 0;
    const auto it = constraints::Manager().ids.find({HostHandleToI4(graphic), index});
    return it == constraints::Manager().ids.end() ? 0 : it->second;
}

// Stops at the first equal pair. Without a match the outputs stay untouched, and a matching vertex
// that was never numbered gives id 0.
int kvGetCoincidentPoints(GraphicStruct* a, GraphicStruct* b, LONG* idA, LONG* idB) {
    if (!a || !b) return 0;
    const LONG na = GraphicVertexCount(a), nb = GraphicVertexCount(b);
    for (LONG i = 0; i < na; ++i)
        for (LONG j = 0; j < nb; ++j)
            if (VertexEqual(GraphicVertexAt(a, i), GraphicVertexAt(b, j))) {
                if (idA) *idA = GraphicGetVertexID(a, i);
                if (idB) *idB = GraphicGetVertexID(b, j);
                return 1;
            }
    return 0;
}

int kvmAddConstrain(DrawingStruct* drawing, LONG id1, LONG id2, LONG id3, LONG id4, int code,
                    const VARIANT* parameter, int value1, int value2) {
    if (!drawing) return 0;
    std::string param = "none";
    // VT_ERROR is how COM passes an omitted optional argument.
    if (parameter) param = parameter->vt == VT_ERROR ? "optional" : "vt " + std::to_string(parameter->vt);
    constraints::Record("AddConstrain code " + std::to_string(code) + " ids " + constraints::Id(id1) + ' ' +
                        constraints::Id(id2) + ' ' + constraints::Id(id3) + ' ' + constraints::Id(id4) +
                        " param " + param + ' ' + std::to_string(value1) + ' ' + std::to_string(value2));
    // The call is recorded even when it is refused for want of an open request.
    return constraints::Manager().depth[drawing] > 0 ? 1 : 0;
}

int kvmRequest(DrawingStruct* drawing, int open) {
    if (!drawing) return 0;
    int& depth = constraints::Manager().depth[drawing];
    if (open)
        ++depth;
    else if (depth > 0)
        --depth;
    constraints::Record("Request " + std::to_string(open ? 1 : 0));
    return depth;
}

} // extern "C"

void HostSetAutoconstrainMask(DWORD mask) {
    constraints::Manager().mask = mask;
}

std::vector<std::string> HostTakeConstraintCalls() {
    std::vector<std::string> taken;
    taken.swap(constraints::Manager().calls);
    return taken;
}

void HostResetConstraints() {
    // Ids and counters go too, so numbering starts again at 1.
    constraints::Manager() = constraints::State{};
}
