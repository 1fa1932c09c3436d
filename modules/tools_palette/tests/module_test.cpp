// TaskDeck.so loaded as the host loads a palette: its answers, its pictures, the entries it lacks, and
// a window made in a host area and destroyed again.
#include <coredb.h>
#include <gxole.h>
#include <hostapp.h>
#include <hostpalette.h>
#include <hostpalettetools.h>
#include <hosttools.h>
#include <olectl.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <unistd.h>

namespace tpmodule {

// Takes the module through one life in the order it needs: a home folder and an application with
// toolbars first, then the load, the questions, the pictures and a window. Cleanup runs the other
// way round.
TEST(TaskDeckModule, AnswersThePaletteProtocol) {
    // The process id in the folder name keeps test runs going at the same time from sharing a
    // home.
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("gx-tpmodule-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    HostSetHomeDir(home.string());
    HostResetApplication();
    HostResetCommandIds();
    IUnknown* object = nullptr;
    AppStruct* app = AppNewEx(nullptr, 0, "", 0, "tools", 0, nullptr, &object);
    ASSERT_TRUE(app);
    HostAddDrawingToolbars(app);
    {
        // The inner block ends the life of the load result, and of the reference p into it, before
        // the application object is released and reset below.
        HostPalette::LoadResult loaded = HostPalette::Load(TASKDECK_MODULE);
        ASSERT_EQ(loaded.status, HostPalette::LoadStatus::Loaded) << loaded.message;
        HostPalette& p = *loaded.palette;
        const HostPaletteInfo info = p.Describe();
        EXPECT_EQ(info.name, "Tools");
        EXPECT_EQ(info.command, "#CMD_PLTTools");
        EXPECT_EQ(info.description, "Tools Palette");
        EXPECT_EQ(info.helpId, 1000);
        EXPECT_EQ(info.version, "11.0");
        // VT_R4 11.0 to every question.
        for (VARTYPE vt : {VT_EMPTY, VT_I2, VT_BOOL, VT_BSTR}) {
            VARIANT q;
            VariantInit(&q);
            q.vt = vt;
            // One answer fits every question type, so the loop varies only the tag. A VT_R4 owns
            // no memory, so the answer needs no clearing.
            VARIANT a = p.query(q);
            EXPECT_EQ(a.vt, VT_R4) << vt;
            EXPECT_EQ(a.fltVal, 11.0f) << vt;
        }
        EXPECT_EQ(p.initialize, nullptr);
        EXPECT_EQ(p.terminate, nullptr);
        for (const auto& [large, w, h] : {std::tuple{FALSE, 16, 15}, std::tuple{TRUE, 32, 30}}) {
            IDispatch* picture = p.getPicture(large, FALSE);
            ASSERT_TRUE(picture);
            IPicture* pic = nullptr;
            // QueryInterface hands out a reference of its own, which is why both pic and picture
            // are released at the end of the pass.
            ASSERT_EQ(picture->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&pic)), S_OK);
            OLE_HANDLE handle = 0;
            pic->get_Handle(&handle);
            BITMAP bm{};
            // The bitmap belongs to the picture object, so it is measured before the releases.
            // OLE_HANDLE is an integer type, hence the widening before the cast to a handle.
            GetObjectA(reinterpret_cast<HBITMAP>(static_cast<uintptr_t>(handle)), sizeof bm, &bm);
            EXPECT_EQ(bm.bmWidth, w);
            EXPECT_EQ(bm.bmHeight, h);
            pic->Release();
            picture->Release();
        }
        HWND area = CreateWindowExA(0, "Static", "", WS_POPUP | WS_VISIBLE, 0, 0, 150, 300, nullptr, nullptr, nullptr, nullptr);
        HWND window = p.createWindow(area, 77);
        ASSERT_TRUE(window);
        EXPECT_TRUE(IsChild(area, window));
        // Only the host area is destroyed; the palette window has to go with it as its child.
        DestroyWindow(area);
        EXPECT_FALSE(IsWindow(window));
    }
    if (object) object->Release();
    HostResetApplication();
    HostResetCommandIds();
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
}

} // namespace tpmodule
