// A library with an application object, loaded by the application-object tests: it writes what its
// InitInstance and ExitInstance saw to the file $GXMFC_APP_LOG, and its InitInstance fails while
// $GXMFC_APP_FAIL is set.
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
