// The host's add-in tools: created by program id, called by name (the add-in's own dispatch ids),
// GetToolInfo's arrays read into a tool family, and ThisTool taken from the Application's Tools.Item.
#include "coredb_fixture.h"
#include "hostcom.h"

#include <coredb.h>
#include <gxole.h>
#include <gxwin.h>
#include <hostaddin.h>
#include <hostapp.h>
#include <hosttoolevents.h>
#include <hostcommands.h>
#include <hosttools.h>
#include <objbase.h>
#include <oleauto.h>

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

// An IDispatch that answers names with ids of its own (from `firstId` on, in the order given) and runs
// a handler for each call (arguments in source order).
struct NamedObject : IDispatch {
    // A name's position decides its id, so reordering this list renumbers the members.
    std::vector<std::string> names;
    DISPID firstId = 1;
    // Must be set before Invoke is reached with a valid id, since it is called without a check for
    // an empty function.
    std::function<HRESULT(const std::string&, std::vector<VARIANT*>&, VARIANT*)> handler;
    // Starts at 1 for the test's own hold; reaching 0 frees nothing.
    ULONG refs = 1;

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch)) {
            *out = this;
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ++refs; }
    STDMETHODIMP_(ULONG) Release() override { return --refs; } // on the test's stack
    STDMETHODIMP GetTypeInfoCount(UINT* n) override {
        *n = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    // Only the first name is looked up, by exact case. With firstId 11 and "Run" at position 3 the
    // id is 14. When argument names are asked for as well (count above 1), the member's id is
    // filled in but the call still answers DISP_E_UNKNOWNNAME.
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* n, UINT count, LCID, DISPID* ids) override {
        const std::string name = gx::WideToAnsi(n[0]);
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) {
                ids[0] = firstId + DISPID(i);
                return count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
            }
        ids[0] = DISPID_UNKNOWN;
        return DISP_E_UNKNOWNNAME;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT* result, EXCEPINFO*, UINT*) override {
        // Ids outside the range firstId to firstId + names.size() - 1 are turned away here, so the
        // index into names below stays in bounds.
        if (id < firstId || id >= firstId + DISPID(names.size())) return DISP_E_MEMBERNOTFOUND;
        std::vector<VARIANT*> args;
        // DISPPARAMS holds arguments last to first. Walking down from cArgs restores source order:
        // for three arguments it takes rgvarg[2], rgvarg[1], rgvarg[0]. A null p gives an empty
        // list.
        for (UINT i = p ? p->cArgs : 0; i > 0; --i) args.push_back(&p->rgvarg[i - 1]);
        // Gives handlers a VARIANT to write to even when the caller wants no result; clearing it
        // afterwards releases whatever a handler left there.
        VARIANT ignored;
        VariantInit(&ignored);
        const HRESULT hr = handler(names[size_t(id - firstId)], args, result ? result : &ignored);
        VariantClear(&ignored);
        return hr;
    }
};

// A class object that hands out one existing object instead of making new ones. The fixture owns
// it, so its reference counts are constants and QueryInterface has no count to raise.
struct Factory : IClassFactory {
    IDispatch* object = nullptr;
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override {
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    // Each call returns the same object; its QueryInterface adds the reference that the caller
    // must release.
    STDMETHODIMP CreateInstance(IUnknown*, REFIID iid, void** out) override { return object->QueryInterface(iid, out); }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

// The class-id test spells this value out as text, so the two must change together.
DEFINE_GUID(CLSID_TestAddIn, 0x5EED0200, 0x0001, 0x0002, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x81);

void Put(SAFEARRAY* a, LONG i, const char* text) {
    BSTR b = gx::BstrFromAnsi(text);
    // SafeArrayPutElement stores a copy of the BSTR, so the local one is freed right after.
    SafeArrayPutElement(a, &i, b);
    SysFreeString(b);
}

// Replaces the array a GetToolInfo argument refers to (by reference or direct).
void Replace(VARIANT* arg, SAFEARRAY* array, VARTYPE element) {
    VARIANT* target = arg->vt == (VT_BYREF | VT_VARIANT) ? arg->pvarVal : arg;
    // Frees what the VARIANT held, then makes it the owner of the new array; callers must not
    // destroy the array themselves.
    VariantClear(target);
    target->vt = VARTYPE(VT_ARRAY | element);
    target->parray = array;
}

// Registers a scripted add-in under a program id and a class id, and scripts the chain
// Application, Tools, Item that leads to a tool. The handlers record each call in calls_, so a
// test can compare what the host called, in what order and with which tool.
class AddInHost : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        // Has to come before the key is created, so that the registration lands in a file under
        // the test's home folder.
        gx::RegistrySetFile(home_ + "/registry.reg");
        HKEY key = nullptr;
        OLECHAR text[40];
        StringFromGUID2(CLSID_TestAddIn, text, 40);
        const std::string clsid = gx::WideToAnsi(text);
        ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "GxTest.AddIn.1\\CLSID", &key), ERROR_SUCCESS);
        // The length of a REG_SZ value includes its terminating null, hence the + 1.
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid.c_str()), DWORD(clsid.size() + 1));
        RegCloseKey(key);
        factory_.object = &addIn_;
        ASSERT_EQ(CoRegisterClassObject(CLSID_TestAddIn, &factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_),
                  S_OK);

        // The add-in: ids 11 on, as an add-in with a dispinterface of its own declares them.
        addIn_.names = {"ClassID", "GetToolInfo", "GetPicture", "Run", "UpdateToolStatus", "Initialize", "Terminate"};
        // Ids run from 11 to 17 here, so a host that assumed ids instead of asking GetIDsOfNames
        // would miss the members.
        addIn_.firstId = 11;
        addIn_.handler = [this](const std::string& name, std::vector<VARIANT*>& args, VARIANT* result) -> HRESULT {
            std::string call = name;
            // A call whose first argument is an object is recorded with that tool's ID, as in "Run
            // tool 5" for ID 5. Reading the ID calls back into tool_ while the add-in's own call
            // is still running.
            if (!args.empty() && args[0]->vt == VT_DISPATCH) call += " tool " + ToolText(args[0]->pdispVal);
            calls_.push_back(call);
            if (name == "GetToolInfo") {
                if (args.size() != 6) return DISP_E_BADPARAMCOUNT;
                // Each of the six arguments must be a VARIANT by reference, because the answer
                // replaces their contents with arrays; any other form fails the call.
                for (VARIANT* a : args)
                    if (a->vt != (VT_BYREF | VT_VARIANT)) return DISP_E_TYPEMISMATCH;
                SAFEARRAY* names = SafeArrayCreateVector(VT_BSTR, 0, 2);
                Put(names, 0, "Tools|Probes|Alpha#CMD_ALPHA");
                // This path has no "#" part, which covers a command that names no command of its
                // own.
                Put(names, 1, "Tools|Probes|Beta");
                Replace(args[0], names, VT_BSTR);
                SAFEARRAY* captions = SafeArrayCreateVector(VT_BSTR, 0, 2);
                Put(captions, 0, "Alpha probe");
                Put(captions, 1, "Beta probe");
                Replace(args[1], captions, VT_BSTR);
                // Indexed (tool, column): column 0 becomes the prompt and column 1 the help, so
                // tool 0 gives "first" and "7". The other GetToolInfo test uses the opposite
                // order.
                SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
                SAFEARRAY* prompts = SafeArrayCreate(VT_BSTR, 2, bounds);
                const char* texts[2][2] = {{"first", "7"}, {"second", "0"}};
                for (LONG i = 0; i < 2; ++i)
                    for (LONG j = 0; j < 2; ++j) {
                        LONG index[2] = {i, j};
                        BSTR b = gx::BstrFromAnsi(texts[i][j]);
                        SafeArrayPutElement(prompts, index, b);
                        SysFreeString(b);
                    }
                Replace(args[2], prompts, VT_BSTR);
                SAFEARRAY* tips = SafeArrayCreateVector(VT_BSTR, 0, 2);
                Put(tips, 0, "Alpha");
                Put(tips, 1, "Beta");
                Replace(args[3], tips, VT_BSTR);
                // The last two arguments get the same flags, true for the first tool and false for
                // the second. The test reads enabled on the first and wantsUpdates on the second.
                for (int k = 4; k < 6; ++k) {
                    SAFEARRAY* flags = SafeArrayCreateVector(VT_BOOL, 0, 2);
                    VARIANT_BOOL values[2] = {VARIANT_TRUE, VARIANT_FALSE};
                    for (LONG i = 0; i < 2; ++i) SafeArrayPutElement(flags, &i, &values[i]);
                    Replace(args[size_t(k)], flags, VT_BOOL);
                }
                // The number of tools is the return value, and it shows up in the host's log as
                // "GetToolInfo -> 2".
                result->vt = VT_I4;
                result->lVal = 2;
                return S_OK;
            }
            if (name == "UpdateToolStatus") {
                *args[1]->pboolVal = VARIANT_TRUE;
                *args[2]->pboolVal = VARIANT_FALSE;
            }
            // Leaves the result empty, which the host logs as "Terminate -> done" rather than as
            // true or false.
            if (name == "Terminate") return S_OK;
            result->vt = VT_BOOL;
            result->boolVal = VARIANT_TRUE;
            return S_OK;
        };

        // The Application: Tools.Item(command id) gives a tool whose ID is that id.
        application_.names = {"Tools"};
        tools_.names = {"Item"};
        tool_.names = {"ID", "Index"};
        application_.handler = [this](const std::string&, std::vector<VARIANT*>&, VARIANT* result) {
            result->vt = VT_DISPATCH;
            result->pdispVal = &tools_;
            // The returned pointer carries a reference for the caller, so one is added before it
            // is handed out.
            tools_.AddRef();
            return S_OK;
        };
        tools_.handler = [this](const std::string&, std::vector<VARIANT*>& args, VARIANT* result) {
            // The host has to pass the command id as an unsigned 32-bit value; any other type
            // fails the lookup.
            if (args.size() != 1 || args[0]->vt != VT_UI4) return DISP_E_TYPEMISMATCH;
            // There is a single tool_ object, and it reports the id asked for last. A tool kept
            // from an earlier Item call would therefore show the newer id.
            toolId_ = LONG(args[0]->ulVal);
            result->vt = VT_DISPATCH;
            result->pdispVal = &tool_;
            tool_.AddRef();
            return S_OK;
        };
        tool_.handler = [this](const std::string& name, std::vector<VARIANT*>&, VARIANT* result) {
            result->vt = VT_I4;
            // "Index" answers 0 whatever the tool; only "ID" follows the last lookup.
            result->lVal = name == "ID" ? toolId_ : 0;
            return S_OK;
        };
    }
    void TearDown() override {
        // The registration points at factory_, a member of this fixture, so it is withdrawn before
        // the fixture goes away.
        CoRevokeClassObject(cookie_);
        gx::RegistrySetFile("");
        HostTest::TearDown();
    }
    // Reads the tool's ID late bound, name first and then value, as any automation client would.
    // "null" and "?" keep a missing tool and a failing one apart in the recorded calls.
    std::string ToolText(IDispatch* tool) {
        if (!tool) return "null";
        VARIANT id;
        VariantInit(&id);
        DISPID member = 0;
        OLECHAR name[] = u"ID";
        LPOLESTR names[] = {name};
        DISPPARAMS none{};
        if (FAILED(tool->GetIDsOfNames(IID_NULL, names, 1, 0, &member)) ||
            FAILED(tool->Invoke(member, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &id, nullptr, nullptr)))
            return "?";
        return std::to_string(id.lVal);
    }

    NamedObject addIn_, application_, tools_, tool_;
    Factory factory_;
    DWORD cookie_ = 0;
    LONG toolId_ = 0;
    std::vector<std::string> calls_;
};

TEST_F(AddInHost, CommandsBecomeAToolFamilyAndCallsCarryTheirTool) {
    // Empties the log so that the comparison at the end sees only this test's entries.
    HostTakeAddInLog();
    std::string message;
    HostAddIn* addIn = HostAddInLoad("GxTest.AddIn.1", &application_, &message);
    ASSERT_NE(addIn, nullptr) << message;
    const std::vector<HostAddInCommand>& commands = HostAddInCommands(addIn);
    ASSERT_EQ(commands.size(), 2u);
    // The host picks the number, so the checks below are relative to it: a tool's command id is
    // base plus its index.
    const LONG base = commands[0].commandId;
    EXPECT_NE(base, 0);
    EXPECT_EQ(commands[1].commandId, base + 1);
    EXPECT_EQ(commands[0].path, "Tools|Probes|Alpha#CMD_ALPHA");
    EXPECT_EQ(commands[0].caption, "Alpha probe");
    EXPECT_EQ(commands[0].prompt, "first");
    EXPECT_EQ(commands[0].help, "7");
    EXPECT_EQ(commands[1].tooltip, "Beta");
    EXPECT_TRUE(commands[0].enabled);
    EXPECT_FALSE(commands[1].wantsUpdates);

    // The family: the command name after "#", the menu path before it, the caption as description.
    HostCommandInfo info;
    ASSERT_TRUE(HostFindCommand(app_, base, &info));
    EXPECT_EQ(info.commandName, "CMD_ALPHA");
    EXPECT_EQ(info.menuPath, "Tools|Probes|Alpha");
    EXPECT_EQ(info.tool, 0);
    ASSERT_TRUE(HostFindCommand(app_, base + 1, &info));
    EXPECT_EQ(info.tool, 1);
    EXPECT_EQ(info.menuPath, "Tools|Probes|Beta");

    // Starts as the opposite of the add-in's answer, so the check shows that the answer was read
    // back.
    bool answer = false;
    EXPECT_EQ(HostAddInRun(addIn, base + 1, &answer), S_OK);
    EXPECT_TRUE(answer);
    EXPECT_EQ(HostAddInRun(addIn, base + 1, &answer), S_OK); // initialized once
    // Both start opposite to what the handler writes, so a host that dropped either value would
    // fail here.
    bool enabled = false, checked = true;
    EXPECT_EQ(HostAddInUpdate(addIn, base, &enabled, &checked), S_OK);
    EXPECT_TRUE(enabled);
    EXPECT_FALSE(checked);
    // The family covers base and base + 1. An id outside it is refused before the add-in is
    // reached, since neither list below has an entry for it.
    EXPECT_EQ(HostAddInRun(addIn, base + 7, &answer), E_INVALIDARG);
    HostAddInUnload(&addIn);
    EXPECT_EQ(addIn, nullptr);
    // Initialize waits for the first run and carries that command's tool, here base + 1. The later
    // update of base does not initialize again, so this happens once for the add-in, not for each
    // tool. Terminate carries the first tool.
    const std::string b = std::to_string(base), b1 = std::to_string(base + 1);
    EXPECT_EQ(calls_, (std::vector<std::string>{"GetToolInfo", "Initialize tool " + b1, "Run tool " + b1,
                                                "Run tool " + b1, "UpdateToolStatus tool " + b,
                                                "Terminate tool " + b}));
    EXPECT_EQ(HostTakeAddInLog(),
              (std::vector<std::string>{"GetToolInfo -> 2", "Initialize " + b1 + " -> true", "Run " + b1 + " -> true",
                                        "Run " + b1 + " -> true", "UpdateToolStatus " + b + " -> true",
                                        "Terminate -> done"}));
    EXPECT_FALSE(HostFindCommand(app_, base, &info)) << "the family went with the add-in";
}

TEST_F(AddInHost, UnregisteredOrFailingAddInsAreNotLoaded) {
    std::string message;
    EXPECT_EQ(HostAddInLoad("GxTest.Absent.1", &application_, &message), nullptr);
    EXPECT_EQ(message, "GxTest.Absent.1 is not registered");
    // Lookups go through this list, so dropping the name makes GetIDsOfNames answer
    // DISP_E_UNKNOWNNAME, the 0x80020006 in the message.
    addIn_.names = {"Run"}; // no GetToolInfo
    EXPECT_EQ(HostAddInLoad("GxTest.AddIn.1", &application_, &message), nullptr);
    EXPECT_EQ(message, "GxTest.AddIn.1: GetToolInfo failed (0x80020006)");
}

// An add-in named by its class id; the members it lacks (here Initialize and Terminate) pass as absent;
// GetToolInfo's VARIANT arrays, the captions and prompts (column, tool) over four tools, are read.
TEST_F(AddInHost, ByClassIdWithVariantArraysAndAbsentMembers) {
    // The ids follow the shorter list: GetToolInfo is 11 and Run is now 12.
    addIn_.names = {"GetToolInfo", "Run"};
    addIn_.handler = [this](const std::string& name, std::vector<VARIANT*>& args, VARIANT* result) -> HRESULT {
        calls_.push_back(name);
        if (name == "Run") {
            result->vt = VT_BOOL;
            result->boolVal = VARIANT_FALSE;
            return S_OK;
        }
        // The VARIANT returned owns its string, so whoever takes it must clear it once an array
        // has its own copy.
        auto text = [](const char* t) {
            VARIANT v;
            VariantInit(&v);
            v.vt = VT_BSTR;
            v.bstrVal = gx::BstrFromAnsi(t);
            return v;
        };
        // Three columns by four tools, more than gets filled: two columns and two tools. The
        // unfilled elements stay empty, and the returned count of 2 is what limits the commands.
        SAFEARRAYBOUND bounds[2] = {{3, 0}, {4, 0}};
        for (int k = 0; k < 6; ++k) {
            // k is the argument's position: 0 paths, 1 captions, 2 prompts, 3 tips, 4 and 5 flags.
            // Only captions and prompts have a column for each tool.
            const bool twoD = k == 1 || k == 2;
            SAFEARRAY* a = twoD ? SafeArrayCreate(VT_VARIANT, 2, bounds) : SafeArrayCreateVector(VT_VARIANT, 0, 4);
            for (LONG i = 0; i < 2; ++i) {
                const std::string n = std::to_string(i);
                VARIANT v = k == 0 ? text(("Tools|Shape " + n).c_str()) : k == 3 ? text(("tip " + n).c_str()) : text("");
                if (k >= 4) {
                    // Frees the empty string made above before the VARIANT turns into a boolean.
                    VariantClear(&v);
                    v.vt = VT_BOOL;
                    v.boolVal = VARIANT_TRUE;
                }
                if (twoD) {
                    VariantClear(&v);
                    for (LONG column = 0; column < 2; ++column) {
                        LONG index[2] = {column, i};
                        // The digits are column, then tool: "caption 01" is column 0 of tool 1 and
                        // is read as the caption, while "caption 11" is column 1 of tool 1 and is
                        // read as the category. Swapped indexes would show at once.
                        VARIANT c = text(((k == 1 ? "caption " : "prompt ") + std::to_string(column) + n).c_str());
                        SafeArrayPutElement(a, index, &c);
                        VariantClear(&c);
                    }
                } else {
                    // The array keeps its own copy of the VARIANT, so v is cleared after the call.
                    SafeArrayPutElement(a, &i, &v);
                    VariantClear(&v);
                }
            }
            Replace(args[size_t(k)], a, VT_VARIANT);
        }
        result->vt = VT_I4;
        result->lVal = 2;
        return S_OK;
    };
    HostTakeAddInLog();
    std::string message;
    // Text in braces is reported as a bad class id, not as a program id that is not registered.
    EXPECT_EQ(HostAddInLoad("{not a class}", &application_, &message), nullptr);
    EXPECT_EQ(message, "{not a class} is not a class id");
    // The text form of CLSID_TestAddIn, which reaches the same class object without the program
    // id.
    HostAddIn* addIn = HostAddInLoad("{5EED0200-0001-0002-1020-304050607081}", &application_, &message);
    ASSERT_NE(addIn, nullptr) << message;
    const std::vector<HostAddInCommand>& commands = HostAddInCommands(addIn);
    ASSERT_EQ(commands.size(), 2u);
    EXPECT_EQ(commands[1].path, "Tools|Shape 1");
    EXPECT_EQ(commands[1].caption, "caption 01");
    EXPECT_EQ(commands[1].category, "caption 11");
    EXPECT_EQ(commands[1].prompt, "prompt 01");
    EXPECT_EQ(commands[1].help, "prompt 11");
    EXPECT_EQ(commands[1].tooltip, "tip 1");
    EXPECT_TRUE(commands[1].enabled);
    // Starts true because this add-in's Run answers false.
    bool answer = true;
    EXPECT_EQ(HostAddInRun(addIn, commands[0].commandId, &answer), S_OK);
    EXPECT_FALSE(answer);
    HostAddInUnload(&addIn);
    const std::vector<std::string> log = HostTakeAddInLog();
    // One entry each for GetToolInfo, Initialize, Run and Terminate: an absent member is logged
    // too, and does not stop the run.
    ASSERT_EQ(log.size(), 4u);
    // The middle holds a command id chosen by the host, so only the fixed ends are compared: 11
    // characters of "Initialize " and 9 of "-> absent".
    EXPECT_EQ(log[1].substr(0, 11), "Initialize ");
    EXPECT_EQ(log[1].substr(log[1].size() - 9), "-> absent");
    EXPECT_EQ(log[3], "Terminate -> absent");
}

// A sink that records the events it is called with, by name, and answers Cancel's CanCancel and
// MouseDown's Cancel.
struct RunnerSink : NamedObject {
    std::vector<std::string> seen;
    RunnerSink() {
        // Ids start at 1, the default firstId, in this order: MouseDown is 1 and BeforeExit is 5.
        names = {"MouseDown", "MouseUp", "Cancel", "RunTool", "BeforeExit"};
        handler = [this](const std::string& name, std::vector<VARIANT*>& args, VARIANT*) -> HRESULT {
            std::string line = name;
            for (VARIANT* a : args)
                line += (a->vt & VT_BYREF) ? " ref" : " value";
            seen.push_back(line);
            // Copies the first flag into the second, so the answer depends on what the host passed
            // in. The type test keeps the write from going through anything but a boolean
            // reference.
            if (name == "Cancel" && args.size() == 2 && args[1]->vt == (VT_BYREF | VT_BOOL))
                *args[1]->pboolVal = *args[0]->pboolVal;
            return S_OK;
        };
    }
};

// The runner's input goes to the connected sinks whose masks select the event, every argument by
// reference; a sink's answer is read back.
TEST_F(AddInHost, RunnerInputGoesToConnectedSinksByMask) {
    IUnknown* object = nullptr;
    AppStruct* app = AppNewEx(nullptr, 0, "", 0, "gxhost", 0, nullptr, &object);
    ASSERT_NE(app, nullptr);
    IHostApplication* host = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IHostApplication, reinterpret_cast<void**>(&host)), S_OK);
    RunnerSink all, cancelOnly;
    LONG first = 0, second = 0;
    EXPECT_EQ(HostAppEventSinkCount(app), 0);
    ASSERT_EQ(host->ConnectEvents(&all, 0xFFFFFFFF, &first), S_OK);
    // A single mask bit, which selects Cancel: this sink sees that event and neither RunTool nor
    // BeforeExit.
    ASSERT_EQ(host->ConnectEvents(&cancelOnly, 1u << 28, &second), S_OK);
    EXPECT_EQ(HostAppEventSinkCount(app), 2);
    int sinks = 0;
    EXPECT_TRUE(HostAddInCancel(app, &sinks));
    EXPECT_EQ(sinks, 2);
    EXPECT_EQ(HostAddInRunTool(app, nullptr), 1);
    // The sink that gets this event writes no answer, so the result stays false although one sink
    // was called.
    EXPECT_FALSE(HostAddInBeforeExit(app, nullptr, &sinks));
    EXPECT_EQ(sinks, 1);
    EXPECT_EQ(all.seen, (std::vector<std::string>{"Cancel ref ref", "RunTool ref", "BeforeExit ref ref"}));
    EXPECT_EQ(cancelOnly.seen, (std::vector<std::string>{"Cancel ref ref"}));
    // The sinks live on this function's stack, so they are disconnected before it returns.
    host->DisconnectEvents(first);
    host->DisconnectEvents(second);
    EXPECT_EQ(HostAppEventSinkCount(app), 0);
    host->Release();
    object->Release();
}

// The prompt and local-menu service answers the application object's QueryInterface; what the tools
// set is kept and logged.
TEST_F(AddInHost, PromptAndLocalMenuService) {
    IUnknown* object = nullptr;
    AppStruct* app = AppNewEx(nullptr, 0, "", 0, "gxhost", 0, nullptr, &object);
    ASSERT_NE(app, nullptr);
    IHostToolEvents* service = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IHostToolEvents, reinterpret_cast<void**>(&service)), S_OK);
    // Drops the state and log of earlier calls, since the whole log is compared at the end.
    HostClearToolEvents();
    BSTR text = gx::BstrFromAnsi("Pick a point");
    EXPECT_EQ(service->SetPrompt(nullptr, text, 0), S_OK);
    SysFreeString(text);
    EXPECT_EQ(HostToolPrompt(), "Pick a point");

    VARIANT captions, texts, enabled, checked;
    // VariantInit must run before the fields are set; the VariantClear calls at the end depend on
    // a valid type in each.
    for (VARIANT* v : {&captions, &texts, &enabled, &checked})
        VariantInit(v);
    captions.vt = texts.vt = VT_ARRAY | VT_BSTR;
    captions.parray = SafeArrayCreateVector(VT_BSTR, 0, 2);
    SAFEARRAYBOUND bounds[2] = {{2, 0}, {2, 0}};
    texts.parray = SafeArrayCreate(VT_BSTR, 2, bounds);
    enabled.vt = checked.vt = VT_ARRAY | VT_BOOL;
    enabled.parray = SafeArrayCreateVector(VT_BOOL, 0, 2);
    checked.parray = SafeArrayCreateVector(VT_BOOL, 0, 2);
    const char* items[2][3] = {{"Finish", "Finish the run", "501"}, {"Undo", "Undo the last", "502"}};
    for (LONG i = 0; i < 2; ++i) {
        Put(captions.parray, i, items[i][0]);
        for (LONG c = 0; c < 2; ++c) {
            LONG index[2] = {i, c};
            // Column 0 holds the text and column 1 the help number, taken from items[i][1] and
            // items[i][2].
            BSTR b = gx::BstrFromAnsi(items[i][1 + c]);
            SafeArrayPutElement(texts.parray, index, b);
            SysFreeString(b);
        }
        // The two entries have opposite flags, so mixing up the arrays or the rows would show.
        // Entry 1 is disabled and checked, which gives the "(disabled) (checked)" in the log.
        VARIANT_BOOL on = i == 0 ? VARIANT_TRUE : VARIANT_FALSE, mark = i == 1 ? VARIANT_TRUE : VARIANT_FALSE;
        SafeArrayPutElement(enabled.parray, &i, &on);
        SafeArrayPutElement(checked.parray, &i, &mark);
    }
    EXPECT_EQ(service->SetLocalMenu(nullptr, 2, &captions, &texts, &enabled, &checked, -1), S_OK);
    HostLocalMenu menu = HostToolLocalMenu();
    EXPECT_TRUE(menu.shown);
    EXPECT_EQ(menu.flag, -1);
    ASSERT_EQ(menu.entries.size(), 2u);
    EXPECT_EQ(menu.entries[1].caption, "Undo");
    EXPECT_EQ(menu.entries[1].text, "Undo the last");
    EXPECT_EQ(menu.entries[1].help, "502");
    EXPECT_FALSE(menu.entries[1].enabled);
    EXPECT_TRUE(menu.entries[1].checked);
    VARIANT omitted;
    VariantInit(&omitted);
    // This is how automation passes an optional argument that was left out; with a count of 0 it
    // takes the menu away.
    omitted.vt = VT_ERROR;
    omitted.scode = DISP_E_PARAMNOTFOUND;
    EXPECT_EQ(service->SetLocalMenu(nullptr, 0, &omitted, &omitted, &omitted, &omitted, 0), S_OK);
    EXPECT_FALSE(HostToolLocalMenu().shown);
    // A null string clears the prompt, and is logged as "prompt cleared" rather than as an empty
    // prompt.
    EXPECT_EQ(service->SetPrompt(nullptr, nullptr, 0), S_OK);
    EXPECT_EQ(HostTakeToolEventsLog(),
              (std::vector<std::string>{"prompt: Pick a point", "local menu: Finish [501] Undo [502] (disabled) (checked)",
                                        "local menu removed", "prompt cleared"}));
    // The arrays still belong to the test after SetLocalMenu, so they are destroyed here.
    for (VARIANT* v : {&captions, &texts, &enabled, &checked})
        VariantClear(v);
    service->Release();
    object->Release();
}

} // namespace
