// The language library's texts: what LoadLangBSTRString answers, installed by tests per module file
// name, language and id, and the switches that make the library absent or its export missing.
#include "hostapp.h"
#include "langpack.h"

#include "gxwin.h"
#include "windows.h"

#include <map>
#include <mutex>
#include <tuple>

namespace {

struct Texts {
    std::mutex mutex;
    // (lower-case module name, language, id) -> text
    std::map<std::tuple<std::string, LANGID, int32_t>, std::u16string> byKey;
};

Texts& InstalledTexts() {
    static Texts texts;
    return texts;
}

std::string LowerModuleName(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

} // namespace

VARIANT LoadLangBSTRString(const char* moduleName, int32_t id, int32_t) {
    VARIANT v;
    VariantInit(&v);
    if (!moduleName) return v;
    Texts& texts = InstalledTexts();
    std::lock_guard lock(texts.mutex);
    auto it = texts.byKey.find({LowerModuleName(moduleName), GetThreadUILanguage(), id});
    if (it == texts.byKey.end()) return v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocStringLen(it->second.data(), UINT(it->second.size()));
    return v;
}

void HostSetLanguageText(const std::string& moduleName, LANGID language, int32_t id, const std::u16string& text) {
    Texts& texts = InstalledTexts();
    std::lock_guard lock(texts.mutex);
    texts.byKey[{LowerModuleName(moduleName), language, id}] = text;
}

void HostClearLanguageTexts() {
    {
        Texts& texts = InstalledTexts();
        std::lock_guard lock(texts.mutex);
        texts.byKey.clear();
    }
    HostSetLanguageLibrary(HostLanguageLibrary::Present);
}

void HostSetLanguageLibrary(HostLanguageLibrary state) {
    // The library is the host's own; absent, its name leads to no file.
    gx::MapModuleName("langpack", state == HostLanguageLibrary::Absent ? "/nonexistent/langpack-absent.so"
                                                                        : "libgxhostapi.so");
    gx::SetExportHidden("LoadLangBSTRString", state == HostLanguageLibrary::TextExportMissing);
}
