// The HierarchyChart module: its application object (the language resource module chosen at start
// and freed at the end) and its one export, the chart wizard.
#include "chartnode.h"
#include "chartwizard.h"

#include <afxdisp.h>
#include <langpack.h>
#include <windows.h>

namespace {

class CHierarchyChartApp : public CWinApp {
public:
    CHierarchyChartApp() : CWinApp("HierarchyChart") {}

    BOOL InitInstance() override {
        m_hResources = LanguageResourceModule(m_hInstance, 0);
        AfxSetResourceHandle(m_hResources);
        hierarchy_chart::SetChartResourceModule(m_hResources);
        return CWinApp::InitInstance();
    }

    int ExitInstance() override {
        const int result = CWinApp::ExitInstance();
        if (m_hResources && m_hResources != m_hInstance) FreeLibrary(m_hResources);
        m_hResources = nullptr;
        return result;
    }

    // Help goes to a help object only, and the module sets none: the pages' Help does nothing.
    void WinHelp(DWORD_PTR, UINT) override {}

    HINSTANCE m_hResources = nullptr; // the language resource module, else the module's own instance
};

CHierarchyChartApp theApp;

} // namespace

extern "C" {

// The chart wizard: 1 when the chart was drawn into the active drawing, else 0.
GX_EXPORT LONG HierarchyChartWizard() {
    AFX_MANAGE_STATE(AfxGetStaticModuleState());
    return hierarchy_chart::RunChartWizard(hierarchy_chart::ModuleWizardSettings(), &theApp);
}

} // extern "C"
