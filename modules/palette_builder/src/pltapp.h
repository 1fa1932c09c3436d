// PaletteBuilder's application object: it picks the language resource module at start, registers the
// module's class factories, and frees the resource module at the end.
#pragma once

#include <afxdisp.h>
#include <afxwin.h>

class CPLTToolApp : public CWinApp {
public:
    CPLTToolApp();
    ~CPLTToolApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;

    // The module resources are read from: the language module's, else the module's own.
    HINSTANCE m_hResources = nullptr;
};

// The module's resource module (its own instance until the application started).
HINSTANCE PaletteBuilderResources();
// Resource string `id` read into a buffer of `size` characters (at most size - 1 used).
CString PaletteBuilderString(UINT id, int size);
