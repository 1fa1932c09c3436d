// The engine's ties to the host: the main frame and the callbacks handed to it, the self-reference,
// the attached console window with the sink's table, the focus around typed commands and the
// database notifications.
#include "kvlapi_appmain.h"

#include "kvlapi_cmd.h"
#include "kvlapi_cmd_drag.h"
#include "kvlapi_cmd_ib.h"
#include "kvlapi_cmd_lm.h"
#include "kvlapi_settings.h"
#include "kvlhostsink.h"
#include "prompt.h"
#include "recentmenus.h"

#include <afxdisp.h>
#include <afxdlgs.h>
#include <afxwin.h>
#include <tracelib.h>

#include <map>
#include <vector>

namespace {

// Keeps one process-wide record of the host's frame, the attached console and the focus to go back
// to, and passes the host's callbacks on to the command, menu and prompt functions. appInitialize
// registers the callbacks with the frame, then installs the hooks and the notification
// subscription; appTerminate takes both away before it frees the module. Attaching a console fills
// and connects the sink's table, detaching clears and disconnects it. Typed text arrives through
// appOnInputPretranslate in two phases, the first of which just remembers it.
const char kTraceSource[] = "kvlapi_app";

// Owned by the subscriptions map, which deletes it when the subscription is replaced or ended. The
// cookie is what the notification engine needs to end the subscription.
struct SubscriptionRecord {
    int state = 0;
    int cookie = 0;
};

// Module-wide state, one set per process.
struct AppState {
    HWND mainFrame = nullptr;
    // The extra reference LoadLibraryA took on this module, null while none is held; the null test
    // pairs one load with one FreeLibrary.
    HMODULE self = nullptr;
    HINSTANCE resources = nullptr;
    int aliasPageId = -1;
    CConsoleDlg* console = nullptr;
    HWND consoleWindow = nullptr;
    // Owned here: deleted when a new page replaces it or when the host asks for its end.
    CPropertyPage* aliasPage = nullptr;
    const CRuntimeClass* aliasPageClass = nullptr;
    // Pending host input.
    bool pending = false;
    CString pendingText;
    // The window focused in phase 0. The focus may have moved by the time the line runs, so this
    // one is passed on as the sender.
    HWND pendingFocus = nullptr;
    // Focus return pair.
    HWND focusInput = nullptr;
    HWND focusPrevious = nullptr;
    std::map<AppStruct*, SubscriptionRecord*> subscriptions;
};
// Built at the first call, so no use depends on the order in which static objects are constructed.
AppState& State() {
    static AppState state;
    return state;
}

} // namespace

// Windows gives the same id for the same string in every process of the session, so the frame and
// this module agree by the text alone.
UINT appMsgInputPretranslate() {
    static const UINT id = RegisterWindowMessageA("WM_INPUT_PRETRANSLATE");
    return id;
}

UINT appMsgExternalUi() {
    static const UINT id = RegisterWindowMessageA("WM_EXTERNAL_UI");
    return id;
}

UINT appMsgInputFocus() {
    static const UINT id = RegisterWindowMessageA("WM_INPUT_FOCUS");
    return id;
}

std::string appModulePath(HINSTANCE module) {
    std::vector<char> buffer(1040);
    for (;;) {
        // The call cuts a long path to the buffer, so an answer that comes near its size is not
        // trusted: with 1040 places up to 1038 characters are accepted, while 1039 or more lead to
        // another try with 2080.
        const DWORD got = GetModuleFileNameA(module, buffer.data(), DWORD(buffer.size()));
        if (got == 0) return std::string();
        // A full buffer may hold a cut name: read again into a larger one.
        if (got < buffer.size() - 1) return std::string(buffer.data(), got);
        buffer.resize(buffer.size() * 2);
    }
}

// The frame is stored first because the hooks installed further down find it through
// appGetMainWindow. The hooks go in with 0, which leaves the tracker to the last line, after the
// notifications are subscribed.
int appInitialize(HINSTANCE self, HWND mainFrame) {
    AppState& s = State();
    s.mainFrame = mainFrame;
    SendMessageA(mainFrame, appMsgInputPretranslate(), 2, reinterpret_cast<LPARAM>(&appOnInputPretranslate));
    s.aliasPageId = int(SendMessageA(mainFrame, appMsgExternalUi(), MAKEWPARAM(2, 0xFFFF),
                                     reinterpret_cast<LPARAM>(&appOnAliasPage)));
    SendMessageA(mainFrame, appMsgExternalUi(), MAKEWPARAM(12, 0xFFFF), reinterpret_cast<LPARAM>(&appOnHistoryMenu));
    SendMessageA(mainFrame, appMsgExternalUi(), MAKEWPARAM(12, 0xFFFF), reinterpret_cast<LPARAM>(&appOnRepeatMenu));
    // Loaded again by its own path, the module stays while the host holds these callbacks.
    const std::string path = appModulePath(self);
    // Taken once even if the start runs again, since appTerminate gives back a single reference.
    if (!s.self && !path.empty()) s.self = LoadLibraryA(path.c_str());
    commandLoadAliases();
    // The keys of the host's own input field (Escape, history on Up and Down) are the keyboard hook's:
    // it serves that field with or without a console window.
    commandInstallHooks(0);
    // So are the running tool's notifications (its fields, options and prompts): typed values and
    // options reach the tool without a console window too.
    appAdviseDbNotify(1);
    return commandStartSpy();
}

int appTerminate() {
    AppState& s = State();
    // No hook may outlive the module.
    commandRemoveHooks();
    // Ended while the module is still loaded, because the engine calls appOnDbNotify inside it.
    appAdviseDbNotify(0);
    if (!s.self) return 0;
    HMODULE self = s.self;
    // Cleared before the call, as this state lives in the module being released; a second
    // appTerminate then finds null and answers 0.
    s.self = nullptr;
    return FreeLibrary(self);
}

int appGetAliasPageId() {
    return State().aliasPageId;
}

HINSTANCE appGetResourceModule() {
    return State().resources;
}

void appSetResourceModule(HINSTANCE module) {
    State().resources = module;
}

// The console, the alias page with its class, the resource module, the self-reference and the
// subscriptions stay; they have their own calls to change or release them.
void appResetState() {
    AppState& s = State();
    s.mainFrame = nullptr;
    s.aliasPageId = -1;
    s.pending = false;
    s.pendingText.Empty();
    s.pendingFocus = nullptr;
    s.focusInput = s.focusPrevious = nullptr;
}

// Tries the stored frame, then the current application's window, then the class library's main
// window. The find is not stored, so the search repeats while the stored frame is invalid. The
// answer can be null or a dead handle: callers that depend on it test it with IsWindow.
HWND appGetMainWindow() {
    AppState& s = State();
    HWND window = s.mainFrame;
    if (!IsWindow(window)) {
        if (AppStruct* app = AppGetCurrentApp()) {
            window = AppGetWindow(app);
            if (!IsWindow(window)) {
                // AfxGetMainWnd answers from the current module state, so the application's state
                // is made current for this block.
                AFX_MANAGE_STATE(AfxGetAppModuleState());
                CWnd* main = AfxGetMainWnd();
                window = main ? main->GetSafeHwnd() : nullptr;
            }
        }
    }
    if (g_bKVDebugEnable && !IsWindow(window)) KVDebugLine(kTraceSource, 118, "Invalid Main App Window");
    return window;
}

// Counts the drawings that have both a custom interface and an active viewport; 0 without an
// application or an active drawing.
int appCountDrawingViews() {
    AppStruct* app = AppGetCurrentApp();
    if (!app || !AppRecActiveDrawing(app)) return 0;
    int count = 0;
    HostPosition cookie = 0;
    for (DrawingStruct* d = AppDrawingFirst(app, &cookie); d; d = AppDrawingNext(app, &cookie)) {
        IUnknown* object = DrawingGetCustomInterface(d);
        if (!object) continue;
        // The interface is fetched just to see that it exists. Without this release each count
        // would leave a reference on the drawing.
        object->Release();
        if (DrawingGetActiveViewport(d)) ++count;
    }
    return count;
}

void appOnDrawingsChanged(HWND window) {
    const HCURSOR previous = SetCursor(LoadCursorA(nullptr, IDC_WAIT));
    (void)window;
    // Hooks already in place are kept, so this can run at each change. With no view the hooks
    // still go in, but the tracker is not started.
    commandInstallHooks(appCountDrawingViews() > 0 ? 1 : 0);
    SetCursor(previous);
}

void appAttachConsoleWindow(CConsoleDlg* object, HWND window, const KVLCallbackTable* handlers) {
    AppState& s = State();
    // The table is changed in a copy and written back whole, so entries not named here keep their
    // values.
    CKVLHostNotifySink scratch;
    kvlHostSink().CopyOut(scratch);
    if (object) {
        s.console = object;
        s.consoleWindow = window;
        if (handlers) {
            scratch.m_table.PrintLine = handlers->PrintLine;
            scratch.m_table.SetInput = handlers->SetInput;
            scratch.m_table.DrawingsChanged = handlers->DrawingsChanged;
            scratch.m_table.ActionAdded = handlers->ActionAdded;
            scratch.m_table.QueryDragSite = handlers->QueryDragSite;
        }
        // Written before Connect, so that calls arriving once the sink is connected meet the new
        // handlers.
        kvlHostSink().CopyIn(scratch);
        kvlHostSink().Connect();
        appAdviseDbNotify(1);
        appOnDrawingsChanged(window);
        return;
    }
    // Hooks and notifications stop before the table is emptied and the window forgotten, because
    // both can still lead to the console.
    commandRemoveHooks();
    appAdviseDbNotify(0);
    // ActionAdded and QueryDragSite stay: without a window they do nothing or answer null.
    scratch.m_table.PrintLine = nullptr;
    scratch.m_table.SetInput = nullptr;
    for (void*& entry : scratch.m_table.reserved2)
        entry = nullptr;
    scratch.m_table.DrawingsChanged = nullptr;
    for (void*& entry : scratch.m_table.reserved11)
        entry = nullptr;
    kvlHostSink().CopyIn(scratch);
    kvlHostSink().Disconnect();
    s.console = nullptr;
    s.consoleWindow = nullptr;
}

HWND appGetConsoleWindow() {
    return State().consoleWindow;
}

// With restore 0 the pair is stored; otherwise the focus is given back and the pair forgotten, so
// a second restore moves nothing. If the input window is gone, the focus stays where it is.
void appTrackInputFocus(int restore, HWND input, HWND previous) {
    AppState& s = State();
    if (!restore) {
        s.focusInput = input;
        s.focusPrevious = previous;
        return;
    }
    if (s.focusInput && IsWindow(s.focusInput)) {
        if (SendMessageA(appGetMainWindow(), appMsgInputFocus(), 7, 0) != 0 || commandInspectorBarIsActive())
            SetFocus(s.focusInput);
        else if (s.focusPrevious != s.focusInput && s.focusPrevious && IsWindow(s.focusPrevious))
            SetFocus(s.focusPrevious);
        else
            SetFocus(appGetMainWindow());
    }
    s.focusInput = s.focusPrevious = nullptr;
}

int appOnInputPretranslate(const char* text, int phase) {
    AppState& s = State();
    if (phase == 0) {
        s.pendingText = text ? text : "";
        s.pendingFocus = GetFocus();
        s.pending = true;
        return 0;
    }
    // A later phase without a phase 0 before it has nothing to run.
    if (!s.pending) return 0;
    const CString line = recentMenus().MapRecalledText(text ? text : "");
    const HWND focus = s.pendingFocus;
    // Cleared before the line runs, so a call that arrives meanwhile finds no pending input and
    // cannot run it twice.
    s.pending = false;
    s.pendingFocus = nullptr;
    s.pendingText.Empty();
    return commandRunText(line, focus, 0, phase, 0) ? 36 : 0;
}

int appOnAliasPage(void** page, int create) {
    AppState& s = State();
    if (create) {
        // Made under the resource module, whose template and keys the page reads.
        CPropertyPage* made = nullptr;
        // The class test makes the cast below valid. Without a class, or when the object cannot be
        // created, the host receives null and a page stored before stays.
        if (s.aliasPageClass && s.aliasPageClass->IsDerivedFrom(RUNTIME_CLASS(CPropertyPage))) {
            CAppResourceScope resources;
            made = static_cast<CPropertyPage*>(s.aliasPageClass->CreateObject());
        }
        if (made) {
            delete s.aliasPage;
            s.aliasPage = made;
        }
        if (page) *page = made;
    } else {
        delete s.aliasPage;
        s.aliasPage = nullptr;
        if (page) *page = nullptr;
    }
    return 0;
}

void appSetAliasPageClass(const CRuntimeClass* pageClass) {
    State().aliasPageClass = pageClass;
}

namespace {

// Without a menu the outputs stay untouched and the answer is 0. Each output may be null; the
// owner is null while no console is attached.
int AnswerMenu(HMENU built, int kind, HMENU* menu, int* menuKind, HWND* owner) {
    if (!built) return 0;
    if (menu) *menu = built;
    if (menuKind) *menuKind = kind;
    if (owner) *owner = appGetConsoleWindow();
    return GetMenuItemCount(built);
}

} // namespace

int appOnHistoryMenu(int, UINT first, UINT last, HMENU* menu, int* kind, HWND* owner) {
    return AnswerMenu(recentMenus().BuildLocalMenu(first, last), 1, menu, kind, owner);
}

int appOnRepeatMenu(int, UINT id, int, HMENU* menu, int* kind, HWND* owner) {
    return AnswerMenu(recentMenus().BuildRepeatMenu(id), 0, menu, kind, owner);
}

namespace {

// Argument i of a notification; past the count it reads as empty (null).
const VARIANT* Argument(int count, const DbNotifyRecord* record, int i) {
    if (!record || !record->args || i >= count || i >= record->count) return nullptr;
    return record->args[i];
}

// Missing or other types read as 0. A signed -1 becomes 0xFFFFFFFF, which the callers' int cast
// turns back into -1.
ULONG Number(const VARIANT* v) {
    return v && v->vt == VT_UI4 ? v->ulVal : v && v->vt == VT_I4 ? ULONG(v->lVal) : 0;
}

void* Pointer(const VARIANT* v) {
    return v && v->vt == VT_UI4 ? I4ToHostHandle(INT32(v->ulVal)) : nullptr;
}

// Narrows code by code without a code page: U+00E9 becomes the byte 0xE9, U+20AC becomes a
// question mark.
CString Text(const VARIANT* v) {
    CString out;
    if (v && v->vt == VT_BSTR && v->bstrVal) {
        for (const OLECHAR* p = v->bstrVal; *p; ++p)
            out += char(*p < 0x100 ? *p : '?');
    }
    return out;
}

} // namespace

int appOnDbNotify(int code, void*, int count, DbNotifyRecord* args, int flags) {
    if (count <= 0 || (flags & 1)) return 0;
    const VARIANT* drawing = Argument(count, args, 0);
    if (!drawing || drawing->vt != VT_UI4 || drawing->ulVal == 0) return 0;
    const VARIANT* a1 = Argument(count, args, 1);
    const VARIANT* a2 = Argument(count, args, 2);
    switch (code) {
    case 9:
        if (const ULONG flag = Number(a1)) bridgeDrawingsChanged(int(flag));
        break;
    case 59: {
        const VARIANT* a3 = Argument(count, args, 3);
        const VARIANT* a4 = Argument(count, args, 4);
        const VARIANT* a5 = Argument(count, args, 5);
        if (Number(a4) == 3) {
            const bool hasText = a3 && a3->vt == VT_BSTR;
            const CString text = Text(a3);
            // Null says that the argument was no string, which differs from an empty one. The
            // local text lives until the call returns.
            promptShowMessage(hasText ? static_cast<LPCSTR>(text) : nullptr, int(Number(a5)));
        }
        break;
    }
    case 98:
    case 99:
        commandInspectorBarUpdate(UINT(Number(a1)), int(Number(a2)));
        break;
    case 100:
    case 101: {
        VARIANT menu;
        VariantInit(&menu);
        // A shallow copy: a string or array in it still belongs to the notifier, so it is not
        // cleared here.
        if (a1) menu = *a1;
        commandLocalMenuUpdate(a1 ? &menu : nullptr, int(Number(a2)));
        break;
    }
    case 102:
        if (!commandInspectorBarIsActive()) {
            const CString text = Text(a2);
            promptSetToolPrompt(Pointer(a1), a2 && a2->vt == VT_BSTR ? static_cast<LPCSTR>(text) : nullptr);
        }
        break;
    case 103:
        if (!commandInspectorBarIsActive()) {
            const CString text = Text(a1);
            promptSetExtraPrompt(a1 && a1->vt == VT_BSTR ? static_cast<LPCSTR>(text) : nullptr, int(Number(a2)));
        }
        break;
    case 104:
        // The argument is an offset from the first command id: 0 gives 36901, 4 gives 36905.
        commandLocalMenuCommand(UINT(Number(a2) + 36901));
        break;
    case 108:
        commandSetAccelerators(reinterpret_cast<HACCEL>(static_cast<uintptr_t>(Number(a1))));
        break;
    default:
        break;
    }
    return 0;
}

int appAdviseDbNotify(int subscribe) {
    AppState& s = State();
    AppStruct* app = AppGetCurrentApp();
    if (subscribe) {
        auto* record = new SubscriptionRecord;
        // The 10 is the number of codes after it. The list is variadic, so a new code needs the
        // count raised here and in the call that ends the subscription, and a case in
        // appOnDbNotify.
        record->cookie = NotifyEngineAdviseDbNotify(app, &appOnDbNotify, record, 10, 9, 59, 98, 99, 100, 101, 102,
                                                    103, 104, 108);
        // The new subscription exists before the old one ends, so no notification falls between
        // them. For a new application the lookup inserts a null entry, which is filled below.
        if (SubscriptionRecord*& old = s.subscriptions[app]) {
            NotifyEngineUnadviseDbNotify(app, old->cookie, nullptr, 0);
            delete old;
        }
        s.subscriptions[app] = record;
        return record->cookie;
    }
    const auto it = s.subscriptions.find(app);
    if (it == s.subscriptions.end()) return 0;
    int reserved = 0;
    NotifyEngineUnadviseDbNotify(app, it->second->cookie, &reserved, 10, 9, 59, 98, 99, 100, 101, 102, 103, 104, 108);
    delete it->second;
    s.subscriptions.erase(it);
    return 0;
}
