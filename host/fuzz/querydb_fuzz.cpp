// The bytes are a query text (one character per byte): compiled, evaluated against the graphics of
// a small drawing and destroyed.
#include <coredb.h>
#include <hostapp.h>
#include <querydb.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// One drawing for the whole run: a named circle on a layer, an arc and a text.
std::vector<GraphicStruct*>& Graphics() {
    static std::vector<GraphicStruct*> graphics = [] {
        std::vector<GraphicStruct*> out;
        HostResetApplication();
        DrawingStruct* d = HostDrawingNew(AppGetCurrentApp());
        GraphicStruct* root = DrawingGetModelRoot(d);
        const TableEntry layer = LayerNew(d, "Walls", 1, 0, 0, 0, 0);
        GraphicStruct* circle = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_ARC, 0, 1);
        ArcSetXYR(circle, 1, 1, 0, 2);
        GraphicSetInfoString(circle, "ring");
        GraphicSetLayer(circle, layer);
        GraphicStruct* arc = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_ARC, 0, 1);
        ArcSetXYRSE(arc, 0, 0, 0, 1, 0, 1);
        GraphicStruct* text = GraphicNewEx(nullptr, -1, GRAPHIC_KIND_TEXT, 0, 1);
        GraphicSetInfoString(text, "Label");
        for (GraphicStruct* g : {circle, arc, text}) {
            GraphicAdd(root, g);
            out.push_back(g);
        }
        return out;
    }();
    return graphics;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 1 << 16) return 0;
    std::u16string wide(data, data + size);
    BSTR text = SysAllocStringLen(wide.data(), static_cast<UINT>(wide.size()));
    LONG handle = 0;
    const HRESULT hr = SDKCompileQuery(text, &handle);
    SysFreeString(text);
    if (SUCCEEDED(hr)) {
        if (handle == 0) __builtin_trap();
        for (GraphicStruct* g : Graphics())
            if (SDKEvalQuery(handle, g) < 0) __builtin_trap();
        SDKDestroyQuery(handle);
    } else if (handle != 0 || hr != E_INVALIDARG) {
        __builtin_trap();
    }
    return 0;
}
