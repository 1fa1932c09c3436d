// The module part of a test extension server, included once after its class: the one class
// GX_TEST_EXT_CLASS served under GX_TEST_EXT_CLSID with the type library GX_TEST_EXT_LIBID, its
// registration (the InprocServer32 key, so that the type information can make it) and the class
// object exports.
#pragma once

namespace {

CComModule _Module;

BEGIN_OBJECT_MAP(ObjectMap)
OBJECT_ENTRY(GX_TEST_EXT_CLSID, GX_TEST_EXT_CLASS)
END_OBJECT_MAP()

struct ModuleInit {
    ModuleInit() { _Module.Init(ObjectMap, nullptr, &GX_TEST_EXT_LIBID); }
    ~ModuleInit() { _Module.Term(); }
} const moduleInit;

} // namespace

GX_EXPORT HRESULT DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* ppv) {
    return _Module.GetClassObject(clsid, riid, ppv);
}

GX_EXPORT HRESULT DllCanUnloadNow() {
    return _Module.GetLockCount() == 0 ? S_OK : S_FALSE;
}

GX_EXPORT HRESULT DllRegisterServer() {
    const std::string clsid = gx::ole::ProxyGuidText(GX_TEST_EXT_CLSID);
    std::string script = "HKCR { NoRemove CLSID { ForceRemove " + clsid +
                         " = s 'test extension' { InprocServer32 = s '%MODULE%' } } }";
    std::string expanded;
    gx::atl::ExpandRegistrarScript(script, {{"MODULE", _Module.ModulePath()}}, expanded);
    const HRESULT hr = gx::atl::RunRegistrarScript(expanded, true);
    return FAILED(hr) ? hr : _Module.RegisterServer(TRUE);
}

GX_EXPORT HRESULT DllUnregisterServer() {
    return S_OK;
}
