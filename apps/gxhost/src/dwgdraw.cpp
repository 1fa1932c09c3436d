#include "dwgdraw.h"

#include "dwgobj/dbblock.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

namespace gxhost {

bool ShownLayersDraw::shown(const OdString& layer) const {
    // Entities come in runs on one layer: the last answer is kept.
    if (m_lastKnown && layer == m_lastLayer) return m_lastShown;
    TkHandle h{};
    TkTableRecord record{};
    TkDatabase* tk = m_db->toolkitDatabase();
    m_lastShown = !TkFindTableRecord(tk, TK_TABLE_LAYER, layer.toAnsi().c_str(), &h) ||
                  !TkGetTableRecord(tk, h, &record) || (record.layer.color >= 0 && (record.flags & 1) == 0);
    m_lastLayer = layer;
    m_lastKnown = true;
    return m_lastShown;
}

void ShownLayersDraw::emit(const Shape& shape) {
    const OdUInt32 layer = layerIndex();
    if (layer >= m_shown.size()) m_shown.resize(layer + 1, -1);
    if (m_shown[layer] < 0) m_shown[layer] = shown(this->layer()) ? 1 : 0;
    if (m_shown[layer]) OdGiRecordingDraw::emit(shape);
}

std::string LeftOutOfDrawing::describe() const {
    std::string text;
    if (hidden) text += std::to_string(hidden) + " on layers off or frozen";
    for (const auto& [kind, count] : kinds) text += (text.empty() ? "" : ", ") + std::to_string(count) + " " + kind;
    return text.empty() ? text : " (not drawn: " + text + ")";
}

namespace {

// The DXF name of a record that has no object of the framework.
std::string KindOf(OdDbDatabase* db, const OdDbObjectId& id, TkEntityBody& body) {
    TkEntityHeader header{};
    if (!TkGetEntity(db->toolkitDatabase(), TkMakeHandle(id.getHandle()), &header, &body)) return "?";
    if (header.kind == TK_OTHER) return std::string(body.other.dxfName, strnlen(body.other.dxfName, sizeof body.other.dxfName));
    const TkSchema* schema = TkEntitySchema(header.kind);
    return schema && schema->dxfName ? schema->dxfName : "?";
}

// The entities of the blocks (and of the blocks their inserts name) that are not drawn: of a kind
// without a drawing here, or on a layer that is off or frozen. Each block once.
void TallyBlocks(OdDbDatabase* db, const ShownLayersDraw& draw, std::vector<OdDbObjectId>& blocks,
                 std::unordered_set<OdUInt64>& seen, TkEntityBody& body, LeftOutOfDrawing& leftOut) {
    while (!blocks.empty()) {
        const OdDbObjectId block = blocks.back();
        blocks.pop_back();
        if (!seen.insert(block.getHandle()).second) continue;
        OdDbBlockTableRecordPtr record = OdDbBlockTableRecord::cast(block.openObject().get());
        if (record.isNull()) continue;
        for (OdDbObjectIteratorPtr it = record->newIterator(); !it->done(); it->step()) {
            OdDbEntityPtr entity = it->entity();
            if (entity.isNull()) {
                ++leftOut.kinds[KindOf(db, it->objectId(), body)];
            } else if (!draw.shown(entity->layer())) {
                ++leftOut.hidden;
            } else if (const auto insert = OdDbBlockReference::cast(entity.get()); !insert.isNull()) {
                blocks.push_back(insert->blockTableRecord());
            }
        }
    }
}

} // namespace

void RecordModelSpace(OdDbDatabase* db, ShownLayersDraw& draw, std::string* failures, LeftOutOfDrawing* leftOut) {
    OdDbBlockTableRecordPtr model = db->getModelSpaceId().safeOpenObject();
    LeftOutOfDrawing none;
    LeftOutOfDrawing& tally = leftOut ? *leftOut : none;
    auto body = std::make_unique<TkEntityBody>();
    std::vector<OdDbObjectId> blocks;
    std::unordered_set<OdUInt64> seen;
    for (OdDbObjectIteratorPtr it = model->newIterator(); !it->done(); it->step()) {
        try {
            OdDbEntityPtr entity = it->entity();
            if (entity.isNull()) {
                ++tally.kinds[KindOf(db, it->objectId(), *body)];
            } else if (!draw.shown(entity->layer())) {
                ++tally.hidden;
            } else {
                draw.draw(entity.get());
                if (const auto insert = OdDbBlockReference::cast(entity.get()); !insert.isNull()) {
                    blocks.push_back(insert->blockTableRecord());
                    TallyBlocks(db, draw, blocks, seen, *body, tally);
                }
            }
        } catch (const OdError& e) {
            if (failures) *failures += it->objectId().getHandle().ascii() + ": " + odResultName(e.code()) + "\n";
        }
    }
}

namespace {

// A primitive's colour on white: by layer the layer's, by block and white (index 7) black.
COLORREF ColorOf(OdDbDatabase* db, const OdCmColor& color, const OdString& layer) {
    OdCmColor c = color;
    if (c.isByLayer()) {
        TkHandle h{};
        TkTableRecord record;
        c.setColorIndex(7);
        if (TkFindTableRecord(db->toolkitDatabase(), TK_TABLE_LAYER, layer.toAnsi().c_str(), &h) &&
            TkGetTableRecord(db->toolkitDatabase(), h, &record))
            c.setColorIndex(static_cast<OdUInt16>(std::abs(record.layer.color)));
    }
    if (c.isByBlock() || (c.isByACI() && c.colorIndex() == 7) || c.isByLayer()) return RGB(0, 0, 0);
    return RGB(c.red(), c.green(), c.blue());
}

// World to pixels, looking down on the xy plane (y grows upwards in the world, downwards in pixels).
class Mapping {
public:
    Mapping(double x1, double y1, double x2, double y2, int width, int height)
        : m_x1(x1), m_y2(y2), m_sx(width / (x2 - x1)), m_sy(height / (y2 - y1)) {}
    POINT operator()(const OdGePoint3d& p) const {
        return POINT{Clamp((p.x - m_x1) * m_sx), Clamp((m_y2 - p.y) * m_sy)};
    }

private:
    // Far points stay far without overflowing the platform's coordinates.
    static LONG Clamp(double v) {
        if (!std::isfinite(v)) return 0;
        return static_cast<LONG>(std::lround(std::clamp(v, -1e6, 1e6)));
    }
    double m_x1, m_y2, m_sx, m_sy;
};

// A pen and a brush of one colour selected into the context while it lives.
class Ink {
public:
    Ink(HDC dc, COLORREF color) : m_dc(dc) {
        m_pen = CreatePen(PS_SOLID, 2, color);
        m_brush = CreateSolidBrush(color);
        m_oldPen = m_pen ? SelectObject(dc, m_pen) : nullptr;
        m_oldBrush = m_brush ? SelectObject(dc, m_brush) : nullptr;
    }
    ~Ink() {
        if (m_oldPen) SelectObject(m_dc, m_oldPen);
        if (m_oldBrush) SelectObject(m_dc, m_oldBrush);
        if (m_pen) DeleteObject(m_pen);
        if (m_brush) DeleteObject(m_brush);
    }
    Ink(const Ink&) = delete;
    Ink& operator=(const Ink&) = delete;
    HBRUSH brush() const { return m_brush; }

private:
    HDC m_dc;
    HPEN m_pen = nullptr;
    HBRUSH m_brush = nullptr;
    HGDIOBJ m_oldPen = nullptr;
    HGDIOBJ m_oldBrush = nullptr;
};

void Paint(HDC dc, OdDbDatabase* db, const OdGiRecordingDraw& draw, const Mapping& map) {
    std::vector<POINT> points;
    std::vector<INT> sizes;
    for (size_t i = 0; i < draw.size(); ++i) {
        const OdGiRecordingDraw::Primitive& p = draw.at(i);
        Ink ink(dc, ColorOf(db, p.color, draw.layerName(p.layer)));
        points.clear();
        if (p.kind == OdGiBaseDraw::kCircle) {
            // Chords in the circle's plane.
            const OdGeMatrix3d plane = OdGeMatrix3d::planeToWorld(p.normal);
            for (int k = 0; k <= OdGiBaseDraw::kCircleChords; ++k) {
                const double a = 6.28318530717958647692 * k / OdGiBaseDraw::kCircleChords;
                points.push_back(map(p.center + plane.transform(OdGeVector3d(p.radius * std::cos(a), p.radius * std::sin(a), 0))));
            }
            Polyline(dc, points.data(), static_cast<int>(points.size()));
            continue;
        }
        const OdGePoint3d* world = draw.pointsOf(p);
        for (OdUInt32 k = 0; k < p.pointCount; ++k) points.push_back(map(world[k]));
        if (points.empty()) continue;
        const bool dot = std::all_of(points.begin(), points.end(),
                                     [&](const POINT& q) { return q.x == points[0].x && q.y == points[0].y; });
        if (dot) {
            const RECT r{points[0].x - 1, points[0].y - 1, points[0].x + 2, points[0].y + 2};
            FillRect(dc, &r, ink.brush());
            continue;
        }
        switch (p.kind) {
        case OdGiBaseDraw::kPolyline: Polyline(dc, points.data(), static_cast<int>(points.size())); break;
        case OdGiBaseDraw::kPolygon: Polygon(dc, points.data(), static_cast<int>(points.size())); break;
        case OdGiBaseDraw::kFilledLoops: {
            sizes.assign(draw.loopsOf(p), draw.loopsOf(p) + p.loopCount);
            // A loop of fewer than two points cannot be filled: its points are left out.
            std::vector<POINT> kept;
            std::vector<INT> keptSizes;
            size_t at = 0;
            for (INT n : sizes) {
                if (n >= 2) {
                    kept.insert(kept.end(), points.begin() + static_cast<std::ptrdiff_t>(at),
                                points.begin() + static_cast<std::ptrdiff_t>(at + static_cast<size_t>(n)));
                    keptSizes.push_back(n);
                }
                at += static_cast<size_t>(n);
            }
            if (!keptSizes.empty()) PolyPolygon(dc, kept.data(), keptSizes.data(), static_cast<int>(keptSizes.size()));
            break;
        }
        default: break;
        }
    }
}

} // namespace

HBITMAP PaintPrimitives(OdDbDatabase* db, const OdGiRecordingDraw& draw, double x1, double y1, double x2, double y2,
                        int width, int height) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    if (screen) ReleaseDC(nullptr, screen);
    if (!memory) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ previous = bitmap ? SelectObject(memory, bitmap) : nullptr;
    if (!previous) {
        if (bitmap) DeleteObject(bitmap);
        DeleteDC(memory);
        return nullptr;
    }
    PatBlt(memory, 0, 0, width, height, WHITENESS);
    SetPolyFillMode(memory, ALTERNATE);
    Paint(memory, db, draw, Mapping(x1, y1, x2, y2, width, height));
    GdiFlush();
    SelectObject(memory, previous);
    DeleteDC(memory);
    return bitmap;
}

} // namespace gxhost
