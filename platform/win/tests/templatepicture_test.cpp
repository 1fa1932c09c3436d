// Dialog templates with picture controls and drop-down lists: an SS_BITMAP control whose text is a
// bitmap's number shows that bitmap from the dialog's module and frees it with itself (unless a
// caller took it back with STM_SETIMAGE), and a dropped list takes Enter and Escape from the dialog
// keyboard. Faces listed by EnumFontFamiliesExA carry their pitch and family.
#include "gxwin.h"
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace templatepicture_test {

std::vector<std::string> g_commands;

INT_PTR CALLBACK DialogProc(HWND, UINT message, WPARAM wParam, LPARAM) {
    if (message == WM_COMMAND) g_commands.push_back(std::to_string(LOWORD(wParam)) + "/" + std::to_string(HIWORD(wParam)));
    return message == WM_INITDIALOG;
}

HWND OpenPictureDialog() {
    HINSTANCE self = gx::ModuleFromAddress(reinterpret_cast<const void*>(&DialogProc));
    HRSRC found = FindResourceA(self, "IDD_TEMPLATE_PICTURE", RT_DIALOG);
    EXPECT_NE(found, nullptr);
    if (!found) return nullptr;
    return CreateDialogIndirectParamA(self, static_cast<LPCDLGTEMPLATEA>(LockResource(LoadResource(self, found))),
                                      nullptr, DialogProc, 0);
}

COLORREF Pixel(HBITMAP shot, int x, int y) {
    DIBSECTION ds{};
    EXPECT_TRUE(gx::FlushBitmap(shot, &ds));
    const BYTE* p =
        static_cast<const BYTE*>(ds.dsBm.bmBits) + (ds.dsBm.bmHeight - 1 - y) * ds.dsBm.bmWidthBytes + x * 3;
    return RGB(p[2], p[1], p[0]);
}

HBITMAP Image(HWND dialog, int id) {
    return reinterpret_cast<HBITMAP>(SendDlgItemMessageA(dialog, id, STM_GETIMAGE, IMAGE_BITMAP, 0));
}

TEST(TemplatePicture, ThePictureComesFromTheDialogsModuleAndGoesWithTheControl) {
    HWND dialog = OpenPictureDialog();
    ASSERT_NE(dialog, nullptr);
    const HBITMAP shown = Image(dialog, 622);
    ASSERT_NE(shown, nullptr);
    BITMAP info{};
    ASSERT_EQ(GetObjectA(shown, sizeof info, &info), static_cast<int>(sizeof info));
    EXPECT_EQ(info.bmWidth, 2);
    EXPECT_EQ(info.bmHeight, 2);
    EXPECT_EQ(Image(dialog, 623), nullptr); // no bitmap 699: the control stays empty
    gx::PumpMessages();
    // Painted at the control's corner (4, 4 dialog units): blue and white above, red and green below.
    RECT r{};
    GetWindowRect(GetDlgItem(dialog, 622), &r);
    POINT at{r.left, r.top};
    ScreenToClient(dialog, &at);
    HBITMAP shot = gx::WindowSnapshot(dialog);
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(Pixel(shot, at.x, at.y), RGB(0, 0, 255));
    EXPECT_EQ(Pixel(shot, at.x + 1, at.y), RGB(255, 255, 255));
    EXPECT_EQ(Pixel(shot, at.x, at.y + 1), RGB(255, 0, 0));
    EXPECT_EQ(Pixel(shot, at.x + 1, at.y + 1), RGB(0, 255, 0));
    DeleteObject(shot);
    DestroyWindow(dialog);
    EXPECT_EQ(GetObjectType(shown), 0u); // freed with its control

    // A caller that replaces the picture gets the template's bitmap back and keeps it.
    dialog = OpenPictureDialog();
    ASSERT_NE(dialog, nullptr);
    HBITMAP mine = CreateBitmap(3, 3, 1, 1, nullptr);
    const auto back = reinterpret_cast<HBITMAP>(
        SendDlgItemMessageA(dialog, 622, STM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(mine)));
    ASSERT_NE(back, nullptr);
    DestroyWindow(dialog);
    EXPECT_NE(GetObjectType(back), 0u);
    EXPECT_NE(GetObjectType(mine), 0u);
    DeleteObject(back);
    DeleteObject(mine);
}

TEST(TemplatePicture, ADroppedListTakesEnterAndEscapeFromTheDialog) {
    HWND dialog = OpenPictureDialog();
    ASSERT_NE(dialog, nullptr);
    HWND list = GetDlgItem(dialog, 624);
    for (const char* item : {"One", "Two"})
        SendMessageA(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item));
    SetFocus(list);
    gx::PumpMessages();
    struct Case {
        std::vector<int> keys;
        std::vector<std::string> commands; // of the list (624) and the dialog's buttons
        int selected;
    } cases[] = {
        {{VK_F4, VK_DOWN, VK_RETURN}, {"624/9", "624/8"}, 0},
        {{VK_F4, VK_DOWN, VK_ESCAPE}, {"624/10", "624/8"}, 1},
        {{VK_RETURN}, {"1/0"}, 1},  // closed: Enter is the default button's
        {{VK_ESCAPE}, {"2/0"}, 1},  // and Escape is Cancel
    };
    for (const Case& c : cases) {
        g_commands.clear();
        for (int key : c.keys) {
            gx::PressKey(key);
            gx::PumpMessages();
        }
        std::vector<std::string> seen;
        for (const std::string& command : g_commands)
            if (command != "624/1" && command != "624/7") seen.push_back(command); // selection moves, drop
        EXPECT_EQ(seen, c.commands) << c.keys.back();
        EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), c.selected) << c.keys.back();
    }
    DestroyWindow(dialog);
}

struct Face {
    std::string name;
    int pitchAndFamily;
};

int CALLBACK CollectFace(const LOGFONTA* font, const TEXTMETRICA* metrics, DWORD, LPARAM data) {
    reinterpret_cast<std::vector<Face>*>(data)->push_back({font->lfFaceName, font->lfPitchAndFamily});
    EXPECT_EQ(metrics->tmPitchAndFamily, font->lfPitchAndFamily) << font->lfFaceName;
    return 1;
}

TEST(FontPitch, FacesListWithTheirPitchAndFamily) {
    gx::AddFontFace("Plain Added", ANSI_CHARSET);
    gx::AddFontFace("No Pitch", ANSI_CHARSET, 0);
    gx::AddFontFace("Typewriter", ANSI_CHARSET, FIXED_PITCH | FF_MODERN);
    HDC dc = GetDC(nullptr);
    LOGFONTA all{};
    all.lfCharSet = DEFAULT_CHARSET;
    std::vector<Face> faces;
    EnumFontFamiliesExA(dc, &all, &CollectFace, reinterpret_cast<LPARAM>(&faces), 0);
    ReleaseDC(nullptr, dc);
    gx::AddFontFace("", 0);
    std::string listed;
    for (const Face& f : faces)
        listed += f.name + "=" + std::to_string(f.pitchAndFamily) + ",";
    EXPECT_EQ(listed, "Sans=34,MS Sans Serif=34,Arial=34,Plain Added=34,No Pitch=0,Typewriter=49,");
}

} // namespace templatepicture_test
