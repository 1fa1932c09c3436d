// Running tools from the command line: the host's tool runner (made after registering "wrapkvapp.dll"
// under the remapped registry root), the tool state the tracker reports, typed points fed as clicks,
// options, Enter and Escape, the edit fields' texts and locks, the point echo and the accelerators.
#include "kvlapi_cmd_drag.h"

#include "kvlapi_app.h"
#include "kvlapi_appmain.h"
#include "kvlapi_cmd.h"
#include "kvlapi_cmd_ib.h"
#include "kvlbridge.h"
#include "kvlhost.h"
#include "kvltoolrunner.h"
#include "prompt.h"
#include "recent.h"

#include <coredb.h>
#include <gxole.h>
#include <oleauto.h>
#include <tracelib.h>
#include <windows.h>

#include <string>
#include <utility>
#include <vector>

namespace kvldrag {

constexpr const char* kDragTraceSource = "kvlapi_cmd_drag";
// Tool and command ids the console tracks lie strictly between these.
constexpr UINT kTrackedIdAbove = 32772;
constexpr UINT kTrackedIdBelow = 33999;
// Local-menu commands of the running tool.
constexpr UINT kLocalMenuIdFirst = 37000;
constexpr UINT kLocalMenuIdLast = 37499;

// One instance, reached through Drag(), holds what the console knows of the tracker and the
// running tool. It owns one reference on the runner. While the runner is null, running a tool,
// feeding points, options, field locks, Enter and Cancel answer 0, and commandStartSpy is the call
// that makes one.
struct DragState {
    DragState() = default;
    // Swapping hands the old runner to the right-hand object, whose destructor releases it.
    // Copying the pointer instead would leave two owners of one reference and release it twice.
    DragState& operator=(DragState&& other) noexcept {
        std::swap(runner, other.runner);
        spyRunning = other.spyRunning;
        currentTool = other.currentTool;
        interruptingTool = other.interruptingTool;
        toolSleeping = other.toolSleeping;
        startingSpy = other.startingSpy;
        accelerators = std::move(other.accelerators);
        return *this;
    }
    // The runner goes when the module unloads.
    ~DragState() {
        if (runner) runner->Release();
    }
    IHostToolRunner* runner = nullptr;
    int spyRunning = 0;
    // Last tracked id that commandIsDrawingTool accepted; 0 until one is reported.
    UINT currentTool = 0;
    // Last tracked id that was not a drawing tool. It counts as the current one while toolSleeping
    // is set.
    UINT interruptingTool = 0;
    int toolSleeping = 0;
    // Set while the console runs the tracker's command: the command is the console's, not the user's.
    int startingSpy = 0;
    std::vector<ACCEL> accelerators;
};

DragState& Drag() {
    static DragState state;
    return state;
}

void DragTrace(int line, const char* text) {
    if (g_bKVDebugEnable) KVDebugLine(kDragTraceSource, line, text);
}

// Registers "wrapkvapp.dll" under the remapped registry root, then makes the runner object; a
// failure leaves no runner.
void CreateRunner() {
    DragState& s = Drag();
    if (HMODULE library = LoadLibraryCWD("wrapkvapp.dll")) {
        using RegisterProc = HRESULT (*)();
        if (auto reg = reinterpret_cast<RegisterProc>(GetProcAddress(library, "DllRegisterServer"))) {
            DWORD cookie = 0;
            // The remapping must surround the registration call and be undone with the same
            // cookie, also when registration fails; otherwise later class registry access would
            // stay redirected.
            DBAPIRemapHKCR(1, &cookie);
            if (FAILED(reg())) DragTrace(120, "Cant't register wrapkvapp.dll");
            DBAPIRemapHKCR(0, &cookie);
        }
        FreeLibrary(library);
    }
    void* runner = nullptr;
    // Tried even when the library could not be loaded or registered, since the class may already
    // be registered. On failure the pointer is set back to null, because the other functions test
    // it for null before use.
    if (FAILED(dbCoCreateInstance(CLSID_KvlToolRunner, nullptr, 1, IID_IHostToolRunner, &runner))) runner = nullptr;
    s.runner = static_cast<IHostToolRunner*>(runner);
}

VARIANT MakeI4(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// An omitted optional argument in COM automation is a VT_ERROR holding DISP_E_PARAMNOTFOUND, which
// the callee can tell from an empty or zero value.
VARIANT Missing() {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ERROR;
    v.scode = DISP_E_PARAMNOTFOUND;
    return v;
}

// The command object's family kind through its slot 30; false when there is no object.
bool FamilyKind(UINT id, LONG* kind) {
    IHostCommand* command = nullptr;
    if (FAILED(commandGetToolCommand(id, &command)) || !command) return false;
    *kind = 0;
    const HRESULT hr = command->GetKind(kind);
    command->Release();
    return SUCCEEDED(hr);
}

// A coordinate's text as the drawing shows numbers, cut after its last digit.
CString CoordinateText(DrawingStruct* drawing, double value) {
    char buffer[64] = {};
    DrawingStdNumericToText(drawing, value, buffer, 63, 0);
    appCutAfterLastDigit(buffer);
    return buffer;
}

// A raw double's text through the VARIANT coercion to VT_BSTR.
CString RawText(double value) {
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_R8;
    number.dblVal = value;
    VARIANT text;
    VariantInit(&text);
    CString out;
    // The conversion allocates the BSTR, so the text is copied out before VariantClear frees it. A
    // failed conversion gives an empty string.
    if (SUCCEEDED(VariantChangeType(&text, &number, 0, VT_BSTR))) out = gx::BstrToAnsi(text.bstrVal).c_str();
    VariantClear(&text);
    return out;
}

} // namespace kvldrag

using namespace kvldrag;

int commandStartSpy() {
    DragState& s = Drag();
    // Made on first need and tried again on each call while it is missing, even when the tracker
    // itself cannot start for lack of a drawing view.
    if (!s.runner) CreateRunner();
    if (s.spyRunning) return s.spyRunning;
    if (appCountDrawingViews() > 0) {
        // Set before the command runs, so that a nested call returns at the check above instead of
        // starting the tracker a second time. The command's own result replaces it afterwards; a 0
        // lets the next call try again.
        s.spyRunning = 1;
        s.startingSpy = 1;
        const int started = commandRunText("Tools|ZOZOzi", nullptr, 0, -1, 1);
        Drag().startingSpy = 0;
        Drag().spyRunning = started;
    }
    return Drag().spyRunning;
}

int commandIsStartingSpy() {
    return Drag().startingSpy;
}

// Releases the runner and forgets that the tracker runs, but keeps the tool ids and the
// accelerators. The next commandStartSpy makes a new runner.
void commandStopSpy() {
    DragState& s = Drag();
    s.spyRunning = 0;
    if (s.runner) s.runner->Release();
    s.runner = nullptr;
}

int commandHasRunner() {
    return Drag().runner ? 1 : 0;
}

void commandResetDragState() {
    commandStopSpy();
    Drag() = DragState{};
}

void commandSetCurrentTool(UINT id) {
    // Both bounds are exclusive: 32773 to 33998 are tracked, and ids outside leave the state
    // untouched.
    if (id <= kTrackedIdAbove || id >= kTrackedIdBelow) return;
    DragState& s = Drag();
    // A drawing tool becomes the current one and ends any sleep. Other ids, including those
    // without a command object, are noted as interrupting and leave the current tool in place.
    if (commandIsDrawingTool(id)) {
        s.currentTool = id;
        s.toolSleeping = 0;
    } else {
        s.interruptingTool = id;
    }
}

UINT commandGetCurrentTool() {
    const DragState& s = Drag();
    // With current tool 33000 asleep and 33100 interrupting, the answer is 33100; after
    // commandToolWakeUp it is 33000 again.
    return s.toolSleeping && s.interruptingTool ? s.interruptingTool : s.currentTool;
}

int commandIsDrawingTool(UINT id) {
    LONG kind = 0;
    if (!FamilyKind(id, &kind)) return 0;
    // Kinds 2 and 3 are not drawing tools; every other kind is. An id whose kind cannot be read
    // was answered with 0 above.
    return kind == 2 || kind == 3 ? 0 : 1;
}

void commandToolSleep(UINT id) {
    // The flag is set whatever the id; a mismatch with the current tool is merely traced.
    Drag().toolSleeping = 1;
    if (id != Drag().currentTool) DragTrace(331, "???");
}

void commandToolWakeUp(UINT id) {
    Drag().toolSleeping = 0;
    if (id != Drag().currentTool) DragTrace(340, "???");
}

int commandRunTool(const char* text, int noWindow) {
    IHostToolRunner* runner = Drag().runner;
    if (!runner) return 0;
    VARIANT command = kvlMakeBstr(text);
    AppStruct* app = AppGetCurrentApp();
    // Window handles carry 32 significant bits even in 64-bit Windows, so a VT_I4 can hold one.
    // With noWindow the argument is passed as omitted; without a current application the handle is
    // 0.
    VARIANT owner = noWindow ? Missing() : MakeI4(static_cast<LONG>(reinterpret_cast<INT_PTR>(app ? AppGetWindow(app) : nullptr)));
    const HRESULT hr = runner->Run(&command, &owner);
    VariantClear(&command);
    VariantClear(&owner);
    return FAILED(hr) ? 0 : 1;
}

// Feeds a flat list of coordinates to the tool as clicks, three numbers to a point. An open field
// entry is dropped first, so that the clicks do not leave it waiting. The array stays the
// caller's. An empty one sends no click and answers 1.
int commandFeedPoints(VARIANT* points) {
    // Only a one-dimensional array of VARIANTs is a point list.
    if (!points || points->vt != (VT_ARRAY | VT_VARIANT) || !points->parray || SafeArrayGetDim(points->parray) != 1) {
        DragTrace(420, "Invalid Input Type");
        return 0;
    }
    IHostToolRunner* runner = Drag().runner;
    if (!runner) return 0;
    commandInspectorBarInput("*ib_Cancel*", nullptr, -1);
    SAFEARRAY* list = points->parray;
    LONG lower = 0, upper = -1;
    if (FAILED(SafeArrayGetLBound(list, 1, &lower)) || FAILED(SafeArrayGetUBound(list, 1, &upper))) return 0;
    // Five numbers with bounds 0 to 4 give two points: elements 0, 1, 2, then 3, 4 and a z of 0,
    // because index 5 lies past the upper bound.
    for (LONG at = lower; at <= upper; at += 3) {
        VARIANT xyz[3];
        bool read = true;
        for (LONG k = 0; k < 3; ++k) {
            VariantInit(&xyz[k]);
            LONG index = at + k;
            if (index > upper) {
                xyz[k].vt = VT_R8;
                xyz[k].dblVal = 0.0;
            } else if (FAILED(SafeArrayGetElement(list, &index, &xyz[k]))) {
                // The loop goes on after a failure so that all three VARIANTs are initialised
                // before VariantClear reaches them.
                read = false;
            }
        }
        if (read) {
            VARIANT up = MakeI4(0), down = MakeI4(1);
            // A click is a move to the point, then button down (1) and button up (0) at the same
            // place.
            runner->Move(&xyz[0], &xyz[1], &xyz[2], &up);
            runner->Button(&xyz[0], &xyz[1], &xyz[2], &down);
            runner->Button(&xyz[0], &xyz[1], &xyz[2], &up);
        }
        for (VARIANT& v : xyz)
            VariantClear(&v);
        // An unreadable element stops the feeding; the points before it have already been clicked.
        if (!read) return 0;
    }
    return 1;
}

int commandChooseToolOption(int optionId, int state) {
    IHostToolRunner* runner = Drag().runner;
    if (!runner) return 0;
    VARIANT id = MakeI4(optionId), flags = MakeI4(state), a = Missing(), b = Missing(), c = Missing();
    // The runner's result is not looked at: 1 means that a runner was there to ask, not that the
    // option was accepted.
    runner->Option(&id, &flags, &a, &b, &c);
    return 1;
}

int commandSetToolFieldText(UINT toolId, int propertyId, const char* text) {
    IHostToolProperties* properties = nullptr;
    if (FAILED(commandGetToolProperties(toolId, &properties)) || !properties) return 0;
    IHostToolProperty* property = nullptr;
    // The key is the property id, passed through kvlMakeUi4, whereas AvailableNow in the
    // inspector-bar code passes a position as VT_I4. The property has its own reference, so the
    // collection can go at once.
    HRESULT hr = properties->Item(kvlMakeUi4(static_cast<UINT>(propertyId)), &property);
    properties->Release();
    if (FAILED(hr) || !property) return 0;
    VARIANT value = kvlMakeBstr(text);
    hr = property->SetValue(0, &value);
    VariantClear(&value);
    property->Release();
    return FAILED(hr) ? 0 : 1;
}

int commandSetToolFieldLock(UINT toolId, int index, int state) {
    LONG kind = 0;
    // The same kinds that commandIsDrawingTool turns down have no field to lock here.
    if (!FamilyKind(toolId, &kind) || kind == 2 || kind == 3) return 0;
    IHostToolRunner* runner = Drag().runner;
    if (!runner) return 0;
    // The runner counts fields from 1 and the records from 0, so position 0 is sent as 1.
    VARIANT field = MakeI4(index + 1), lock = MakeI4(state);
    return FAILED(runner->LockField(&field, &lock)) ? 0 : 1;
}

int commandEnter(int fromConsole) {
    IHostToolRunner* runner = Drag().runner;
    if (!runner) return 0;
    promptShow("*Enter*", 0);
    // Ends an open field entry quietly and remembers whether there was one, which decides below if
    // Enter goes to the runner.
    const int active = commandInspectorBarInput("*ib_Cancel*", nullptr, -1);
    int result = 0;
    // An Enter that did not come from the console is recorded but not sent to the runner again.
    if (!fromConsole) {
        recentAdd(1, static_cast<int>(commandGetCurrentTool()), "*Enter*");
        result = 1;
    } else if (active && SUCCEEDED(runner->Enter())) {
        promptNewLine();
        result = 1;
    }
    if (result) {
        commandInspectorBarEndPoint();
        return 1;
    }
    // Reached for a console Enter when no field entry was open or the runner refused it. A
    // local-menu command bound to Return is preferred; the edit/select command is the last resort.
    if (commandPostAccelerator(VK_RETURN, FVIRTKEY, 1)) return 1;
    return commandRunText("#CMD_AC_EDIT_SELECT", nullptr, 0, -1, 0);
}

int commandCancel(int fromConsole) {
    IHostToolRunner* runner = Drag().runner;
    if (!runner) return 0;
    // While a field is being entered, the first cancel ends just that entry and leaves the tool
    // running; the next one reaches the tool.
    if (const int ended = commandInspectorBarInput("*Cancel*", nullptr, -1)) return ended;
    // Shown as the last line, so that an Enter after it is echoed again.
    promptShow("*Cancel*", 1);
    int result = 0;
    if (fromConsole) {
        SetFocus(appGetMainWindow());
        runner->Cancel();
        result = 1;
    } else {
        recentAdd(1, static_cast<int>(commandGetCurrentTool()), "*Cancel*");
    }
    commandInspectorBarEndPoint();
    return result;
}

// Builds two texts of the point: the prompt shows the drawing's number format, while the recent
// list gets the plain values, such as 1;2;0 when the separator is a semicolon.
int commandEchoPoint(const ZOZOziPointRecord* record) {
    // A report without a point shows nothing.
    if (!record) return 0;
    commandInspectorBarInput("*ib_Cancel*", nullptr, -1);
    AppStruct* app = AppGetCurrentApp();
    DrawingStruct* drawing = app ? AppRecActiveDrawing(app) : nullptr;
    const char* area = appReadIntlSettings();
    const CString separator(area[2]);
    const double xyz[3] = {record->x, record->y, record->z};
    CString shown, raw;
    for (int k = 0; k < 3; ++k) {
        if (k) {
            shown += separator;
            raw += separator;
        }
        shown += CoordinateText(drawing, xyz[k]);
        raw += RawText(xyz[k]);
    }
    promptShow(shown, 0);
    recentAdd(7, static_cast<int>(commandGetCurrentTool()), raw);
    return 1;
}

void commandSetAccelerators(HACCEL accelerators) {
    std::vector<ACCEL>& table = Drag().accelerators;
    table.clear();
    // Called without a buffer, CopyAcceleratorTableA returns the entry count; the second call
    // fills the copy. The old table is already cleared, so an empty one leaves no accelerators.
    const int count = CopyAcceleratorTableA(accelerators, nullptr, 0);
    if (count <= 0) return;
    table.assign(static_cast<size_t>(count), ACCEL{});
    const int copied = CopyAcceleratorTableA(accelerators, table.data(), count);
    table.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
}

int commandHasAccelerator(UINT commandId) {
    for (const ACCEL& a : Drag().accelerators)
        if (a.cmd == commandId) return 1;
    return 0;
}

int commandPostAccelerator(int key, int virtFlags, int toolRangeOnly) {
    for (const ACCEL& a : Drag().accelerators) {
        // The flags must be equal, not merely contained: FVIRTKEY alone does not match an entry
        // that also has FCONTROL.
        if (a.fVirt != static_cast<BYTE>(virtFlags) || a.key != key) continue;
        // The first match decides. If its command lies outside 37000 to 37499, the search stops
        // with 0 rather than trying later entries.
        if (toolRangeOnly && (a.cmd < kLocalMenuIdFirst || a.cmd > kLocalMenuIdLast)) return 0;
        // Posted, so the command runs from the message loop after this returns. The high word of
        // wParam is 0, as for a menu choice.
        PostMessageA(appGetMainWindow(), WM_COMMAND, a.cmd, 0);
        return 1;
    }
    return 0;
}
