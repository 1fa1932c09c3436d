// Extension modules: their state and the chain of their libraries.
#include "afxwin.h"

#include <algorithm>
#include <mutex>
#include <vector>

// Keeps a list of extension library objects, newest first, behind one lock. Constructing a
// CDynLinkLibrary enters it and destroying it takes it out. AfxInitExtensionModule must fill the
// state before the constructor copies its handles, and AfxTermExtensionModule destroys the
// module's objects and clears the state.
IMPLEMENT_DYNAMIC(CDynLinkLibrary, CCmdTarget)

namespace {

std::mutex g_chainLock;
std::vector<CDynLinkLibrary*> g_chain; // newest first, as the libraries are searched

} // namespace

BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule) {
    state.hModule = hModule;
    state.hResource = hModule;
    state.bInitialized = TRUE;
    return TRUE;
}

void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL) {
    if (!state.bInitialized) return;
    std::vector<CDynLinkLibrary*> gone;
    {
        std::lock_guard guard(g_chainLock);
        // The partition is stable because the libraries that stay must keep their newest-first
        // order.
        auto mine = std::stable_partition(g_chain.begin(), g_chain.end(),
                                          [&](CDynLinkLibrary* l) { return l->m_hModule != state.hModule; });
        gone.assign(mine, g_chain.end());
        g_chain.erase(mine, g_chain.end());
    }
    // Deleted after the lock is released: the destructor takes g_chainLock too, and one thread
    // must not lock a std::mutex twice.
    for (CDynLinkLibrary* library : gone) {
        library->m_hModule = nullptr; // already out of the chain
        delete library;
    }
    state = AFX_EXTENSION_MODULE{};
}

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem)
    : m_hModule(state.hModule), m_hResource(state.hResource), m_bSystem(bSystem) {
    std::lock_guard guard(g_chainLock);
    g_chain.insert(g_chain.begin(), this);
}

CDynLinkLibrary::~CDynLinkLibrary() {
    std::lock_guard guard(g_chainLock);
    g_chain.erase(std::remove(g_chain.begin(), g_chain.end(), this), g_chain.end());
}

int AFXAPI AfxExtensionLibraryCount(HMODULE hModule) {
    std::lock_guard guard(g_chainLock);
    return static_cast<int>(std::count_if(g_chain.begin(), g_chain.end(), [&](CDynLinkLibrary* l) {
        // A null hModule counts every library.
        return !hModule || l->m_hModule == hModule;
    }));
}
