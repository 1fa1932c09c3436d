// Gradient-fill brushes: which types and modes the host offers, the checks of a gradient block
// against its size and the size field the host keeps in it.
#include "gradientfill.h"
#include "records.h"

#include <coredb/styles.h>

#include <array>
#include <cmath>
#include <cstring>
#include <mutex>

namespace {

constexpr int kGradientTypes = 7;

struct ModeTable {
    std::mutex lock;
    std::array<HostGradientModes, kGradientTypes> types{};
};
ModeTable& Modes() {
    static auto* table = new ModeTable;
    return *table;
}

HostGradientModes ModesOf(int type) {
    std::lock_guard guard(Modes().lock);
    return Modes().types[size_t(type)];
}

float Distance(float x, float y) {
    return float(std::hypot(double(x), double(y)));
}

// The size field of a gradient: how far it reaches before the type's scaling (1 where that is no
// positive finite number).
float Reach(const hostdb::GradientView& v) {
    const auto point = [&](int i) { return i < v.count ? v.Point(i) : GradientBrushPoint{}; };
    float reach = 1.0f;
    switch (v.header.type) {
    case GRADIENT_TYPE_RADIAL: reach = std::fabs(point(1).x); break;
    case GRADIENT_TYPE_DIAMOND: reach = Distance(point(1).x, point(1).y); break;
    case GRADIENT_TYPE_ANGLE: reach = Distance(point(1).x - point(0).x, point(1).y - point(0).y); break;
    case GRADIENT_TYPE_CUSTOM:
    case GRADIENT_TYPE_CUSTOM_CURVED:
        reach = 0.0f;
        for (int i = 1; i < v.count; ++i) {
            const GradientBrushPoint p = v.Point(i);
            const float d = Distance(p.x, p.y);
            if (std::isfinite(d) && d > reach) reach = d;
        }
        break;
    default: break;
    }
    return std::isfinite(reach) && reach > 0.0f ? reach : 1.0f;
}

} // namespace

namespace hostdb {

bool ReadGradient(const void* block, size_t size, GradientView* out) {
    if (!block || size < size_t(kGradientBrushHeaderSize)) return false;
    GradientView v;
    v.bytes = static_cast<const BYTE*>(block);
    std::memcpy(&v.header, block, sizeof v.header);
    if (v.header.type < GRADIENT_TYPE_LINEAR || v.header.type > GRADIENT_TYPE_CUSTOM_CURVED) return false;
    if (v.header.count < 0) return false;
    const size_t need = size_t(kGradientBrushHeaderSize) + size_t(v.header.count) * kGradientBrushPointSize +
                        ((v.header.flags & GRADIENT_FLAG_TRAILER) ? size_t(kGradientBrushTrailerSize) : 0);
    if (need > size) return false;
    v.count = v.header.count;
    if (out) *out = v;
    return true;
}

GradientBrushPoint GradientView::Point(int i) const {
    GradientBrushPoint p;
    std::memcpy(&p, bytes + kGradientBrushHeaderSize + size_t(i) * kGradientBrushPointSize, sizeof p);
    return p;
}

} // namespace hostdb

void HostSetGradientModes(int type, const HostGradientModes& modes) {
    if (type < 0 || type >= kGradientTypes) return;
    std::lock_guard guard(Modes().lock);
    Modes().types[size_t(type)] = modes;
}

HostGradientModes HostGetGradientModes(int type) {
    if (type < 0 || type >= kGradientTypes) return HostGradientModes{false, 0, 0, true, true};
    return ModesOf(type);
}

void HostResetGradientModes() {
    std::lock_guard guard(Modes().lock);
    Modes().types.fill(HostGradientModes{});
}

extern "C" {

int gdpInitDefaultGradientBrush(int type, void* block) {
    if (type < GRADIENT_TYPE_LINEAR || type > GRADIENT_TYPE_CUSTOM_CURVED) return 0;
    // Each type spans the square (-1, -1)-(1, 1) that the fitted modes lay over the figure: the
    // two-point types from the centre (linear: from the left edge to the right one; reflected: the
    // outer colour at both edges), the custom ones a centre and the square's corners.
    struct Default {
        float x0, y0, x1, y1;
    };
    static constexpr Default kTwoPoints[5] = {
        {-1.f, 0.f, 1.f, 0.f}, // linear
        {0.f, 0.f, 1.f, 0.f},  // radial: the radius 1
        {0.f, 0.f, 1.f, 0.f},  // angle: starting along x
        {0.f, 0.f, 2.f, 0.f},  // reflected: the outer colour half-way, at x = 1
        {0.f, 0.f, 1.f, 0.f},  // diamond: the radius vector
    };
    static constexpr float kSquare[4][2] = {{-1.f, -1.f}, {1.f, -1.f}, {1.f, 1.f}, {-1.f, 1.f}};
    const bool custom = type == GRADIENT_TYPE_CUSTOM || type == GRADIENT_TYPE_CUSTOM_CURVED;
    const int count = custom ? 5 : 2;
    const int size = kGradientBrushHeaderSize + count * kGradientBrushPointSize;
    if (!block) return size;
    std::memset(block, 0, size_t(size));
    GradientBrushHeader h{};
    h.type = type;
    h.focusScale = 1.0f;
    h.count = SHORT(count);
    static constexpr DWORD kColours[3] = {0x0000FF, 0x00FF00, 0xFF0000}; // red, green, blue as stored
    auto* bytes = static_cast<BYTE*>(block);
    for (int i = 0; i < count; ++i) {
        GradientBrushPoint p{};
        if (custom) {
            if (i > 0) p.x = kSquare[i - 1][0], p.y = kSquare[i - 1][1];
        } else {
            const Default& d = kTwoPoints[type];
            p.x = i ? d.x1 : d.x0;
            p.y = i ? d.y1 : d.y0;
        }
        p.colour = kColours[i % 3];
        std::memcpy(bytes + kGradientBrushHeaderSize + size_t(i) * kGradientBrushPointSize, &p, sizeof p);
    }
    std::memcpy(block, &h, sizeof h);
    hostdb::GradientView v;
    hostdb::ReadGradient(block, size_t(size), &v);
    h.size = Reach(v);
    std::memcpy(block, &h, sizeof h);
    return size;
}

int gdpGetAvailGradientBrushTypes(int* types) {
    if (!types) return 0;
    int offered = 0;
    for (int t = 0; t < kGradientTypes; ++t) {
        types[t] = ModesOf(t).available ? 1 : 0;
        offered += types[t];
    }
    return offered;
}

int gdpIsGradBrushModeAvailable(const void* block, int fitMode, int originMode) {
    if (!block) return 0;
    // A host block is read no further than its size; other memory is taken to hold the header.
    if (hostdb::IsHostBlock(block) && DBAPIGetSize(block) < size_t(kGradientBrushHeaderSize)) return 0;
    GradientBrushHeader h;
    std::memcpy(&h, block, sizeof h);
    if (h.type < GRADIENT_TYPE_LINEAR || h.type > GRADIENT_TYPE_CUSTOM_CURVED) return 0;
    if (fitMode < -1 || fitMode > 2 || originMode < -1 || originMode > 1) return 0;
    const HostGradientModes m = ModesOf(h.type);
    int answer = GRADIENT_MODE_AVAILABLE;
    if (fitMode >= 0 && !(m.fitModes & (1u << fitMode))) answer = 0;
    if (originMode >= 0 && !(m.originModes & (1u << originMode))) answer = 0;
    if (m.fitFixed) answer |= GRADIENT_MODE_FIT_FIXED;
    // The origin only matters where the gradient is not fitted to the figure.
    if (m.originFixed || h.fitMode != GRADIENT_FIT_NONE) answer |= GRADIENT_MODE_ORIGIN_FIXED;
    return answer;
}

int gdpIsGradientBrushDataValid(const void* block, int size) {
    return size > 0 && hostdb::ReadGradient(block, size_t(size), nullptr) ? 1 : 0;
}

int BrushStyleGradientBrushDataUpdate(TableStruct* table, LONG id) {
    if (!table || (BrushStyleGetFlags(table, id) & BRUSH_FLAG_KIND_MASK) != BRUSH_FLAG_GRADIENT) return 0;
    void* block = nullptr;
    const int size = BrushStyleGetBitmap(table, id, &block);
    hostdb::GradientView v;
    if (size <= 0 || !hostdb::ReadGradient(block, size_t(size), &v)) return 0;
    const float reach = Reach(v);
    std::memcpy(static_cast<BYTE*>(block) + offsetof(GradientBrushHeader, size), &reach, sizeof reach);
    return 1;
}

int gdpFillGradientBrush(HDC dc, const void* block, int size, const POINT* points, const INT* rings, int ringCount,
                         const double* frame) {
    hostdb::GradientView v;
    if (!dc || size <= 0 || !hostdb::ReadGradient(block, size_t(size), &v)) return 0;
    static constexpr double kPixels[6] = {1, 0, 0, 0, 1, 0};
    return hostdb::FillGradientRings(dc, v, points, rings, ringCount, frame ? frame : kPixels, ALTERNATE, 0) ? 1
                                                                                                              : 0;
}

} // extern "C"
