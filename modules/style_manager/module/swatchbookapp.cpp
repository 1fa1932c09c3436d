// The style manager palette module: its application object and the exports of the palette protocol.
#include "swatchbookapp.h"

#include "resource.h"
#include "smdialog.h"
#include "smresources.h"

#include <afxdisp.h>
#include <gxole.h>
#include <hostpalette.h>
#include <langpack.h>
#include <windows.h>

#include <string>

namespace {

CSwatchbookApp theApp;

} // namespace

CSwatchbookApp::CSwatchbookApp() : CWinApp("Swatchbook") {}

CSwatchbookApp::~CSwatchbookApp() = default;

BOOL CSwatchbookApp::InitInstance() {
    m_hResources = LanguageResourceModule(m_hInstance, 0);
    AfxSetResourceHandle(m_hResources);
    SwatchbookSetResourceModule(m_hResources);
    return CWinApp::InitInstance();
}

int CSwatchbookApp::ExitInstance() {
    const int result = CWinApp::ExitInstance();
    if (m_hResources && m_hResources != m_hInstance) FreeLibrary(m_hResources);
    m_hResources = nullptr;
    SwatchbookSetResourceModule(nullptr);
    return result;
}

// ---- palette exports ----------------------------------------------------------------------------

extern "C" {

GX_PALETTE_ABOUT_EXPORTS(7.1f, SmLoadString, IDS_SM_PALETTE_NAME, "CMD_PLTSTYLEMANAGER", IDS_SM_PALETTE_DESCRIPTION, 0,
                         theApp.m_hResources ? theApp.m_hResources : theApp.m_hInstance, IDB_SM_PALETTE_LARGE,
                         IDB_SM_PALETTE_SMALL)

// The palette frame as a hidden child of the parent; the identifier is not used. The frame deletes
// itself when its window is destroyed.
GX_EXPORT HWND PltCreateWindow(HWND parent, LONG) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return SmCreatePaletteWindow(parent);
}

} // extern "C"
