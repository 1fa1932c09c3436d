// The host's add-in tools: created by program id, called by name (the add-in's own dispatch ids),
// GetToolInfo's arrays read into a tool family, and ThisTool taken from the Application's Tools.Item.
#include "coredb_fixture.h"

#include <coredb.h>
#include <gxole.h>
#include <gxwin.h>
#include <hostaddin.h>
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
    std::vector<std::string> names;
    DISPID firstId = 1;
    std::function<HRESULT(const std::string&, std::vector<VARIANT*>&, VARIANT*)> handler;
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
        if (id < firstId || id >= firstId + DISPID(names.size())) return DISP_E_MEMBERNOTFOUND;
        std::vector<VARIANT*> args;
        for (UINT i = p ? p->cArgs : 0; i > 0; --i) args.push_back(&p->rgvarg[i - 1]);
        VARIANT ignored;
        VariantInit(&ignored);
        const HRESULT hr = handler(names[size_t(id - firstId)], args, result ? result : &ignored);
        VariantClear(&ignored);
        return hr;
    }
};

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
    STDMETHODIMP CreateInstance(IUnknown*, REFIID iid, void** out) override { return object->QueryInterface(iid, out); }
    STDMETHODIMP LockServer(BOOL) override { return S_OK; }
};

DEFINE_GUID(CLSID_TestAddIn, 0x5EED0200, 0x0001, 0x0002, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x81);

void Put(SAFEARRAY* a, LONG i, const char* text) {
    BSTR b = gx::BstrFromAnsi(text);
    SafeArrayPutElement(a, &i, b);
    SysFreeString(b);
}

// Replaces the array a GetToolInfo argument refers to (by reference or direct).
void Replace(VARIANT* arg, SAFEARRAY* array, VARTYPE element) {
    VARIANT* target = arg->vt == (VT_BYREF | VT_VARIANT) ? arg->pvarVal : arg;
    VariantClear(target);
    target->vt = VARTYPE(VT_ARRAY | element);
    target->parray = array;
}

class AddInHost : public HostTest {
protected:
    void SetUp() override {
        HostTest::SetUp();
        gx::RegistrySetFile(home_ + "/registry.reg");
        HKEY key = nullptr;
        OLECHAR text[40];
        StringFromGUID2(CLSID_TestAddIn, text, 40);
        const std::string clsid = gx::WideToAnsi(text);
        ASSERT_EQ(RegCreateKeyA(HKEY_CLASSES_ROOT, "GxTest.AddIn.1\\CLSID", &key), ERROR_SUCCESS);
        RegSetValueExA(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(clsid.c_str()), DWORD(clsid.size() + 1));
        RegCloseKey(key);
        factory_.object = &addIn_;
        ASSERT_EQ(CoRegisterClassObject(CLSID_TestAddIn, &factory_, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie_),
                  S_OK);

        // The add-in: ids 11 on, as an add-in with a dispinterface of its own declares them.
        addIn_.names = {"ClassID", "GetToolInfo", "GetPicture", "Run", "UpdateToolStatus", "Initialize", "Terminate"};
        addIn_.firstId = 11;
        addIn_.handler = [this](const std::string& name, std::vector<VARIANT*>& args, VARIANT* result) -> HRESULT {
            std::string call = name;
            if (!args.empty() && args[0]->vt == VT_DISPATCH) call += " tool " + ToolText(args[0]->pdispVal);
            calls_.push_back(call);
            if (name == "GetToolInfo") {
                if (args.size() != 6) return DISP_E_BADPARAMCOUNT;
                for (VARIANT* a : args)
                    if (a->vt != (VT_BYREF | VT_VARIANT)) return DISP_E_TYPEMISMATCH;
                SAFEARRAY* names = SafeArrayCreateVector(VT_BSTR, 0, 2);
                Put(names, 0, "Tools|Probes|Alpha#CMD_ALPHA");
                Put(names, 1, "Tools|Probes|Beta");
                Replace(args[0], names, VT_BSTR);
                SAFEARRAY* captions = SafeArrayCreateVector(VT_BSTR, 0, 2);
                Put(captions, 0, "Alpha probe");
                Put(captions, 1, "Beta probe");
                Replace(args[1], captions, VT_BSTR);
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
                for (int k = 4; k < 6; ++k) {
                    SAFEARRAY* flags = SafeArrayCreateVector(VT_BOOL, 0, 2);
                    VARIANT_BOOL values[2] = {VARIANT_TRUE, VARIANT_FALSE};
                    for (LONG i = 0; i < 2; ++i) SafeArrayPutElement(flags, &i, &values[i]);
                    Replace(args[size_t(k)], flags, VT_BOOL);
                }
                result->vt = VT_I4;
                result->lVal = 2;
                return S_OK;
            }
            if (name == "UpdateToolStatus") {
                *args[1]->pboolVal = VARIANT_TRUE;
                *args[2]->pboolVal = VARIANT_FALSE;
            }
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
            tools_.AddRef();
            return S_OK;
        };
        tools_.handler = [this](const std::string&, std::vector<VARIANT*>& args, VARIANT* result) {
            if (args.size() != 1 || args[0]->vt != VT_UI4) return DISP_E_TYPEMISMATCH;
            toolId_ = LONG(args[0]->ulVal);
            result->vt = VT_DISPATCH;
            result->pdispVal = &tool_;
            tool_.AddRef();
            return S_OK;
        };
        tool_.handler = [this](const std::string& name, std::vector<VARIANT*>&, VARIANT* result) {
            result->vt = VT_I4;
            result->lVal = name == "ID" ? toolId_ : 0;
            return S_OK;
        };
    }
    void TearDown() override {
        CoRevokeClassObject(cookie_);
        gx::RegistrySetFile("");
        HostTest::TearDown();
    }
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
    HostTakeAddInLog();
    std::string message;
    HostAddIn* addIn = HostAddInLoad("GxTest.AddIn.1", &application_, &message);
    ASSERT_NE(addIn, nullptr) << message;
    const std::vector<HostAddInCommand>& commands = HostAddInCommands(addIn);
    ASSERT_EQ(commands.size(), 2u);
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

    bool answer = false;
    EXPECT_EQ(HostAddInRun(addIn, base + 1, &answer), S_OK);
    EXPECT_TRUE(answer);
    EXPECT_EQ(HostAddInRun(addIn, base + 1, &answer), S_OK); // initialized once
    bool enabled = false, checked = true;
    EXPECT_EQ(HostAddInUpdate(addIn, base, &enabled, &checked), S_OK);
    EXPECT_TRUE(enabled);
    EXPECT_FALSE(checked);
    EXPECT_EQ(HostAddInRun(addIn, base + 7, &answer), E_INVALIDARG);
    HostAddInUnload(&addIn);
    EXPECT_EQ(addIn, nullptr);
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
    addIn_.names = {"Run"}; // no GetToolInfo
    EXPECT_EQ(HostAddInLoad("GxTest.AddIn.1", &application_, &message), nullptr);
    EXPECT_EQ(message, "GxTest.AddIn.1: GetToolInfo failed (0x80020006)");
}

} // namespace
