// The message queue, the virtual clock and its timers, the key state of test input, window geometry,
// cursors, beeps, the user profile and the user locale of the headless window layer.
#include "window.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>

namespace gx::win {

namespace {

// A timer is identified by the pair of window and id; a null window marks a timer of the thread.
// SetTimer adds or resets one, PeekQueue finds it due and sets its next time, and KillTimer and
// KillWindowTimers take it out.
struct Timer {
    HWND window = nullptr;
    UINT_PTR id = 0;
    UINT period = 0;
    // A value of the virtual clock, compared by signed difference in PeekQueue so that it may wrap
    // past zero.
    DWORD due = 0;
    TIMERPROC proc = nullptr;
};

// A key or character of the user, addressed when it is read; or a mouse event at a screen point
// (message WM_MOUSEMOVE, WM_LBUTTONDOWN ... with wParam the keys' MK_ flags).
struct Input {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    bool mouse = false;
    POINT point{0, 0};
};

// All state of the layer's input side. PeekQueue reads it in a fixed order: posted messages, then
// input, then a paint, then due timers.
struct QueueState {
    std::deque<MSG> posted;
    std::deque<Input> input;
    std::vector<Timer> timers; // in the order they were set
    DWORD clock = 0;
    // The next id SetTimer hands out for a timer without a window; the id the caller passed is
    // ignored there.
    UINT_PTR nextThreadTimer = 0x7FFF0000;
    // One byte per virtual key: 0x80 while the key is down, and bit 1 as the toggle that each key
    // press flips.
    BYTE keys[256] = {};
    // The three system cursors stay null until LoadCursorA is first asked for them; current is
    // whatever SetCursor was last given.
    HCURSOR arrow = nullptr, wait = nullptr, ibeam = nullptr, current = nullptr;
    std::vector<UINT> beeps;
    std::map<DWORD, std::string> locale;
    std::string profileFolder;
    HWND capture = nullptr;
    // Follows the events that have been read, not those that are queued, so it changes when
    // PeekQueue removes a button event.
    UINT buttons = 0; // MK_LBUTTON, MK_RBUTTON while down
    MessageFilter filter = nullptr; // the pumps' pre-translation
};

// A cursor loaded from a module's resources: its hot spot and size.
struct ModuleCursor {
    POINT hotSpot{};
    SIZE size{};
};

// The state is created on first use and is not deleted, so it can still be reached while other
// static objects are being destroyed.
QueueState& Q() {
    static QueueState* state = new QueueState;
    return *state;
}

// A null window accepts messages of every window and of the thread, and a range of 0 to 0 accepts
// every message. The range includes both ends: WM_KEYDOWN to WM_CHAR (0x100 to 0x102) also lets
// WM_KEYUP (0x101) through.
bool Matches(const MSG& m, HWND window, UINT low, UINT high) {
    if (window && m.hwnd != window) return false;
    if (low == 0 && high == 0) return true;
    return low <= m.message && m.message <= high;
}

// Handles of a destroyed window are not issued again, so a handle that is no window is a dead one.
bool Dead(HWND window) {
    // A null handle does not count as dead, which keeps thread messages such as WM_QUIT in the
    // queue.
    return window && !HandleGet(HandleValue(window), HandleKind::Window);
}

} // namespace

void KillWindowTimers(HWND window) {
    auto& timers = Q().timers;
    timers.erase(
        std::remove_if(timers.begin(), timers.end(), [&](const Timer& t) { return t.window == window; }),
        timers.end());
}

// A child's rectangle is relative to its parent's client area, so each step up adds the parent's
// corner and the width of its frame. A child at (10, 20) in a top-level window at (100, 50) with a
// frame of 4 left and 24 top starts at (114, 94).
POINT ScreenOrigin(const Window& w) {
    POINT p{w.rect.left, w.rect.top};
    const Window* at = &w;
    // The climb ends at the first window without WS_CHILD, whose rectangle is already in screen
    // coordinates; the parent field of such a window is not followed.
    while ((at->style & WS_CHILD) && at->parent) {
        at = Find(at->parent);
        if (!at) break;
        p.x += at->rect.left + at->frame.left;
        p.y += at->rect.top + at->frame.top;
    }
    return p;
}

} // namespace gx::win

using gx::win::Find;
using gx::win::ModuleCursor;
using gx::win::Q;
using gx::win::Window;

namespace gx {

namespace {

// The dialog a window lies in: the nearest dialog window up its parent chain (itself included).
HWND DialogOf(HWND window) {
    // Going up stops at a window that is not a child, so a popup does not count as lying in the
    // dialog it may have as its parent.
    for (Window* w = Find(window); w; w = (w->style & WS_CHILD) ? Find(w->parent) : nullptr)
        if (w->dialog) return w->handle;
    return nullptr;
}

void QueueInput(UINT message, WPARAM wParam, LPARAM lParam) {
    Q().input.push_back(gx::win::Input{message, wParam, lParam});
}

// Whether a screen point lies in the window's rectangle.
bool Covers(const Window& w, POINT p) {
    // The right and bottom edges are exclusive, so two windows that touch do not both claim the
    // pixel between them.
    const POINT o = gx::win::ScreenOrigin(w);
    return p.x >= o.x && p.y >= o.y && p.x < o.x + (w.rect.right - w.rect.left) &&
           p.y < o.y + (w.rect.bottom - w.rect.top);
}

// The topmost visible, enabled window at a screen point among a window's children (the first child
// is the topmost), else the window itself. Static controls let the mouse through; children show only
// in the client area, so the window's non-client parts (caption, border, bars) are its own.
HWND ChildAt(Window& w, POINT p) {
    const POINT o = gx::win::ClientOrigin(w);
    const SIZE size = gx::win::ClientSize(w);
    if (p.x < o.x || p.y < o.y || p.x >= o.x + size.cx || p.y >= o.y + size.cy) return w.handle;
    for (HWND handle : w.children) {
        Window* c = Find(handle);
        // A skipped child leaves the point to the siblings behind it, and to the window itself if
        // none of them takes it.
        if (!c || !(c->style & WS_VISIBLE) || (c->style & WS_DISABLED) || !Covers(*c, p)) continue;
        if (lstrcmpiA(c->className.c_str(), "Static") == 0) continue;
        // The first child that qualifies decides the answer; the search goes down into it and does
        // not come back to its siblings.
        return ChildAt(*c, p);
    }
    return w.handle;
}

// The window the mouse is over: the newest visible, enabled top-level window there, and its child.
HWND WindowAt(POINT p) {
    const std::vector<HWND>& tops = gx::win::TopLevels();
    // The list runs from oldest to newest, so it is walked backwards. A hidden or disabled window
    // lets the search go on to the ones below it.
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        Window* w = Find(*it);
        if (w && (w->style & WS_VISIBLE) && !(w->style & WS_DISABLED) && Covers(*w, p)) return ChildAt(*w, p);
    }
    return nullptr;
}

// Where on a window a screen point lies: its client area, a scroll bar or the border.
UINT HitCode(const Window& w, POINT p) {
    // Each helper answers 0 where the point is not its own. The border is the answer left over
    // once caption, client area and scroll bars have declined.
    if (const UINT caption = gx::win::CaptionHitCode(w, p)) return caption;
    const POINT o = gx::win::ClientOrigin(w);
    const SIZE size = gx::win::ClientSize(w);
    const LONG x = p.x - o.x, y = p.y - o.y;
    if (x >= 0 && y >= 0 && x < size.cx && y < size.cy) return HTCLIENT;
    if (const UINT bar = gx::win::ScrollBarHitCode(w, p)) return bar;
    return HTBORDER;
}

// Where the event goes is not settled here: PeekQueue looks for the window when it reads the
// event, so windows moved in between count. From the caller's flags just Shift and Ctrl are kept,
// as the button flags are added on reading from the tracked state.
void QueueMouse(UINT message, POINT point, unsigned keys) {
    gx::win::RememberCursor(point);
    gx::win::Input in{message, static_cast<WPARAM>(keys & (MK_SHIFT | MK_CONTROL)), 0};
    in.mouse = true;
    in.point = point;
    Q().input.push_back(in);
}

void QueueKey(int virtKey, bool down) {
    // In lParam the low word is the repeat count of 1. A release also sets bit 30 (the key was
    // down before) and bit 31 (it is going up).
    QueueInput(down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(virtKey), down ? 1 : static_cast<LPARAM>(0xC0000001u));
}

// The key and Shift state that type a character on the US layout; false for a character without one.
bool KeyOfChar(unsigned char c, int& key, bool& shift) {
    // The three tables run in parallel, so an entry added to one needs its partner at the same
    // index in the others. For example '%' is at index 5 of the shifted characters, which gives
    // key '5' with Shift.
    static const char kPlain[] = "0123456789 ;=,-./`[\\]'";
    static const char kShifted[] = ")!@#$%^&*( :+<_>?~{|}\"";
    static const int kKeys[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', VK_SPACE, VK_OEM_1,
                                VK_OEM_PLUS, VK_OEM_COMMA, VK_OEM_MINUS, VK_OEM_PERIOD, VK_OEM_2, 0xC0, 0xDB, 0xDC,
                                0xDD, 0xDE};
    shift = false;
    // The virtual key of a letter is its capital, so 'a' and 'A' share a key and differ in Shift
    // alone.
    if (c >= 'a' && c <= 'z') return key = c - 'a' + 'A', true;
    if (c >= 'A' && c <= 'Z') return shift = true, key = c, true;
    if (c == '\r') return key = VK_RETURN, true;
    if (c == '\t') return key = VK_TAB, true;
    if (c == 0x1B) return key = VK_ESCAPE, true;
    if (c == '\b') return key = VK_BACK, true;
    for (size_t i = 0; i < sizeof kKeys / sizeof kKeys[0]; ++i) {
        if (c == static_cast<unsigned char>(kPlain[i])) return key = kKeys[i], true;
        if (c == static_cast<unsigned char>(kShifted[i]) && c != ' ') return shift = true, key = kKeys[i], true;
    }
    return false;
}

} // namespace

bool CursorShape(HCURSOR cursor, POINT* hotSpot, SIZE* size) {
    auto* loaded = static_cast<ModuleCursor*>(HandleGet(HandleValue(cursor), HandleKind::Cursor));
    const auto& q = Q();
    // This test must come before any use of the object: LoadCursorA stores the address of a slot,
    // not a ModuleCursor, behind the arrow, wait and I-beam handles.
    if (!loaded || cursor == q.arrow || cursor == q.wait || cursor == q.ibeam || win::IsExtraSystemCursor(cursor))
        return false;
    if (hotSpot) *hotSpot = loaded->hotSpot;
    if (size) *size = loaded->size;
    return true;
}

// After the swap the parameter holds the filter that was set before, so a caller can put it back
// later.
MessageFilter SetMessageFilter(MessageFilter filter) {
    std::swap(Q().filter, filter);
    return filter;
}

// The order gives the filter the first say, then the dialog's keyboard handling. A message taken
// by either is not translated, so it yields no WM_CHAR from here and does not reach the window
// procedure through dispatch.
void HandleMessage(MSG* msg, HWND dialog) {
    if (!msg) return;
    if (Q().filter && Q().filter(msg)) return;
    if (!dialog) dialog = DialogOf(msg->hwnd);
    if (dialog && IsDialogMessageA(dialog, msg)) return;
    TranslateMessage(msg);
    DispatchMessageA(msg);
}

// Runs until nothing is waiting, then adds the result of the idle handlers to the count. Pumping
// does not move the clock by itself, and a timer that was read is due again at least one period
// later, so a due timer does not keep the loop going.
int PumpMessages() {
    int count = 0;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        // A quit message is taken off the queue but neither handled nor counted, and the messages
        // behind it are still pumped.
        if (msg.message == WM_QUIT) continue;
        ++count;
        HandleMessage(&msg);
    }
    count += gx::win::RunIdleHandlers();
    return count;
}

// Text is queued as key presses and becomes characters again in TranslateMessage, so hooks,
// filters and dialogs see it as typing. "A" gives four events: Shift down, A down, A up, Shift up.
void TypeText(std::string_view text) {
    for (const char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        int key = 0;
        bool shift = false;
        if (!KeyOfChar(c, key, shift)) {
            // A character that no key of the table types goes in as a finished WM_CHAR, without
            // key events around it.
            QueueInput(WM_CHAR, c, 1);
            continue;
        }
        if (shift) QueueKey(VK_SHIFT, true);
        QueueKey(key, true);
        QueueKey(key, false);
        if (shift) QueueKey(VK_SHIFT, false);
    }
}

void MouseDown(MouseButton button, POINT point, unsigned keys) {
    QueueMouse(MouseButtonMessage(button, true), point, keys);
}

void MouseUp(MouseButton button, POINT point, unsigned keys) {
    QueueMouse(MouseButtonMessage(button, false), point, keys);
}

void MouseMove(POINT point, unsigned keys) {
    QueueMouse(WM_MOUSEMOVE, point, keys);
}

void ScrollBarInput(HWND window, int bar, int code, int position) {
    Window* w = Find(window);
    if (!w || (bar != SB_HORZ && bar != SB_VERT)) return;
    // The message has just 16 bits for the position, so the full value is kept on the window,
    // where GetScrollInfo finds it under SIF_TRACKPOS. Position 70000 arrives in wParam as 4464.
    if (code == SB_THUMBTRACK || code == SB_THUMBPOSITION) w->scrollTrack[bar] = position;
    PostMessageA(window, bar == SB_HORZ ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(code, position), 0);
}

// The modifiers are released in the reverse of the order in which they were pressed. The events go
// through the input queue, so the key state changes as each one is read, not on this call.
void PressKey(int virtKey, unsigned modifiers) {
    if (modifiers & kCtrl) QueueKey(VK_CONTROL, true);
    if (modifiers & kShift) QueueKey(VK_SHIFT, true);
    QueueKey(virtKey, true);
    QueueKey(virtKey, false);
    if (modifiers & kShift) QueueKey(VK_SHIFT, false);
    if (modifiers & kCtrl) QueueKey(VK_CONTROL, false);
}

void AdvanceClock(DWORD milliseconds) {
    // Nothing else moves the clock. Timers are not run here; PeekQueue finds those that have
    // become due at its next read.
    Q().clock += milliseconds;
}

// Unlike PressKey, this changes the key state at once and posts the message to the window that has
// the focus now. Without a focus window the state still changes but no message is posted.
void KeyDown(int virtKey) {
    BYTE& key = Q().keys[virtKey & 0xFF];
    // Read before the byte is overwritten, since it decides whether bit 30 of lParam reports the
    // key as already down.
    const bool repeat = (key & 0x80) != 0;
    key = static_cast<BYTE>(0x80 | ((key & 1) ^ 1));
    if (HWND focus = GetFocus())
        PostMessageA(focus, WM_KEYDOWN, static_cast<WPARAM>(virtKey), repeat ? 0x40000001 : 1);
}

void KeyUp(int virtKey) {
    BYTE& key = Q().keys[virtKey & 0xFF];
    // Clears the down bit and keeps the toggle bit.
    key = static_cast<BYTE>(key & 1);
    if (HWND focus = GetFocus())
        PostMessageA(focus, WM_KEYUP, static_cast<WPARAM>(virtKey), static_cast<LPARAM>(0xC0000001u));
}

Invalidation Invalidations(HWND window) {
    Window* w = Find(window);
    return w ? Invalidation{w->invalidations, w->lastErase} : Invalidation{};
}

std::vector<UINT> BeepLog() {
    return Q().beeps;
}

void ClearBeepLog() {
    Q().beeps.clear();
}

// A null value removes the override, so GetLocaleInfoA goes back to its built-in entry if it has
// one.
void SetLocaleInfoOverride(DWORD type, const char* value) {
    if (value)
        Q().locale[type] = value;
    else
        Q().locale.erase(type);
}

void SetUserProfileFolder(std::string_view folder) {
    Q().profileFolder = folder;
}

std::string WinIniPath() {
    // The folder set by the program comes first, then GX_HOME, then HOME. An empty folder or an
    // empty GX_HOME counts as not set, and without HOME the path starts at the current directory.
    if (!Q().profileFolder.empty()) return Q().profileFolder + "/win.ini";
    if (const char* env = std::getenv("GX_HOME"); env && *env) return std::string(env) + "/win.ini";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : ".") + "/.gxhost/win.ini";
}

} // namespace gx

extern "C" {

// ---- the queue ----------------------------------------------------------------------------------
BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null window is allowed and makes a thread message; a handle that Find does not know is
    // refused.
    if (window && !Find(window)) return FALSE;
    Q().posted.push_back(MSG{window, message, wParam, lParam, Q().clock, {0, 0}});
    return TRUE;
}

// One message of the queue, as PeekMessageA answers it before the get-message hooks.
static BOOL PeekQueue(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg) {
    // Messages that do not match stay where they are. Among the posted ones the search goes on
    // past them, but the input is strictly in order: an event at its head that does not match
    // holds back the input behind it, while paints and timers may still be answered.
    auto& q = Q();
    for (auto it = q.posted.begin(); it != q.posted.end();) {
        // Messages of destroyed windows are thrown away as they are met, even by a call that does
        // not remove messages.
        if (gx::win::Dead(it->hwnd)) {
            it = q.posted.erase(it);
            continue;
        }
        if (gx::win::Matches(*it, window, filterMin, filterMax)) {
            if (msg) *msg = *it;
            if (removeMsg & PM_REMOVE) q.posted.erase(it);
            return TRUE;
        }
        ++it;
    }
    // The user's input after the posted messages: addressed to the focus (else the active window) and
    // changing the key state as it is read.
    while (!q.input.empty()) {
        // A copy, because the event is popped below while its values are still needed.
        const gx::win::Input in = q.input.front();
        if (in.mouse) {
            // The capture window gets the mouse wherever it is, else the window under it, which is
            // asked for its cursor first; off the client area a window gets the non-client message.
            if (q.capture && !IsWindow(q.capture)) q.capture = nullptr;
            // With a capture the hit code is fixed at HTCLIENT below, so the capturing window gets
            // client messages even for points outside it.
            HWND target = q.capture ? q.capture : gx::WindowAt(in.point);
            Window* w = Find(target);
            const UINT hit = w && !q.capture ? gx::HitCode(*w, in.point) : HTCLIENT;
            UINT message = in.message;
            // The non-client messages lie in the same order at a fixed distance from the client
            // ones: WM_LBUTTONDOWN 0x201 becomes 0x201 + 0xA0 - 0x200 = 0xA1, which is
            // WM_NCLBUTTONDOWN.
            if (hit != HTCLIENT) message += WM_NCMOUSEMOVE - WM_MOUSEMOVE;
            // Worked out in a local copy, so that a call that only looks leaves the tracked
            // buttons as they are. The copy is stored once the event is popped.
            UINT buttons = q.buttons;
            if (in.message == WM_LBUTTONDOWN) buttons |= MK_LBUTTON;
            if (in.message == WM_LBUTTONUP) buttons &= ~static_cast<UINT>(MK_LBUTTON);
            if (in.message == WM_RBUTTONDOWN) buttons |= MK_RBUTTON;
            if (in.message == WM_RBUTTONUP) buttons &= ~static_cast<UINT>(MK_RBUTTON);
            buttons = gx::win::ExtraButtonsAfter(in.message, buttons);
            POINT at = in.point;
            // Client messages carry client coordinates, while non-client ones keep the screen
            // point. Their wParam differs too: key and button flags for the first, the hit code
            // for the second.
            if (w && hit == HTCLIENT) ScreenToClient(target, &at);
            WPARAM wParam = hit == HTCLIENT ? in.wParam | buttons : hit;
            if (hit == HTCLIENT) wParam = gx::win::ExtraButtonWParam(in.message, wParam);
            const MSG m{target, message, wParam, MAKELPARAM(at.x, at.y), q.clock, in.point};
            // The filter sees the message in its final form, so a range of client mouse messages
            // does not match a click on the border. An event over no window skips this test and is
            // consumed below.
            if (target && ((window && window != target) || !gx::win::Matches(m, window, filterMin, filterMax))) break;
            // Looking without removing has no side effects on buttons or keys, and sends no
            // WM_SETCURSOR.
            if (!(removeMsg & PM_REMOVE) && target) {
                if (msg) *msg = m;
                return TRUE;
            }
            // Popped before WM_SETCURSOR is sent, because a handler that reads the queue itself
            // would otherwise meet the same event again.
            q.input.pop_front();
            q.buttons = buttons;
            q.keys[VK_LBUTTON] = (buttons & MK_LBUTTON) ? 0x80 : 0;
            q.keys[VK_RBUTTON] = (buttons & MK_RBUTTON) ? 0x80 : 0;
            gx::win::SetExtraButtonKeys(q.keys, buttons);
            gx::win::MouseWentTo(target);
            // The event hit no window: the button state has been updated, but there is nobody to
            // deliver it to, so the next event is tried.
            if (!w) continue;
            // The window is told the hit code and the event's client message number, even when the
            // message it is about to get is the non-client one.
            if (!q.capture)
                SendMessageA(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(hit, in.message));
            // The WM_SETCURSOR handler may have destroyed the window; its message is then dropped.
            if (!IsWindow(target)) continue;
            if (msg) *msg = m;
            return TRUE;
        }
        HWND target = GetFocus();
        if (!target) target = GetActiveWindow();
        const MSG m{target, in.message, in.wParam, in.lParam, q.clock, {0, 0}};
        if (target && window && window != target) break;
        if (target && !gx::win::Matches(m, window, filterMin, filterMax)) break;
        // Characters without a key and wheel events also come this way, but they neither change
        // the key state nor reach the keyboard hooks.
        const bool isKey = in.message == WM_KEYDOWN || in.message == WM_KEYUP;
        if (!(removeMsg & PM_REMOVE) && target) {
            if (isKey) gx::win::CallHooks(WH_KEYBOARD, HC_NOREMOVE, in.wParam, in.lParam);
            if (msg) *msg = m;
            return TRUE;
        }
        q.input.pop_front();
        if (isKey) {
            BYTE& key = q.keys[in.wParam & 0xFF];
            // Updated before the message is handed out, so GetKeyState answers for the moment of
            // this message. TranslateMessage relies on that for Shift and Ctrl.
            key = in.message == WM_KEYDOWN ? static_cast<BYTE>(0x80 | ((key & 1) ^ 1)) : static_cast<BYTE>(key & 1);
        }
        // With neither a focus nor an active window the event is used up: a key still changes the
        // state, but no message comes of it.
        if (!target) continue;
        // The keyboard hooks see the key before translation; a non-zero answer drops it.
        if (isKey && gx::win::CallHooks(WH_KEYBOARD, HC_ACTION, in.wParam, in.lParam) != 0) continue;
        if (msg) *msg = m;
        return TRUE;
    }
    // WM_PAINT once nothing else is waiting, before the timers.
    if (HWND paint = gx::win::NextPaint(window)) {
        const MSG m{paint, WM_PAINT, 0, 0, q.clock, {0, 0}};
        if (gx::win::Matches(m, window, filterMin, filterMax)) {
            if (msg) *msg = m;
            // A call that only looks does not set the mark.
            if (removeMsg & PM_REMOVE) Find(paint)->paintOffered = true;
            return TRUE;
        }
    }
    // The first due timer in the order of setting wins, even if a later one has been due for
    // longer. Once read it moves past the current time, which gives the others their turn.
    for (gx::win::Timer& t : q.timers) {
        // The signed difference stays right when the clock wraps: with the clock at 0xFFFFFFFB and
        // due at 5 it is -10, so the timer is not due yet.
        if (static_cast<int32_t>(q.clock - t.due) < 0) continue;
        const MSG m{t.window, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.proc), q.clock, {0, 0}};
        if (!gx::win::Matches(m, window, filterMin, filterMax)) continue;
        if (msg) *msg = m;
        // The next time counts from now, so missed periods are not made up. With a period of 100,
        // a timer due at 100 and read at 350 fires once and is next due at 450.
        if (removeMsg & PM_REMOVE) t.due = q.clock + t.period;
        return TRUE;
    }
    return FALSE;
}

BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg) {
    // A local message lets the hooks run even when the caller passed null, and lets them change
    // the message before the caller sees it. They are called just for messages that are removed.
    MSG m{};
    if (!PeekQueue(&m, window, filterMin, filterMax, removeMsg)) return FALSE;
    if (removeMsg & PM_REMOVE) gx::win::CallHooks(WH_GETMESSAGE, HC_ACTION, PM_REMOVE, reinterpret_cast<LPARAM>(&m));
    if (msg) *msg = m;
    return TRUE;
}

// Does not wait. When nothing matches, the caller gets a made-up WM_QUIT and FALSE, which ends an
// ordinary message loop instead of blocking it.
BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax) {
    if (PeekMessageA(msg, window, filterMin, filterMax, PM_REMOVE))
        return msg && msg->message == WM_QUIT ? FALSE : TRUE;
    if (msg) *msg = MSG{nullptr, WM_QUIT, 0, 0, Q().clock, {0, 0}};
    return FALSE;
}

BOOL TranslateMessage(const MSG* msg) {
    if (!msg || msg->message != WM_KEYDOWN || !msg->hwnd) return FALSE;
    const int key = static_cast<int>(msg->wParam & 0xFF);
    const bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    int ch = -1;
    // Ctrl with a letter gives the control codes 1 to 26, so Ctrl+C gives 3. Ctrl with another key
    // gives no character, which -1 stands for.
    if (key >= 'A' && key <= 'Z')
        ch = ctrl ? key - 'A' + 1 : (shift ? key : key - 'A' + 'a');
    else if (ctrl)
        ch = -1;
    else if (key == VK_SPACE || key == VK_RETURN || key == VK_TAB || key == VK_ESCAPE || key == VK_BACK)
        ch = key;
    else {
        // These tables undo those of KeyOfChar and must pair keys and characters the same way, or
        // typed text comes back changed. Shift with VK_OEM_2 is index 15 and gives '?'.
        static const int kKeys[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', VK_OEM_1, VK_OEM_PLUS,
                                    VK_OEM_COMMA, VK_OEM_MINUS, VK_OEM_PERIOD, VK_OEM_2, 0xC0, 0xDB, 0xDC, 0xDD,
                                    0xDE};
        static const char kPlain[] = "0123456789;=,-./`[\\]'";
        static const char kShifted[] = ")!@#$%^&*(:+<_>?~{|}\"";
        for (size_t i = 0; i < sizeof kKeys / sizeof kKeys[0]; ++i)
            if (kKeys[i] == key) ch = static_cast<unsigned char>(shift ? kShifted[i] : kPlain[i]);
    }
    if (ch < 0) return FALSE;
    // Posted messages are read before the input, so the character arrives ahead of the user's next
    // key event.
    PostMessageA(msg->hwnd, WM_CHAR, static_cast<WPARAM>(ch), msg->lParam);
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* msg) {
    if (!msg || !msg->hwnd) return 0;
    if (!Find(msg->hwnd)) return 0;
    // PeekQueue puts the timer's procedure in lParam. When there is one it is called in place of
    // the window procedure.
    if (msg->message == WM_TIMER && msg->lParam) {
        reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    // Dispatched, not sent: the call-window-procedure hooks do not see it.
    Window* w = Find(msg->hwnd);
    return w && w->proc ? w->proc(msg->hwnd, msg->message, msg->wParam, msg->lParam) : 0;
}

void PostQuitMessage(int exitCode) {
    // The quit message lines up behind what is already posted. It belongs to no window, so a read
    // limited to one window passes over it.
    PostMessageA(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0);
}

// ---- clock and timers ---------------------------------------------------------------------------
DWORD GetTickCount() {
    return Q().clock;
}

// A timer of a window keeps the caller's id and answers 1; a thread timer gets a fresh id, which
// the caller needs for KillTimer.
UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerFunc) {
    auto& q = Q();
    if (window && !Find(window)) return 0;
    if (!window) id = q.nextThreadTimer++;
    // The lower limit puts even a timer with an elapse of 0 in the future, so it becomes due only
    // after the clock has been moved.
    const UINT period = std::max<UINT>(elapse, USER_TIMER_MINIMUM);
    for (gx::win::Timer& t : q.timers)
        if (t.window == window && t.id == id) {
            // Setting an existing timer again restarts it in place, so it keeps its rank among
            // timers that are due together.
            t.period = period;
            t.due = q.clock + period;
            t.proc = timerFunc;
            return window ? 1 : id;
        }
    q.timers.push_back(gx::win::Timer{window, id, period, q.clock + period, timerFunc});
    return window ? 1 : id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    auto& timers = Q().timers;
    auto it = std::find_if(timers.begin(), timers.end(),
                           [&](const gx::win::Timer& t) { return t.window == window && t.id == id; });
    if (it == timers.end()) return FALSE;
    timers.erase(it);
    return TRUE;
}

// ---- geometry -----------------------------------------------------------------------------------
BOOL GetWindowRect(HWND window, LPRECT rect) {
    Window* w = Find(window);
    if (!w || !rect) return FALSE;
    const POINT origin = gx::win::ScreenOrigin(*w);
    *rect = RECT{origin.x, origin.y, origin.x + (w->rect.right - w->rect.left),
                 origin.y + (w->rect.bottom - w->rect.top)};
    return TRUE;
}

BOOL GetClientRect(HWND window, LPRECT rect) {
    Window* w = Find(window);
    if (!w || !rect) return FALSE;
    const SIZE size = gx::win::ClientSize(*w);
    *rect = RECT{0, 0, size.cx, size.cy};
    return TRUE;
}

BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint) {
    Window* w = Find(window);
    if (!w) return FALSE;
    // Saved now, as the rectangle holds the new placement after SetWindowPos.
    const RECT before = w->rect;
    // As on Windows: a placement in one call, so the window hears WM_WINDOWPOSCHANGING/CHANGED and a
    // WM_SIZE of its client area.
    SetWindowPos(window, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
    // Looked up again because the messages of the placement run window code that may have
    // destroyed the window. The move still counts as done then.
    w = Find(window);
    if (!w || !repaint) return TRUE;
    // The area the window left shows its parent again.
    if (Window* parent = (w->style & WS_CHILD) ? Find(w->parent) : nullptr) {
        const RECT left{before.left - parent->frame.left, before.top - parent->frame.top,
                        before.right - parent->frame.left, before.bottom - parent->frame.top};
        gx::win::Invalidate(*parent, &left, true);
    }
    InvalidateRect(window, nullptr, TRUE);
    return TRUE;
}

BOOL ClientToScreen(HWND window, LPPOINT point) {
    Window* w = Find(window);
    if (!w || !point) return FALSE;
    const POINT origin = gx::win::ClientOrigin(*w);
    point->x += origin.x;
    point->y += origin.y;
    return TRUE;
}

BOOL ScreenToClient(HWND window, LPPOINT point) {
    Window* w = Find(window);
    if (!w || !point) return FALSE;
    const POINT origin = gx::win::ClientOrigin(*w);
    point->x -= origin.x;
    point->y -= origin.y;
    return TRUE;
}

int SetScrollPos(HWND window, int bar, int pos, BOOL redraw) {
    Window* w = Find(window);
    if (!w || (bar != SB_HORZ && bar != SB_VERT)) return 0;
    const int previous = w->scrollPos[bar];
    // The upper limit is raised to the lower one if the range is reversed, since std::clamp
    // requires them in order. In a range of 0 to 100 a position of 130 becomes 100; in a range of
    // 10 to 5 every position becomes 10.
    w->scrollPos[bar] = std::clamp(pos, w->scrollMin[bar], std::max(w->scrollMin[bar], w->scrollMax[bar]));
    if (redraw && w->barShown[bar] && gx::win::IsShown(*w)) gx::win::PaintScrollBars(window);
    return previous;
}

int GetScrollPos(HWND window, int bar) {
    Window* w = Find(window);
    if (!w || (bar != SB_HORZ && bar != SB_VERT)) return 0;
    return w->scrollPos[bar];
}

BOOL SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL redraw) {
    Window* w = Find(window);
    if (!w || (bar != SB_HORZ && bar != SB_VERT)) return FALSE;
    w->scrollMin[bar] = minPos;
    w->scrollMax[bar] = maxPos;
    // Setting the same position again pulls it into the new range: 80 becomes 50 when the range
    // shrinks to 0 to 50.
    SetScrollPos(window, bar, w->scrollPos[bar], redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND window, int bar, LPINT minPos, LPINT maxPos) {
    Window* w = Find(window);
    if (!w || (bar != SB_HORZ && bar != SB_VERT) || !minPos || !maxPos) return FALSE;
    *minPos = w->scrollMin[bar];
    *maxPos = w->scrollMax[bar];
    return TRUE;
}

BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info) {
    Window* w = Find(window);
    if (!w || (bar != SB_HORZ && bar != SB_VERT) || !info) return FALSE;
    // Fields that the mask does not ask for keep what the caller had in them.
    if (info->fMask & SIF_RANGE) {
        info->nMin = w->scrollMin[bar];
        info->nMax = w->scrollMax[bar];
    }
    if (info->fMask & SIF_PAGE) info->nPage = static_cast<UINT>(w->scrollPage[bar]);
    if (info->fMask & SIF_POS) info->nPos = w->scrollPos[bar];
    if (info->fMask & SIF_TRACKPOS) info->nTrackPos = w->scrollTrack[bar];
    return TRUE;
}

int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw) {
    Window* w = Find(window);
    if (!w || (bar != SB_HORZ && bar != SB_VERT) || !info) return 0;
    // The range is stored before the position, so that the position is limited by the new range.
    // The result is the position after limiting, not the previous one that SetScrollPos returns.
    if (info->fMask & SIF_RANGE) {
        w->scrollMin[bar] = info->nMin;
        w->scrollMax[bar] = info->nMax;
    }
    if (info->fMask & SIF_PAGE) w->scrollPage[bar] = static_cast<int>(info->nPage);
    SetScrollPos(window, bar, (info->fMask & SIF_POS) ? info->nPos : w->scrollPos[bar], redraw);
    return w->scrollPos[bar];
}

// ---- keys, the mouse's capture, cursors, beeps --------------------------------------------------
SHORT GetKeyState(int virtKey) {
    const BYTE key = Q().keys[virtKey & 0xFF];
    // The high bits make the result negative while the key is down, which is what callers test. A
    // stored 0x81 (down and toggled) gives 0xFF81, or -127.
    return static_cast<SHORT>((key & 0x80 ? 0xFF80 : 0) | (key & 1));
}

BOOL GetKeyboardState(PBYTE keyState) {
    if (!keyState) return FALSE;
    // Copies all 256 bytes, so the caller's buffer must be that large.
    std::memcpy(keyState, Q().keys, sizeof Q().keys);
    return TRUE;
}

BOOL SetKeyboardState(const BYTE* keyState) {
    if (!keyState) return FALSE;
    std::memcpy(Q().keys, keyState, sizeof Q().keys);
    return TRUE;
}

HWND SetCapture(HWND window) {
    auto& q = Q();
    // Through GetCapture, so a destroyed window is forgotten first and is not sent
    // WM_CAPTURECHANGED.
    const HWND previous = GetCapture();
    if (window && !Find(window)) return previous;
    // Set before the old window is told, so its handler already sees the new capture.
    q.capture = window;
    if (previous && previous != window)
        SendMessageA(previous, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(window));
    return previous;
}

BOOL ReleaseCapture() {
    SetCapture(nullptr);
    return TRUE;
}

HWND GetCapture() {
    auto& q = Q();
    if (q.capture && !IsWindow(q.capture)) q.capture = nullptr;
    return q.capture;
}

BOOL IsCharAlphaNumericA(CHAR ch) {
    // CHAR may be signed; without the cast the upper half of the page would compare as negative.
    const auto c = static_cast<unsigned char>(ch);
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) return TRUE;
    // The letters of the page's upper half: S, Z and Y with marks, the OE ligatures, the feminine and
    // masculine ordinals, micro, and the accented letters (not the multiplication and division signs).
    switch (c) {
    case 0x83: case 0x8A: case 0x8C: case 0x8E: case 0x9A: case 0x9C: case 0x9E: case 0x9F:
    case 0xAA: case 0xB5: case 0xBA:
        return TRUE;
    default:
        return c >= 0xC0 && c != 0xD7 && c != 0xF7;
    }
}

DWORD GetSysColor(int index) {
    switch (index) {
    case COLOR_SCROLLBAR:
        return RGB(224, 224, 224);
    case COLOR_WINDOW:
    case COLOR_HIGHLIGHTTEXT:
        return RGB(255, 255, 255);
    case COLOR_HIGHLIGHT:
        return RGB(0, 0, 128);
    case COLOR_BTNFACE:
        return RGB(192, 192, 192);
    case COLOR_BTNSHADOW:
    case COLOR_GRAYTEXT:
        return RGB(128, 128, 128);
    case COLOR_BTNHIGHLIGHT:
        return RGB(255, 255, 255);
    case COLOR_WINDOWFRAME:
    case COLOR_3DDKSHADOW:
        return RGB(0, 0, 0);
    default:
        return 0;
    }
}

HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR cursorName) {
    if (instance) {
        // The group directory names its first image; the image holds the hot spot and its header.
        HRSRC group = FindResourceA(instance, cursorName, MAKEINTRESOURCEA(12));
        // The smallest useful group is a header of 6 bytes and one entry of 14.
        if (!group || SizeofResource(instance, group) < 6 + 14) return nullptr;
        const auto* dir = static_cast<const BYTE*>(LockResource(LoadResource(instance, group)));
        if (!dir) return nullptr;
        // The last two bytes of the first entry hold the image's id, low byte first: 0x05, 0x01
        // gives 0x0105, or 261.
        const WORD imageId = static_cast<WORD>(dir[6 + 12] | (dir[6 + 13] << 8));
        HRSRC image = FindResourceA(instance, MAKEINTRESOURCEA(imageId), MAKEINTRESOURCEA(1));
        // Four bytes of hot spot, x then y as 16-bit values, come before the bitmap header.
        if (!image || SizeofResource(instance, image) < 4 + sizeof(BITMAPINFOHEADER)) return nullptr;
        const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(instance, image)));
        if (!bytes) return nullptr;
        BITMAPINFOHEADER header;
        // Copied out because the header's address in the resource need not be aligned.
        std::memcpy(&header, bytes + 4, sizeof header);
        auto* cursor = new ModuleCursor;
        cursor->hotSpot = POINT{bytes[0] | (bytes[1] << 8), bytes[2] | (bytes[3] << 8)};
        // A header of 32 by 64 therefore describes a cursor of 32 by 32.
        cursor->size = SIZE{header.biWidth, header.biHeight / 2}; // the height covers both masks
        // From here the handle stands for the object, and DestroyCursor deletes it. Without a
        // handle nothing could reach it, so it is deleted at once.
        const uint32_t value = gx::HandleAlloc(gx::HandleKind::Cursor, cursor);
        if (!value) {
            delete cursor;
            return nullptr;
        }
        return gx::HandleFromValue<HCURSOR>(value);
    }
    if (!IS_INTRESOURCE(cursorName)) return nullptr;
    auto& q = Q();
    HCURSOR* slot = cursorName == IDC_ARROW   ? &q.arrow
                    : cursorName == IDC_WAIT  ? &q.wait
                    : cursorName == IDC_IBEAM ? &q.ibeam
                                              : nullptr;
    if (!slot) return gx::win::ExtraSystemCursor(cursorName);
    // The slot's own address serves as the object behind the handle, and later calls return the
    // same handle. Code that casts a cursor's object to ModuleCursor must rule these handles out
    // first.
    if (!*slot) *slot = gx::HandleFromValue<HCURSOR>(gx::HandleAlloc(gx::HandleKind::Cursor, slot));
    return *slot;
}

HCURSOR SetCursor(HCURSOR cursor) {
    const HCURSOR previous = Q().current;
    Q().current = cursor;
    return previous;
}

BOOL DestroyCursor(HCURSOR cursor) {
    const auto& q = Q();
    // System cursors are shared, so destroying one reports success and leaves it usable.
    if (cursor && (cursor == q.arrow || cursor == q.wait || cursor == q.ibeam || gx::win::IsExtraSystemCursor(cursor)))
        return TRUE;
    const uint32_t value = gx::HandleValue(cursor);
    auto* loaded = static_cast<gx::win::ModuleCursor*>(gx::HandleGet(value, gx::HandleKind::Cursor));
    if (!loaded) return FALSE;
    // Forgotten as the current cursor first, so GetCursor does not return a handle that has been
    // freed.
    if (Q().current == cursor) Q().current = nullptr;
    gx::HandleFree(value, gx::HandleKind::Cursor);
    delete loaded;
    return TRUE;
}

HCURSOR GetCursor() {
    return Q().current;
}

BOOL MessageBeep(UINT type) {
    // No sound is made; the type is kept for BeepLog until ClearBeepLog.
    Q().beeps.push_back(type);
    return TRUE;
}

// ---- profile and locale -------------------------------------------------------------------------
DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR returned, DWORD size) {
    // The path is worked out on each call, so a change of the profile folder takes effect at the
    // next read.
    return GetPrivateProfileStringA(section, key, defaultValue, returned, size, gx::WinIniPath().c_str());
}

int GetLocaleInfoA(LCID, DWORD type, LPSTR data, int size) {
    static const std::map<DWORD, std::string> kEnUs = {
        {LOCALE_SDECIMAL, "."}, {LOCALE_STHOUSAND, ","}, {LOCALE_SLIST, ","}};
    std::string value;
    // An override wins over the built-in values, and it may also supply a type that the table
    // lacks. The locale id plays no part.
    if (auto o = Q().locale.find(type); o != Q().locale.end())
        value = o->second;
    else if (auto d = kEnUs.find(type); d != kEnUs.end())
        value = d->second;
    else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // The length includes the closing zero, so "." needs 2. A size of 0 asks for this length, and
    // a buffer that is too small gets nothing rather than a cut value.
    const int needed = static_cast<int>(value.size()) + 1;
    if (size == 0) return needed;
    if (!data || size < needed) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(data, value.c_str(), static_cast<size_t>(needed));
    return needed;
}

} // extern "C"

// ---- the mouse wheel ----------------------------------------------------------------------------
namespace gx {
void MouseWheel(POINT point, int delta, unsigned keys) {
    // Addressed when read, as a key is: to the focus window, else the active one.
    gx::win::RememberCursor(point);
    // The button flags are those tracked when the wheel is queued; other mouse events take theirs
    // when they are read.
    const WORD flags = static_cast<WORD>((keys & (MK_SHIFT | MK_CONTROL)) | Q().buttons);
    // The delta keeps its sign as a 16-bit pattern in the high word: -120 becomes 0xFF88.
    const WPARAM wParam = MAKEWPARAM(flags, static_cast<WORD>(static_cast<short>(delta)));
    // Not marked as a mouse event, so PeekQueue sends it the way of the keys. The point stays in
    // screen coordinates.
    Q().input.push_back(gx::win::Input{WM_MOUSEWHEEL, wParam, MAKELPARAM(point.x, point.y)});
}
} // namespace gx
// ---- the window under a point ---------------------------------------------------------------------
extern "C" HWND WindowFromPoint(POINT point) {
    // The same search as for mouse input, so disabled windows and static controls are passed over
    // here too.
    return gx::WindowAt(point);
}
