// Running typed lines, echoing commands started elsewhere, the input hooks, the command dump and the
// host's property queries for tools.
#include "kvlapi_cmd.h"

#include "kvlapi_app.h"
#include "kvlapi_appmain.h"
#include "kvlapi_cmd_drag.h"
#include "kvlapi_cmd_ib.h"
#include "kvlapi_cmd_lm.h"
#include "kvlapi_settings.h"
#include "kvlbridge.h"
#include "kvlhost.h"
#include "prompt.h"
#include "recent.h"
#include "recentmenus.h"

#include <afxwin.h>
#include <coredb.h>
#include <gxole.h>
#include <oleauto.h>
#include <tracelib.h>
#include <windows.h>

#include <cstring>

namespace {

// Turns typed text into running commands and keeps the prompt and the recall list in step with
// what runs. commandRunText sorts a line by appClassifyInput's code and passes it to a command, a
// local menu option, an inspector-bar field, the point input or the printed result of an
// expression. commandFind leads from a name or alias to the host's id, and commandGetText leads
// back from the id to the text that commandEcho shows. Three hooks on the thread watch menu
// commands and keys; their handles live in Hooks(). The remaining functions write out the aliases
// and read tool properties through the host's interfaces.
constexpr const char* kCmdTraceSource = "kvlapi_cmd";
// The host command that always runs through the host's run slot, even when only its tool-name
// lookup knows it.
constexpr UINT kAlwaysRunCommand = 38075;
// The control id of the console window's input line.
constexpr int kConsoleInputId = 6001;

// A null handle means that the hook is not installed; installing and removing both go by it. The
// caption is the toolbar text by which commandIsInspectorEdit knows the inspector bar.
struct CommandHooks {
    HHOOK keyboard = nullptr;
    HHOOK getMessage = nullptr;
    HHOOK callWndProc = nullptr;
    CString inspectorCaption;
};

CommandHooks& Hooks() {
    static CommandHooks hooks;
    return hooks;
}

// The enable state of a command as the host's menus would show it.
class CTestCmdUI : public CCmdUI {
public:
    BOOL m_enabled = 1;

    void Enable(BOOL bOn) override {
        m_enabled = bOn;
        // DoUpdate is called with TRUE, which makes the class library enable or disable by the
        // presence of a command handler unless this flag is set. Without it, that rule would
        // overwrite the answer of the update handler.
        m_bEnableChanged = TRUE;
    }
    // Empty because no menu or control stands behind this object, and the base version would try
    // to change one.
    void SetCheck(int) override {}
};

bool CommandEnabled(UINT id) {
    AppStruct* app = AppGetCurrentApp();
    CWnd* target = app ? CWnd::FromHandlePermanent(AppGetWindow(app)) : nullptr;
    // Without an application, or when its window has no permanent class library object, the state
    // cannot be asked and the command counts as enabled.
    if (!target) return true;
    CTestCmdUI state;
    state.m_nID = id;
    {
        AFX_MANAGE_STATE(AfxGetAppModuleState());
        state.DoUpdate(target, TRUE);
    }
    return state.m_enabled == 1;
}

CString TextOfBstr(BSTR text) {
    return CString(gx::BstrToAnsi(text).c_str());
}

// A VARIANT's text (converted to VT_BSTR); false when it does not convert.
bool VariantAsText(const VARIANT& v, CString* text) {
    // The conversion goes into a separate VARIANT, so the source stays as it was and its owner
    // still has to clear it.
    VARIANT converted;
    VariantInit(&converted);
    if (FAILED(VariantChangeType(&converted, &v, 0, VT_BSTR))) return false;
    *text = TextOfBstr(converted.bstrVal);
    VariantClear(&converted);
    return true;
}

HWND HostAppWindow() {
    AppStruct* app = AppGetCurrentApp();
    return app ? AppGetWindow(app) : nullptr;
}

// A null window matches nothing. The comparison ignores case, and names beyond 63 characters are
// cut, which is ample for the classes asked for here.
bool ClassIs(HWND window, const char* name) {
    char className[64] = {};
    return window && GetClassNameA(window, className, sizeof className) > 0 && lstrcmpiA(className, name) == 0;
}

CString WindowTextOf(HWND window) {
    const int length = GetWindowTextLengthA(window);
    CString text;
    if (length <= 0) return text;
    char* buffer = text.GetBuffer(length + 1);
    const int got = GetWindowTextA(window, buffer, length + 1);
    // The announced length may exceed the real one, so the string is closed at the number of
    // characters actually copied.
    text.ReleaseBuffer(got > 0 ? got : 0);
    return text;
}

// Runs a line of result code 5 (a value for an inspector-bar field).
int RunFieldValue(const VARIANT& payload, int fromConsole, int inputKind) {
    // The payload is an array with the value at index 0 and the field's name at index 1.
    if (payload.vt != (VT_ARRAY | VT_VARIANT) || !payload.parray) return 0;
    VARIANT element[2];
    for (LONG k = 0; k < 2; ++k) {
        VariantInit(&element[k]);
        // Gives a copy that has to be cleared below. A missing element stays empty and converts to
        // empty text.
        SafeArrayGetElement(payload.parray, &k, &element[k]);
    }
    CString value, field;
    const bool converted = VariantAsText(element[0], &value) && VariantAsText(element[1], &field);
    VariantClear(&element[0]);
    VariantClear(&element[1]);
    if (!converted) return 0;
    if (fromConsole) {
        // The named field is chosen first, and an empty name skips that step. If the bar refuses
        // the field, the typed line stays in the input, because it is emptied only afterwards.
        if (!field.IsEmpty() && !commandInspectorBarInput(field, nullptr, -1)) return 0;
        bridgeSetInput("");
        bridgePrintLine(value);
        return commandInspectorBarInput(value, nullptr, -1);
    }
    // Input from the host's field goes to the bar in one call with field and value. An edit open
    // in a different field is cancelled first, so that the value cannot land there. This path
    // answers 0 whatever the bar says, and appOnInputPretranslate passes that 0 on.
    if (!(commandInspectorBarIsActive() && commandInspectorBarIsActiveField(field)))
        commandInspectorBarInput("*ib_Cancel*", nullptr, -1);
    commandInspectorBarInput(field, value, inputKind);
    return 0;
}

// Answers 0 when no command has this name. A disabled command answers 1, since the line was dealt
// with by its message. The message shows the text as typed, while a tool is started by its
// resolved name.
int RunCommandLine(const char* typed, const CString& name, int force) {
    CString resolved;
    int notPlain = 1;
    const UINT id = commandFind(name, &resolved, &notPlain);
    if (!id) return 0;
    if (!force && !CommandEnabled(id)) {
        CString line;
        line.Format("Can't run disabled \"%s\" command", typed);
        bridgePrintLine(line);
        promptNewLine();
        return 1;
    }
    if (notPlain && id != kAlwaysRunCommand) {
        // The tool that is already running is not started again; the prompt is just renewed.
        if (id == commandGetCurrentTool()) {
            promptShow("", 1);
            promptNewLine();
            return 1;
        }
        return commandRunTool(resolved, force);
    }
    // Reached by commands the host knows by their path and by the one id that goes this way even
    // if it was found as a tool.
    if (IHostApplication* app = kvlGetHostApplication()) {
        app->RunCommand(kvlMakeUi4(id));
        app->Release();
    }
    return 1;
}

} // namespace

int commandRunText(const char* text, HWND sender, int fromConsole, int inputKind, int force) {
    const CString t = text ? text : "";
    // The fixed words are compared before the line is classified, without regard to case, so they
    // cannot be taken for a command or a value.
    if (t.CompareNoCase("kvlsavecmdinfo") == 0) return commandSaveInfo();
    if (t.CompareNoCase("*Enter*") == 0) return commandEnter(fromConsole);
    if (t.CompareNoCase("*Cancel*") == 0) return commandCancel(fromConsole);

    VARIANT payload;
    VariantInit(&payload);
    const int code = appClassifyInput(sender, t, &payload);
    int result = 0;
    CString payloadText;
    switch (code) {
    case KVL_INPUT_COMMAND:
        // A payload that does not convert to text leaves the result at 0, as if the line had not
        // been understood.
        if (VariantAsText(payload, &payloadText)) result = RunCommandLine(t, payloadText, force);
        break;
    case KVL_INPUT_OPTION:
        if (VariantAsText(payload, &payloadText)) result = commandLocalMenuChoose(payloadText);
        break;
    case KVL_INPUT_FIELD:
        if (VariantAsText(payload, &payloadText)) result = commandInspectorBarInput(payloadText, nullptr, -1);
        break;
    case KVL_INPUT_FIELD_VALUE:
        result = RunFieldValue(payload, fromConsole, inputKind);
        break;
    case KVL_INPUT_POINTS:
        result = commandFeedPoints(&payload);
        break;
    case KVL_INPUT_EXPRESSION:
        if (VariantAsText(payload, &payloadText)) {
            bridgePrintLine(payloadText);
            promptNewLine();
            // The typed expression is kept for recall, not the printed result, so that it can be
            // edited and evaluated again.
            recentAdd(8, 0, t);
            result = 1;
        }
        break;
    default:
        break;
    }
    // The payload is owned here, whatever its type, so each case leaves by break and no case
    // returns early.
    VariantClear(&payload);
    return result;
}

// Looks the lower-case name up among the aliases and falls back to the name as typed. The host is
// asked for a command path first and for a tool name second, and notPlain becomes 0 just for the
// first. The resolved text is set even when the answer is 0, but notPlain then stays 1 and tells
// nothing.
UINT commandFind(const char* name, CString* resolved, int* notPlain) {
    if (notPlain) *notPlain = 1;
    CString n = name ? name : "";
    CString lower = n;
    lower.MakeLower();
    CString path;
    const CString text = commandAliasMap().Lookup(lower, path) ? path : n;
    if (resolved) *resolved = text;
    IHostApplication* app = kvlGetHostApplication();
    if (!app) return 0;
    LONG id = 0;
    VARIANT key = kvlMakeBstr(text);
    if (SUCCEEDED(app->FindCommandByPath(key, &id))) {
        if (notPlain) *notPlain = 0;
    } else {
        id = 0;
        CString copy = text;
        if (FAILED(app->FindToolCommand(copy.GetBuffer(), &id))) id = 0;
        copy.ReleaseBuffer();
    }
    VariantClear(&key);
    app->Release();
    return static_cast<UINT>(id);
}

// The answer is the number of characters copied without the terminator, 0 on failure. A failed
// lookup leaves the buffer untouched, so callers clear it beforehand. The text is the menu path or
// else the command's name, replaced by its aliases when these are asked for and exist.
int commandGetText(UINT id, char* buffer, int length, int useAliases, int* found, int fullList) {
    IHostApplication* app = kvlGetHostApplication();
    if (!app) return 0;
    CString name;
    BSTR path = nullptr;
    if (SUCCEEDED(app->GetCommandMenuPath(kvlMakeUi4(id), &path))) {
        // Tells the caller that the command stands in a menu. The id that always goes through the
        // run slot is reported as not found although it has a path.
        if (found) *found = id != kAlwaysRunCommand;
        name = TextOfBstr(path);
        SysFreeString(path);
    } else {
        if (found) *found = 0;
        IHostCommands* commands = nullptr;
        IHostCommand* command = nullptr;
        BSTR commandName = nullptr;
        // The chain stops at the first failure and the pointers start as null, so the clean-up
        // below can test each one, however far it came.
        const bool ok = SUCCEEDED(app->QueryInterface(IID_IHostCommands, reinterpret_cast<void**>(&commands))) &&
                        SUCCEEDED(commands->GetCommand(kvlMakeUi4(id), &command)) &&
                        SUCCEEDED(command->GetName(0, &commandName));
        if (ok) name = TextOfBstr(commandName);
        SysFreeString(commandName);
        if (command) command->Release();
        if (commands) commands->Release();
        if (!ok) {
            app->Release();
            return 0;
        }
    }
    app->Release();

    CString text = name;
    CString list;
    if (useAliases && commandAliasLists().Lookup(name, list) && !list.IsEmpty()) {
        text = list;
        if (!fullList) {
            // The aliases are separated by commas: of "a,b,c" only "a" is shown unless the full
            // list is wanted.
            const int comma = list.Find(',');
            if (comma >= 0) text = list.Left(comma);
        }
    }
    if (!buffer || length <= 0) return 0;
    // A text as long as the buffer or longer is cut to length - 1 characters: the buffer stays
    // terminated.
    const int copied = text.GetLength() < length ? text.GetLength() : length - 1;
    std::memcpy(buffer, static_cast<const char*>(text), static_cast<size_t>(copied));
    std::memset(buffer + copied, 0, static_cast<size_t>(length - copied));
    return copied;
}

void commandEcho(UINT id, int fromTool) {
    char first[256] = {};
    int found = 0;
    commandGetText(id, first, 255, 1, &found, 0);
    // Commands without any text are neither shown nor recalled.
    if (!first[0]) return;
    char full[256] = {};
    commandGetText(id, full, 255, 0, &found, 1);
    // A command from the menu hooks is dropped when the host has no menu path for it; a tool's
    // start is echoed regardless.
    if (!fromTool && !found) return;
    // RunCommandLine compares with this id to avoid starting the running tool again.
    if (fromTool) commandSetCurrentTool(id);
    recentAdd(1, static_cast<int>(id), first);
    promptShow(first, 0);
    if (!fromTool && appCountDrawingViews() > 0) promptRefreshAfterCommand(0);
}

void commandEchoMenuCommand(UINT id) {
    // The tracker's command, which the console itself runs, is no command of the user's: it is neither
    // shown nor recalled.
    if (commandIsStartingSpy()) return;
    commandEcho(id, 0);
}

int commandSaveInfo() {
    IHostApplication* app = kvlGetHostApplication();
    if (!app) return 0;
    POSITION position = commandAliasMap().GetStartPosition();
    // GetNextAssoc moves the position on and sets it to null after the last alias, which ends the
    // loop.
    while (position) {
        CString alias, path;
        commandAliasMap().GetNextAssoc(position, alias, path);
        CString description;
        BSTR text = nullptr;
        VARIANT key = kvlMakeBstr(path);
        if (SUCCEEDED(app->GetCommandDescription(key, &text))) description = TextOfBstr(text);
        SysFreeString(text);
        VariantClear(&key);
        if (description.IsEmpty()) description.Format("*%s", static_cast<const char*>(path));
        description.Replace(' ', '_');
        CString value;
        value.Format("%s#%s#%s", static_cast<const char*>(alias), "???", static_cast<const char*>(description));
        // Replaces the spaces once more for the whole value, as the alias may hold some too.
        value.Replace(' ', '_');
        // A line that cannot be written is traced at most; the loop goes on and the function still
        // answers 1.
        if (!appAppendSettingsLine(path, value, "kvlmenucmdinfo.txt") && g_bKVDebugEnable)
            KVDebugLine(kCmdTraceSource, 1335, "Fail to write command info");
    }
    app->Release();
    return 1;
}

// Runs at the start and at each change of the drawings, so it adds just the hooks that are
// missing; a second set would echo each command twice. The answer is the handle installed last, 0
// if all were there already, or commandStartSpy's answer when the tracker is wanted.
INT_PTR commandInstallHooks(int startTracker) {
    CommandHooks& h = Hooks();
    INT_PTR last = 0;
    const DWORD thread = GetCurrentThreadId();
    if (!h.keyboard) {
        // No module handle is passed because the hook is bound to the current thread and its
        // procedure lies in this process.
        h.keyboard = SetWindowsHookExA(WH_KEYBOARD, commandKeyboardHook, nullptr, thread);
        last = reinterpret_cast<INT_PTR>(h.keyboard);
    }
    if (!h.getMessage) {
        h.getMessage = SetWindowsHookExA(WH_GETMESSAGE, commandGetMessageHook, nullptr, thread);
        last = reinterpret_cast<INT_PTR>(h.getMessage);
    }
    if (!h.callWndProc) {
        h.callWndProc = SetWindowsHookExA(WH_CALLWNDPROC, commandCallWndProcHook, nullptr, thread);
        last = reinterpret_cast<INT_PTR>(h.callWndProc);
    }
    if (startTracker) return commandStartSpy();
    return last;
}

// Can be called repeatedly, as it is on detaching the console and again at the module's end: the
// handles become null, which also lets commandInstallHooks put them back.
void commandRemoveHooks() {
    commandStopSpy();
    CommandHooks& h = Hooks();
    for (HHOOK* hook : {&h.keyboard, &h.getMessage, &h.callWndProc}) {
        if (*hook) UnhookWindowsHookEx(*hook);
        *hook = nullptr;
    }
    h.inspectorCaption.Empty();
}

void commandSetInspectorCaption(const char* text) {
    Hooks().inspectorCaption = text ? text : "";
}

// Climbs from the edit field to the nearest toolbar and lets that one decide by its caption;
// toolbars further out are not looked at.
int commandIsInspectorEdit(HWND window) {
    if (!ClassIs(window, "Edit")) return 0;
    for (HWND parent = GetParent(window); parent; parent = GetParent(parent)) {
        if (!ClassIs(parent, "ToolBarWindow32")) continue;
        return WindowTextOf(parent).CompareNoCase(Hooks().inspectorCaption) == 0 ? 1 : 0;
    }
    return 0;
}

int commandIsDrawingFocused() {
    return ClassIs(GetFocus(), "KV25Drawing") ? 1 : 0;
}

// Sees the messages taken from the queue, which is how a menu choice arrives. Commands sent
// directly bypass the queue and are caught by commandCallWndProcHook. Both just watch and pass the
// message on.
LRESULT CALLBACK commandGetMessageHook(int code, WPARAM wParam, LPARAM message) {
    const MSG* msg = reinterpret_cast<const MSG*>(message);
    if (code == HC_ACTION && msg) {
        if (msg->message == WM_COMMAND && msg->hwnd && msg->hwnd == HostAppWindow()) {
            // The low word holds the command id; the high word tells where the command came from
            // and is dropped.
            commandEchoMenuCommand(LOWORD(msg->wParam));
        } else if (msg->message == WM_SYSCOMMAND && (msg->wParam & 0xFFF0) == SC_CLOSE) {
            // Closing by the system menu carries no command id, so the one of the menu entry is
            // looked up for the echo. The mask above removes the four low bits that Windows uses
            // itself: 0xF063 becomes 0xF060, which is SC_CLOSE.
            if (const UINT id = commandFind("File|Close", nullptr, nullptr)) commandEchoMenuCommand(id);
        }
    }
    return CallNextHookEx(Hooks().getMessage, code, wParam, message);
}

LRESULT CALLBACK commandCallWndProcHook(int code, WPARAM wParam, LPARAM message) {
    const CWPSTRUCT* sent = reinterpret_cast<const CWPSTRUCT*>(message);
    if (code == HC_ACTION && sent && sent->message == WM_COMMAND && sent->hwnd && sent->hwnd == HostAppWindow())
        commandEchoMenuCommand(LOWORD(sent->wParam));
    return CallNextHookEx(Hooks().callWndProc, code, wParam, message);
}

// First decides which input field the key concerns: the console's own line, the host's field, or
// the host's field on behalf of a focused drawing. Escape and the arrows are handled for that
// field, then Tab and Ctrl+L for the console window. A swallowed key reaches neither the window
// nor the next hook.
LRESULT CALLBACK commandKeyboardHook(int code, WPARAM key, LPARAM keyData) {
    const HWND main = appGetMainWindow();
    if (code != HC_ACTION || !IsWindow(main)) return CallNextHookEx(Hooks().keyboard, code, key, keyData);
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    const HWND focus = GetFocus();
    // Bit 31 is 0 while the key goes down, also on automatic repeat, and 1 on release; releases
    // are passed on unhandled.
    const bool press = (static_cast<DWORD>(keyData) & 0x80000000u) == 0;
    bool swallow = false;

    if (press) {
        HWND field = nullptr;
        bool consoleField = false; // the console window's own input line
        bool drawingFocus = false;
        auto hostField = [&] {
            HWND input = nullptr;
            // The frame writes the handle of its input field into the variable, which stays null
            // if it does not answer.
            SendMessageA(main, appMsgExternalUi(), 21, reinterpret_cast<LPARAM>(&input));
            return input;
        };
        if (ClassIs(focus, "Edit")) {
            const HWND console = appGetConsoleWindow();
            if (console && GetParent(focus) == console && GetDlgCtrlID(focus) == kConsoleInputId) {
                field = focus;
                consoleField = true;
            } else {
                const HWND input = hostField();
                // Other edit fields, such as those of dialogs, keep their keys.
                if (input && input == focus) field = input;
            }
        } else if (commandIsDrawingFocused()) {
            // With the focus in a drawing the frame decides by the key whether its input field is
            // concerned; on 0 the key goes on to the drawing.
            if (SendMessageA(main, appMsgExternalUi(), 24, static_cast<LPARAM>(key)) == 0)
                return CallNextHookEx(Hooks().keyboard, code, key, keyData);
            field = hostField();
            drawingFocus = true;
        }
        if (field && key == VK_ESCAPE) {
            // The console window's own Escape (its cancel) empties its input and tells whether it
            // held text; the host's field is emptied here.
            if (!consoleField) {
                SetWindowTextA(field, "");
                SendMessageA(main, appMsgExternalUi(), 22, 0);
            }
            // The next Up or Down then starts afresh. Escape is not swallowed, so the focused
            // window still receives it.
            recentMenus().ResetBrowsing();
        } else if (consoleField && (key == VK_UP || key == VK_DOWN)) {
            // Up and Down recall commands, with Shift or Ctrl points and values; the recalled text
            // arrives as a change of the input, which the window counts as typed.
            const BOOL up = key == VK_UP;
            if (shift || ctrl)
                recentMenus().BrowseInputs(up, field);
            else
                recentMenus().BrowseCommands(up, field);
            swallow = true;
        } else if (field && (key == VK_UP || key == VK_DOWN)) {
            const BOOL up = key == VK_UP;
            // Down from a drawing, or either arrow while the field is hidden, is handed to the
            // frame as a posted message instead of browsing the inputs.
            if ((!up && drawingFocus) || !IsWindowVisible(field)) {
                PostMessageA(main, appMsgExternalUi(), 11, 0);
            } else {
                SendMessageA(main, appMsgExternalUi(), 22, 1);
                recentMenus().BrowseInputs(up, field);
            }
            swallow = true;
        }
    }

    const HWND console = appGetConsoleWindow();
    // Tab and Ctrl+L count when the console or a child of it has the focus, but not inside an
    // inspector-bar field, which keeps these keys for itself.
    if (!swallow && press && !commandIsInspectorEdit(focus) && console && focus &&
        (focus == console || IsChild(console, focus))) {
        if (key == VK_TAB) {
            commandInspectorBarInput("*ib_Cancel*", nullptr, -1);
            bridgeSetInput("");
            promptNewLine();
            // Posted rather than sent, so that the focus moves after this key has been dealt with;
            // Shift picks the other value.
            PostMessageA(main, appMsgInputFocus(), shift ? 4 : 3, reinterpret_cast<LPARAM>(console));
        } else if (key == 'L' && ctrl) {
            commandInspectorBarLock(-1, -1, 0, 0);
            // Locking the bar may take the focus, so it is put back on the window that had it.
            SetFocus(focus);
        }
    }
    if (swallow) return -1;
    return CallNextHookEx(Hooks().keyboard, code, key, keyData);
}

// On success the caller owns the command and has to release it. The output is null from the start,
// so a failure before the host's call leaves no stray pointer.
HRESULT commandGetToolCommand(UINT id, IHostCommand** command) {
    if (!command) return E_POINTER;
    *command = nullptr;
    IHostApplication* app = kvlGetHostApplication();
    if (!app) return E_FAIL;
    IHostCommands* commands = nullptr;
    HRESULT hr = app->QueryInterface(IID_IHostCommands, reinterpret_cast<void**>(&commands));
    if (SUCCEEDED(hr)) {
        hr = commands->GetCommand(kvlMakeUi4(id), command);
        commands->Release();
    }
    app->Release();
    return hr;
}

HRESULT commandGetToolProperties(UINT id, IHostToolProperties** properties) {
    if (!properties) return E_POINTER;
    *properties = nullptr;
    IHostCommand* command = nullptr;
    HRESULT hr = commandGetToolCommand(id, &command);
    if (FAILED(hr)) return hr;
    hr = command->GetProperties(properties);
    command->Release();
    // A success without an object is turned into a failure, so callers may use the pointer
    // whenever the result is a success.
    if (SUCCEEDED(hr) && !*properties) hr = E_FAIL;
    return hr;
}

namespace {

// The host's type of a tool's property: the tool's informations 3 and 10, then the application's
// property type by index.
HRESULT HostPropertyType(UINT tool, int index, short* type) {
    *type = 0;
    IHostApplication* app = kvlGetHostApplication();
    if (!app) return E_FAIL;
    LONG family = 0, position = 0;
    // Each query depends on the one before, so the first failure skips the rest and its code is
    // returned.
    HRESULT hr = app->GetToolInt(static_cast<LONG>(tool), 0, 3, &family);
    if (SUCCEEDED(hr)) hr = app->GetToolInt(static_cast<LONG>(tool), 0, 10, &position);
    if (SUCCEEDED(hr)) {
        VARIANT key;
        VariantInit(&key);
        key.vt = VT_I4;
        key.lVal = index;
        hr = app->GetToolPropertyType(family, position, &key, type);
    }
    app->Release();
    return hr;
}

} // namespace

// Gives the host's own type number unchanged, and 0 when the query fails.
// commandGetPropertyValType translates it for drawing tools.
HRESULT commandGetPropertyInfo(UINT tool, int index, WORD* type) {
    short hostType = 0;
    const HRESULT hr = HostPropertyType(tool, index, &hostType);
    if (type) *type = SUCCEEDED(hr) ? static_cast<WORD>(hostType) : 0;
    return hr;
}

HRESULT commandGetPropertyValType(UINT tool, int index, WORD* type) {
    short hostType = 0;
    const HRESULT hr = HostPropertyType(tool, index, &hostType);
    if (FAILED(hr)) return hr;
    WORD mapped = static_cast<WORD>(hostType);
    // For drawing tools the host's numbers are no VARIANT types and have to be translated: 1 and 6
    // become VT_R8, 2 becomes VT_BSTR. For other tools the number passes unchanged. On a failure
    // above, the caller's type is left as it was.
    if (commandIsDrawingTool(tool)) {
        switch (hostType) {
        case 1:
        case 6: mapped = VT_R8; break;
        case 2: mapped = VT_BSTR; break;
        default:
            mapped = VT_BSTR;
            // Unknown numbers are read as text; only those up to 100 are traced as unexpected.
            if (g_bKVDebugEnable && hostType <= 100)
                KVDebugLine(kCmdTraceSource, 752, "KVLAPI, commandGetPropertyValType: unexpected property type");
            break;
        }
    }
    if (type) *type = mapped;
    return hr;
}

// The text is emptied first and filled at the very end, so after a failure it is empty rather than
// stale. A value that cannot be converted to text counts as a failure too.
HRESULT commandGetPropertyValue(UINT id, int index, CString* text) {
    if (text) text->Empty();
    IHostToolProperties* properties = nullptr;
    HRESULT hr = commandGetToolProperties(id, &properties);
    if (FAILED(hr)) return hr;
    VARIANT key;
    VariantInit(&key);
    key.vt = VT_I4;
    key.lVal = index;
    IHostToolProperty* property = nullptr;
    hr = properties->Item(key, &property);
    // The property holds its own reference, so the collection can go before the result is
    // examined, and no path leaks it.
    properties->Release();
    if (FAILED(hr) || !property) return FAILED(hr) ? hr : E_FAIL;
    VARIANT value;
    VariantInit(&value);
    hr = property->GetValue(0, &value);
    property->Release();
    CString converted;
    if (SUCCEEDED(hr) && !VariantAsText(value, &converted)) hr = E_FAIL;
    VariantClear(&value);
    if (SUCCEEDED(hr) && text) *text = converted;
    return hr;
}
