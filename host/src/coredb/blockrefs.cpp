// Blocks beside the table: the path of an external-reference block graphic, and the application's
// custom interface whose slot 53 the block members call when a drawing's block list changed.
#include "records.h"

#include "coredb/blocks.h"

#include <atomic>

namespace {

std::atomic<int> g_blockListCalls{0};
std::atomic<bool> g_customInterfaceOn{true};

// One object for the process: its references are not counted.
class HostCustomApplication final : public IHostCustomApplication {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        // Other interfaces come from the current application's COM object (its Application).
        if (!IsEqualIID(iid, IID_IUnknown)) return hostdb::QueryAppComObject(AppGetCurrentApp(), iid, out);
        *out = static_cast<IUnknown*>(this);
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE BlocksChanged() override {
        ++g_blockListCalls;
        return S_OK;
    }
};

} // namespace

extern "C" {

int GraphicBlockGetXRefPath(GraphicStruct* block, char* buf, int size) {
    if (!block || !(block->flags & GRAPHIC_FLAG_XREF)) {
        hostdb::CopyText("", buf, size);
        return -1;
    }
    return XRefGetFileName(block, buf, size);
}

IHostCustomApplication* AppGetCustomInterface(AppStruct* app) {
    static HostCustomApplication object;
    if (!app || !g_customInterfaceOn) return nullptr;
    object.AddRef();
    return &object;
}

} // extern "C"

int HostCustomInterfaceCalls() {
    return g_blockListCalls;
}

void HostSetCustomInterface(bool on) {
    g_customInterfaceOn = on;
}
