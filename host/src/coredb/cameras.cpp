// Cameras: a position, a target point and an up vector, and the view matrix they make. The view
// frame has x to the right, y up and z from the target towards the viewer.
#include "records.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Vec = std::array<double, 3>;

Vec Sub(const double* a, const double* b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double Dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
Vec Cross(const Vec& a, const Vec& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double Length(const Vec& a) {
    return std::sqrt(Dot(a, a));
}
Vec Scale(const Vec& a, double s) {
    return {a[0] * s, a[1] * s, a[2] * s};
}

// The part of `up` perpendicular to the unit vector `back`, made a unit vector; false when up is
// (nearly) parallel to back.
bool Perpendicular(Vec up, const Vec& back, Vec& out) {
    const double len = Length(up);
    if (!(len > 0.0)) return false;
    up = Scale(up, 1.0 / len);
    Vec p = Sub(up.data(), Scale(back, Dot(up, back)).data());
    const double plen = Length(p);
    if (plen <= 1e-12) return false;
    out = Scale(p, 1.0 / plen);
    return true;
}

void Store(double* dst, const Vec& v) {
    dst[0] = v[0];
    dst[1] = v[1];
    dst[2] = v[2];
}

} // namespace

extern "C" {

CameraStruct* CameraFromMatrix(const MatrixStruct* matrix) {
    auto* cam = new CameraStruct;
    if (!matrix) return cam;
    MatrixStruct* inv = MatrixInvert(matrix);
    if (!inv) {
        delete cam;
        hostdb::SetResult(false);
        return nullptr;
    }
    double pos[3] = {0.0, 0.0, 0.0};
    hostgeom::TransformPoint(inv, pos[0], pos[1], pos[2]);
    MatrixDispose(&inv);
    // Columns 0..2 of a view matrix are the view axes in world coordinates.
    const double* m = matrix->m;
    Vec back{m[2], m[6], m[10]};
    Vec up{m[1], m[5], m[9]};
    const double blen = Length(back);
    back = Scale(back, 1.0 / blen); // blen > 0: the matrix is regular
    Vec unitUp;
    if (!Perpendicular(up, back, unitUp) &&
        !Perpendicular(Cross(back, Vec{m[0], m[4], m[8]}), back, unitUp)) {
        delete cam;
        hostdb::SetResult(false);
        return nullptr;
    }
    Store(cam->position, Vec{pos[0], pos[1], pos[2]});
    Store(cam->target, Sub(pos, back.data()));
    Store(cam->up, unitUp);
    hostdb::SetResult(true);
    return cam;
}

CameraStruct* CameraNewEx(void*, int) {
    return CameraFromMatrix(nullptr);
}

CameraStruct* CameraCopyEx(const CameraStruct* camera) {
    return camera ? new CameraStruct(*camera) : nullptr;
}

void CameraDispose(CameraStruct** camera) {
    if (!camera) return;
    delete *camera;
    *camera = nullptr;
}

VertexStruct* CameraGetYVector(const CameraStruct* c) {
    return c ? VertexNewEx(c->up[0], c->up[1], c->up[2]) : nullptr;
}

double CameraGetPositionX(const CameraStruct* c) {
    return c ? c->position[0] : 0.0;
}
double CameraGetPositionY(const CameraStruct* c) {
    return c ? c->position[1] : 0.0;
}
double CameraGetPositionZ(const CameraStruct* c) {
    return c ? c->position[2] : 0.0;
}
double CameraGetPointX(const CameraStruct* c) {
    return c ? c->target[0] : 0.0;
}
double CameraGetPointY(const CameraStruct* c) {
    return c ? c->target[1] : 0.0;
}
double CameraGetPointZ(const CameraStruct* c) {
    return c ? c->target[2] : 0.0;
}

int CameraSetParameters(CameraStruct* c, const VertexStruct* position, const VertexStruct* target,
                        const VertexStruct* up) {
    if (!c || !position || !target) return 0;
    const double pos[3] = {position->x, position->y, position->z};
    const double tgt[3] = {target->x, target->y, target->z};
    Vec back = Sub(pos, tgt);
    const double len = Length(back);
    if (len <= 1e-12 * std::max(1.0, Length(Vec{pos[0], pos[1], pos[2]}))) return 0;
    back = Scale(back, 1.0 / len);
    Vec unitUp;
    if (up) {
        if (!Perpendicular(Vec{up->x, up->y, up->z}, back, unitUp)) return 0;
    } else if (!Perpendicular(Vec{0, 1, 0}, back, unitUp) && !Perpendicular(Vec{0, 0, 1}, back, unitUp)) {
        return 0;
    }
    Store(c->position, Vec{pos[0], pos[1], pos[2]});
    Store(c->target, Vec{tgt[0], tgt[1], tgt[2]});
    Store(c->up, unitUp);
    return 1;
}

MatrixStruct* CameraGetMatrix(const CameraStruct* c) {
    if (!c) return nullptr;
    const Vec back = [&] {
        Vec b = Sub(c->position, c->target);
        const double len = Length(b);
        return len > 0.0 ? Scale(b, 1.0 / len) : Vec{0, 0, 1};
    }();
    const Vec up{c->up[0], c->up[1], c->up[2]};
    const Vec right = Cross(up, back);
    const Vec pos{c->position[0], c->position[1], c->position[2]};
    auto* m = new MatrixStruct;
    for (int i = 0; i < 3; ++i) {
        m->m[4 * i + 0] = right[i];
        m->m[4 * i + 1] = up[i];
        m->m[4 * i + 2] = back[i];
        m->m[4 * i + 3] = 0.0;
    }
    m->m[12] = -Dot(pos, right);
    m->m[13] = -Dot(pos, up);
    m->m[14] = -Dot(pos, back);
    m->m[15] = 1.0;
    return m;
}

} // extern "C"
