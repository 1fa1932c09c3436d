// The web publisher's application object.
#pragma once

#include <afxwin.h>

class CWebPublisherApp : public CWinApp {
public:
    CWebPublisherApp();
    BOOL InitInstance() override;
};
