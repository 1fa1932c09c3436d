// The host's pickers a palette asks for values: the main window's colour and brush-style pickers and
// the material control's popup of material names.
#include "hostfixture.h"

#include <coredb/materials.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostframe.h>
#include <objbase.h>
#include <propsheet.h>

#include <sstream>
#include <string>

namespace {

using gx::ClearMenuLog;
using gx::MenuLog;
using gx::SetMenuResponder;

class PickersTest : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        HostResetPickers();
        ClearMenuLog();
    }
    void TearDown() override {
        SetMenuResponder(nullptr);
        HostResetPickers();
        HostTest::TearDown();
    }
};

TEST_F(PickersTest, MainWindowPickersAnswerTheScriptedChoiceOrCancel) {
    HWND main = AppGetWindow(app_);
    ASSERT_TRUE(main);
    RECT rect{10, 20, 30, 40};
    HostPickPlace place{&rect, 0};
    for (const char* kind : {HOST_MSG_PICKCOLOR, HOST_MSG_PICKBRUSH}) {
        SCOPED_TRACE(kind);
        const UINT message = RegisterWindowMessageA(kind);
        HostPickValue value{0x102030, 0};
        EXPECT_EQ(SendMessageA(main, message, WPARAM(&value), LPARAM(&place)), -1);
        EXPECT_EQ(value.value, 0x102030);
        HostSetPickAnswer(kind, 0xABCDEF);
        EXPECT_EQ(SendMessageA(main, message, WPARAM(&value), LPARAM(&place)), 1);
        EXPECT_EQ(value.value, 0xABCDEF);
        HostSetPickAnswer(kind, -1);
        EXPECT_EQ(SendMessageA(main, message, WPARAM(&value), LPARAM(&place)), -1);
        const auto requests = HostTakePickRequests();
        ASSERT_EQ(requests.size(), 3u);
        EXPECT_EQ(requests[0].kind, kind);
        EXPECT_EQ(requests[0].current, 0x102030);
        EXPECT_EQ(requests[2].current, 0xABCDEF);
        EXPECT_EQ(requests[1].place.right, 30);
    }
}

TEST_F(PickersTest, MaterialControlOffersTheApplicationsMaterials) {
    char* name = reinterpret_cast<char*>(1);
    RECT rect{100, 50, 180, 66};
    // No material: no popup, no name.
    EXPECT_FALSE(propsheetCreateMaterialControl(nullptr, &rect, "", &name));
    EXPECT_EQ(name, nullptr);
    EXPECT_TRUE(MenuLog().empty());

    std::istringstream text("<Material>; Wood, Oak, 1; <EndMaterial>; <Material>; Metal, Steel, 2; <EndMaterial>;");
    ASSERT_EQ(dbReadMaterial(&text), 2);
    POINT shownAt{-1, -1};
    SetMenuResponder([&](HMENU, UINT, POINT point) -> UINT {
        shownAt = point;
        return 2;
    });
    ASSERT_TRUE(propsheetCreateMaterialControl(nullptr, &rect, "Wood\\Oak", &name));
    ASSERT_NE(name, nullptr);
    EXPECT_STREQ(name, "Metal\\Steel");
    CoTaskMemFree(name);
    EXPECT_EQ(shownAt.x, 100);
    EXPECT_EQ(shownAt.y, 66);
    ASSERT_EQ(MenuLog().size(), 1u);
    EXPECT_EQ(MenuLog()[0].items, "1 Wood\\Oak\n2 Metal\\Steel\n");

    SetMenuResponder([](HMENU, UINT, POINT) -> UINT { return 0; });
    EXPECT_FALSE(propsheetCreateMaterialControl(nullptr, &rect, "", &name));
    EXPECT_EQ(name, nullptr);
}

} // namespace
