// A drawing's Graphics and GraphicSets through GxAutomation loaded from the module folder: For Each over
// N children, an indexed loop of Item(i) (linear: the collection steps on from the last index while the
// children stay the same), Item by the name of the last child, a set of N members enumerated, and
// GraphicSets.Add of N temporary sets released in the reverse order.
#include <benchmark/benchmark.h>

#include "automationbench.h"

#include <oleauto.h>

#include <vector>

namespace {

// Times collection access on one drawing: children by enumeration, index and name, members of a
// set by enumeration, and the making and releasing of many sets. Each benchmark builds a Children
// fixture before its timed loop, so filling the drawing is not measured. The fixture reaches its
// objects through the application held by the one Session, and its destructor lets them go after
// the loop. Both enumeration benchmarks count through Drain and compare the result with the size
// asked for.
struct Session {
    IApplication* app = HookedApplication("gxbench_sets");
};

Session& S() {
    static Session* s = new Session; // kept for the process
    return *s;
}

// A drawing of n polylines in its model space, the last named "last", and its root's Graphics.
struct Children {
    // Member initializers run before the constructor body, so the drawing already exists when the
    // body asks for its model root.
    DrawingStruct* drawing = HostDrawingNew(AppGetCurrentApp());
    IGraphic* root = nullptr;
    Graphics* graphics = nullptr;
    IDrawing* object = nullptr;
    std::vector<GraphicStruct*> children;
    explicit Children(int64_t n) {
        GraphicStruct* model = DrawingGetModelRoot(drawing);
        children.reserve(size_t(n));
        for (int64_t k = 0; k < n; ++k) {
            GraphicStruct* g = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_CUSTOM, 0, 1);
            GraphicAdd(model, g);
            children.push_back(g);
        }
        // The guard matters for n = 0, which TemporarySetsReleasedInReverse uses: back() on an
        // empty vector is undefined.
        if (!children.empty()) GraphicSetInfoString(children.back(), "last", 0);
        // The tests short-circuit from left to right, so root is known to be non-null before it is
        // used to get graphics and object.
        if (FAILED(S().app->_GDispatch(HostHandleToI4(model), nullptr, &root, nullptr)) || !root ||
            FAILED(root->get_Graphics(&graphics)) || FAILED(root->get_Drawing(&object)) || !object)
            AutomationBenchFail("no Graphics");
    }
    // The interface pointers are released while their drawing is still open; closing comes last.
    ~Children() {
        object->Release();
        graphics->Release();
        root->Release();
        HostDrawingClose(&drawing);
    }
};

// The variant holds a plain number and owns nothing, so callers need not clear it.
VARIANT Long(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// Next(1) to the end of an enumerator; the number of elements.
int64_t Drain(IUnknown* source) {
    // QueryInterface adds a reference of its own, released below; the caller still owns source and
    // must release it.
    IEnumVARIANT* e = nullptr;
    if (!source || FAILED(source->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e))))
        AutomationBenchFail("no enumerator");
    int64_t n = 0;
    VARIANT v;
    ULONG fetched = 0;
    while (e->Next(1, &v, &fetched) == S_OK) {
        // Clearing drops the element's reference before the next fetch, so the loop holds one
        // element at a time.
        VariantClear(&v);
        ++n;
    }
    e->Release();
    return n;
}

void ForEach(benchmark::State& state) {
    Children c(state.range(0));
    for (auto _ : state) {
        // Drain leaves an enumerator at its end, so each iteration asks for a new one.
        IUnknown* e = nullptr;
        c.graphics->get__NewEnum(&e);
        if (Drain(e) != state.range(0)) state.SkipWithError("wrong count");
        e->Release();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ForEach)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void ItemIndexLoop(benchmark::State& state) {
    Children c(state.range(0));
    for (auto _ : state)
        for (LONG i = 0; i < LONG(state.range(0)); ++i) {
            VARIANT index = Long(i);
            IGraphic* g = nullptr;
            if (FAILED(c.graphics->get_Item(&index, &g))) state.SkipWithError("Item failed");
            g->Release();
        }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ItemIndexLoop)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void ItemByName(benchmark::State& state) {
    Children c(state.range(0));
    VARIANT name;
    name.vt = VT_BSTR;
    // The child is named "last" in lower case, so finding it depends on a match that ignores case.
    name.bstrVal = SysAllocString(u"LAST");
    for (auto _ : state) {
        IGraphic* g = nullptr;
        if (FAILED(c.graphics->get_Item(&name, &g))) state.SkipWithError("Item failed");
        g->Release();
    }
    VariantClear(&name);
    // One lookup counts as N items, which makes the rate per child and lets the two sizes be
    // compared.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ItemByName)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void SetEnumerated(benchmark::State& state) {
    Children c(state.range(0));
    GraphicSets* sets = nullptr;
    GraphicSet* set = nullptr;
    VARIANT missing;
    // VT_ERROR with DISP_E_PARAMNOTFOUND is how Automation marks an omitted optional argument.
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    if (FAILED(c.object->get_GraphicSets(&sets)) || FAILED(sets->Add(&missing, &missing, &set)))
        AutomationBenchFail("no set");
    // The set is filled from the drawing's own enumerator before timing starts, so only walking
    // its members is measured.
    IUnknown* e = nullptr;
    c.graphics->get__NewEnum(&e);
    IEnumVARIANT* children = nullptr;
    e->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&children));
    VARIANT v;
    ULONG fetched = 0;
    while (children->Next(1, &v, &fetched) == S_OK) {
        IGraphic* g = nullptr;
        // g carries its own reference, apart from the one in v, so both are let go on each pass.
        v.pdispVal->QueryInterface(IID_IGraphic, reinterpret_cast<void**>(&g));
        set->AddGraphic(g, &missing, &missing);
        g->Release();
        VariantClear(&v);
    }
    children->Release();
    e->Release();
    for (auto _ : state) {
        IUnknown* members = nullptr;
        set->get__NewEnum(&members);
        if (Drain(members) != state.range(0)) state.SkipWithError("wrong count");
        members->Release();
    }
    set->Release();
    sets->Release();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(SetEnumerated)->Arg(100000)->Unit(benchmark::kMillisecond);

void TemporarySetsReleasedInReverse(benchmark::State& state) {
    // No children are needed here; the fixture only supplies a drawing whose sets can be reached.
    Children c(0);
    GraphicSets* sets = nullptr;
    if (FAILED(c.object->get_GraphicSets(&sets))) AutomationBenchFail("no GraphicSets");
    VARIANT missing, temporary;
    missing.vt = VT_ERROR;
    missing.scode = DISP_E_PARAMNOTFOUND;
    temporary.vt = VT_BOOL;
    temporary.boolVal = VARIANT_TRUE;
    // Sized once outside the timed loop; every iteration overwrites the same slots with new sets.
    std::vector<GraphicSet*> made(size_t(state.range(0)));
    for (auto _ : state) {
        for (GraphicSet*& set : made)
            sets->Add(&missing, &temporary, &set);
        // Release starts with the set added last: for 10000 sets, slot 9999 goes first and slot 0
        // last.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            (*it)->Release();
    }
    sets->Release();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(TemporarySetsReleasedInReverse)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
