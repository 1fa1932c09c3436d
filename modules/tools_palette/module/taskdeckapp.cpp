// The tools palette module: its application object and the exports of the palette protocol.
#include "taskdeckapp.h"

#include "resource.h"
#include "taskdeckdlg.h"

#include <afxdisp.h>
#include <gxole.h>
#include <hostpalette.h>
#include <langpack.h>
#include <objbase.h>
#include <windows.h>

#include <string>
#include <vector>

namespace {

CTaskDeckApp theApp;

// The module's own path, at any length.
std::string OwnPath(HINSTANCE instance) {
    std::vector<char> buffer(260);
    for (;;) {
        const DWORD got = GetModuleFileNameA(instance, buffer.data(), DWORD(buffer.size()));
        if (got == 0) return std::string();
        if (got < buffer.size()) return std::string(buffer.data(), got);
        buffer.resize(buffer.size() * 2);
    }
}

CString LoadText(UINT id) {
    CTaskDeckResourceScope resources;
    CString text;
    text.LoadString(id);
    return text;
}

} // namespace

CTaskDeckApp::CTaskDeckApp() : CWinApp("TaskDeck") {}

CTaskDeckApp::~CTaskDeckApp() = default;

BOOL CTaskDeckApp::InitInstance() {
    m_hResources = LanguageResourceModule(m_hInstance, 0);
    TaskDeckSetResourceModule(m_hResources);
    if (!CWinApp::InitInstance()) return FALSE;
    // One more reference on the module, freed automatically with the unused libraries.
    const std::string path = OwnPath(m_hInstance);
    if (!path.empty()) {
        BSTR wide = gx::BstrFromAnsi(path);
        CoLoadLibrary(wide, TRUE);
        SysFreeString(wide);
    }
    return TRUE;
}

int CTaskDeckApp::ExitInstance() {
    if (m_hResources && m_hResources != m_hInstance) FreeLibrary(m_hResources);
    m_hResources = nullptr;
    TaskDeckSetResourceModule(nullptr);
    return CWinApp::ExitInstance();
}

// ---- palette exports ----------------------------------------------------------------------------

extern "C" {

GX_PALETTE_ABOUT_EXPORTS(11.0f, LoadText, IDS_TOOLSPALETTE_NAME, "CMD_PLTTools", IDS_TOOLSPALETTE_DESCRIPTION, 1000,
                         theApp.m_hResources ? theApp.m_hResources : theApp.m_hInstance, IDB_TOOLSPALETTE_LARGE,
                         IDB_TOOLSPALETTE_SMALL)

// The palette window as a child of the parent; the identifier is not used. The window deletes itself
// when destroyed.
GX_EXPORT HWND PltCreateWindow(HWND parent, LONG) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    auto* window = new CTaskDeckDlg;
    if (!window->Create(CWnd::FromHandle(parent))) {
        delete window;
        return nullptr;
    }
    return window->m_hWnd;
}

} // extern "C"
