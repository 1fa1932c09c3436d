// The property list over a style's property object made by the host's factory: its items listed
// with their values under the host's category names, and a value typed into the list reaching the
// style's editor as the host's change notification.
#include "propfill.h"

#include <uictrls/tlframe.h>

#include <coredb.h>
#include <coredb/categorystyles.h>
#include <coredb/graphicprops.h>
#include <hostapp.h>
#include <notifymanager.h>
#include <stylepropertyfactory.h>

#include <gxwin.h>

#include <oleauto.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace stylelist_test {

// What a style's editor hears: the change notifications with the property id and the value.
struct Editor : CNotifyCallback {
    int changes = 0;
    LONG id = 0;
    // Owned by the editor: it starts as VT_EMPTY, is cleared before each new value and is cleared
    // again on destruction.
    VARIANT value{};
    void OnNotify(CNotifyManager*, DWORD code, WORD count, VARIANT* args) override {
        // The count is checked before args[3] and args[4] are read, because both indexes need at
        // least five arguments.
        if (code != kStylePropertyChangeCode || count < 5) return;
        ++changes;
        id = args[3].lVal;
        // Cleared even when no copy follows, so a value from an earlier notification cannot be
        // mistaken for this one's.
        VariantClear(&value);
        // The value arrives as a pointer to the sender's variant. A copy lets the test read it
        // after the call has returned.
        if (args[4].vt == (VT_BYREF | VT_VARIANT)) VariantCopy(&value, args[4].pvarVal);
    }
    void OnSendNotificationSequence(CNotifyManager*, WORD, DWORD*, WORD*, VARIANT*) override {}
    ~Editor() { VariantClear(&value); }
};

class StyleList : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp overwrites the six X characters in place, so the template has to be a writable
        // string.
        std::string tmpl = (std::filesystem::temp_directory_path() / "gxstylelist_XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        m_home = tmpl;
        // Set before the reset, so the application starts out with the temporary directory already
        // in place.
        HostSetHomeDir(m_home);
        HostResetApplication();
        m_drawing = HostDrawingNew(AppGetCurrentApp());
        HostStyleCategoryDef walls;
        walls.kind = "Wall Styles";
        // The style's property object is later created under this id, and the kind must match the
        // category name passed to HostDrawingAddStyle.
        walls.id = 2;
        ASSERT_NE(HostSetStyleCategory(walls), 0);
        GraphicStruct* props = HostDrawingAddStyle(m_drawing, "Brick", "Wall Styles");
        ASSERT_NE(props, nullptr);
        VARIANT thick;
        // The stored type matters: the test expects an edited value to come back as VT_I4, not as
        // the typed text.
        thick.vt = VT_I4;
        thick.lVal = 240;
        GraphicAddProperty(props, "Thickness", &thick);
        ASSERT_EQ(AppRecComObject(AppGetCurrentApp())
                      ->QueryInterface(IID_IStylePropertyFactory, reinterpret_cast<void**>(&m_factory)),
                  S_OK);
        WNDCLASSA cls{};
        cls.lpfnWndProc = DefWindowProcA;
        cls.lpszClassName = "StyleListHost";
        RegisterClassA(&cls);
        m_host = CreateWindowExA(0, "StyleListHost", "host", WS_POPUP | WS_VISIBLE, 40, 40, 320, 300, nullptr,
                                 nullptr, nullptr, nullptr);
        // The frame is a child of the host window, so the host has to exist first. Initialize and
        // InitHeader then follow before any row is added.
        ASSERT_TRUE(m_frame.Create(WS_VISIBLE, RECT{0, 0, 300, 280}, CWnd::FromHandle(m_host), 103));
        ASSERT_TRUE(m_frame.Initialize());
        m_frame.m_tree.InitHeader();
    }
    // Runs even when an assertion in SetUp fails, hence the null checks. The rows go first, while
    // the property object they were filled from still exists; the object is handed back before its
    // factory is released, and the drawing closes after both.
    void TearDown() override {
        m_frame.m_tree.ClearAll();
        if (m_object) {
            m_factory->ReleaseObject(m_object);
            // Gives back the reference taken by QueryInterface in Show, separately from the
            // factory's own ReleaseObject.
            m_object->Release();
        }
        if (m_factory) m_factory->Release();
        m_frame.DestroyWindow();
        DestroyWindow(m_host);
        UnregisterClassA("StyleListHost", nullptr);
        HostDrawingClose(&m_drawing);
        HostResetApplication();
        HostSetHomeDir("");
        std::error_code ec;
        // The overload with an error code does not throw, so a failed removal does not fail the
        // test.
        std::filesystem::remove_all(m_home, ec);
    }
    // The property object of style 1 of category 2, listed the way the style panel lists it.
    void Show(CNotifyManager* manager) {
        // The factory gets the drawing and the notify manager before CreateObject, as raw pointers
        // carried in VT_BYREF variants. Both must outlive the object's use.
        VARIANT drawing;
        drawing.vt = VT_BYREF;
        drawing.byref = m_drawing;
        ASSERT_EQ(m_factory->SetProperty(kStyleFactoryDrawing, &drawing, 0), S_OK);
        VARIANT engine;
        engine.vt = VT_BYREF;
        engine.byref = manager;
        ASSERT_EQ(m_factory->SetNotifyManager(&engine), S_OK);
        IUnknown* made = nullptr;
        ASSERT_EQ(m_factory->CreateObject(2, 1, &made), S_OK);
        ASSERT_EQ(made->QueryInterface(IID_IPropertyComposite, reinterpret_cast<void**>(&m_object)), S_OK);
        // QueryInterface has added a reference of its own, so m_object stays valid after this one
        // is dropped.
        made->Release();
        uictrls_test::FillLikePanel(m_frame.m_tree, m_object, [this](const SPropertyInfo& info,
                                                                     const SPropCategoryInfo& category) {
            char name[260] = "";
            // Only a property with category -1 is looked up in the drawing. If the host has no
            // name for it, the name falls back to the category's own.
            if (info.nCategory == -1 &&
                DrawingGetStylePropertyCategoryName(m_drawing, 2, LONG(info.nId), name, sizeof name))
                return CString(name);
            return category.strName;
        });
        // Opens each row that has children, so that properties listed under a group are shown as
        // well.
        for (HTREEITEM row : m_frame.m_tree.GetAllItems())
            if (m_frame.m_tree.ItemHasChildren(row)) m_frame.m_tree.Expand(row, TVE_EXPAND);
    }
    // Compares the first column's text and returns the first match, or null when no row carries
    // the label. Group rows are searched too.
    HTREEITEM Row(const char* label) {
        for (HTREEITEM row : m_frame.m_tree.GetAllItems())
            if (m_frame.m_tree.GetItemText(row) == CString(label)) return row;
        return nullptr;
    }

    std::string m_home;
    DrawingStruct* m_drawing = nullptr;
    IStylePropertyFactory* m_factory = nullptr;
    IPropertyComposite* m_object = nullptr;
    HWND m_host = nullptr;
    CTLFrame m_frame{0, 0, 0, 0, 1};
};

TEST_F(StyleList, ATypedValueReachesTheStylesEditor) {
    CNotifyManager* manager = DrawingGetNotifyManager(m_drawing);
    Editor editor;
    // The editor is a local, so the cookie is kept to unregister it before it goes out of scope.
    const DWORD cookie = manager->Advise(&editor);
    Show(manager);
    const HTREEITEM thickness = Row("Thickness");
    ASSERT_NE(thickness, nullptr);
    // Column 1 holds the value: the integer 240 from SetUp, shown as text.
    EXPECT_EQ(m_frame.m_tree.GetItemText(thickness, 1), CString("240"));
    EXPECT_EQ(m_frame.m_tree.GetParentItem(thickness), nullptr); // the host names no group for it
    ASSERT_NE(Row("PenColor"), nullptr);
    EXPECT_NE(m_frame.m_tree.GetParentItem(Row("PenColor")), nullptr); // under the host's "Pen"

    ASSERT_TRUE(gx::PropListTypeValue(m_frame.m_tree, thickness, "300"));
    EXPECT_EQ(editor.changes, 1);
    // The notification names the property by the same id the row carries, which is how an editor
    // can tell which property changed.
    EXPECT_EQ(LONG(m_frame.m_tree.GetRowInfo(thickness)->nId), editor.id);
    EXPECT_EQ(editor.value.vt, VT_I4); // the style's own type, from the typed text
    EXPECT_EQ(editor.value.lVal, 300);
    // Text that is no number of the property's type is not sent.
    ASSERT_TRUE(gx::PropListTypeValue(m_frame.m_tree, thickness, "thick"));
    // Typing itself succeeded, so the return value does not say whether a change was sent. The
    // count still at 1 does.
    EXPECT_EQ(editor.changes, 1);
    manager->Unadvise(cookie);
}

} // namespace stylelist_test
