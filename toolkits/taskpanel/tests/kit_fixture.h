// What the kit's tests share: a visible top-level owner window that records the notifications it
// gets, a task panel inside it, and the test resources current.
#pragma once

#include <taskpanel/xtp.h>

#include <gxwin.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace taskpanel_test {

inline HINSTANCE TestModule() {
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&TestModule));
}

// One message the owner got.
struct Note {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    UINT itemId = 0;      // the item of an item notification
    BOOL expanding = 0;   // the new state of TPN_GROUPEXPANDING
};

class OwnerWnd : public CWnd {
public:
    std::vector<Note> notes;
    std::vector<UINT> commands;
    LRESULT expandingAnswer = 0;
    std::function<void()> onExpanding; // run while the owner handles TPN_GROUPEXPANDING
    // Makes a control for a toolbar button when set.
    CXTPControl* (*makeControl)(const COMMANDBARS_CREATECONTROL&) = nullptr;

    BOOL Make(int width, int height) {
        WNDCLASSA cls{};
        if (!GetClassInfoA(nullptr, "TaskPanelTestOwner", &cls)) {
            cls.lpfnWndProc = DefWindowProcA;
            cls.lpszClassName = "TaskPanelTestOwner";
            RegisterClassA(&cls);
        }
        return CreateEx(0, "TaskPanelTestOwner", "Owner", WS_OVERLAPPED | WS_VISIBLE, RECT{0, 0, width, height},
                        nullptr, 0);
    }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
        if (message == WM_TASKPANEL_NOTIFY) {
            Note note{message, wParam, lParam};
            if (wParam == TPN_ITEMCLICK || wParam == TPN_ITEMRCLICK)
                note.itemId = reinterpret_cast<CXTPTaskPanelGroupItem*>(lParam)->GetID();
            if (wParam == TPN_GROUPEXPANDING) {
                note.expanding = reinterpret_cast<TASKPANEL_EXPANDING*>(lParam)->bExpanding;
                notes.push_back(note);
                if (onExpanding) onExpanding();
                return expandingAnswer;
            }
            notes.push_back(note);
            return 0;
        }
        if (message == WM_COMMANDBARS_CREATECONTROL && makeControl) {
            auto* create = reinterpret_cast<COMMANDBARS_CREATECONTROL*>(lParam);
            create->pControl = makeControl(*create);
            return create->pControl ? 1 : 0;
        }
        if (message == WM_COMMAND && lParam == 0) {
            commands.push_back(LOWORD(wParam));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

// The colour of a pixel of a window snapshot (a 24-bit DIB section, rows bottom-up).
inline COLORREF PixelAt(HBITMAP shot, int x, int y) {
    DIBSECTION ds{};
    if (!gx::FlushBitmap(shot, &ds) || x < 0 || y < 0 || x >= ds.dsBm.bmWidth || y >= ds.dsBm.bmHeight)
        return CLR_INVALID;
    const auto* row = static_cast<const BYTE*>(ds.dsBm.bmBits) +
                      static_cast<size_t>(ds.dsBm.bmHeight - 1 - y) * static_cast<size_t>(ds.dsBm.bmWidthBytes);
    const BYTE* px = row + 3 * x;
    return RGB(px[2], px[1], px[0]);
}

// Writes a picture under test-output/taskpanel of the build folder, and pngcheck reads it (skipped
// when pngcheck is missing, except under CI).
inline void SavePicture(HBITMAP bitmap, const std::string& name) {
    const std::filesystem::path dir = TASKPANEL_TEST_OUTPUT;
    std::filesystem::create_directories(dir);
    const std::string path = (dir / name).string();
    std::string error;
    ASSERT_TRUE(gx::SavePng(bitmap, path, &error)) << error;
    if (!std::filesystem::exists("/usr/bin/pngcheck")) {
        if (std::getenv("CI")) ADD_FAILURE() << "pngcheck is missing";
        return;
    }
    EXPECT_EQ(std::system(("/usr/bin/pngcheck -q " + path).c_str()), 0) << path;
}

class KitFixture : public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetResourceHandle(TestModule());
        ASSERT_TRUE(owner.Make(300, 400));
        ASSERT_TRUE(panel.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 300}, &owner, 1000));
        panel.SetOwner(&owner);
        const UINT ids[] = {601, 602, 603, 604, 605, 606};
        XTPImageManager()->SetIcons(600u, ids, 6, CSize(16, 15));
    }
    void TearDown() override {
        panel.DestroyWindow();
        owner.DestroyWindow();
        gx::PumpMessages();
        AfxSetResourceHandle(nullptr);
    }
    // A screen point of a client point of the panel.
    POINT Screen(POINT p) const {
        ::ClientToScreen(panel.GetSafeHwnd(), &p);
        return p;
    }
    POINT Centre(const RECT& r) const { return Screen(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}); }
    void Click(POINT screen, gx::MouseButton button = gx::MouseButton::Left) {
        gx::MouseDown(button, screen);
        gx::MouseUp(button, screen);
        gx::PumpMessages();
    }

    OwnerWnd owner;
    CXTPTaskPanel panel;
};

} // namespace taskpanel_test
