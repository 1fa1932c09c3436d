// The Application's members as clients call them: through IDispatch as a script sends its arguments,
// and through the vtable where a null or a prefilled out parameter shows the checks. The running
// Application is the one a client creates (hooked into the host's application object, whose slots it
// uses); the plain one the host hooks without an outer has no host interface and shows the fallbacks.
#include "moduletest.h"

#include <commdlg.h>

#include <filesystem>
#include <fstream>
#include <functional>

namespace appmembers_test {

using gx::ole::DispatchCall;
using gx::ole::DispatchResult;

// What members with a detach check answer once the Application has lost its host record.
// ActiveDrawing and Selection give the same code when no drawing is open.
const HRESULT kDeleted = HRESULT(0x80040007);

// The variant owns a newly allocated string. The call helpers leave their arguments alone, so the
// test that made it has to clear it.
VARIANT Str(const char16_t* text) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(text);
    return v;
}
VARIANT Int(LONG value) {
    VARIANT v;
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}
VARIANT Bool(bool value) {
    VARIANT v;
    v.vt = VT_BOOL;
    v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
    return v;
}
// Automation's way of passing an optional argument that the script left out: an error variant with
// this code, as opposed to an empty variant or a null pointer.
VARIANT Missing() {
    VARIANT v;
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}
// Borrows the pointer without adding a reference, so a variant made here must not be cleared; that
// would release a reference the test does not own.
VARIANT Disp(IDispatch* d) {
    VARIANT v;
    v.vt = VT_DISPATCH;
    v.pdispVal = d;
    return v;
}

// Calls the client's Application by name, as a script would, and reaches the host's mode word
// directly, so that a test can compare what a member answers with what the host has stored.
class AppMembersTest : public ClientAppTest {
protected:
    void SetUp() override {
        ClientAppTest::SetUp();
        // The logs outlive a single test, so each test starts by emptying them.
        gx::ClearMessageBoxLog();
        gx::ClearFileDialogLog();
    }
    void TearDown() override {
        // The responders are lambdas that capture locals of the test body by reference. Left
        // installed, they would be called with those locals gone.
        gx::SetMessageBoxResponder(nullptr);
        gx::SetFileDialogResponder(nullptr);
        ClientAppTest::TearDown();
    }
    DispatchResult Get(const char16_t* name, const std::vector<VARIANT>& args = {}) {
        return DispatchCall(app_object_, name, DISPATCH_PROPERTYGET, args);
    }
    DispatchResult Method(const char16_t* name, const std::vector<VARIANT>& args = {}) {
        return DispatchCall(app_object_, name, DISPATCH_METHOD, args);
    }
    DispatchResult Put(IDispatch* object, const char16_t* name, const VARIANT& value) {
        return gx::ole::DispatchPut(object, name, value);
    }
    static void Clear(std::vector<VARIANT>& args) {
        for (VARIANT& v : args)
            VariantClear(&v);
    }
    // Reads the variable behind SnapModes and CoordinateStyle straight from the table, so a wrong
    // put cannot be hidden by a getter that is wrong in the same way.
    LONG ModeWord() {
        int word = 0;
        TableGetIntVar(AppGetTableEx(record_, APP_TABLE_VARIABLES), APP_VAR_MODE_WORD, &word);
        return word;
    }
    void SetModeWord(int word) { TableSetIntVar(AppGetTableEx(record_, APP_TABLE_VARIABLES), APP_VAR_MODE_WORD, word); }
};

// ---- the checks ------------------------------------------------------------------------------------------

// Which checks a member makes, in its order.
enum class Checks { NullThenDetach, DetachThenNull, NullOnly, None };

// One member with the order of checks expected of it. The call is made twice per row, once with a
// null out pointer and once with a real one, and the pair of answers tells the orders apart.
struct CheckRow {
    const char* member;
    Checks checks;
    // Calls the member with a null out (null) or a real one; answers the HRESULT.
    std::function<HRESULT(IApplication*, bool null)> call;
};

// Wraps a plain one-argument getter for the table and disposes of whatever it hands out, so that
// rows whose member still succeeds on a detached Application do not leak.
template <class T>
std::function<HRESULT(IApplication*, bool)> Getter(HRESULT (IApplication::*get)(T*)) {
    return [get](IApplication* a, bool null) {
        // Starts as zero, so a getter that fails without writing leaves a null that the clean-up
        // below passes over.
        T value{};
        const HRESULT hr = (a->*get)(null ? nullptr : &value);
        if constexpr (std::is_same_v<T, BSTR>) SysFreeString(value);
        // BSTR is itself a pointer type and has to be kept out of this branch: it is freed as a
        // string above and has no Release to call.
        if constexpr (std::is_pointer_v<T> && !std::is_same_v<T, BSTR>)
            if (value) reinterpret_cast<IUnknown*>(value)->Release();
        return hr;
    };
}

TEST_F(AppMembersTest, CommonCheckVariantsOnADetachedApplication) {
    const CheckRow rows[] = {
        {"Build", Checks::DetachThenNull, [](IApplication* a, bool n) { BSTR s = nullptr; HRESULT hr = a->get_Build(0, n ? nullptr : &s); SysFreeString(s); return hr; }},
        {"Name", Checks::DetachThenNull, Getter(&IApplication::get_Name)},
        {"Version", Checks::NullThenDetach, [](IApplication* a, bool n) { BSTR s = nullptr; HRESULT hr = a->get_Version(0, n ? nullptr : &s); SysFreeString(s); return hr; }},
        {"Caption", Checks::NullThenDetach, Getter(&IApplication::get_Caption)},
        {"ProfileName", Checks::NullThenDetach, [](IApplication* a, bool n) { BSTR s = nullptr; HRESULT hr = a->get_ProfileName(0, n ? nullptr : &s); SysFreeString(s); return hr; }},
        {"UserControl", Checks::NullThenDetach, Getter(&IApplication::get_UserControl)},
        {"Visible", Checks::NullThenDetach, Getter(&IApplication::get_Visible)},
        {"KeyBindings", Checks::NullThenDetach, Getter(&IApplication::get_KeyBindings)},
        {"Options", Checks::NullOnly, Getter(&IApplication::get_Options)},
        {"Windows", Checks::NullOnly, Getter(&IApplication::get_Windows)},
        {"SnapModes", Checks::NullOnly, Getter(&IApplication::get_SnapModes)},
        {"GetProfileInt", Checks::NullThenDetach, [](IApplication* a, bool n) { INT v = 0; return a->GetProfileInt(nullptr, nullptr, 0, n ? nullptr : &v); }},
        {"RunVexLISP", Checks::NullThenDetach, [](IApplication* a, bool n) { BSTR s = nullptr; return a->RunVexLISP(nullptr, n ? nullptr : &s); }},
        {"RunMacro", Checks::NullOnly, [](IApplication* a, bool n) { VARIANT v; VariantInit(&v); return a->RunMacro(nullptr, n ? nullptr : &v); }},
        {"_TDispatch", Checks::NullOnly, [](IApplication* a, bool n) { Tool* t = nullptr; HRESULT hr = a->_TDispatch(0, 0, n ? nullptr : &t); if (t) t->Release(); return hr; }},
        {"OperatingSystem", Checks::None, Getter(&IApplication::get_OperatingSystem)},
        {"Callbacks", Checks::None, Getter(&IApplication::get_Callbacks)},
    };
    // The client's Application works while attached; detached, the checks show their order.
    IWrapperNotifySink* sink = nullptr;
    ASSERT_EQ(app_object_->QueryInterface(IID_IWrapperNotifySink, reinterpret_cast<void**>(&sink)), S_OK);
    // A null record is how the sink is told that its host object has gone, so this detaches the
    // Application while the test still holds it.
    sink->SetObject(nullptr);
    sink->Release();
    for (const CheckRow& row : rows) {
        SCOPED_TRACE(row.member);
        const HRESULT withNull = row.call(app_object_, true);
        const HRESULT withOut = row.call(app_object_, false);
        switch (row.checks) {
        // The null out pointer meets two faults at once here, a null and a detached object. The
        // code that comes back shows which check runs first: E_POINTER for the null check,
        // kDeleted for the detach check.
        case Checks::NullThenDetach:
            EXPECT_EQ(withNull, E_POINTER);
            EXPECT_EQ(withOut, kDeleted);
            break;
        case Checks::DetachThenNull:
            EXPECT_EQ(withNull, kDeleted);
            EXPECT_EQ(withOut, kDeleted);
            break;
        case Checks::NullOnly:
            EXPECT_EQ(withNull, E_POINTER);
            // No detach check is made, so the member may succeed or fail in its own way; the one
            // answer ruled out is the detached one.
            EXPECT_NE(withOut, kDeleted);
            break;
        case Checks::None:
            // The answer does not depend on the out pointer at all, and passing null must not
            // crash.
            EXPECT_EQ(withNull, E_NOTIMPL);
            EXPECT_EQ(withOut, E_NOTIMPL);
            break;
        }
    }
    // Setters with the detach check; the ones without checks reach the host's object still.
    EXPECT_EQ(app_object_->put_ProfileName(0, nullptr), kDeleted);
    EXPECT_EQ(app_object_->put_Visible(-1), kDeleted);
    EXPECT_EQ(app_object_->PutProfileInt(nullptr, nullptr, 1), kDeleted);
    // This setter succeeds on the same detached Application on which put_Visible was just refused.
    EXPECT_EQ(app_object_->put_SnapModes(2), S_OK);
    LONG id = -1;
    EXPECT_EQ(app_object_->ConnectEvents(nullptr, nullptr, &id), E_INVALIDARG); // the host refuses no sink
    // The id began as -1, so the 0 shows that the out value is cleared although the connection was
    // refused.
    EXPECT_EQ(id, 0);
    // GetProcessId refuses a null out without error information.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(app_object_->GetProcessId(nullptr), E_INVALIDARG);
    IErrorInfo* info = nullptr;
    // S_FALSE means that no error object is set. The one left by the earlier failures was removed
    // just before the call, otherwise it would be found here and taken for this one's.
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE);
}

// Members the object model does not provide (or not yet): the out value cleared before E_NOTIMPL, and
// the same answer by id through IDispatch.
TEST_F(AppMembersTest, UnprovidedMembersClearTheirOutAndAnswerUnimplemented) {
    // Each row fixes a member's name, its dispatch id and the way it is invoked. Clients that
    // bound early hold these ids, so a changed number is a break even when the name still works.
    const struct {
        const char16_t* name;
        DISPID id;
        WORD flags;
    } byId[] = {
        {u"ActivePrinter", 0x60020001, DISPATCH_PROPERTYGET}, {u"ActiveWindow", 0x60020003, DISPATCH_PROPERTYGET},
        {u"AddIns", 0x60020004, DISPATCH_PROPERTYGET},        {u"Callbacks", 0x60020007, DISPATCH_PROPERTYGET},
        {u"DisplayBlocksWindow", 0x6002000a, DISPATCH_PROPERTYGET}, {u"DisplayEditBar", 0x6002000c, DISPATCH_PROPERTYGET},
        {u"DisplayFullScreen", 0x6002000e, DISPATCH_PROPERTYGET}, {u"DisplayInfoWindow", 0x60020010, DISPATCH_PROPERTYGET},
        {u"DisplayRulers", 0x60020012, DISPATCH_PROPERTYGET}, {u"DisplayScrollBars", 0x60020014, DISPATCH_PROPERTYGET},
        {u"DisplayStatusBar", 0x60020016, DISPATCH_PROPERTYGET}, {u"DisplayStatusDialog", 0x60020018, DISPATCH_PROPERTYGET},
        {u"DisplaySymbolWindow", 0x6002001a, DISPATCH_PROPERTYGET}, {u"Height", 0x6002001e, DISPATCH_PROPERTYGET},
        {u"Interactive", 0x60020020, DISPATCH_PROPERTYGET},   {u"Left", 0x60020023, DISPATCH_PROPERTYGET},
        {u"LibraryPath", 0x60020025, DISPATCH_PROPERTYGET},   {u"OperatingSystem", 0x60020029, DISPATCH_PROPERTYGET},
        {u"OrganizationName", 0x6002002b, DISPATCH_PROPERTYGET}, {u"ScaleSystems", 0x60020033, DISPATCH_PROPERTYGET},
        {u"ScreenUpdating", 0x60020034, DISPATCH_PROPERTYGET}, {u"ShowToolTips", 0x60020037, DISPATCH_PROPERTYGET},
        {u"Tables", 0x6002003d, DISPATCH_PROPERTYGET},        {u"TemplatesPath", 0x6002003e, DISPATCH_PROPERTYGET},
        {u"Top", 0x60020042, DISPATCH_PROPERTYGET},           {u"UsableHeight", 0x60020044, DISPATCH_PROPERTYGET},
        {u"UsableWidth", 0x60020045, DISPATCH_PROPERTYGET},   {u"UserName", 0x60020048, DISPATCH_PROPERTYGET},
        {u"Width", 0x6002004d, DISPATCH_PROPERTYGET},         {u"WindowState", 0x6002004f, DISPATCH_PROPERTYGET},
        {u"Repeat", 0x6002005f, DISPATCH_METHOD},             {u"SaveWorkspace", 0x60020061, DISPATCH_METHOD},
        {u"InputBox", 0x60020057, DISPATCH_METHOD},           {u"RunMacro", 0x60020060, DISPATCH_METHOD},
        {u"CheckSpelling", 0x60020053, DISPATCH_METHOD},      {u"BuildKeyCode", 0x60020052, DISPATCH_METHOD},
        {u"KeyString", 0x60020058, DISPATCH_METHOD},
    };
    for (const auto& m : byId) {
        SCOPED_TRACE(gx::WideToAnsi(m.name));
        DISPID id = 0;
        LPOLESTR name = const_cast<LPOLESTR>(m.name);
        ASSERT_EQ(app_object_->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK);
        EXPECT_EQ(id, m.id);
        // No arguments are sent, not even to members that take some such as InputBox, so the
        // answer must come without the arguments being looked at.
        DISPPARAMS none{};
        VARIANT result;
        VariantInit(&result);
        EXCEPINFO excep{};
        // Invoke reports a member's own failure as DISP_E_EXCEPTION and puts the real code in the
        // exception record, which is why E_NOTIMPL is looked for in scode.
        EXPECT_EQ(app_object_->Invoke(id, IID_NULL, 0, m.flags, &none, &result, &excep, nullptr), DISP_E_EXCEPTION);
        EXPECT_EQ(excep.scode, E_NOTIMPL);
        EXPECT_EQ(gx::WideToAnsi(excep.bstrDescription ? excep.bstrDescription : u""), "Method not implemented.");
        // The three strings of the exception record belong to the caller, who has to free them.
        SysFreeString(excep.bstrDescription);
        SysFreeString(excep.bstrSource);
        SysFreeString(excep.bstrHelpFile);
        VariantClear(&result);
    }
    // Prefilled outs come back cleared.
    const auto junk = reinterpret_cast<void*>(0x5a5a5a50);
    // An address that is neither null nor usable: it is only compared, and a member that left its
    // out parameter alone would fail the null check below.
    BSTR text = static_cast<BSTR>(junk);
    EXPECT_EQ(app_object_->get_ActivePrinter(&text), E_NOTIMPL);
    EXPECT_EQ(text, nullptr);
    IDrawing* drawing = static_cast<IDrawing*>(junk);
    EXPECT_EQ(app_object_->get_ActiveDrawing(&drawing), HRESULT(0x80040007)); // no drawing open
    EXPECT_EQ(drawing, nullptr);
    ZEMO_BOOL flag = 7;
    EXPECT_EQ(app_object_->get_DisplayRulers(&flag), E_NOTIMPL);
    EXPECT_EQ(flag, 0);
    double size = 3.5;
    EXPECT_EQ(app_object_->get_Height(&size), E_NOTIMPL);
    EXPECT_EQ(size, 0.0);
    // Begins at a state other than the expected one, so that zemoWSNormal afterwards must have
    // been written by the member. The 7 and the 3.5 above serve the same purpose.
    ZemoWindowState state = zemoWSMinimized;
    EXPECT_EQ(app_object_->get_WindowState(&state), E_NOTIMPL);
    EXPECT_EQ(state, zemoWSNormal);
    VARIANT v;
    v.vt = VT_I4;
    EXPECT_EQ(app_object_->RunMacro(nullptr, &v), E_NOTIMPL);
    // The result variant went in as VT_I4 and has to come back empty, so clearing covers the type
    // and not just the value.
    EXPECT_EQ(v.vt, VT_EMPTY);
    LONG code = 9;
    EXPECT_EQ(app_object_->BuildKeyCode(nullptr, &code), E_NOTIMPL);
    EXPECT_EQ(code, 0);
}

// The Application's Selection is the active drawing's: without one it answers ActiveDrawing's failure.
TEST_F(AppMembersTest, SelectionIsTheActiveDrawings) {
    // Called by name, the failure also carries its text, which has to be the message about the
    // active drawing and not one about the selection.
    DispatchResult none = Get(u"Selection");
    EXPECT_EQ(ScriptCode(none), HRESULT(0x80040007));
    EXPECT_EQ(Text(none.excep.bstrDescription), "No active drawing found.");
    Drawings* drawings = nullptr;
    ASSERT_EQ(app_object_->get_Drawings(&drawings), S_OK);
    VARIANT missing = Missing();
    IDrawing* drawing = nullptr;
    ASSERT_EQ(drawings->Add(&missing, &drawing), S_OK);
    Selection* own = nullptr;
    Selection* active = nullptr;
    EXPECT_EQ(drawing->get_Selection(&own), S_OK);
    EXPECT_EQ(app_object_->get_Selection(&active), S_OK);
    // Equal pointers show that the Application hands on the drawing's own object. Both calls added
    // a reference, so both are released.
    EXPECT_EQ(own, active);
    own->Release();
    active->Release();
    VARIANT discard = Int(0);
    drawing->Close(&discard, &missing, &missing);
    drawing->Release();
    drawings->Release();
}

// ---- version, path, profile ---------------------------------------------------------------------------------

TEST_F(AppMembersTest, ProfileFunctionsFollowTheProfileName) {
    DispatchResult name = Get(u"ProfileName");
    ASSERT_EQ(name.hr, S_OK);
    const std::string profile = Text(name.value.bstrVal);
    // The profile in use before any put, under the test's own home directory.
    EXPECT_EQ(profile, (home_ / "Profiles/zemogx.ini").string());

    std::vector<VARIANT> put = {Str(u"Script"), Str(u"LastRun"), Str(u"today")};
    EXPECT_EQ(Method(u"PutProfileString", put).hr, S_OK);
    Clear(put);
    std::vector<VARIANT> putInt = {Str(u"Script"), Str(u"Count"), Int(-12)};
    EXPECT_EQ(Method(u"PutProfileInt", putInt).hr, S_OK);
    Clear(putInt);
    char text[64];
    // Read from the file itself and not through GetProfileInt, which proves that the number is
    // stored as the text -12 in the file that ProfileName gives.
    dbGetPrivateProfileString("Script", "Count", "", text, sizeof text, profile.c_str());
    EXPECT_STREQ(text, "-12");

    std::vector<VARIANT> get = {Str(u"Script"), Str(u"LastRun"), Str(u"never")};
    DispatchResult value = Method(u"GetProfileString", get);
    EXPECT_EQ(Text(value.value.bstrVal), "today");
    Clear(get);
    std::vector<VARIANT> getInt = {Str(u"Script"), Str(u"Count"), Int(5)};
    EXPECT_EQ(Method(u"GetProfileInt", getInt).value.lVal, -12);
    Clear(getInt);
    // The key None was not written, so the default 5 comes back.
    std::vector<VARIANT> missing = {Str(u"Script"), Str(u"None"), Int(5)};
    EXPECT_EQ(Method(u"GetProfileInt", missing).value.lVal, 5);
    Clear(missing);

    // Another profile file: the functions read and write there.
    const std::string other = (home_ / "other.ini").string();
    VARIANT otherName = Str(gx::AnsiToWide(other).c_str());
    EXPECT_EQ(Put(app_object_, u"ProfileName", otherName).hr, S_OK);
    VariantClear(&otherName);
    EXPECT_EQ(Text(Get(u"ProfileName").value.bstrVal), other);
    std::vector<VARIANT> again = {Str(u"Script"), Str(u"LastRun"), Str(u"never")};
    // LastRun was written to the first profile only. The default coming back shows that the read
    // went to the new file and that nothing was carried over.
    EXPECT_EQ(Text(Method(u"GetProfileString", again).value.bstrVal), "never");
    Clear(again);
    std::vector<VARIANT> write = {Str(u"Script"), Str(u"Where"), Str(u"other")};
    EXPECT_EQ(Method(u"PutProfileString", write).hr, S_OK);
    Clear(write);
    dbGetPrivateProfileString("Script", "Where", "", text, sizeof text, other.c_str());
    EXPECT_STREQ(text, "other");
    // A null name is refused without error information.
    EXPECT_EQ(app_object_->put_ProfileName(0, nullptr), E_INVALIDARG);

    DispatchResult pid = Method(u"GetProcessId");
    EXPECT_EQ(pid.value.lVal, LONG(getpid()));
}

TEST_F(AppMembersTest, CaptionIsTheMainWindowsTitle) {
    EXPECT_EQ(Text(Get(u"Caption").value.bstrVal), "Korvan SDK");
    SetWindowTextA(AppGetWindow(record_), "");
    DispatchResult empty = Get(u"Caption");
    EXPECT_EQ(empty.hr, S_OK);
    // Accepts either form of an empty caption, a null string or a variant that holds no string;
    // text of any length in the answer would fail.
    EXPECT_EQ(empty.value.vt == VT_BSTR ? empty.value.bstrVal : nullptr, nullptr);
}

// ---- message box, file dialogs, help ------------------------------------------------------------------------

TEST_F(AppMembersTest, MessageBoxGoesToTheResponderWithItsFlags) {
    std::string seen;
    UINT type = 0;
    // Stands in for the user: it records what would have been shown and presses No. The test
    // expects that same IDNO as the member's result.
    gx::SetMessageBoxResponder([&](HWND owner, const std::string& text, const std::string& caption, UINT t) {
        EXPECT_EQ(owner, nullptr);
        seen = caption + ":" + text;
        type = t;
        return IDNO;
    });
    const struct {
        VARIANT flags;
        UINT type;
    } cases[] = {{Int(MB_YESNO | MB_ICONQUESTION), MB_YESNO | MB_ICONQUESTION}, {Missing(), 0}, {Str(u"x"), 0}};
    // Only the numeric flags reach the box. An omitted argument and the text x both come out as 0
    // and the call still succeeds.
    for (const auto& c : cases) {
        VARIANT message = Str(u"Go on?");
        DispatchResult r = Method(u"MessageBox", {message, c.flags});
        EXPECT_EQ(r.hr, S_OK);
        EXPECT_EQ(r.value.lVal, IDNO);
        EXPECT_EQ(seen, "Korvan SDK:Go on?");
        EXPECT_EQ(type, c.type);
        VariantClear(&message);
    }
    // The table is const, so its one allocated string is freed through a copy of the variant,
    // which holds the same pointer.
    VARIANT text = cases[2].flags;
    VariantClear(&text);
}

TEST_F(AppMembersTest, FileDialogsShowWhatTheScriptAsked) {
    HostSetFileFilters(1, "Drawings (*.kvd)|*.kvd|");
    std::vector<gx::FileDialogRequest> seen;
    // The open dialog requires an existing file.
    const std::string chosen = (std::filesystem::temp_directory_path() / "gx-appmembers-a.kvd").string();
    std::ofstream(chosen) << "plan";
    std::optional<std::string> answer = chosen;
    // Both variables are captured by reference: assigning to answer later changes what the next
    // dialog gives back, and an empty answer acts as a cancel.
    gx::SetFileDialogResponder([&](const gx::FileDialogRequest& r) {
        seen.push_back(r);
        return answer;
    });
    using Pairs = std::vector<std::pair<std::string, std::string>>;
    // The host's list with its own "All Files", the main window as owner.
    DispatchResult open = Method(u"GetOpenFilename");
    EXPECT_EQ(open.hr, S_OK);
    EXPECT_EQ(Text(open.value.bstrVal), chosen);
    std::filesystem::remove(chosen);
    ASSERT_EQ(seen.size(), 1u);
    // The host's text is split at the bars into pairs of label and pattern, and the All Files pair
    // is added behind the host's single one.
    EXPECT_EQ(seen[0].filters, (Pairs{{"Drawings (*.kvd)", "*.kvd"}, {"All Files (*.*)", "*.*"}}));
    EXPECT_EQ(seen[0].flags, 0x81800u);
    EXPECT_EQ(seen[0].owner, AppGetWindow(record_));
    EXPECT_EQ(seen[0].bufferSize, 260u);

    // The script's filter and title, several files: the answer up to its first zero.
    answer = std::string("/plans\0a.kvd\0b.kvd", 18);
    std::vector<VARIANT> args = {Str(u"Plans (*.pl)|*.pl|"), Str(u"Pick plans"), Str(u"unused"), Bool(true)};
    DispatchResult multi = Method(u"GetOpenFilename", args);
    Clear(args);
    // The answer is 18 characters with two zeros inside: /plans takes 6, then a zero, a.kvd, a
    // zero and b.kvd. Text after the first zero is dropped, so the script gets the folder without
    // the file names.
    EXPECT_EQ(Text(multi.value.bstrVal), "/plans");
    // A filter from the script replaces the host's list, and no All Files pair is added to it.
    EXPECT_EQ(seen[1].filters, (Pairs{{"Plans (*.pl)", "*.pl"}}));
    EXPECT_EQ(seen[1].title, "Pick plans");
    // Compared with the first dialog's 0x81800 the value is larger by 0x200, which comes with the
    // True passed as fourth argument.
    EXPECT_EQ(seen[1].flags, 0x81A00u);

    // Save: the host's save list whatever the script gives, the initial name, no owner.
    std::vector<VARIANT> save = {Str(u"start.kvd"), Str(u"ignored|*.x|"), Str(u"Save plan")};
    answer = std::string("/plans/b.kvd");
    DispatchResult saved = Method(u"GetSaveAsFilename", save);
    Clear(save);
    EXPECT_EQ(Text(saved.value.bstrVal), "/plans/b.kvd");
    EXPECT_EQ(seen[2].filters, (Pairs{{"All Files (*.*)", "*.*"}}));
    EXPECT_EQ(seen[2].initialName, "start.kvd");
    EXPECT_EQ(seen[2].owner, nullptr);
    EXPECT_EQ(seen[2].flags, 0x82802u);
    EXPECT_EQ(seen[2].title, "Save plan");

    // Cancelled: S_FALSE and no name; a null filter text and a host without a list: out of memory.
    answer.reset();
    // Not a real string, just something other than null, so that the cancelled call has to clear
    // it.
    BSTR name = reinterpret_cast<BSTR>(1);
    EXPECT_EQ(app_object_->GetOpenFilename(nullptr, nullptr, nullptr, nullptr, &name), S_FALSE);
    EXPECT_EQ(name, nullptr);
    VARIANT nullFilter;
    nullFilter.vt = VT_BSTR;
    nullFilter.bstrVal = nullptr;
    EXPECT_EQ(app_object_->GetOpenFilename(&nullFilter, nullptr, nullptr, nullptr, &name), E_OUTOFMEMORY);
    HostFailCall("AppGetFileFilter");
    EXPECT_EQ(app_object_->GetSaveAsFilename(nullptr, nullptr, nullptr, nullptr, &name), E_OUTOFMEMORY);
    // Three dialogs were answered and one cancelled. The two out-of-memory calls failed before a
    // dialog was shown and add nothing.
    EXPECT_EQ(seen.size(), 4u);
    // The filter list belongs to the host and is not part of the fixture, so it is emptied again
    // for the tests that follow.
    HostSetFileFilters(1, "");
}

TEST_F(AppMembersTest, HelpByContextIdOnly) {
    const struct {
        VARIANT file, context;
        HRESULT expected;
    } cases[] = {
        {Missing(), Int(42), S_OK},
        {Missing(), Str(u"43"), E_NOTIMPL}, // a number only
        {Str(u"help.chm"), Int(1), E_NOTIMPL},
        {Missing(), Missing(), E_NOTIMPL},
    };
    HostClearSlotCalls();
    for (const auto& c : cases) {
        DispatchResult r = Method(u"Help", {c.file, c.context});
        EXPECT_EQ(ScriptCode(r), c.expected);
    }
    const auto calls = HostSlotCalls();
    // Of the four cases just the first reached the host, with its 42 passed on unchanged; the
    // others were turned down before the slot was called.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].slot, 52);
    EXPECT_EQ(calls[0].args[0], 42);
    HostFailAppSlot(52, E_ACCESSDENIED);
    VARIANT missing = Missing(), context = Int(5);
    EXPECT_EQ(ScriptCode(Method(u"Help", {missing, context})), E_ACCESSDENIED); // the host's answer
    // Clears copies, because the table is const. For the numbers and omitted arguments this does
    // nothing; the two strings are freed.
    for (const auto& c : cases) {
        VARIANT f = c.file, x = c.context;
        VariantClear(&f);
        VariantClear(&x);
    }
}

// ---- the mode word ----------------------------------------------------------------------------------------

TEST_F(AppMembersTest, SnapModesAndCoordinateStyleShareTheModeWord) {
    // Fills three parts of the word at once. SnapModes has to answer 0x44 alone, without the
    // 0x2000 or the high half.
    SetModeWord(0x3F8F0000 | 0x2000 | 0x44);
    EXPECT_EQ(Get(u"SnapModes").value.lVal, 0x44);
    // The bit 0x1 excludes the others; the kept bits stay; puts through the slots or the variable.
    const struct {
        LONG put;
        LONG snaps;
        int failingSlot; // 0: none
    } cases[] = {{3, 0x1, 0}, {0x2 | 0x800 | 0x1000, 0x802, 0}, {0xFFE, 0xFFE, 25}, {0x11, 0x1, 26}};
    // Traced through the rows: 3 holds the bit 0x1, so it becomes 0x1; 0x1802 loses 0x1000 and
    // becomes 0x802; 0xFFE has every snap bit but 0x1 and stays whole; 0x11 becomes 0x1 again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.put);
        // With slot 25 or 26 failing, the put must still succeed and give the same word, which
        // shows that the member has a second way to the variable.
        HostFailAppSlot(c.failingSlot, E_FAIL);
        EXPECT_EQ(Put(app_object_, u"SnapModes", Int(c.put)).hr, S_OK);
        EXPECT_EQ(ModeWord(), 0x3F8F0000 | c.snaps);
        // Read while the slot is still failing, so the getter's second way is covered as well; the
        // failure is lifted only afterwards.
        EXPECT_EQ(Get(u"SnapModes").value.lVal, c.snaps);
        HostFailAppSlot(-1, S_OK);
    }

    DispatchResult options = Get(u"Options");
    ASSERT_EQ(options.hr, S_OK);
    IDispatch* opts = options.value.pdispVal;
    // The style table: bits 0xF000 of the word.
    const struct {
        int bits;
        HRESULT hr;
        LONG style;
    } styles[] = {{0, S_OK, 4096}, {0x1000, S_OK, 4096}, {0x2000, S_OK, 8192}, {0x4000, S_OK, 16384}, {0x3000, E_FAIL, 0}};
    // The answer is the single style bit as a number: 0x2000 is 8192 and 0x4000 is 16384. No bit
    // at all reads as 0x1000, that is 4096, and 0x3000 fails because two bits are set.
    for (const auto& s : styles) {
        SetModeWord(s.bits | 0x22);
        ZemoCoordinateStyle style = ZemoCoordinateStyle(0);
        ApplicationOptions* direct = nullptr;
        // Called through the vtable, the getter's own HRESULT is seen, where a call by name would
        // wrap it in an exception.
        opts->QueryInterface(IID_ApplicationOptions, reinterpret_cast<void**>(&direct));
        EXPECT_EQ(direct->get_CoordinateStyle(&style), s.hr) << s.bits;
        if (s.hr == S_OK) {
            EXPECT_EQ(style, s.style) << s.bits;
        }
        direct->Release();
    }
    SetModeWord(0x3F8F0000 | 0x22);
    EXPECT_EQ(Put(opts, u"CoordinateStyle", Int(8192)).hr, S_OK);
    EXPECT_EQ(gx::ole::DispatchGet(opts, u"CoordinateStyle").value.lVal, 8192);
    EXPECT_EQ(ModeWord(), 0x3F8F0000 | 0x2000 | 0x22); // the snap modes unchanged
    // The host's failures come back unchanged.
    HostFailAppSlot(26, E_ACCESSDENIED);
    // Unlike SnapModes, the style does not turn to the variable when a slot fails. Slot 26 breaks
    // both the get and the put.
    EXPECT_EQ(ScriptCode(gx::ole::DispatchGet(opts, u"CoordinateStyle")), E_ACCESSDENIED);
    EXPECT_EQ(ScriptCode(Put(opts, u"CoordinateStyle", Int(4096))), E_ACCESSDENIED);
    HostFailAppSlot(26, S_OK);
    HostFailAppSlot(25, E_ACCESSDENIED);
    // With slot 26 working again, slot 25 alone is enough to make the put fail.
    EXPECT_EQ(ScriptCode(Put(opts, u"CoordinateStyle", Int(4096))), E_ACCESSDENIED);
    HostFailAppSlot(25, S_OK);
    // Kept: the same object on every request.
    DispatchResult again = Get(u"Options");
    EXPECT_EQ(again.value.pdispVal, opts);
}

TEST_F(AppMembersTest, UserControlAndVisibilityThroughTheHost) {
    EXPECT_EQ(Get(u"UserControl").value.boolVal, VARIANT_TRUE);
    EXPECT_EQ(Put(app_object_, u"UserControl", Bool(false)).hr, S_OK);
    EXPECT_EQ(Get(u"UserControl").value.boolVal, VARIANT_FALSE);
    HWND main = AppGetWindow(record_);
    // The main window starts hidden here, so the change to visible is caused by the put, and it is
    // checked on the window itself as well as through the getter.
    EXPECT_EQ(Get(u"Visible").value.boolVal, VARIANT_FALSE);
    EXPECT_EQ(Put(app_object_, u"Visible", Bool(true)).hr, S_OK);
    EXPECT_TRUE(IsWindowVisible(main));
    EXPECT_EQ(Get(u"Visible").value.boolVal, VARIANT_TRUE);
    HostFailAppSlot(30, E_ACCESSDENIED);
    // Slot 30 stands behind reading Visible and slot 29 behind writing UserControl; an error
    // injected in either reaches the script unchanged.
    EXPECT_EQ(ScriptCode(Get(u"Visible")), E_ACCESSDENIED);
    HostFailAppSlot(29, E_ACCESSDENIED);
    EXPECT_EQ(ScriptCode(Put(app_object_, u"UserControl", Bool(true))), E_ACCESSDENIED);
}

// ---- quitting and events ------------------------------------------------------------------------------------

// A script's event sink: BeforeExit counted, and the cancel it is told to give.
class ExitSink final : public IDispatch {
public:
    // The sinks live on the test's stack, so the count starts at 1 for the test itself.
    explicit ExitSink(bool cancel) : cancel_(cancel) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        // Answers for IUnknown and IDispatch alone, so connecting must work with a plain script
        // object that offers no event interface of its own.
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IDispatch)) {
            *ppv = nullptr;
            return E_NOINTERFACE;
        }
        *ppv = this;
        AddRef();
        return S_OK;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs_; }
    // Counts without deleting, since the object is a local variable. The final count tells the
    // test whether the host has given back its references.
    STDMETHODIMP_(ULONG) Release() override { return --refs_; }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
        // The event is looked up by name: a sink that knows just BeforeExit has to be enough, and
        // other names are refused as a script object would.
        if (std::u16string(names[0]) != u"BeforeExit") return DISP_E_UNKNOWNNAME;
        *ids = 1;
        return S_OK;
    }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override {
        ++calls_;
        // The arguments come in reverse order: the cancel flag first.
        EXPECT_EQ(p->cArgs, 2u);
        EXPECT_EQ(p->rgvarg[1].vt, VT_DISPATCH);
        EXPECT_EQ(p->rgvarg[0].vt, VT_BOOL | VT_BYREF);
        // The flag is passed by reference, so the sink answers by writing through it. A sink that
        // does not cancel leaves it untouched, so it cannot undo another's refusal.
        if (cancel_) *p->rgvarg[0].pboolVal = VARIANT_TRUE;
        return S_OK;
    }
    int calls_ = 0;
    ULONG refs_ = 1;
    bool cancel_;
};

TEST_F(AppMembersTest, BeforeExitCancelsTheQuitAndTheMaskAndDisconnectHold) {
    HostDrawingNew(record_);
    ExitSink refusing(true), watching(false), masked(false);
    DispatchResult first = Method(u"ConnectEvents", {Disp(&refusing)}); // every event
    ASSERT_EQ(first.hr, S_OK);
    DispatchResult second = Method(u"ConnectEvents", {Disp(&watching), Int(zemoEventBeforeExit)});
    // Connected for a different event, this sink must stay silent during both quits.
    DispatchResult third = Method(u"ConnectEvents", {Disp(&masked), Int(zemoEventDrawingNew)});
    EXPECT_NE(first.value.lVal, second.value.lVal);
    HostClearSlotCalls();
    // A cancelled quit is still S_OK for the script; the refusal shows in the argument 0 given to
    // the host's slot and in the application still being current.
    EXPECT_EQ(Method(u"Quit").hr, S_OK);
    EXPECT_EQ(refusing.calls_, 1);
    // Both sinks connected for the event are called, even though one of them cancels.
    EXPECT_EQ(watching.calls_, 1);
    EXPECT_EQ(masked.calls_, 0);
    ASSERT_EQ(HostSlotCalls().size(), 1u);
    EXPECT_EQ(HostSlotCalls()[0].args[0], 0); // refused
    EXPECT_EQ(AppGetCurrentApp(), record_);

    EXPECT_EQ(Method(u"DisconnectEvents", {Int(first.value.lVal)}).hr, S_OK);
    EXPECT_EQ(Method(u"Quit").hr, S_OK);
    EXPECT_EQ(refusing.calls_, 1); // disconnected: nothing arrives
    EXPECT_EQ(watching.calls_, 2);
    // With the refusing sink gone the second quit goes through, and the host's slot gets 1 in
    // place of 0.
    EXPECT_EQ(HostSlotCalls()[1].args[0], 1);
    // An id is good for one disconnect; using it again is an invalid argument.
    EXPECT_EQ(ScriptCode(Method(u"DisconnectEvents", {Int(first.value.lVal)})), E_INVALIDARG);
    for (DispatchResult* r : {&second, &third})
        Method(u"DisconnectEvents", {Int(r->value.lVal)});
    // Back at 1, the test's own count. A reference still held by the host would point into this
    // stack frame after the test ends.
    EXPECT_EQ(watching.refs_, 1u); // the host let every sink go
    EXPECT_EQ(masked.refs_, 1u);
    HostFailAppSlot(9, E_ACCESSDENIED);
    EXPECT_EQ(ScriptCode(Method(u"Quit")), E_ACCESSDENIED);
}

// ---- LISP and objects ---------------------------------------------------------------------------------------

TEST_F(AppMembersTest, RunVexLISPThroughTheHostsModule) {
    BSTR expression = SysAllocString(u"(+ 1 2)");
    BSTR result = nullptr;
    // The module is not loaded: nothing to ask.
    EXPECT_EQ(app_object_->RunVexLISP(&expression, &result), E_UNEXPECTED);
    HMODULE lisp = LoadLibraryA(GXAUTO_TEST_MODULES "/lisp/kvadsapi.so");
    ASSERT_NE(lisp, nullptr);
    // The test module counts the result strings handed back to it, which lets the test check that
    // the member frees each one where it was allocated.
    auto freed = reinterpret_cast<int (*)()>(reinterpret_cast<void*>(GetProcAddress(lisp, "kvadsapi_freed")));
    HostClearSlotCalls();
    VARIANT byRef;
    byRef.vt = VT_BSTR | VT_BYREF;
    // A string variable passed by reference, the form in which a script's variable arrives; the
    // direct calls below pass the same address through the vtable.
    byRef.pbstrVal = &expression;
    DispatchResult ok = Method(u"RunVexLISP", {byRef});
    EXPECT_EQ(ok.hr, S_OK);
    EXPECT_EQ(Text(ok.value.bstrVal), "= (+ 1 2)");
    EXPECT_EQ(freed(), 1);
    ASSERT_EQ(HostSlotCalls().size(), 1u);
    EXPECT_EQ(HostSlotCalls()[0].slot, 49);
    EXPECT_EQ(HostSlotCalls()[0].args[0], 1);
    // Another code: Unexpected, no result.
    SysFreeString(expression);
    expression = SysAllocString(u"(error)");
    EXPECT_EQ(app_object_->RunVexLISP(&expression, &result), E_UNEXPECTED);
    EXPECT_EQ(result, nullptr);
    // The count went from 1 to 2 although the evaluation failed: the module's string is freed on
    // the error path too.
    EXPECT_EQ(freed(), 2);
    // The host's preparation fails: its answer, before LISP is asked.
    HostFailAppSlot(49, E_ACCESSDENIED);
    EXPECT_EQ(app_object_->RunVexLISP(&expression, &result), E_ACCESSDENIED);
    // Still 2, so the module was not asked for anything after the host's preparation failed.
    EXPECT_EQ(freed(), 2);
    SysFreeString(expression);
    FreeLibrary(lisp);
}

TEST_F(AppMembersTest, CreateObjectByProgID) {
    // A server registered with a ProgID of its own.
    HMODULE renders = LoadLibraryA(GXAUTO_TEST_MODULES "/GxTestRenders.so");
    ASSERT_NE(renders, nullptr);
    // Registers the class by its id. The keys written next add the readable name, which is all
    // that CreateObject is given.
    ASSERT_EQ(reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(renders, "DllRegisterServer")))(), S_OK);
    HKEY key;
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "GxTest.Renders\\CLSID", &key), ERROR_SUCCESS);
    const char* clsid = "{6A48180D-E531-11CF-A115-00A024158DAF}";
    // The length of a REG_SZ value includes the closing zero, hence the added 1.
    RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid), DWORD(strlen(clsid) + 1));
    RegCloseKey(key);
    VARIANT progid = Str(u"GxTest.Renders");
    DispatchResult made = Method(u"CreateObject", {progid});
    VariantClear(&progid);
    ASSERT_EQ(made.hr, S_OK);
    EXPECT_EQ(Text(DispatchCall(made.value.pdispVal, u"Kind", DISPATCH_PROPERTYGET).value.bstrVal), "renders");
    // The object's code is inside the library, so it must be released before FreeLibrary at the
    // end.
    VariantClear(&made.value);
    const struct {
        const char16_t* progid;
        HRESULT hr;
    } failures[] = {{u"GxTest.NotRegistered", CO_E_CLASSSTRING}};
    for (const auto& f : failures) {
        // A pointer value other than null, so the null afterwards proves that the failed call
        // cleared it.
        IDispatch* out = reinterpret_cast<IDispatch*>(1);
        BSTR name = SysAllocString(f.progid);
        EXPECT_EQ(app_object_->CreateObject(name, &out), f.hr);
        EXPECT_EQ(out, nullptr);
        SysFreeString(name);
    }
    FreeLibrary(renders);
}

// ---- the plain Application: no host interface --------------------------------------------------------------

TEST_F(AppMembersTest, WithoutTheHostInterface) {
    // The client's Application is let go before the plain one is hooked, and the member is cleared
    // so that the released pointer is not used again.
    app_object_->Release();
    app_object_ = nullptr;
    IUnknown* unk = nullptr;
    ASSERT_EQ(Hook(app_, nullptr, &unk), S_OK);
    IApplication* plain = AsApplication(unk);
    // The snap modes come from the host application's variable.
    TableSetIntVar(AppGetTableEx(app_, APP_TABLE_VARIABLES), APP_VAR_MODE_WORD, 0x1004);
    LONG snaps = 0;
    EXPECT_EQ(plain->get_SnapModes(&snaps), S_OK);
    // The variable holds 0x1004 and 0x1000 is not a snap bit, so 4 is left.
    EXPECT_EQ(snaps, 4);
    // A put writes the current host application's variable, keeping its bits outside the snap bits.
    TableStruct* current = AppGetTableEx(AppGetCurrentApp(), APP_TABLE_VARIABLES);
    TableSetIntVar(current, APP_VAR_MODE_WORD, 0x10003004);
    EXPECT_EQ(plain->put_SnapModes(0x10), S_OK);
    int word = 0;
    TableGetIntVar(current, APP_VAR_MODE_WORD, &word);
    // From 0x10003004 the high bit stays, the old snap 4 gives way to 0x10, and the bits 0x3000
    // are not in the result.
    EXPECT_EQ(word, 0x10000010);
    // Members that need the interface answer its absence.
    VARIANT missing = Missing(), context = Int(3);
    EXPECT_EQ(plain->Help(&missing, &context), E_NOTIMPL);
    ZEMO_BOOL visible = 1;
    EXPECT_EQ(plain->get_Visible(&visible), E_NOINTERFACE);
    EXPECT_EQ(plain->Quit(), E_NOINTERFACE);
    ApplicationOptions* options = nullptr;
    ASSERT_EQ(plain->get_Options(&options), S_OK);
    // Starts with another style, so zemoCartesianAbsolute after the failure shows that the out
    // value was reset.
    ZemoCoordinateStyle style = zemoPolarRelative;
    EXPECT_EQ(options->get_CoordinateStyle(&style), E_NOINTERFACE);
    EXPECT_EQ(style, zemoCartesianAbsolute);
    // LISP answers the failed query even when the module succeeded.
    HMODULE lisp = LoadLibraryA(GXAUTO_TEST_MODULES "/lisp/kvadsapi.so");
    BSTR result = nullptr;
    EXPECT_EQ(plain->RunVexLISP(nullptr, &result), E_NOINTERFACE);
    EXPECT_EQ(result, nullptr);
    FreeLibrary(lisp);
    // Detached, with no interface: no table to read.
    IWrapperNotifySink* sink = nullptr;
    unk->QueryInterface(IID_IWrapperNotifySink, reinterpret_cast<void**>(&sink));
    sink->SetObject(nullptr);
    sink->Release();
    // While attached, the same getter worked without a host interface by reading the variable
    // table; with the record gone that way is closed too.
    EXPECT_EQ(plain->get_SnapModes(&snaps), kDeleted);
    // The options keep the Application while they are held; it ends with them.
    plain->Release();
    unk->Release();
    // The Application's last outside references were just released, yet the options still answer
    // as before, so they must be holding it.
    EXPECT_EQ(options->get_CoordinateStyle(&style), E_NOINTERFACE);
    options->Release();
    IUnknown* again = nullptr;
    ASSERT_EQ(Hook(app_, nullptr, &again), S_OK);
    IApplication* next = AsApplication(again);
    // If the earlier Application had survived the release of the options, this hook could have met
    // the detached one and answered kDeleted.
    EXPECT_EQ(next->get_SnapModes(&snaps), S_OK) << "a new Application, attached";
    next->Release();
    again->Release();
}

} // namespace appmembers_test

namespace appmembers_test {

// IGlobal's members are the Application's own: the same kept children, texts and answers.
TEST_F(AppMembersTest, GlobalMembersAreTheApplications) {
    IGlobal* global = nullptr;
    ASSERT_EQ(app_object_->QueryInterface(IID_IGlobal, reinterpret_cast<void**>(&global)), S_OK);
    ApplicationOptions* viaGlobal = nullptr;
    ApplicationOptions* viaApp = nullptr;
    ASSERT_EQ(global->get_Options(&viaGlobal), S_OK);
    ASSERT_EQ(app_object_->get_Options(&viaApp), S_OK);
    // Both interfaces give the same kept child, so an option set through one is seen through the
    // other.
    EXPECT_EQ(viaGlobal, viaApp);
    viaGlobal->Release();
    viaApp->Release();
    BSTR name = nullptr;
    ASSERT_EQ(global->get_Name(&name), S_OK);
    EXPECT_EQ(Text(name), Text(Get(u"Name").value.bstrVal));
    SysFreeString(name);
    IApplication* parent = nullptr;
    ASSERT_EQ(global->get_Parent(&parent), S_OK);
    // Compared with the very pointer the client holds, so the global object must not answer with a
    // second Application.
    EXPECT_EQ(parent, app_object_);
    parent->Release();
    EXPECT_EQ(global->put_StatusBar(nullptr), E_NOTIMPL);
    // The null check is the same one the Application's own Windows member makes.
    EXPECT_EQ(global->get_Windows(nullptr), E_POINTER);
    global->Release();
}

} // namespace appmembers_test
