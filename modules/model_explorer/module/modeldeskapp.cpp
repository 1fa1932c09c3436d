// The palette module: start-up inside a running host, disconnection, shut-down and the exports of
// the palette protocol.
#include "modeldeskapp.h"

#include "namedobjectdlg.h"

#include "notifysinks.h"
#include "registration.h"
#include "resource.h"

#include <coredb.h>
#include <gxole.h>
#include <hostpalette.h>
#include <langpack.h>
#include <objbase.h>
#include <uictrls/persist.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

// Set in InitInstance and cleared in ExitInstance. While it is null, CResourceScope leaves the
// resource handle as it finds it.
HINSTANCE g_resourceModule = nullptr;
// DllCanUnloadNow answers from this flag: S_FALSE from LockModule until DisconnectFromHost clears
// it.
BOOL g_moduleLocked = FALSE;
// Carries the kind from PltQuery to the later PltCreateWindow call. Each query overwrites it, and
// a query that is not VT_I4 resets it to 0, which leads to the general palette.
LONG g_requestedKind = 0;

CModelDeskApp theApp;

// The module's own path, at any length.
std::string ModulePath(HINSTANCE instance) {
    std::vector<char> buffer(260);
    for (;;) {
        const DWORD got = GetModuleFileNameA(instance, buffer.data(), DWORD(buffer.size()));
        if (got == 0) return std::string();
        // A result equal to the buffer size means the path was cut off, so the buffer doubles and
        // the call repeats: a path of 300 characters fills 260 and then fits in 520.
        if (got < buffer.size()) return std::string(buffer.data(), got);
        buffer.resize(buffer.size() * 2);
    }
}

// Keeps the module loaded while it is connected: one more load of itself, by its own path.
void LockModule(HINSTANCE instance) {
    const std::string path = ModulePath(instance);
    if (path.empty()) return;
    const int length = MultiByteToWideChar(CP_ACP, 0, path.c_str(), int(path.size()), nullptr, 0);
    // The conversion is given an explicit length, so it writes no terminator; the extra zeroed
    // element ends the string.
    std::vector<WCHAR> wide(size_t(length) + 1, 0);
    MultiByteToWideChar(CP_ACP, 0, path.c_str(), int(path.size()), wide.data(), length);
    CoLoadLibrary(reinterpret_cast<LPOLESTR>(wide.data()), TRUE);
    g_moduleLocked = TRUE;
}

// Makes the language module the resource handle for the scope and restores the previous one.
class CResourceScope {
public:
    CResourceScope() : m_previous(AfxGetResourceHandle()) {
        if (g_resourceModule) AfxSetResourceHandle(g_resourceModule);
    }
    ~CResourceScope() { AfxSetResourceHandle(m_previous); }

private:
    HINSTANCE m_previous;
};

} // namespace

CModelDeskApp::CModelDeskApp() : CWinApp("ModelExplorer") {}

BOOL CModelDeskApp::InitInstance() {
    g_resourceModule = LanguageResourceModule(m_hInstance, 0);
    AfxSetResourceHandle(g_resourceModule);
    if (!CWinApp::InitInstance()) return FALSE;
    // Without a running application the module still loads but stays unconnected, and
    // DisconnectFromHost then returns at once.
    if (AppGetCurrentApp()) ConnectToHost();
    return TRUE;
}

void CModelDeskApp::ConnectToHost() {
    LockModule(m_hInstance);
    // The kinds are registered before the manager connects and before notifications can arrive.
    // The resource handle set in InitInstance must already be in place here.
    RegisterModelExplorerKinds(&m_properties, &m_templates);
    CNamedObjectsManager* manager = GetManager(TRUE);
    manager->Connect();
    AdviseAppNotify(AppGetCurrentApp(), TRUE, &CNamedObjectsManager::DbNotifyCallback,
                    [manager](DrawingStruct* drawing) { manager->HookDrawing(drawing); });
    m_connected = TRUE;
}

CNamedObjectsManager* CModelDeskApp::GetManager(BOOL create) {
    if (!m_manager && create) {
        m_manager = std::make_unique<CNamedObjectsManager>();
        // The handler captures this object, which owns the manager and so outlives it.
        m_manager->SetDisconnectHandler([this] { DisconnectFromHost(); });
    }
    return m_manager.get();
}

void CModelDeskApp::DisconnectFromHost() {
    if (!m_connected) return;
    // Cleared before the work starts, so that a second or nested call finds nothing to do.
    m_connected = FALSE;
    AdviseAppNotify(AppGetCurrentApp(), FALSE, &CNamedObjectsManager::DbNotifyCallback);
    // The collection is saved before it is emptied, and the kinds are unregistered last. The
    // manager itself is kept until ExitInstance, because this method can be running from the
    // manager's own handler.
    SaveNamedObjectCollection(&m_appCollection, "AppNObj", nullptr);
    m_appCollection.RemoveAll();
    if (m_manager) m_manager->Disconnect();
    DestroyPaletteWindows();
    UnregisterModelExplorerKinds(&m_properties, &m_templates);
    g_moduleLocked = FALSE;
}

int CModelDeskApp::ExitInstance() {
    m_manager.reset();
    // The language module can be this module itself, which must not be freed here. For a separate
    // one, MFC's handle is moved back first, so that it never points at an unloaded module.
    if (g_resourceModule && g_resourceModule != m_hInstance) {
        AfxSetResourceHandle(m_hInstance);
        FreeLibrary(g_resourceModule);
    }
    g_resourceModule = nullptr;
    return CWinApp::ExitInstance();
}

// ---- palette exports ----------------------------------------------------------------------------

extern "C" {

GX_EXPORT VARIANT PltQuery(VARIANT query) {
    g_requestedKind = query.vt == VT_I4 ? query.lVal : 0;
    VARIANT version;
    VariantInit(&version);
    version.vt = VT_R4;
    version.fltVal = 8.0f;
    return version;
}

GX_EXPORT BSTR PltGetName() {
    // The host calls with its own MFC state current. The switch has to come before CResourceScope,
    // which reads and sets the handle of whichever state is current.
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CResourceScope resources;
    CString name;
    name.LoadString(IDS_PALETTE_NAME);
    // The part before # comes from the language resources, the part after it is fixed. The caller
    // owns the returned string.
    return gx::BstrFromAnsi(std::string(static_cast<LPCSTR>(name)) + "#CMD_PLTMODELEXPLORER");
}

GX_EXPORT BSTR PltGetDescription() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CResourceScope resources;
    CString text;
    text.LoadString(IDS_PALETTE_DESCRIPTION);
    return gx::BstrFromAnsi(static_cast<LPCSTR>(text));
}

GX_EXPORT LONG PltGetHelpID() {
    return 1002;
}

GX_EXPORT IDispatch* PltGetPicture(BOOL large, BOOL) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CResourceScope resources;
    return PaletteBitmapPicture(AfxGetResourceHandle(), large ? IDB_PALETTE_LARGE : IDB_PALETTE_SMALL);
}

// The separate palette of the kind PltQuery asked for (1 to 19), else the general one.
GX_EXPORT HWND PltCreateWindow(HWND parent, LONG) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CResourceScope resources;
    // Makes the manager if start-up has not done so, so a window can be asked for without a
    // connection.
    CNamedObjectsManager* manager = theApp.GetManager(TRUE);
    if (g_requestedKind >= 1 && g_requestedKind <= 19) return manager->CreateSeparatePaletteWindow(parent, g_requestedKind);
    return manager->CreatePaletteWindow(parent);
}

GX_EXPORT int PltTerminate() {
    return 0;
}

GX_EXPORT HRESULT DllCanUnloadNow() {
    return g_moduleLocked ? S_FALSE : S_OK;
}

} // extern "C"
