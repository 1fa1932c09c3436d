// Menus loaded from this program's MENU resources (tests/data/rc/resources_test.rc), item records
// read and changed through MENUITEMINFOA, and the recorded ShellExecuteA.
#include "gxres.h"
#include "gxwin.h"
#include "shellapi.h"

#include <gtest/gtest.h>

#include <string>

namespace menuresource_test {

// The function's own address picks the module, so the handle is that of the binary holding these
// tests. The same address registers the extra resources below, which ties both to one module.
HMODULE Self() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&Self));
}

// Reads an item's text by command id or by position. The cch field goes in as the buffer size, 64,
// and must come back as the text's length without its NUL. The preset "unchanged" exposes a call
// that reports success but writes nothing.
std::string ItemText(HMENU menu, UINT item, BOOL byPosition) {
    char text[64] = "unchanged";
    MENUITEMINFOA info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STRING;
    info.dwTypeData = text;
    info.cch = sizeof text;
    EXPECT_TRUE(GetMenuItemInfoA(menu, item, byPosition, &info));
    EXPECT_EQ(info.cch, std::string(text).size());
    return text;
}

TEST(MenuResources, ClassicAndExtendedTemplatesBecomeMenus) {
    HMENU classic = LoadMenuA(Self(), MAKEINTRESOURCEA(200));
    ASSERT_NE(classic, nullptr);
    // In the description ">" marks a popup, two spaces indent each level, "-" is a separator and
    // the command id stands before the text.
    EXPECT_EQ(gx::DescribeMenu(classic), ">&File\n"
                                         "  100 &Open\tCtrl+O\n"
                                         "  -\n"
                                         "  101 E&xit (grayed)\n"
                                         "102 &Help\n");
    // The description leaves check marks out, so the state is asked separately. MF_BYCOMMAND finds
    // 101 although it lies inside the File popup.
    EXPECT_EQ(GetMenuState(classic, 101, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
    EXPECT_TRUE(DestroyMenu(classic));

    HMENU extended = LoadMenuA(Self(), MAKEINTRESOURCEA(6003));
    ASSERT_NE(extended, nullptr);
    EXPECT_EQ(gx::DescribeMenu(extended), ">LocalMenu Append\n"
                                          "  61000 Recent Commands...\n"
                                          "  -\n");
    EXPECT_EQ(GetMenuState(extended, 61000, MF_BYCOMMAND) & MF_CHECKED, UINT(MF_CHECKED));
    EXPECT_TRUE(DestroyMenu(extended));
}

TEST(MenuResources, MissingOrCutTemplatesGiveNoMenu) {
    SetLastError(0);
    EXPECT_EQ(LoadMenuA(Self(), MAKEINTRESOURCEA(4242)), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));

    // A classic template whose last item lacks its id and text, and an extended one whose popup
    // promises items that are not there.
    static const unsigned char cut[] = {0, 0, 0, 0, 0x80, 0};
    static const unsigned char popupOnly[] = {1, 0, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                              0, 0, 0, 0, 0x81, 0, 'P', 0, 0, 0, 0, 0, 0, 0};
    static const gx::ResourceEntry entries[] = {
        {nullptr, 4, "CUT", 0, cut, sizeof cut},
        {nullptr, 4, "POPUPONLY", 0, popupOnly, sizeof popupOnly},
    };
    // The table is registered under an address in this module, so LoadMenuA with Self() can find
    // its names. The table's address is also the key that unregisters it.
    ASSERT_TRUE(gx::RegisterModuleResources(reinterpret_cast<const void*>(&Self), entries, 2, "cut menus"));
    // "PopupOnly" must find the entry "POPUPONLY", so names match without regard to case.
    // ERROR_INVALID_DATA tells a template that was found and refused from a name that is absent.
    for (const char* name : {"CUT", "PopupOnly"}) {
        // Cleared on each pass, or the code left by "CUT" could satisfy the check for "PopupOnly".
        SetLastError(0);
        EXPECT_EQ(LoadMenuA(Self(), name), nullptr) << name;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA)) << name;
    }
    gx::UnregisterModuleResources(entries);
}

TEST(MenuItemInfo, AnItemBecomesAPopupAndKeepsItsText) {
    HMENU menu = LoadMenuA(Self(), MAKEINTRESOURCEA(6003));
    HMENU popup = GetSubMenu(menu, 0);
    ASSERT_NE(popup, nullptr);

    HMENU recent = CreatePopupMenu();
    MENUITEMINFOA add{};
    add.cbSize = sizeof add;
    // The mask names the fields that are read from the record; a field filled in without its bit
    // would not count. The zeroed fType is MFT_STRING.
    add.fMask = MIIM_ID | MIIM_DATA | MIIM_STRING | MIIM_FTYPE;
    add.wID = 61100;
    add.dwItemData = 7;
    add.dwTypeData = const_cast<LPSTR>("Draw | Line");
    ASSERT_TRUE(InsertMenuItemA(recent, 0, TRUE, &add));

    MENUITEMINFOA attach{};
    attach.cbSize = sizeof attach;
    // Only the submenu is in the mask, so the item must keep its text while it turns into a popup.
    attach.fMask = MIIM_SUBMENU;
    attach.hSubMenu = recent;
    ASSERT_TRUE(SetMenuItemInfoA(popup, 0, TRUE, &attach));
    EXPECT_EQ(gx::DescribeMenu(popup), ">Recent Commands...\n"
                                       "  61100 Draw | Line\n"
                                       "-\n");
    EXPECT_EQ(ItemText(popup, 0, TRUE), "Recent Commands...");

    MENUITEMINFOA read{};
    read.cbSize = sizeof read;
    read.fMask = MIIM_ID | MIIM_DATA | MIIM_SUBMENU | MIIM_FTYPE | MIIM_STATE;
    ASSERT_TRUE(GetMenuItemInfoA(menu, 61100, FALSE, &read)); // by command, through the submenus
    EXPECT_EQ(read.wID, 61100u);
    EXPECT_EQ(read.dwItemData, ULONG_PTR{7});
    EXPECT_EQ(read.hSubMenu, nullptr);
    EXPECT_EQ(read.fType, UINT(MFT_STRING));
    EXPECT_EQ(read.fState, UINT(MFS_ENABLED));
    // The same record is filled again: hSubMenu was null for 61100 and must now hold the attached
    // popup.
    ASSERT_TRUE(GetMenuItemInfoA(popup, 0, TRUE, &read));
    EXPECT_EQ(read.hSubMenu, recent);

    // Only the length is asked; a submenu that is the menu itself, or no menu, is refused.
    MENUITEMINFOA length{};
    length.cbSize = sizeof length;
    length.fMask = MIIM_STRING;
    // dwTypeData is null here, so no text is copied and cch alone reports the length: "Draw |
    // Line" is 4 + 3 + 4 = 11 characters.
    ASSERT_TRUE(GetMenuItemInfoA(recent, 0, TRUE, &length));
    EXPECT_EQ(length.cch, 11u);
    attach.hSubMenu = popup;
    // Position 1 is the separator, an existing item, so the refusal comes from the popup being
    // offered as its own submenu.
    EXPECT_FALSE(SetMenuItemInfoA(popup, 1, TRUE, &attach));
    // The popup has two items, so position 9 names none.
    EXPECT_FALSE(SetMenuItemInfoA(popup, 9, TRUE, &attach));
    EXPECT_FALSE(GetMenuItemInfoA(popup, 4242, FALSE, &read));
    EXPECT_TRUE(DestroyMenu(menu)); // the attached popup goes with it
    EXPECT_FALSE(IsMenu(recent));
}

TEST(ShellExecute, RecordedAndAnsweredByTheControl) {
    gx::ClearShellExecuteLog();
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, "open", "/tmp/a.txt", nullptr, "", SW_SHOWNORMAL)), 42);
    // The set value becomes the answer of later calls until it is put back to 0. The failed call
    // is still logged, which is why two records are expected.
    gx::SetShellExecuteFailure(SE_ERR_NOASSOC);
    EXPECT_EQ(reinterpret_cast<INT_PTR>(ShellExecuteA(nullptr, nullptr, "b", "-x", nullptr, SW_SHOW)), SE_ERR_NOASSOC);
    gx::SetShellExecuteFailure(0);
    const std::vector<gx::ShellExecuteRecord> log = gx::ShellExecuteLog();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].operation, "open");
    EXPECT_EQ(log[0].file, "/tmp/a.txt");
    EXPECT_EQ(log[0].showCommand, SW_SHOWNORMAL);
    // A null operation is recorded as an empty string.
    EXPECT_EQ(log[1].operation, "");
    EXPECT_EQ(log[1].parameters, "-x");
    gx::ClearShellExecuteLog();
    EXPECT_TRUE(gx::ShellExecuteLog().empty());
}

} // namespace menuresource_test
