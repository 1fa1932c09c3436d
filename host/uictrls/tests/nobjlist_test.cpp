// The property list as a window: its options, callbacks, clearing, settings and its own deletion.
#include "testkinds.h"

#include <uictrls/nobjlist.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives a real list control inside a throwaway parent window and checks what callers can observe
// of it. The fixture makes a fresh list for each test. Two globals carry results out of it: the
// callbacks append a line per call here, and the list's destructor raises a counter that can still
// be read once the list is gone. SetUp resets both, so no test sees another's traces.
std::vector<std::string> g_listCalls;

// The context comes back as an untyped pointer and is read as a C string, so a test must register
// one. Value 7 without an object gives "before palette 7 none".
void Before(void* context, CNamedObject* object, DWORD value) {
    g_listCalls.push_back("before " + std::string(static_cast<const char*>(context)) + " " + std::to_string(value) +
                          (object ? " object" : " none"));
}
void After(void* context, CNamedObject* object, DWORD value) {
    g_listCalls.push_back("after " + std::string(static_cast<const char*>(context)) + " " + std::to_string(value) +
                          (object ? " object" : " none"));
}

int g_listsDeleted = 0;

} // namespace

class CCountedList : public CNObjListCtrl {
public:
    ~CCountedList() override { ++g_listsDeleted; }
};

class NObjList : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "NObjListParent";
        RegisterClassA(&wc);
        parent_ = CreateWindowExA(0, "NObjListParent", "", WS_OVERLAPPEDWINDOW, 0, 0, 300, 400, nullptr, nullptr,
                                  nullptr, nullptr);
        // No delete matches this new: destroying the window also deletes the object, so TearDown
        // ends at DestroyWindow.
        list_ = new CCountedList;
        ASSERT_TRUE(list_->Create(WS_CHILD | WS_VISIBLE | LVS_ICON | LVS_EDITLABELS, RECT{0, 0, 200, 300},
                                  CWnd::FromHandle(parent_), 1010));
        g_listCalls.clear();
        g_listsDeleted = 0;
    }
    void TearDown() override {
        // A test that destroys the list itself must set list_ to null, or this would read a
        // deleted object.
        if (list_ && list_->m_hWnd) list_->DestroyWindow();
        DestroyWindow(parent_);
        // Windows refuses to unregister a class while a window of it exists, so the parent goes
        // first.
        UnregisterClassA("NObjListParent", nullptr);
    }
    HWND parent_ = nullptr;
    CCountedList* list_ = nullptr;
};

TEST_F(NObjList, OptionsAndCallbacks) {
    // The palette's set-up: report view without label editing, its thumbnail maker, its callbacks.
    list_->ModifyStyle(LVS_EDITLABELS | LVS_TYPEMASK, LVS_REPORT);
    EXPECT_EQ(list_->GetStyle() & (LVS_EDITLABELS | LVS_TYPEMASK), static_cast<DWORD>(LVS_REPORT));
    list_->SetThumbnailMaker(CWnd::FromHandle(parent_), 0);
    EXPECT_EQ(list_->GetThumbnailMaker()->m_hWnd, parent_);
    list_->SetNObjTypeMask(0x10);
    EXPECT_EQ(list_->GetNObjTypeMask(), 0x10u);

    list_->FireBeforeChangeValue(nullptr, 1); // none set: nothing
    static char context[] = "palette";
    list_->SetBeforeFireChangeValueCallback_Ctrl(Before, context);
    list_->SetAfterFireChangeValueCallback_Ctrl(After, context);
    uictrls_test::CTestMember object("A");
    list_->FireBeforeChangeValue(nullptr, 7);
    list_->FireAfterChangeValue(&object, 7);
    EXPECT_EQ(g_listCalls, (std::vector<std::string>{"before palette 7 none", "after palette 7 object"}));

    // No editor is open: ending the editing does nothing.
    EXPECT_FALSE(list_->IsEditing());
    EXPECT_FALSE(list_->DeleteItemControl());
}

TEST_F(NObjList, ClearingEmptiesRowsAndColumns) {
    list_->ModifyStyle(LVS_TYPEMASK, LVS_REPORT);
    list_->InsertColumn(0, "Name");
    list_->InsertColumn(1, "Color");
    list_->InsertItem(0, "A");
    list_->InsertItem(1, "B");
    CNamedObjectsArray first(1), second(1);
    // A different collection empties the list. DeleteColumn then fails because no column is left,
    // which shows that the columns went as well as the rows.
    list_->SetLocalNObjects(&first);
    EXPECT_EQ(list_->GetItemCount(), 0);
    EXPECT_FALSE(list_->DeleteColumn(0));
    EXPECT_EQ(list_->GetLocalNObjects(), &first);

    // This row is only a marker: it survives setting the same collection and DisconnectAll, and
    // goes with ClearAll.
    list_->InsertItem(0, "C");
    list_->SetLocalNObjects(&first); // the same collection: the rows stay
    EXPECT_EQ(list_->GetItemCount(), 1);
    list_->DisconnectAll();
    EXPECT_EQ(list_->GetItemCount(), 1);
    list_->ClearAll();
    EXPECT_EQ(list_->GetItemCount(), 0);
    // The collection is local to this test while the list lives until TearDown, so the list must
    // let go of it here.
    list_->SetLocalNObjects(nullptr);
    EXPECT_EQ(list_->GetLocalNObjects(), nullptr);
}

TEST_F(NObjList, SettingsAndItsOwnDeletion) {
    list_->GetControlsSettings().Add("Name", 0, 120, 0, 0, 0);
    const CNObjListCtrl& constList = *list_;
    EXPECT_EQ(constList.GetControlsSettings().GetSize(), 1);
    EXPECT_STREQ(constList.GetControlsSettings().GetAt(0).strName, "Name");

    // Made with new, the list goes with its window.
    list_->DestroyWindow();
    // The count is the only evidence left, as list_ now points to a deleted object.
    EXPECT_EQ(g_listsDeleted, 1);
    list_ = nullptr;
}
