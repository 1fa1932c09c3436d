// The console module: its application object and the exports of the palette protocol.
#include "commandlineapp.h"

#include "commandspp.h"
#include "consoledlg.h"
#include "kvlapi_appmain.h"
#include "kvlbridge.h"
#include "resource.h"

#include <coredb.h>
#include <gxole.h>
#include <hostpalette.h>
#include <langpack.h>
#include <windows.h>

#include <string>

namespace {

CKVCommandLineApp theApp;

CString LoadText(UINT id) {
    CAppResourceScope resources;
    CString text;
    text.LoadString(id);
    return text;
}

} // namespace

BEGIN_MESSAGE_MAP(CKVCommandLineApp, CWinApp)
    ON_COMMAND(ID_HELP, &CWinApp::OnHelp)
END_MESSAGE_MAP()

CKVCommandLineApp::CKVCommandLineApp() : CWinApp("CommandConsole") {}
CKVCommandLineApp::~CKVCommandLineApp() = default;

BOOL CKVCommandLineApp::InitInstance() {
    appSetResourceModule(m_hInstance);
    appSetAliasPageClass(RUNTIME_CLASS(CCommandsPP));
    // The language library's resource module, when it has one for this module.
    if (HINSTANCE answer = LanguageResourceModule(m_hInstance, 0); answer != m_hInstance) {
        appSetResourceModule(answer);
        AfxSetResourceHandle(answer);
    }
    return TRUE;
}

int CKVCommandLineApp::ExitInstance() {
    // Console windows kept for a drag site the tracker held go with the module.
    CConsoleDlg::FreeKeptSites();
    if (HINSTANCE resources = AfxGetResourceHandle(); resources && resources != m_hInstance) {
        AfxSetResourceHandle(m_hInstance);
        FreeLibrary(resources);
    }
    appSetResourceModule(nullptr);
    return CWinApp::ExitInstance();
}

// Help for the console is the host's help.
void CKVCommandLineApp::WinHelp(DWORD_PTR dwData, UINT nCmd) {
    AFX_MANAGE_STATE(AfxGetAppModuleState());
    if (CWinApp* host = AfxGetApp(); host && host != this) host->WinHelp(dwData, nCmd);
}

// ---- palette exports ----------------------------------------------------------------------------

extern "C" {

GX_EXPORT VARIANT PltQuery(VARIANT query) {
    VARIANT answer;
    VariantInit(&answer);
    if (query.vt == VT_I2 && (query.iVal == 0 || query.iVal == 1)) {
        answer.vt = VT_I4;
        answer.lVal = query.iVal == 0 ? 8 : 4;
    } else if (query.vt == VT_I4 && query.lVal == 0) {
        answer.vt = VT_R4;
        answer.fltVal = 15.0f;
    }
    return answer;
}

GX_EXPORT BSTR PltGetName() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    const CString name = LoadText(IDS_CONSOLE_NAME);
    return gx::BstrFromAnsi(std::string(static_cast<LPCSTR>(name)) + "#CMD_KVCONSOLE");
}

GX_EXPORT BSTR PltGetDescription() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    const CString text = LoadText(IDS_CONSOLE_DESCRIPTION);
    return gx::BstrFromAnsi(static_cast<LPCSTR>(text));
}

GX_EXPORT LONG PltGetHelpID() {
    return 6000;
}

GX_EXPORT IDispatch* PltGetPicture(BOOL large, BOOL) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CAppResourceScope resources;
    return PaletteBitmapPicture(AfxGetResourceHandle(), large ? IDB_CONSOLE_LARGE : IDB_CONSOLE_SMALL);
}

// The console window, made as a child of the host's palette area; it deletes itself when destroyed.
GX_EXPORT HWND PltCreateWindow(HWND parent, LONG) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CAppResourceScope resources;
    auto* window = new CConsoleDlg;
    if (!window->Create(CWnd::FromHandle(parent))) {
        delete window;
        return nullptr;
    }
    return window->m_hWnd;
}

GX_EXPORT int PltInitialize(void*, HWND mainFrame) {
    return appInitialize(theApp.m_hInstance, mainFrame);
}

GX_EXPORT int PltTerminate() {
    return appTerminate();
}

GX_EXPORT CZOZOziDrag* PltKVLQueryDragSite() {
    return bridgeQueryDragSite();
}

} // extern "C"
