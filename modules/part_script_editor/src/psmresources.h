// The part-script editor's resource module: the language module the module took at start, else the
// module's own. Every text, menu, bitmap and template is loaded under a CPsmResourceScope.
#pragma once

#include <afxwin.h>

// The module's resource handle; null until the module sets it (then the current handle is used).
HINSTANCE PsmResourceModule();
void PsmSetResourceModule(HINSTANCE module);

// Makes the resource module the class library's resource handle for the scope.
class CPsmResourceScope {
public:
    CPsmResourceScope();
    ~CPsmResourceScope();
    CPsmResourceScope(const CPsmResourceScope&) = delete;
    CPsmResourceScope& operator=(const CPsmResourceScope&) = delete;

private:
    HINSTANCE m_previous;
};

// A string of the resource module ("" when it lacks it).
CString PsmLoadString(UINT id);
