// What ODREAD and ODWRITE share: the report of skipped kinds, object coordinate systems, colours and
// line weights between the toolkit's and the host's terms, and host matrices as plain arrays.
#pragma once

#include "coredb.h"
#include "dwgdb/dwgdb.h"

#include <map>
#include <string>

namespace odtrans {

// The kinds a call skipped, with their counts: one trace line per kind at the end of the call.
class SkipReport {
public:
    explicit SkipReport(const char* entry) : m_entry(entry) {}
    void Add(const std::string& kind) { ++m_counts[kind]; }
    const std::map<std::string, long>& Counts() const { return m_counts; }
    // Writes "<entry>: skipped <count> <kind>" for each kind.
    void Trace() const;

private:
    const char* m_entry;
    std::map<std::string, long> m_counts;
};

// The DXF name of an entity (its kind's, or the name a kind without a body keeps).
std::string KindName(const TkEntityHeader& header, const TkEntityBody& body);

struct Vec3 {
    double x = 0, y = 0, z = 0;
};
inline Vec3 Add(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 Scale(const Vec3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double Dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 Cross(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// The unit vector of a, or +Z for a vector of no length (or not finite).
Vec3 Normalize(const Vec3& a);

// The object coordinate system of an extrusion direction (the arbitrary axis rule): its x and y axes
// and the normal, in world coordinates.
struct Ocs {
    Vec3 ax{1, 0, 0}, ay{0, 1, 0}, n{0, 0, 1};
    bool IsWorld() const { return n.x == 0 && n.y == 0 && n.z > 0; }
    Vec3 ToWorld(const Vec3& p) const { return Add(Add(Scale(ax, p.x), Scale(ay, p.y)), Scale(n, p.z)); }
    Vec3 ToOcs(const Vec3& p) const { return {Dot(p, ax), Dot(p, ay), Dot(p, n)}; }
};
Ocs OcsOf(const Vec3& extrusion);
// The header's extrusion (+Z unless its flag is set).
Ocs OcsOf(const TkEntityHeader& header);

// A host matrix as 16 doubles, row-major, points as row vectors (row 3 the translation).
struct Mat4 {
    double m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
// a then b (the row-vector product a * b).
Mat4 Multiply(const Mat4& a, const Mat4& b);
Mat4 FromOcs(const Ocs& ocs);
// A new host matrix holding m (the caller disposes it).
MatrixStruct* NewHostMatrix(const Mat4& m);
Mat4 FromHost(const MatrixStruct* matrix);
Vec3 Transform(const Vec3& p, const Mat4& m);

// Colour index (1..255) to the host's RGB through the toolkit's palette; 256 BYLAYER, 0 BYBLOCK.
LONG HostColor(int index);
// An entity's host colour: its true colour when it has one (BYLAYER and BYBLOCK stay codes), else
// its index's.
LONG HostColor(const TkEntityHeader& header);
// The nearest palette index (1..255) of a host RGB; BYLAYER 256 and BYBLOCK 0; any other code 7.
int16_t ColorIndex(LONG color);
// Line weights (hundredths of a millimetre; -1 BYLAYER, -2 BYBLOCK, -3 default) to host pen widths
// (in the drawing's unit, unitInMm millimetres long; the host's BYLAYER and BYBLOCK width codes) and
// back.
double HostWidth(int lineWeight, double unitInMm);
int16_t LineWeight(double width, double unitInMm);
// The length of the drawing's linear unit in millimetres (an inch when the unit is not known).
double DrawingUnitInMm(DrawingStruct* drawing);

// The share of its full height that a font's capitals take: a DWG text height is the height of its
// capitals, a host text height the font's full height. A font the host does not know stands for the
// host's default font; a font without metrics gives 2/3.
double CapHeightRatio(const char* font);

// Host pen width codes.
inline constexpr double kWidthByLayer = -3.0;
inline constexpr double kWidthByBlock = -4.0;

bool Finite(const Vec3& p);

} // namespace odtrans
