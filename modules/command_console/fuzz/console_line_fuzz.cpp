// Any bytes as a typed line: the first byte picks the mode word (plain values or points, relative or
// not) and the list separator (',' or ';'); the rest is the line, parsed, split into values and
// points, put into its display form and classified against a drawing and the host's built-in
// commands. No crash, leak or read past the line.
#include "kvlapi_app.h"
#include "kvlhost.h"
#include "stringtree.h"

#include <calculator.h>
#include <coredb.h>
#include <coredb/drawings.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostcommands.h>
#include <oleauto.h>

#include <cstdint>
#include <string>

namespace {

IHostApplication* Setup() {
    static IUnknown* object = nullptr;
    static AppStruct* app = AppNewEx(nullptr, 0, nullptr, 0, "ConsoleLineFuzz", 0, nullptr, &object);
    static DrawingStruct* drawing = [] {
        HostSetDbCallLog(false);
        DrawingStruct* d = HostDrawingNew(app);
        AppRecSetActiveDrawing(app, d);
        HostAddBuiltInCommands(app);
        return d;
    }();
    (void)drawing;
    static IHostApplication* host = kvlGetHostApplication();
    return host;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 8192) return 0;
    IHostApplication* host = Setup();
    const uint8_t how = data[0];
    if (host) host->SetModeWord((how & 1 ? 0x1000 : 0) | (how & 2 ? 0x2000 : 0));
    gx::SetLocaleInfoOverride(LOCALE_SLIST, how & 4 ? ";" : ",");
    // Stops at an inner NUL, as a typed text does.
    const std::string line(reinterpret_cast<const char*>(data + 1), size - 1);

    CStringTree tree;
    tree.InitListSeparator();
    tree.Parse(line.c_str());
    (void)tree.Rebuild();

    VARIANT v;
    VariantInit(&v);
    int computed = 0;
    appSplitValues(line.c_str(), &v, &computed);
    VariantClear(&v);
    appSplitPoints(line.c_str(), &v);
    VariantClear(&v);
    (void)appNormalizeInput(line.c_str(), how & 8);
    appClassifyInput(nullptr, line.c_str(), &v);
    VariantClear(&v);
    // Assignments store variables and the host logs its calls: each input starts from an empty
    // calculator and empty logs.
    CalcResetVariables();
    HostClearSlotCalls();
    HostTakeMainWindowLog();
    return 0;
}
