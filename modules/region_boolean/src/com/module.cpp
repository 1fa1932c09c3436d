// RegionBoolean's server entry points: its one class, PlaneFigure, created in process by its CLSID.
// Registration writes the class (in-process server, apartment threaded, its type library) and the
// module's type library 1; the class has no program id.
#include "planefigure.h"

#include <windows.h>

namespace {

CComModule g_module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_PlaneFigure, regionbool::CPlaneFigure)
END_OBJECT_MAP()

const GUID& kServerLibrary = LIBID_Area;

// Nothing beyond the class and its type library.
HRESULT ExtraLibraries(bool) {
    return S_OK;
}

} // namespace

#include <gxserverexports.h>
