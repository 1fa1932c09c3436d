// The publisher's dialogs run modally over a drawing of the object model, played by a user through
// the dialog responder: clicks, mouse and keys; snapshots in test-output/web_publisher of the build.
#pragma once

#include "webpubfixture.h"

#include "layoutdlg.h"
#include "optiondlg.h"
#include "publishdlg.h"
#include "resource.h"

#include <commctrl.h>
#include <gxwin.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

namespace webpubtest {

inline HINSTANCE TestModule() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&TestModule));
}

inline std::string OutputPath(const char* name) {
    const std::filesystem::path dir = WEB_PUBLISHER_OUTPUT;
    std::filesystem::create_directories(dir);
    return (dir / name).string();
}

// A window's picture as a PNG file, read back by pngcheck (skipped when it is missing, except under CI).
inline void SaveSnapshot(HWND window, const char* name) {
    const std::string path = OutputPath(name);
    HBITMAP picture = gx::WindowSnapshot(window);
    ASSERT_NE(picture, nullptr);
    std::string error;
    EXPECT_TRUE(gx::SavePng(picture, path, &error)) << error;
    DeleteObject(picture);
    if (!std::filesystem::exists("/usr/bin/pngcheck")) {
        if (std::getenv("CI")) {
            ADD_FAILURE() << "pngcheck is missing";
        }
        return;
    }
    EXPECT_EQ(std::system(("/usr/bin/pngcheck -q " + path + " > /dev/null").c_str()), 0) << path;
}

// Python's configparser reads the profile (skipped when python3 is missing, except under CI).
inline void CheckWithConfigParser(const std::string& profile, const std::string& folder) {
    if (!std::filesystem::exists("/usr/bin/python3")) {
        if (std::getenv("CI")) {
            ADD_FAILURE() << "python3 is missing";
        }
        return;
    }
    const std::string script = std::string(GX_SOURCE_DIR) + "/modules/web_publisher/tests/check_profile.py";
    EXPECT_EQ(std::system(("/usr/bin/python3 " + script + " '" + profile + "' '" + folder + "'").c_str()), 0);
}

inline bool Enabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

// A click of the left button at a client point of a window. The button messages go to the window
// itself: the dialog's folder combo box spans its dropped height, over the list, for screen input.
inline void ClickAt(HWND window, POINT point) {
    PostMessageA(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
    PostMessageA(window, WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
    gx::PumpMessages();
}

class DialogTest : public PublisherDrawing {
protected:
    void SetUp() override {
        PublisherDrawing::SetUp();
        AfxSetResourceHandle(TestModule());
        gx::ClearDialogLog();
        gx::ClearMessageBoxLog();
    }
    void TearDown() override {
        gx::SetDialogResponder(nullptr);
        gx::SetMessageBoxResponder(nullptr);
        AfxSetResourceHandle(nullptr);
        PublisherDrawing::TearDown();
    }
    // Runs a dialog with a user that plays it (and must end it); answers DoModal's result.
    INT_PTR Run(CDialog& dialog, const std::function<void(HWND)>& user) {
        gx::SetDialogResponder([&](HWND window, const std::string&) { user(window); });
        const INT_PTR result = dialog.DoModal();
        gx::SetDialogResponder(nullptr);
        return result;
    }
};

// The publish dialog over the test's drawing, with the list's rows and cells at hand.
class PublishDialogTest : public DialogTest {
protected:
    void SetUp() override {
        DialogTest::SetUp();
        AddUsualFilters();
    }
    static HWND List(HWND dialog) { return GetDlgItem(dialog, IDC_WP_SPACES); }
    static int Rows(HWND dialog) { return int(SendMessageA(List(dialog), LVM_GETITEMCOUNT, 0, 0)); }
    static std::string Cell(HWND dialog, int row, int column) {
        char text[300] = {};
        LVITEMA item = {};
        item.iSubItem = column;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(List(dialog), LVM_GETITEMTEXTA, WPARAM(row), LPARAM(&item));
        return text;
    }
    static bool Checked(HWND dialog, int row) { return ListView_GetCheckState(List(dialog), row) == 1; }
    // The centre of a cell in the list's client area.
    static POINT CellPoint(HWND dialog, int row, int column) {
        RECT r = {};
        r.top = column;
        r.left = LVIR_BOUNDS;
        SendMessageA(List(dialog), LVM_GETSUBITEMRECT, WPARAM(row), LPARAM(&r));
        if (column == 0) r.right = r.left + int(SendMessageA(List(dialog), LVM_GETCOLUMNWIDTH, 0, 0));
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    // A click on a row's check box.
    static void ClickCheckBox(HWND dialog, int row) {
        RECT r = {};
        r.left = LVIR_BOUNDS;
        SendMessageA(List(dialog), LVM_GETITEMRECT, WPARAM(row), LPARAM(&r));
        ClickAt(List(dialog), POINT{r.left + 8, (r.top + r.bottom) / 2});
    }
    // The open in-place drop-down of the list, null when none is open.
    static HWND DropDown(HWND dialog) { return GetDlgItem(List(dialog), IDC_WP_INPLACE); }
    static std::vector<std::string> DropDownEntries(HWND dialog) {
        std::vector<std::string> out;
        HWND combo = DropDown(dialog);
        const int count = int(SendMessageA(combo, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            char text[64] = {};
            SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
            out.push_back(text);
        }
        return out;
    }
    // Opens the drop-down of a cell as a user does: the row first, then the cell.
    static void OpenCell(HWND dialog, int row, int column) {
        ClickAt(List(dialog), CellPoint(dialog, row, column));
        if (!DropDown(dialog)) ClickAt(List(dialog), CellPoint(dialog, row, column));
    }

    // The paper spaces "Sheet 1" and "Sheet 2"; the drawing shows `active` (0: model space).
    void TwoSheets(int active) {
        sheet1_ = DrawingGetFirstPrintSpace(host_);
        ASSERT_NE(sheet1_, 0);
        DrawingSetPrintSpaceName(host_, sheet1_, "Sheet 1");
        sheet2_ = AddPaperSpace("Sheet 2");
        CDrawingWorkSpaces spaces(drawing_);
        spaces.SetActiveSpace(active == 0 ? 0 : active == 1 ? sheet1_ : sheet2_);
    }
    LONG sheet1_ = 0, sheet2_ = 0;
};

} // namespace webpubtest
