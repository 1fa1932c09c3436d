// The module object: object map, cached class factories, registration, lock count.
#include "atlcom.h"

// Serves class factories, registers the module's classes and type library, and releases what it
// holds at shutdown, all driven by an object map that Init stores. The loops walk that map until
// an entry whose pclsid is null. GetClassObject fills an entry's pCF on first demand, and Term
// releases it. RegisterServer and UnregisterServer call each chosen entry's pfnUpdateRegistry,
// while UpdateRegistryFromResource expands a script resource and hands it to the registrar.
CComModule* _pAtlModule = nullptr;

CComModule::CComModule() {
    _pAtlModule = this;
}

CComModule::~CComModule() {
    Term();
    if (_pAtlModule == this) _pAtlModule = nullptr;
}

// The map and libid are kept as pointers, not copied, so both must outlive their use here, Term
// included.
HRESULT CComModule::Init(_ATL_OBJMAP_ENTRY* map, HINSTANCE instance, const GUID* libid) {
    m_pObjMap = map;
    m_hInst = instance ? instance : gx::ModuleFromAddress(&_pAtlModule);
    m_plibid = libid;
    return S_OK;
}

void CComModule::Term() {
    if (m_pObjMap)
        for (_ATL_OBJMAP_ENTRY* e = m_pObjMap; e->pclsid; ++e)
            if (IUnknown* cf = e->pCF) {
                // The slot is emptied before Release, so code run by the release finds no stale
                // factory and a second Term skips the entry.
                e->pCF = nullptr;
                cf->Release();
            }
    for (auto& [func, data] : m_termFuncs)
        func(data);
    // Cleared so that the destructor's Term does not call the functions again after an explicit
    // Term.
    m_termFuncs.clear();
    if (IGlobalInterfaceTable* git = m_pGIT) {
        m_pGIT = nullptr;
        git->Release();
    }
}

HRESULT CComModule::GetGITPtr(IGlobalInterfaceTable** git) {
    if (!git) return E_POINTER;
    *git = nullptr;
    m_csObjMap.Lock();
    HRESULT hr = S_OK;
    // The table is created on the first call and kept. m_pGIT holds its own reference until Term;
    // the caller gets a second one and must release it.
    if (!m_pGIT)
        hr = CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER, IID_IGlobalInterfaceTable,
                              reinterpret_cast<void**>(&m_pGIT));
    if (SUCCEEDED(hr)) {
        *git = m_pGIT;
        m_pGIT->AddRef();
    }
    m_csObjMap.Unlock();
    return hr;
}

void CComModule::AddTermFunc(void (*func)(void*), void* data) {
    m_termFuncs.emplace_back(func, data);
}

std::string CComModule::ModulePath() const {
    char path[4096];
    const DWORD n =
        GetModuleFileNameA(m_hInst ? m_hInst : gx::ModuleFromAddress(&_pAtlModule), path, sizeof path);
    return std::string(path, n);
}

HRESULT CComModule::GetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    if (!m_pObjMap) return CLASS_E_CLASSNOTAVAILABLE;
    for (_ATL_OBJMAP_ENTRY* e = m_pObjMap; e->pclsid; ++e) {
        if (!IsEqualCLSID(*e->pclsid, clsid)) continue;
        if (!e->pfnGetClassObject) return CLASS_E_CLASSNOTAVAILABLE;
        // The lock covers both the test and the fill, so two threads asking at once do not each
        // create a factory.
        m_csObjMap.Lock();
        HRESULT hr = S_OK;
        // The factory is cached as IUnknown whatever riid asks for; the QueryInterface below then
        // gives each caller the wanted interface with its own reference.
        if (!e->pCF)
            hr = e->pfnGetClassObject(reinterpret_cast<void*>(e->pfnCreateInstance), IID_IUnknown,
                                      reinterpret_cast<void**>(&e->pCF));
        m_csObjMap.Unlock();
        if (FAILED(hr)) return hr;
        return e->pCF ? e->pCF->QueryInterface(riid, ppv) : CLASS_E_CLASSNOTAVAILABLE;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CComModule::RegisterServer(BOOL bRegTypeLib, const CLSID* clsid) {
    if (m_pObjMap)
        for (_ATL_OBJMAP_ENTRY* e = m_pObjMap; e->pclsid; ++e) {
            // A null clsid selects every entry. The first failure ends the loop, and entries
            // already registered stay so.
            if (clsid && !IsEqualCLSID(*clsid, *e->pclsid)) continue;
            const HRESULT hr = e->pfnUpdateRegistry(TRUE);
            if (FAILED(hr)) return hr;
        }
    if (!bRegTypeLib) return S_OK;
    ITypeLib* lib = nullptr;
    const std::u16string path = gx::AnsiToWide(ModulePath());
    const HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_REGISTER, &lib);
    if (lib) lib->Release();
    return hr;
}

HRESULT CComModule::UnregisterServer(BOOL bUnRegTypeLib, const CLSID* clsid) {
    if (m_pObjMap)
        for (_ATL_OBJMAP_ENTRY* e = m_pObjMap; e->pclsid; ++e) {
            if (clsid && !IsEqualCLSID(*clsid, *e->pclsid)) continue;
            const HRESULT hr = e->pfnUpdateRegistry(FALSE);
            if (FAILED(hr)) return hr;
        }
    if (!bUnRegTypeLib) return S_OK;
    ITypeLib* lib = nullptr;
    const std::u16string path = gx::AnsiToWide(ModulePath());
    // REGKIND_NONE loads the library without registering it, just to read the attributes that
    // identify it for UnRegisterTypeLib.
    HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &lib);
    if (FAILED(hr)) return hr;
    TLIBATTR* attr = nullptr;
    hr = lib->GetLibAttr(&attr);
    if (SUCCEEDED(hr)) {
        hr = UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid, attr->syskind);
        // The attributes belong to the library, so they go back before it is released.
        lib->ReleaseTLibAttr(attr);
    }
    lib->Release();
    return hr;
}

HRESULT CComModule::UpdateRegistryFromResource(UINT id, BOOL bRegister, _ATL_REGMAP_ENTRY* extra) {
    HRSRC res = FindResourceA(m_hInst, MAKEINTRESOURCEA(id), "REGISTRY");
    if (!res) return E_FAIL;
    const void* data = LockResource(LoadResource(m_hInst, res));
    if (!data) return E_FAIL;
    std::string script(static_cast<const char*>(data), SizeofResource(m_hInst, res));
    // The resource may end in NUL bytes, which the parser would take for a word, not for blanks.
    if (const size_t nul = script.find('\0'); nul != std::string::npos) script.resize(nul);
    // MODULE comes first and the expansion takes the first match, so an extra entry of that name
    // cannot replace it.
    std::vector<std::pair<std::string, std::string>> map{{"MODULE", ModulePath()}};
    for (_ATL_REGMAP_ENTRY* e = extra; e && e->szKey; ++e)
        map.emplace_back(gx::WideToAnsi(e->szKey), e->szData ? gx::WideToAnsi(e->szData) : std::string());
    std::string expanded;
    if (!gx::atl::ExpandRegistrarScript(script, map, expanded)) return DISP_E_EXCEPTION;
    return gx::atl::RunRegistrarScript(expanded, bRegister != FALSE);
}
