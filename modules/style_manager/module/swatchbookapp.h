// The style manager palette's module object: the language resource module picked at start and freed
// at the end.
#pragma once

#include <afxwin.h>

class CSwatchbookApp : public CWinApp {
public:
    CSwatchbookApp();
    ~CSwatchbookApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    HINSTANCE m_hResources = nullptr; // the language resource module, else the module's own instance
};
