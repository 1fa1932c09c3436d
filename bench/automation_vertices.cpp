// Vertex and Vertices objects on a polyline of N vertices, through their interfaces: For Each over
// the enumerator, Add at the end N times, an indexed loop of Item(i) (the collection walks on from
// the last index asked), X read in world mode under a chain of ten moved parents, and deleting the
// first vertex while a thousand others are wrapped (each wrapper told its vertex's new place).
// GxAutomation is loaded from the module folder.
#include <benchmark/benchmark.h>

#include "automationbench.h"

#include <oleauto.h>

#include <vector>

namespace {

struct Session {
    IApplication* app = HookedApplication("gxbench_vertices");
};

Session& S() {
    static Session* s = new Session; // kept for the process
    return *s;
}

// A number (VT_R8 or VT_I4), or an omitted argument (VT_ERROR).
VARIANT Value(VARTYPE vt, double d = 0) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    if (vt == VT_R8) v.dblVal = d;
    else if (vt == VT_I4) v.lVal = LONG(d);
    else v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

// A drawing with one polyline of n vertices under `depth` groups, each moved by 1 along x; the
// Graphic object and its Vertices are held.
struct Polyline {
    DrawingStruct* drawing = HostDrawingNew(AppGetCurrentApp());
    GraphicStruct* line = nullptr;
    IGraphic* graphic = nullptr;
    Vertices* vertices = nullptr;
    Polyline(int64_t n, int depth = 0) {
        GraphicStruct* parent = DrawingGetModelRoot(drawing);
        for (int d = 0; d < depth; ++d) {
            GraphicStruct* group = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_GROUP, 0, 1);
            GraphicAdd(parent, group);
            MatrixStruct* move = MatrixSingle();
            MatrixGetData(move)[12] = 1;
            GraphicSetMatrix(group, move, 0);
            MatrixDispose(&move);
            parent = group;
        }
        line = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
        for (int64_t k = 0; k < n; ++k) {
            VertexStruct* v = VertexNewEx(double(k), 0, 0);
            GraphicVertexAdd(line, v);
            VertexDispose(&v);
        }
        GraphicAdd(parent, line);
        S().app->_GDispatch(HostHandleToI4(line), nullptr, &graphic, nullptr);
        graphic->get_Vertices(&vertices);
    }
    ~Polyline() {
        vertices->Release();
        graphic->Release();
        HostDrawingClose(&drawing);
    }
};

void ForEach(benchmark::State& state) {
    Polyline p(state.range(0));
    for (auto _ : state) {
        IUnknown* unknown = nullptr;
        p.vertices->get__NewEnum(&unknown);
        IEnumVARIANT* e = nullptr;
        unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e));
        unknown->Release();
        VARIANT item;
        int64_t seen = 0;
        while (e->Next(1, &item, nullptr) == S_OK) {
            VariantClear(&item);
            ++seen;
        }
        e->Release();
        if (seen != state.range(0)) state.SkipWithError("wrong count");
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ForEach)->Arg(100000)->Unit(benchmark::kMillisecond);

void AddAtTheEnd(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Polyline p(0);
        VARIANT missing = Value(VT_ERROR);
        state.ResumeTiming();
        for (int64_t k = 0; k < state.range(0); ++k) {
            VARIANT x = Value(VT_R8, double(k)), y = Value(VT_R8), z = Value(VT_R8);
            IVertex* v = nullptr;
            p.vertices->Add(&x, &y, &z, &missing, &missing, &missing, &missing, &missing, &missing, &missing,
                            &missing, &v);
            v->Release();
        }
        state.PauseTiming();
        if (GraphicVertexCount(p.line) != state.range(0)) state.SkipWithError("wrong count");
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(AddAtTheEnd)->Arg(100000)->Unit(benchmark::kMillisecond);

void IndexedItems(benchmark::State& state) {
    Polyline p(state.range(0));
    for (auto _ : state) {
        for (LONG i = 0; i < LONG(state.range(0)); ++i) {
            VARIANT index = Value(VT_I4, i);
            IVertex* v = nullptr;
            p.vertices->get_Item(&index, &v);
            v->Release();
        }
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(IndexedItems)->Arg(100000)->Unit(benchmark::kMillisecond);

void WorldX(benchmark::State& state) {
    Polyline p(16, 10);
    p.vertices->put_UseWorldCS(VARIANT_TRUE);
    VARIANT index = Value(VT_I4, 5);
    IVertex* v = nullptr;
    p.vertices->get_Item(&index, &v);
    for (auto _ : state) {
        double x = 0;
        v->get_X(&x);
        if (x != 15) state.SkipWithError("not in world coordinates");
    }
    v->Release();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(WorldX);

void DeleteFirstWithWrapped(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        Polyline p(state.range(0));
        std::vector<IVertex*> wrapped;
        const int64_t step = state.range(0) / 1000;
        for (int64_t k = 1; k < state.range(0); k += step) {
            VARIANT index = Value(VT_I4, double(k));
            IVertex* v = nullptr;
            p.vertices->get_Item(&index, &v);
            wrapped.push_back(v);
        }
        VARIANT first = Value(VT_I4);
        IVertex* head = nullptr;
        p.vertices->get_Item(&first, &head);
        state.ResumeTiming();
        head->Delete();
        state.PauseTiming();
        double x = 0;
        wrapped.back()->get_X(&x);
        if (x != double(1 + step * int64_t(wrapped.size() - 1))) state.SkipWithError("a wrapper lost its vertex");
        head->Release();
        for (IVertex* v : wrapped)
            v->Release();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(DeleteFirstWithWrapped)->Arg(100000)->Unit(benchmark::kMicrosecond);

} // namespace
