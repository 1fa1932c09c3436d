// The loaded module's alias page in the host's options dialog: the frame asks the module's page
// callback, shows the page with the host's command menu, and has it destroyed at the end.
#include <commctrl.h>
#include <coredb.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostcommands.h>
#include <hostframe.h>
#include <hostpalette.h>
#include <hosttools.h>

#include <gtest/gtest.h>

#include <string>

namespace alias_page_module_test {

TEST(AliasPageModule, TheFrameShowsTheModulesPageInItsOptionsDialog) {
    HostResetApplication();
    HostResetCommandIds();
    IUnknown* object = nullptr;
    AppStruct* app = AppNewEx(nullptr, 0, "", 0, "console", 0, nullptr, &object);
    HostAddBuiltInCommands(app);
    const HWND frame = AppGetWindow(app);
    HostPalette::LoadResult loaded = HostPalette::Load(COMMANDCONSOLE_MODULE);
    ASSERT_EQ(loaded.status, HostPalette::LoadStatus::Loaded) << loaded.message;
    loaded.palette->initialize(nullptr, frame);
    std::string category, command;
    // Set before the message that opens the dialog, since it runs while the dialog is up; it
    // copies the texts out, and the checks on them follow after the send.
    gx::SetDialogResponder([&](HWND dialog, const std::string&) {
        HWND page = GetWindow(dialog, GW_CHILD);
        // The page is found by a control it owns, not by its place among the dialog's children;
        // page ends null when no child has the control.
        while (page && !GetDlgItem(page, 6003))
            page = GetWindow(page, GW_HWNDNEXT);
        ASSERT_TRUE(page);
        char text[64] = "";
        GetWindowTextA(GetDlgItem(page, 100), text, sizeof text);
        category = text;
        // category already holds its own copy, so text can be reused as the buffer for the first
        // list item.
        LVITEMA item{};
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(GetDlgItem(page, 6003), LVM_GETITEMTEXTA, 0, reinterpret_cast<LPARAM>(&item));
        command = text;
        gx::ClickDlgItem(dialog, IDOK);
    });
    // Emptied here so that the count of one below means this dialog alone.
    gx::ClearDialogLog();
    const UINT external = RegisterWindowMessageA(HOST_MSG_EXTERNAL_UI);
    EXPECT_EQ(SendMessageA(frame, external, 3, kHostAliasPageId), 1);
    gx::SetDialogResponder(nullptr);
    EXPECT_EQ(category, "Draw");
    EXPECT_EQ(command, "Line");
    ASSERT_EQ(gx::DialogLog().size(), 1u);
    EXPECT_EQ(gx::DialogLog()[0].result, IDOK);
    // terminate runs the module's code, so it must come before the reset that gives the palette
    // up.
    loaded.palette->terminate();
    loaded.palette.reset();
    if (object) object->Release();
    HostResetApplication();
    HostResetCommandIds();
}

} // namespace alias_page_module_test
