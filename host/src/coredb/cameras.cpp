// Cameras: a position, a target point and an up vector, and the view matrix they make. The view
// frame has x to the right, y up and z from the target towards the viewer.
#include "records.h"
#include "coredb/cameras.h"
#include "geometry_records.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

using Vec = std::array<double, 3>;

// Takes raw pointers so that the arrays in CameraStruct and the data of a Vec can be mixed. A
// temporary's data() is fine as an argument, as it lives until the full expression ends.
Vec Sub(const double* a, const double* b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
double Dot(const Vec& a, const Vec& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
// The order of the arguments sets the sign. Up (0, 1, 0) crossed with back (0, 0, 1) gives right
// (1, 0, 0); swapped, it would point left.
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
    // Rejects a zero vector and also one whose length is NaN.
    if (!(len > 0.0)) return false;
    // Scaling up to length 1 first makes the limit below a limit on the sine of the angle to back,
    // whatever the length of up.
    up = Scale(up, 1.0 / len);
    // For up (0, 3, 4) and back (0, 0, 1) the unit vector is (0, 0.6, 0.8), the remainder (0, 0.6,
    // 0) and the result (0, 1, 0). On failure out is not written, so callers can try another
    // vector.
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

// Without a matrix the result is a default camera. A matrix that cannot be inverted, or that
// yields no usable up vector, gives null and a false result. The caller owns the camera.
CameraStruct* CameraFromMatrix(const MatrixStruct* matrix) {
    auto* cam = new CameraStruct;
    if (!matrix) return cam;
    MatrixStruct* inv = MatrixInvert(matrix);
    if (!inv) {
        delete cam;
        hostdb::SetResult(false);
        return nullptr;
    }
    // The camera sits at the origin of the view frame, so sending the origin through the inverse
    // matrix gives its position in the world.
    double pos[3] = {0.0, 0.0, 0.0};
    hostgeom::TransformPoint(inv, pos[0], pos[1], pos[2]);
    MatrixDispose(&inv);
    // Columns 0..2 of a view matrix are the view axes in world coordinates.
    const double* m = matrix->m;
    Vec back{m[2], m[6], m[10]};
    Vec up{m[1], m[5], m[9]};
    const double blen = Length(back);
    // The axes are scaled to length 1, so a zoom held in the matrix is not carried into the
    // camera.
    back = Scale(back, 1.0 / blen); // blen > 0: the matrix is regular
    Vec unitUp;
    if (!Perpendicular(up, back, unitUp) &&
        !Perpendicular(Cross(back, Vec{m[0], m[4], m[8]}), back, unitUp)) {
        // Reached when the y column is parallel to back and back crossed with the x column gives
        // nothing either. For back (0, 0, 1) and x (1, 0, 0) that cross product would have been
        // (0, 1, 0).
        delete cam;
        hostdb::SetResult(false);
        return nullptr;
    }
    Store(cam->position, Vec{pos[0], pos[1], pos[2]});
    // A view matrix holds no distance to the target, so the target is put one unit ahead: position
    // (0, 0, 10) with back (0, 0, 1) gives (0, 0, 9).
    Store(cam->target, Sub(pos, back.data()));
    Store(cam->up, unitUp);
    hostdb::SetResult(true);
    return cam;
}

// Both arguments are ignored; the result is the default camera that CameraFromMatrix makes for a
// null matrix.
CameraStruct* CameraNewEx(void*, int) {
    return CameraFromMatrix(nullptr);
}

CameraStruct* CameraCopyEx(const CameraStruct* camera) {
    return camera ? new CameraStruct(*camera) : nullptr;
}

// Takes the address of the caller's pointer and clears it, so a second call deletes null, which
// does nothing.
void CameraDispose(CameraStruct** camera) {
    if (!camera) return;
    delete *camera;
    *camera = nullptr;
}

// Returns a new vertex that the caller has to dispose of, as do CameraGetXVector and
// CameraGetZVector.
VertexStruct* CameraGetYVector(const CameraStruct* c) {
    return c ? VertexNewEx(c->up[0], c->up[1], c->up[2]) : nullptr;
}

// The coordinate getters answer 0.0 for a null camera, which a caller cannot tell from a real
// zero.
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

// Returns 1 when the camera was set and 0 when it was refused. The checks all come before the
// first Store, so a refused call leaves the old camera whole.
int CameraSetParameters(CameraStruct* c, const VertexStruct* position, const VertexStruct* target,
                        const VertexStruct* up) {
    if (!c || !position || !target) return 0;
    const double pos[3] = {position->x, position->y, position->z};
    const double tgt[3] = {target->x, target->y, target->z};
    // A camera of coordinates that are not finite could not be shown: refused.
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(pos[i]) || !std::isfinite(tgt[i])) return 0;
    Vec back = Sub(pos, tgt);
    const double len = Length(back);
    // The limit grows with the distance from the origin, because rounding does too: for a position
    // 1e6 away, a target within 1e-6 counts as the same point.
    if (len <= 1e-12 * std::max(1.0, Length(Vec{pos[0], pos[1], pos[2]}))) return 0;
    back = Scale(back, 1.0 / len);
    Vec unitUp;
    if (up) {
        // An up vector that was passed in but is parallel to the view is refused, not replaced.
        // Without one, y is tried first and then z, which is needed when looking along y.
        if (!Perpendicular(Vec{up->x, up->y, up->z}, back, unitUp)) return 0;
    } else if (!Perpendicular(Vec{0, 1, 0}, back, unitUp) && !Perpendicular(Vec{0, 0, 1}, back, unitUp)) {
        return 0;
    }
    Store(c->position, Vec{pos[0], pos[1], pos[2]});
    // The target is kept as given, not moved to unit distance, so the focus distance survives.
    Store(c->target, Vec{tgt[0], tgt[1], tgt[2]});
    Store(c->up, unitUp);
    return 1;
}

// The caller owns the matrix. The camera's up must already be a unit vector perpendicular to the
// view, as the setters here leave it, because it is used unchanged as an axis.
MatrixStruct* CameraGetMatrix(const CameraStruct* c) {
    if (!c) return nullptr;
    // When position and target coincide the view falls back to looking down the negative z axis,
    // the same choice as in Forward.
    const Vec back = [&] {
        Vec b = Sub(c->position, c->target);
        const double len = Length(b);
        return len > 0.0 ? Scale(b, 1.0 / len) : Vec{0, 0, 1};
    }();
    const Vec up{c->up[0], c->up[1], c->up[2]};
    const Vec right = Cross(up, back);
    const Vec pos{c->position[0], c->position[1], c->position[2]};
    auto* m = new MatrixStruct;
    // Points are multiplied as rows, so each view axis fills a column; CameraFromMatrix reads them
    // back from the same places.
    for (int i = 0; i < 3; ++i) {
        m->m[4 * i + 0] = right[i];
        m->m[4 * i + 1] = up[i];
        m->m[4 * i + 2] = back[i];
        m->m[4 * i + 3] = 0.0;
    }
    // The translation is the negated position measured along the axes. With position (0, 0, 10)
    // and back (0, 0, 1), m[14] is -10, so the world origin lies 10 in front of the viewer.
    m->m[12] = -Dot(pos, right);
    m->m[13] = -Dot(pos, up);
    m->m[14] = -Dot(pos, back);
    m->m[15] = 1.0;
    return m;
}

// ---- frames and moves ---------------------------------------------------------------------------

namespace {

Vec Forward(const CameraStruct* c) {
    Vec f = Sub(c->target, c->position);
    const double len = Length(f);
    return len > 0.0 ? Scale(f, 1.0 / len) : Vec{0, 0, -1};
}

// Forward crossed with up equals up crossed with back, so this is the x axis that CameraGetMatrix
// uses.
Vec Right(const CameraStruct* c) {
    return Cross(Forward(c), Vec{c->up[0], c->up[1], c->up[2]});
}

VertexStruct* NewVertex(const Vec& v) {
    return VertexNewEx(v[0], v[1], v[2]);
}

// Position and target shift together, so direction and distance stay the same. The up vector is a
// direction and needs no change.
void Move(CameraStruct* c, const Vec& unit, double distance) {
    if (!c || !std::isfinite(distance)) return;
    for (int i = 0; i < 3; ++i) {
        c->position[i] += unit[i] * distance;
        c->target[i] += unit[i] * distance;
    }
}

// Turns the camera about the line through its position along `axis`.
void TurnAboutPosition(CameraStruct* c, const Vec& axis, double angle) {
    if (!c || !std::isfinite(angle)) return;
    // MatrixRotateAxis takes its axis as two points. The first is the position itself, which
    // therefore stays put while target and up swing round it.
    VertexStruct* centre = VertexNewEx(c->position[0], c->position[1], c->position[2]);
    VertexStruct* second = VertexNewEx(c->position[0] + axis[0], c->position[1] + axis[1], c->position[2] + axis[2]);
    MatrixStruct* rotation = MatrixRotateAxis(centre, second, angle);
    CameraRotate(c, rotation);
    MatrixDispose(&rotation);
    VertexDispose(&centre);
    VertexDispose(&second);
}

} // namespace

VertexStruct* CameraGetXVector(const CameraStruct* c) {
    return c ? NewVertex(Right(c)) : nullptr;
}

// Points towards the target, opposite to the z axis of the view frame: from (0, 0, 10) towards the
// origin it is (0, 0, -1), while the matrix holds (0, 0, 1).
VertexStruct* CameraGetZVector(const CameraStruct* c) {
    return c ? NewVertex(Forward(c)) : nullptr;
}

// The direction getters are not normalised; together they give the full vector from position to
// target.
double CameraGetDirectionX(const CameraStruct* c) {
    return c ? c->target[0] - c->position[0] : 0.0;
}
double CameraGetDirectionY(const CameraStruct* c) {
    return c ? c->target[1] - c->position[1] : 0.0;
}
double CameraGetDirectionZ(const CameraStruct* c) {
    return c ? c->target[2] - c->position[2] : 0.0;
}

// An angle of 0 means a parallel view. Switching off parks the angle in parallelAngle and
// switching on takes it back: 0.5 becomes 0 and then 0.5 again. Repeating the same setting changes
// nothing, so the parked angle is not overwritten with 0.
void CameraSetPerspective(CameraStruct* c, int perspective) {
    if (!c) return;
    if (perspective && c->angle == 0.0) {
        c->angle = c->parallelAngle;
    } else if (!perspective && c->angle != 0.0) {
        c->parallelAngle = c->angle;
        c->angle = 0.0;
    }
}

void CameraRotate(CameraStruct* c, const MatrixStruct* matrix) {
    if (!c || !matrix) return;
    double pos[3] = {c->position[0], c->position[1], c->position[2]};
    double tgt[3] = {c->target[0], c->target[1], c->target[2]};
    // Up is carried as the tip point position + up, since the matrix transforms points;
    // subtracting the new position afterwards cancels any translation.
    double tip[3] = {pos[0] + c->up[0], pos[1] + c->up[1], pos[2] + c->up[2]};
    for (double* p : {pos, tgt, tip})
        hostgeom::TransformPoint(matrix, p[0], p[1], p[2]);
    Vec back = Sub(pos, tgt);
    const double len = Length(back);
    if (!(len > 0.0) || !std::isfinite(len)) return; // a transform that collapses the camera is refused
    back = Scale(back, 1.0 / len);
    Vec up;
    // A matrix that scales or shears can leave up too long or slanted, so it is made perpendicular
    // again. The camera is written after this last check, so a refused matrix changes nothing.
    if (!Perpendicular(Sub(tip, pos), back, up)) return;
    Store(c->position, Vec{pos[0], pos[1], pos[2]});
    Store(c->target, Vec{tgt[0], tgt[1], tgt[2]});
    Store(c->up, up);
}

// Turns in place: the position stays and the target swings. The NotCentered turns further down do
// the reverse and carry the position round the target.
void CameraTurnOverXCentered(CameraStruct* c, double angle) {
    if (c) TurnAboutPosition(c, Right(c), angle);
}

void CameraTurnOverYCentered(CameraStruct* c, double angle) {
    if (c) TurnAboutPosition(c, Vec{c->up[0], c->up[1], c->up[2]}, angle);
}

void CameraMoveX(CameraStruct* c, double distance) {
    if (c) Move(c, Right(c), distance);
}

void CameraMoveY(CameraStruct* c, double distance) {
    if (c) Move(c, Vec{c->up[0], c->up[1], c->up[2]}, distance);
}

// A positive distance goes towards the target, but the target moves along, so the gap between them
// stays the same.
void CameraMoveZ(CameraStruct* c, double distance) {
    if (c) Move(c, Forward(c), distance);
}

void CameraSetWrapper(CameraStruct* c, IWrapperNotifySink* sink) {
    if (c) c->wrapper.sink = sink;
}

IWrapperNotifySink* CameraGetWrapper(const CameraStruct* c) {
    return c ? c->wrapper.sink : nullptr;
}

// The distance from position to target, or 0 when the viewport has no camera.
double ViewportGetFocus(ViewportStruct* vp) {
    const CameraStruct* c = ViewportGetCamera(vp);
    return c ? Length(Sub(c->target, c->position)) : 0.0;
}

// from and to are points, and the directions turned are those from centre to each. A null point
// counts as the origin. The result is null when either point coincides with centre, otherwise a
// matrix the caller owns.
MatrixStruct* MatrixRotateVector1ToVector2(const VertexStruct* centre, const VertexStruct* from, const VertexStruct* to) {
    const VertexStruct origin = centre ? *centre : VertexStruct{};
    const double o[3] = {origin.x, origin.y, origin.z};
    const double f[3] = {from ? from->x : 0.0, from ? from->y : 0.0, from ? from->z : 0.0};
    const double t[3] = {to ? to->x : 0.0, to ? to->y : 0.0, to ? to->z : 0.0};
    const Vec a = Sub(f, o);
    const Vec b = Sub(t, o);
    const double la = Length(a), lb = Length(b);
    if (!(la > 0.0) || !(lb > 0.0) || !std::isfinite(la) || !std::isfinite(lb)) return nullptr;
    Vec axis = Cross(a, b);
    // Dividing by both lengths makes sine and cosine independent of how far the points lie from
    // centre, so the 1e-12 below acts as a limit on the angle.
    const double sine = Length(axis) / (la * lb);
    const double cosine = Dot(a, b) / (la * lb);
    if (sine <= 1e-12) {
        if (cosine > 0.0) return new MatrixStruct; // already the same direction
        // Opposite: a half turn about an axis perpendicular to a.
        const Vec ua = Scale(a, 1.0 / la);
        // Picks an axis well away from ua. If the x part is at least 0.6, the y part is at most
        // 0.8, so the cross product is at least 0.6 long.
        const Vec e = std::fabs(ua[0]) < 0.6 ? Vec{1, 0, 0} : Vec{0, 1, 0};
        axis = Cross(ua, e);
    }
    // atan2 covers the full range from 0 to pi. From (1, 0, 0) to (0, 1, 0) it gives pi/2 about z;
    // for opposite directions the sine is about 0 and the cosine -1, which gives pi.
    const double angle = std::atan2(sine, cosine);
    const double la2 = Length(axis);
    VertexStruct* c = VertexNewEx(o[0], o[1], o[2]);
    VertexStruct* second = VertexNewEx(o[0] + axis[0] / la2, o[1] + axis[1] / la2, o[2] + axis[2] / la2);
    MatrixStruct* rotation = MatrixRotateAxis(c, second, angle);
    VertexDispose(&c);
    VertexDispose(&second);
    return rotation;
}

} // extern "C"

// ---- turns for view navigation --------------------------------------------------------------------
namespace cameraturns {

// Turns the camera about the line through `centre` along `axis`.
void TurnAbout(CameraStruct* c, const double* centre, const Vec& axis, double angle) {
    // centre may point into the camera itself, as in CameraTurnOverZ. It is copied into vertices
    // here, before CameraRotate writes the new position.
    if (!c || !std::isfinite(angle)) return;
    VertexStruct* from = VertexNewEx(centre[0], centre[1], centre[2]);
    VertexStruct* to = VertexNewEx(centre[0] + axis[0], centre[1] + axis[1], centre[2] + axis[2]);
    MatrixStruct* rotation = MatrixRotateAxis(from, to, angle);
    CameraRotate(c, rotation);
    MatrixDispose(&rotation);
    VertexDispose(&from);
    VertexDispose(&to);
}

} // namespace cameraturns

// Position and target both lie on the axis, so apart from rounding just the up vector changes.
void CameraTurnOverZ(CameraStruct* c, double angle) {
    // About the line of sight towards the target: the frame turns clockwise for the viewer, so the
    // picture turns counter-clockwise.
    if (c) cameraturns::TurnAbout(c, c->position, Forward(c), angle);
}

void CameraTurnOverXNotCentered(CameraStruct* c, double angle) {
    if (c) cameraturns::TurnAbout(c, c->target, Right(c), angle);
}

void CameraTurnOverYNotCentered(CameraStruct* c, double angle) {
    if (c) cameraturns::TurnAbout(c, c->target, Vec{c->up[0], c->up[1], c->up[2]}, angle);
}

// Stores 1 for any non-zero value. The view angle is not touched; CameraSetPerspective handles
// that.
void CameraSetWireFramePerspective(CameraStruct* c, int on) {
    if (c) c->wireFramePerspective = on ? 1 : 0;
}

int CameraGetWireFramePerspective(const CameraStruct* c) {
    return c ? c->wireFramePerspective : 0;
}
