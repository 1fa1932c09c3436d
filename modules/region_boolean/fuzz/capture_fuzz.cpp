// Figure capture on graphics built from the bytes in a drawing of the object model: a kind (plain
// polyline, cosmetic fill or wide line, double line, curve, polyline object, arc, circle or ellipse),
// vertex lists with pen flags and the child layout, all on a small grid so that points meet. Each
// goes through the pen-run chaining, the outline copies, the contour readers and the figure checks.
// A capture must end, and either refuse or leave a figure of closed contours; a refused or failed
// capture leaves the figure alone.
#include "capture/capturesteps.h"

#include <coredb/arcs.h>
#include <gx_fuzz.h>
#include <hostapp.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

// GxAutomation's hook of the host's application record, as the host calls it.
extern "C" HRESULT AppHook(AppStruct* application, IUnknown* outer, IUnknown** out);

namespace {

using gxfuzz::ByteReader;
using regionbool::Contour;

constexpr int kMaxVertices = 48;
constexpr int kMaxChildren = 3;

struct Session {
    CComPtr<IApplication> app;
    CComPtr<IDrawing> drawing;
    DrawingStruct* host = nullptr;
    Session() {
        // The refusals' boxes are answered at once, without a word on the console.
        gx::SetMessageBoxResponder([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
        // A home of the target's own, the meter and the call log quiet.
        const auto home = std::filesystem::temp_directory_path() / "gx-fuzz-region-capture";
        std::filesystem::create_directories(home);
        HostSetHomeDir(home.string());
        HostMeterSetQuiet(true);
        HostSetDbCallLog(false);
        CComPtr<IUnknown> hooked;
        if (FAILED(AppHook(AppGetCurrentApp(), nullptr, &hooked)) || !hooked ||
            FAILED(hooked->QueryInterface(IID_IApplication, reinterpret_cast<void**>(&app))))
            std::abort();
        CComPtr<Drawings> drawings;
        VARIANT m;
        VariantInit(&m);
        m.vt = VT_ERROR;
        m.scode = DISP_E_PARAMNOTFOUND;
        if (FAILED(app->get_Drawings(&drawings)) || FAILED(drawings->Add(&m, &drawing)) || !drawing) std::abort();
        LONG handle = 0;
        drawing->get__Handle(&handle);
        host = static_cast<DrawingStruct*>(I4ToHostHandle(handle));
        if (!host) std::abort();
    }
};

Session& S() {
    static Session* s = new Session;
    return *s;
}

std::vector<HostOutlinePoint> Points(ByteReader& in) {
    std::vector<HostOutlinePoint> out;
    const int n = in.Byte() % (kMaxVertices + 1);
    for (int i = 0; i < n; ++i) {
        const uint8_t flags = in.Byte();
        HostOutlinePoint p;
        p.x = in.Real([](uint8_t b) { return double(b % 16) / 2; });
        p.y = in.Real([](uint8_t b) { return double(b % 16) / 2; });
        p.penDown = (flags & 1) != 0;
        out.push_back(p);
    }
    return out;
}

const char* Info(uint8_t b) {
    static const char* const infos[] = {nullptr, "Brush_Cosmetic", "Line_Width_Cosmetic", "Other"};
    return infos[b % 4];
}

// Children of `parent` from the bytes: outline polylines with an "Info", DATA records, or holders with
// children of their own (one level).
void Children(ByteReader& in, GraphicStruct* parent, int depth) {
    const int n = in.Byte() % (kMaxChildren + 1);
    for (int i = 0; i < n; ++i) {
        const uint8_t what = in.Byte();
        if (what % 3 == 0) {
            GraphicAdd(parent, GraphicNewEx(nullptr, -1, GRAPHIC_KIND_HIDDEN));
        } else {
            GraphicStruct* child = HostAddOutlineChild(parent, Points(in), Info(what >> 2));
            if (child && depth == 0 && what % 3 == 2) Children(in, child, 1);
        }
    }
}

GraphicStruct* Build(ByteReader& in) {
    static const char* const kinds[] = {"", "KVW50IntProp", "KVW25DblLine", "KVW30CURVE", "KVW50Polyline", "KVW30POINT"};
    const uint8_t choice = in.Byte();
    const bool closed = (choice & 0x80) != 0;
    GraphicStruct* g = nullptr;
    if ((choice & 0x7F) % 8 >= 6) {
        g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_ARC, 0, 1);
        const double r = in.Real([](uint8_t b) { return double(b % 8); });
        const double ratio = in.Real([](uint8_t b) { return double(b % 5) / 4; });
        const double start = in.Real([](uint8_t b) { return double(b % 8); });
        const double end = (choice & 1) ? start + 6.28318530718 : in.Real([](uint8_t b) { return double(b % 8); });
        const double turn = in.Real([](uint8_t b) { return double(b % 12) / 2; });
        ArcSetXYRRSERot(g, 4, 4, 0, r, r * ratio, start, end, turn);
        if (!GraphicAdd(DrawingGetModelRoot(S().host), g)) {
            GraphicDispose(&g);
            return nullptr;
        }
    } else {
        g = HostAddKindGraphic(S().host, kinds[(choice & 0x7F) % 8], Points(in), closed);
    }
    if (g) Children(in, g, 0);
    return g;
}

bool ClosedContour(const Contour& c) {
    if (c.PointCount < 1 || size_t(c.PointCount) > c.X.size() || size_t(c.PointCount) > c.Y.size()) return false;
    const size_t last = size_t(c.PointCount) - 1;
    return c.X[0] == c.X[last] && c.Y[0] == c.Y[last];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ByteReader in(data, size);
    Session& s = S();
    GraphicStruct* g = Build(in);
    if (!g) return 0;
    regionbool::PlaneFigureState figure;
    regionbool::ToolState tool;
    tool.HostApp = s.app;
    tool.ActiveDrawing = s.drawing;
    tool.Epsilon = (in.Byte() & 1) ? 1e-9 : 1e-7;
    gx::ClearMessageBoxLog();
    gx::ClearBeepLog();
    {
        CComPtr<Graphics> graphics;
        CComPtr<IGraphic> graphic;
        if (SUCCEEDED(s.drawing->get_Graphics(&graphics)) &&
            SUCCEEDED(graphics->GraphicFromID(GraphicGetID(g), &graphic))) {
            figure.FirstOuter.PointCount = -7;
            const bool captured = regionbool::CaptureFigure(tool, graphic, regionbool::FirstFigure(figure));
            if (captured) {
                if (!ClosedContour(figure.FirstOuter)) gxfuzz::Finding("an accepted outer contour is not closed");
                if (figure.FirstHoleCount < 0 || size_t(figure.FirstHoleCount) > figure.FirstHoles.size())
                    gxfuzz::Finding("the hole count does not fit the holes");
                for (int32_t i = 0; i < figure.FirstHoleCount; ++i)
                    if (!ClosedContour(figure.FirstHoles[size_t(i)])) gxfuzz::Finding("an accepted hole is not closed");
            } else if (figure.FirstOuter.PointCount != -7) {
                gxfuzz::Finding("a capture that failed wrote the figure");
            }
            if (tool.PickRejected != !gx::MessageBoxLog().empty())
                gxfuzz::Finding("a refusal without its message, or a message without a refusal");
            // Each capture asks the drawing for a set of its own: they go again, emptied first.
            CComPtr<GraphicSets> sets;
            LONG count = 0;
            if (SUCCEEDED(s.drawing->get_GraphicSets(&sets)) && SUCCEEDED(sets->get_Count(&count)))
                for (LONG k = count - 1; k >= 0; --k) {
                    CComVariant at(k);
                    CComPtr<GraphicSet> set;
                    VARIANT m = regionbool::MissingArg();
                    if (FAILED(sets->get_Item(&at, &set)) || !set) continue;
                    set->Clear(&m);
                    set->Delete();
                }
        }
        regionbool::ReleaseAll(figure, tool);
        tool.HostApp.Release();
    }
    GraphicDispose(&g);
    return 0;
}
