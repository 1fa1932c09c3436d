// The host's surface object and its class factory.
#include "hostsurface.h"

#include "coredb/graphiclinks.h"
#include "coredb/surfaces.h"

#include <gxdispatch.h>

#include <atomic>
#include <mutex>

namespace hostsurface {

// Guards g_calls, which Record appends to and HostSurfaceCalls and HostSurfaceClearCalls read and
// empty.
std::mutex g_mutex;
std::vector<HostSurfaceCall> g_calls;
DWORD g_cookie = 0;
// Number of HostRegisterSurfaceClass calls not yet matched by a revoke; g_cookie belongs to the
// one registration they share.
int g_registrations = 0;

// The object: aggregated (its IUnknown is inner, every other interface delegates to the outer) or on
// its own.
class SurfaceObject final : public IHostSurface {
public:
    // Only the address of m_inner is taken here, so it doesn't matter that it is constructed after
    // m_outer. The outer gets no AddRef: it owns this object through the inner unknown, and a
    // reference back would keep both alive forever.
    explicit SurfaceObject(IUnknown* outer) : m_outer(outer ? outer : &m_inner), m_inner(this) {}

    IUnknown* InnerUnknown() { return &m_inner; }

    // IUnknown, delegated.
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override { return m_outer->QueryInterface(riid, out); }
    STDMETHODIMP_(ULONG) AddRef() override { return m_outer->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return m_outer->Release(); }

    // IDispatch: the object has no type information; it is reached through its vtable.
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return DISP_E_MEMBERNOTFOUND;
    }

    STDMETHODIMP get_VertexCount(LONG* count) override {
        // The first argument is the operation number stored in the log, 1 to 9 across the methods
        // below. Without a surface the answer is 0 with S_OK, the same as for an empty surface.
        GraphicStruct* g = Record(1, 0);
        return Answer(count, g ? SurfaceVertexCount(g) : 0);
    }
    STDMETHODIMP get_FacetCount(LONG* count) override {
        GraphicStruct* g = Record(2, 0);
        return Answer(count, g ? SurfaceFacetCount(g) : 0);
    }
    STDMETHODIMP get_NormalCount(LONG* count) override {
        GraphicStruct* g = Record(3, 0);
        return Answer(count, g ? SurfaceNormalCount(g) : 0);
    }
    STDMETHODIMP HealNormals(LONG* changed) override {
        GraphicStruct* g = Record(4, 0);
        // The argument is evaluated before Answer tests the pointer, so a null changed returns
        // E_POINTER after the normals have been healed.
        return Answer(changed, g ? G3SurfaceEngine::HealNormals(g) : 0);
    }
    STDMETHODIMP Triangulate(LONG* facets) override {
        GraphicStruct* g = Record(5, 0);
        return Answer(facets, g ? G3SurfaceEngine::Triangulate(g, 0) : 0);
    }
    STDMETHODIMP Update(LONG level) override {
        if (GraphicStruct* g = Record(6, level)) G3SurfaceEngine::Update(g, level);
        return S_OK;
    }
    STDMETHODIMP get_EdgeCount(LONG* count) override { return Edges(7, count, false); }
    STDMETHODIMP get_VisibleEdgeCount(LONG* count) override { return Edges(8, count, true); }
    STDMETHODIMP MarkShellSource(LONG fromShell) override {
        if (GraphicStruct* g = Record(9, fromShell)) hostdb::LinksOf(g).surfaceMark = fromShell;
        return S_OK;
    }

private:
    // The non-delegating IUnknown that owns the object.
    struct NonDelegating final : IUnknown {
        explicit NonDelegating(SurfaceObject* self) : self(self) {}
        STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
            if (!out) return E_POINTER;
            *out = nullptr;
            // IUnknown must yield the inner object itself; returning the SurfaceObject would send
            // an aggregating outer back to its own IUnknown.
            if (IsEqualIID(riid, IID_IUnknown)) *out = static_cast<IUnknown*>(this);
            else if (IsEqualIID(riid, IID_IHostSurface) || IsEqualIID(riid, IID_IDispatch))
                *out = static_cast<IHostSurface*>(self);
            else
                return E_NOINTERFACE;
            // The reference is counted through the pointer handed out: IUnknown counts in refs,
            // while the other interfaces go through m_outer and so count on the outer when
            // aggregated.
            static_cast<IUnknown*>(*out)->AddRef();
            return S_OK;
        }
        STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
        STDMETHODIMP_(ULONG) Release() override {
            // The count is kept in a local because deleting self also destroys this member, refs
            // included.
            const ULONG left = --refs;
            if (left == 0) delete self;
            return left;
        }
        SurfaceObject* self;
        // Starts at 1 for the creator's own reference, which CreateInstance gives up.
        std::atomic<ULONG> refs{1};
    };

    // The outer's graphic when it is a surface, else null (the call is recorded either way).
    GraphicStruct* Record(int operation, LONG argument) {
        GraphicStruct* g = nullptr;
        IDispatch* outer = nullptr;
        // On its own, the object has m_outer pointing at m_inner, so there is no graphic to ask
        // for and g stays null.
        if (m_outer != &m_inner && SUCCEEDED(m_outer->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&outer)))) {
            gx::ole::DispatchResult r = gx::ole::DispatchGet(outer, u"_Handle");
            if (SUCCEEDED(r.hr) && r.value.vt == VT_I4) g = static_cast<GraphicStruct*>(I4ToHostHandle(r.value.lVal));
            outer->Release();
        }
        // Taken only after the calls into the outer are finished, so no outer code runs while the
        // lock is held.
        std::lock_guard lock(g_mutex);
        // Logs the graphic before its kind is tested: one that is not a surface appears in the
        // log, though the caller gets null.
        g_calls.push_back(HostSurfaceCall{operation, argument, g});
        return g && GraphicRecKind(g) == GRAPHIC_KIND_SURFACE ? g : nullptr;
    }
    static HRESULT Answer(LONG* out, LONG value) {
        if (!out) return E_POINTER;
        *out = value;
        return S_OK;
    }
    HRESULT Edges(int operation, LONG* count, bool visibleOnly) {
        GraphicStruct* g = Record(operation, 0);
        LONG n = 0;
        HostPosition pos = 0;
        // Counts one edge per facet corner, so an edge shared by two facets counts twice: two
        // triangles with a common side give 6, not 5.
        if (g)
            for (FacetStruct* f = SurfaceFacetFirst(g, &pos); f; f = SurfaceFacetNext(g, &pos))
                for (int i = 0, corners = FacetGetVertexCount(f); i < corners; ++i)
                    n += !visibleOnly || FacetEdgeGetIsVisible(f, i) ? 1 : 0;
        return Answer(count, n);
    }

    IUnknown* m_outer;
    NonDelegating m_inner;
};

class SurfaceFactory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IClassFactory)) return E_NOINTERFACE;
        *out = static_cast<IClassFactory*>(this);
        // No AddRef is needed, as the factory's lifetime doesn't depend on a count; AddRef and
        // Release return fixed non-zero values.
        return S_OK;
    }
    // The factory is a static object of the library.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Aggregated, the outer may ask for nothing but IUnknown.
        if (outer && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
        auto* object = new SurfaceObject(outer);
        const HRESULT hr = object->InnerUnknown()->QueryInterface(riid, out);
        // Drops the creator's reference. After a successful query the count goes 1, 2, 1 and the
        // caller holds the object; after a failed one it goes from 1 to 0 and the object is
        // deleted.
        object->InnerUnknown()->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

SurfaceFactory g_factory;

} // namespace hostsurface

void HostRegisterSurfaceClass() {
    if (hostsurface::g_registrations++ == 0)
        CoRegisterClassObject(CLSID_HostSurface, &hostsurface::g_factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE,
                              &hostsurface::g_cookie);
}

void HostRevokeSurfaceClass() {
    // Only the last matching revoke goes on: after two registrations the first call leaves 1 and
    // returns. A call with no registration returns before the count can go negative.
    if (hostsurface::g_registrations == 0 || --hostsurface::g_registrations > 0) return;
    CoRevokeClassObject(hostsurface::g_cookie);
    hostsurface::g_cookie = 0;
}

std::vector<HostSurfaceCall> HostSurfaceCalls() {
    std::lock_guard lock(hostsurface::g_mutex);
    return hostsurface::g_calls;
}

void HostSurfaceClearCalls() {
    std::lock_guard lock(hostsurface::g_mutex);
    hostsurface::g_calls.clear();
}

LONG HostSurfaceGetMark(GraphicStruct* graphic) {
    // Reads links directly, so a graphic without links reports 0, as does a null one.
    return graphic && graphic->links ? graphic->links->surfaceMark : 0;
}
