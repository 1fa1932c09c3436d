// Application records made by AppNewEx, their COM objects and wrappers; the settings documents that
// give a profile file its defaults; the profiles folder; the classes-root remap.
#include "coredb_fixture.h"
#include "coredb_sink.h"

#include "hostcom.h"
#include "xmlsettings.h"

#include <gxwin.h>
#include <objbase.h>
#include <windows.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// An outer object that aggregates whatever it is given and counts its own references.
struct Outer : IUnknown {
    // Stays null until the test sets it from the object AppNewEx hands back. Until then a query
    // for anything but IUnknown ends in E_NOINTERFACE. No reference is taken on it here, so the
    // test releases the inner object itself.
    IUnknown* inner = nullptr;
    LONG refs = 1;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        // The outer answers IUnknown itself because an aggregate must show one identity.
        // Forwarding this query as well would give callers the inner object's identity instead.
        if (IsEqualIID(riid, IID_IUnknown)) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        return inner ? inner->QueryInterface(riid, ppv) : E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(++refs); }
    // Counts and never deletes, since the test keeps the outer on its stack. That also lets refs
    // be read after the last balanced release.
    STDMETHODIMP_(ULONG) Release() override { return ULONG(--refs); }
};

using AppObjectTest = HostTest;

// Follows one record from creation to disposal. The references taken on the way are all given back
// before the final Release, whose result of 0 depends on it.
TEST_F(AppObjectTest, NewRecordIsCurrentWithNameWindowAndObject) {
    IUnknown* object = nullptr;
    AppStruct* app = AppNewEx(nullptr, 0, "/tmp/profile.ini", 0, "Korvan SDK", 0, nullptr, &object);
    ASSERT_NE(app, nullptr);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(AppGetCurrentApp(), app);
    EXPECT_NE(app, app_);
    char name[64];
    // The result is the length without the terminator: "Korvan SDK" has 10 characters.
    EXPECT_EQ(AppGetAppName(app, name, sizeof name), 10);
    EXPECT_STREQ(name, "Korvan SDK");
    HWND window = AppGetWindow(app);
    ASSERT_NE(window, nullptr);
    // Asking twice must give the same handle, because the checks after the object's release
    // compare against this one.
    EXPECT_EQ(AppGetWindow(app), window);
    char title[64];
    GetWindowTextA(window, title, sizeof title);
    EXPECT_STREQ(title, "Korvan SDK");

    IHostApplication* host = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IHostApplication, reinterpret_cast<void**>(&host)), S_OK);
    EXPECT_EQ(host->_slot10(), E_NOTIMPL); // a slot no module uses yet
    IUnknown* identity = nullptr;
    // COM requires a query for IUnknown to give the same pointer whichever interface it starts
    // from, so going through host must lead back to object.
    host->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    EXPECT_EQ(identity, object);
    identity->Release();
    host->Release();
    IDispatch* none = nullptr;
    EXPECT_EQ(object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&none)), E_NOINTERFACE);

    // Without an automation module the record outlives its object until it is disposed of.
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(AppGetWindow(app), window);
    // AppDispose nulls the pointer it is given, so a copy is passed. app keeps the old value for
    // the lookup that follows.
    AppStruct* gone = app;
    AppDispose(&gone);
    EXPECT_EQ(gone, nullptr);
    // The stale pointer is used on purpose, as a key: a record that has been disposed of has no
    // window and the answer is null.
    EXPECT_EQ(AppGetWindow(app), nullptr);
    // Disposing of the current record does not leave the host without one. The record found now
    // has an empty name, so it does not carry over "Korvan SDK".
    AppStruct* fresh = AppGetCurrentApp();
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(AppGetAppName(fresh, name, sizeof name), 0);
}

// An event sink of a script: BeforeExit counted, the cancel it is told to give written back.
struct ExitSink : IDispatch {
    int exits = 0;
    bool cancel = false;
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override {
        *ppv = IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ? this : nullptr;
        return *ppv ? S_OK : E_NOINTERFACE;
    }
    // The count is constant because the sink is a local of the test. It therefore has to outlive
    // its connections, and the test disposes of the record before the sinks go out of scope.
    STDMETHODIMP_(ULONG) AddRef() override { return 1; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Looks at the first name only and compares it exactly, case included. BeforeExit gets id 1;
    // another name gets DISPID_UNKNOWN together with the matching error code.
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT, LCID, DISPID* ids) override {
        const bool known = std::u16string_view(names[0]) == u"BeforeExit";
        ids[0] = known ? 1 : DISPID_UNKNOWN;
        return known ? S_OK : DISP_E_UNKNOWNNAME;
    }
    // The dispatch id is ignored, so any call counts as an exit. That is enough because BeforeExit
    // is the one name GetIDsOfNames resolves.
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* params, VARIANT*, EXCEPINFO*, UINT*) override {
        ++exits;
        // Arguments come last first: the cancel flag, then the application.
        if (params->cArgs == 2 && params->rgvarg[0].vt == (VT_BOOL | VT_BYREF) && cancel)
            *params->rgvarg[0].pboolVal = VARIANT_TRUE;
        // A cancel travels back through the by-reference flag and not through the result, which is
        // S_OK either way.
        return S_OK;
    }
};

// The slots the automation module uses: the mode word in its application variable, the user-control
// and visibility flags, event connections with their masks and a quit a sink may cancel, the LISP and
// help calls recorded; a slot made to fail answers its failure.
TEST_F(AppObjectTest, SlotsOfTheAutomationModule) {
    IUnknown* object = nullptr;
    AppStruct* app = AppNewEx(nullptr, 0, "", 0, "Korvan SDK", 0, nullptr, &object);
    IHostApplication* host = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IHostApplication, reinterpret_cast<void**>(&host)), S_OK);

    EXPECT_EQ(host->SetModeWord(0x10002024), S_OK);
    int word = 0;
    // Reads the word straight from the variable table, so the setter is checked without relying on
    // its own getter.
    TableGetIntVar(AppGetTableEx(app, APP_TABLE_VARIABLES), APP_VAR_MODE_WORD, &word);
    EXPECT_EQ(word, 0x10002024);
    INT read = 0;
    EXPECT_EQ(host->GetModeWord(&read), S_OK);
    EXPECT_EQ(read, 0x10002024);
    // Slot 26 is GetModeWord here. The forced failure stands in for its answer until the call with
    // slot -1 lifts it, after which the same read succeeds again.
    HostFailAppSlot(26, E_ACCESSDENIED);
    EXPECT_EQ(host->GetModeWord(&read), E_ACCESSDENIED);
    HostFailAppSlot(-1, S_OK);
    EXPECT_EQ(host->GetModeWord(&read), S_OK);

    EXPECT_EQ(host->SetUserControl(1), S_OK);
    EXPECT_EQ(host->GetUserControl(&read), S_OK);
    EXPECT_EQ(read, 1);
    // -1 is the value of VARIANT_TRUE. It is read back as 1 below, so the flag comes out as plain
    // 0 or 1 and not as the number that was passed in.
    EXPECT_EQ(host->SetVisible(-1), S_OK);
    EXPECT_TRUE(IsWindowVisible(AppGetWindow(app)));
    EXPECT_EQ(host->GetVisible(&read), S_OK);
    EXPECT_EQ(read, 1);
    EXPECT_EQ(host->SetVisible(0), S_OK);
    EXPECT_FALSE(IsWindowVisible(AppGetWindow(app)));

    // BeforeExit reaches the sinks whose mask has it; one that cancels stops the quit.
    ExitSink all, masked;
    all.cancel = true;
    LONG first = 0, second = 0;
    EXPECT_EQ(host->ConnectEvents(&all, 0xFFFFFFFF, &first), S_OK);
    // Mask 2 lacks the BeforeExit bit, so this sink must stay at 0 exits, while the all-ones mask
    // of the other one includes it. It remains connected until the record is disposed of.
    EXPECT_EQ(host->ConnectEvents(&masked, 2, &second), S_OK);
    EXPECT_NE(first, second);
    EXPECT_EQ(host->ConnectEvents(nullptr, 1, &second), E_INVALIDARG);
    // A cancelled quit still returns S_OK. That it was stopped shows only in the recorded call,
    // whose first argument is 0, and in the sink's count.
    EXPECT_EQ(host->Quit(), S_OK);
    EXPECT_EQ(all.exits, 1);
    EXPECT_EQ(masked.exits, 0);
    EXPECT_EQ(host->DisconnectEvents(first), S_OK);
    // A connection number is good for one disconnect; using it again is an invalid argument.
    EXPECT_EQ(host->DisconnectEvents(first), E_INVALIDARG);
    // With the cancelling sink gone nothing objects, so this quit goes ahead and is recorded with
    // 1. The count of the disconnected sink has to stay at 1.
    EXPECT_EQ(host->Quit(), S_OK);
    EXPECT_EQ(all.exits, 1);
    EXPECT_EQ(host->PrepareLisp(1), S_OK);
    HostFailAppSlot(52, E_FAIL);
    EXPECT_EQ(host->ShowHelp(77), E_FAIL);
    // The log holds the two quits, PrepareLisp and ShowHelp, in call order. The mode word,
    // visibility and connection calls leave no entry, and ShowHelp is logged with its argument
    // although it was made to fail.
    const std::vector<HostSlotCall> calls = HostSlotCalls();
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].slot, 9);
    EXPECT_EQ(calls[0].args[0], 0); // cancelled
    EXPECT_EQ(calls[1].slot, 9);
    EXPECT_EQ(calls[1].args[0], 1); // went ahead
    EXPECT_EQ(calls[2].slot, 49);
    EXPECT_EQ(calls[3].slot, 52);
    EXPECT_EQ(calls[3].args[0], 77);
    host->Release();
    object->Release();
    AppDispose(&app);
}

TEST_F(AppObjectTest, WrapperHearsBeforeItsRecordGoes) {
    const struct {
        const char* how;
        // A plain function pointer is enough because the lambdas capture nothing. The first one
        // passes the address of its own parameter, so the loop's app is not nulled and can still
        // be looked up afterwards.
        void (*dispose)(AppStruct*);
    } cases[] = {
        {"AppDispose", [](AppStruct* a) { AppDispose(&a); }},
        {"HostResetApplication", [](AppStruct*) { HostResetApplication(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        AppStruct* app = AppNewEx(nullptr, 0, "", 0, "x", 0, nullptr, nullptr);
        // A new sink for each case, so that its list holds the notifications of that one disposal
        // alone.
        RecordingSink sink;
        AppSetWrapper(app, &sink);
        EXPECT_EQ(AppGetWrapper(app), &sink);
        c.dispose(app);
        // Exactly one entry, and it is null: the wrapper is told once that its object has gone.
        EXPECT_EQ(sink.objects, std::vector<void*>{nullptr});
        EXPECT_EQ(AppGetWrapper(app), nullptr); // a record that is gone has none
    }
}

TEST_F(AppObjectTest, ObjectAggregatesIntoAnOuter) {
    Outer outer;
    IUnknown* inner = nullptr;
    AppStruct* app = AppNewEx(nullptr, 0, "", 0, "x", 0, &outer, &inner);
    ASSERT_NE(app, nullptr);
    // Must come before the first query through the outer, which has nowhere to forward it while
    // inner is null.
    outer.inner = inner;
    IHostApplication* host = nullptr;
    ASSERT_EQ(outer.QueryInterface(IID_IHostApplication, reinterpret_cast<void**>(&host)), S_OK);
    // Its interfaces count on the outer and give the outer's identity.
    EXPECT_EQ(outer.refs, 2);
    IUnknown* identity = nullptr;
    // The query goes through to the outer, so refs runs 1, 2 with host, 3 with identity, and back
    // to 1 after the two releases.
    host->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity));
    EXPECT_EQ(identity, &outer);
    identity->Release();
    host->Release();
    EXPECT_EQ(outer.refs, 1);
    // The inner unknown keeps a count of its own. The references handed out above went to the
    // outer, so the single one from AppNewEx is left and this release brings it to 0.
    EXPECT_EQ(inner->Release(), 0u);
}

TEST_F(AppObjectTest, ProfilesFolderAndProgramFolder) {
    // Deliberately too short: it takes 7 characters and the terminator. The call still returns the
    // full length, from which a caller can size a second buffer.
    char buf[8];
    const std::string expected = home_ + "/Profiles";
    EXPECT_EQ(kvMakeCurrentProfilesPath(nullptr, buf, sizeof buf), int(expected.size()));
    EXPECT_EQ(std::string(buf), expected.substr(0, 7));
    // "/user" and the terminator need 6 bytes beyond the folder's length, so 8 leaves a little to
    // spare.
    std::vector<char> room(expected.size() + 8);
    EXPECT_EQ(kvMakeCurrentProfilesPath("user", room.data(), int(room.size())), int(expected.size() + 5));
    EXPECT_EQ(std::string(room.data()), expected + "/user");

    HostSetExecutableFolder("/opt/korvan/bin");
    char path[256];
    GetModuleFileNameA(nullptr, path, sizeof path);
    EXPECT_STREQ(path, "/opt/korvan/bin/gxhost");
    HostSetExecutableFolder("");
    GetModuleFileNameA(nullptr, path, sizeof path);
    EXPECT_STRNE(path, "/opt/korvan/bin/gxhost");
}

TEST_F(AppObjectTest, ClassesRootRemapNests) {
    gx::RegistrySetFile("");
    // Starts at a value the calls should not produce, so the 1 checked next must have been written
    // by the call.
    DWORD state = 9;
    DBAPIRemapHKCR(TRUE, &state);
    EXPECT_EQ(state, 1u);
    DBAPIRemapHKCR(TRUE, &state);
    EXPECT_EQ(state, 2u);
    HKEY key;
    // Made while the remap is in force, so the key lands under Software\Classes of the current
    // user. The lookups at the end prove it: missing from the classes root once the depth is 0,
    // present in the user's hive.
    ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "GxRemapProbe", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    DBAPIRemapHKCR(FALSE, &state);
    EXPECT_EQ(state, 1u);
    DBAPIRemapHKCR(FALSE, &state);
    EXPECT_EQ(state, 0u);
    EXPECT_EQ(RegOpenKeyA(HKEY_CLASSES_ROOT, "GxRemapProbe", &key), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyA(HKEY_CURRENT_USER, "Software\\Classes\\GxRemapProbe", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    // The probe lives in the current user's hive and would otherwise stay behind after the test.
    RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Classes\\GxRemapProbe");
}

// ---- settings documents -------------------------------------------------------------------------------

class SettingsTest : public HostTest {
protected:
    // The default "def" tells a key that is absent from one that is present but empty. Values
    // longer than 63 characters do not fit the buffer.
    std::string Get(const char* section, const char* key, const char* def = "def") {
        char buf[64];
        dbGetPrivateProfileString(section, key, def, buf, sizeof buf, Profile().c_str());
        return buf;
    }
    std::string Profile() const { return home_ + "/zemogx.ini"; }
    BOOL Load(const std::string& doc) { return dbLoadPrivateProfile(doc.data(), DWORD(doc.size()), Profile().c_str()); }
};

// Covers the forms the loader must accept: several values, no value, an element closed in either
// way, quotes of both kinds, and named, decimal and hexadecimal references.
const char kDocument[] = R"(<?xml version="1.0"?>
<!-- defaults -->
<Settings>
  <Table name="Drawing_Defaults">
    <Var name="$LUNAME" type="string"><UI control="text"/><Value>mm</Value></Var>
    <Var name="Widths" type="string"><UI control="text_array"/><Value>0.25</Value><Value>0.5</Value></Var>
    <Var name="Empty" type="bool"><UI control="switch"/></Var>
    <Var name="Entities" type="string"><UI control="text"></UI><Value>a &amp; b &lt;&#65;&#x42;&gt;</Value></Var>
  </Table>
  <Table name='Desktop'>
    <Var name="Width" type="string"><UI control="num"/><Value>1024</Value></Var>
  </Table>
</Settings>
)";

TEST_F(SettingsTest, DocumentGivesTheFileItsDefaults) {
    ASSERT_TRUE(Load(kDocument));
    EXPECT_EQ(Get("Drawing_Defaults", "$LUNAME"), "mm");
    // Section and key are found regardless of case, and the two Value elements come back joined by
    // a comma.
    EXPECT_EQ(Get("drawing_defaults", "widths"), "0.25,0.5");
    // A variable without a Value is still defined, so the answer is its empty text and not the
    // caller's default.
    EXPECT_EQ(Get("Drawing_Defaults", "Empty"), "");
    // &#65; is A in decimal and &#x42; is B in hexadecimal, which between &lt; and &gt; gives
    // <AB>.
    EXPECT_EQ(Get("Drawing_Defaults", "Entities"), "a & b <AB>");
    EXPECT_EQ(Get("Drawing_Defaults", "Missing"), "def");
    EXPECT_EQ(dbGetPrivateProfileInt("Desktop", "Width", 7, Profile().c_str()), 1024u);
    EXPECT_EQ(dbGetPrivateProfileInt("Desktop", "Height", 7, Profile().c_str()), 7u);
    // Other files have none; what the file holds wins.
    char buf[16];
    dbGetPrivateProfileString("Desktop", "Width", "none", buf, sizeof buf, IniPath().c_str());
    EXPECT_STREQ(buf, "none");
    ASSERT_TRUE(dbWritePrivateProfileString("Drawing_Defaults", "$LUNAME", "ft", Profile().c_str()));
    EXPECT_EQ(Get("Drawing_Defaults", "$LUNAME"), "ft");
    ASSERT_TRUE(dbWritePrivateProfileString("Desktop", "Width", "800", Profile().c_str()));
    EXPECT_EQ(dbGetPrivateProfileInt("Desktop", "Width", 7, Profile().c_str()), 800u);
    // A null file name means the default profile once one is set.
    dbSetDefaultPrivateProfile(Profile().c_str(), 0, nullptr);
    dbGetPrivateProfileString("Drawing_Defaults", "Widths", "", buf, sizeof buf, nullptr);
    EXPECT_STREQ(buf, "0.25,0.5");
    // Clearing the default profile takes the meaning away from a null file name, so the next read
    // falls back on the caller's "host".
    dbSetDefaultPrivateProfile(nullptr, 0, nullptr);
    dbGetPrivateProfileString("Drawing_Defaults", "Widths", "host", buf, sizeof buf, nullptr);
    EXPECT_STREQ(buf, "host");
    dbUnloadPrivateProfile(1);
    // Widths was never written to the file, so once the document is unloaded nothing defines it.
    EXPECT_EQ(Get("Drawing_Defaults", "Widths"), "def");
}

TEST_F(SettingsTest, DocumentsOutOfFormLoadNothing) {
    // Each entry breaks one rule: a missing or wrong root, a table without a name, an unknown
    // type, control or element, a UI element absent or doubled, a bad reference, a second root, an
    // unquoted attribute or a tag cut short.
    const char* const cases[] = {
        "",
        "<Settings>",
        "<Other/>",
        "<Settings><Table><Var name=\"a\" type=\"string\"><UI control=\"text\"/></Var></Table></Settings>",
        "<Settings><Table name=\"T\"><Var name=\"a\" type=\"int\"><UI control=\"text\"/></Var></Table></Settings>",
        "<Settings><Table name=\"T\"><Var name=\"a\" type=\"bool\"><UI control=\"slider\"/></Var></Table></Settings>",
        "<Settings><Table name=\"T\"><Var name=\"a\" type=\"bool\"></Var></Table></Settings>",
        "<Settings><Table name=\"T\"><Var name=\"a\" type=\"bool\"><UI control=\"text\"/><UI control=\"text\"/>"
        "</Var></Table></Settings>",
        "<Settings><Table name=\"T\"><Row/></Table></Settings>",
        "<Settings><Table name=\"T\"><Var name=\"a\" type=\"string\"><UI control=\"text\"/><Value>&bogus;</Value>"
        "</Var></Table></Settings>",
        "<Settings><Table name=\"T\"><Var name=\"a\" type=\"string\"><UI control=\"text\"/><Value>&#0;</Value>"
        "</Var></Table></Settings>",
        "<Settings><Table name=\"T\"></Table></Settings><Settings/>",
        "<Settings><Table name=\"T\" name2=x/></Settings>",
        "<Settings><Table name=\"T\"/></Settings",
    };
    for (const char* doc : cases) {
        SCOPED_TRACE(doc);
        EXPECT_FALSE(Load(doc));
        // Refusal is all or nothing: a variable read before the error must not remain as a
        // default.
        EXPECT_EQ(Get("T", "a"), "def");
    }
    EXPECT_FALSE(dbLoadPrivateProfile(nullptr, 0, Profile().c_str()));
    // The document itself is good and its length leaves out the terminator, so the missing file
    // name is what gets it refused.
    EXPECT_FALSE(dbLoadPrivateProfile(kDocument, DWORD(sizeof kDocument - 1), nullptr));
    // The counterpart to the refusals: a root without tables is in form, although it defines
    // nothing.
    EXPECT_TRUE(Load("<Settings/>"));
}

} // namespace
