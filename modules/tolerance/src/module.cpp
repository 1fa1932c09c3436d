// FramePlacer's server entry points: its one class, InsertTolerance, created in process by its CLSID
// or its program ids. Registration writes the class (in-process server, apartment threaded,
// programmable, its type library), the two program ids and the module's type library 1.
#include "inserttolerance.h"

#include <windows.h>

namespace {

CComModule g_module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_InsertTolerance, frameplacer::CInsertTolerance)
END_OBJECT_MAP()

const GUID& kServerLibrary = LIBID_FRAMEPLACERLib;

// Nothing beyond the class and its type library.
HRESULT ExtraLibraries(bool) {
    return S_OK;
}

} // namespace

#include <gxserverexports.h>
