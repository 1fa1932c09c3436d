// The extension collections of a drawing from a script's side: an indexed loop over TieSets (which
// has no enumerator: Item keeps its last position while the graph is unchanged), AddTie of many ties to
// one set, and an indexed loop over NamedUCSs. GxAutomation finds GxLinks and GxUcsManager in its
// "zemogxaddins" folder.
#include "automationbench.h"

#include <coredb/views.h>
#include <gxdispatch.h>
#include <tieapi.h>

namespace {

// Measures extension collections as a late-bound client meets them, on a drawing made and closed
// by name. The drawing's _Handle is turned back into the host's own structure, so the benchmarks
// can fill it with direct engine calls and then read or extend it through IDispatch. The two
// indexed loops share one helper and report their size for a complexity estimate; the AddTie
// benchmark instead makes and deletes its set in each iteration. Collections are handed out with a
// reference that the caller releases before the drawing closes.
struct Drawing {
    IApplication* app = nullptr;
    IDispatch* drawing = nullptr;
    DrawingStruct* host = nullptr;
    Drawing() {
        app = HookedApplication("gx-bench-extensions");
        IDispatch* drawings = nullptr;
        Drawings* typed = nullptr;
        if (FAILED(app->get_Drawings(&typed))) AutomationBenchFail("no Drawings");
        // Only the static type changes here: the single reference from get_Drawings is given up
        // through the IDispatch pointer after Add.
        drawings = typed;
        gx::ole::DispatchResult r = gx::ole::DispatchCall(drawings, u"Add", DISPATCH_METHOD);
        drawings->Release();
        if (FAILED(r.hr)) AutomationBenchFail("no drawing");
        drawing = r.value.pdispVal;
        // A reference of the struct's own, returned in the destructor, keeps the drawing alive
        // independently of the call result r.
        drawing->AddRef();
        host = static_cast<DrawingStruct*>(I4ToHostHandle(gx::ole::DispatchGet(drawing, u"_Handle").value.lVal));
    }
    ~Drawing() {
        gx::ole::DispatchCall(drawing, u"Close", DISPATCH_METHOD);
        drawing->Release();
        app->Release();
    }
    IDispatch* Collection(const char16_t* name) {
        gx::ole::DispatchResult r = gx::ole::DispatchGet(drawing, name);
        if (FAILED(r.hr)) AutomationBenchFail("no collection");
        r.value.pdispVal->AddRef();
        return r.value.pdispVal;
    }
};

// Item(0) ... Item(Count - 1), by Invoke.
void IndexedLoop(benchmark::State& state, IDispatch* collection, LONG count) {
    // Looked up once, so the loop times Item itself and not the name lookup.
    const DISPID id = DispatchId(collection, u"Item");
    for (auto _ : state) {
        for (LONG i = 0; i < count; ++i) {
            VARIANT index;
            index.vt = VT_I4;
            index.lVal = i;
            DISPPARAMS params{&index, nullptr, 1, 0};
            VARIANT result;
            VariantInit(&result);
            if (FAILED(collection->Invoke(id, IID_NULL, 0, DISPATCH_PROPERTYGET, &params, &result, nullptr, nullptr)))
                state.SkipWithError("Item failed");
            // Releases the object Item answered before the next index is asked for.
            VariantClear(&result);
        }
    }
    state.SetItemsProcessed(state.iterations() * count);
    // Complexity() fits the measured times against this N, here the number of items visited per
    // iteration.
    state.SetComplexityN(count);
}

void BM_TieSetsIndexedLoop(benchmark::State& state) {
    Drawing d;
    const LONG count = LONG(state.range(0));
    // Ties join neighbours in a chain, 1-2, 2-3 and so on, so each has its own pair of ids; with
    // 1000 the last is 1000-1001.
    for (LONG i = 0; i < count; ++i)
        TieNew(d.host, i + 1, i + 2, 0, nullptr, nullptr, 1);
    IDispatch* sets = d.Collection(u"TieSets");
    IndexedLoop(state, sets, count);
    sets->Release();
    // Deletes the same pairs while the host drawing is still open, since d closes it on leaving
    // the function.
    for (LONG i = 0; i < count; ++i)
        TieDelete(d.host, i + 1, i + 2, 0);
}
BENCHMARK(BM_TieSetsIndexedLoop)->Arg(1000)->Arg(10000)->Complexity()->Unit(benchmark::kMillisecond);

void BM_AddTieToOneSet(benchmark::State& state) {
    Drawing d;
    const LONG count = LONG(state.range(0));
    IDispatch* sets = d.Collection(u"TieSets");
    for (auto _ : state) {
        // A new tie between 1 and 2 gives the set its first member, so each iteration grows it
        // from the same start. This call, the set lookup and the argument setup are inside the
        // timed part.
        TieInfoStruct* record = TieNew(d.host, 1, 2, 0, nullptr, nullptr, 1);
        (void)record;
        VARIANT a, b;
        a.vt = b.vt = VT_I4;
        a.lVal = 1;
        b.lVal = 2;
        gx::ole::DispatchResult set = gx::ole::DispatchGet(sets, u"TieSet", {a, b});
        if (FAILED(set.hr)) state.SkipWithError("no set");
        const DISPID id = DispatchId(set.value.pdispVal, u"AddTie");
        // Four elements with lower bound 0; SafeArrayCreate leaves the doubles at zero.
        SAFEARRAYBOUND bound{4, 0};
        // Invoke takes arguments last first: args[2] is the first parameter, args[1] the second
        // and args[0] the array.
        VARIANT args[3];
        args[2].vt = VT_I4; // TieMethod: entry 0
        args[2].lVal = 0;
        args[1].vt = VT_R8;
        args[1].dblVal = 1.0;
        args[0].vt = VT_ARRAY | VT_R8;
        args[0].parray = SafeArrayCreate(VT_R8, 1, &bound);
        DISPPARAMS params{args, nullptr, 3, 0};
        for (LONG i = 0; i < count; ++i) {
            VARIANT result;
            VariantInit(&result);
            if (FAILED(set.value.pdispVal->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr)))
                state.SkipWithError("AddTie failed");
            VariantClear(&result);
        }
        // Frees the array, which all the AddTie calls of this iteration shared; the other two
        // arguments are plain numbers and own nothing.
        VariantClear(&args[0]);
        state.PauseTiming();
        // Removes the pair off the clock, so that the next iteration does not add to an already
        // grown set.
        TieDelete(d.host, 1, 2, 0);
        state.ResumeTiming();
    }
    sets->Release();
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_AddTieToOneSet)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_NamedUCSsIndexedLoop(benchmark::State& state) {
    Drawing d;
    const LONG count = LONG(state.range(0));
    // The number in the name keeps the names distinct: UCS 0, UCS 1 and so on.
    for (LONG i = 0; i < count; ++i)
        UcsNew(d.host, ("UCS " + std::to_string(i)).c_str(), nullptr);
    IDispatch* ucss = d.Collection(u"NamedUCSs");
    IndexedLoop(state, ucss, count);
    ucss->Release();
}
BENCHMARK(BM_NamedUCSsIndexedLoop)->Arg(1000)->Arg(10000)->Complexity()->Unit(benchmark::kMillisecond);

} // namespace

// Supplies the program's main, which also runs benchmarks registered by other source files linked
// into it.
BENCHMARK_MAIN();
