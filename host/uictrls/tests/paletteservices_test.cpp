// The palette services of the controls library: the registered message numbers the main frame
// answers, and the input box of a text.
#include <uictrls/paletteservices.h>

#include <afxwin.h>
#include <gxwin.h>
#include <hostframe.h>

#include <gtest/gtest.h>

#include <string>

namespace paletteservices_test {

TEST(PaletteServices, MessageNumbersAreTheRegisteredNames) {
    EXPECT_EQ(WM_GET_TBAR_BUTTONS, RegisterWindowMessageA("WM_GET_TBAR_BUTTONS"));
    EXPECT_EQ(WM_GET_COMMAND_STRING, RegisterWindowMessageA("WM_GET_COMMAND_STRING"));
    EXPECT_EQ(WM_GET_PPM, RegisterWindowMessageA("WM_GET_PPM"));
    EXPECT_EQ(WM_FILL_TOOLBAR_LISTBOX, RegisterWindowMessageA("WM_FILL_TOOLBAR_LISTBOX"));
    EXPECT_GE(WM_GET_PPM, 0xC000u);
}

// The box shows the prompt as its caption and the text in its field; OK takes the field, Cancel
// leaves the text.
TEST(PaletteServices, DoEditStringAsksForAText) {
    std::string caption, shown;
    gx::SetDialogResponder([&](HWND dialog, const std::string& name) {
        EXPECT_EQ(name, "#26033");
        char text[256] = "";
        GetWindowTextA(dialog, text, sizeof text);
        caption = text;
        GetWindowTextA(GetDlgItem(dialog, 1002), text, sizeof text);
        shown = text;
        SetWindowTextA(GetDlgItem(dialog, 1002), "Mine");
        gx::ClickDlgItem(dialog, IDOK);
    });
    CString text = "old";
    EXPECT_NE(DoEditString("New Template Name:", text), 0);
    EXPECT_EQ(caption, "New Template Name:");
    EXPECT_EQ(shown, "old");
    EXPECT_EQ(std::string(text), "Mine");

    gx::SetDialogResponder([&](HWND dialog, const std::string&) {
        SetWindowTextA(GetDlgItem(dialog, 1002), "Other");
        gx::ClickDlgItem(dialog, IDCANCEL);
    });
    EXPECT_EQ(DoEditString("Prompt", text), 0);
    EXPECT_EQ(std::string(text), "Mine");
    gx::SetDialogResponder(nullptr);
}

} // namespace paletteservices_test
