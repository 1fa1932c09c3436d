// Any bytes as typed lines: the first byte picks the mode word (plain values or points, relative or
// not), the list separator (',' or ';'), whether the lines come from the console's own box, and
// whether the second tool's record goes and comes back between lines; the rest is the text. The
// first line is parsed, split into values and points, put into its display form and classified
// against a drawing and the host's built-in commands. Then every line is run while the host's line
// tool runs through the tool runner, with the fields of two tools registered: names, abbreviations,
// values, options, points and the special words take their roads. No crash, leak or read past the
// line, and after each line the field entry names a record that exists.
#include "kvlapi_app.h"
#include "kvlapi_cmd.h"
#include "kvlapi_cmd_drag.h"
#include "kvlapi_cmd_ib.h"
#include "kvlhost.h"
#include "recent.h"
#include "stringtree.h"

#include <calculator.h>
#include <coredb.h>
#include <coredb/drawings.h>
#include <gxole.h>
#include <gxwin.h>
#include <hostapp.h>
#include <hostcommands.h>
#include <hostframe.h>
#include <hosttools.h>
#include <oleauto.h>

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

struct FuzzHost {
    IUnknown* object = nullptr;
    AppStruct* app = nullptr;
    DrawingStruct* drawing = nullptr;
    IHostApplication* host = nullptr;
    UINT line = 0, circle = 0;
};

FuzzHost& Setup() {
    static FuzzHost h = [] {
        FuzzHost f;
        HostSetDbCallLog(false);
        f.app = AppNewEx(nullptr, 0, nullptr, 0, "ConsoleLineFuzz", 0, nullptr, &f.object);
        f.drawing = HostDrawingNew(f.app);
        AppRecSetActiveDrawing(f.app, f.drawing);
        HostAddBuiltInCommands(f.app);
        f.host = kvlGetHostApplication();
        HostCommandInfo info;
        HostFindCommandByPath(f.app, "Draw|Line", &info);
        f.line = UINT(info.id);
        HostFindCommandByPath(f.app, "Draw|Circle|CenterAndPoint", &info);
        f.circle = UINT(info.id);
        // The circle tool's named properties: the second record's fields.
        const char* const names[] = {"Radius", "Segment Count", "Start Angle"};
        for (int k = 0; k < 3; ++k) {
            BSTR text = gx::BstrFromAnsi(names[k]);
            VARIANT value = kvlMakeR8(k + 1);
            LONG index = 0;
            if (f.host) f.host->AddToolProperty(info.family, info.tool, text, 700 + k, &value, &index);
            SysFreeString(text);
        }
        commandStartSpy();
        return f;
    }();
    return h;
}

void CheckFieldEntry() {
    const CKvlInspectorBars& bars = commandInspectorBars();
    const int count = int(bars.records.size());
    if (bars.activeInfo < -1 || bars.activeInfo >= count) std::abort();
    if (bars.activeInfo >= 0 && bars.activeField != -1 &&
        bars.records[size_t(bars.activeInfo)]->PositionOf(bars.activeField) < 0)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 2048) return 0;
    FuzzHost& h = Setup();
    const uint8_t how = data[0];
    if (h.host) h.host->SetModeWord((how & 1 ? 0x1000 : 0) | (how & 2 ? 0x2000 : 0));
    gx::SetLocaleInfoOverride(LOCALE_SLIST, how & 4 ? ";" : ",");
    // Stops at an inner NUL, as a typed text does.
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::string first = text.substr(0, text.find('\n'));

    CStringTree tree;
    tree.InitListSeparator();
    tree.Parse(first.c_str());
    (void)tree.Rebuild();
    VARIANT v;
    VariantInit(&v);
    int computed = 0;
    appSplitValues(first.c_str(), &v, &computed);
    VariantClear(&v);
    appSplitPoints(first.c_str(), &v);
    VariantClear(&v);
    (void)appNormalizeInput(first.c_str(), how & 8);
    appClassifyInput(nullptr, first.c_str(), &v);
    VariantClear(&v);

    // The line tool runs with both tools' fields registered.
    if (!commandHasRunner()) commandStartSpy();
    commandRunTool("Draw|Line", 1);
    commandInspectorBarAdd(h.line);
    commandInspectorBarAdd(h.circle);
    size_t at = 0;
    for (int lines = 0; at <= text.size() && lines < 16; ++lines) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        commandRunText(line.c_str(), nullptr, how & 16 ? 1 : 0, -1, 0);
        CheckFieldEntry();
        if (how & 32) {
            // The circle tool's bar goes and comes back: the entry stays with its record.
            commandInspectorBarUpdate(h.circle, lines & 1);
            CheckFieldEntry();
        }
    }

    // Each input starts from an empty calculator, empty logs, no tool, a fresh field entry and a new
    // drawing: what an input drew goes with it, so that it frees what it allocated and the fuzzer
    // does not search for a leak after each one.
    commandInspectorBarReset();
    HostToolRunner::Instance().EndAll();
    HostDrawingClose(&h.drawing);
    h.drawing = HostDrawingNew(h.app);
    AppRecSetActiveDrawing(h.app, h.drawing);
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageA(&msg);
    recentClear();
    CalcResetVariables();
    HostClearSlotCalls();
    HostTakeMainWindowLog();
    HostTakeFrameEvents();
    return 0;
}
