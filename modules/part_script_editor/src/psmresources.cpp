// The part-script editor's resource module and the scope that switches to it.
#include "psmresources.h"

namespace {

HINSTANCE g_resourceModule = nullptr;

} // namespace

HINSTANCE PsmResourceModule() {
    return g_resourceModule;
}

void PsmSetResourceModule(HINSTANCE module) {
    g_resourceModule = module;
}

CPsmResourceScope::CPsmResourceScope() : m_previous(AfxGetResourceHandle()) {
    if (g_resourceModule) AfxSetResourceHandle(g_resourceModule);
}

CPsmResourceScope::~CPsmResourceScope() {
    AfxSetResourceHandle(m_previous);
}

CString PsmLoadString(UINT id) {
    CPsmResourceScope resources;
    CString text;
    text.LoadString(id);
    return text;
}
