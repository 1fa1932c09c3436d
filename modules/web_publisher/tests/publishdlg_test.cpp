// The publish dialog played by a user: the rows and their check boxes, the button states, the in-place
// drop-downs, the folders, Browse, Options, the viewer warning and Publish.
#include "dialogfixture.h"

#include <gtest/gtest.h>

namespace publishdlg_test {

using webpubtest::ClickAt;
using webpubtest::Enabled;

class PublishDialog : public webpubtest::PublishDialogTest {};

TEST_F(PublishDialog, Smoke) {
    TwoSheets(2);
    CDefaultDlg dlg;
    dlg.m_pDrawing = drawing_;
    const INT_PTR result = Run(dlg, [&](HWND d) {
        printf("rows %d checked %d %d %d pub %d all %d full %d\n", Rows(d), Checked(d, 0), Checked(d, 1), Checked(d, 2),
               Enabled(d, IDOK), Enabled(d, IDC_WP_ALL_IN_ONE_PAGE), Enabled(d, IDC_WP_FULL_SIZED));
        for (int r = 0; r < Rows(d); ++r)
            printf("%s | %s | %s\n", Cell(d, r, 1).c_str(), Cell(d, r, 2).c_str(), Cell(d, r, 3).c_str());
        {
            CWorkSpaces* l = static_cast<CWorkSpaces*>(CWnd::FromHandlePermanent(List(d)));
            RECT r{}; l->GetItemRect(1, &r, LVIR_BOUNDS);
            POINT p = CellPoint(d, 1, 2);
            int row = -1, col = -1; BOOL ok = l->CellFromPoint(p, row, col);
            printf("top %d perpage %d rect %d %d %d %d pt %d %d cell %d %d %d focused %d style %lx\n", l->GetTopIndex(), l->GetCountPerPage(), (int)r.left, (int)r.top, (int)r.right, (int)r.bottom, (int)p.x, (int)p.y, ok, row, col, l->GetNextItem(-1, LVNI_FOCUSED), (unsigned long)l->GetStyle());
            for (LONG id = DrawingGetFirstPrintSpace(host_); id; id = DrawingGetNextPrintSpace(host_, id)) { char n[300] = "?"; int okn = DrawingGetPrintSpaceName(host_, id, n, 300); printf("space %d ok %d [%s]\n", (int)id, okn, n); }
        }
        ClickCheckBox(d, 0);
        printf("after click checked %d\n", Checked(d, 0));
        { POINT sp = CellPoint(d, 1, 2); ClientToScreen(List(d), &sp); HWND w = WindowFromPoint(sp); RECT wr; GetWindowRect(w, &wr); char cls[64]; GetClassNameA(w, cls, 64); printf("under %s id %d %d %d %d %d\n", cls, GetDlgCtrlID(w), (int)wr.left, (int)wr.top, (int)wr.right, (int)wr.bottom); printf("wfp %p list %p dlg %p combo %p cap %p\n", (void*)w, (void*)List(d), (void*)d, (void*)GetDlgItem(d, IDC_WP_INPLACE), (void*)GetCapture()); }
        ClickAt(List(d), CellPoint(d, 1, 2));
        printf("focused after click %d st0 %x st1 %x\n", (int)SendMessageA(List(d), LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED), (unsigned)SendMessageA(List(d), LVM_GETITEMSTATE, 0, LVIS_FOCUSED|LVIS_SELECTED), (unsigned)SendMessageA(List(d), LVM_GETITEMSTATE, 1, LVIS_FOCUSED|LVIS_SELECTED));
        { POINT sp = CellPoint(d, 1, 2); ClientToScreen(List(d), &sp); HWND w = WindowFromPoint(sp); RECT wr; GetWindowRect(w, &wr); char cls[64]; GetClassNameA(w, cls, 64); printf("under %s id %d %d %d %d %d\n", cls, GetDlgCtrlID(w), (int)wr.left, (int)wr.top, (int)wr.right, (int)wr.bottom); printf("wfp %p list %p dlg %p combo %p cap %p\n", (void*)w, (void*)List(d), (void*)d, (void*)GetDlgItem(d, IDC_WP_INPLACE), (void*)GetCapture()); }
        ClickAt(List(d), CellPoint(d, 1, 2));
        printf("focused after click2 %d\n", (int)SendMessageA(List(d), LVM_GETNEXTITEM, WPARAM(-1), LVNI_FOCUSED));
        printf("dropdown %p\n", (void*)DropDown(d));
        for (auto& e : DropDownEntries(d)) printf("  %s\n", e.c_str());
        webpubtest::SaveSnapshot(d, "publish.png");
        gx::PressKey(VK_DOWN);
        gx::PressKey(VK_RETURN);
        gx::PumpMessages();
        printf("dropdown after %p cell %s\n", (void*)DropDown(d), Cell(d, 1, 2).c_str());
        gx::ClickDlgItem(d, IDCANCEL);
    });
    EXPECT_EQ(result, IDCANCEL);
}

} // namespace publishdlg_test
