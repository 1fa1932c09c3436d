// Named-object collections of the controls library: objects of three kinds added in mixed order, found
// by their host attachment, saved to a string array and a stream and loaded back.
#include <uictrls.h>

#include "testkinds.h"

#include <gxole.h>

#include <benchmark/benchmark.h>

#include <string>

namespace {

// A kind of its own number with two values besides Name and Active.
class CBenchObject : public uictrls_test::CTestKind {
public:
    CBenchObject(int kind, const char* name) : CTestKind(kind, name) {
        // The qualified name runs CNamedObject's own version, even if a class in between has
        // another. The two properties are added after it.
        CNamedObject::InitProps();
        VARIANT v;
        v.vt = VT_I4;
        v.lVal = kind;
        AddProperty(10102, v);
        v.vt = VT_R8;
        v.dblVal = 0.25;
        AddProperty(10104, v);
    }
    // Makes an object of the same kind and name, then lets CopyTo carry over the rest as `flags`
    // asks. The constructor has already given the copy its two properties.
    CNamedObject* CreateCopy(DWORD flags) override {
        auto* copy = new CBenchObject(GetKind(), GetName());
        CopyTo(copy, flags);
        return copy;
    }
    // Keeps the kind but leaves the name empty.
    CNamedObject* CreateNew() override { return new CBenchObject(GetKind(), ""); }
};

constexpr int kKinds[] = {5, 1, 9}; // mixed: each add lands inside the kinds already there

// The global pointers set here aim at members of this object, so it must outlive every use of
// them; Register therefore holds it in a static.
struct Registration {
    CPropertiesInfo props;
    CNamedObjectsArray templates{1};
    Registration() {
        g_pPropertiesInfoStuff = &props;
        g_pNamedObjectsTemplates = &templates;
        for (int kind : kKinds) {
            AddNamedObjectTypeInfo(kind, 0, 0, 0, 1000, kind, 0);
            SetNamedObjectTypeName(kind, 0, "Kind");
            templates.Add(new CBenchObject(kind, "Template"));
        }
    }
};
// The first call builds the registration and later calls do nothing, so each benchmark can call it
// before making any objects.
void Register() {
    static Registration registration;
}

// One address for each entry of kKinds, at the same index. Only the addresses matter, as host
// handles; the chars are never read.
char g_handles[3];

// Object i gets kind kKinds[i % 3], the handle at that index and the number i. For i = 4 that is
// kind 1, &g_handles[1] and 4. BM_FromAttachment repeats this formula to look the objects up, so
// the two must change together.
void Fill(CNamedObjectsArray& objects, int n) {
    for (int i = 0; i < n; ++i) {
        const int k = i % 3;
        auto* object = new CBenchObject(kKinds[k], ("Object " + std::to_string(i)).c_str());
        object->Attach(&g_handles[k], static_cast<DWORD>(i));
        objects.Add(object);
    }
}

void BM_AddMixedKinds(benchmark::State& state) {
    Register();
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Made inside the loop, so the time covers creating the objects and destroying the
        // collection as well as adding.
        CNamedObjectsArray objects(1);
        Fill(objects, n);
        benchmark::DoNotOptimize(objects.GetSize());
    }
    state.SetComplexityN(n);
}

void BM_FromAttachment(benchmark::State& state) {
    Register();
    const int n = static_cast<int>(state.range(0));
    CNamedObjectsArray objects(1);
    Fill(objects, n);
    // One iteration does n lookups, so a linear fit over n means that a single lookup costs the
    // same at either size.
    for (auto _ : state)
        for (int i = 0; i < n; ++i)
            benchmark::DoNotOptimize(objects.FromAttachment(&g_handles[i % 3], static_cast<DWORD>(i), kKinds[i % 3]));
    state.SetComplexityN(n);
}

// The objects of Fill saved into a string array (its lines kept until the caller removes them).
void SaveFilled(int n, CStringArray& lines) {
    // The collection ends with this function; what the caller goes on with is the text in `lines`.
    CNamedObjectsArray objects(1);
    Fill(objects, n);
    // StringArrayFileName gives a name that stands for the array, which lets a function that takes
    // a file name save into memory.
    SaveNamedObjectCollection(&objects, "Objects", StringArrayFileName(&lines));
}

// Saves to a string array, and with `stream` writes the array's text to a memory stream.
void BM_Save(benchmark::State& state, bool stream) {
    Register();
    const int n = static_cast<int>(state.range(0));
    CNamedObjectsArray objects(1);
    Fill(objects, n);
    for (auto _ : state) {
        CStringArray lines;
        SaveNamedObjectCollection(&objects, "Objects", StringArrayFileName(&lines));
        // The stream variant does the string-array save too, so the difference between the two
        // results is the cost of the stream.
        if (stream) {
            IStream* memory = nullptr;
            // No memory is passed in, so the stream allocates its own, and TRUE frees it with the
            // last Release.
            CreateStreamOnHGlobal(nullptr, TRUE, &memory);
            StringArrayWriteToStream(&lines, memory);
            memory->Release();
        }
        // Done while `lines` still exists, and inside the measured time.
        RemoveStringArray(&lines);
    }
    state.SetComplexityN(n);
}

void BM_LoadFromStringArray(benchmark::State& state) {
    Register();
    const int n = static_cast<int>(state.range(0));
    CStringArray lines;
    SaveFilled(n, lines);
    // The name refers to `lines`, so the array stays in place until the loop is over; each
    // iteration loads the same text into a new collection.
    const CString file = StringArrayFileName(&lines);
    for (auto _ : state) {
        CNamedObjectsArray loaded(1);
        benchmark::DoNotOptimize(LoadNamedObjectCollection(&loaded, "Objects", file));
    }
    RemoveStringArray(&lines);
    state.SetComplexityN(n);
}

void BM_LoadFromStream(benchmark::State& state) {
    Register();
    const int n = static_cast<int>(state.range(0));
    CStringArray lines;
    SaveFilled(n, lines);
    IStream* stream = nullptr;
    CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    StringArrayWriteToStream(&lines, stream);
    // The stream now holds the text, so the first array is no longer needed.
    RemoveStringArray(&lines);
    for (auto _ : state) {
        LARGE_INTEGER zero{};
        // Writing leaves the position at the end of the stream, and so does each read of it;
        // without going back to the start there would be nothing to read.
        stream->Seek(zero, STREAM_SEEK_SET, nullptr);
        CStringArray back;
        StringArrayReadFromStream(&back, stream);
        CNamedObjectsArray loaded(1);
        benchmark::DoNotOptimize(LoadNamedObjectCollection(&loaded, "Objects", StringArrayFileName(&back)));
        RemoveStringArray(&back);
    }
    stream->Release();
    state.SetComplexityN(n);
}

} // namespace

// The multiplier of 10 gives two sizes, 10000 and 100000, and the times are fitted to a line
// through the n each benchmark reports.
BENCHMARK(BM_AddMixedKinds)->RangeMultiplier(10)->Range(10000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_FromAttachment)->RangeMultiplier(10)->Range(10000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
// The last captured argument becomes the `stream` parameter of BM_Save.
BENCHMARK_CAPTURE(BM_Save, ToStringArray, false)->RangeMultiplier(10)->Range(10000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_Save, ToStream, true)->RangeMultiplier(10)->Range(10000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_LoadFromStringArray)->RangeMultiplier(10)->Range(10000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_LoadFromStream)->RangeMultiplier(10)->Range(10000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
