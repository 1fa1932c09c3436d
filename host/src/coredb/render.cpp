// Pictures of graphics: a graphic drawn into a packed 24-bit DIB (GraphicMakeDIB), for previews.
#include "blockmeasures.h"
#include "records.h"

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The largest picture side and pixel count made.
constexpr LONG kMaxSide = 16384;
constexpr int64_t kMaxPixels = int64_t(1) << 26;
// An arc is drawn as this many chords per full turn.
constexpr int kArcChords = 72;

struct Rgb {
    BYTE r, g, b;
};

uint32_t U32(const BYTE* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// A top-down RGB canvas.
struct Canvas {
    int width;
    int height;
    std::vector<Rgb> pixels;

    Canvas(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h), Rgb{255, 255, 255}) {}

    void Plot(int x, int y, Rgb c) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[size_t(y) * size_t(width) + size_t(x)] = c;
    }

    // A line clipped to the canvas (Liang-Barsky), then stepped pixel by pixel.
    void Line(double x0, double y0, double x1, double y1, Rgb c) {
        if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1)) return;
        double t0 = 0.0, t1 = 1.0;
        const double dx = x1 - x0, dy = y1 - y0;
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {x0 + 0.5, width - 0.5 - x0, y0 + 0.5, height - 0.5 - y0};
        for (int i = 0; i < 4; ++i) {
            if (p[i] == 0.0) {
                if (q[i] < 0.0) return;
                continue;
            }
            const double r = q[i] / p[i];
            if (p[i] < 0.0)
                t0 = std::max(t0, r);
            else
                t1 = std::min(t1, r);
            if (t0 > t1) return;
        }
        const double ax = x0 + t0 * dx, ay = y0 + t0 * dy, bx = x0 + t1 * dx, by = y0 + t1 * dy;
        const int steps = static_cast<int>(std::max(std::fabs(bx - ax), std::fabs(by - ay))) + 1;
        for (int i = 0; i <= steps; ++i) {
            const double t = static_cast<double>(i) / steps;
            Plot(static_cast<int>(std::lround(ax + (bx - ax) * t)),
                 static_cast<int>(std::lround(ay + (by - ay) * t)), c);
        }
    }
};

// Reads the pixels of a packed DIB (already checked by ReadDibLayout).
class DibReader {
public:
    bool Open(const std::vector<BYTE>& dib) {
        hostdb::DibLayout layout;
        if (dib.empty() || !hostdb::ReadDibLayout(dib.data(), dib.size(), &layout) ||
            layout.head + layout.bits > dib.size())
            return false;
        const BYTE* h = dib.data();
        width_ = static_cast<int32_t>(U32(h + 4));
        const auto height = static_cast<int32_t>(U32(h + 8));
        topDown_ = height < 0;
        height_ = topDown_ ? -height : height;
        bits_ = static_cast<uint16_t>(h[14] | h[15] << 8);
        const uint32_t headerSize = U32(h);
        const bool fields = U32(h + 16) == 3;
        palette_ = h + headerSize + (fields && headerSize == 40 ? 12 : 0);
        // The masks follow a 40-byte header, or lie in a header of 52 bytes or more; a header in
        // between has none to read, and the default masks serve.
        if (fields && (headerSize == 40 || headerSize >= 52)) {
            masks_[0] = U32(h + 40);
            masks_[1] = U32(h + 44);
            masks_[2] = U32(h + 48);
        } else if (bits_ == 16) {
            masks_[0] = 0x7C00, masks_[1] = 0x03E0, masks_[2] = 0x001F;
        } else {
            masks_[0] = 0xFF0000, masks_[1] = 0x00FF00, masks_[2] = 0x0000FF;
        }
        colours_ = (layout.head - (palette_ - h)) / 4;
        rows_ = h + layout.head;
        stride_ = (size_t(width_) * bits_ + 31) / 32 * 4;
        return true;
    }

    int Width() const { return width_; }
    int Height() const { return height_; }

    // Pixel (x, y), y counted from the top.
    Rgb At(int x, int y) const {
        const BYTE* row = rows_ + size_t(topDown_ ? y : height_ - 1 - y) * stride_;
        switch (bits_) {
        case 1:
        case 4:
        case 8: {
            const size_t bit = size_t(x) * bits_;
            const unsigned index = (row[bit / 8] >> (8 - bits_ - bit % 8)) & ((1u << bits_) - 1);
            if (index >= colours_) return Rgb{0, 0, 0};
            const BYTE* q = palette_ + size_t(index) * 4;
            return Rgb{q[2], q[1], q[0]};
        }
        case 24: {
            const BYTE* q = row + size_t(x) * 3;
            return Rgb{q[2], q[1], q[0]};
        }
        default: {
            const uint32_t v = bits_ == 16 ? uint32_t(row[size_t(x) * 2] | row[size_t(x) * 2 + 1] << 8)
                                           : U32(row + size_t(x) * 4);
            return Rgb{Channel(v, masks_[0]), Channel(v, masks_[1]), Channel(v, masks_[2])};
        }
        }
    }

private:
    // The value under a colour mask, scaled to 0..255.
    static BYTE Channel(uint32_t v, uint32_t mask) {
        if (!mask) return 0;
        int shift = 0;
        while (!((mask >> shift) & 1))
            ++shift;
        const uint32_t top = mask >> shift;
        return static_cast<BYTE>(((v & mask) >> shift) * 255 / top);
    }

    int width_ = 0;
    int height_ = 0;
    bool topDown_ = false;
    uint16_t bits_ = 0;
    const BYTE* palette_ = nullptr;
    size_t colours_ = 0;
    const BYTE* rows_ = nullptr;
    size_t stride_ = 0;
    uint32_t masks_[3] = {0, 0, 0};
};

// Draws graphics onto a canvas: world (x, y) maps to pixel ((x - x0) * scale + dx, h - 1 - ...).
struct Painter {
    Canvas& canvas;
    double x0, y0, scale, dx, dy;
    hostdb::InsertGate gate{nullptr, hostdb::PixelMap{scale, dx - x0 * scale, -scale,
                                                      canvas.height - 1 - dy + y0 * scale}};
    int insideBlocks = 0;

    void ToPixel(const MatrixStruct& frame, double x, double y, double z, double& px, double& py) const {
        hostgeom::TransformPoint(&frame, x, y, z);
        px = (x - x0) * scale + dx;
        py = canvas.height - 1 - ((y - y0) * scale + dy);
    }

    static Rgb ColourOf(const GraphicStruct* g) {
        if (g->penColor < 0) return Rgb{0, 0, 0};
        const auto c = static_cast<DWORD>(g->penColor);
        return Rgb{BYTE(c & 0xFF), BYTE((c >> 8) & 0xFF), BYTE((c >> 16) & 0xFF)};
    }

    void Vertices(const GraphicStruct* g, const MatrixStruct& frame) {
        const Rgb colour = ColourOf(g);
        double px = 0, py = 0, fx = 0, fy = 0;
        bool first = true;
        for (const VertexStruct& v : g->vertices) {
            double x, y;
            ToPixel(frame, v.x, v.y, v.z, x, y);
            if (first) {
                fx = x, fy = y;
                canvas.Plot(static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)), colour);
            } else if (v.flags & VERTEX_FLAG_DRAWN) {
                canvas.Line(px, py, x, y, colour);
            }
            px = x, py = y;
            first = false;
        }
        if (hostdb::DrawsClosingEdge(g)) canvas.Line(px, py, fx, fy, colour);
    }

    void Arc(const GraphicStruct* g, const MatrixStruct& frame) {
        const ArcData& a = *g->arc;
        double c[3], u[3], v[3];
        hostdb::ArcFrame(a, c, u, v);
        const double sweep = std::min(a.end - a.start, 2 * M_PI);
        const int n = std::max(2, static_cast<int>(kArcChords * sweep / (2 * M_PI)) + 1);
        double px = 0, py = 0;
        for (int i = 0; i <= n; ++i) {
            const double t = a.start + sweep * i / n;
            double x, y;
            ToPixel(frame, c[0] + u[0] * std::cos(t) + v[0] * std::sin(t),
                    c[1] + u[1] * std::cos(t) + v[1] * std::sin(t),
                    c[2] + u[2] * std::cos(t) + v[2] * std::sin(t), x, y);
            if (i) canvas.Line(px, py, x, y, ColourOf(g));
            px = x, py = y;
        }
    }

    // An image fills the pixel box of its two corners.
    void Image(const GraphicStruct* g, const MatrixStruct& frame) {
        DibReader dib;
        if (!g->image || g->vertices.size() < 2 || !dib.Open(g->image->dib)) return;
        double ax, ay, bx, by;
        ToPixel(frame, g->vertices[0].x, g->vertices[0].y, g->vertices[0].z, ax, ay);
        ToPixel(frame, g->vertices[1].x, g->vertices[1].y, g->vertices[1].z, bx, by);
        const double left = std::max(std::min(ax, bx), 0.0),
                     right = std::min(std::max(ax, bx), canvas.width - 1.0);
        const double top = std::max(std::min(ay, by), 0.0),
                     bottom = std::min(std::max(ay, by), canvas.height - 1.0);
        const double w = std::fabs(bx - ax), h = std::fabs(by - ay);
        if (!(left <= right) || !(top <= bottom) || !(w > 0.0) || !(h > 0.0)) return;
        for (int y = static_cast<int>(std::ceil(top)); y <= static_cast<int>(bottom); ++y)
            for (int x = static_cast<int>(std::ceil(left)); x <= static_cast<int>(right); ++x) {
                const int sx = std::clamp(static_cast<int>((x - std::min(ax, bx)) / w * dib.Width()), 0,
                                          dib.Width() - 1);
                const int sy = std::clamp(static_cast<int>((y - std::min(ay, by)) / h * dib.Height()), 0,
                                          dib.Height() - 1);
                canvas.Plot(x, y, dib.At(sx, sy));
            }
    }

    void Draw(const GraphicStruct* g, const MatrixStruct& frameIn, int depth) {
        if (depth > HOST_MAX_NESTING || g->kind == GRAPHIC_KIND_EED || !(g->flags & GRAPHIC_FLAG_VISIBLE)) return;
        if (insideBlocks) gate.Charge(g->vertices.size());
        MatrixStruct frame = frameIn;
        if (g->matrix) hostgeom::Multiply4(g->matrix->m, frameIn.m, frame.m); // own frame, then the parent's
        if (!(g->flags & GRAPHIC_FLAG_OUTLINE_HIDDEN)) {
            if (g->kind == GRAPHIC_KIND_IMAGE)
                Image(g, frame);
            else
                Vertices(g, frame);
            if (g->arc) Arc(g, frame);
        }
        const GraphicStruct* block = nullptr;
        MatrixStruct inner;
        if (g->insert && hostdb::InsertContents(g, frame, block, inner)) {
            switch (gate.Decide(block, inner, depth + 1, 0, 0, canvas.width, canvas.height, 2, uint64_t(g->penColor))) {
            case hostdb::InsertVerdict::Walk:
                gate.Measures().Enter(block);
                ++insideBlocks;
                Draw(block, inner, depth + 1);
                --insideBlocks;
                gate.Measures().Leave();
                break;
            case hostdb::InsertVerdict::Dot:
                canvas.Plot(static_cast<int>(std::floor(gate.DotX())), static_cast<int>(std::floor(gate.DotY())),
                            ColourOf(g));
                break;
            case hostdb::InsertVerdict::Skip:
                break;
            }
        }
        for (const GraphicStruct* c = g->first; c; c = c->next)
            Draw(c, frame, depth + 1);
    }
};

// A new moveable block holding the canvas as a packed 24-bit DIB (rows bottom-up), or null.
HGLOBAL ToDib(const Canvas& canvas) {
    const size_t stride = (size_t(canvas.width) * 24 + 31) / 32 * 4;
    HGLOBAL block =
        GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + stride * canvas.height);
    if (!block) return nullptr;
    auto* bytes = static_cast<BYTE*>(GlobalLock(block));
    if (!bytes) {
        GlobalFree(block);
        return nullptr;
    }
    BITMAPINFOHEADER header{};
    header.biSize = sizeof header;
    header.biWidth = canvas.width;
    header.biHeight = canvas.height;
    header.biPlanes = 1;
    header.biBitCount = 24;
    header.biCompression = BI_RGB;
    header.biSizeImage = static_cast<DWORD>(stride * canvas.height);
    std::memcpy(bytes, &header, sizeof header);
    for (int y = 0; y < canvas.height; ++y) {
        BYTE* row = bytes + sizeof header + size_t(canvas.height - 1 - y) * stride;
        for (int x = 0; x < canvas.width; ++x) {
            const Rgb& p = canvas.pixels[size_t(y) * size_t(canvas.width) + size_t(x)];
            row[x * 3] = p.b;
            row[x * 3 + 1] = p.g;
            row[x * 3 + 2] = p.r;
        }
    }
    GlobalUnlock(block);
    return block;
}

} // namespace

extern "C" {

HGLOBAL GraphicMakeDIB(GraphicStruct* graphic, DrawingStruct*, SIZE size, int, int, HGLOBAL* out, int) {
    if (out) *out = nullptr;
    if (!graphic || size.cx <= 0 || size.cy <= 0 || size.cx > kMaxSide || size.cy > kMaxSide ||
        int64_t(size.cx) * size.cy > kMaxPixels)
        return nullptr;
    Canvas canvas(size.cx, size.cy);
    DibReader dib;
    if (graphic->kind == GRAPHIC_KIND_IMAGE && graphic->image && dib.Open(graphic->image->dib)) {
        // An image is its own picture, scaled to the size.
        for (int y = 0; y < canvas.height; ++y)
            for (int x = 0; x < canvas.width; ++x)
                canvas.Plot(x, y,
                            dib.At(int(int64_t(x) * dib.Width() / canvas.width),
                                   int(int64_t(y) * dib.Height() / canvas.height)));
    } else {
        ExtentsStruct extents;
        if (!GraphicGetExactExtents(graphic, &extents, nullptr)) return nullptr;
        const double w = extents.x2 - extents.x1, h = extents.y2 - extents.y1;
        double scale = 1.0;
        if (w > 0.0 || h > 0.0)
            scale = std::min(w > 0.0 ? (canvas.width - 1) / w : HUGE_VAL,
                             h > 0.0 ? (canvas.height - 1) / h : HUGE_VAL);
        if (!std::isfinite(scale) || !(scale > 0.0)) scale = 1.0;
        Painter painter{canvas,
                        extents.x1,
                        extents.y1,
                        scale,
                        (canvas.width - 1 - w * scale) / 2,
                        (canvas.height - 1 - h * scale) / 2};
        painter.Draw(graphic, MatrixStruct{}, 0);
    }
    HGLOBAL block = ToDib(canvas);
    if (out) *out = block;
    return block;
}

} // extern "C"
