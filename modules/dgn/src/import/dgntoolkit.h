// The DWG toolkit as DgnTranslator holds it: one module-wide use count for imports and saves. An
// import takes the toolkit and gives it back (the last one shuts it down); the first save takes it
// once for the rest of the process; the module's detach shuts down a toolkit still held. The file and
// memory hooks are registered before each initialisation. Progress of a load or save goes to the
// meter of the driver that runs it, and to no meter once that driver has ended.
#pragma once

#include <afx.h>

class CProgressMeter;

// The plug-in folder's "adinit.dat".
CString DgnAdinitPath();
// Takes the toolkit: 0, or the toolkit's error less 31755 when it cannot be initialised.
int DgnToolkitAcquire();
// Gives back what DgnToolkitAcquire took.
void DgnToolkitRelease();
// The saves' hold: taken once per process (0, or the error as above).
int DgnToolkitHoldForSaves();
// Module detach: shuts the toolkit down when it is still held.
void DgnToolkitDetach();
int DgnToolkitUseCount();

// The toolkit's progress callback: values 0..100 set the registered meter's position.
void ToolkitProgressCallback(short value);
// Registers a meter for the callback while it lives; when the last scope ends, the toolkit's load and
// save progress callbacks are cleared.
class CToolkitMeterScope {
public:
    explicit CToolkitMeterScope(CProgressMeter* meter);
    ~CToolkitMeterScope();
    CToolkitMeterScope(const CToolkitMeterScope&) = delete;
    CToolkitMeterScope& operator=(const CToolkitMeterScope&) = delete;

private:
    CProgressMeter* m_previous;
};
CProgressMeter* GetToolkitMeter();

// A meter's text: the resource string (or its literal) followed by the meter's title.
CString DgnMeterText(UINT id, const char* literal, const CString& title);
