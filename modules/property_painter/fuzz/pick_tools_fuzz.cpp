// The pick tools driven through the EDD exports with the brush-style editor open and its dashes pick
// running: the first byte picks tool 2 to 12 or the gradient path tool 13 (and whether a set-up value
// comes: an angle, or for tool 13 one of the drawing's gradient styles), then each byte pair an event (reset, click, drag, cancel, a local-menu item, draw, the end and a new start) at
// coordinates that are small, extreme or not finite. No crash, no leak (every temporary graphic and
// marker goes with the tool), and never more than 33 dash points.
#include "gradpathtool.h"
#include "picktools.h"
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

#include <cmath>
#include <filesystem>
#include <string>

namespace {

using gxfuzz::ByteReader;

constexpr int kFirstId = 1000;

struct Session {
    DrawingStruct* drawing = nullptr;
    HWND frame = nullptr;
    CEditBrushstyleDlg* pane = nullptr;
    LONG gradients[3] = {};
    Session() {
        const std::filesystem::path home = std::filesystem::temp_directory_path() / "gx-fuzz-pick-tools";
        std::filesystem::create_directories(home);
        HostSetHomeDir(home.string());
        HostResetApplication();
        HostMeterSetQuiet(true);
        HostSetDbCallLog(false); // a log of every call, which would grow with each input
        gx::SetMessageBoxResponder([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
        AppStruct* app = AppGetCurrentApp();
        drawing = HostDrawingNew(app);
        if (!drawing) std::abort();
        AppRecSetActiveDrawing(app, drawing);
        TableStruct* table = BrushStyleGetHandle(drawing);
        const LONG hatch = BrushStyleNew(table, "Bricks", BRUSH_KIND_HATCH);
        const double dashes[] = {0.5, -0.25};
        BrushStyleAddPattern(table, hatch, BrushPatternNew(0.5, 1, 2, 0.25, 1.5, 2, dashes));
        // A radial, a linear and a custom gradient for the path tool.
        const LONG types[3] = {GRADIENT_TYPE_RADIAL, GRADIENT_TYPE_LINEAR, GRADIENT_TYPE_CUSTOM};
        const char* names[3] = {"Radial", "Linear", "Custom"};
        for (int i = 0; i < 3; ++i) {
            gradients[i] = BrushStyleNew(table, names[i], BRUSH_KIND_SOLID);
            const int bytes = gdpInitDefaultGradientBrush(types[i], nullptr);
            void* block = bytes > 0 ? DBAPINewEx(size_t(bytes)) : nullptr;
            if (!block || gdpInitDefaultGradientBrush(types[i], block) != bytes) std::abort();
            BrushStyleSetBitmap(table, gradients[i], block, 0, 0, 0, 0);
            DBAPIDisposeEx(block);
        }
        frame = AppGetWindow(app);
        // A small view: the tools draw into it on every event, and its size is all that work.
        if (!frame || !HostOpenViewWindow(drawing, 96, 72)) std::abort();
        // The pane shows the style with its dashes pick running, so the dashes reach its page.
        pane = new CEditBrushstyleDlg(CWnd::FromHandle(frame), drawing, frame);
        if (!pane->CreateFromTemplate()) std::abort();
        HWND list = GetDlgItem(pane->m_hWnd, IDC_BS_LIST);
        const LRESULT index = SendMessageA(list, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM("Bricks"));
        SendMessageA(list, CB_SETCURSEL, WPARAM(index), 0);
        SendMessageA(pane->m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_BS_LIST, CBN_SELCHANGE), LPARAM(list));
        if (pane->m_hatch) SendMessageA(GetDlgItem(pane->m_hatch->m_hWnd, IDC_HP_PICKDASHES), BM_CLICK, 0, 0);
        gx::PumpMessages();
        HostTakeRunToolRequests();
    }
};

Session& S() {
    static Session* s = new Session;
    return *s;
}

double Coordinate(ByteReader& in) {
    return in.Real([](uint8_t b) { return double(int(b % 64) - 32) / 4; });
}

void Check(EDBaseDragger* d, int tool) {
    if (tool == kToolGradientPath) {
        const int moving = static_cast<GradBrushEditDragger*>(d)->m_moving;
        if (moving < -1 || moving > 0x7FFF) gxfuzz::Finding("moving point " + std::to_string(moving));
        return;
    }
    if (tool >= kToolPickLine && tool <= kToolPickClosedPolyline) return;
    const int count = static_cast<PickDragger*>(d)->DashCount();
    if (count < 0 || count > PickDragger::kMaxSegments) gxfuzz::Finding("dash count " + std::to_string(count));
}

// The editor's request to rebuild the path tool's handles for a style.
void Rebuild(LONG style) {
    VARIANT args[3];
    for (VARIANT& v : args)
        VariantInit(&v);
    args[0].vt = VT_BSTR;
    args[0].bstrVal = SysAllocString(u"#CMD_GBPATHEDIT");
    args[1].vt = VT_I4;
    args[1].lVal = 1;
    args[2].vt = VT_I4;
    args[2].lVal = style;
    if (CNotifyManager* manager = AppGetNotifyManager(AppGetCurrentApp())) manager->Notify(29, 3, args);
    VariantClear(&args[0]);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Session& s = S();
    ByteReader in(data, size);
    const uint8_t first = in.Byte();
    const int tool = kToolPickPoint + first % 12;
    EDBaseDragger* d = EDDCDragger(kFirstId, kFirstId + tool, nullptr);
    if (!d) gxfuzz::Finding("no pick tool " + std::to_string(tool));
    EDDSetMainFrameWnd(d, s.frame);
    if (tool == kToolGradientPath) {
        VARIANT index;
        VariantInit(&index);
        index.vt = VT_I4;
        index.lVal = s.gradients[(first >> 5) % 3];
        if (first & 0x80) EDDSetup(d, 1, &index);
    } else if (first & 0x80) {
        VARIANT angle;
        VariantInit(&angle);
        angle.vt = VT_R8;
        angle.dblVal = Coordinate(in);
        EDDSetup(d, 1, &angle);
    }
    EDDreset(d, s.drawing);
    for (int steps = 0; steps < 48 && !in.AtEnd(); ++steps) {
        const uint8_t op = in.Byte();
        VertexStruct v{};
        v.flags = TOOL_VERTEX_POSITION;
        switch (op % 8) {
        case 0: EDDreset(d, s.drawing); break;
        case 1:
        case 2:
            v.x = Coordinate(in);
            v.y = Coordinate(in);
            // The gradient path tool reads the button bit.
            if (op % 8 == 1)
                EDDnextpoint(d, &v, WORD((op >> 6) & 1));
            else
                EDDdrag(d, &v, WORD((op >> 6) & 1));
            break;
        case 3:
            if (EDDcancancel(d) || (op & 0x80)) EDDcancel(d);
            break;
        case 4:
            if (tool == kToolGradientPath)
                Rebuild(s.gradients[in.Byte() % 3]);
            else
                EDDonLocalMenu(d, 0, 104 + int(in.Byte() % 5) - 99, 0, 0);
            break;
        case 5:
            EDDgetfirstLMIDS(d);
            EDDgetnextLMIDS(d);
            EDDgetnextLMIDS(d);
            EDDgetnextLMIDS(d);
            EDDgetpromptID(d);
            EDDcurrentcursor(d);
            break;
        case 6:
            EDDdraw(d);
            EDDpaint(d);
            EDDerase(d);
            break;
        case 7:
            // The tool ends and starts again, as the host does between two runs.
            EDDreset(d, nullptr);
            EDDreset(d, s.drawing);
            break;
        }
        Check(d, tool);
    }
    EDDreset(d, nullptr);
    EDDDDragger(d, 0);
    gx::PumpMessages();
    HostTakeRunToolRequests();
    return 0;
}
