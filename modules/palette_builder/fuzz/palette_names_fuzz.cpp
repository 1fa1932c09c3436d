// A palette's name, description and help number from arbitrary bytes: through the registration of
// its library, GetToolInfo, the pane title of its first Run and the scan's log line. The input is
// name bytes, a NUL, description bytes, a NUL, then the help number's 4 bytes (each part may be
// short or missing); texts are widened byte by byte.
#include <coredb.h>
#include <extserver.h>
#include <hostapp.h>
#include <palettebuilder.h>
#include <zemogx_recorder.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class FuzzTool : public ToolRecorder {
public:
    STDMETHODIMP get_ID(LONG* pVal) override {
        *pVal = 33001;
        return S_OK;
    }
    STDMETHODIMP get_Index(LONG* pVal) override {
        *pVal = 0;
        return S_OK;
    }
};

struct Setup {
    IKorvanTool* tool = nullptr;
    void (*set)(const char16_t*, UINT, const char16_t*, UINT, LONG) = nullptr;
    Setup() {
        const fs::path plugins = fs::temp_directory_path() / ("gxfuzzplugins_" + std::to_string(getpid()));
        fs::create_directories(plugins / "Palettes");
        fs::copy_file(fs::path(PALETTE_FIXTURE_DIR) / "settable.so", plugins / "Palettes" / "settable.so",
                      fs::copy_options::overwrite_existing);
        HostSetPlugInDir(plugins.string());
        // The fixture stays loaded through this handle, so the answers set here hold for every scan.
        HMODULE fixture = LoadLibraryA((plugins / "Palettes" / "settable.so").string().c_str());
        set = reinterpret_cast<decltype(set)>(
            reinterpret_cast<void (*)()>(GetProcAddress(fixture, "PaletteFixtureSet")));
        HMODULE module = LoadLibraryA(PALETTEBUILDER_MODULE);
        typedef HRESULT (*GetClassObjectProc)(REFCLSID, REFIID, LPVOID*);
        auto getClassObject = reinterpret_cast<GetClassObjectProc>(
            reinterpret_cast<void (*)()>(GetProcAddress(module, "DllGetClassObject")));
        IClassFactory* factory = nullptr;
        if (getClassObject && SUCCEEDED(getClassObject(CLSID_Palettes, IID_IClassFactory, reinterpret_cast<void**>(&factory)))) {
            factory->CreateInstance(nullptr, IID_IKorvanTool, reinterpret_cast<void**>(&tool));
            factory->Release();
        }
        // The scan's log goes to standard output: keep the fuzzer's output readable.
        std::freopen("/dev/null", "w", stdout);
    }
};

std::u16string Widen(const uint8_t* data, size_t size) {
    std::u16string out;
    out.reserve(size);
    for (size_t i = 0; i < size; ++i)
        out += char16_t(data[i]);
    return out;
}

std::string LogOf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = extserver::LogLine(format, args);
    va_end(args);
    return line;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup setup;
    if (!setup.tool || !setup.set) return 0;
    const uint8_t* end = data + size;
    const uint8_t* nameEnd = static_cast<const uint8_t*>(std::memchr(data, 0, size));
    if (!nameEnd) nameEnd = end;
    const uint8_t* description = nameEnd < end ? nameEnd + 1 : end;
    const uint8_t* descriptionEnd = static_cast<const uint8_t*>(std::memchr(description, 0, size_t(end - description)));
    if (!descriptionEnd) descriptionEnd = end;
    LONG help = 0;
    if (descriptionEnd < end) std::memcpy(&help, descriptionEnd + 1, std::min<size_t>(4, size_t(end - descriptionEnd - 1)));
    const std::u16string name = Widen(data, size_t(nameEnd - data));
    const std::u16string text = Widen(description, size_t(descriptionEnd - description));
    setup.set(name.data(), UINT(name.size()), text.data(), UINT(text.size()), help);

    VARIANT held[6], refs[6];
    for (int i = 0; i < 6; ++i) {
        VariantInit(&held[i]);
        held[i].vt = VT_ARRAY | (i < 4 ? VT_BSTR : VT_BOOL);
        held[i].parray = SafeArrayCreateVector(i < 4 ? VT_BSTR : VT_BOOL, 0, 0);
        VariantInit(&refs[i]);
        refs[i].vt = VT_BYREF | VT_VARIANT;
        refs[i].pvarVal = &held[i];
    }
    LONG count = 0;
    setup.tool->GetToolInfo(&refs[0], &refs[1], &refs[2], &refs[3], &refs[4], &refs[5], &count);
    FuzzTool tool;
    VARIANT_BOOL ok = 0;
    setup.tool->Initialize(&tool, &ok);
    setup.tool->Run(&tool, &ok);
    setup.tool->Terminate(&tool);
    for (VARIANT& v : held)
        VariantClear(&v);
    const std::string narrow(reinterpret_cast<const char*>(data), size_t(nameEnd - data));
    const std::string line = LogOf("Korvan starts to register %s  from %s ...", narrow.c_str(), narrow.c_str());
    if (line.size() >= extserver::kLogBuffer || line.back() != '\n') __builtin_trap();
    return 0;
}
