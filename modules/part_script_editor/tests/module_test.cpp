// The palette module loaded as the host loads it: its answers to the palette protocol, its pictures
// and its one window.
#include <coredb.h>
#include <gxdispatch.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostpalette.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace psm_module_test {

// The fixture resets the host application before and after the test, so state from one run does
// not reach another. The test works through a reference taken from the load result, which is why
// the load status is asserted before it. Version queries, description and pictures come first,
// then the window, whose parent is destroyed only after the palette has been told to terminate.
class ModuleTest : public ::testing::Test {
protected:
    void SetUp() override { HostResetApplication(); }
    void TearDown() override { HostResetApplication(); }
};

TEST_F(ModuleTest, AnswersThePaletteProtocolAndMakesOneWindow) {
    HostPalette::LoadResult loaded = HostPalette::Load(PARTSCRIPTEDITOR_MODULE);
    ASSERT_EQ(loaded.status, HostPalette::LoadStatus::Loaded) << loaded.message;
    HostPalette& p = *loaded.palette;
    // Every question, a boolean and none at all included, is answered with the version.
    const VARTYPE questions[] = {VT_I4, VT_I2, VT_BOOL, VT_EMPTY, VT_BSTR};
    for (VARTYPE vt : questions) {
        VARIANT q;
        VariantInit(&q);
        q.vt = vt;
        if (vt == VT_BOOL) q.boolVal = VARIANT_TRUE;
        if (vt == VT_BSTR) q.bstrVal = SysAllocString(u"question");
        VARIANT a = p.query(q);
        EXPECT_EQ(a.vt, VT_R4) << vt;
        EXPECT_FLOAT_EQ(a.fltVal, 7.1f) << vt;
        // Clearing the question frees the string allocated for the VT_BSTR case.
        VariantClear(&q);
        VariantClear(&a);
    }
    const HostPaletteInfo info = p.Describe();
    EXPECT_EQ(info.file, "PartScriptEditor.so");
    EXPECT_EQ(info.name, "Parametric Part Script Editor");
    EXPECT_EQ(info.command, "#CMD_PLTPARTSCRIPTEDITOR");
    EXPECT_EQ(info.description, "Parametric Part Script Editor Palette...");
    EXPECT_EQ(info.helpId, 3);
    for (BOOL large : {TRUE, FALSE}) {
        IDispatch* picture = p.getPicture(large, FALSE);
        ASSERT_TRUE(picture);
        gx::ole::DispatchResult handle = gx::ole::DispatchGet(picture, u"Handle");
        ASSERT_TRUE(SUCCEEDED(handle.hr));
        BITMAP bitmap{};
        // The 32-bit handle goes through ULONG before it is widened, so a set top bit is not
        // sign-extended: 0x80000001 stays that value instead of becoming 0xFFFFFFFF80000001 on a
        // 64-bit build.
        GetObjectA(reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(static_cast<ULONG>(handle.value.lVal))),
                   sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, large ? 24 : 16);
        EXPECT_EQ(bitmap.bmHeight, large ? 24 : 16);
        picture->Release();
    }

    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "PsmModuleHost";
    RegisterClassA(&wc);
    HWND host = CreateWindowExA(0, "PsmModuleHost", "", WS_OVERLAPPEDWINDOW, 0, 0, 400, 300, nullptr, nullptr,
                                nullptr, nullptr);
    HWND window = p.createWindow(host, 33001);
    ASSERT_TRUE(window);
    EXPECT_EQ(GetDlgCtrlID(window), 33001);
    EXPECT_EQ(GetParent(window), host);
    char title[64] = "";
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "Parametric Part Script Editor Palette...");
    char path[64] = "";
    GetWindowTextA(GetDlgItem(window, 3043), path, sizeof path);
    EXPECT_STREQ(path, "No Parametric Part Script File");
    // The second call passes another id, 33002, so an equal handle shows that the first window is
    // handed back and no new one is made for the new id.
    EXPECT_EQ(p.createWindow(host, 33002), window) << "a second call answers the same window";
    EXPECT_EQ(p.terminate(), 0);
    DestroyWindow(host);
}

} // namespace psm_module_test
