/*
 * Shares one initialised DWG toolkit among its users through a use count, and routes its progress
 * to whichever meter is current. The first acquire installs the hooks and initialises the toolkit,
 * and the release that brings the count to zero shuts it down. Count, save hold and current meter
 * are plain globals without a lock, so calls must not overlap between threads.
 */
#include "import/dgntoolkit.h"

#include "import/toolkitio.h"
#include "import/toolkitreadstream.h"

#include "filterentry.h"
#include "progressmeter.h"

#include "dwgdb/dwgdb.h"

#include <coredb.h>

namespace {

int g_useCount = 0;
bool g_savesHold = false;
CProgressMeter* g_meter = nullptr;

} // namespace

CString DgnAdinitPath() {
    char folder[256] = "";
    GetPlugInDir(0, folder, 255);
    return CString(folder) + "adinit.dat";
}

// A failure leaves the count unchanged: the caller owes no release, and the next call tries to
// initialise again.
int DgnToolkitAcquire() {
    if (g_useCount == 0) {
        // The hooks before every initialisation: another program part may have set its own since.
        TkHooks hooks{};
        FillToolkitHooks(hooks);
        TkSetHooks(&hooks);
        int16_t error = 0;
        if (!TkInitialize(DgnAdinitPath(), &error) || error != 0) {
            const int16_t last = error ? error : TkLastError();
            return last - TOOLKIT_ERROR_BASE;
        }
    }
    ++g_useCount;
    return 0;
}

void DgnToolkitRelease() {
    if (g_useCount == 0) return;
    if (--g_useCount == 0) TkShutdown();
}

// No release matches this hold, so the count stays at one or more and a finishing import cannot
// shut the toolkit down before detach.
int DgnToolkitHoldForSaves() {
    if (g_savesHold) return 0;
    const int error = DgnToolkitAcquire();
    if (error == 0) g_savesHold = true;
    return error;
}

void DgnToolkitDetach() {
    TkSetLoadProgressCallback(nullptr);
    TkSetSaveProgressCallback(nullptr);
    // Shuts down once, whatever the count. With the count then at zero, a late DgnToolkitRelease
    // does nothing.
    if (g_useCount > 0 && TkIsInitialized()) TkShutdown();
    g_useCount = 0;
    g_savesHold = false;
}

int DgnToolkitUseCount() {
    return g_useCount;
}

void ToolkitProgressCallback(short value) {
    if (g_meter && value >= 0 && value <= 100) g_meter->SetPos(static_cast<UINT>(value));
}

// Scopes may nest: each one restores the meter it found, so they must end in reverse order of
// creation.
CToolkitMeterScope::CToolkitMeterScope(CProgressMeter* meter) : m_previous(g_meter) {
    g_meter = meter;
}

CToolkitMeterScope::~CToolkitMeterScope() {
    g_meter = m_previous;
    // The toolkit keeps no callback into a driver that has ended (or a module that may unload).
    if (!g_meter) {
        TkSetLoadProgressCallback(nullptr);
        TkSetSaveProgressCallback(nullptr);
    }
}

CProgressMeter* GetToolkitMeter() {
    return g_meter;
}

CString DgnMeterText(UINT id, const char* literal, const CString& title) {
    CString text = LoadFilterString(id);
    if (text.IsEmpty()) text = literal;
    return text + title;
}
