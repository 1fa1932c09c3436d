// The pick tools driven through the EDD exports with the brush-style editor open and its dashes pick
// running: the first byte picks tool 2 to 12 (and whether a set-up angle comes), then each byte pair
// an event (reset, click, drag, cancel, a local-menu item, draw, the end and a new start) at
// coordinates that are small, extreme or not finite. No crash, no leak (every temporary graphic and
// marker goes with the tool), and never more than 33 dash points.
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
    Session() {
        const std::filesystem::path home = std::filesystem::temp_directory_path() / "gx-fuzz-pick-tools";
        std::filesystem::create_directories(home);
        HostSetHomeDir(home.string());
        HostResetApplication();
        HostMeterSetQuiet(true);
        gx::SetMessageBoxResponder([](HWND, const std::string&, const std::string&, UINT) { return IDOK; });
        AppStruct* app = AppGetCurrentApp();
        drawing = HostDrawingNew(app);
        if (!drawing) std::abort();
        AppRecSetActiveDrawing(app, drawing);
        TableStruct* table = BrushStyleGetHandle(drawing);
        const LONG hatch = BrushStyleNew(table, "Bricks", BRUSH_KIND_HATCH);
        const double dashes[] = {0.5, -0.25};
        BrushStyleAddPattern(table, hatch, BrushPatternNew(0.5, 1, 2, 0.25, 1.5, 2, dashes));
        frame = AppGetWindow(app);
        if (!frame || !HostOpenViewWindow(drawing, 400, 300)) std::abort();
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
    if (tool >= kToolPickLine && tool <= kToolPickClosedPolyline) return;
    const int count = static_cast<PickDragger*>(d)->DashCount();
    if (count < 0 || count > PickDragger::kMaxSegments) gxfuzz::Finding("dash count " + std::to_string(count));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Session& s = S();
    ByteReader in(data, size);
    const uint8_t first = in.Byte();
    const int tool = kToolPickPoint + first % 11;
    EDBaseDragger* d = EDDCDragger(kFirstId, kFirstId + tool, nullptr);
    if (!d) gxfuzz::Finding("no pick tool " + std::to_string(tool));
    EDDSetMainFrameWnd(d, s.frame);
    if (first & 0x80) {
        VARIANT angle;
        VariantInit(&angle);
        angle.vt = VT_R8;
        angle.dblVal = Coordinate(in);
        EDDSetup(d, 1, &angle);
    }
    EDDreset(d, s.drawing);
    for (int steps = 0; steps < 200 && !in.AtEnd(); ++steps) {
        const uint8_t op = in.Byte();
        VertexStruct v{};
        v.flags = TOOL_VERTEX_POSITION;
        switch (op % 8) {
        case 0: EDDreset(d, s.drawing); break;
        case 1:
        case 2:
            v.x = Coordinate(in);
            v.y = Coordinate(in);
            if (op % 8 == 1)
                EDDnextpoint(d, &v, 0);
            else
                EDDdrag(d, &v, 0);
            break;
        case 3:
            if (EDDcancancel(d) || (op & 0x80)) EDDcancel(d);
            break;
        case 4: EDDonLocalMenu(d, 0, 104 + int(in.Byte() % 5) - 99, 0, 0); break;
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
