// The registration of a proxy/stub module: every interface of its table under HKCR\Interface
// (name, NumMethods, ProxyStubClsid32) and the module itself as that class, the first interface's
// IID. gxidl generates the table and the two exports that call this.
#pragma once

#include "atlbase.h"

#include <string>

namespace gx::ole {

struct ProxyInterface {
    IID iid;
    const char* name;
    unsigned methods; // vtable slots, IUnknown's included
};

inline std::string ProxyGuidText(const GUID& guid) {
    OLECHAR text[40];
    StringFromGUID2(guid, text, 40);
    return gx::WideToAnsi(text);
}

// Registers (or unregisters) the interfaces as the registrar script of the module holding `table`.
inline HRESULT RegisterProxyInterfaces(const ProxyInterface* table, size_t count, bool bRegister) {
    if (count == 0) return S_OK;
    const std::string ps = ProxyGuidText(table[0].iid);
    std::string script = "HKCR\n{\n    NoRemove Interface\n    {\n";
    for (size_t i = 0; i < count; ++i)
        script += "        ForceRemove " + ProxyGuidText(table[i].iid) + " = s '" + table[i].name +
                  "'\n        {\n            NumMethods = s '" + std::to_string(table[i].methods) +
                  "'\n            ProxyStubClsid32 = s '" + ps + "'\n        }\n";
    script += "    }\n    NoRemove CLSID\n    {\n        ForceRemove " + ps +
              " = s 'PSFactoryBuffer'\n        {\n            InprocServer32 = s '%MODULE%'\n            {\n"
              "                val ThreadingModel = s 'Both'\n            }\n        }\n    }\n}\n";
    char path[4096];
    const DWORD n = GetModuleFileNameA(gx::ModuleFromAddress(table), path, sizeof path);
    if (n == 0 || n >= sizeof path) return E_FAIL;
    std::string expanded;
    if (!gx::atl::ExpandRegistrarScript(script, {{"MODULE", std::string(path, n)}}, expanded))
        return E_UNEXPECTED;
    return gx::atl::RunRegistrarScript(expanded, bRegister);
}

} // namespace gx::ole
