// The style manager's resource module and message boxes.
#include "smresources.h"

#include "resource.h"

#include <coredb.h>

namespace smresources {
// Keeps the module handle the palette's strings come from and makes it MFC's resource handle for
// the life of a scope object. Message boxes read both text and caption through the same loader.
// With a null handle the scope switches nothing, so loads use the handle already current.
HINSTANCE g_resources = nullptr;
} // namespace smresources

void SwatchbookSetResourceModule(HINSTANCE resources) {
    smresources::g_resources = resources;
}

HINSTANCE SwatchbookResourceModule() {
    return smresources::g_resources;
}

CSmResourceScope::CSmResourceScope() : m_previous(AfxGetResourceHandle()) {
    if (smresources::g_resources) AfxSetResourceHandle(smresources::g_resources);
}

CSmResourceScope::~CSmResourceScope() {
    AfxSetResourceHandle(m_previous);
}

CString SmLoadString(UINT id) {
    CSmResourceScope scope;
    CString text;
    text.LoadString(id);
    return text;
}

int SmMessageBox(UINT textId, UINT type) {
    CSmResourceScope scope;
    // SmLoadString opens a scope of its own; nested scopes unwind in reverse, so this one is still
    // in force afterwards.
    const CString text = SmLoadString(textId);
    const CString caption = SmLoadString(IDS_SM_CAPTION);
    return ::MessageBoxA(AppGetWindow(AppGetCurrentApp()), text, caption, type);
}

void SmRedrawNow(HWND window) {
    if (!window) return;
    ::InvalidateRect(window, nullptr, TRUE);
    ::UpdateWindow(window);
}
