#include "localtext.h"

#include "gxwin.h"
#include "oleauto.h"
#include "windows.h"

namespace regionbool {

namespace {

using LoadLangBSTRStringProc = VARIANT (*)(const char* moduleName, int32_t id, int32_t reserved);

// The language library's text, empty when the library, its export or its text is missing.
std::u16string LanguageLibraryText(int32_t id) {
    std::u16string text;
    HMODULE library = LoadLibraryA("langpack.dll");
    if (!library) return text;
    if (FARPROC proc = GetProcAddress(library, "LoadLangBSTRString")) {
        VARIANT v = reinterpret_cast<LoadLangBSTRStringProc>(reinterpret_cast<void*>(proc))(kLanguageModuleName, id, 0);
        VARIANT asText;
        VariantInit(&asText);
        if (v.vt != VT_EMPTY && SUCCEEDED(VariantChangeType(&asText, &v, 0, VT_BSTR)) && asText.bstrVal)
            text.assign(asText.bstrVal, SysStringLen(asText.bstrVal));
        VariantClear(&asText);
        VariantClear(&v);
    }
    FreeLibrary(library);
    return text;
}

} // namespace

std::u16string LoadLocalText(int32_t id) {
    std::u16string text = LanguageLibraryText(id);
    if (!text.empty() || id < 0 || id > 0xFFFF) return text;
    const char16_t* own = nullptr;
    const int length = LoadStringW(gx::ModuleFromAddress(reinterpret_cast<const void*>(&LoadLocalText)), UINT(id),
                                   reinterpret_cast<LPWSTR>(&own), 0);
    if (length > 0 && own) text.assign(own, size_t(length));
    return text;
}

} // namespace regionbool
