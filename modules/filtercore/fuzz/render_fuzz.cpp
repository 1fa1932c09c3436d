// Builds a small drawing from the bytes (polylines with pen-up vertices, arcs, texts, inserts of up to
// four blocks, each block inserting those made before it, layers on and off, dash patterns, widths and
// colours, with NaN, huge and zero values among them) and renders it whole and band by band at a few
// dozen pixels. A crash, a leak or a sanitizer report is a fault; a refused request is not.
#include "dbutil/dbapiadd.h"

#include <coredb.h>
#include <coredb/arcs.h>
#include <coredb/blocks.h>
#include <coredb/geometry.h>
#include <coredb/text.h>
#include <hostapp.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <string>
#include <unistd.h>

namespace {

// Consumes the input front to back; past its end every read gives zero.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool Empty() const { return m_pos >= m_size; }
    uint8_t Byte() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    // A coordinate: mostly small integers and halves, sometimes a value that breaks arithmetic.
    double Value() {
        const uint8_t b = Byte();
        switch (b) {
        case 0xF8:
            return std::numeric_limits<double>::quiet_NaN();
        case 0xF9:
            return std::numeric_limits<double>::infinity();
        case 0xFA:
            return -std::numeric_limits<double>::infinity();
        case 0xFB:
            return 1e300;
        case 0xFC:
            return -1e300;
        case 0xFD:
            return 1e-300;
        case 0xFE:
            return 4e9; // beyond 32-bit pixels once mapped
        case 0xFF: {
            double raw = 0;
            uint8_t bytes[sizeof raw];
            for (uint8_t& x : bytes)
                x = Byte();
            std::memcpy(&raw, bytes, sizeof raw);
            return raw;
        }
        default:
            return (int(b) - 124) * 0.5;
        }
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

constexpr int kMaxGraphics = 48;
constexpr int kMaxVertices = 12;
constexpr int kMaxBlocks = 4;

LONG Colour(Bytes& in) {
    const uint8_t b = in.Byte();
    if (b < 8) return b == 0 ? HOST_COLOR_BYLAYER : HOST_COLOR_BYBLOCK;
    return static_cast<LONG>(RGB(b, in.Byte(), in.Byte()));
}

// The pen of a graphic: colour, width, line style and layer from the bytes.
void SetPen(Bytes& in, GraphicStruct* g, const LONG* styles, int styleCount, const TableEntry* layers,
            int layerCount) {
    const uint8_t what = in.Byte();
    GraphicSetPenColor(g, Colour(in));
    if (what & 1) GraphicSetPenWidth(g, in.Value());
    if ((what & 2) && styleCount > 0) GraphicSetPenStyle(g, styles[in.Byte() % styleCount]);
    if ((what & 4) && layerCount > 0) GraphicSetLayer(g, layers[in.Byte() % layerCount]);
    if (what & 8) {
        GraphicSetBrushStyle(g, 1);
        GraphicSetBrushColor(g, Colour(in));
    }
    if (what & 16) GraphicRecSetFlags(g, GraphicRecFlags(g) & ~DWORD{GRAPHIC_FLAG_VISIBLE});
}

GraphicStruct* Polyline(Bytes& in) {
    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_PLAIN, 0, 1);
    const int count = in.Byte() % kMaxVertices + 1;
    const uint8_t penUps = in.Byte();
    for (int i = 0; i < count; ++i) {
        const double x = in.Value();
        const double y = in.Value();
        VertexStruct* v = VertexNewEx(x, y, 0);
        if (penUps & (1u << (i % 8))) VertexSetFlags(v, VertexGetFlags(v) & ~WORD{VERTEX_FLAG_DRAWN});
        GraphicVertexAdd(g, v);
        VertexDispose(&v);
    }
    return g;
}

GraphicStruct* Arc(Bytes& in) {
    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_ARC, 0, 1);
    const uint8_t form = in.Byte() % 4;
    const double x = in.Value(), y = in.Value(), r1 = in.Value();
    switch (form) {
    case 0:
        ArcSetXYR(g, x, y, 0, r1);
        break;
    case 1: {
        const double start = in.Value(), end = in.Value();
        ArcSetXYRSE(g, x, y, 0, r1, start, end);
        break;
    }
    case 2: {
        const double r2 = in.Value(), start = in.Value(), end = in.Value();
        ArcSetXYRRSE(g, x, y, 0, r1, r2, start, end);
        break;
    }
    default: {
        const double r2 = in.Value(), start = in.Value(), end = in.Value(), rotation = in.Value();
        ArcSetXYRRSERot(g, x, y, 0, r1, r2, start, end, rotation);
        break;
    }
    }
    return g;
}

GraphicStruct* Text(Bytes& in) {
    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_TEXT, 0, 1);
    VertexStruct* at = VertexNewEx(in.Value(), in.Value(), 0);
    const double width = in.Byte() & 1 ? in.Value() : 0.0;
    const double height = in.Value();
    const double angle = in.Value();
    static const int justifications[] = {
        0, TEXT_JUST_LEFT | TEXT_JUST_TOP, TEXT_JUST_CENTRE | TEXT_JUST_MIDDLE,
        TEXT_JUST_RIGHT | TEXT_JUST_BOTTOM, TEXT_JUST_CENTRE | TEXT_JUST_BASELINE};
    const int justification = justifications[in.Byte() % 5];
    char text[24];
    const int length = in.Byte() % (sizeof text);
    for (int i = 0; i < length; ++i) {
        const uint8_t c = in.Byte();
        text[i] = c == 0 ? '\n' : static_cast<char>(c % 95 + 32);
    }
    text[length] = '\0';
    if (TextSetVWHAEx(g, at, width, height, angle, text, justification)) TextUpdate(g);
    VertexDispose(&at);
    return g;
}

GraphicStruct* Insert(Bytes& in, TableStruct* blocks, TableEntry block) {
    GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_INSERT, 0, 1);
    MatrixStruct* identity = MatrixNewEx();
    VertexStruct* scale = VertexNewEx(in.Value(), in.Value(), 1);
    VertexStruct* offset = VertexNewEx(in.Value(), in.Value(), 0);
    MatrixStruct* scaled = MatrixScaleEx(identity, scale);
    MatrixStruct* turned = MatrixRotateZEx(scaled, in.Value());
    MatrixStruct* placed = MatrixOffsetEx(turned, offset);
    InsertSetData(g, blocks, block, placed);
    MatrixDispose(&placed);
    MatrixDispose(&turned);
    MatrixDispose(&scaled);
    MatrixDispose(&identity);
    VertexDispose(&offset);
    VertexDispose(&scale);
    return g;
}

// The request: sizes, flags and a pixel limit.
struct Request {
    int width = 1;
    int height = 1;
    int redrawFlags = 0;
    int useViewExtents = 0;
    int useRenderScene = 0;
    int direction = 0;
    int64_t pixelLimit = 0;
};

Request ReadRequest(Bytes& in) {
    Request r;
    r.width = in.Byte() % 64 + 1;
    r.height = in.Byte() % 64 + 1;
    r.redrawFlags = in.Byte() & 7;
    const uint8_t options = in.Byte();
    r.useViewExtents = options & 1;
    r.useRenderScene = (options >> 1) & 1;
    r.direction = (options >> 2) & 1;
    // A limit of a few rows, so that several bands run; now and then one short of a single row.
    r.pixelLimit = int64_t{r.width} * (in.Byte() % 24) + ((options & 8) ? -1 : 0);
    return r;
}

void Render(const Request& r, DrawingStruct* drawing) {
    HBITMAP bitmap = RenderViewToBitmap(drawing, r.redrawFlags, r.useViewExtents, r.useRenderScene, nullptr,
                                        r.width, r.height);
    if (bitmap != nullptr) DeleteObject(bitmap);

    RenderBandState state;
    state.app = DrawingGetApp(drawing);
    state.drawing = drawing;
    state.redrawFlags = r.redrawFlags;
    state.useViewExtents = r.useViewExtents;
    state.useRenderScene = r.useRenderScene;
    state.pixelLimit = r.pixelLimit;
    state.width = r.width;
    state.totalHeight = r.height;
    state.direction = r.direction;
    // No more calls than rows (plus the one that reports the end).
    for (int calls = 0; calls <= r.height + 1 && state.percent < 100; ++calls)
        if (!RenderDrawingBand(&state)) break;
    if (state.dib != nullptr) GlobalFree(state.dib);
}

void Run(const uint8_t* data, size_t size) {
    Bytes in(data, size);
    if (size == 0) return;
    DrawingStruct* drawing = HostDrawingNew(AppGetCurrentApp());
    if (drawing == nullptr) return;
    GraphicStruct* model = DrawingGetModelRoot(drawing);
    TableStruct* styleTable = LineStyleGetHandle(drawing);
    TableStruct* blocks = BlocksFromDrawing(drawing);

    LONG styles[4];
    int styleCount = 0;
    TableEntry layers[4];
    int layerCount = 0;
    TableEntry made[kMaxBlocks]; // the blocks closed into the table
    int blockCount = 0;
    GraphicStruct* blockRoot = nullptr; // the block being filled, owned by the table once added

    const Request request = ReadRequest(in);
    for (int n = 0; n < kMaxGraphics && !in.Empty(); ++n) {
        const uint8_t op = in.Byte();
        GraphicStruct* g = nullptr;
        switch (op % 8) {
        case 0:
        case 1:
            g = Polyline(in);
            break;
        case 2:
            g = Arc(in);
            break;
        case 3:
            g = Text(in);
            break;
        case 4:
            // Of a block made before: in the block being filled, blocks nest in one another.
            if (blockCount > 0) g = Insert(in, blocks, made[in.Byte() % blockCount]);
            break;
        case 5: {
            // A dash pattern of up to 6 items.
            if (styleCount == 4) break;
            double dashes[6];
            const int count = in.Byte() % 7;
            for (int i = 0; i < count; ++i)
                dashes[i] = in.Value();
            const std::string name = "S" + std::to_string(styleCount);
            const LONG style = LineStyleNew(styleTable, name.c_str(), 0, 1, count, dashes);
            if (style != 0) styles[styleCount++] = style;
            break;
        }
        case 6: {
            if (layerCount == 4) break;
            const std::string name = "L" + std::to_string(layerCount);
            const int visible = in.Byte() & 1;
            const LONG colour = Colour(in);
            const double layerWidth = in.Value();
            const TableEntry layer =
                LayerNew(drawing, name.c_str(), visible, 0, 0, colour, HOST_LINESTYLE_SOLID, 0, layerWidth);
            if (layer != 0) layers[layerCount++] = layer;
            break;
        }
        default:
            // Starts a block: what follows until the next such step goes into it; a second one
            // closes it into the table.
            if (blockRoot == nullptr && blockCount < kMaxBlocks) {
                blockRoot = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_BLOCK, 0, 1);
            } else if (blockRoot != nullptr) {
                const std::string name = "B" + std::to_string(blockCount);
                const TableEntry block = BlocksAddBlock(blocks, name.c_str(), blockRoot);
                if (block == 0)
                    GraphicDispose(&blockRoot);
                else
                    made[blockCount++] = block;
                blockRoot = nullptr;
            }
            break;
        }
        if (g == nullptr) continue;
        SetPen(in, g, styles, styleCount, layers, layerCount);
        if (!GraphicAdd(blockRoot != nullptr ? blockRoot : model, g)) GraphicDispose(&g);
    }
    if (blockRoot != nullptr) GraphicDispose(&blockRoot); // a block never closed

    Render(request, drawing);
    HostDrawingClose(&drawing);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // A home folder of its own, so that the host's INI file is not the user's.
    static const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("gx_render_fuzz_" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove(home, ignored); // empty unless the host wrote its INI file
    });
    HostSetHomeDir(home.string());
    HostResetApplication();
    HostMeterSetQuiet(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Run(data, size);
    return 0;
}
