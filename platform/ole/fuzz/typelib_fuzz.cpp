// Reads arbitrary bytes as a type-library blob; a blob the reader accepts is loaded and every type
// info of both views is walked: attributes, functions with their parameters, constants, names,
// references and documentation. Any crash or sanitizer report is a fault.
#include "gxtypelib.h"
#include "gxwin.h"
#include "oleauto.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Walk(ITypeInfo* info, int depth) {
    TYPEATTR* a = nullptr;
    if (FAILED(info->GetTypeAttr(&a))) return;
    for (UINT f = 0; f < a->cFuncs; ++f) {
        FUNCDESC* fd = nullptr;
        if (FAILED(info->GetFuncDesc(f, &fd))) std::abort();
        BSTR names[8];
        UINT count = 0;
        if (SUCCEEDED(info->GetNames(fd->memid, names, 8, &count)))
            for (UINT i = 0; i < count; ++i)
                SysFreeString(names[i]);
        for (SHORT p = 0; p < fd->cParams; ++p)
            for (const TYPEDESC* t = &fd->lprgelemdescParam[p].tdesc;
                 t && (t->vt == VT_PTR || t->vt == VT_SAFEARRAY); t = t->lptdesc)
                ;
        info->ReleaseFuncDesc(fd);
    }
    for (UINT v = 0; v < a->cVars; ++v) {
        VARDESC* vd = nullptr;
        if (FAILED(info->GetVarDesc(v, &vd))) std::abort();
        info->ReleaseVarDesc(vd);
    }
    BSTR name = nullptr, doc = nullptr;
    info->GetDocumentation(MEMBERID_NIL, &name, &doc, nullptr, nullptr);
    SysFreeString(name);
    SysFreeString(doc);
    if (depth < 4) {
        for (UINT i = 0; i <= a->cImplTypes; ++i) {
            HREFTYPE ref;
            ITypeInfo* other = nullptr;
            if (SUCCEEDED(info->GetRefTypeOfImplType(i == a->cImplTypes ? UINT(-1) : i, &ref)) &&
                SUCCEEDED(info->GetRefTypeInfo(ref, &other))) {
                Walk(other, depth + 1);
                other->Release();
            }
        }
    }
    info->ReleaseTypeAttr(a);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool once = [] {
        gx::RegistrySetFile(""); // imported types are looked up in an empty registry
        return true;
    }();
    (void)once;
    const std::string_view blob(reinterpret_cast<const char*>(data), size);
    ITypeLib* lib = nullptr;
    if (FAILED(gx::ole::LoadTypeLibFromBlob(blob, &lib))) return 0;
    for (UINT i = 0; i < lib->GetTypeInfoCount(); ++i) {
        ITypeInfo* info = nullptr;
        if (FAILED(lib->GetTypeInfo(i, &info))) std::abort();
        Walk(info, 0);
        info->Release();
    }
    BOOL found;
    lib->IsName(const_cast<LPOLESTR>(u"Name"), 0, &found);
    lib->Release();
    return 0;
}
