// How the Application comes to be: hooked by the host into its application COM object (AppHook), or
// started by a client that creates the XApplication class (the standalone start, which has the host
// make a new application record whose object hooks it in turn).
#include "application.h"

#include <gxwin.h>

#include <cstring>

namespace {

// The process's Application, without a reference (set by Init, cleared by the destructor).
CApplicationObject* g_application = nullptr;
// The reference GetApplicationObject(TRUE) made and keeps.
IUnknown* g_kept = nullptr;

const HRESULT kBlank = HRESULT(0x80040007u);

// The language suffix of the host's settings key: empty for English, else a blank and the language of
// "LANGPACK.INI" beside the host's executable ([Program] DefLang, "NUL" meaning English).
const std::string& LanguageSuffix() {
    static const std::string suffix = [] {
        char exe[4096];
        const DWORD n = GetModuleFileNameA(nullptr, exe, sizeof exe);
        const std::string path(exe, n < sizeof exe ? n : 0);
        const size_t sep = gx::LastSeparator(path);
        if (sep == std::string::npos) return std::string();
        const std::string ini = path.substr(0, sep + 1) + "LANGPACK.INI";
        char language[64];
        GetPrivateProfileStringA("Program", "DefLang", "NUL", language, sizeof language, ini.c_str());
        if (lstrcmpiA(language, "NUL") == 0 || lstrcmpiA(language, "en") == 0) return std::string();
        return std::string(" ") + language;
    }();
    return suffix;
}

// The profile file the registration recorded for the user, else "zemogx.ini" beside GxAutomation.
std::string StandaloneProfile() {
    const std::string keyName = gxauto::LoadText(5002);
    std::string value;
    HKEY key;
    if (!keyName.empty() && RegOpenKeyExA(HKEY_CURRENT_USER, keyName.c_str(), 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0, size = 0;
        if (RegQueryValueExA(key, nullptr, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_SZ &&
            size > 0) {
            value.assign(size, '\0');
            if (RegQueryValueExA(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size) !=
                ERROR_SUCCESS)
                value.clear();
            value.resize(std::min<size_t>(size, value.size()));
            if (const size_t nul = value.find('\0'); nul != std::string::npos) value.resize(nul);
        }
        RegCloseKey(key);
    }
    return value.empty() ? gxauto::ModuleFolder() + gxauto::LoadText(5000) : value;
}

// Metric when the host's settings key says so ("System" = "Metric", any case).
bool MetricSystem() {
    char keyName[256];
    std::snprintf(keyName, sizeof keyName, "SOFTWARE\\ZemoWorks\\Bimerra\\%s\\%s%s", "1", "Torvex",
                  LanguageSuffix().c_str());
    bool metric = false;
    HKEY key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyName, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        char value[64] = {};
        DWORD type = 0, size = sizeof value - 1;
        if (RegQueryValueExA(key, "System", nullptr, &type, reinterpret_cast<BYTE*>(value), &size) == ERROR_SUCCESS &&
            type == REG_SZ) {
            value[std::min<DWORD>(size, sizeof value - 1)] = '\0';
            metric = lstrcmpiA(value, "Metric") == 0;
        }
        RegCloseKey(key);
    }
    return metric;
}

} // namespace

HRESULT StandaloneStart(IUnknown* outer, REFIID iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    IUnknown* existing = nullptr;
    if (SUCCEEDED(AppObjectFromHost(AppGetCurrentApp(), &existing)) && existing) {
        if (outer) return GXError(gxauto::ResourceInstance(), CLSID_XApplication, 5207, IID_IApplication, kBlank, __LINE__, __FILE__);
        return existing->QueryInterface(iid, out);
    }
    const std::string profile = StandaloneProfile();
    HINSTANCE own = gxauto::ModuleInstance();
    HRSRC res = MetricSystem() ? FindResourceA(own, MAKEINTRESOURCEA(5104), "INI_FILEM")
                               : FindResourceA(own, MAKEINTRESOURCEA(5103), "INI_FILE");
    const void* data = res ? LockResource(LoadResource(own, res)) : nullptr;
    if (!data || !dbLoadPrivateProfile(data, SizeofResource(own, res), profile.c_str()))
        return Err_Report_Unexpected(CLSID_XApplication, __LINE__, __FILE__);
    const std::string name = gxauto::LoadText(5004).substr(0, 128);
    if (name.empty()) {
        dbUnloadPrivateProfile(1);
        return Err_Report_Unexpected(CLSID_XApplication, __LINE__, __FILE__);
    }
    IUnknown* object = nullptr;
    AppStruct* app = AppNewEx(own, 0, profile.c_str(), 0, name.c_str(), 0, outer, &object);
    if (!app || !object) {
        if (object) object->Release();
        dbUnloadPrivateProfile(1);
        return Err_Report_DbapiFail(CLSID_XApplication, __LINE__, __FILE__);
    }
    AppUpdate(app);
    // The host's object answers for the interface asked (with an outer, only IUnknown comes here).
    if (IsEqualIID(iid, IID_IUnknown)) {
        *out = object;
        return S_OK;
    }
    const HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
}

HRESULT HookApplication(IUnknown* outer, REFIID iid, IUnknown** out, AppStruct* application) {
    *out = nullptr;
    CApplicationObject* existing = g_application;
    if (existing && !outer) return existing->QueryInterface(iid, reinterpret_cast<void**>(out));
    HRESULT hr;
    if (outer) {
        if (!IsEqualIID(iid, IID_IUnknown)) return E_NOINTERFACE;
        auto* aggregate = CGXAggObject<CApplicationObject>::Create(outer, &hr);
        if (!aggregate) return hr;
        hr = aggregate->m_contained.Init(application);
        if (SUCCEEDED(hr)) hr = aggregate->QueryInterface(iid, reinterpret_cast<void**>(out));
        if (FAILED(hr)) delete aggregate;
        return hr;
    }
    CComObject<CApplicationObject>* object = nullptr;
    hr = CComObject<CApplicationObject>::CreateInstance(&object);
    if (FAILED(hr)) return hr;
    hr = object->Init(application);
    if (SUCCEEDED(hr)) hr = object->QueryInterface(iid, reinterpret_cast<void**>(out));
    if (FAILED(hr)) delete object;
    return hr;
}

CApplicationObject* GetApplicationObject(BOOL create) {
    if (!g_application && create) {
        IUnknown* kept = nullptr;
        if (SUCCEEDED(StandaloneStart(nullptr, IID_IApplication, reinterpret_cast<void**>(&kept))) && kept) {
            if (g_kept) g_kept->Release();
            g_kept = kept;
        }
    }
    return g_application;
}

void ReleaseKeptApplication() {
    if (IUnknown* kept = g_kept) {
        g_kept = nullptr;
        kept->Release();
    }
}

HRESULT AppObjectFromHost(AppStruct* application, IUnknown** out) {
    if (!out) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    *out = nullptr;
    IWrapperNotifySink* sink = AppGetWrapper(application);
    if (!sink) return Err_Report_Unexpected(CLSID_XApplication, __LINE__, __FILE__);
    return sink->GetUnknown(out);
}

HRESULT AppDispatchFromHost(AppStruct* application, IDispatch** out) {
    if (!out) return Err_Report_InvalidPointer(CLSID_XApplication, __LINE__, __FILE__);
    IUnknown* unknown = nullptr;
    const HRESULT hr = AppObjectFromHost(application, &unknown);
    *out = nullptr;
    if (FAILED(hr)) return hr;
    // The sink's primary interface is the Application's IApplication, a dual interface.
    *out = reinterpret_cast<IApplication*>(unknown);
    return S_OK;
}

namespace gxauto {

CApplicationObject*& ApplicationSlot() {
    return g_application;
}

IUnknown* HeldApplication() {
    CApplicationObject* application = g_application;
    if (!application || application->Ending()) return nullptr;
    IUnknown* unknown = application->GetControllingUnknown();
    unknown->AddRef();
    return unknown;
}

} // namespace gxauto

GX_EXPORT HRESULT AppHook(AppStruct* application, IUnknown* outer, IUnknown** out) {
    IUnknown* local = nullptr;
    if (!out) out = &local;
    *out = nullptr;
    const HRESULT hr = HookApplication(outer, IID_IUnknown, out, application);
    if (out == &local && local) local->Release();
    return hr;
}
