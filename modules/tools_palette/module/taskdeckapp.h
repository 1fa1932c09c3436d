// The tools palette's module object: the language resource module picked at start and freed at the
// end, and one more load of the module itself once the class library has started.
#pragma once

#include <afxwin.h>

class CTaskDeckApp : public CWinApp {
public:
    CTaskDeckApp();
    ~CTaskDeckApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    HINSTANCE m_hResources = nullptr; // the language resource module, else the module's own instance
};
