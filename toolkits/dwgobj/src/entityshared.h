// What the entity sources share: the chord angle of arcs drawn as lines, degrees, and points and
// normals moved by transforms.
#pragma once

#include "dwgobj/gi.h"

namespace dwgobj {

// Arcs become chords of this angle (radians): as many per turn as a circle drawn as lines.
constexpr double kChordAngle = 6.28318530717958647692 / OdGiBaseDraw::kCircleChords;
constexpr double kDegree = 3.14159265358979323846 / 180.0;

inline OdGePoint3d AsPoint(const OdGeVector3d& v) {
    return OdGePoint3d(v.x, v.y, v.z);
}

// A normal moved by a transform (its direction; a transform that flattens it keeps the old one).
inline OdGeVector3d MovedNormal(const OdGeMatrix3d& xform, const OdGeVector3d& normal) {
    const OdGeVector3d moved = xform.transform(normal);
    return moved.isZeroLength() ? normal : moved.normal();
}

} // namespace dwgobj
