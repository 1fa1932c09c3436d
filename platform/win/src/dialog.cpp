// Dialogs built from templates, the modal run through the dialog responder, and the dialog class's
// window procedure.
#include "window.h"

#include "gxres.h"

#include <cstdio>

namespace {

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

std::string TemplateName(const void* dialogTemplate, size_t* size) {
    std::string type, name;
    if (gx::ResourceFromData(dialogTemplate, &type, &name, size) && type == "#5") return name;
    return std::string();
}

} // namespace

namespace gx {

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
    for (const gx::DialogItemInfo& item : info.items) {
        const std::string name = gx::WideToAnsi(item.className);
        const char* cls = item.classOrdinal ? PredefinedClass(item.classOrdinal) : name.c_str();
        const std::string text = item.titleIsOrdinal ? std::string() : gx::WideToAnsi(item.title);
        const RECT itemRect = DialogRect(item.x, item.y, item.cx, item.cy);
        HWND control = cls ? gx::win::Create(item.exStyle, cls, text.c_str(), item.style | WS_CHILD, itemRect, dialog,
                                             static_cast<LONG_PTR>(static_cast<int16_t>(item.id)), instance,
                                             nullptr, nullptr, nullptr)
                           : nullptr;
        if (!control && !(info.style & DS_NOFAILCREATE)) {
            std::fprintf(stderr, "gx: dialog \"%s\": no control of class \"%s\" (id %d) can be made\n", title.c_str(),
                         cls ? cls : "?", static_cast<int>(static_cast<int16_t>(item.id)));
            DestroyWindow(dialog);
            return nullptr;
        }
    }
    HWND first = FirstTabStop(dialog);
    if (SendMessageA(dialog, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), initParam) && first && IsWindow(first))
        SetFocus(first);
    return dialog;
}

INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner, DLGPROC dialogProc,
                                LPARAM initParam) {
    const std::string name = TemplateName(dialogTemplate, nullptr);
    const bool ownerWasEnabled = owner && IsWindowEnabled(owner);
    if (ownerWasEnabled) EnableWindow(owner, FALSE);
    HWND dialog = CreateDialogIndirectParamA(instance, dialogTemplate, owner, dialogProc, initParam);
    INT_PTR result = -1;
    if (dialog) {
        gx::DialogRecord record;
        record.templateName = name;
        char caption[256] = "";
        GetWindowTextA(dialog, caption, sizeof caption);
        record.caption = caption;
        SetActiveWindow(dialog);
        auto ended = [&] {
            gx::win::Window* w = gx::win::Find(dialog);
            return !w || w->ended;
        };
        // Posted messages are handled before the responder acts and after it returns, as long as
        // the dialog runs.
        auto pump = [&] {
            MSG msg;
            while (!ended() && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        };
        pump();
        if (!ended() && D().responder) {
            gx::DialogResponder responder = D().responder;
            responder(dialog, name);
        }
        pump();
        record.answered = ended();
        if (!record.answered) {
            std::fprintf(stderr, "gx: dialog \"%s\" (%s) was not answered: cancelled\n", caption,
                         name.empty() ? "no template name" : name.c_str());
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
            if (!ended()) EndDialog(dialog, IDCANCEL);
        }
        gx::win::Window* w = gx::win::Find(dialog);
        result = w ? w->result : IDCANCEL;
        record.result = result;
        D().log.push_back(record);
        if (w) DestroyWindow(dialog);
    }
    if (ownerWasEnabled) EnableWindow(owner, TRUE);
    if (owner && IsWindow(owner)) SetActiveWindow(owner);
    return result;
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
    gx::win::Window* w = gx::win::Find(dialog);
    if (!w || !w->dialog) return FALSE;
    w->ended = true;
    w->result = result;
    return TRUE;
}

LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    gx::win::Window* w = gx::win::Find(dialog);
    if (!w) return 0;
    if (w->dialogProc) {
        w->msgResult = 0;
        const INT_PTR handled = w->dialogProc(dialog, message, wParam, lParam);
        if (message == WM_INITDIALOG) return handled;
        if (handled) {
            w = gx::win::Find(dialog);
            return w ? w->msgResult : 0;
        }
    }
    switch (message) {
    case WM_CLOSE:
        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDCANCEL)));
        return 0;
    case WM_INITDIALOG:
        return TRUE;
    default:
        return DefWindowProcA(dialog, message, wParam, lParam);
    }
}

LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam) {
    HWND item = GetDlgItem(dialog, id);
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
