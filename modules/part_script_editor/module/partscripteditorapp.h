// PartScriptEditorApp: the part-script editor module's application object. It holds the one palette
// window, made on the first request and deleted when the module ends.
#pragma once

#include <afxwin.h>

class PartScriptEditorDlg;

class PartScriptEditorApp : public CWinApp {
public:
    PartScriptEditorApp();
    ~PartScriptEditorApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    PartScriptEditorDlg* m_pPalette = nullptr;
};

// The module's application object, set by its constructor.
extern PartScriptEditorApp* g_pPartScriptEditorApp;
