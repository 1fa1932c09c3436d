// The host's tool-runner library: its COM class answers IHostToolRunner over the host's runner, so
// that a module can start a tool by its command text and feed the running tool points, options,
// Enter, Escape and field locks. Every call is written to the runner's log.
#include <coredb.h>
#include <gxole.h>
#include <gxunknown.h>
#include <gxwin.h>
#include <hostcom.h>
#include <hostcommands.h>
#include <hosttools.h>
#include <oleauto.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

namespace wrapkvapp {

// {6A481816-E531-11CF-A115-00A024158DAF}
constexpr CLSID kClassId = {0x6A481816, 0xE531, 0x11CF, {0xA1, 0x15, 0x00, 0xA0, 0x24, 0x15, 0x8D, 0xAF}};
// The same id as kClassId in its registry spelling. The two must change together:
// DllGetClassObject compares the one and the registration functions write and delete the other.
constexpr const char* kClassKey = "CLSID\\{6A481816-E531-11CF-A115-00A024158DAF}";
// The host's local-menu ids reach the runner raised by this much.
constexpr LONG kOptionOffset = 99;

// Set when the process attaches; DllRegisterServer needs it to find this library's own file and
// refuses to register while it is null.
HINSTANCE g_instance = nullptr;
// Live Runner objects plus LockServer locks. DllCanUnloadNow answers S_OK only at zero.
LONG g_objects = 0;

// Converts through a BSTR, so a numeric variant yields its digits. A null pointer or a value that
// doesn't convert yields an empty text instead of an error. The converted string belongs to this
// function and is cleared once copied.
std::string Text(const VARIANT* v) {
    if (!v) return {};
    VARIANT s;
    VariantInit(&s);
    if (FAILED(VariantChangeType(&s, v, 0, VT_BSTR))) return {};
    std::string text = gx::WideToAnsi(s.bstrVal ? s.bstrVal : u"");
    VariantClear(&s);
    return text;
}

// Leaves out untouched on failure, so a caller's zero stays and is what the log shows. A VT_R8
// result holds no memory, hence no VariantClear.
bool Number(const VARIANT* v, double& out) {
    if (!v) return false;
    VARIANT d;
    VariantInit(&d);
    if (FAILED(VariantChangeType(&d, v, 0, VT_R8))) return false;
    out = d.dblVal;
    return true;
}

// Works as Number does, with the same rule that out keeps its old value when the conversion fails.
bool Integer(const VARIANT* v, LONG& out) {
    if (!v) return false;
    VARIANT i;
    VariantInit(&i);
    if (FAILED(VariantChangeType(&i, v, 0, VT_I4))) return false;
    out = i.lVal;
    return true;
}

// For log lines only: %g keeps six significant digits, so 0.1234567 is logged as 0.123457 while
// the runner gets the full value.
std::string Shown(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

// The command of a text: a menu path, else a command name with or without "#" (any case).
LONG CommandOfText(AppStruct* app, std::string text) {
    HostCommandInfo info;
    if (HostFindCommandByPath(app, text, &info)) return info.id;
    // Done after the path lookup, so a menu path is tried exactly as given. "#cmd_draw_line"
    // becomes "cmd_draw_line" and then matches whatever its case.
    if (!text.empty() && text[0] == '#') text.erase(0, 1);
    // Sizes are compared first because std::equal reads as many characters from the command name
    // as the text has. The casts keep tolower within its defined range for characters above 127.
    for (const HostCommandInfo& c : HostListCommands(app))
        if (c.commandName.size() == text.size() &&
            std::equal(text.begin(), text.end(), c.commandName.begin(),
                       [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b)); }))
            return c.id;
    // Zero stands for no command; Run turns it into E_INVALIDARG.
    return 0;
}

// Each implemented slot converts its VARIANTs, hands the values to the one HostToolRunner and logs
// the call with its result, failures included. E_INVALIDARG means the arguments were unusable;
// E_FAIL means the runner didn't do what was asked. The numbered slots only answer E_NOTIMPL and
// log nothing.
class Runner final : public gx::ole::SingleInterface<IHostToolRunner, IID_IHostToolRunner> {
public:
    Runner() { ++g_objects; }
#define WRAPKVAPP_HIDDEN(n) \
    STDMETHODIMP _slot##n() override { return E_NOTIMPL; }
    WRAPKVAPP_HIDDEN(3) WRAPKVAPP_HIDDEN(4) WRAPKVAPP_HIDDEN(5) WRAPKVAPP_HIDDEN(6)

    STDMETHODIMP Run(VARIANT* command, VARIANT* owner) override {
        const std::string text = Text(command);
        AppStruct* app = AppGetCurrentApp();
        const LONG id = app ? CommandOfText(app, text) : 0;
        HRESULT hr = E_INVALIDARG;
        if (id) {
            // As the application's RunCommand runs a command: the frame's menu command.
            SendMessageA(AppGetWindow(app), WM_COMMAND, WPARAM(id & 0xFFFF), 0);
            // SendMessageA returns after the window has handled the command, so the runner can be
            // asked at once. A command that doesn't leave its own tool running gives E_FAIL.
            hr = HostToolRunner::Instance().RunningCommand() == id ? S_OK : E_FAIL;
        }
        // The owner affects the log line alone; an omitted one arrives with another type and reads
        // "no owner".
        const bool withOwner = owner && owner->vt == VT_I4;
        Note("Run(\"" + text + "\", " + (withOwner ? "owner" : "no owner") + ")", hr);
        return hr;
    }
    STDMETHODIMP Move(VARIANT* x, VARIANT* y, VARIANT* z, VARIANT* state) override {
        double p[3] = {0, 0, 0};
        LONG s = 0;
        HRESULT hr = E_INVALIDARG;
        // The state must convert although only the log uses it. The chain stops at the first bad
        // value, so the later ones are logged as 0.
        if (Number(x, p[0]) && Number(y, p[1]) && Number(z, p[2]) && Integer(state, s))
            hr = HostToolRunner::Instance().Point(p[0], p[1], p[2], false) ? S_OK : E_FAIL;
        Note("Move(" + Shown(p[0]) + ", " + Shown(p[1]) + ", " + Shown(p[2]) + ", " + std::to_string(s) + ")", hr);
        return hr;
    }
    STDMETHODIMP Button(VARIANT* x, VARIANT* y, VARIANT* z, VARIANT* state) override {
        double p[3] = {0, 0, 0};
        LONG s = 0;
        HRESULT hr = E_INVALIDARG;
        if (Number(x, p[0]) && Number(y, p[1]) && Number(z, p[2]) && Integer(state, s)) {
            // State 1 is the press and passes its point on as a click. Any other state gives S_OK
            // while a tool runs, so a press followed by a release places one point, not two.
            HostToolRunner& runner = HostToolRunner::Instance();
            // The button's release clicks nothing.
            hr = !runner.Running() ? E_FAIL : s != 1 ? S_OK : runner.Point(p[0], p[1], p[2], true) ? S_OK : E_FAIL;
        }
        Note("Button(" + Shown(p[0]) + ", " + Shown(p[1]) + ", " + Shown(p[2]) + ", " + std::to_string(s) + ")", hr);
        return hr;
    }
    STDMETHODIMP Option(VARIANT* id, VARIANT* state, VARIANT*, VARIANT*, VARIANT*) override {
        LONG option = 0, flags = 0;
        HRESULT hr = E_INVALIDARG;
        // The smallest accepted id is 100, which reaches the runner as option 1; 99 and below stay
        // E_INVALIDARG.
        if (Integer(id, option) && option > kOptionOffset) {
            // The state is optional: null or unconvertible leaves 0 in the log and doesn't stop
            // the option.
            if (state) Integer(state, flags);
            hr = HostToolRunner::Instance().Option(int(option - kOptionOffset)) ? S_OK : E_FAIL;
        }
        Note("Option(" + std::to_string(option) + ", " + std::to_string(flags) + ")", hr);
        return hr;
    }
    WRAPKVAPP_HIDDEN(11)
    STDMETHODIMP Enter() override {
        const HRESULT hr = HostToolRunner::Instance().Enter() ? S_OK : E_FAIL;
        Note("Enter()", hr);
        return hr;
    }
    STDMETHODIMP Cancel() override {
        const HRESULT hr = HostToolRunner::Instance().Escape() ? S_OK : E_FAIL;
        Note("Cancel()", hr);
        return hr;
    }
    WRAPKVAPP_HIDDEN(14) WRAPKVAPP_HIDDEN(15) WRAPKVAPP_HIDDEN(16) WRAPKVAPP_HIDDEN(17)
    STDMETHODIMP LockField(VARIANT* field, VARIANT* state) override {
        LONG n = 0, s = 0;
        HRESULT hr = E_INVALIDARG;
        // Fields count from 1, and any nonzero state locks.
        if (Integer(field, n) && Integer(state, s) && n >= 1)
            hr = HostToolRunner::Instance().Lock(int(n), s != 0) ? S_OK : E_FAIL;
        Note("LockField(" + std::to_string(n) + ", " + std::to_string(s) + ")", hr);
        return hr;
    }
#undef WRAPKVAPP_HIDDEN

private:
    // Private, so that outside code can neither delete a Runner nor put it on the stack; its life
    // ends through Release.
    ~Runner() override { --g_objects; }
    // Any result but S_OK is written in hex, so E_FAIL reads "0x80004005". The "runner " prefix
    // sets these lines apart from others in the same log.
    static void Note(const std::string& call, HRESULT hr) {
        char answer[16];
        std::snprintf(answer, sizeof answer, "0x%08X", unsigned(hr));
        HostToolRunner::Instance().Note("runner " + call + " -> " + (hr == S_OK ? std::string("S_OK") : answer));
    }
};

class Factory final : public gx::ole::SingleInterface<IClassFactory, IID_IClassFactory> {
public:
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (!out) return E_POINTER;
        *out = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* runner = new Runner;
        const HRESULT hr = runner->QueryInterface(riid, out);
        // Drops the reference held since creation. After a successful QueryInterface the caller
        // holds the remaining one; after a refused riid this frees the Runner.
        runner->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL lock) override {
        g_objects += lock ? 1 : -1;
        return S_OK;
    }
};

} // namespace wrapkvapp

extern "C" {

GX_EXPORT BOOL DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH) wrapkvapp::g_instance = instance;
    return TRUE;
}

GX_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!IsEqualCLSID(clsid, wrapkvapp::kClassId)) return CLASS_E_CLASSNOTAVAILABLE;
    auto* factory = new wrapkvapp::Factory;
    const HRESULT hr = factory->QueryInterface(riid, out);
    factory->Release();
    return hr;
}

GX_EXPORT HRESULT DllCanUnloadNow() {
    return wrapkvapp::g_objects == 0 ? S_OK : S_FALSE;
}

// Writes the class's in-process server (this library's file) under the classes root, and, since the
// class is the host's own, among the machine's classes too: a registration made while the root is
// remapped to the user's classes is then found by a creation made after the remap.
GX_EXPORT HRESULT DllRegisterServer() {
    char path[1040] = "";
    const DWORD n = GetModuleFileNameA(wrapkvapp::g_instance, path, sizeof path);
    // A length equal to the buffer size means the path was cut off, and registering it would name
    // a wrong file.
    if (!wrapkvapp::g_instance || n == 0 || n >= sizeof path) return SELFREG_E_CLASS;
    const std::string key = std::string(wrapkvapp::kClassKey);
    // RegSetValueA creates the key if needed and sets its default value. The first failure ends
    // the loop, and keys already written stay.
    for (const auto& [root, prefix] : {std::pair{HKEY_CLASSES_ROOT, ""}, std::pair{HKEY_LOCAL_MACHINE, "Software\\Classes\\"}})
        if (RegSetValueA(root, (prefix + key).c_str(), REG_SZ, "Host tool runner", 0) != ERROR_SUCCESS ||
            RegSetValueA(root, (prefix + key + "\\InprocServer32").c_str(), REG_SZ, path, 0) != ERROR_SUCCESS)
            return SELFREG_E_CLASS;
    return S_OK;
}

GX_EXPORT HRESULT DllUnregisterServer() {
    const std::string key = std::string(wrapkvapp::kClassKey);
    for (const auto& [root, prefix] : {std::pair{HKEY_CLASSES_ROOT, ""}, std::pair{HKEY_LOCAL_MACHINE, "Software\\Classes\\"}}) {
        // The subkey goes first, since RegDeleteKeyA won't delete a key that still has subkeys.
        // Results are ignored, so unregistering twice still gives S_OK.
        RegDeleteKeyA(root, (prefix + key + "\\InprocServer32").c_str());
        RegDeleteKeyA(root, (prefix + key).c_str());
    }
    return S_OK;
}

} // extern "C"
