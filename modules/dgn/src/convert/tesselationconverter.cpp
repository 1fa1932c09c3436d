#include "convert/tesselationconverter.h"

#include <cmath>

namespace SDA {

namespace {

constexpr int kRings = 10; // M: around the ellipses
constexpr int kAlong = 10; // N: from the first ellipse to the second

} // namespace

int TesselationConverter::ConvertCone(const Ellipse* first, const Ellipse* second, ConversionInfo* record) {
    if (!first || !second || !record) return kNullArgument;
    Ellipse a(*first), b(*second);
    a.t -= record->placement.t;
    b.t -= record->placement.t;
    const int check = BaseConverter::ConvertCone(&a, &b, record);
    if (check != 0 && check != kNotHandled) return check;

    // Every vertex first, so that a point that is no finite number is refused before anything is
    // written.
    Vector points[kRings * kAlong];
    for (int i = 0; i < kRings; ++i) {
        const double u = static_cast<double>(i) / kRings;
        Vector p, q;
        a.PointAt(p, u);
        b.PointAt(q, u);
        for (int j = 0; j < kAlong; ++j) {
            const double c = static_cast<double>(j) / (kAlong - 1);
            const Vector v = p * (1 - c) + q * c;
            if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return kInvalidData;
            points[kAlong * i + j] = v;
        }
    }

    TkEntityHeader header;
    TkEntityBody data;
    Defaults(TK_POLYLINE, &header, &data);
    ApplyHook(&header);
    data.polyline.flags |= 16 | 1;
    data.polyline.meshM = kRings;
    data.polyline.meshN = kAlong;
    NewHandle(&header);
    if (!TkAddEntity(m_database, record->entities, &header, &data)) return kRefused;

    // What this conversion appended, removed again when the database refuses a later entity: a
    // POLYLINE without its SEQEND is no mesh a reader accepts.
    TkHandle added[kRings * kAlong + 1];
    int addedCount = 0;
    added[addedCount++] = header.handle;
    auto undo = [&] {
        for (int i = addedCount - 1; i >= 0; --i)
            TkDeleteEntity(m_database, record->entities, added[i]);
        return kRefused;
    };

    Defaults(TK_VERTEX, &header, &data);
    ApplyHook(&header);
    data.vertex.flags |= 64;
    for (const Vector& v : points) {
        data.vertex.position[0] = v.x;
        data.vertex.position[1] = v.y;
        data.vertex.position[2] = v.z;
        NewHandle(&header);
        if (!TkAddEntity(m_database, record->entities, &header, &data)) return undo();
        added[addedCount++] = header.handle;
    }

    Defaults(TK_SEQEND, &header, &data);
    NewHandle(&header);
    if (!TkAddEntity(m_database, record->entities, &header, &data)) return undo();
    return 0;
}

} // namespace SDA
