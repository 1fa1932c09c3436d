// GxUcsManager: the server module of the named coordinate systems, created only as an aggregate of a
// Drawing object.
#include "nameducs.h"

namespace {

CComModule g_module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_XNamedUCSs, CNamedUCSsObject)
END_OBJECT_MAP()

const GUID& kServerLibrary = LIBID_GXUCSMANAGERLib;

// Nothing beyond the map and its type library.
HRESULT ExtraLibraries(bool) {
    return S_OK;
}

} // namespace

#include <gxserverexports.h>
