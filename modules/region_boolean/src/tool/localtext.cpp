#include "localtext.h"

#include "gxwin.h"
#include "oleauto.h"
#include "windows.h"

namespace regionbool {

namespace {

using LoadLangBSTRStringProc = VARIANT (*)(const char* moduleName, int32_t id, int32_t reserved);

// The language library, looked up on first use and kept with its text export (none when the library
// or the export is missing) until ReleaseLanguageLibrary; the process's end unloads it.
struct LanguageLibrary {
    bool looked = false;
    HMODULE module = nullptr;
    LoadLangBSTRStringProc text = nullptr;

    void Release() {
        if (module) FreeLibrary(module);
        *this = LanguageLibrary{};
    }
    LoadLangBSTRStringProc Text() {
        if (!looked) {
            looked = true;
            module = LoadLibraryA("langpack.dll");
            if (FARPROC proc = module ? GetProcAddress(module, "LoadLangBSTRString") : nullptr)
                text = reinterpret_cast<LoadLangBSTRStringProc>(reinterpret_cast<void*>(proc));
        }
        return text;
    }
};

LanguageLibrary& KeptLanguageLibrary() {
    static LanguageLibrary library;
    return library;
}

// The language library's text, empty when the library, its export or its text is missing.
std::u16string LanguageLibraryText(int32_t id) {
    std::u16string text;
    const LoadLangBSTRStringProc load = KeptLanguageLibrary().Text();
    if (!load) return text;
    VARIANT v = load(kLanguageModuleName, id, 0);
    VARIANT asText;
    VariantInit(&asText);
    if (v.vt != VT_EMPTY && SUCCEEDED(VariantChangeType(&asText, &v, 0, VT_BSTR)) && asText.bstrVal)
        text.assign(asText.bstrVal, SysStringLen(asText.bstrVal));
    VariantClear(&asText);
    VariantClear(&v);
    return text;
}

} // namespace

void ReleaseLanguageLibrary() { KeptLanguageLibrary().Release(); }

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
