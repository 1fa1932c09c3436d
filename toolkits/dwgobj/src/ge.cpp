#include "dwgobj/ge.h"

#include <cstring>

OdGeTol OdGeContext::gTol;

const OdGeMatrix3d OdGeMatrix3d::kIdentity;

OdGeMatrix3d::OdGeMatrix3d() {
    setToIdentity();
}

OdGeMatrix3d& OdGeMatrix3d::setToIdentity() {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) entry[i][j] = i == j ? 1.0 : 0.0;
    return *this;
}

OdGeMatrix3d& OdGeMatrix3d::setToTranslation(const OdGeVector3d& v) {
    setToIdentity();
    entry[0][3] = v.x;
    entry[1][3] = v.y;
    entry[2][3] = v.z;
    return *this;
}

OdGeMatrix3d& OdGeMatrix3d::setToScaling(double scale, const OdGePoint3d& center) {
    setToIdentity();
    const double c[3] = {center.x, center.y, center.z};
    for (int i = 0; i < 3; ++i) {
        entry[i][i] = scale;
        entry[i][3] = c[i] * (1.0 - scale);
    }
    return *this;
}

OdGeMatrix3d& OdGeMatrix3d::setCoordSystem(const OdGePoint3d& origin, const OdGeVector3d& xAxis,
                                           const OdGeVector3d& yAxis, const OdGeVector3d& zAxis) {
    setToIdentity();
    const OdGeVector3d* axes[3] = {&xAxis, &yAxis, &zAxis};
    for (int j = 0; j < 3; ++j) {
        entry[0][j] = axes[j]->x;
        entry[1][j] = axes[j]->y;
        entry[2][j] = axes[j]->z;
    }
    entry[0][3] = origin.x;
    entry[1][3] = origin.y;
    entry[2][3] = origin.z;
    return *this;
}

void OdGeMatrix3d::getCoordSystem(OdGePoint3d& origin, OdGeVector3d& xAxis, OdGeVector3d& yAxis,
                                  OdGeVector3d& zAxis) const {
    origin = {entry[0][3], entry[1][3], entry[2][3]};
    xAxis = {entry[0][0], entry[1][0], entry[2][0]};
    yAxis = {entry[0][1], entry[1][1], entry[2][1]};
    zAxis = {entry[0][2], entry[1][2], entry[2][2]};
}

OdGeMatrix3d OdGeMatrix3d::operator*(const OdGeMatrix3d& right) const {
    OdGeMatrix3d m;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += entry[i][k] * right.entry[k][j];
            m.entry[i][j] = s;
        }
    return m;
}

OdGeMatrix3d& OdGeMatrix3d::preMultBy(const OdGeMatrix3d& left) {
    *this = left * *this;
    return *this;
}

OdGeMatrix3d& OdGeMatrix3d::postMultBy(const OdGeMatrix3d& right) {
    *this = *this * right;
    return *this;
}

double OdGeMatrix3d::det() const {
    // Laplace expansion along the first row of the 4x4 determinant.
    auto minor3 = [&](int skipColumn) {
        int c[3], n = 0;
        for (int j = 0; j < 4; ++j)
            if (j != skipColumn) c[n++] = j;
        const double (*e)[4] = entry;
        return e[1][c[0]] * (e[2][c[1]] * e[3][c[2]] - e[2][c[2]] * e[3][c[1]]) -
               e[1][c[1]] * (e[2][c[0]] * e[3][c[2]] - e[2][c[2]] * e[3][c[0]]) +
               e[1][c[2]] * (e[2][c[0]] * e[3][c[1]] - e[2][c[1]] * e[3][c[0]]);
    };
    double d = 0;
    for (int j = 0; j < 4; ++j) d += (j % 2 ? -1.0 : 1.0) * entry[0][j] * minor3(j);
    return d;
}

bool OdGeMatrix3d::isSingular(const OdGeTol& tol) const {
    return std::fabs(det()) <= tol.equalVector();
}

bool OdGeMatrix3d::isEqualTo(const OdGeMatrix3d& other, const OdGeTol& tol) const {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (std::fabs(entry[i][j] - other.entry[i][j]) > tol.equalVector()) return false;
    return true;
}

OdGePoint3d OdGeMatrix3d::transform(const OdGePoint3d& p) const {
    double r[3];
    for (int i = 0; i < 3; ++i) r[i] = entry[i][0] * p.x + entry[i][1] * p.y + entry[i][2] * p.z + entry[i][3];
    return {r[0], r[1], r[2]};
}

OdGeVector3d OdGeMatrix3d::transform(const OdGeVector3d& v) const {
    double r[3];
    for (int i = 0; i < 3; ++i) r[i] = entry[i][0] * v.x + entry[i][1] * v.y + entry[i][2] * v.z;
    return {r[0], r[1], r[2]};
}
