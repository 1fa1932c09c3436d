// The web publisher's application object: it picks the language resource module at start, registers
// the module's class factory, and frees the resource module at the end.
#pragma once

#include <afxdisp.h>
#include <afxwin.h>

class CWebPublisherApp : public CWinApp {
public:
    CWebPublisherApp();
    ~CWebPublisherApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
};
