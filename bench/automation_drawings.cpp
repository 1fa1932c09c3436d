// The Drawings collection and a Drawing by name through IDispatch (ids looked up once) beside the vtable
// and the host's own calls: Drawings.Item by index and by name over 50 open drawings, Graphics.Count of
// a drawing's root graphic, and the reading of an STL file of 100 000 facets through Drawings.Open
// beside the host's own read of it (what `gxhost convert` does before it writes). GxAutomation is loaded
// from the module folder as the host loads it; the translators are the module folder's.
#include <benchmark/benchmark.h>

#include "automationbench.h"

#include <oleauto.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>

namespace {

constexpr int kDrawings = 50;
constexpr int kFacets = 100000;

struct Session {
    IApplication* app = HookedApplication("gxbench_drawings");
    Drawings* drawings = nullptr;
    IDrawing* last = nullptr;
    Graphics* graphics = nullptr;
    std::string stl;

    Session() {
        if (FAILED(app->get_Drawings(&drawings))) AutomationBenchFail("no Drawings");
        VARIANT none;
        VariantInit(&none);
        for (int i = 0; i < kDrawings; ++i) {
            IDrawing* d = nullptr;
            if (FAILED(drawings->Add(&none, &d))) AutomationBenchFail("no new drawing");
            if (last) last->Release();
            last = d;
        }
        // The last drawing holds ten graphics.
        GraphicStruct* root = DrawingRecCurrentRoot(static_cast<DrawingStruct*>(I4ToHostHandle(Handle(last))));
        for (int i = 0; i < 10; ++i)
            GraphicAdd(root, GraphicNewEx(nullptr, 0, GRAPHIC_KIND_PLAIN));
        if (FAILED(last->get_Graphics(&graphics))) AutomationBenchFail("no Graphics");
        stl = (std::filesystem::temp_directory_path() / "gxbench_drawings.stl").string();
        WriteStl(stl);
    }
    static LONG Handle(IDrawing* d) {
        LONG h = 0;
        d->get__Handle(&h);
        return h;
    }
    // A binary STL of a strip of triangles.
    static void WriteStl(const std::string& path) {
        std::ofstream out(path, std::ios::binary);
        char header[80] = "gxbench";
        out.write(header, sizeof header);
        const uint32_t count = kFacets;
        out.write(reinterpret_cast<const char*>(&count), 4);
        for (int i = 0; i < kFacets; ++i) {
            const float x = float(i / 2), y = float(i % 2);
            const float facet[12] = {0, 0, 1, x, y, 0, x + 1, y, 0, x, y + 1, 0};
            out.write(reinterpret_cast<const char*>(facet), sizeof facet);
            const uint16_t attribute = 0;
            out.write(reinterpret_cast<const char*>(&attribute), 2);
        }
    }
    static VARIANT Int(LONG value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_I4;
        v.lVal = value;
        return v;
    }
};

Session& S() {
    static Session session;
    return session;
}

// The index of a position, or the title of the drawing there.
VARIANT IndexArg(const benchmark::State& state, bool byName) {
    const LONG position = LONG(state.range(0));
    if (!byName) return Session::Int(position);
    VARIANT at = Session::Int(position);
    IDrawing* d = nullptr;
    S().drawings->get_Item(&at, &d);
    BSTR name = nullptr;
    d->get_Name(&name);
    d->Release();
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = name;
    return v;
}

void ItemVtable(benchmark::State& state, bool byName) {
    VARIANT index = IndexArg(state, byName);
    for (auto _ : state) {
        IDrawing* d = nullptr;
        if (FAILED(S().drawings->get_Item(&index, &d))) state.SkipWithError("Item failed");
        d->Release();
    }
    VariantClear(&index);
    state.SetItemsProcessed(state.iterations());
}

void ItemInvoke(benchmark::State& state, bool byName) {
    VARIANT index = IndexArg(state, byName);
    InvokeGet(state, S().drawings, u"Item", &index, 1);
    VariantClear(&index);
}

void BM_ItemByIndexVtable(benchmark::State& state) {
    ItemVtable(state, false);
}
void BM_ItemByIndexInvoke(benchmark::State& state) {
    ItemInvoke(state, false);
}
void BM_ItemByNameVtable(benchmark::State& state) {
    ItemVtable(state, true);
}
void BM_ItemByNameInvoke(benchmark::State& state) {
    ItemInvoke(state, true);
}

// Graphics.Count: the host's count, the vtable member and the member by name.
void BM_GraphicsCountHost(benchmark::State& state) {
    GraphicStruct* root = DrawingRecCurrentRoot(static_cast<DrawingStruct*>(I4ToHostHandle(Session::Handle(S().last))));
    for (auto _ : state)
        benchmark::DoNotOptimize(GraphicCount(root));
    state.SetItemsProcessed(state.iterations());
}

void BM_GraphicsCountVtable(benchmark::State& state) {
    for (auto _ : state) {
        LONG count = 0;
        S().graphics->get_Count(&count);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_GraphicsCountInvoke(benchmark::State& state) {
    InvokeGet(state, S().graphics, u"Count", nullptr, 0);
}

// Drawing.Graphics.Count as a script writes it: the Graphics handed out, its Count, the Graphics let go.
void BM_DrawingGraphicsCountInvoke(benchmark::State& state) {
    IDispatch* drawing = S().last;
    const DISPID graphicsId = DispatchId(drawing, u"Graphics");
    const DISPID countId = DispatchId(S().graphics, u"Count");
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    for (auto _ : state) {
        VARIANT graphics, count;
        VariantInit(&graphics);
        VariantInit(&count);
        drawing->Invoke(graphicsId, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &graphics, nullptr, nullptr);
        graphics.pdispVal->Invoke(countId, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &count, nullptr, nullptr);
        VariantClear(&graphics);
    }
    state.SetItemsProcessed(state.iterations());
}

// Reading the STL file: through Drawings.Open (and Close), and through the host's own read into a new
// drawing, as `gxhost convert` reads.
void BM_OpenStlThroughDrawings(benchmark::State& state) {
    BSTR name = SysAllocString(std::u16string(S().stl.begin(), S().stl.end()).c_str());
    VARIANT missing;
    VariantInit(&missing);
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    for (auto _ : state) {
        IDrawing* d = nullptr;
        if (FAILED(S().drawings->Open(name, nullptr, nullptr, &d))) state.SkipWithError("Open failed");
        d->Close(&missing, &missing, &missing);
        d->Release();
    }
    SysFreeString(name);
    state.SetItemsProcessed(state.iterations() * kFacets);
}

void BM_OpenStlThroughHost(benchmark::State& state) {
    S();
    AppStruct* app = AppGetCurrentApp();
    for (auto _ : state) {
        DrawingStruct* d = HostDrawingNew(app);
        char error[512];
        if (!GraphicFileOpenEx(nullptr, d, app, S().stl.c_str(), 0, error, sizeof error, 35))
            state.SkipWithError(error);
        HostDrawingClose(&d);
    }
    state.SetItemsProcessed(state.iterations() * kFacets);
}

BENCHMARK(BM_ItemByIndexVtable)->Arg(0)->Arg(25)->Arg(49);
BENCHMARK(BM_ItemByIndexInvoke)->Arg(0)->Arg(25)->Arg(49);
BENCHMARK(BM_ItemByNameVtable)->Arg(0)->Arg(25)->Arg(49);
BENCHMARK(BM_ItemByNameInvoke)->Arg(0)->Arg(25)->Arg(49);
BENCHMARK(BM_GraphicsCountHost);
BENCHMARK(BM_GraphicsCountVtable);
BENCHMARK(BM_GraphicsCountInvoke);
BENCHMARK(BM_DrawingGraphicsCountInvoke);
BENCHMARK(BM_OpenStlThroughDrawings)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenStlThroughHost)->Unit(benchmark::kMillisecond);

} // namespace
