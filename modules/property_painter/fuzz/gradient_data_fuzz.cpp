// Arbitrary bytes as the gradient block of a gradient-fill style: once as the host takes a block
// (refused when its header names more than it holds) and once written over the block a style holds,
// so that the header lies about its points and trailer. Each reaches the brush-style editor's gradient
// page (SetStyle, then picked and moved points and typed values), the gradient path tool (its start on
// the style and its model built from the raw bytes when it takes them) and the host's gradient fill of
// a small picture. No crash, no leak, no read past the bytes; the page keeps no block it cannot trust.
#include "brush/gradientpage.h"
#include "gradpathtool.h"
#include "resource.h"
#include "tooltable.h"

#include <brush/brusheditor.h>

#include <appapi.h>
#include <coredb.h>
#include <coredb/drawings.h>
#include <coredb/styles.h>
#include <draggers/exports.h>
#include <gx_fuzz.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostframe.h>
#include <hosttools.h>
#include <notifymanager.h>

#include <afxwin.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using gxfuzz::ByteReader;

constexpr int kFirstId = 1000;

struct Session {
    DrawingStruct* drawing = nullptr;
    TableStruct* table = nullptr;
    HWND frame = nullptr;
    CEditBrushstyleDlg* pane = nullptr;
    LONG taken = 0;
    LONG forged = 0;
    HDC dc = nullptr;
    HBITMAP picture = nullptr;
    Session() {
        const std::filesystem::path home = std::filesystem::temp_directory_path() / "gx-fuzz-gradient-data";
        std::filesystem::create_directories(home);
        HostSetHomeDir(home.string());
        HostResetApplication();
        HostMeterSetQuiet(true);
        HostSetDbCallLog(false);
        gx::SetMessageBoxResponder([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
        AppStruct* app = AppGetCurrentApp();
        drawing = HostDrawingNew(app);
        if (!drawing) std::abort();
        AppRecSetActiveDrawing(app, drawing);
        table = BrushStyleGetHandle(drawing);
        frame = AppGetWindow(app);
        if (!frame || !HostOpenViewWindow(drawing, 200, 150)) std::abort();
        pane = new CEditBrushstyleDlg(CWnd::FromHandle(frame), drawing, frame);
        if (!pane->CreateFromTemplate()) std::abort();
        // One style takes the bytes as the host takes a block, the other has them written over the block
        // it holds.
        taken = BrushStyleNew(table, "Taken", BRUSH_KIND_SOLID);
        forged = BrushStyleNew(table, "Forged", BRUSH_KIND_SOLID);
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        picture = CreateCompatibleBitmap(screen, 64, 48);
        ReleaseDC(nullptr, screen);
        SelectObject(dc, picture);
    }
};

Session& S() {
    static Session* s = new Session;
    return *s;
}

// Selects the style in the pane as a user does: the gradient page gets its working copy.
void Select(Session& s, const char* name) {
    HWND list = GetDlgItem(s.pane->m_hWnd, IDC_BS_LIST);
    const LRESULT index = SendMessageA(list, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(name));
    SendMessageA(list, CB_SETCURSEL, WPARAM(index), 0);
    SendMessageA(s.pane->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_BS_LIST, CBN_SELCHANGE), LPARAM(list));
}

void Notify(DWORD code, std::vector<VARIANT> args) {
    if (CNotifyManager* manager = AppGetNotifyManager(AppGetCurrentApp()))
        manager->Notify(code, WORD(args.size()), args.data());
    for (VARIANT& v : args)
        VariantClear(&v);
}
VARIANT R8(double value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_R8;
    v.dblVal = value;
    return v;
}
VARIANT I4(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}
VARIANT Bstr(const char16_t* text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}

// What the page holds must be a block it can trust.
void CheckPage(const CEditGFillDlg* page) {
    if (!page->m_data) return;
    if (!gdpIsGradientBrushDataValid(page->m_data, page->DataSize()))
        gxfuzz::Finding("the page holds a block that does not hold its points");
}

// The page driven by the rest of the input: picked values, moves, selections and typed values.
void DrivePage(Session& s, ByteReader& in) {
    CEditGFillDlg* page = s.pane->m_gradient;
    for (int steps = 0; steps < 24 && !in.AtEnd(); ++steps) {
        const uint8_t op = in.Byte();
        const double a = in.Real([](uint8_t b) { return double(int(b) - 128) / 8; });
        const double b = in.Real([](uint8_t b) { return double(int(b) - 128) / 8; });
        switch (op % 6) {
        case 0: {
            std::vector<VARIANT> args{R8(double(2 * (op % 7)))};
            for (int i = 0; i < 2 * (op % 7); ++i)
                args.push_back(R8(i % 2 ? b + i : a - i));
            Notify(kNotifyPickValues, args);
            break;
        }
        case 1: Notify(kNotifyPickCircle, {R8(a), R8(b), R8(op & 0x80 ? 0.0 : a - b)}); break;
        case 2: Notify(kNotifyGradientPath, {Bstr(u"#CMD_BRUSHEDITOR"), I4(3), I4(int(op >> 3) - 2), R8(a), R8(b)}); break;
        case 3: Notify(kNotifyGradientPath, {Bstr(u"#CMD_BRUSHEDITOR"), I4(2), I4(int(op >> 3) - 2)}); break;
        case 4: {
            const int fields[] = {IDC_GF_FOCUS, IDC_GF_X, IDC_GF_Y, IDC_GF_RADIUS};
            HWND field = GetDlgItem(page->m_hWnd, fields[(op >> 3) % 4]);
            SetWindowTextA(field, std::to_string(a).c_str());
            page->ValidateField(field);
            break;
        }
        case 5: Notify(kNotifyToolLeft, {Bstr(u"#CMD_GBPATHEDIT")}); break;
        }
        CheckPage(page);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Session& s = S();
    if (size > 4096) return 0;
    const int n = int(size);
    // 1. As the host takes a block.
    void* block = DBAPINewEx(size ? size : 1);
    if (size) std::memcpy(block, data, size);
    const LONG taken = s.taken, forged = s.forged;
    BrushStyleSetBitmap(s.table, taken, block, 0, 0, 0, 0);
    BrushStyleGradientBrushDataUpdate(s.table, taken);
    // 2. Written over a sound block of the largest size of whole points the bytes allow.
    if (n >= kGradientBrushHeaderSize) {
        const int points = (n - kGradientBrushHeaderSize) / kGradientBrushPointSize;
        std::vector<BYTE> sound(size_t(kGradientBrushHeaderSize + points * kGradientBrushPointSize), 0);
        const SHORT count = SHORT(std::min(points, 0x7FFF));
        std::memcpy(&sound[24], &count, 2);
        void* copy = DBAPINewEx(sound.size());
        std::memcpy(copy, sound.data(), sound.size());
        BrushStyleSetBitmap(s.table, forged, copy, 0, 0, 0, 0);
        DBAPIDisposeEx(copy);
        void* held = nullptr;
        const int heldSize = BrushStyleGetBitmap(s.table, forged, &held);
        if (held && heldSize > 0) std::memcpy(held, data, size_t(std::min(heldSize, n)));
    }
    for (const char* name : {"Taken", "Forged"}) {
        Select(s, name);
        CheckPage(s.pane->m_gradient);
        ByteReader in(data, size);
        DrivePage(s, in);
    }
    // The path tool on the forged style, and its model from the raw bytes when it takes them.
    EDBaseDragger* d = EDDCDragger(kFirstId, kFirstId + kToolGradientPath, nullptr);
    if (d) {
        EDDSetMainFrameWnd(d, s.frame);
        VARIANT index = I4(forged);
        EDDSetup(d, 1, &index);
        EDDreset(d, s.drawing);
        EDDdraw(d);
        auto* tool = static_cast<GradBrushEditDragger*>(d);
        if (GradBrushEditDragger::IsDrawableGradient(static_cast<const BYTE*>(block), n)) {
            tool->FreeModel();
            tool->BuildModel(static_cast<const BYTE*>(block), forged);
        }
        EDDreset(d, nullptr);
        EDDDDragger(d, 0);
    }
    // The host's fill of a picture.
    const POINT square[4] = {{4, 4}, {60, 4}, {60, 44}, {4, 44}};
    const INT rings[1] = {4};
    const double frame[6] = {4, 0, 32, 0, 4, 24};
    gdpFillGradientBrush(s.dc, block, n, square, rings, 1, frame);
    s.pane->m_gradient->StopTools();
    DBAPIDisposeEx(block);
    // The editor's working copies go with the selection: the table does not grow from input to input.
    int entries = 0;
    HostPosition cursor = 0;
    for (TableEntry id = TableEntryFirst(s.table, &cursor); id; id = TableEntryNext(s.table, &cursor))
        ++entries;
    if (entries > 16) gxfuzz::Finding("the brush table grew to " + std::to_string(entries) + " entries");
    gx::PumpMessages();
    // The host's records of what ran are dropped, so that no input pays for the ones before it.
    HostTakeRunToolRequests();
    HostTakeFrameEvents();
    HostClearGraphicDrawCalls();
    return 0;
}
