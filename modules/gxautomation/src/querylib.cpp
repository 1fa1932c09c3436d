// The query library's loader and Graphics.QuerySet.
#include "querylib.h"

#include "drawing.h"
#include "grfobj.h"
#include "grfsobj.h"
#include "gsetobj.h"

#include <atomic>

namespace gxauto {
namespace {
// Counts loads and frees of the query library across all CSdkQueryLib objects. Both move only for
// a module that really loaded, so they are equal whenever no object holds it.
std::atomic<long> g_queryLoads{0};
std::atomic<long> g_queryFrees{0};
} // namespace

// The two values are read one after the other, so a load or free on another thread can fall
// between them.
QueryLibraryUse QueryLibraryCounts() {
    return {g_queryLoads.load(), g_queryFrees.load()};
}
} // namespace gxauto

// Also frees a module whose entry points were not all found, since Load leaves it in `module` when
// it returns 0.
CSdkQueryLib::~CSdkQueryLib() {
    if (module) {
        FreeLibrary(module);
        ++gxauto::g_queryFrees;
    }
}

int CSdkQueryLib::Load() {
    char name[128];
    // The library's file name comes from the string table; a result of 0 means there is no such
    // string.
    if (LoadStringA(gxauto::ResourceInstance(), 5006, name, sizeof name) <= 0) return 0;
    module = LoadLibraryCWD(name);
    if (!module) return 0;
    ++gxauto::g_queryLoads;
    compile = reinterpret_cast<Compile>(reinterpret_cast<void*>(GetProcAddress(module, "SDKCompileQuery")));
    evaluate = reinterpret_cast<Evaluate>(reinterpret_cast<void*>(GetProcAddress(module, "SDKEvalQuery")));
    destroy = reinterpret_cast<Destroy>(reinterpret_cast<void*>(GetProcAddress(module, "SDKDestroyQuery")));
    // All three functions are needed, so callers may use the pointers only after a result of 1.
    return compile && evaluate && destroy ? 1 : 0;
}

namespace {

// The result set of a query: a temporary set of the drawing, or a stand-alone one without a drawing.
HRESULT MakeQuerySet(IDrawing* drawing, GraphicSet** out) {
    if (drawing) {
        GraphicSets* sets = nullptr;
        HRESULT hr = drawing->get_GraphicSets(&sets);
        if (FAILED(hr)) return hr;
        VARIANT temporary;
        VariantInit(&temporary);
        temporary.vt = VT_BOOL;
        temporary.boolVal = VARIANT_TRUE;
        // The set gets no name from here: the argument is passed as missing.
        VARIANT name = gxauto::vtMissing;
        hr = sets->Add(&name, &temporary, out);
        sets->Release();
        return hr;
    }
    CComObject<CGraphicSetObject>* set = nullptr;
    if (FAILED(gxauto::NewObject(&set)) || !set) return E_FAIL;
    // Taken before Init, so that a Release destroys the object on failure; on success the caller
    // owns this reference.
    set->AddRef();
    const HRESULT hr = set->Init(nullptr, nullptr, TRUE);
    if (FAILED(hr)) {
        set->Release();
        return hr;
    }
    *out = set;
    return S_OK;
}

} // namespace

STDMETHODIMP CGraphicsObject::QuerySet(BSTR Query, GraphicSet** pVal) {
    if (!pVal) return Err_Report_InvalidPointer(gxauto::GraphicsSource(), __LINE__, __FILE__);
    *pVal = nullptr;
    GraphicStruct* parent = ParentGraphic();
    if (!m_owner || !parent) return Err_Report_Unexpected(gxauto::GraphicsSource(), __LINE__, __FILE__);
    CSdkQueryLib lib; // frees the library on every path from here
    if (!lib.Load()) return Err_Report_Unexpected(gxauto::GraphicsSource(), __LINE__, __FILE__);
    LONG handle = 0;
    HRESULT hr = lib.compile(Query, &handle);
    if (FAILED(hr)) return hr; // the library's code, without error information
    IDrawing* drawing = nullptr;
    // From here on errors are kept in `hr` and not returned at once, as the compiled query must
    // reach `destroy` on every path. A null drawing with a success code leads to a stand-alone
    // set.
    hr = get_Drawing(&drawing);
    GraphicSet* set = nullptr;
    if (SUCCEEDED(hr)) hr = MakeQuerySet(drawing, &set);
    if (drawing) drawing->Release();
    HostPosition cursor = 0;
    for (GraphicStruct* child = SUCCEEDED(hr) ? GraphicFirst(parent, &cursor, 0, 1) : nullptr; child;
         child = GraphicNext(parent, &cursor, 0, 1)) {
        // A result of 0 means the child matches; any other value leaves it out.
        if (lib.evaluate(handle, child) != 0) continue;
        CGraphicObject* object = nullptr;
        hr = GraphicObjectFromHost(child, &object, TRUE, m_application, nullptr);
        if (FAILED(hr)) break;
        IGraphic* graphic = object;
        // Keeps the object alive during AddGraphic and is given back right after, whatever the
        // result.
        graphic->AddRef();
        VARIANT before = gxauto::vtMissing, after = gxauto::vtMissing;
        hr = set->AddGraphic(graphic, &before, &after);
        graphic->Release();
        if (FAILED(hr)) break;
    }
    // Must run while the library is still loaded; `lib` frees it only when the function returns.
    lib.destroy(handle);
    if (FAILED(hr)) {
        // A set filled part way is dropped, so after an error the caller gets null and not a
        // partial result.
        if (set) set->Release();
        return hr;
    }
    *pVal = set;
    return S_OK;
}
