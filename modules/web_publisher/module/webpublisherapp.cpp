// The module: its application object, which takes its texts and dialogs from the host's language
// resource module when there is one, and the exports of the in-process server.
#include "webpublisherapp.h"

#include "colorbutton.h"
#include "webpublisher.h"

#include <gxole.h>
#include <langpack.h>
#include <objbase.h>

namespace {

CWebPublisherApp theApp;

// {4989C189-9C27-4979-BB6E-05A4F88A89EE}
constexpr CLSID kPublisherClsid = {0x4989C189, 0x9C27, 0x4979, {0xBB, 0x6E, 0x05, 0xA4, 0xF8, 0x8A, 0x89, 0xEE}};

// The one creatable class: a new CWebPublisher for each request (no multiple-instance flag).
COleObjectFactory publisherFactory(kPublisherClsid, RUNTIME_CLASS(CWebPublisher), FALSE, "Bimerra.WebPublish.1",
                                   AfxGetStaticModuleState());

} // namespace

// The name the class library gives an application without a title string: its module's.
CWebPublisherApp::CWebPublisherApp() : CWinApp("WebPublisher") {}
CWebPublisherApp::~CWebPublisherApp() = default;

BOOL CWebPublisherApp::InitInstance() {
    WebPublisherPickColorMessage();
    // The language library is asked for the resource module and let go at once; the resource module
    // it answered stays loaded until ExitInstance.
    AfxSetResourceHandle(LanguageResourceModule(m_hInstance, 0));
    COleObjectFactory::RegisterAll();
    return TRUE;
}

int CWebPublisherApp::ExitInstance() {
    const int result = CWinApp::ExitInstance();
    const HINSTANCE resources = AfxGetResourceHandle();
    if (resources && resources != m_hInstance) FreeLibrary(resources);
    AfxSetResourceHandle(m_hInstance);
    return result;
}

// ---- exports -------------------------------------------------------------------------------------

GX_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxDllGetClassObject(clsid, riid, ppv);
}

GX_EXPORT HRESULT DllCanUnloadNow() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxDllCanUnloadNow();
}

// Registers the module's class; a registration that failed is reported as such.
GX_EXPORT HRESULT DllRegisterServer() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return COleObjectFactory::UpdateRegistryAll(TRUE) ? S_OK : SELFREG_E_CLASS;
}
