// The USER subset: headless windows and messages, dialogs built from templates, the button control
// and CBT hooks. Windows live in the platform's handle table; everything runs on the caller's thread
// (SendMessageA calls the window procedure at once). Modal dialogs ask the responder of gxwin.h in
// place of a user.
#pragma once

#include "wintypes.h"

extern "C" {

typedef LRESULT(CALLBACK* WNDPROC)(HWND, UINT, WPARAM, LPARAM);
typedef INT_PTR(CALLBACK* DLGPROC)(HWND, UINT, WPARAM, LPARAM);
typedef LRESULT(CALLBACK* HOOKPROC)(int code, WPARAM wParam, LPARAM lParam);

#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
#define MAKELPARAM(l, h) ((LPARAM)(DWORD)MAKELONG(l, h))

// ---- window classes -----------------------------------------------------------------------------
typedef struct tagWNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra; // bytes of GetWindowLongPtrA indexes 0, 4 ... of each window
    HINSTANCE hInstance;
    HICON hIcon;
    HCURSOR hCursor;
    HBRUSH hbrBackground;
    LPCSTR lpszMenuName;
    LPCSTR lpszClassName;
} WNDCLASSA, *LPWNDCLASSA;

// The built-in classes: "Button", "Static" and the dialog class "#32770" (WC_DIALOG).
#define WC_DIALOG MAKEINTRESOURCEA(0x8002)
#define DLGWINDOWEXTRA 30

// Class names compare case-insensitively. Answers a non-zero atom, 0 when the name is taken.
GX_API ATOM RegisterClassA(const WNDCLASSA* wndClass);
GX_API BOOL UnregisterClassA(LPCSTR className, HINSTANCE instance);
GX_API BOOL GetClassInfoA(HINSTANCE instance, LPCSTR className, LPWNDCLASSA wndClass);
GX_API int GetClassNameA(HWND window, LPSTR className, int maxCount);

// ---- windows ------------------------------------------------------------------------------------
#define WS_OVERLAPPED 0x00000000L
#define WS_POPUP 0x80000000L
#define WS_CHILD 0x40000000L
#define WS_VISIBLE 0x10000000L
#define WS_DISABLED 0x08000000L
#define WS_CAPTION 0x00C00000L
#define WS_BORDER 0x00800000L
#define WS_SYSMENU 0x00080000L
#define WS_GROUP 0x00020000L
#define WS_TABSTOP 0x00010000L
#define WS_OVERLAPPEDWINDOW 0x00CF0000L

#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOFAILCREATE 0x10L
#define DS_CONTROL 0x0400L

typedef struct tagCREATESTRUCTA {
    LPVOID lpCreateParams;
    HINSTANCE hInstance;
    HMENU hMenu; // the control id of a child window
    HWND hwndParent;
    int cy;
    int cx;
    int y;
    int x;
    LONG style;
    LPCSTR lpszName;
    LPCSTR lpszClass;
    DWORD dwExStyle;
} CREATESTRUCTA, *LPCREATESTRUCTA;

// Sends WM_NCCREATE (FALSE fails the creation) and WM_CREATE (-1 fails it). A child window (WS_CHILD)
// needs a parent and takes `menu` as its id; any other window is owned by the top-level window of
// `parent` when one is given.
GX_API HWND CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y,
                            int width, int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Destroys the windows it owns, then sends WM_DESTROY, destroys its children, sends WM_NCDESTROY and
// releases the handle.
GX_API BOOL DestroyWindow(HWND window);
GX_API BOOL IsWindow(HWND window);
GX_API LRESULT SendMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
GX_API LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
GX_API LRESULT CallWindowProcA(WNDPROC proc, HWND window, UINT message, WPARAM wParam, LPARAM lParam);

#define GWLP_WNDPROC (-4)
#define GWLP_HINSTANCE (-6)
#define GWLP_HWNDPARENT (-8)
#define GWLP_ID (-12)
#define GWL_ID (-12)
#define GWL_STYLE (-16)
#define GWL_EXSTYLE (-20)
#define GWLP_USERDATA (-21)
#define GWL_USERDATA (-21)
// Dialog windows: the message result, the dialog procedure and a value of the dialog's own.
#define DWLP_MSGRESULT 0
#define DWLP_DLGPROC 8
#define DWLP_USER 16
// The 32-bit forms cannot carry a pointer: GetWindowLongA of GWLP_WNDPROC or DWLP_DLGPROC answers 0.
GX_API LONG GetWindowLongA(HWND window, int index);
GX_API LONG SetWindowLongA(HWND window, int index, LONG value);
GX_API LONG_PTR GetWindowLongPtrA(HWND window, int index);
GX_API LONG_PTR SetWindowLongPtrA(HWND window, int index, LONG_PTR value);

GX_API BOOL SetWindowTextA(HWND window, LPCSTR text);
GX_API int GetWindowTextA(HWND window, LPSTR text, int maxCount);
GX_API int GetWindowTextLengthA(HWND window);

// A child's parent; for a top-level window its owner.
GX_API HWND GetParent(HWND window);
#define GW_HWNDFIRST 0
#define GW_HWNDLAST 1
#define GW_HWNDNEXT 2
#define GW_HWNDPREV 3
#define GW_OWNER 4
#define GW_CHILD 5
// Siblings and children in their order (first made first).
GX_API HWND GetWindow(HWND window, UINT command);
GX_API HWND GetDlgItem(HWND dialog, int id);
GX_API int GetDlgCtrlID(HWND window);

// Answers whether the window was disabled before; sends WM_ENABLE when the state changes.
GX_API BOOL EnableWindow(HWND window, BOOL enable);
GX_API BOOL IsWindowEnabled(HWND window);
GX_API HWND GetActiveWindow();
// Makes a top-level window the active one (WM_ACTIVATE to both); answers the previous one.
GX_API HWND SetActiveWindow(HWND window);
GX_API HWND GetFocus();
// WM_KILLFOCUS to the window losing the focus, WM_SETFOCUS to the one gaining it; answers the
// previous focus window.
GX_API HWND SetFocus(HWND window);

// ---- messages -----------------------------------------------------------------------------------
#define WM_NULL 0x0000
#define WM_CREATE 0x0001
#define WM_DESTROY 0x0002
#define WM_ACTIVATE 0x0006
#define WM_SETFOCUS 0x0007
#define WM_KILLFOCUS 0x0008
#define WM_ENABLE 0x000A
#define WM_SETTEXT 0x000C
#define WM_GETTEXT 0x000D
#define WM_GETTEXTLENGTH 0x000E
#define WM_CLOSE 0x0010
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_HELP 0x0053
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_INITDIALOG 0x0110
#define WM_COMMAND 0x0111
#define WM_USER 0x0400

#define WA_INACTIVE 0
#define WA_ACTIVE 1

// WM_HELP: lParam points to one.
#define HELPINFO_WINDOW 0x0001
typedef struct tagHELPINFO {
    UINT cbSize;
    int iContextType;
    int iCtrlId;
    HANDLE hItemHandle;
    DWORD_PTR dwContextId;
    POINT MousePos;
} HELPINFO, *LPHELPINFO;

// ---- dialogs ------------------------------------------------------------------------------------
#pragma pack(push, 2)
typedef struct {
    DWORD style;
    DWORD dwExtendedStyle;
    WORD cdit;
    short x;
    short y;
    short cx;
    short cy;
} DLGTEMPLATE;
#pragma pack(pop)
typedef const DLGTEMPLATE* LPCDLGTEMPLATEA;

// A dialog (classic or extended template) and its controls, in template order. Sends the dialog
// WM_INITDIALOG (wParam: the first enabled tab-stop control, which gets the focus when the answer is
// TRUE; lParam: initParam). Fails (null) when a control's class is not registered, unless the
// template has DS_NOFAILCREATE. A dialog without WS_CHILD is owned by `parent`.
GX_API HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND parent,
                                       DLGPROC dialogProc, LPARAM initParam);
// The modal run: the owner is disabled, the dialog made and activated, the installed dialog
// responder (gxwin.h) acts in place of the user; then the dialog is destroyed, the owner enabled
// and activated again. Answers the value given to EndDialog, -1 when the dialog could not be made.
GX_API INT_PTR DialogBoxIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND owner,
                                       DLGPROC dialogProc, LPARAM initParam);
// Marks a modal dialog to end with `result` once the current message is done.
GX_API BOOL EndDialog(HWND dialog, INT_PTR result);
// The window procedure of the dialog class: calls the dialog procedure, answers its result for
// WM_INITDIALOG, else DWLP_MSGRESULT when it handled the message; otherwise WM_CLOSE becomes
// WM_COMMAND IDCANCEL and everything else goes to DefWindowProcA.
GX_API LRESULT DefDlgProcA(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
GX_API LRESULT SendDlgItemMessageA(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);

// ---- buttons ------------------------------------------------------------------------------------
#define BS_PUSHBUTTON 0x00000000L
#define BS_DEFPUSHBUTTON 0x00000001L
#define BS_CHECKBOX 0x00000002L
#define BS_AUTOCHECKBOX 0x00000003L
#define BS_RADIOBUTTON 0x00000004L
#define BS_3STATE 0x00000005L
#define BS_AUTO3STATE 0x00000006L
#define BS_GROUPBOX 0x00000007L
#define BS_AUTORADIOBUTTON 0x00000009L
#define BS_TYPEMASK 0x0000000FL

#define BM_GETCHECK 0x00F0
#define BM_SETCHECK 0x00F1
#define BM_CLICK 0x00F5
#define BST_UNCHECKED 0x0000
#define BST_CHECKED 0x0001
#define BST_INDETERMINATE 0x0002
#define BN_CLICKED 0

// A click (BM_CLICK) on an enabled button: an automatic check box toggles, an automatic radio
// button is checked and the other automatic radio buttons of its group (from the sibling with
// WS_GROUP before it to the next one) are cleared; then the parent gets WM_COMMAND
// (MAKEWPARAM(id, BN_CLICKED), button).
GX_API BOOL CheckDlgButton(HWND dialog, int id, UINT check);
GX_API UINT IsDlgButtonChecked(HWND dialog, int id);

// ---- hooks --------------------------------------------------------------------------------------
// Only CBT hooks exist, told of each window's creation (HCBT_CREATEWND, before WM_NCCREATE: wParam the
// window, lParam a CBT_CREATEWNDA; a non-zero answer fails the creation). The newest hook is called
// first and passes on with CallNextHookEx.
#define WH_CBT 5
#define HCBT_CREATEWND 3
typedef struct tagCBT_CREATEWNDA {
    LPCREATESTRUCTA lpcs;
    HWND hwndInsertAfter;
} CBT_CREATEWNDA, *LPCBT_CREATEWNDA;
GX_API HHOOK SetWindowsHookExA(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
GX_API BOOL UnhookWindowsHookEx(HHOOK hook);
GX_API LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
GX_API DWORD GetCurrentThreadId();

#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_INVALID_HOOK_FILTER 1426L
#define ERROR_INVALID_HOOK_HANDLE 1404L

} // extern "C"
