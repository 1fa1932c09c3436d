// Host notifications of any code, argument count and arguments sent to the style manager's frame over
// a drawing with styles in two categories. Each record of the input is a code byte (the codes the
// frame handles, or any other), a count byte and, per argument, a type byte and its value: empty, a
// whole number, the drawing (by handle or by reference), another record's handle, a text, a double,
// the shown property object or null. Between records the frame's busy flag is cleared as the host's
// next event would find it. No crash or leak, and afterwards every listed style carries the host's
// name of its key and every category item names a category of the drawing.
#include "smdialog.h"
#include "smstyleapi.h"

#include <coredb.h>
#include <coredb/drawings.h>
#include <gx_fuzz.h>
#include <hostapp.h>
#include <oleauto.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct FuzzHost {
    IUnknown* object = nullptr;
    AppStruct* app = nullptr;
    DrawingStruct* drawing = nullptr;
    HWND area = nullptr;
    CSmDialog* frame = nullptr;
};

FuzzHost& Setup() {
    static FuzzHost h = [] {
        FuzzHost f;
        HostSetDbCallLog(false);
        f.app = AppNewEx(nullptr, 0, nullptr, 0, "StyleNotifyFuzz", 0, nullptr, &f.object);
        HostStyleCategoryDef pipes;
        pipes.kind = "FuzzPipe";
        pipes.id = 2;
        pipes.name = "Pipes";
        HostSetStyleCategory(pipes);
        HostStyleCategoryDef walls;
        walls.kind = "FuzzWall";
        walls.id = 3;
        walls.name = "Walls";
        HostSetStyleCategory(walls);
        f.drawing = HostDrawingNew(f.app);
        AppRecSetActiveDrawing(f.app, f.drawing);
        for (LONG category : {2, 3})
            for (const char* name : {"Thin", "Thick", "Dashed"})
                DrawingAddCategoryStyle(f.drawing, category, name, (std::string(name) + std::to_string(category)).c_str(),
                                        0, 0, 0, 0);
        f.area = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 200, 300, nullptr, nullptr, nullptr, nullptr);
        HWND window = SmCreatePaletteWindow(f.area);
        f.frame = static_cast<CSmDialog*>(CWnd::FromHandlePermanent(window));
        if (!f.frame) std::abort();
        f.frame->m_wndInfo.m_bDelayedUpdate = TRUE;
        f.frame->Attach();
        f.frame->RefreshPanel();
        f.frame->m_wndInfo.SelectStyle(2, 1);
        return f;
    }();
    return h;
}

const DWORD kCodes[] = {8, 9, 12, 28, 30, 31, 32, 38, 39, 41};

void Argument(gxfuzz::ByteReader& in, FuzzHost& h, VARIANT& v) {
    VariantInit(&v);
    const uint8_t type = in.Byte() % 10;
    switch (type) {
    case 0:
        break;
    case 1:
        v.vt = VT_I4;
        v.lVal = static_cast<LONG>(in.Byte() | (in.Byte() << 8) | (in.Byte() << 16) | (uint32_t(in.Byte()) << 24));
        break;
    case 2: // a style key of the drawing's categories
        v.vt = VT_I4;
        v.lVal = static_cast<LONG>(SmStyleKey(2 + in.Byte() % 3, in.Byte() % 6));
        break;
    case 3:
        v.vt = VT_UI4;
        v.ulVal = static_cast<ULONG>(HostHandleToI4(h.drawing));
        break;
    case 4:
        v.vt = VT_BYREF;
        v.byref = h.drawing;
        break;
    case 5: // a handle of no drawing
        v.vt = VT_UI4;
        v.ulVal = in.Byte();
        break;
    case 6: {
        v.vt = VT_BSTR;
        std::string text;
        for (uint8_t n = in.Byte() % 16; n > 0; --n) text += static_cast<char>(in.Byte());
        v.bstrVal = SysAllocStringByteLen(text.data(), static_cast<UINT>(text.size()));
        break;
    }
    case 7:
        v.vt = VT_R8;
        v.dblVal = in.Real([](int small) { return double(small); });
        break;
    case 8:
        v.vt = VT_UNKNOWN;
        v.punkVal = h.frame->m_wndInfo.m_pPropertyObject;
        if (v.punkVal) v.punkVal->AddRef();
        break;
    default:
        v.vt = VT_I2;
        v.iVal = static_cast<SHORT>(in.Byte());
        break;
    }
}

void CheckTree(FuzzHost& h) {
    CSmInfoDialog& panel = h.frame->m_wndInfo;
    CTreeCtrl& tree = panel.m_wndStyleTree;
    for (HTREEITEM c = tree.GetRootItem(); c; c = tree.GetNextSiblingItem(c)) {
        const LONG category = static_cast<LONG>(tree.GetItemData(c));
        if (category != 2 && category != 3) {
            LONG cookie = 0, id = 0;
            char name[260];
            bool known = false;
            while (DrawingEnumCategoryInfo(h.drawing, &cookie, &id, name, sizeof name, 0))
                if (id == category) known = true;
            if (!known) gxfuzz::Finding("a category item names no category of the drawing");
        }
        for (HTREEITEM s = tree.GetChildItem(c); s; s = tree.GetNextSiblingItem(s)) {
            char name[260] = "";
            DrawingGetStyleName(h.drawing, static_cast<LONG>(SmStyleKey(category, static_cast<LONG>(tree.GetItemData(s)))), name,
                                sizeof name);
            const std::string shown = static_cast<LPCSTR>(tree.GetItemText(s));
            if (shown != name) gxfuzz::Finding("a style item's text is not the host's name", shown, name);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzHost& h = Setup();
    gxfuzz::ByteReader in(data, size);
    for (int records = 0; records < 16 && in.Byte() != 0; ++records) {
        const uint8_t pick = in.Byte();
        const DWORD code = pick < 200 ? kCodes[pick % (sizeof kCodes / sizeof kCodes[0])] : pick;
        const WORD count = in.Byte() % 7;
        VARIANT args[6];
        for (WORD i = 0; i < count; ++i) Argument(in, h, args[i]);
        h.frame->OnNotify(DrawingGetNotifyManager(h.drawing), code, count, count ? args : nullptr);
        for (WORD i = 0; i < count; ++i) VariantClear(&args[i]);
        h.frame->m_nBusy = 0;
    }
    // The frame stays on the drawing it was given.
    if (h.frame->m_pDrawing != h.drawing && h.frame->m_pDrawing != nullptr) gxfuzz::Finding("attached to a foreign drawing");
    if (h.frame->m_pDrawing != h.drawing) {
        VARIANT back;
        VariantInit(&back);
        back.vt = VT_BYREF;
        back.byref = h.drawing;
        h.frame->OnNotify(nullptr, 8, 1, &back);
        h.frame->m_nBusy = 0;
    }
    CheckTree(h);
    return 0;
}
