// GxLinks: the server module of tie methods (aggregated into the Application) and tie sets (into every
// Drawing), with the type library of the tie-method servers' interface as its second library.
#include "tiemethods.h"
#include "tiesets.h"

namespace {

CComModule g_module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(CLSID_XTieMethods, CTieMethodsObject)
OBJECT_ENTRY(CLSID_XTieSets, CTieSetsObject)
END_OBJECT_MAP()

const GUID& kServerLibrary = LIBID_GXLINKSLib;

// The module's type library 2, the tie-method servers' interface.
HRESULT ExtraLibraries(bool on) {
    const std::u16string path = gx::AnsiToWide(g_module.ModulePath() + "\\2");
    ITypeLib* lib = nullptr;
    HRESULT hr = LoadTypeLibEx(path.c_str(), on ? REGKIND_REGISTER : REGKIND_NONE, &lib);
    if (FAILED(hr) || on) {
        if (lib) lib->Release();
        return hr;
    }
    TLIBATTR* attr = nullptr;
    hr = lib->GetLibAttr(&attr);
    if (SUCCEEDED(hr)) {
        hr = UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid, attr->syskind);
        lib->ReleaseTLibAttr(attr);
    }
    lib->Release();
    return hr;
}

} // namespace

#include <gxserverexports.h>
