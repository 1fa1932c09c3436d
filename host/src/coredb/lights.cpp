// The light class "KVLight": its properties, the light record it answers and the marker it draws.
#include "records.h"
#include "regengeometry.h"
#include "regenmodules.h"

#include <cmath>
#include <cstddef>
#include <string>

static_assert(offsetof(RegenLightRecord, position) == 16 && offsetof(RegenLightRecord, colour) == 64 &&
              offsetof(RegenLightRecord, type) == 68 && offsetof(RegenLightRecord, params) == 72);

namespace {

// The world coordinates of vertex i (0 when the graphic has none there).
void WorldVertex(GraphicStruct* g, LONG i, double out[3]) {
    out[0] = out[1] = out[2] = 0.0;
    const VertexStruct* v = GraphicVertexAt(g, i);
    if (!v) return;
    VertexStruct* world = VertexNewFromEx(v);
    VertexTransform(world, GraphicGetMatrix(g));
    out[0] = world->x;
    out[1] = world->y;
    out[2] = world->z;
    VertexDispose(&world);
}

} // namespace

namespace hostdb {

std::vector<HostPropertyDef> LightSchema() {
    // A property a light lacks reads as the light record's default.
    const RegenLightRecord r;
    std::vector<HostPropertyDef> out = {
        {"LightOn", VT_BOOL, kLightPropOn, false, double(r.on)},
        {"LightVisible", VT_BOOL, kLightPropVisible, false, double(r.visible)},
        {"LightColor", VT_UI4, kLightPropColor, false, double(r.colour)},
        {"LightType", VT_UI2, kLightPropType, false, double(r.type)}};
    for (int i = 0; i < 9; ++i)
        out.push_back({"LightP" + std::to_string(i + 1), VT_R8, kLightPropParams + i, false, r.params[i]});
    return out;
}

int LightRequest(GraphicStruct* g, int code, void* data) {
    if (code != kRegenRequestLightRecord) return -1;
    if (!g || !data) return 0;
    AppStruct* app = GraphicGetApp(g);
    const LONG base = RegenMethodGetBaseID(app, g->regenId, 0);
    RegenLightRecord r;
    // A property the graphic lacks leaves the field as the record's default.
    StandardGetProperty(app, g, base + kLightPropOn, VT_BOOL, &r.on);
    StandardGetProperty(app, g, base + kLightPropVisible, VT_BOOL, &r.visible);
    StandardGetProperty(app, g, base + kLightPropColor, VT_UI4, &r.colour);
    StandardGetProperty(app, g, base + kLightPropType, VT_UI2, &r.type);
    for (int i = 0; i < 9; ++i)
        StandardGetProperty(app, g, base + kLightPropParams + i, VT_R8, &r.params[i]);
    double target[3];
    WorldVertex(g, 0, r.position);
    WorldVertex(g, 1, target);
    if (GraphicVertexCount(g) > 1)
        for (int k = 0; k < 3; ++k)
            r.direction[k] = target[k] - r.position[k];
    *static_cast<RegenLightRecord*>(data) = r;
    return 1;
}

void RegenLight(GraphicStruct* g) {
    const VertexStruct* at = GraphicVertexAt(g, 0);
    if (!at) return;
    const VertexStruct* towards = GraphicVertexAt(g, 1);
    double length = 0.0;
    if (towards)
        length = std::sqrt((towards->x - at->x) * (towards->x - at->x) + (towards->y - at->y) * (towards->y - at->y) +
                           (towards->z - at->z) * (towards->z - at->z));
    // The cross spans a tenth of the direction's length (one unit for a light without direction).
    const double h = length > 0.0 ? length / 20.0 : 0.5;
    Path path;
    for (int axis = 0; axis < 3; ++axis) {
        const double dx = axis == 0 ? h : 0.0, dy = axis == 1 ? h : 0.0, dz = axis == 2 ? h : 0.0;
        path.push_back({at->x - dx, at->y - dy, at->z - dz, false});
        path.push_back({at->x + dx, at->y + dy, at->z + dz, true});
    }
    if (length > 0.0) {
        path.push_back({at->x, at->y, at->z, false});
        path.push_back({towards->x, towards->y, towards->z, true});
    }
    AddGeneratedPath(g, path);
}

} // namespace hostdb
