// Host matrices: 4x4, row-major, row-vector convention (p' = p * M, row 3 = translation).
#include "coredb/geometry_records.h"
#include "coredb.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Builds, combines, inverts and compares 4x4 transforms for the extern "C" callers. The composing
// calls read their inputs through MatrixElements and Read, so a null matrix acts as the identity
// and a null point as a fallback value. They work on plain arrays of 16 doubles and put the result
// in a newly allocated MatrixStruct that the caller owns and gives back to MatrixDispose. A new
// operation is multiplied on the right, so it acts after whatever the matrix already did.
// Inversion takes a cheaper route when the last column is exactly 0, 0, 0, 1.
constexpr double kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// A 3x3 part whose determinant is below this fraction of the product of its row lengths (the
// largest the determinant can be) is singular; the same bound applies to scaled pivots.
constexpr double kSingular = 1e-12;

struct Vec3 {
    double x, y, z;
};

// A null point yields the fallback: the origin by default, while scale factors pass {1, 1, 1} so
// that a missing scale changes nothing.
Vec3 Read(const VertexStruct* v, Vec3 fallback = {0, 0, 0}) {
    return v ? Vec3{v->x, v->y, v->z} : fallback;
}
Vec3 Sub(Vec3 a, Vec3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
double Dot(Vec3 a, Vec3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 Cross(Vec3 a, Vec3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(Vec3 a) {
    return std::sqrt(Dot(a, a));
}
Vec3 Scaled(Vec3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}

// The caller owns the result; e must hold 16 doubles and may be the shared identity, since it is
// copied.
MatrixStruct* NewFrom(const double* e) {
    MatrixStruct* m = new MatrixStruct;
    std::memcpy(m->m, e, sizeof m->m);
    return m;
}

// Overwrites all 16 elements, so e may be uninitialised; an earlier transform in e is lost, not
// combined.
void SetTranslation(double* e, Vec3 t) {
    std::memcpy(e, kIdentity, sizeof kIdentity);
    e[12] = t.x;
    e[13] = t.y;
    e[14] = t.z;
}

// m followed by `op` applied about the centre: m * T(-c) * op * T(c).
MatrixStruct* AppendAbout(const MatrixStruct* m, const double* op, const VertexStruct* centre) {
    const Vec3 c = Read(centre);
    double t[16], r[16];
    SetTranslation(t, Scaled(c, -1));
    hostgeom::Multiply4(t, op, r);
    SetTranslation(t, c);
    // Output and input may be the same array here because Multiply4 builds its product in a local
    // first.
    hostgeom::Multiply4(r, t, r);
    hostgeom::Multiply4(hostgeom::MatrixElements(m), r, r);
    return NewFrom(r);
}

// Rotation by `angle` about the unit axis k, for row vectors: c I - s [k]x + (1 - c) k k^T.
void AxisRotation(double* e, Vec3 k, double angle) {
    // The angle is in radians. For k = (0, 0, 1) and a quarter turn, c = 0, s = 1 and t = 1, so
    // row 0 becomes (0, 1, 0) and row 1 (-1, 0, 0): the point (1, 0, 0) goes to (0, 1, 0).
    const double c = std::cos(angle), s = std::sin(angle), t = 1 - c;
    std::memcpy(e, kIdentity, sizeof kIdentity);
    e[0] = c + t * k.x * k.x;
    e[1] = t * k.x * k.y + s * k.z;
    e[2] = t * k.x * k.z - s * k.y;
    e[4] = t * k.y * k.x - s * k.z;
    e[5] = c + t * k.y * k.y;
    e[6] = t * k.y * k.z + s * k.x;
    e[8] = t * k.z * k.x + s * k.y;
    e[9] = t * k.z * k.y - s * k.x;
    e[10] = c + t * k.z * k.z;
}

// The comparison is exact on purpose of use: even a tiny perspective term sends the matrix down
// the general path instead of being dropped.
bool IsAffine(const double* e) {
    return e[3] == 0 && e[7] == 0 && e[11] == 0 && e[15] == 1;
}

// Inverse of an affine matrix: the 3x3 part by cofactors, then t' = -t * A^-1.
bool InvertAffine(const double* e, double* out) {
    const double a = e[0], b = e[1], c = e[2], d = e[4], f = e[5], g = e[6], h = e[8], i = e[9], j = e[10];
    const double c00 = f * j - g * i, c01 = g * h - d * j, c02 = d * i - f * h;
    const double det = a * c00 + b * c01 + c * c02;
    // Measuring det against the row lengths keeps the test independent of scale. A uniform scale
    // of 1e-5 has det 1e-15, but the bound is 1e-15 too, so the ratio is 1 and the matrix inverts.
    const double bound = Length({a, b, c}) * Length({d, f, g}) * Length({h, i, j});
    // Written as a negated "greater than" so that a NaN determinant and a zero row (0 > 0) are
    // both refused; out is then left untouched.
    if (!(std::fabs(det) > kSingular * bound)) return false;
    const double k = 1.0 / det;
    double r[16] = {c00 * k,
                    (c * i - b * j) * k,
                    (b * g - c * f) * k,
                    0, //
                    c01 * k,
                    (a * j - c * h) * k,
                    (c * d - a * g) * k,
                    0, //
                    c02 * k,
                    (b * h - a * i) * k,
                    (a * f - b * d) * k,
                    0, //
                    0,
                    0,
                    0,
                    1};
    // Needs the inverted 3x3 part already in r. It makes the old translation row map back to the
    // origin.
    for (int col = 0; col < 3; ++col)
        r[12 + col] = -(e[12] * r[col] + e[13] * r[4 + col] + e[14] * r[8 + col]);
    // Copied only at the end, so out may be the same array as e.
    std::memcpy(out, r, sizeof r);
    return true;
}

// General inverse: Gauss-Jordan with partial pivoting on the row-equilibrated matrix D*A; then
// A^-1 = (D*A)^-1 * D.
bool InvertGeneral(const double* e, double* out) {
    // The left four columns hold the scaled matrix, the right four start as the identity and
    // collect the inverse.
    double a[4][8];
    double rowScale[4];
    for (int r = 0; r < 4; ++r) {
        double big = 0;
        for (int c = 0; c < 4; ++c)
            big = std::max(big, std::fabs(e[4 * r + c]));
        // A row with no nonzero element cannot be inverted, and its scale would be a division by
        // zero.
        if (!(big > 0)) return false;
        // Brings the largest element of each row to 1 in magnitude, so pivots of rows with very
        // different units can be compared with one bound. A row (0, 0, 0, 4) gets the scale 0.25.
        rowScale[r] = 1.0 / big;
        for (int c = 0; c < 4; ++c) {
            a[r][c] = e[4 * r + c] * rowScale[r];
            a[r][4 + c] = r == c ? 1.0 : 0.0;
        }
    }
    for (int col = 0; col < 4; ++col) {
        // Takes the largest remaining element of the column as pivot, which limits the growth of
        // rounding errors and avoids dividing by a zero on the diagonal.
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(a[r][col]) > std::fabs(a[pivot][col])) pivot = r;
        if (!(std::fabs(a[pivot][col]) > kSingular)) return false;
        if (pivot != col)
            for (int c = 0; c < 8; ++c)
                std::swap(a[pivot][c], a[col][c]);
        const double inv = 1.0 / a[col][col];
        for (int c = 0; c < 8; ++c)
            a[col][c] *= inv;
        // Clears the column above the pivot as well as below it, so no back substitution is needed
        // afterwards.
        for (int r = 0; r < 4; ++r) {
            if (r == col || a[r][col] == 0) continue;
            // Saved before the loop, because the subtraction at c == col overwrites a[r][col].
            const double f = a[r][col];
            for (int c = 0; c < 8; ++c)
                a[r][c] -= f * a[col][c];
        }
    }
    // Multiplying by D on the right scales columns, hence rowScale[c] and not rowScale[r]. The row
    // swaps need no undoing: the right half went through them too.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            out[4 * r + c] = a[r][4 + c] * rowScale[c];
    return true;
}

} // namespace

namespace hostgeom {

// For null this returns the shared constant, so the result must not be written through or freed.
const double* MatrixElements(const MatrixStruct* m) {
    return m ? m->m : kIdentity;
}

// Row i of a times column j of b; with row vectors the product applies a first, then b. The local
// r lets out be the same array as a or b.
void Multiply4(const double* a, const double* b, double* out) {
    double r[16];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[4 * i + j] = a[4 * i] * b[j] + a[4 * i + 1] * b[4 + j] + a[4 * i + 2] * b[8 + j] +
                           a[4 * i + 3] * b[12 + j];
    std::memcpy(out, r, sizeof r);
}

// Changes the point in place; a null matrix leaves it as it is.
void TransformPoint(const MatrixStruct* m, double& x, double& y, double& z) {
    if (!m) return;
    const double* e = m->m;
    double nx = x * e[0] + y * e[4] + z * e[8] + e[12];
    double ny = x * e[1] + y * e[5] + z * e[9] + e[13];
    double nz = x * e[2] + y * e[6] + z * e[10] + e[14];
    if (!IsAffine(e)) {
        // A point that maps to w = 0 has no finite image; it keeps the undivided coordinates.
        const double w = x * e[3] + y * e[7] + z * e[11] + e[15];
        if (w != 0 && w != 1) {
            nx /= w;
            ny /= w;
            nz /= w;
        }
    }
    // Stored last, since nx, ny, nz and w are all computed from the original coordinates.
    x = nx;
    y = ny;
    z = nz;
}

} // namespace hostgeom

extern "C" {

GX_API MatrixStruct* MatrixNewEx() {
    return new MatrixStruct;
}

GX_API MatrixStruct* MatrixCopyEx(const MatrixStruct* m) {
    return NewFrom(hostgeom::MatrixElements(m));
}

// Takes the address of the caller's pointer and nulls it, so that variable cannot be used to
// delete the matrix twice. Other copies of the pointer are left dangling.
GX_API void MatrixDispose(MatrixStruct** m) {
    if (!m) return;
    HostHandleRelease(*m); // a 32-bit handle handed out for it must not outlive it
    delete *m;
    *m = nullptr;
}

// Equality is whatever DoubleVsDouble reports as 0, element by element. Null counts as the
// identity, as in MatrixElements.
GX_API BOOL MatrixIsIdentity(const MatrixStruct* m) {
    if (!m) return TRUE;
    for (int i = 0; i < 16; ++i)
        if (DoubleVsDouble(&m->m[i], &kIdentity[i]) != 0) return FALSE;
    return TRUE;
}

// The operands are swapped: the result is b * a, so b acts on a point first and a second. With a
// moving x by 5 and b scaling by 2, x = 1 goes to 2 and then to 7.
GX_API MatrixStruct* MatrixMatrixMultiplyEx(const MatrixStruct* a, const MatrixStruct* b) {
    MatrixStruct* r = new MatrixStruct;
    hostgeom::Multiply4(hostgeom::MatrixElements(b), hostgeom::MatrixElements(a), r->m);
    return r;
}

// The offset comes after m and is therefore not scaled or turned by it: if m doubles x, an offset
// of 5 takes x = 1 to 7.
GX_API MatrixStruct* MatrixOffsetEx(const MatrixStruct* m, const VertexStruct* offset) {
    double t[16];
    SetTranslation(t, Read(offset));
    MatrixStruct* r = new MatrixStruct;
    hostgeom::Multiply4(hostgeom::MatrixElements(m), t, r->m);
    return r;
}

GX_API MatrixStruct* MatrixRotateXEx(const MatrixStruct* m, double angle, const VertexStruct* centre) {
    double r[16];
    AxisRotation(r, {1, 0, 0}, angle);
    return AppendAbout(m, r, centre);
}

GX_API MatrixStruct* MatrixRotateYEx(const MatrixStruct* m, double angle, const VertexStruct* centre) {
    double r[16];
    AxisRotation(r, {0, 1, 0}, angle);
    return AppendAbout(m, r, centre);
}

GX_API MatrixStruct* MatrixRotateZEx(const MatrixStruct* m, double angle, const VertexStruct* centre) {
    double r[16];
    AxisRotation(r, {0, 0, 1}, angle);
    return AppendAbout(m, r, centre);
}

// The centre stays fixed. Scaling x by 2 about x = 10 takes 12 to 2, then 4, then 14.
GX_API MatrixStruct* MatrixScaleEx(const MatrixStruct* m, const VertexStruct* scale,
                                   const VertexStruct* centre) {
    const Vec3 s = Read(scale, {1, 1, 1});
    double e[16];
    std::memcpy(e, kIdentity, sizeof kIdentity);
    e[0] = s.x;
    e[5] = s.y;
    e[10] = s.z;
    return AppendAbout(m, e, centre);
}

// Returns null when the matrix is singular, so callers must check before using the result. A null
// argument gives a new identity.
GX_API MatrixStruct* MatrixInvert(const MatrixStruct* m) {
    const double* e = hostgeom::MatrixElements(m);
    double r[16];
    if (!(IsAffine(e) ? InvertAffine(e, r) : InvertGeneral(e, r))) return nullptr;
    return NewFrom(r);
}

// Scales, then rotates about the origin, then moves. With scale (2, 1, 1), a quarter turn about z
// and offset (5, 0, 0), the point (1, 0, 0) goes to (2, 0, 0), (0, 2, 0) and (5, 2, 0).
GX_API MatrixStruct* MatrixNewOSRzEx(const VertexStruct* offset, const VertexStruct* axis,
                                     const VertexStruct* scale, double angle) {
    Vec3 k = Read(axis);
    const double len = Length(k);
    // A missing or zero-length axis falls back to z instead of dividing by zero.
    k = len > 0 ? Scaled(k, 1.0 / len) : Vec3{0, 0, 1};
    const Vec3 s = Read(scale, {1, 1, 1});
    const Vec3 o = Read(offset);
    double rot[16];
    AxisRotation(rot, k, angle);
    // Only the first three columns are written below; the last one keeps what MatrixStruct starts
    // with.
    MatrixStruct* r = new MatrixStruct;
    // diag(s) * R: row i of R scaled by s_i; then the translation.
    for (int c = 0; c < 3; ++c) {
        r->m[c] = s.x * rot[c];
        r->m[4 + c] = s.y * rot[4 + c];
        r->m[8 + c] = s.z * rot[8 + c];
    }
    r->m[12] = o.x;
    r->m[13] = o.y;
    r->m[14] = o.z;
    return r;
}

// Maps p0 to the origin, p1 onto the positive x axis and p2 into the xy plane with positive y.
// When the points coincide or lie on one line, it still returns a matrix the caller must dispose
// of; only *ok tells the cases apart.
GX_API MatrixStruct* MatrixPlaneTo(const VertexStruct* p0, const VertexStruct* p1, const VertexStruct* p2,
                                   BOOL* ok) {
    if (ok) *ok = FALSE;
    const Vec3 a = Read(p0), b = Read(p1), c = Read(p2);
    const double scale =
        std::max({1.0, std::fabs(a.x), std::fabs(a.y), std::fabs(a.z), std::fabs(b.x), std::fabs(b.y),
                  std::fabs(b.z), std::fabs(c.x), std::fabs(c.y), std::fabs(c.z)});
    // Grows with the largest coordinate, as rounding error does, but never drops below 1e-10.
    // Coordinates up to 1000 give 1e-7.
    const double tol = 1e-10 * scale;
    const Vec3 u = Sub(b, a), d = Sub(c, a);
    const double lu = Length(u);
    if (!(lu > tol)) return new MatrixStruct;
    const Vec3 n = Cross(u, d);
    const double ln = Length(n);
    // ln / lu is the distance of p2 from the line p0-p1.
    if (!(ln > tol * lu)) return new MatrixStruct;
    // y needs no normalising, being the cross product of two perpendicular unit vectors.
    const Vec3 x = Scaled(u, 1.0 / lu), z = Scaled(n, 1.0 / ln), y = Cross(z, x);
    // The inverse of the frame with rows x, y, z, p0: columns x, y, z, translation -p0 projected.
    const Vec3 axes[3] = {x, y, z};
    MatrixStruct* r = new MatrixStruct;
    for (int col = 0; col < 3; ++col) {
        r->m[col] = axes[col].x;
        r->m[4 + col] = axes[col].y;
        r->m[8 + col] = axes[col].z;
        r->m[12 + col] = -Dot(a, axes[col]);
    }
    if (ok) *ok = TRUE;
    return r;
}

// Maps (0, 0, 0) to origin and the unit points on x, y and z to xEnd, yEnd and zEnd. The edges are
// neither normalised nor checked, so the result may scale, skew or be singular.
GX_API MatrixStruct* MatrixBasisFm(const VertexStruct* origin, const VertexStruct* xEnd,
                                   const VertexStruct* yEnd, const VertexStruct* zEnd) {
    const Vec3 o = Read(origin);
    const Vec3 rows[3] = {Sub(Read(xEnd), o), Sub(Read(yEnd), o), Sub(Read(zEnd), o)};
    MatrixStruct* r = new MatrixStruct;
    for (int i = 0; i < 3; ++i) {
        r->m[4 * i] = rows[i].x;
        r->m[4 * i + 1] = rows[i].y;
        r->m[4 * i + 2] = rows[i].z;
    }
    r->m[12] = o.x;
    r->m[13] = o.y;
    r->m[14] = o.z;
    return r;
}

GX_API double MatrixGetElement(const MatrixStruct* m, int r, int c) {
    if (r < 0 || r > 3 || c < 0 || c > 3) return 0.0;
    return hostgeom::MatrixElements(m)[4 * r + c];
}

GX_API void MatrixSetElement(MatrixStruct* m, int r, int c, double value) {
    if (!m || r < 0 || r > 3 || c < 0 || c > 3) return;
    m->m[4 * r + c] = value;
}

// Points into the matrix itself, so writes change it and the pointer dies with it. Null gives null
// here, which keeps the shared identity from being handed out as writable.
GX_API double* MatrixGetData(MatrixStruct* m) {
    return m ? m->m : nullptr;
}

GX_API MatrixStruct* MatrixSingle() {
    return new MatrixStruct;
}

// Tests that the rows of the 3x3 part have unit length and are perpendicular to each other. The
// translation is ignored, and a mirror such as diag(-1, 1, 1) passes.
GX_API BOOL MatrixIsOrtho(const MatrixStruct* m) {
    const double* e = hostgeom::MatrixElements(m);
    if (!IsAffine(e)) return FALSE;
    for (int i = 0; i < 3; ++i)
        for (int j = i; j < 3; ++j) {
            const double dot = e[4 * i] * e[4 * j] + e[4 * i + 1] * e[4 * j + 1] + e[4 * i + 2] * e[4 * j + 2];
            const double want = i == j ? 1.0 : 0.0;
            if (DoubleVsDouble(&dot, &want) != 0) return FALSE;
        }
    return TRUE;
}

// The axis runs from centre to second, and swapping the two reverses the turn. Returns null when
// the points coincide, since they then give no direction.
GX_API MatrixStruct* MatrixRotateAxis(const VertexStruct* centre, const VertexStruct* second, double angle) {
    const Vec3 c = Read(centre);
    const Vec3 k = Sub(Read(second), c);
    const double len = Length(k);
    const double zero = 0.0;
    if (DoubleVsDouble(&len, &zero) == 0) return nullptr;
    double r[16];
    AxisRotation(r, Scaled(k, 1.0 / len), angle);
    return AppendAbout(nullptr, r, centre);
}

GX_API BOOL MatrixEqual(const MatrixStruct* a, const MatrixStruct* b) {
    const double* x = hostgeom::MatrixElements(a);
    const double* y = hostgeom::MatrixElements(b);
    for (int i = 0; i < 16; ++i)
        if (DoubleVsDouble(&x[i], &y[i]) != 0) return FALSE;
    return TRUE;
}

// The inverse of MatrixPlaneTo: carries plane coordinates back into space. If the points define no
// plane or the inversion fails, the result is a plain move to p0, so it is not null.
GX_API MatrixStruct* MatrixPlaneFrom(const VertexStruct* p0, const VertexStruct* p1, const VertexStruct* p2) {
    BOOL ok = FALSE;
    MatrixStruct* to = MatrixPlaneTo(p0, p1, p2, &ok);
    MatrixStruct* r = nullptr;
    if (ok) {
        r = MatrixInvert(to);
    }
    if (!r) {
        r = new MatrixStruct;
        SetTranslation(r->m, Read(p0));
    }
    // Needed on both paths, because MatrixPlaneTo returns a matrix even when ok is FALSE.
    delete to;
    return r;
}

} // extern "C"
