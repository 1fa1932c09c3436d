// Dialogs built from templates, the modal run through the dialog responder, and the dialog class's
// window procedure.
#include "window.h"

#include "gxres.h"

#include <cstdio>

namespace {

// Builds dialog windows from parsed templates and runs modal ones without a user.
// DialogBoxIndirectParamA creates the dialog, handles posted messages, lets the installed
// responder act, handles messages again, and cancels the dialog if it still has not ended.
// EndDialog only marks the window; the modal run notices the mark, logs a record and destroys the
// window. Messages reach the dialog's own procedure through DefDlgProcA, which supplies the
// defaults for what that procedure leaves unhandled. The responder and the log are shared by all
// dialogs and have no lock.
struct DialogState {
    gx::DialogResponder responder;
    std::vector<gx::DialogRecord> log;
};

DialogState& D() {
    static DialogState* state = new DialogState;
    return *state;
}

// Dialog units to pixels with the built-in font model's base units (a character cell of 6 x 13).
constexpr int kBaseX = 6, kBaseY = 13;
// Scales the two edges rather than the width, so controls that touch in dialog units also touch in
// pixels. With x = 1 and cx = 1 the edges are 6 / 4 = 1 and 12 / 4 = 3, a width of 2.
RECT DialogRect(int x, int y, int cx, int cy) {
    return RECT{x * kBaseX / 4, y * kBaseY / 8, (x + cx) * kBaseX / 4, (y + cy) * kBaseY / 8};
}

// Window classes of the predefined control ordinals of a template.
const char* PredefinedClass(uint16_t ordinal) {
    switch (ordinal) {
    case 0x80:
        return "Button";
    case 0x81:
        return "Edit";
    case 0x82:
        return "Static";
    case 0x83:
        return "ListBox";
    case 0x84:
        return "ScrollBar";
    case 0x85:
        return "ComboBox";
    default:
        return nullptr;
    }
}

struct DialogSetup {
    DLGPROC proc;
};

// Passed to gx::win::Create as a callback. The context is a DialogSetup on the creator's stack, so
// the procedure is copied out and the pointer is not kept.
void PrepareDialog(gx::win::Window& w, void* context) {
    w.dialog = true;
    w.dialogProc = static_cast<DialogSetup*>(context)->proc;
}

// Where the focus goes first: the first enabled control with WS_TABSTOP.
HWND FirstTabStop(HWND dialog) {
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        const LONG style = GetWindowLongA(c, GWL_STYLE);
        if ((style & WS_TABSTOP) && !(style & WS_DISABLED)) return c;
    }
    return nullptr;
}

// The controls that Tab visits: enabled, with WS_TABSTOP.
bool IsTabStop(HWND c) {
    const LONG style = GetWindowLongA(c, GWL_STYLE);
    return (style & WS_TABSTOP) && !(style & WS_DISABLED);
}

// Moves the focus from `from` (or the control it lies in) to the next or previous tab stop, wrapping
// round; a control that selects its text on entry gets all of it selected.
void NextTabStop(HWND dialog, HWND from, bool back) {
    // Climbs from a nested window, such as one inside a control, to the dialog's direct child. If
    // there is none, from becomes null and the search starts at the first or last stop.
    while (from && GetParent(from) != dialog)
        from = GetParent(from);
    std::vector<HWND> stops;
    // The starting control is listed even if it is no tab stop, because its place decides which
    // stop comes next.
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsTabStop(c) || c == from) stops.push_back(c);
    if (stops.empty()) return;
    size_t at = 0;
    while (at < stops.size() && stops[at] != from)
        ++at;
    for (size_t n = 1; n <= stops.size(); ++n) {
        // With three stops, forward from index 2 gives (2 + 1) % 3 = 0 and back from index 0 gives
        // (0 + 3 - 1) % 3 = 2. The last step comes round to the start itself.
        const size_t i = at >= stops.size() ? (back ? stops.size() - n : n - 1)
                                            : (back ? (at + stops.size() - n) % stops.size() : (at + n) % stops.size());
        if (!IsTabStop(stops[i])) continue;
        SetFocus(stops[i]);
        if (SendMessageA(stops[i], WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageA(stops[i], EM_SETSEL, 0, -1);
        return;
    }
}

// The default button: DM_GETDEFID, else a child with BS_DEFPUSHBUTTON, else IDOK.
int DefaultButtonId(HWND dialog) {
    const LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
    // The high word tells whether an id was set at all; without that check an answer of 0 would be
    // taken for control id 0.
    if (HIWORD(def) == DC_HASDEFID) return LOWORD(def);
    for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char name[16] = "";
        GetClassNameA(c, name, sizeof name);
        if (lstrcmpiA(name, "Button") == 0 && (GetWindowLongA(c, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return GetDlgCtrlID(c);
    }
    return IDOK;
}

std::string TemplateName(const void* dialogTemplate, size_t* size) {
    std::string type, name;
    if (gx::ResourceFromData(dialogTemplate, &type, &name, size) && type == "#5") return name;
    return std::string();
}

} // namespace

namespace gx {

// Returns the responder that was installed before, so a caller can put it back afterwards.
DialogResponder SetDialogResponder(DialogResponder responder) {
    std::swap(D().responder, responder);
    return responder;
}

std::vector<DialogRecord> DialogLog() {
    return D().log;
}

void ClearDialogLog() {
    D().log.clear();
}

bool ClickDlgItem(HWND dialog, int id) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) return false;
    SendMessageA(item, BM_CLICK, 0, 0);
    return true;
}

LRESULT PressF1(HWND window) {
    // The help request goes to the focused control if it lies in this window, otherwise to the
    // window itself.
    HWND target = window;
    for (HWND f = GetFocus(); f; f = GetParent(f))
        if (f == window) {
            target = GetFocus();
            break;
        }
    HELPINFO info{sizeof(HELPINFO), HELPINFO_WINDOW, GetDlgCtrlID(target), reinterpret_cast<HANDLE>(target), 0, {0, 0}};
    return SendMessageA(target, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
}

} // namespace gx

extern "C" {

HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND parent,
                                DLGPROC dialogProc, LPARAM initParam) {
    size_t size = 0;
    // Called only for the size here; the name is not used.
    TemplateName(dialogTemplate, &size);
    // A template of a module's resources is read within its size; one built in memory is trusted
    // to be well formed, as Windows trusts it.
    if (size == 0) size = 0x10000;
    gx::DialogTemplateInfo info;
    if (!gx::ParseDialogTemplate(dialogTemplate, size, info)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::string className = info.className.empty() ? std::string("#32770") : gx::WideToAnsi(info.className);
    LPCSTR classArg = info.classIsOrdinal ? MAKEINTRESOURCEA(info.classOrdinal) : className.c_str();
    const std::string title = gx::WideToAnsi(info.title);
    DialogSetup setup{dialogProc};
    const RECT rect = DialogRect(info.x, info.y, info.cx, info.cy);
    HWND dialog = gx::win::Create(info.exStyle, classArg, title.c_str(), info.style, rect, parent, 0, instance,
                                  nullptr, PrepareDialog, &setup);
    if (!dialog) return nullptr;
    // The template's font, owned by the dialog: the dialog is told first, then each control as it is made.
    HFONT font = nullptr;
    if (info.hasFont) {
        LOGFONTA lf{};
        // Points to pixels at 96 dpi, rounded to nearest: 8 points give (768 + 36) / 72 = 11. The
        // minus sign asks for character height rather than cell height.
        lf.lfHeight = -((info.pointSize * 96 + 36) / 72);
        lf.lfWeight = info.weight;
        lf.lfItalic = info.italic;
        lf.lfCharSet = info.charset;
        lstrcpynA(lf.lfFaceName, gx::WideToAnsi(info.typeface).c_str(), LF_FACESIZE);
        font = CreateFontIndirectA(&lf);
        if (gx::win::Window* w = gx::win::Find(dialog)) w->ownedFont = font;
        SendMessageA(dialog, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    }
    for (const gx::DialogItemInfo& item : info.items) {
        // A template's id is a 16-bit number: ids up to 65534 (ID_HELP, 57670, say) are themselves and
        // 65535 is -1, the id of controls that are never asked for.
        const uint16_t id16 = static_cast<uint16_t>(item.id);
        const LONG_PTR id = id16 == 0xFFFF ? -1 : static_cast<LONG_PTR>(id16);
        const std::string name = gx::WideToAnsi(item.className);
        const char* cls = item.classOrdinal ? PredefinedClass(item.classOrdinal) : name.c_str();
        const std::string text = item.titleIsOrdinal ? std::string() : gx::WideToAnsi(item.title);
        const RECT itemRect = DialogRect(item.x, item.y, item.cx, item.cy);
        HWND control = cls ? gx::win::Create(item.exStyle, cls, text.c_str(), item.style | WS_CHILD, itemRect, dialog,
                                             id, instance,
                                             nullptr, nullptr, nullptr)
                           : nullptr;
        if (control && font) SendMessageA(control, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        // The test of control comes first because cls is null for an unknown ordinal, and then no
        // control was made.
        if (control && item.titleIsOrdinal && lstrcmpiA(cls, "Static") == 0)
            gx::win::LoadTemplateImage(control, instance, item.titleOrdinal);
        // One control that cannot be made fails the whole dialog, unless the template has
        // DS_NOFAILCREATE, in which case it is left out.
        if (!control && !(info.style & DS_NOFAILCREATE)) {
            std::fprintf(stderr, "gx: dialog \"%s\": no control of class \"%s\" (id %d) can be made\n", title.c_str(),
                         cls ? cls : "?", static_cast<int>(id));
            DestroyWindow(dialog);
            return nullptr;
        }
    }
    HWND first = FirstTabStop(dialog);
    // TRUE from WM_INITDIALOG asks for the default focus; FALSE means the procedure has placed it.
    // The handler may also have destroyed the control, hence IsWindow.
    if (SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam) && first && IsWindow(first))
        SetFocus(first);
    return dialog;
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC dialogProc,
                                LPARAM initParam) {
    const std::string name = TemplateName(dialogTemplate, nullptr);
    // Remembered so that an owner that was already disabled stays disabled after the run.
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    HWND dialog = CreateDialogIndirectParamA(instance, dialogTemplate, owner, dialogProc, initParam);
    INT_PTR result = -1;
    if (dialog) {
        gx::DialogRecord record;
        record.templateName = name;
        // Read before any message is handled, since the dialog may be gone by the time the record
        // is logged.
        char caption[256] = "";
        GetWindowTextA(dialog, caption, sizeof caption);
        record.caption = caption;
        // A modal dialog shows whether or not its template asks for WS_VISIBLE.
        if (gx::win::Window* w = gx::win::Find(dialog)) w->style |= WS_VISIBLE;
        SetActiveWindow(dialog);
        // Looks the window up each time, because any handler may destroy it; a destroyed dialog
        // counts as ended.
        auto ended = [&] {
            gx::win::Window* w = gx::win::Find(dialog);
            return !w || w->ended;
        };
        // Posted messages are handled before the responder acts and after it returns, as long as
        // the dialog runs.
        auto pump = [&] {
            MSG msg;
            while (!ended() && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                if (msg.message != WM_QUIT) gx::HandleMessage(&msg, dialog);
            }
        };
        pump();
        if (!ended() && D().responder) {
            // A copy, so the responder may install another one while it runs.
            gx::DialogResponder responder = D().responder;
            responder(dialog, name);
        }
        pump();
        // Taken before the forced cancel below, so the record shows whether the dialog ended by
        // itself.
        record.answered = ended();
        if (!record.answered) {
            std::fprintf(stderr, "gx: dialog \"%s\" (%s) was not answered: cancelled\n", caption,
                         name.empty() ? "no template name" : name.c_str());
            // The procedure gets the cancel command first and may end the dialog with its own
            // result; EndDialog steps in only if it does not.
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            if (!ended()) EndDialog(dialog, IDCANCEL);
        }
        gx::win::Window* w = gx::win::Find(dialog);
        result = w ? w->result : IDCANCEL;
        record.result = result;
        // Logged at the end of the run, so a dialog opened from within another one comes before it
        // in the log.
        D().log.push_back(record);
        if (w) DestroyWindow(dialog);
    }
    // Also reached when creation failed, so the owner is not left disabled.
    if (ownerWasEnabled) EnableWindow(owner, TRUE);
    if (owner && IsWindow(owner)) SetActiveWindow(owner);
    return result;
}

BOOL IsDialogMessageA(HWND dialog, LPMSG msg) {
    if (!msg || !msg->hwnd || !IsWindow(dialog)) return FALSE;
    bool inside = false;
    // Climbs through child windows only: for a popup GetParent gives the owner, and a popup owned
    // by the dialog would wrongly count as inside.
    for (HWND w = msg->hwnd; w; w = (GetWindowLongA(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : nullptr)
        if (w == dialog) inside = true;
    if (!inside) return FALSE;
    if (msg->message == WM_KEYDOWN) {
        const int key = static_cast<int>(msg->wParam);
        const LRESULT code = SendMessageA(msg->hwnd, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg));
        if (!(code & DLGC_WANTALLKEYS)) {
            if (key == VK_TAB && !(code & DLGC_WANTTAB)) {
                NextTabStop(dialog, msg->hwnd, GetKeyState(VK_SHIFT) < 0);
                return TRUE;
            }
            if (key == VK_ESCAPE) {
                SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                             reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
                return TRUE;
            }
            if (key == VK_RETURN) {
                // A focused push button answers Enter itself; from any other control the default
                // button does.
                HWND button = (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) ? msg->hwnd : nullptr;
                int id = button ? GetDlgCtrlID(button) : DefaultButtonId(dialog);
                if (!button) button = GetDlgItem(dialog, id);
                // A disabled button swallows Enter without a command, while an id with no control
                // is still sent, with a null handle.
                if (!button || IsWindowEnabled(button))
                    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(button));
                return TRUE;
            }
        }
    }
    // The message is dispatched here, so a caller that gets TRUE must not dispatch it again.
    TranslateMessage(msg);
    DispatchMessageA(msg);
    return TRUE;
}

BOOL MapDialogRect(HWND dialog, LPRECT rect) {
    gx::win::Window* w = gx::win::Find(dialog);
    // Works only for windows made as dialogs; a rectangle of 0, 0, 4, 8 becomes 0, 0, 6, 13.
    if (!w || !w->dialog || !rect) return FALSE;
    *rect = DialogRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    return TRUE;
}

LONG GetDialogBaseUnits() {
    return MAKELONG(kBaseX, kBaseY);
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    gx::win::Window* w = gx::win::Find(dialog);
    if (!w || !w->dialog) return FALSE;
    // Leaves the window in place: the modal run destroys it, and a dialog made by
    // CreateDialogIndirectParamA stays until its creator does.
    w->ended = true;
    w->result = result;
    return TRUE;
}

LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    gx::win::Window* w = gx::win::Find(dialog);
    if (!w) return 0;
    if (w->dialogProc) {
        // Cleared so that a handled message which sets no result returns 0 and not the result of
        // an earlier one.
        w->msgResult = 0;
        const INT_PTR handled = w->dialogProc(dialog, message, wParam, lParam);
        // Returned directly, as the creation code reads this value to decide on the focus.
        if (message == WM_INITDIALOG) return handled;
        if (handled && message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) return handled; // a brush
        if (handled) {
            // Found again because the procedure may have destroyed the dialog, which would leave
            // the old pointer dangling.
            w = gx::win::Find(dialog);
            return w ? w->msgResult : 0;
        }
    }
    if (LRESULT r = 0; gx::win::DialogDefIdMessage(dialog, message, wParam, &r)) return r;
    switch (message) {
    case WM_CLOSE:
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        return 0;
    case WM_INITDIALOG:
        // Reached only without a dialog procedure; TRUE lets the first tab stop take the focus.
        return TRUE;
    default:
        return DefWindowProcA(dialog, message, wParam, lParam);
    }
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
    // A missing control gives 0, so IsDlgButtonChecked reports it as unchecked.
    return item ? SendMessageA(item, message, wParam, lParam) : 0;
}

BOOL CheckDlgButton(HWND dialog, int id, UINT check) {
    HWND item = GetDlgItem(dialog, id);
    if (!item) return FALSE;
    SendMessageA(item, BM_SETCHECK, check, 0);
    return TRUE;
}

UINT IsDlgButtonChecked(HWND dialog, int id) {
    return static_cast<UINT>(SendDlgItemMessageA(dialog, id, BM_GETCHECK, 0, 0));
}

} // extern "C"
