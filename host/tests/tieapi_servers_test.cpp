// The servers table of the ties library starts with the tie methods installed on the system.
#include "coredb_fixture.h"

#include <tieapi.h>
#include <windows.h>

#include <cstring>
#include <string>

namespace {

using TieServersTest = HostTest;

// A method under the installed tie methods' key: its class id text, description and type (absent
// when null or negative).
void Install(const char* name, const char* clsid, const char* description, LONG type) {
    HKEY key = nullptr;
    const std::string path = std::string(kInstalledTieMethodsKey) + "\\" + name;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (clsid)
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid), DWORD(std::strlen(clsid) + 1));
    if (description)
        RegSetValueExA(key, "Description", 0, REG_SZ, reinterpret_cast<const BYTE*>(description),
                       DWORD(std::strlen(description) + 1));
    if (type >= 0) {
        const DWORD value = DWORD(type);
        RegSetValueExA(key, "Type", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    }
    RegCloseKey(key);
}

TEST_F(TieServersTest, InstalledMethodsEnterTheTableOfANewApplication) {
    EXPECT_EQ(TableCount(TieGetServersTable()), 0); // nothing installed
    Install("Parallel", "{7B1E2A10-3C4D-4E5F-8091-A2B3C4D5E6F7}", "Keeps two lines parallel", 3);
    Install("Bare", "{7B1E2A11-3C4D-4E5F-8091-A2B3C4D5E6F7}", nullptr, -1);
    Install("NoClass", nullptr, "no class id", 2);
    Install("BadClass", "not a class id", "passed over", 2);
    HostResetApplication();
    AppStruct* app = AppGetCurrentApp();
    TableStruct* table = TieGetServersTable();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(TableCount(table), 2);
    struct Row {
        const char* name;
        const char* description;
        LONG type;
    } rows[] = {{"Parallel", "Keeps two lines parallel", 3}, {"Bare", "", 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HostPosition cursor = 0;
        const TableEntry id = TableEntryGetIDFirst(table, &cursor, row.name);
        ASSERT_NE(id, 0u);
        EXPECT_STREQ(TieMethodGetDescription(app, id), row.description);
        EXPECT_EQ(TieMethodGetType(app, id), row.type);
    }
    // A method entered by the host's own call joins the installed ones; an installed name is taken.
    const CLSID other = {0x7B1E2A12, 0x3C4D, 0x4E5F, {0x80, 0x91, 0xA2, 0xB3, 0xC4, 0xD5, 0xE6, 0xF7}};
    EXPECT_NE(HostTieMethodAdd("Perpendicular", 3, "", other), 0u);
    EXPECT_EQ(HostTieMethodAdd("Parallel", 3, "", other), 0u);
    EXPECT_EQ(TableCount(table), 3);
}

} // namespace
