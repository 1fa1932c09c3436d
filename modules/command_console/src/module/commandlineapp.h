// The console module's application object: it picks the language resource module at start, frees
// it at the end, and sends help requests to the host application.
#pragma once

#include <afxdisp.h>
#include <afxwin.h>

class CKVCommandLineApp : public CWinApp {
public:
    CKVCommandLineApp();
    ~CKVCommandLineApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT) override;

    DECLARE_MESSAGE_MAP()
};
