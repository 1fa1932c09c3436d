#include "dwgconvert.h"

#include "commands.h"
#include "dwgobjcmd.h"
#include "files.h"

#include "dwgprovider.h"
#include "dwgproviderpe.h"
#include "dwgobj/dwgobj.h"
#include "hostloader.h"

#include <hostapp.h>
#include <gxwin.h>
#include <objbase.h>

#include <filesystem>
#include <ostream>

namespace gxhost {

namespace {

namespace fs = std::filesystem;

// The automation server the extensions create their graphics through, registered as the host has it:
// in a registry of this run's own, so that the user's registry is left as it was.
void RegisterAutomation(const std::string& moduleDir, std::ostream& err) {
    gx::RegistrySetFile("");
    const std::string file = (fs::path(moduleDir) / "GxAutomation.so").string();
    HMODULE module = LoadLibraryA(file.c_str());
    auto reg = module ? reinterpret_cast<HRESULT (*)()>(reinterpret_cast<void*>(GetProcAddress(module, "DllRegisterServer")))
                      : nullptr;
    if (!reg || FAILED(reg()))
        err << "gxhost: dwgobj: warning: the automation server of " << moduleDir << " cannot be registered\n";
    if (module) FreeLibrary(module);
}

// A new drawing of the current application, closed when it goes.
class ScopedDrawing {
public:
    ScopedDrawing() : app_(AppGetCurrentApp()), drawing_(HostDrawingNew(app_)) {
        if (drawing_) AppRecSetActiveDrawing(app_, drawing_);
    }
    ~ScopedDrawing() {
        if (drawing_) HostDrawingClose(&drawing_);
    }
    ScopedDrawing(const ScopedDrawing&) = delete;
    ScopedDrawing& operator=(const ScopedDrawing&) = delete;
    AppStruct* App() const { return app_; }
    DrawingStruct* Get() const { return drawing_; }

private:
    AppStruct* app_;
    DrawingStruct* drawing_;
};

const HostTranslator* Translator(const TranslatorScan& scan, const std::string& file, bool import,
                                 std::ostream& err) {
    const TranslatorChoice choice = ChooseTranslator(scan, file, import);
    if (!choice.translator)
        err << "gxhost: dwgobj: no translator " << (import ? "reads " : "writes ") << file << "\n";
    return choice.translator;
}

void PrintCounts(const char* what, const DwgProviderCounts& counts, std::ostream& out) {
    out << what << ": " << counts.converted << " converted, " << counts.skipped << " without an extension, "
        << counts.failed << " failed\n";
}

int FromHost(const TranslatorScan& scan, const std::string& input, const std::string& output, std::ostream& out,
             std::ostream& err) {
    const HostTranslator* importer = Translator(scan, input, true, err);
    if (!importer) return kExitUsage;
    ScopedDrawing drawing;
    const int read = importer->Read(input.c_str(), 0, 0, drawing.Get(), drawing.App(), nullptr, 0);
    if (read < 0) {
        err << "gxhost: dwgobj: " << input << ": " << importer->Explain(read) << " (" << read << ")\n";
        return kExitFailed;
    }
    OdDbDatabasePtr db = OdDbDatabase::createDatabase();
    if (db.isNull()) {
        err << "gxhost: dwgobj: the DWG toolkit makes no drawing\n";
        return kExitFailed;
    }
    const DwgProviderCounts counts = DwgProviderHostToDatabase(drawing.Get(), db.get());
    if (counts.converted == 0 || counts.failed > 0) {
        err << "gxhost: dwgobj: " << input << ": " << counts.converted << " surfaces converted, " << counts.failed
            << " failed\n";
        return kExitFailed;
    }
    if (db->writeDxfFile(OdString(gx::Utf8ToWide(output))) != eOk) {
        err << "gxhost: dwgobj: cannot save " << output << " (toolkit error " << OdDbDatabase::lastToolkitError()
            << ")\n";
        return kExitFailed;
    }
    PrintCounts((input + " -> " + output).c_str(), counts, out);
    return kExitOk;
}

int ToHost(const TranslatorScan& scan, const std::string& input, const std::string& output, std::ostream& out,
           std::ostream& err) {
    const HostTranslator* exporter = Translator(scan, output, false, err);
    if (!exporter) return kExitUsage;
    OdResult r = eOk;
    OdDbDatabasePtr db = OdDbDatabase::readDxfFile(OdString(gx::Utf8ToWide(input)), &r);
    if (db.isNull()) {
        err << "gxhost: dwgobj: cannot load " << input << " (" << odResultName(r) << ")\n";
        return kExitFailed;
    }
    ScopedDrawing drawing;
    const DwgProviderCounts counts = DwgProviderDatabaseToHost(db.get(), drawing.Get());
    if (counts.converted == 0 || counts.failed > 0) {
        err << "gxhost: dwgobj: " << input << ": " << counts.converted << " entities converted, " << counts.failed
            << " failed\n";
        return kExitFailed;
    }
    const int written = exporter->Write(output.c_str(), 0, DrawingGetModelRoot(drawing.Get()), drawing.Get(),
                                        drawing.App(), GRAPHIC_CHILD_NORMAL);
    if (written < 0) {
        err << "gxhost: dwgobj: " << output << ": " << exporter->Explain(written) << " (" << written << ")\n";
        return kExitFailed;
    }
    PrintCounts((input + " -> " + output).c_str(), counts, out);
    return kExitOk;
}

} // namespace

int DwgObjConvert(const std::string& moduleDir, const std::vector<std::string>& args, std::ostream& out,
                  std::ostream& err) {
    std::vector<std::string> loads, words;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--load" && i + 1 < args.size() && !args[i + 1].empty())
            loads.push_back(args[++i]);
        else if (args[i].size() > 1 && args[i][0] == '-') {
            err << "gxhost: dwgobj: unknown option '" << args[i] << "'\n";
            return kExitUsage;
        } else
            words.push_back(args[i]);
    }
    if (words.size() != 3 || (words[0] != "fromhost" && words[0] != "tohost")) {
        err << "gxhost: dwgobj needs fromhost IN OUT.dxf or tohost IN.dxf OUT\n";
        PrintDwgObjUsage(err);
        return kExitUsage;
    }
    if (RefuseSameFile(words[1], words[2], err, "gxhost: dwgobj")) return kExitUsage;
    gx::AddModuleSearchDir(moduleDir);
    const TranslatorScan scan = ScanTranslators(moduleDir);
    RegisterAutomation(moduleDir, err);
    if (std::error_code ec; fs::is_regular_file(fs::path(moduleDir) / "adinit.dat", ec)) HostSetPlugInDir(moduleDir);
    std::vector<DwgProviderModule> modules;
    if (const int r = DwgProviderStart(moduleDir, loads, &modules); r != 0) {
        err << "gxhost: dwgobj: the DWG object framework does not start (" << odResultName(static_cast<OdResult>(r))
            << ")\n";
        return kExitFailed;
    }
    for (const DwgProviderModule& m : modules)
        if (m.result != 0)
            err << "gxhost: dwgobj: " << m.name << " does not load (" << odResultName(static_cast<OdResult>(m.result))
                << ")\n";
    const int status = words[0] == "fromhost" ? FromHost(scan, words[1], words[2], out, err)
                                              : ToHost(scan, words[1], words[2], out, err);
    DwgProviderStop();
    return status;
}

} // namespace gxhost
