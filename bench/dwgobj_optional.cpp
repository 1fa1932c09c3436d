// KVOPTIONALDATA records through both filers (CustomEntities loaded through the dynamic linker):
//
//   ArrayDwg/N     one object holding a VT_R8 array of N elements, written to a DWG stream filer and
//                  read back into a second object
//   ArrayDxf/N     the same through a DXF tag filer
//   ScalarsDwg/N   N objects of ten scalar values each (I2, I4, R8, BOOL, BSTR ...), each written to
//                  one DWG stream and read back in turn
//   ScalarsDxf/N   the same, one tag filer per object
//
// N runs from 10^4 to 10^6 elements and from 10^3 to 10^5 objects. Each reports elements or objects
// per second, which must stay flat as N grows (linear work). Run each benchmark in its own process
// (bench/separate.sh).
#include "dwgobj/dwgobj.h"

#include "kvoptionaldata.h"

#include "dwgobjbench.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

namespace {

void Report(benchmark::State& state, const char* what) {
    state.counters[what] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}

KvOptionalDataPtr ArrayObject(int64_t n) {
    StartDwgObj();
    SAFEARRAYBOUND bound{static_cast<ULONG>(n), 0};
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_R8;
    v.parray = SafeArrayCreate(VT_R8, 1, &bound);
    auto* data = static_cast<double*>(v.parray->pvData);
    for (int64_t i = 0; i < n; ++i) data[i] = 0.25 * static_cast<double>(i);
    KvOptionalDataPtr o = KvOptionalData::createObject();
    o->appendValue(OdString(u"grid"), v);
    VariantClear(&v);
    return o;
}

std::vector<KvOptionalDataPtr> ScalarObjects(int64_t n) {
    StartDwgObj();
    std::vector<KvOptionalDataPtr> objects;
    objects.reserve(static_cast<size_t>(n));
    for (int64_t i = 0; i < n; ++i) {
        KvOptionalDataPtr o = KvOptionalData::createObject();
        for (int k = 0; k < 10; ++k) {
            VARIANT v;
            VariantInit(&v);
            switch (k % 5) {
            case 0: v.vt = VT_I2; v.iVal = static_cast<SHORT>(i + k); break;
            case 1: v.vt = VT_I4; v.lVal = static_cast<LONG>(i * k); break;
            case 2: v.vt = VT_R8; v.dblVal = 0.5 * static_cast<double>(i); break;
            case 3: v.vt = VT_BOOL; v.boolVal = VARIANT_TRUE; break;
            default: v.vt = VT_BSTR; v.bstrVal = SysAllocString(u"value"); break;
            }
            o->appendValue(OdString(u"v"), v);
            VariantClear(&v);
        }
        objects.push_back(o);
    }
    return objects;
}

void ArrayDwg(benchmark::State& state) {
    KvOptionalDataPtr o = ArrayObject(state.range(0));
    KvOptionalDataPtr back = KvOptionalData::createObject();
    for (auto _ : state) {
        OdDwgStreamFiler filer;
        o->dwgOutFields(&filer);
        filer.rewind();
        if (back->dwgInFields(&filer) != eOk) {
            state.SkipWithError("read failed");
            break;
        }
    }
    Report(state, "elements/s");
}

void ArrayDxf(benchmark::State& state) {
    KvOptionalDataPtr o = ArrayObject(state.range(0));
    KvOptionalDataPtr back = KvOptionalData::createObject();
    for (auto _ : state) {
        OdDxfTagFiler filer;
        o->dxfOutFields(&filer);
        filer.startReading();
        if (back->dxfInFields(&filer) != eOk) {
            state.SkipWithError("read failed");
            break;
        }
    }
    Report(state, "elements/s");
}

void ScalarsDwg(benchmark::State& state) {
    const std::vector<KvOptionalDataPtr> objects = ScalarObjects(state.range(0));
    KvOptionalDataPtr back = KvOptionalData::createObject();
    for (auto _ : state) {
        OdDwgStreamFiler filer;
        for (const KvOptionalDataPtr& o : objects) o->dwgOutFields(&filer);
        filer.rewind();
        for (size_t i = 0; i < objects.size(); ++i)
            if (back->dwgInFields(&filer) != eOk) {
                state.SkipWithError("read failed");
                return;
            }
    }
    Report(state, "objects/s");
}

void ScalarsDxf(benchmark::State& state) {
    const std::vector<KvOptionalDataPtr> objects = ScalarObjects(state.range(0));
    KvOptionalDataPtr back = KvOptionalData::createObject();
    OdDxfTagFiler filer;
    for (auto _ : state) {
        for (const KvOptionalDataPtr& o : objects) {
            filer.clear();
            o->dxfOutFields(&filer);
            filer.startReading();
            if (back->dxfInFields(&filer) != eOk) {
                state.SkipWithError("read failed");
                return;
            }
        }
    }
    Report(state, "objects/s");
}

BENCHMARK(ArrayDwg)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(ArrayDxf)->RangeMultiplier(10)->Range(10000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(ScalarsDwg)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);
BENCHMARK(ScalarsDxf)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond);

} // namespace
