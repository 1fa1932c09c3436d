// Class factories of a module's automation classes: the module's list, the process's class table, the
// registry entries of in-process servers, and a library's DllGetClassObject and DllCanUnloadNow.
#include <afxdisp.h>

#include <gxole.h>
#include <gxwin.h>

#include <string>

// Creates a module's COM objects from run-time classes and keeps track of the factories that do
// so. Each factory links itself into its module state's list on construction and leaves it on
// destruction; the ...All methods and AfxDllGetClassObject walk the current module's list. A
// client reaches a factory through CoRegisterClassObject after Register or through
// AfxDllGetClassObject, and CreateInstance then builds the object by way of OnCreateObject.
// UpdateRegistry separately writes or removes the entries that let COM find the library.
IMPLEMENT_DYNAMIC(COleObjectFactory, CCmdTarget)

BEGIN_INTERFACE_MAP(COleObjectFactory, CCmdTarget)
INTERFACE_PART(COleObjectFactory, IID_IClassFactory, ClassFactory)
END_INTERFACE_MAP()

IMPLEMENT_NESTED_IUNKNOWN(COleObjectFactory, ClassFactory)

COleObjectFactory::COleObjectFactory(REFCLSID clsid, CRuntimeClass* pRuntimeClass, BOOL bMultiInstance,
                                     LPCSTR lpszProgID)
    : COleObjectFactory(clsid, pRuntimeClass, bMultiInstance, lpszProgID, AfxGetModuleState()) {}

COleObjectFactory::COleObjectFactory(REFCLSID clsid, CRuntimeClass* pRuntimeClass, BOOL bMultiInstance,
                                     LPCSTR lpszProgID, AFX_MODULE_STATE* pModuleState)
    : m_clsid(clsid), m_pRuntimeClass(pRuntimeClass), m_bMultiInstance(bMultiInstance), m_lpszProgID(lpszProgID) {
    // The new factory goes to the front of the list, so walks meet the latest one first. The
    // module state must outlive the factory, whose destructor edits this list.
    m_pModuleState = pModuleState ? pModuleState : AfxGetModuleState();
    m_pNextFactory = m_pModuleState->m_pFactoryList;
    m_pModuleState->m_pFactoryList = this;
}

COleObjectFactory::~COleObjectFactory() {
    // COM must stop handing out this factory before its memory goes.
    Revoke();
    // Walks the links themselves rather than the factories, so the first entry needs no special
    // case: removing B from A, B, C rewrites A's link to C, and removing A rewrites the list head.
    for (COleObjectFactory** link = &m_pModuleState->m_pFactoryList; *link; link = &(*link)->m_pNextFactory)
        if (*link == this) {
            *link = m_pNextFactory;
            break;
        }
}

BOOL COleObjectFactory::Register() {
    if (m_bRegistered) return TRUE;
    if (FAILED(CoRegisterClassObject(m_clsid, &m_xClassFactory, CLSCTX_INPROC_SERVER,
                                     m_bMultiInstance ? REGCLS_SINGLEUSE : REGCLS_MULTIPLEUSE, &m_dwRegister)))
        return FALSE;
    m_bRegistered = TRUE;
    return TRUE;
}

void COleObjectFactory::Revoke() {
    if (!m_bRegistered) return;
    CoRevokeClassObject(m_dwRegister);
    m_bRegistered = FALSE;
    m_dwRegister = 0;
}

namespace {

std::string ClsidText(REFCLSID clsid) {
    // The braced GUID text has 38 characters and a terminator, so 40 is enough.
    OLECHAR text[40];
    StringFromGUID2(clsid, text, 40);
    return gx::WideToAnsi(text);
}

// A null name sets the key's default value. The size counts the terminator, as REG_SZ data
// requires: "ab" is stored as 3 bytes.
bool SetClassText(const std::string& key, LPCSTR name, const std::string& value) {
    HKEY h = nullptr;
    if (RegCreateKeyA(HKEY_CLASSES_ROOT, key.c_str(), &h) != ERROR_SUCCESS) return false;
    const LONG rc = RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                                   static_cast<DWORD>(value.size() + 1));
    RegCloseKey(h);
    return rc == ERROR_SUCCESS;
}

// Deletes a key with everything below it; a missing key is no failure.
bool DeleteClassTree(HKEY parent, const std::string& key) {
    HKEY h = nullptr;
    if (RegOpenKeyA(parent, key.c_str(), &h) != ERROR_SUCCESS) return true;
    char name[256];
    bool ok = true;
    while (ok && RegEnumKeyA(h, 0, name, sizeof name) == ERROR_SUCCESS) ok = DeleteClassTree(h, name);
    RegCloseKey(h);
    // RegDeleteKeyA refuses a key that still has subkeys, so the children go first. The loop reads
    // index 0 each time because every deletion moves the next child there, and it stops at the
    // first failure, or it would meet the same child again forever.
    return ok && RegDeleteKeyA(parent, key.c_str()) == ERROR_SUCCESS;
}

} // namespace

BOOL COleObjectFactory::UpdateRegistry(BOOL bRegister) {
    // A factory without a ProgID has nothing to register and counts as success. The empty check
    // also guards the deletion below: opening an empty key name yields the parent, so the tree
    // walk would start at HKEY_CLASSES_ROOT itself.
    if (!m_lpszProgID || !*m_lpszProgID) return TRUE;
    const std::string clsid = ClsidText(m_clsid);
    const std::string key = "CLSID\\" + clsid;
    if (!bRegister) {
        // Two separate results, so the ProgID's tree is removed even when removing the CLSID's
        // tree failed.
        const bool a = DeleteClassTree(HKEY_CLASSES_ROOT, key);
        const bool b = DeleteClassTree(HKEY_CLASSES_ROOT, m_lpszProgID);
        return a && b;
    }
    char path[MAX_PATH] = {};
    // The module's own handle gives the path of the library that holds the factory, not that of
    // the host program.
    if (GetModuleFileNameA(m_pModuleState->m_hCurrentInstanceHandle, path, sizeof path) == 0) return FALSE;
    return SetClassText(key, nullptr, m_lpszProgID) && SetClassText(key + "\\InprocServer32", nullptr, path) &&
           SetClassText(key + "\\ProgID", nullptr, m_lpszProgID) && SetClassText(m_lpszProgID, nullptr, m_lpszProgID) &&
           SetClassText(std::string(m_lpszProgID) + "\\CLSID", nullptr, clsid);
}

// One failure does not stop the walk: the remaining factories are still registered and the result
// is FALSE.
BOOL COleObjectFactory::RegisterAll() {
    BOOL ok = TRUE;
    for (COleObjectFactory* f = AfxGetModuleState()->m_pFactoryList; f; f = f->m_pNextFactory)
        if (!f->Register()) ok = FALSE;
    return ok;
}

void COleObjectFactory::RevokeAll() {
    for (COleObjectFactory* f = AfxGetModuleState()->m_pFactoryList; f; f = f->m_pNextFactory) f->Revoke();
}

BOOL COleObjectFactory::UpdateRegistryAll(BOOL bRegister) {
    BOOL ok = TRUE;
    for (COleObjectFactory* f = AfxGetModuleState()->m_pFactoryList; f; f = f->m_pNextFactory)
        if (!f->UpdateRegistry(bRegister)) ok = FALSE;
    return ok;
}

CCmdTarget* COleObjectFactory::OnCreateObject() {
    // The check must precede the cast: CreateObject returns a plain CObject pointer, and
    // static_cast would not notice a class outside CCmdTarget.
    if (!m_pRuntimeClass || !m_pRuntimeClass->IsDerivedFrom(RUNTIME_CLASS(CCmdTarget))) return nullptr;
    return static_cast<CCmdTarget*>(m_pRuntimeClass->CreateObject());
}

STDMETHODIMP COleObjectFactory::XClassFactory::CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid, LPVOID* ppvObject) {
    METHOD_PROLOGUE(COleObjectFactory, ClassFactory)
    if (!ppvObject) return E_POINTER;
    *ppvObject = nullptr;
    // An aggregating outer object may ask for IUnknown only, since it needs the inner object's own
    // IUnknown to control its lifetime.
    if (pUnkOuter && !IsEqualIID(riid, IID_IUnknown)) return CLASS_E_NOAGGREGATION;
    CCmdTarget* object = nullptr;
    try {
        object = pThis->OnCreateObject();
    } catch (CException* e) {
        const SCODE sc = COleException::Process(e);
        e->Delete();
        return sc;
    }
    if (!object) return E_OUTOFMEMORY;
    if (!AfxCompleteCreation(object, pUnkOuter)) return pUnkOuter ? CLASS_E_NOAGGREGATION : E_FAIL;
    const HRESULT hr = object->InternalQueryInterface(riid, ppvObject);
    // Drops the reference held since creation. After a successful query the client's reference
    // keeps the object alive; after a failed one this frees it.
    object->InternalRelease();
    return hr;
}

STDMETHODIMP COleObjectFactory::XClassFactory::LockServer(BOOL fLock) {
    METHOD_PROLOGUE(COleObjectFactory, ClassFactory)
    if (fLock)
        AfxOleLockApp();
    else
        AfxOleUnlockApp();
    return S_OK;
}

// Finds the factory by CLSID in the current module's list, whether or not Register was called. The
// reference that the query adds belongs to the caller.
HRESULT AFXAPI AfxDllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv) {
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    for (COleObjectFactory* f = AfxGetModuleState()->m_pFactoryList; f; f = f->m_pNextFactory)
        if (IsEqualCLSID(f->GetClassID(), rclsid)) return f->ExternalQueryInterface(riid, ppv);
    return CLASS_E_CLASSNOTAVAILABLE;
}

// S_FALSE keeps the library loaded while the current module state still counts objects.
HRESULT AFXAPI AfxDllCanUnloadNow() {
    return AfxGetModuleState()->m_nObjectCount == 0 ? S_OK : S_FALSE;
}
