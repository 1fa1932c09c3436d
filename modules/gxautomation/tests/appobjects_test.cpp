// The Application's own objects from inside the module: the defaults stacks it keeps, the version
// parts, ApplicationOptions' options that are not provided, Window on a headless window (found or
// made for a handle), and the Windows, KeyBindings and KeyBinding members that report Unimplemented.
#include "application.h"
#include "appoptions.h"
#include "appwindows.h"
#include "keybindings.h"

#include "hostfixture.h"

#include <gxdispatch.h>
#include <gxwin.h>

#include <functional>

namespace appobjects_test {

// Hooks a fresh Application to the host's app_ for each test and reaches it through the concrete
// class, so tests can call members that are not on a public interface. Errors are judged both by
// their HRESULT and by the source that ErrorSource reads back.
class AppObjects : public HostTest {
protected:
    // The base fixture runs first because app_ belongs to it. A failed ASSERT leaves SetUp early,
    // but TearDown still runs, which is why unknown_ is tested there before its release.
    void SetUp() override {
        HostTest::SetUp();
        ASSERT_EQ(HookApplication(nullptr, IID_IUnknown, &unknown_, app_), S_OK);
        app = GetApplicationObject(FALSE);
        ASSERT_NE(app, nullptr);
    }
    // The Application's reference goes before the host is torn down, the reverse of the order in
    // SetUp.
    void TearDown() override {
        if (unknown_) unknown_->Release();
        HostTest::TearDown();
    }
    // The source of the error information the last call left: the ProgID of the class reported, empty
    // for a class without one (the library's Application class).
    static std::string ErrorSource() {
        // Three answers can be told apart: "(none)" when no error object was pending, an empty
        // string when there was one without a source, and otherwise the source. GetErrorInfo also
        // takes the pending object away from the thread, so a second call without a new error in
        // between gives "(none)".
        std::string source = "(none)";
        IErrorInfo* info = nullptr;
        if (GetErrorInfo(0, &info) == S_OK) {
            BSTR text = nullptr;
            info->GetSource(&text);
            source = text ? gx::WideToAnsi(text) : "";
            SysFreeString(text);
            info->Release();
        }
        return source;
    }
    // Borrowed: the fixture never releases it. The reference kept in unknown_ is the one given
    // back in TearDown, so app must not be used after that.
    CApplicationObject* app = nullptr;
    IUnknown* unknown_ = nullptr;
};

// A COM Boolean's True is -1, all bits set, and not C++'s 1, so the value is mapped and not simply
// cast.
VARIANT BoolArg(bool value) {
    VARIANT v;
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}

TEST_F(AppObjects, DefaultsStacks) {
    // With only the first argument given, the other bits show the starting value: 0x413 without
    // the inverted 0x400 is 0x13. The later pushes of this test build on that number.
    VARIANT off = BoolArg(false), on = BoolArg(true);
    LONG level = 0;
    // Editable is inverted on the graphic stack: False sets 0x400.
    ASSERT_EQ(app->PushGraphicDefaults(&off, nullptr, nullptr, nullptr, &level), S_OK);
    EXPECT_EQ(level, 1);
    EXPECT_EQ(app->GraphicDefaults(), std::vector<DWORD>{0x413});
    ASSERT_EQ(app->PopGraphicDefaults(nullptr), S_OK);
    EXPECT_TRUE(app->GraphicDefaults().empty());
    // Each push starts from the top; a by-reference Boolean counts, other types leave their bit.
    VARIANT_BOOL yes = VARIANT_TRUE;
    VARIANT byRef;
    byRef.vt = VT_BOOL | VT_BYREF;
    byRef.pboolVal = &yes;
    VARIANT number;
    number.vt = VT_I4;
    number.lVal = 0;
    // From 0x13, Editable True leaves 0x400 clear, and the False and the by-reference True between
    // them drop 0x2 and gain 0x80, which gives 0x91. The VT_I4 argument changes nothing. The next
    // push copies 0x91 and its fourth argument adds 0x200, hence 0x291.
    app->PushGraphicDefaults(&on, &off, &byRef, &number, nullptr);
    app->PushGraphicDefaults(nullptr, nullptr, nullptr, &on, &level);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(app->GraphicDefaults(), (std::vector<DWORD>{0x91, 0x291}));
    // A third level makes the next pop conclusive: going down to size 1 removes two entries,
    // whereas popping one entry would leave two.
    app->PushGraphicDefaults(nullptr, nullptr, nullptr, nullptr, nullptr);
    VARIANT to;
    to.vt = VT_I4;
    to.lVal = 1;
    app->PopGraphicDefaults(&to); // down to that size
    EXPECT_EQ(app->GraphicDefaults(), std::vector<DWORD>{0x91});
    to.lVal = 0;
    app->PopGraphicDefaults(&to);
    EXPECT_TRUE(app->GraphicDefaults().empty());
    app->PopGraphicDefaults(nullptr); // nothing to pop
    // The vertex stack: 0xF3 when empty, nothing inverted.
    app->PushVertexDefaults(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &level);
    // Starting from the 0xF3 below it, the three False values clear 0x01, 0x10 and 0x40, leaving
    // 0xA2. The True values add 0x1000, so the result is 0x10A2. The missing third argument keeps
    // its bit.
    app->PushVertexDefaults(&off, &off, nullptr, &on, &off, &on, &level);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(app->VertexDefaults(), (std::vector<DWORD>{0xF3, 0x10A2}));
    to.lVal = 7; // larger than the stack: everything goes
    app->PopVertexDefaults(&to);
    EXPECT_TRUE(app->VertexDefaults().empty());
}

TEST(VersionParts, BeforeAndAfterTheLastDot) {
    char text[64];
    // The value is read from the version data of a module built for the tests, into a buffer whose
    // size is passed along. The checks below split that text.
    ASSERT_EQ(gxauto::ReadVersionValue(GXAUTO_TEST_MODULES "/GxVersionTest.so", 0x409, 0, "FileVersion", text,
                                       sizeof text),
              S_OK);
    EXPECT_EQ(gxauto::VersionPart(text, 1), "1.1.80");
    EXPECT_EQ(gxauto::VersionPart(text, 2), "2");
    EXPECT_EQ(gxauto::VersionPart("118", 2), "118");
    EXPECT_EQ(gxauto::VersionPart("118", 1), "118");
}

TEST_F(AppObjects, OptionsNotProvidedWriteTheirValue) {
    ApplicationOptions* options = nullptr;
    ASSERT_EQ(app->get_Options(&options), S_OK);
    using Get = std::function<HRESULT(ZEMO_BOOL*)>;
    // Each row wraps one getter in a lambda so that a single loop can check them all. The lambdas
    // hold options by reference, so they must run before it is released at the end of the test.
    const struct {
        const char* name;
        Get get;
        // The value the getter must leave behind although it fails. ColorButtons answers -1, the
        // COM True, and the others 0.
        ZEMO_BOOL written;
    } rows[] = {
        {"ColorButtons", [&](ZEMO_BOOL* v) { return options->get_ColorButtons(v); }, -1},
        {"CreateBackup", [&](ZEMO_BOOL* v) { return options->get_CreateBackup(v); }, 0},
        {"DisplayAlerts", [&](ZEMO_BOOL* v) { return options->get_DisplayAlerts(v); }, 0},
        {"LargeButtons", [&](ZEMO_BOOL* v) { return options->get_LargeButtons(v); }, 0},
        {"PromptForSummaryInfo", [&](ZEMO_BOOL* v) { return options->get_PromptForSummaryInfo(v); }, 0},
        {"ReplaceSelection", [&](ZEMO_BOOL* v) { return options->get_ReplaceSelection(v); }, 0},
        {"UpdateLinksAtOpen", [&](ZEMO_BOOL* v) { return options->get_UpdateLinksAtOpen(v); }, 0},
        {"UpdateLinksAtPrint", [&](ZEMO_BOOL* v) { return options->get_UpdateLinksAtPrint(v); }, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // 5 is neither of the expected values, so a getter that leaves its argument untouched
        // shows up.
        ZEMO_BOOL value = 5;
        EXPECT_EQ(row.get(&value), E_NOTIMPL);
        EXPECT_EQ(value, row.written);
        // The source is read straight after the failing call, before the null call below can
        // replace the error. An empty string here still means that an error object was set;
        // without one the answer would be "(none)".
        EXPECT_EQ(ErrorSource(), "");
        // A null out is refused before anything is written.
        EXPECT_EQ(row.get(nullptr), E_POINTER);
    }
    // A non-null marker that is never dereferenced: it only proves that the getter itself writes
    // null.
    BSTR path = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(options->get_DefaultFilePath(&path), E_NOTIMPL);
    EXPECT_EQ(path, nullptr);
    EXPECT_EQ(options->get_DefaultFilePath(nullptr), E_POINTER);
    EXPECT_EQ(options->put_ColorButtons(0), E_NOTIMPL);
    EXPECT_EQ(options->put_DefaultFilePath(nullptr), E_NOTIMPL);
    EXPECT_EQ(options->get_CoordinateStyle(nullptr), E_POINTER);
    // The Application hands out the same options object each time, with a reference per call, so
    // the two gets need the two releases below.
    ApplicationOptions* again = nullptr;
    app->get_Options(&again);
    EXPECT_EQ(again, options);
    again->Release();
    options->Release();
}

// Everything goes to the default procedure, so moving, showing and captions behave as for any
// ordinary window, with nothing of the test's in between.
LRESULT CALLBACK PlainProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
    return DefWindowProcA(w, m, wp, lp);
}

// Adds a real top-level window and the Window object made for its handle. Tests drive object_ and
// check the effect on window_ through the Windows API, so that the object's own answers are not
// the only evidence.
class WindowObjects : public AppObjects {
protected:
    void SetUp() override {
        AppObjects::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = "GxAutoTestWindow";
        RegisterClassA(&wc);
        window_ = CreateWindowExA(0, "GxAutoTestWindow", "Plan", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, nullptr,
                                  nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        // The pointer handed out is not released here. The reference from QueryInterface is the
        // one that keeps the Window alive, and FoundNotFoundMadeAndForgotten relies on this when
        // it releases object_ once and expects the Window to be gone.
        CWindowObject* object = nullptr;
        ASSERT_EQ(WindowObjectFromHost(window_, &object, TRUE, nullptr), S_OK);
        ASSERT_NE(object, nullptr);
        object->QueryInterface(IID_Window, reinterpret_cast<void**>(&object_));
    }
    void TearDown() override {
        if (object_) object_->Release();
        // A test may already have destroyed the window; DestroyWindow then merely returns FALSE.
        // The class is unregistered afterwards because that fails while a window of the class
        // still exists.
        DestroyWindow(window_);
        UnregisterClassA("GxAutoTestWindow", nullptr);
        AppObjects::TearDown();
    }
    RECT Rect() {
        RECT r{};
        GetWindowRect(window_, &r);
        return r;
    }
    HWND window_ = nullptr;
    Window* object_ = nullptr;
};

TEST_F(WindowObjects, PositionSizeAndCaption) {
    // The rows run in order on one window, each starting from the rectangle the row before left;
    // the first starts from 10, 20, 310, 220. Fractions are cut toward zero: Left -3.7 becomes -3,
    // and the width of 300 puts the right edge at 297. Width -32767.5 is refused although cutting
    // it would give the accepted -32767, so the range is checked on the uncut number.
    const struct {
        const char16_t* member;
        double value;
        HRESULT hr;
        RECT expected;
    } cases[] = {
        {u"Height", 32767, S_OK, {10, 20, 310, 20 + 32767}},
        // A negative size is taken, and the window placed with none, as Windows does.
        {u"Height", -32767, S_OK, {10, 20, 310, 20}},
        {u"Height", 32768, E_FAIL, {10, 20, 310, 20}},
        {u"Left", 10.9, S_OK, {10, 20, 310, 20}},
        {u"Left", -3.7, S_OK, {-3, 20, 297, 20}},
        {u"Top", 5, S_OK, {-3, 5, 297, 5}},
        {u"Width", 40.5, S_OK, {-3, 5, 37, 5}},
        {u"Width", -32767.5, E_FAIL, {-3, 5, 37, 5}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(gx::WideToAnsi(c.member) + " " + std::to_string(c.value));
        VARIANT v;
        v.vt = VT_R8;
        v.dblVal = c.value;
        gx::ole::DispatchResult r = gx::ole::DispatchPut(object_, c.member, v);
        // A member that fails through IDispatch gives DISP_E_EXCEPTION, with its own code in the
        // exception record. Unwrapping it lets the table state the plain HRESULT.
        EXPECT_EQ(r.hr == DISP_E_EXCEPTION ? r.excep.scode : r.hr, c.hr);
        const RECT got = Rect();
        EXPECT_EQ(got.left, c.expected.left);
        EXPECT_EQ(got.top, c.expected.top);
        EXPECT_EQ(got.right, c.expected.right);
        EXPECT_EQ(got.bottom, c.expected.bottom);
    }
    // The cases above leave the window at -3, 5 with no height, so the reads need a known
    // rectangle again.
    MoveWindow(window_, 10, 20, 300, 200, TRUE);
    // The usable size is the same as the full size here: no frame or title bar is taken off,
    // although the window's style has both.
    const struct {
        const char16_t* member;
        double value;
    } reads[] = {{u"Left", 10}, {u"Top", 20}, {u"Width", 300}, {u"Height", 200}, {u"UsableWidth", 300}, {u"UsableHeight", 200}};
    for (const auto& r : reads)
        EXPECT_EQ(gx::ole::DispatchGet(object_, r.member).value.dblVal, r.value) << gx::WideToAnsi(r.member);
    EXPECT_EQ(gx::ole::DispatchGet(object_, u"Type").value.lVal, -1);

    // A caption of 300 characters reads back as its first 255.
    const std::u16string longText(300, u'c');
    VARIANT caption;
    caption.vt = VT_BSTR;
    caption.bstrVal = SysAllocString(longText.c_str());
    EXPECT_EQ(gx::ole::DispatchPut(object_, u"Caption", caption).hr, S_OK);
    VariantClear(&caption);
    char text[400] = {};
    // The window itself holds all 300 characters, so the cut to 255 belongs to reading Caption and
    // not to writing it. The buffer of 400 leaves room to see that.
    GetWindowTextA(window_, text, sizeof text);
    EXPECT_EQ(std::string(text).size(), 300u);
    gx::ole::DispatchResult read = gx::ole::DispatchGet(object_, u"Caption");
    EXPECT_EQ(std::u16string(read.value.bstrVal), longText.substr(0, 255));
}

TEST_F(WindowObjects, VisibleActiveAndADestroyedWindow) {
    // The window was created without WS_VISIBLE, so it starts hidden.
    EXPECT_EQ(gx::ole::DispatchGet(object_, u"Visible").value.boolVal, VARIANT_FALSE);
    VARIANT on = BoolArg(true);
    EXPECT_EQ(gx::ole::DispatchPut(object_, u"Visible", on).hr, S_OK);
    EXPECT_TRUE(IsWindowVisible(window_));
    EXPECT_EQ(gx::ole::DispatchGet(object_, u"Visible").value.boolVal, VARIANT_TRUE);
    // Called on the interface directly, because BoolArg would turn the 1 into VARIANT_TRUE.
    EXPECT_EQ(object_->put_Visible(1), S_OK); // any non-zero value shows
    EXPECT_TRUE(IsWindowVisible(window_));
    EXPECT_EQ(object_->put_Visible(VARIANT_FALSE), S_OK);
    EXPECT_FALSE(IsWindowVisible(window_));
    EXPECT_EQ(gx::ole::DispatchGet(object_, u"Active").value.boolVal, VARIANT_FALSE);
    SetActiveWindow(window_);
    EXPECT_EQ(gx::ole::DispatchGet(object_, u"Active").value.boolVal, VARIANT_TRUE);
    // SetUp made this Window with a null owner, and it still names the hooked Application. The
    // cast picks the same base interface on both sides so that the addresses can be compared.
    IApplication* owner = nullptr;
    ASSERT_EQ(object_->get_Application(&owner), S_OK);
    EXPECT_EQ(owner, static_cast<IApplication*>(app));
    owner->Release();

    // The Window object outlives its window. From here on, members that need the handle fail with
    // E_FAIL, and those with a checked out value set it to zero first; the non-zero starting
    // values make that visible.
    DestroyWindow(window_);
    BSTR text = nullptr;
    ZEMO_BOOL visible = 1;
    double left = 9;
    EXPECT_EQ(object_->get_Caption(&text), E_FAIL);
    EXPECT_EQ(object_->get_Visible(&visible), E_FAIL);
    EXPECT_EQ(visible, 0);
    EXPECT_EQ(object_->get_Left(&left), E_FAIL);
    EXPECT_EQ(left, 0.0);
    EXPECT_EQ(object_->put_Left(1), E_FAIL);
    EXPECT_EQ(object_->get_Active(&visible), E_FAIL);
    // The null check comes before the look at the window, so the answer is E_POINTER and not
    // E_FAIL.
    EXPECT_EQ(object_->get_Caption(nullptr), E_POINTER);
    ZemoWindowType type = zemoDrawingWindow;
    EXPECT_EQ(object_->get_Type(&type), S_OK); // needs no window
    EXPECT_EQ(type, ZemoWindowType(-1));
}

TEST_F(WindowObjects, FoundNotFoundMadeAndForgotten) {
    CWindowObject* found = nullptr;
    ASSERT_EQ(WindowObjectFromHost(window_, &found, FALSE, app), S_OK);
    // Both sides are compared as the Window interface, since a CWindowObject pointer need not have
    // the same address as the interface inside it.
    void* same = nullptr;
    found->QueryInterface(IID_Window, &same);
    EXPECT_EQ(same, object_);
    static_cast<IUnknown*>(same)->Release();
    HWND other = CreateWindowExA(0, "GxAutoTestWindow", "Other", 0, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
    // A handle without a Window is no error when the third argument is FALSE: the call succeeds
    // and writes null over the marker.
    CWindowObject* none = reinterpret_cast<CWindowObject*>(1);
    EXPECT_EQ(WindowObjectFromHost(other, &none, FALSE, app), S_OK);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(WindowObjectFromHost(other, nullptr, TRUE, app), E_POINTER);
    // A Window leaves the map when it goes: the next request makes a new one.
    object_->Release();
    // Nulled so that TearDown does not release it a second time.
    object_ = nullptr;
    EXPECT_EQ(WindowObjectFromHost(window_, &found, FALSE, app), S_OK);
    EXPECT_EQ(found, nullptr);
    DestroyWindow(other);
}

// The Windows and KeyBindings collections and KeyBinding: every member Unimplemented with error
// information of the Application's class, the out value written first.
TEST_F(WindowObjects, MembersNotProvided) {
    // The Application class's ProgID names the source of the errors.
    const char progId[] = "ZEMOGX.Application.4";
    // Registered because the error source is looked up from the class: in
    // OptionsNotProvidedWriteTheirValue the same check expects an empty source. The length passed
    // leaves out the terminating zero.
    ASSERT_EQ(RegSetValueA(HKEY_CLASSES_ROOT, "CLSID\\{6A481801-E531-11CF-A115-00A024158DAF}\\ProgID", REG_SZ,
                           progId, sizeof progId - 1),
              ERROR_SUCCESS);
    Windows* windows = nullptr;
    ASSERT_EQ(app->get_Windows(&windows), S_OK);
    KeyBindings* keys = nullptr;
    ASSERT_EQ(app->get_KeyBindings(&keys), S_OK);
    CComObject<CKeyBindingObject>* made = nullptr;
    ASSERT_EQ(CComObject<CKeyBindingObject>::CreateInstance(&made), S_OK);
    // CreateInstance returns an ATL object with a reference count of zero. This AddRef makes the
    // test its owner, and the release through key at the end destroys it.
    made->AddRef();
    KeyBinding* key = made;
    LONG count = 7;
    ZemoKeyCategory category = zemoKeyCategoryCommand;
    IDispatch* parent = reinterpret_cast<IDispatch*>(1);
    BSTR text = reinterpret_cast<BSTR>(1);
    double zoom = 1;
    // The lambdas write to the variables above by reference, so the out values can be checked
    // after the loop. Windows.Item is given nulls and must still answer E_NOTIMPL, unlike the
    // ApplicationOptions getters, which refuse a null out with E_POINTER.
    const std::vector<std::pair<const char*, std::function<HRESULT()>>> calls = {
        {"Windows.Count", [&] { return windows->get_Count(&count); }},
        {"Windows.Item", [&] { return windows->get_Item(nullptr, nullptr); }},
        {"Windows.Parent", [&] { return windows->get_Parent(&parent); }},
        {"Windows.Arrange", [&] { return windows->Arrange(zemoCascade); }},
        {"Window.Zoom", [&] { return object_->get_Zoom(&zoom); }},
        {"Window.Close", [&] { return object_->Close(nullptr, nullptr, nullptr); }},
        {"KeyBindings.Count", [&] { return keys->get_Count(&count); }},
        {"KeyBindings.Add", [&] { return keys->Add(zemoKeyCategoryMacro, nullptr, 1, nullptr, nullptr, nullptr); }},
        {"KeyBindings.Save", [&] { return keys->Save(nullptr); }},
        {"KeyBinding.Command", [&] { return key->get_Command(&text); }},
        {"KeyBinding.KeyCategory", [&] { return key->get_KeyCategory(&category); }},
        {"KeyBinding.Rebind", [&] { return key->Rebind(zemoKeyCategoryMacro, nullptr, nullptr); }},
    };
    for (const auto& [name, call] : calls) {
        SCOPED_TRACE(name);
        // Clears what the previous call left, so the source read below can only come from the call
        // under test.
        SetErrorInfo(0, nullptr);
        EXPECT_EQ(call(), E_NOTIMPL);
        EXPECT_EQ(ErrorSource(), "ZEMOGX.Application.4");
    }
    EXPECT_EQ(count, 0);
    EXPECT_EQ(parent, nullptr);
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(zoom, 0.0);
    EXPECT_EQ(category, zemoKeyCategoryNil);
    // Through IDispatch as well, by name.
    gx::ole::DispatchResult r = gx::ole::DispatchGet(windows, u"Count");
    // Invoke wraps the member's E_NOTIMPL, so the real code has to be read from the exception
    // record.
    EXPECT_EQ(r.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(r.excep.scode, E_NOTIMPL);
    r = gx::ole::DispatchGet(keys, u"Count");
    EXPECT_EQ(r.excep.scode, E_NOTIMPL);
    key->Release();
    keys->Release();
    windows->Release();
}

} // namespace appobjects_test
