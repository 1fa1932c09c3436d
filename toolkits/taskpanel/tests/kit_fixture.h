// What the kit's tests share: a visible top-level owner window that records the notifications it
// gets, a task panel inside it, and the test resources current.
#pragma once

#include <taskpanel/xtp.h>

#include <gxwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace taskpanel_test {

inline HINSTANCE TestModule() {
    // The function's own address leads to the module that contains this code, which is where the
    // test resources are looked up.
    return gx::ModuleFromAddress(reinterpret_cast<const void*>(&TestModule));
}

// One message the owner got.
struct Note {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    // Copied while the message is being handled, because lParam points at an object that may be
    // gone when the test reads the note.
    UINT itemId = 0;      // the item of an item notification
    BOOL expanding = 0;   // the new state of TPN_GROUPEXPANDING
};

class OwnerWnd : public CWnd {
public:
    std::vector<Note> notes;
    std::vector<UINT> commands;
    // The answer to TPN_GROUPEXPANDING: 0 lets the group change, anything else keeps it as it is.
    LRESULT expandingAnswer = 0;
    // Makes a control for a toolbar button when set.
    CXTPControl* (*makeControl)(const COMMANDBARS_CREATECONTROL&) = nullptr;

    BOOL Make(int width, int height) {
        WNDCLASSA cls{};
        // A class can be registered only once in a process and each test makes an owner, so later
        // calls find it and skip the registration.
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
                // Recorded before the answer is returned, so a refused change leaves a note too.
                notes.push_back(note);
                return expandingAnswer;
            }
            notes.push_back(note);
            return 0;
        }
        if (message == WM_COMMANDBARS_CREATECONTROL && makeControl) {
            auto* create = reinterpret_cast<COMMANDBARS_CREATECONTROL*>(lParam);
            // The control goes back through the structure, and the result says whether there is
            // one.
            create->pControl = makeControl(*create);
            return create->pControl ? 1 : 0;
        }
        // Commands from menus and toolbars carry no window handle in lParam. Notifications from
        // child controls do, and they pass on to CWnd.
        if (message == WM_COMMAND && lParam == 0) {
            commands.push_back(LOWORD(wParam));
            return 0;
        }
        // Also the way to the message maps of derived owners, so update handlers run only because
        // other messages end up here.
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class KitFixture : public ::testing::Test {
protected:
    void SetUp() override {
        AfxSetResourceHandle(TestModule());
        ASSERT_TRUE(owner.Make(300, 400));
        ASSERT_TRUE(panel.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 200, 300}, &owner, 1000));
        panel.SetOwner(&owner);
        const UINT ids[] = {601, 602, 603, 604, 605, 606};
        // These go to the shared manager and outlive the test. Giving the same ids again replaces
        // the pictures, so repeated setups do not pile them up.
        XTPImageManager()->SetIcons(600u, ids, 6, CSize(16, 15));
    }
    void TearDown() override {
        panel.DestroyWindow();
        owner.DestroyWindow();
        // Runs after both windows are destroyed, so nothing queued for them is left for the next
        // test.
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
