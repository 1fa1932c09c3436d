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

// The palette's version whatever is asked.
GX_EXPORT VARIANT PltQuery(VARIANT) {
    return PaletteVersion(7.1f);
}

GX_EXPORT BSTR PltGetName() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    const CString name = SmLoadString(IDS_SM_PALETTE_NAME);
    return PaletteNameAndCommand(name, "CMD_PLTSTYLEMANAGER");
}

GX_EXPORT BSTR PltGetDescription() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    const CString text = SmLoadString(IDS_SM_PALETTE_DESCRIPTION);
    return gx::BstrFromAnsi(static_cast<LPCSTR>(text));
}

GX_EXPORT LONG PltGetHelpID() {
    return 0;
}

GX_EXPORT IDispatch* PltGetPicture(BOOL large, BOOL) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return PaletteBitmapPicture(theApp.m_hResources ? theApp.m_hResources : theApp.m_hInstance,
                                large ? IDB_SM_PALETTE_LARGE : IDB_SM_PALETTE_SMALL);
}

// The palette frame as a hidden child of the parent; the identifier is not used. The frame deletes
// itself when its window is destroyed.
GX_EXPORT HWND PltCreateWindow(HWND parent, LONG) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return SmCreatePaletteWindow(parent);
}

} // extern "C"
