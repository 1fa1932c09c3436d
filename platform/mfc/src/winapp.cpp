// Application objects: the program's, which is the process's application, and a library's, which
// belongs to the library's module state and runs InitInstance and ExitInstance as the library is
// loaded and unloaded.
#include <afxdisp.h>

#include <gxwin.h>

#include <map>
#include <mutex>

IMPLEMENT_DYNAMIC(CWinApp, CCmdTarget)

namespace {

AFX_MODULE_STATE* ProcessModuleState() {
    AFX_MODULE_STATE* current = AfxSetModuleState(nullptr);
    AFX_MODULE_STATE* process = AfxGetModuleState();
    AfxSetModuleState(current);
    return process;
}

// Library applications made by their library's static constructors, waiting for its DllMain.
std::mutex g_lock;
std::map<HMODULE, CWinApp*>& LibraryApps() {
    static std::map<HMODULE, CWinApp*> apps;
    return apps;
}

// The library whose static data holds the object, null for the program's objects and those on the
// stack or the heap.
HMODULE LibraryOf(const void* object) {
    HMODULE module = gx::ModuleFromAddress(object);
    if (!module || gx::ModuleBaseAddress(module) == gx::ModuleBaseAddress(nullptr)) return nullptr;
    return module;
}

} // namespace

CWinApp::CWinApp(LPCSTR lpszAppName) {
    if (lpszAppName) {
        m_strAppName = lpszAppName;
        m_pszAppName = m_strAppName;
    }
    if (HMODULE library = LibraryOf(this)) {
        m_bLibrary = true;
        std::lock_guard guard(g_lock);
        LibraryApps()[library] = this;
        return;
    }
    AFX_MODULE_STATE* process = ProcessModuleState();
    m_pPrevious = process->m_pCurrentWinApp;
    process->m_pCurrentWinApp = this;
}

CWinApp::~CWinApp() {
    if (m_bLibrary) {
        std::lock_guard guard(g_lock);
        for (auto it = LibraryApps().begin(); it != LibraryApps().end(); ++it)
            if (it->second == this) {
                LibraryApps().erase(it);
                break;
            }
        return;
    }
    AFX_MODULE_STATE* process = ProcessModuleState();
    if (process->m_pCurrentWinApp == this) process->m_pCurrentWinApp = m_pPrevious;
}

BOOL CWinApp::InitInstance() {
    return TRUE;
}

int CWinApp::ExitInstance() {
    return 0;
}

namespace {

struct HelpLog {
    std::mutex lock;
    std::vector<gx::mfc::WinHelpRequest> requests;
};
HelpLog& Help() {
    static auto* log = new HelpLog;
    return *log;
}

} // namespace

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
    if (m_bLibrary) {
        // A library's help goes to the program's application, under the program's state.
        AFX_MAINTAIN_STATE2 inState(AfxGetAppModuleState());
        if (CWinApp* program = ProcessModuleState()->m_pCurrentWinApp) program->WinHelp(dwData, nCmd);
        return;
    }
    HelpLog& log = Help();
    std::lock_guard guard(log.lock);
    log.requests.push_back({dwData, nCmd});
}

void CWinApp::OnHelp() {
    WinHelp(0, HELP_CONTENTS);
}

std::vector<gx::mfc::WinHelpRequest> gx::mfc::TakeWinHelpRequests() {
    HelpLog& log = Help();
    std::lock_guard guard(log.lock);
    std::vector<WinHelpRequest> taken;
    taken.swap(log.requests);
    return taken;
}

AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState() {
    return ProcessModuleState();
}

CWinApp* AFXAPI AfxGetApp() {
    if (CWinApp* own = AfxGetModuleState()->m_pCurrentWinApp) return own;
    return ProcessModuleState()->m_pCurrentWinApp;
}

LPCSTR AFXAPI AfxGetAppName() {
    CWinApp* app = AfxGetApp();
    return app ? app->m_pszAppName : nullptr;
}

CWnd* AFXAPI AfxGetMainWnd() {
    CWinApp* app = AfxGetApp();
    return app ? app->m_pMainWnd : nullptr;
}

namespace gx::mfc {

BOOL AttachLibraryApp(AFX_MODULE_STATE* state, HINSTANCE instance) {
    CWinApp* app = nullptr;
    {
        std::lock_guard guard(g_lock);
        const auto it = LibraryApps().find(instance);
        if (it != LibraryApps().end()) app = it->second;
    }
    if (!app) return TRUE;
    state->m_pCurrentWinApp = app;
    app->m_hInstance = instance;
    AFX_MAINTAIN_STATE2 inState(state);
    if (app->InitInstance()) return TRUE;
    app->ExitInstance();
    state->m_pCurrentWinApp = nullptr;
    return FALSE;
}

void DetachLibraryApp(AFX_MODULE_STATE* state) {
    CWinApp* app = state->m_pCurrentWinApp;
    if (!app) return;
    {
        AFX_MAINTAIN_STATE2 inState(state);
        app->ExitInstance();
    }
    state->m_pCurrentWinApp = nullptr;
}

} // namespace gx::mfc
