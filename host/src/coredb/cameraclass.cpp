// The camera class "KVCamera": its properties, the render record its requests 100 and 101 exchange and
// the pyramid it draws.
#include "records.h"
#include "regengeometry.h"
#include "regenmodules.h"

#include <coredb/cameraviews.h>

#include <cmath>
#include <cstring>

namespace {

// Like the other kCameraProp numbers this is added to the class's base property id. The value kept
// under it is a VT_UI4 handle, which CameraRequest turns back into a pointer before reading the
// block.
constexpr int kCameraPropRecord = 20; // the render record, kept as a block

template <class T>
void Put(BYTE* record, size_t offset, T value) {
    // Copied bytewise because a BYTE pointer promises no alignment. Callers name T explicitly,
    // since T sets how many bytes are written: Put<WORD>(r, 270, 266) fills bytes 270 and 271,
    // while a deduced int would run on into 273.
    std::memcpy(record + offset, &value, sizeof value);
}

// The record of a camera that was never given one: zeros but for the class's defaults.
void DefaultRecord(BYTE* r) {
    // Clears the whole record first, because the caller may pass an uninitialised buffer and the
    // lines below set just a few fields.
    std::memset(r, 0, kCameraRenderRecordSize);
    Put<INT32>(r, 8, 1);
    Put<WORD>(r, 270, 266);
    Put<double>(r, 280, 0.2617993877991494);
    Put<WORD>(r, 292, 4);
    Put<WORD>(r, 294, 12);
    Put<WORD>(r, 300, 18);
    Put<WORD>(r, 2304, 6);
    Put<WORD>(r, 2306, 2);
    Put<WORD>(r, 2308, 5);
    Put<double>(r, 2312, 0.002);
    Put<double>(r, 2320, 0.97);
    Put<INT32>(r, kCameraRecordWireframeMode, 17);
    Put<INT32>(r, kCameraRecordHiddenLineMode, 8);
}

bool Visible(GraphicStruct* g) {
    AppStruct* app = GraphicGetApp(g);
    const LONG id = RegenMethodGetBaseID(app, g->regenId, 0) + kCameraPropVisible;
    // Starts from the schema's fallback, so a graphic without a stored flag keeps that value when
    // the read below leaves the variable alone.
    INT32 visible = hostdb::SchemaFallback(app, g->regenId, id) != 0.0;
    hostdb::StandardGetProperty(app, g, id, VT_BOOL, &visible);
    return visible != 0;
}

} // namespace

namespace hostdb {

std::vector<HostPropertyDef> CameraSchema() {
    // A camera without a visible flag of its own is shown.
    return {{"CameraAttached", VT_BOOL, kCameraPropAttached},
            {"CameraVisible", VT_BOOL, kCameraPropVisible, false, 1},
            {"CameraFlags", VT_UI2, kCameraPropFlags},
            {"CameraAngle", VT_R8, kCameraPropAngle},
            {"CameraEngines", VT_UI2, kCameraPropEngines},
            {"CameraModes", VT_UI2, kCameraPropModes},
            {"CameraRenderRecord", VT_UI4, kCameraPropRecord, true}};
}

// Returns -1 for a code that is not one of its two, 0 for failure and 1 for success. For both
// requests data must point to kCameraRenderRecordSize bytes.
int CameraRequest(GraphicStruct* g, int code, void* data) {
    if (code != kRegenRequestCameraRecordGet && code != kRegenRequestCameraRecordSet) return -1;
    if (!g || !data) return 0;
    AppStruct* app = GraphicGetApp(g);
    const LONG id = RegenMethodGetBaseID(app, g->regenId, 0) + kCameraPropRecord;
    if (code == kRegenRequestCameraRecordGet) {
        ULONG handle = 0;
        const void* kept = StandardGetProperty(app, g, id, VT_UI4, &handle) ? I4ToHostHandle(INT32(handle)) : nullptr;
        // A block shorter than the record counts as missing and gives the defaults, since copying
        // from it would read past its end.
        if (kept && DBAPIGetSize(kept) >= kCameraRenderRecordSize)
            std::memcpy(data, kept, kCameraRenderRecordSize);
        else
            DefaultRecord(static_cast<BYTE*>(data));
        return 1;
    }
    void* block = DBAPINewEx(kCameraRenderRecordSize);
    if (!block) return 0;
    std::memcpy(block, data, kCameraRenderRecordSize);
    const ULONG handle = ULONG(HostHandleToI4(block));
    const bool stored = StandardSetProperty(app, g->regenId, g, id, VT_UI4, &handle, 0); // keeps a copy
    // The property has its own copy by now, so the temporary block is freed whether or not storing
    // worked.
    DBAPIDisposeEx(block);
    if (stored) g->flags |= kCameraGraphicRegenPending;
    return stored ? 1 : 0;
}

// False also for graphics that are not cameras, so a false result does not mean a visible camera.
bool IsHiddenCamera(GraphicStruct* g) {
    if (g->kind != GRAPHIC_KIND_CUSTOM || !g->regenId) return false;
    const RegenClassRec* cls = FindRegenClass(GraphicGetApp(g), g->regenId);
    return cls && cls->cls.name == "KVCamera" && !Visible(g);
}

void RegenCamera(GraphicStruct* g) {
    // Cleared before the early returns, so a hidden or incomplete camera does not stay pending.
    g->flags &= ~kCameraGraphicRegenPending;
    const VertexStruct* at = GraphicVertexAt(g, 0);
    const VertexStruct* target = GraphicVertexAt(g, 1);
    const VertexStruct* upPoint = GraphicVertexAt(g, 2);
    if (!at || !target || !Visible(g)) return;
    const double d[3] = {target->x - at->x, target->y - at->y, target->z - at->z};
    const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Written as a negated comparison so that a NaN length is rejected along with zero.
    if (!(length > 0.0)) return;
    const double f[3] = {d[0] / length, d[1] / length, d[2] / length};
    double u[3] = {0.0, 1.0, 0.0};
    if (upPoint) {
        // Vertex 2 is a point, not a direction, so the position is subtracted from it.
        u[0] = upPoint->x - at->x;
        u[1] = upPoint->y - at->y;
        u[2] = upPoint->z - at->z;
    }
    // Up made perpendicular to the view, then right = forward x up.
    const double along = u[0] * f[0] + u[1] * f[1] + u[2] * f[2];
    // With f = (0, 0, -1) and u = (0, 1, 1), along is -1 and u becomes (0, 1, 0).
    for (int k = 0; k < 3; ++k)
        u[k] -= along * f[k];
    double ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (!(ul > 1e-12)) {
        // Looking along the up vector: any perpendicular will do.
        u[0] = std::fabs(f[0]) < 0.9 ? 1.0 : 0.0;
        // The x axis serves unless f lies close to it. For f = (1, 0, 0) the y axis is taken
        // instead, so the projection below cannot shrink to nothing.
        u[1] = u[0] == 0.0 ? 1.0 : 0.0;
        u[2] = 0.0;
        const double a = u[0] * f[0] + u[1] * f[1];
        for (int k = 0; k < 3; ++k)
            u[k] -= a * f[k];
        ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    }
    for (double& c : u)
        c /= ul;
    // f and u are perpendicular unit vectors here, so r has length 1 without being scaled.
    const double r[3] = {f[1] * u[2] - f[2] * u[1], f[2] * u[0] - f[0] * u[2], f[0] * u[1] - f[1] * u[0]};
    // The pyramid is a tenth of the distance to the target deep, its base as wide as it is deep.
    const double depth = length / 10.0, half = depth / 2.0;
    // For a target 100 away depth is 10 and half is 5, so the base is a 10 by 10 square centred on
    // the line of sight.
    PathPoint apex{at->x, at->y, at->z, false};
    PathPoint corner[4];
    // The corners run round the base in order. The outline below joins neighbours, so another
    // order would draw diagonals.
    const double signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    const double origin[3] = {at->x, at->y, at->z};
    for (int i = 0; i < 4; ++i) {
        double p[3];
        for (int k = 0; k < 3; ++k)
            p[k] = origin[k] + f[k] * depth + (r[k] * signs[i][0] + u[k] * signs[i][1]) * half;
        corner[i] = {p[0], p[1], p[2], true};
    }
    Path path;
    // Each side edge is a move to the apex, which is not drawn, followed by a drawn line to a
    // corner.
    for (int i = 0; i < 4; ++i) {
        path.push_back(apex);
        path.push_back(corner[i]);
    }
    // Five points close the square: i = 4 wraps to corner 0, and the first point is a move so that
    // no line joins it to the last side edge.
    for (int i = 0; i <= 4; ++i) {
        PathPoint c = corner[i % 4];
        c.drawn = i != 0;
        path.push_back(c);
    }
    AddGeneratedPath(g, path);
}

} // namespace hostdb
