// What the host keeps for the named-object palette: the layer-name pattern's default in a new
// application, the viewport's state word apart from its flag word, and the host dialog commands and
// the edit-properties request in the main window's log.
#include "coredb_fixture.h"

#include <coredb/drawingdb.h>
#include <coredb/mainwindow.h>

namespace {

using PaletteHost = HostTest;

TEST_F(PaletteHost, LayerNamePatternStartsAsBlankAtAndIsWritable) {
    TableStruct* vars = AppGetTableEx(app_, APP_TABLE_VARIABLES);
    ASSERT_NE(vars, nullptr);
    // Filled beforehand, so that a read which reports success without writing the text cannot pass
    // for the default.
    char text[128] = "untouched";
    ASSERT_TRUE(TableGetStringVar(vars, APP_VAR_LAYER_NAME_PATTERN, text, sizeof text));
    EXPECT_STREQ(text, " @");
    ASSERT_TRUE(TableSetStringVar(vars, APP_VAR_LAYER_NAME_PATTERN, "Floor @ 2"));
    ASSERT_TRUE(TableGetStringVar(vars, APP_VAR_LAYER_NAME_PATTERN, text, sizeof text));
    EXPECT_STREQ(text, "Floor @ 2");
    // A new application holds the default again.
    HostResetApplication();
    // The reset makes another application, so the table is fetched again from the current one; the
    // earlier vars pointer belonged to the application before it.
    vars = AppGetTableEx(AppGetCurrentApp(), APP_TABLE_VARIABLES);
    ASSERT_TRUE(TableGetStringVar(vars, APP_VAR_LAYER_NAME_PATTERN, text, sizeof text));
    EXPECT_STREQ(text, " @");
}

TEST_F(PaletteHost, ViewportStateWordIsItsOwnWord) {
    ViewportStruct* vp = ViewportNewEx();
    ASSERT_NE(vp, nullptr);
    EXPECT_EQ(ViewportRecStateWord(vp), 0u);
    // Taken from the viewport rather than assumed, so the check below holds whatever flags a new
    // viewport starts with.
    const DWORD flags = ViewportRecFlags(vp);
    ViewportRecSetStateWord(vp, VIEWPORT_STATE_KEEP_SELECTION);
    // The literal pins the constant's value, so a changed definition fails here.
    EXPECT_EQ(ViewportRecStateWord(vp), DWORD(0x1000));
    EXPECT_EQ(ViewportRecFlags(vp), flags);
    ViewportRecSetFlags(vp, flags | VIEWPORT_FLAG_RENDERED);
    ViewportRecSetStateWord(vp, 0);
    EXPECT_EQ(ViewportRecStateWord(vp), 0u);
    EXPECT_EQ(ViewportRecStateWord(nullptr), 0u);
    ViewportRecSetStateWord(nullptr, 1); // no viewport: nothing happens
    ViewportDispose(&vp);
}

TEST_F(PaletteHost, MainWindowLogsDialogCommandsAndTheEditRequest) {
    HWND main = AppGetWindow(app_);
    ASSERT_NE(main, nullptr);
    // Drops whatever the window logged while the application was being set up; otherwise the count
    // of six below would not hold.
    HostTakeMainWindowLog();
    const UINT commands[] = {HOST_CMD_LAYERS_DIALOG, HOST_CMD_VIEWS_DIALOG, HOST_CMD_CAMERAS_DIALOG,
                             HOST_CMD_LIGHTS_DIALOG, HOST_CMD_CATEGORIES_DIALOG};
    for (UINT id : commands) SendMessageA(main, WM_COMMAND, id, 0);
    // The third number names the request. SendMessageA returns after the window has handled the
    // message, so a local array is good enough for the pointer in lParam.
    INT32 request[4] = {0, 0, HOST_REQUEST_EDIT_PROPERTIES, 0};
    SendMessageA(main, WM_COMMAND, HOST_CMD_REQUEST, reinterpret_cast<LPARAM>(request));
    const std::vector<HostWindowMessage> log = HostTakeMainWindowLog();
    ASSERT_EQ(log.size(), 6u);
    // The command numbers written out, in the order of the commands array above, so that a
    // renumbered constant is caught.
    const UINT expected[] = {39257, 40030, 38060, 38049, 40033};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(log[i].message, UINT(WM_COMMAND));
        EXPECT_EQ(log[i].wParam, WPARAM(expected[i]));
        EXPECT_EQ(log[i].lParam, 0);
    }
    EXPECT_EQ(log[5].wParam, WPARAM(HOST_CMD_REQUEST));
    // The log holds the first three numbers themselves, not the pointer, so they can be read after
    // the send. 7 is the value of HOST_REQUEST_EDIT_PROPERTIES.
    EXPECT_EQ(log[5].fields, (std::vector<INT32>{0, 0, 7}));
}

} // namespace
