// The window manager: classes, windows in the handle table, their tree, messages, activation, focus
// and CBT hooks. Single-threaded, as the windows of one thread are.
#include "window.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <unistd.h>
#include <sys/syscall.h>

namespace gx::win {

namespace {

// Keeps the window classes and the windows made from them, and delivers messages by calling window
// procedures directly. Create turns a class into a Window in the handle table, links it into its
// parent's children or the top-level list, and then sends the creation messages; Destroy undoes
// this in reverse, children before parent. One State holds the classes, the top-level list, the
// active window and the focus. A handler may destroy any window, so a Window pointer is good only
// until the next message: code that goes on using one calls Find again, or relies on the
// destroying flag. Class and message names compare without regard to case.
struct NameLess {
    bool operator()(const std::string& a, const std::string& b) const { return lstrcmpiA(a.c_str(), b.c_str()) < 0; }
};

struct State {
    std::map<std::string, WindowClass, NameLess> classes;
    ATOM nextAtom = 0xC000;
    HWND active = nullptr;
    HWND focus = nullptr;
    std::vector<HWND> topLevels; // in the order they were made
};

// The state is made on first use, so static initialisers in other files can already register
// classes, and it is not deleted, so it outlives static destructors at exit.
State& S() {
    static State* state = new State;
    return *state;
}

// The built-in classes are registered on the way, so no separate start-up call is needed. The
// pointer refers into the map, whose entries do not move when others are added; it is good until
// that class is unregistered.
WindowClass* FindClass(LPCSTR name) {
    RegisterBuiltInClasses();
    if (name == nullptr) return nullptr;
    State& s = S();
    // A class may be given by its atom instead of a name: the value then fits in the low word and
    // must not be read as a string.
    if (IS_INTRESOURCE(name)) {
        const ATOM atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
        for (auto& [key, cls] : s.classes)
            if (cls.atom == atom) return &cls;
        return nullptr;
    }
    auto it = s.classes.find(name);
    return it == s.classes.end() ? nullptr : &it->second;
}

// The top-level window a window belongs to (itself when it is one).
HWND TopLevel(HWND handle) {
    // Climbs parent links only, not owners, so an owned popup is its own top-level window. A dead
    // handle, or a parent that no longer exists, gives null.
    Window* w = Find(handle);
    while (w && (w->style & WS_CHILD) && w->parent)
        w = Find(w->parent);
    return w ? w->handle : nullptr;
}

// Null means the window is not in a parent's list: it is top-level, or its parent is gone. Callers
// choose the fallback themselves.
std::vector<HWND>* Siblings(const Window& w) {
    if (!(w.style & WS_CHILD)) return nullptr;
    Window* parent = Find(w.parent);
    return parent ? &parent->children : nullptr;
}

void Destroy(HWND handle);

void DestroyTree(Window& w) {
    // Owned windows go first, then the window is told, then its children, then the last message.
    std::vector<HWND> owned;
    // The owned handles are gathered first, because each Destroy below erases from topLevels and
    // would break a loop running over it.
    for (HWND top : S().topLevels)
        if (Window* t = Find(top); t && t->owner == w.handle) owned.push_back(top);
    for (HWND top : owned)
        Destroy(top);
    // The reference w stays good through these messages: Destroy has set the destroying flag, so a
    // handler calling DestroyWindow on this same window returns without deleting it.
    SendMessageA(w.handle, WM_DESTROY, 0, 0);
    // A copy, since every destroyed child removes itself from w.children.
    std::vector<HWND> children = w.children;
    for (HWND child : children)
        Destroy(child);
    SendMessageA(w.handle, WM_NCDESTROY, 0, 0);
}

void Destroy(HWND handle) {
    Window* w = Find(handle);
    // The flag stops a second entry for the same window, for instance from its own WM_DESTROY
    // handler; the outer call finishes the work.
    if (!w || w->destroying) return;
    w->destroying = true;
    State& s = S();
    DestroyTree(*w);
    w = Find(handle);
    if (!w) return;
    // A child can still find its parent here even when the whole tree is going, because the
    // parent's handle is freed only after its children are destroyed.
    std::vector<HWND>* siblings = Siblings(*w);
    if (!siblings) siblings = &s.topLevels;
    siblings->erase(std::remove(siblings->begin(), siblings->end(), handle), siblings->end());
    // The focus is dropped without WM_KILLFOCUS. Activation likewise passes to a living owner
    // without a WM_ACTIVATE message.
    if (s.focus == handle) s.focus = nullptr;
    KillWindowTimers(handle);
    DropSystemMenu(handle);
    if (s.active == handle) s.active = w->owner && IsWindow(w->owner) ? w->owner : nullptr;
    // The handle is freed before the object is deleted, so from here on Find no longer returns
    // this pointer.
    HandleFree(HandleValue(handle), HandleKind::Window);
    gx::detail::DropWindowSurface(handle);
    // Only ownedFont is deleted with the window; a font set through WM_SETFONT stays the property
    // of whoever made it.
    if (w->ownedFont) DeleteObject(w->ownedFont);
    delete w;
}

} // namespace

// This is the live list and not a copy: creating or destroying a top-level window while looping
// over it invalidates the loop.
const std::vector<HWND>& TopLevels() {
    return S().topLevels;
}

// A failed lookup also sets the last error, so even a plain test with Find can overwrite an
// earlier error code.
Window* Find(HWND handle) {
    auto* w = static_cast<Window*>(HandleGet(HandleValue(handle), HandleKind::Window));
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

void RegisterBuiltInClasses() {
    static bool done = false;
    if (done) return;
    done = true;
    State& s = S();
    // Entries go straight into the map, since RegisterClassA itself calls this function first. The
    // builtIn mark keeps UnregisterClassA from removing them.
    auto add = [&](const char* name, WNDPROC proc, int extra, ATOM atom, int background) {
        WindowClass cls;
        cls.name = name;
        cls.proc = proc;
        cls.windowExtra = extra;
        cls.builtIn = true;
        cls.atom = atom;
        // A system colour is stored as its index + 1, so that index 0 differs from no brush at
        // all: COLOR_WINDOW, 5, is stored as 6. A background of -1 leaves the brush null, and
        // WM_ERASEBKGND then fills nothing.
        if (background >= 0) cls.background = reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(background + 1));
        s.classes.emplace(name, cls);
    };
    add("Button", ButtonProc, 0, 0xC001, COLOR_BTNFACE);
    add("Static", StaticProc, 0, 0xC002, -1);
    add("ListBox", ListBoxProc, 0, 0xC003, -1);
    add("Edit", EditProc, 0, 0xC004, COLOR_WINDOW);
    add("ComboBox", ComboBoxProc, 0, 0xC005, COLOR_WINDOW);
    add("#32770", DefDlgProcA, DLGWINDOWEXTRA, 0x8002, COLOR_BTNFACE);
}

// Builds the window, links it, lets prepare fill it in, and only then sends messages. A null
// result means that the class or parent was not found, or that a hook or the window itself
// refused; in the latter case the half-made window is destroyed again.
HWND Create(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, HWND parent,
            LONG_PTR id, HINSTANCE instance, LPVOID param, void (*prepare)(Window&, void*), void* context) {
    WindowClass* cls = FindClass(className);
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    if ((style & WS_CHILD) && !Find(parent)) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    auto* w = new Window;
    w->className = cls->name;
    w->proc = cls->proc;
    w->style = style;
    w->exStyle = exStyle;
    w->instance = instance;
    w->rect = rect;
    // A negative extra size counts as 0; cast directly to size_t it would become a huge
    // allocation.
    w->extra.assign(static_cast<size_t>(std::max(cls->windowExtra, 0)), 0);
    PlaceSmallCaption(*w);
    PlaceStyleBars(*w);
    if (style & WS_CHILD) {
        w->parent = parent;
        w->id = id;
    } else if (parent) {
        // The owner is always a top-level window: if a button inside a dialog is passed as parent
        // of a popup, the dialog becomes the owner.
        w->owner = TopLevel(parent);
    }
    w->handle = HandleFromValue<HWND>(HandleAlloc(HandleKind::Window, w));
    const HWND handle = w->handle;
    // Linking comes before the first message, so that handlers can already find the window among
    // its siblings, as the up-down control does when it looks for its buddy in WM_CREATE.
    if (w->parent) Find(w->parent)->children.push_back(handle);
    else S().topLevels.push_back(handle);
    // This runs before the hook and the creation messages, so whatever it sets is in place when
    // the window procedure is first called.
    if (prepare) prepare(*w, context);

    // The structure lists height before width and y before x: a rect of 10, 20, 110, 50 gives 30,
    // 100, 20, 10. It lives on the stack, so handlers may use it only during the call. The title
    // reaches the window's text through it, when WM_NCCREATE gets to DefWindowProcA.
    CREATESTRUCTA cs{param,
                     instance,
                     reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)),
                     parent,
                     static_cast<int>(rect.bottom - rect.top),
                     static_cast<int>(rect.right - rect.left),
                     static_cast<int>(rect.top),
                     static_cast<int>(rect.left),
                     static_cast<LONG>(style),
                     windowName,
                     cls->name.c_str(),
                     exStyle};
    CBT_CREATEWNDA cbt{&cs, nullptr};
    // The order matters, as the first refusal skips the rest: nonzero from the hook, 0 from
    // WM_NCCREATE or -1 from WM_CREATE. A window destroyed in the hook also ends here, because
    // SendMessageA answers 0 for a dead handle.
    if (CallHooks(WH_CBT, HCBT_CREATEWND, reinterpret_cast<WPARAM>(handle), reinterpret_cast<LPARAM>(&cbt)) != 0 ||
        !SendMessageA(handle, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs)) ||
        SendMessageA(handle, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        DestroyWindow(handle);
        return nullptr;
    }
    // A new window is painted whole once it shows.
    if (Window* made = Find(handle)) Invalidate(*made, nullptr, true);
    return handle;
}

} // namespace gx::win

using gx::win::Find;
using gx::win::Window;

extern "C" {

// ---- classes ------------------------------------------------------------------------------------
ATOM RegisterClassA(const WNDCLASSA* wc) {
    // Built-in names are taken first, so a program's class called "BUTTON" is refused as existing
    // already.
    gx::win::RegisterBuiltInClasses();
    if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName) || !wc->lpfnWndProc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& s = gx::win::S();
    if (s.classes.count(wc->lpszClassName)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    gx::win::WindowClass cls;
    cls.name = wc->lpszClassName;
    cls.proc = wc->lpfnWndProc;
    cls.style = wc->style;
    cls.classExtra = wc->cbClsExtra;
    cls.windowExtra = wc->cbWndExtra;
    cls.instance = wc->hInstance;
    cls.background = wc->hbrBackground;
    cls.atom = s.nextAtom++;
    const ATOM atom = cls.atom;
    s.classes.emplace(cls.name, std::move(cls));
    return atom;
}

// Windows of the class live on, since Create copied the procedure and class name into them; they
// only lose the background that WM_ERASEBKGND looks up by name.
BOOL UnregisterClassA(LPCSTR className, HINSTANCE) {
    gx::win::WindowClass* cls = gx::win::FindClass(className);
    if (!cls || cls->builtIn) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    gx::win::S().classes.erase(cls->name);
    return TRUE;
}

UINT RegisterWindowMessageA(LPCSTR name) {
    if (!name || !*name) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    static auto* messages = new std::map<std::string, UINT, gx::win::NameLess>;
    // The next number follows from the count of names, which works because accepted names are not
    // removed: the first gets 0xC000, the second 0xC001. For a known name emplace adds nothing,
    // and the number given earlier is returned.
    auto [it, added] = messages->emplace(name, static_cast<UINT>(0xC000 + messages->size()));
    // Numbers end at 0xFFFF, which leaves room for 16384 names. One more would get 0x10000; it is
    // taken out again, so the count and the known names stay as they were.
    if (it->second > 0xFFFF) {
        messages->erase(it);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    return it->second;
}

// Icon, cursor and menu name come back null. The class name points into the class table, so it is
// good only while the class stays registered.
BOOL GetClassInfoA(HINSTANCE, LPCSTR className, LPWNDCLASSA wc) {
    gx::win::WindowClass* cls = gx::win::FindClass(className);
    if (!cls || !wc) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return FALSE;
    }
    *wc = WNDCLASSA{cls->style, cls->proc, cls->classExtra, cls->windowExtra, cls->instance, nullptr,
                    nullptr,    cls->background, nullptr,   cls->name.c_str()};
    return TRUE;
}

int GetClassNameA(HWND window, LPSTR className, int maxCount) {
    Window* w = Find(window);
    if (!w || !className || maxCount <= 0) return 0;
    // The copy is cut to maxCount - 1 characters plus the terminator, and the length of the cut
    // text is returned: "ComboBox" with maxCount 6 gives "Combo" and 5.
    return lstrlenA(lstrcpynA(className, w->className.c_str(), maxCount));
}

// ---- windows ------------------------------------------------------------------------------------
HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
    // The rectangle stores edges and not a size, so the width and height are added to the origin.
    // The menu argument doubles as the control id, which Create keeps only for child windows.
    const RECT rect{x, y, x + width, y + height};
    return gx::win::Create(exStyle, className, windowName, style, rect, parent,
                           static_cast<LONG_PTR>(reinterpret_cast<uintptr_t>(menu)), instance, param, nullptr,
                           nullptr);
}

BOOL DestroyWindow(HWND window) {
    Window* w = Find(window);
    if (!w) return FALSE;
    gx::win::Destroy(window);
    return TRUE;
}

BOOL IsWindow(HWND window) {
    // The table is asked directly and not through Find, which would set the last error for a dead
    // handle.
    return gx::HandleGet(gx::HandleValue(window), gx::HandleKind::Window) != nullptr;
}

// The procedure runs before this returns; there is no queue on this path. A dead window answers 0,
// which a caller cannot tell from a handler's own 0.
LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(window);
    if (!w || !w->proc) return 0;
    if (gx::win::HasHooks(WH_CALLWNDPROC)) {
        CWPSTRUCT sent{lParam, wParam, message, window};
        gx::win::CallHooks(WH_CALLWNDPROC, HC_ACTION, 1, reinterpret_cast<LPARAM>(&sent));
        // A hook may have destroyed the window or replaced its procedure, so both are read again.
        // The hook gets a copy of the arguments: what it changes there does not reach the window.
        w = Find(window);
        if (!w || !w->proc) return 0;
    }
    return w->proc(window, message, wParam, lParam);
}

LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return proc ? proc(window, message, wParam, lParam) : 0;
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    Window* w = Find(window);
    if (!w) return 0;
    switch (message) {
    case WM_NCCREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        // A name that is really a resource number must not be read as a string, so the text then
        // stays empty.
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
        return TRUE;
    }
    case WM_SETTEXT:
        w->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        return TRUE;
    case WM_GETTEXT: {
        // The size in wParam includes the terminator, so 0 leaves no room for even an empty
        // string.
        if (wParam == 0 || !lParam) return 0;
        return lstrlenA(lstrcpynA(reinterpret_cast<LPSTR>(lParam), w->text.c_str(), static_cast<int>(wParam)));
    }
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE:
        DestroyWindow(window);
        return 0;
    case WM_SYSCOMMAND:
        return gx::win::DefSysCommand(window, wParam, lParam);
    case WM_NCLBUTTONDOWN:
        if (wParam == HTVSCROLL || wParam == HTHSCROLL)
            gx::win::TrackScrollBar(window, wParam == HTVSCROLL ? SB_VERT : SB_HORZ,
                                    POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        return 0;
    case WM_SETFONT:
        w->font = reinterpret_cast<HFONT>(wParam);
        if (LOWORD(lParam)) InvalidateRect(window, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(w->font);
    case WM_PAINT: {
        PAINTSTRUCT ps;
        if (BeginPaint(window, &ps)) EndPaint(window, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        // The class's background: a brush, or a system colour given as its index + 1.
        gx::win::WindowClass* cls = gx::win::FindClass(w->className.c_str());
        HBRUSH brush = cls ? cls->background : nullptr;
        // Here wParam carries the device context. Returning 0 tells the sender that the background
        // was not erased.
        if (!brush || !wParam) return 0;
        const uintptr_t value = reinterpret_cast<uintptr_t>(brush);
        // Values up to 31 are taken as colour index + 1 and not as brush handles, so 6 means
        // COLOR_WINDOW. Only the brush made here for such a colour is deleted afterwards; a
        // class's own brush is used again.
        const bool system = value <= 31;
        if (system) brush = CreateSolidBrush(GetSysColor(static_cast<int>(value - 1)));
        RECT client{};
        GetClientRect(window, &client);
        FillRect(reinterpret_cast<HDC>(wParam), &client, brush);
        if (system) DeleteObject(brush);
        return 1;
    }
    case WM_SETREDRAW:
        w->redrawOff = wParam == 0;
        return 0;
    case WM_GETMINMAXINFO: // no limits of its own: the sender's presets stand
        return 0;
    case WM_MOUSEWHEEL: // a child's unused wheel turn goes to its parent
        return (w->style & WS_CHILD) && w->parent ? SendMessageA(w->parent, WM_MOUSEWHEEL, wParam, lParam) : 0;
    case WM_HELP: {
        // Help goes up: a child passes it to its parent, a top-level window to its owner.
        const HWND up = (w->style & WS_CHILD) ? w->parent : w->owner;
        return up ? SendMessageA(up, WM_HELP, wParam, lParam) : 0;
    }
    default:
        return 0;
    }
}

LONG_PTR GetWindowLongPtrA(HWND window, int index) {
    Window* w = Find(window);
    if (!w) return 0;
    // In a dialog these indexes reach fields of their own. In other windows the same numbers are
    // offsets into the extra bytes, handled further down.
    if (w->dialog && index >= 0) {
        if (index == DWLP_MSGRESULT) return w->msgResult;
        if (index == DWLP_DLGPROC) return reinterpret_cast<LONG_PTR>(w->dialogProc);
        if (index == DWLP_USER) return w->dialogUser;
    }
    switch (index) {
    case GWLP_WNDPROC:
        return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE:
        return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT:
        return reinterpret_cast<LONG_PTR>((w->style & WS_CHILD) ? w->parent : w->owner);
    case GWLP_ID:
        return w->id;
    case GWL_STYLE:
        return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE:
        return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_USERDATA:
        return w->userData;
    default:
        break;
    }
    // The whole value must fit: with 16 extra bytes and an 8-byte LONG_PTR, index 8 is the last
    // one allowed. memcpy is used because the offset need not be aligned.
    if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
        LONG_PTR value;
        std::memcpy(&value, w->extra.data() + index, sizeof value);
        return value;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
}

LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value) {
    Window* w = Find(window);
    if (!w) return 0;
    // The old value is read through the getter, so both functions agree on what an index means.
    // GWLP_HWNDPARENT can be read but not set: it reaches the default case and fails.
    const LONG_PTR previous = GetWindowLongPtrA(window, index);
    if (w->dialog && index >= 0 && (index == DWLP_MSGRESULT || index == DWLP_DLGPROC || index == DWLP_USER)) {
        if (index == DWLP_MSGRESULT) w->msgResult = value;
        if (index == DWLP_DLGPROC) w->dialogProc = reinterpret_cast<DLGPROC>(value);
        if (index == DWLP_USER) w->dialogUser = value;
        return previous;
    }
    switch (index) {
    case GWLP_WNDPROC:
        w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_HINSTANCE:
        w->instance = reinterpret_cast<HINSTANCE>(value);
        break;
    case GWLP_ID:
        w->id = value;
        break;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        // The window is asked first (it may change the new style) and told after.
        STYLESTRUCT change{static_cast<DWORD>(previous), static_cast<DWORD>(value)};
        SendMessageA(window, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
        // The WM_STYLECHANGING handler may have destroyed the window, so it is looked up before
        // the new style is stored.
        w = Find(window);
        if (!w) return 0;
        (index == GWL_STYLE ? w->style : w->exStyle) = change.styleNew;
        // The caption and scroll bars depend on the style, so they are placed again before
        // WM_STYLECHANGED, whose handler then sees the finished layout.
        gx::win::PlaceSmallCaption(*w);
        if (gx::win::PlaceStyleBars(*w)) gx::win::Invalidate(*w, nullptr, true);
        SendMessageA(window, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&change));
        break;
    }
    case GWLP_USERDATA:
        w->userData = value;
        break;
    default:
        if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
            std::memcpy(w->extra.data() + index, &value, sizeof value);
            break;
        }
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return previous;
}

LONG GetWindowLongA(HWND window, int index) {
    // These values are pointers or handles, which a 32-bit LONG cannot hold on a 64-bit system, so
    // 0 is returned and not a cut value.
    if (index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT) return 0;
    Window* w = Find(window);
    if (w && w->dialog && index == DWLP_DLGPROC) return 0;
    return static_cast<LONG>(GetWindowLongPtrA(window, index));
}

LONG SetWindowLongA(HWND window, int index, LONG value) {
    if (index == GWLP_WNDPROC || index == GWLP_HINSTANCE || index == GWLP_HWNDPARENT) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    return static_cast<LONG>(SetWindowLongPtrA(window, index, value));
}

BOOL SetWindowTextA(HWND window, LPCSTR text) {
    if (!Find(window)) return FALSE;
    // The text goes through the window's own procedure and is not written to the Window directly,
    // so a control can react to its new text.
    return SendMessageA(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) != 0;
}

int GetWindowTextA(HWND window, LPSTR text, int maxCount) {
    // The buffer is emptied first, so a caller that ignores the result still finds a valid string
    // after a failure.
    if (text && maxCount > 0) text[0] = '\0';
    if (!Find(window) || !text || maxCount <= 0) return 0;
    return static_cast<int>(SendMessageA(window, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(text)));
}

int GetWindowTextLengthA(HWND window) {
    return Find(window) ? static_cast<int>(SendMessageA(window, WM_GETTEXTLENGTH, 0, 0)) : 0;
}

HWND GetParent(HWND window) {
    Window* w = Find(window);
    if (!w) return nullptr;
    // For a top-level window the answer is its owner, so a result does not prove that the window
    // is a child.
    return (w->style & WS_CHILD) ? w->parent : w->owner;
}

HWND GetWindow(HWND window, UINT command) {
    Window* w = Find(window);
    if (!w) return nullptr;
    if (command == GW_OWNER) return (w->style & WS_CHILD) ? nullptr : w->owner;
    if (command == GW_CHILD) return w->children.empty() ? nullptr : w->children.front();
    std::vector<HWND>* siblings = gx::win::Siblings(*w);
    // Top-level windows have no sibling list here: each counts as its own first and last, and the
    // other commands give null.
    if (!siblings) return command == GW_HWNDFIRST || command == GW_HWNDLAST ? window : nullptr;
    auto at = std::find(siblings->begin(), siblings->end(), window);
    switch (command) {
    case GW_HWNDFIRST:
        return siblings->front();
    case GW_HWNDLAST:
        return siblings->back();
    case GW_HWNDNEXT:
        // With children A, B, C, the next of B is C and the previous is A; past either end the
        // answer is null.
        return at + 1 < siblings->end() ? *(at + 1) : nullptr;
    case GW_HWNDPREV:
        return at != siblings->begin() ? *(at - 1) : nullptr;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
}

// Only direct children are searched, and with duplicate ids the first in the list wins.
HWND GetDlgItem(HWND dialog, int id) {
    Window* w = Find(dialog);
    if (!w) return nullptr;
    for (HWND child : w->children)
        if (Window* c = Find(child); c && static_cast<int>(c->id) == id) return child;
    return nullptr;
}

int GetDlgCtrlID(HWND window) {
    Window* w = Find(window);
    return w && (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

BOOL EnableWindow(HWND window, BOOL enable) {
    Window* w = Find(window);
    if (!w) return FALSE;
    const BOOL wasDisabled = (w->style & WS_DISABLED) != 0;
    if (enable) w->style &= ~static_cast<DWORD>(WS_DISABLED);
    else w->style |= WS_DISABLED;
    // Nothing changed, so no WM_ENABLE is sent: enabling an enabled window compares 0 with 0 and
    // returns at once.
    if (wasDisabled == !enable) return wasDisabled;
    // A disabled window may not keep the focus. It is taken away silently, before WM_ENABLE, so
    // the handler already sees it gone.
    if (!enable && gx::win::S().focus == window) gx::win::S().focus = nullptr;
    SendMessageA(window, WM_ENABLE, enable ? TRUE : FALSE, 0);
    return wasDisabled;
}

BOOL IsWindowEnabled(HWND window) {
    Window* w = Find(window);
    return w && !(w->style & WS_DISABLED);
}

BOOL ShowWindow(HWND window, int command) {
    Window* w = Find(window);
    if (!w) return FALSE;
    const BOOL wasVisible = (w->style & WS_VISIBLE) != 0;
    // Only SW_HIDE hides; every other command just shows the window. The result is the earlier
    // visibility, not success.
    const BOOL show = command != SW_HIDE;
    if (show == wasVisible) return wasVisible;
    if (show) w->style |= WS_VISIBLE;
    else w->style &= ~static_cast<DWORD>(WS_VISIBLE);
    SendMessageA(window, WM_SHOWWINDOW, show, 0);
    if (show) InvalidateRect(window, nullptr, TRUE);
    return wasVisible;
}

BOOL IsWindowVisible(HWND window) {
    Window* w = Find(window);
    return w && gx::win::IsShown(*w);
}

HWND GetActiveWindow() {
    auto& s = gx::win::S();
    if (s.active && !IsWindow(s.active)) s.active = nullptr;
    return s.active;
}

HWND SetActiveWindow(HWND window) {
    auto& s = gx::win::S();
    const HWND previous = GetActiveWindow();
    const HWND top = gx::win::TopLevel(window);
    if (window && !top) return nullptr;
    if (top == previous) return previous;
    // The new state is stored before the messages go out, so a handler that calls GetActiveWindow
    // sees the new window. A child is replaced by its top-level window, and null deactivates
    // without activating another.
    s.active = top;
    if (previous) SendMessageA(previous, WM_ACTIVATE, WA_INACTIVE, reinterpret_cast<LPARAM>(top));
    if (top) SendMessageA(top, WM_ACTIVATE, WA_ACTIVE, reinterpret_cast<LPARAM>(previous));
    return previous;
}

HWND GetFocus() {
    auto& s = gx::win::S();
    if (s.focus && !IsWindow(s.focus)) s.focus = nullptr;
    return s.focus;
}

HWND SetFocus(HWND window) {
    auto& s = gx::win::S();
    const HWND previous = GetFocus();
    if (window && !Find(window)) return nullptr;
    if (window == previous) return previous;
    // As Windows does: the focus moves first, then the window that loses it hears WM_KILLFOCUS (an
    // edit tells its parent EN_KILLFOCUS there). When that handler moves the focus on (a field that
    // refuses its value takes it back), the window it was meant for never hears WM_SETFOCUS.
    s.focus = window;
    if (previous && Find(previous)) {
        SendMessageA(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
        // GetFocus also drops a dead handle, so this stops as well when the WM_KILLFOCUS handler
        // destroyed the window that was to get the focus.
        if (GetFocus() != window) return previous;
    }
    if (window && Find(window)) SendMessageA(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

DWORD GetCurrentThreadId() {
    // This is the kernel's thread id on Linux; on the main thread it equals the process id.
    return static_cast<DWORD>(syscall(SYS_gettid));
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(getpid());
}

} // extern "C"

namespace gx::win {

// Unlike Siblings this gives a list in every case: a child whose parent is gone gets the top-level
// list, the same fallback that Destroy uses.
std::vector<HWND>& StackOf(const Window& w) {
    if (std::vector<HWND>* siblings = Siblings(w)) return *siblings;
    return S().topLevels;
}

} // namespace gx::win

extern "C" BOOL IsChild(HWND parent, HWND window) {
    if (!parent) return FALSE;
    // The climb stops at the first window without WS_CHILD, because GetParent would return an
    // owner there, and owned windows are not children. For a button in a panel in a dialog, the
    // panel is tried first, then the dialog; a window is not its own child.
    for (HWND w = window; w && (GetWindowLongA(w, GWL_STYLE) & WS_CHILD); w = GetParent(w))
        if (GetParent(w) == parent) return TRUE;
    return FALSE;
}
