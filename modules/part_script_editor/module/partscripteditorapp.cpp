// The part-script editor module: its start and end and the exports of the palette protocol.
#include "partscripteditorapp.h"

#include "partscripteditordlg.h"
#include "psmresources.h"
#include "resource.h"

#include <gxole.h>
#include <hostpalette.h>
#include <langpack.h>
#include <windows.h>

#include <string>

PartScriptEditorApp* g_pPartScriptEditorApp = nullptr;

namespace {

PartScriptEditorApp theApp;

} // namespace

PartScriptEditorApp::PartScriptEditorApp() : CWinApp("PartScriptEditor") {
    g_pPartScriptEditorApp = this;
}

PartScriptEditorApp::~PartScriptEditorApp() {
    if (g_pPartScriptEditorApp == this) g_pPartScriptEditorApp = nullptr;
}

BOOL PartScriptEditorApp::InitInstance() {
    // The language library's resource module, when it has one for this module.
    const HINSTANCE resources = LanguageResourceModule(m_hInstance, 0);
    PsmSetResourceModule(resources);
    AfxSetResourceHandle(resources);
    // The template's editor is a "RichEdit20A" control.
    AfxInitRichEdit2();
    return TRUE;
}

int PartScriptEditorApp::ExitInstance() {
    if (HINSTANCE resources = PsmResourceModule(); resources && resources != m_hInstance) {
        AfxSetResourceHandle(m_hInstance);
        FreeLibrary(resources);
    }
    PsmSetResourceModule(nullptr);
    if (m_pPalette) {
        if (m_pPalette->m_hWnd) m_pPalette->DestroyWindow();
        delete m_pPalette;
        m_pPalette = nullptr;
    }
    return CWinApp::ExitInstance();
}

// ---- palette exports ----------------------------------------------------------------------------

extern "C" {

// The bitmaps come from the resource module the editor's scope makes current.
GX_PALETTE_ABOUT_EXPORTS(7.1f, PsmLoadString, IDS_PPM_NAME, "CMD_PLTPARTSCRIPTEDITOR", IDS_PPM_DESCRIPTION, 3,
                         (CPsmResourceScope(), AfxGetResourceHandle()), IDB_PPM_LARGE, IDB_PPM_SMALL)

// The one palette window, made as a child of the host's palette area on the first call.
GX_EXPORT HWND PltCreateWindow(HWND parent, LONG id) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    CPsmResourceScope resources;
    if (!theApp.m_pPalette) theApp.m_pPalette = new PartScriptEditorDlg;
    PartScriptEditorDlg* palette = theApp.m_pPalette;
    if (!palette->m_hWnd) {
        HCURSOR wait = ::SetCursor(::LoadCursorA(nullptr, IDC_WAIT));
        if (palette->Create(IDD_PARTSCRIPTEDITOR, CWnd::FromHandle(parent))) ::SetWindowLongPtrA(palette->m_hWnd, GWLP_ID, id);
        ::SetCursor(wait);
    }
    return palette->m_hWnd;
}

GX_EXPORT int PltTerminate() {
    return 0;
}

} // extern "C"
