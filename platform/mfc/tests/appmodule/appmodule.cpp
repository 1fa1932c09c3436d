// A library with an application object, loaded by the application-object tests: it writes what its
// InitInstance and ExitInstance saw to the file $GXMFC_APP_LOG, and its InitInstance fails while
// $GXMFC_APP_FAIL is set. It is an in-process server too: one creatable automation class, whose
// factory its InitInstance registers, and the server exports over the class factories.
#include <afxdisp.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void Log(const std::string& line) {
    const char* path = std::getenv("GXMFC_APP_LOG");
    if (std::FILE* f = path ? std::fopen(path, "a") : nullptr) {
        std::fprintf(f, "%s\n", line.c_str());
        std::fclose(f);
    }
}

class CLibraryApp : public CWinApp {
public:
    CLibraryApp() : CWinApp("library app") {}
    BOOL InitInstance() override {
        Log(std::string("init") + (AfxGetApp() == this ? " own-app" : " other-app") +
            (AfxGetModuleState() == AfxGetStaticModuleState() ? " own-state" : " other-state") +
            (m_hInstance && AfxGetInstanceHandle() == m_hInstance ? " own-instance" : " no-instance"));
        if (!CWinApp::InitInstance()) return FALSE;
        COleObjectFactory::RegisterAll();
        return std::getenv("GXMFC_APP_FAIL") ? FALSE : TRUE;
    }
    int ExitInstance() override {
        Log(std::string("exit") + (AfxGetApp() == this ? " own-app" : " other-app"));
        return CWinApp::ExitInstance();
    }
};

CLibraryApp theApp;

} // namespace

// The application's name inside the library's state, and in the caller's.
GX_EXPORT const char* LibraryAppName() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxGetAppName();
}
GX_EXPORT const char* CallerAppName() {
    return AfxGetAppName();
}
// The program's application name under the program's state, asked from inside the library's state.
GX_EXPORT const char* ProgramAppName() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    AFX_MAINTAIN_STATE2 program(AfxGetAppModuleState());
    return AfxGetAppName();
}
// A help request of the library's application.
GX_EXPORT void LibraryHelp(DWORD_PTR data) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    AfxGetApp()->WinHelp(data, HELP_CONTEXT);
}

// The creatable class: "Twice" doubles, "Refuse" fails with a member's exception, "Crash" with a
// status code; each object locks the library.
class CProbe : public CCmdTarget {
    DECLARE_DYNCREATE(CProbe)
    DECLARE_OLECREATE(CProbe)
public:
    CProbe() {
        EnableAutomation();
        AfxOleLockApp();
    }
    ~CProbe() override { AfxOleUnlockApp(); }
    LONG Twice(LONG v) { return 2 * v; }
    void Refuse() { AfxThrowOleDispatchException(7, "refused", 42); }
    void Crash() { AfxThrowOleException(E_ACCESSDENIED); }
    DECLARE_DISPATCH_MAP()
};
IMPLEMENT_DYNCREATE(CProbe, CCmdTarget)
IMPLEMENT_OLECREATE(CProbe, "GxMfcTest.Probe.1", 0x5EED0100, 0x0001, 0x0002, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60,
                    0x70, 0x81)
BEGIN_DISPATCH_MAP(CProbe, CCmdTarget)
DISP_FUNCTION(CProbe, "Twice", &CProbe::Twice, VT_I4, VTS_I4)
DISP_FUNCTION(CProbe, "Refuse", &CProbe::Refuse, VT_EMPTY, VTS_NONE)
DISP_FUNCTION(CProbe, "Crash", &CProbe::Crash, VT_EMPTY, VTS_NONE)
END_DISPATCH_MAP()

GX_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID iid, LPVOID* object) {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxDllGetClassObject(clsid, iid, object);
}
GX_EXPORT HRESULT DllCanUnloadNow() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return AfxDllCanUnloadNow();
}
GX_EXPORT HRESULT DllRegisterServer() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return COleObjectFactory::UpdateRegistryAll(TRUE) ? S_OK : SELFREG_E_CLASS;
}
GX_EXPORT HRESULT DllUnregisterServer() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return COleObjectFactory::UpdateRegistryAll(FALSE) ? S_OK : SELFREG_E_CLASS;
}
