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

// The built-in classes: "Button", "Static", "ListBox", "Edit", "ComboBox" and the dialog class "#32770"
// (WC_DIALOG).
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
#define WS_VSCROLL 0x00200000L
#define WS_HSCROLL 0x00100000L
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
// Shows (SW_SHOW, SW_SHOWNORMAL) or hides (SW_HIDE) the window: its WS_VISIBLE changes, WM_SHOWWINDOW
// is sent when it does, and a window shown is to be painted. Answers whether it was visible before.
#define SW_HIDE 0
#define SW_SHOWNORMAL 1
#define SW_SHOW 5
GX_API BOOL ShowWindow(HWND window, int command);
// Whether the window and every parent up to its top-level window have WS_VISIBLE.
GX_API BOOL IsWindowVisible(HWND window);
// Makes a top-level window the active one (WM_ACTIVATE to both); answers the previous one.
GX_API HWND SetActiveWindow(HWND window);
GX_API HWND GetFocus();
// The focus moves, then WM_KILLFOCUS goes to the window losing it (GetFocus already answers the new
// one there) and WM_SETFOCUS to the one gaining it, unless the WM_KILLFOCUS handler moved the focus
// elsewhere; answers the previous focus window.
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
#define WM_SHOWWINDOW 0x0018
#define WM_SETFONT 0x0030
#define WM_GETFONT 0x0031
#define WM_HELP 0x0053
// The context-help hit test: lParam holds a client point; a window answers the help context there,
// or 0 (the default handling) for none.
#define WM_HELPHITTEST 0x0366
#define WM_NCCREATE 0x0081
#define WM_NCDESTROY 0x0082
#define WM_NEXTDLGCTL 0x0028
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
// Dialog units to pixels at the dialogs' base units (6 x 13 pixels per 4 x 8 units, those of
// "MS Sans Serif" 8), as the dialog layer places controls: FALSE for a window that is no dialog.
GX_API BOOL MapDialogRect(HWND dialog, LPRECT rect);
// MAKELONG(6, 13): the base units of dialog templates.
GX_API LONG GetDialogBaseUnits();
GX_API HWND CreateDialogIndirectParamA(HINSTANCE instance, LPCDLGTEMPLATEA dialogTemplate, HWND parent,
                                       DLGPROC dialogProc, LPARAM initParam);
// The modal run: the owner is disabled, the dialog made, shown (WS_VISIBLE whatever its template
// says) and activated, the installed dialog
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
// A check box or radio button with BS_PUSHLIKE looks like a push button: raised, or pressed (sunken,
// its caption one pixel down and right) while checked or indeterminate.
#define BS_PUSHLIKE 0x00001000L

// What the standard controls paint (WM_PAINT), in the colours above and the control's font
// (WM_SETFONT), "&" marking a caption's mnemonic, which is underlined; a disabled control's text is
// grey, a hidden one paints nothing. Push buttons: the face, a raised frame (a black ring around it
// for BS_DEFPUSHBUTTON), the caption centred, a focus rectangle while focused. Check boxes and radio
// buttons: a box (with a tick when checked, grey when indeterminate) or a circle (with a dot) at the
// left, then the caption. Group boxes: an etched frame with the caption at its top left; the inside is
// neither erased nor painted. Static texts: the face, then the text from the top, SS_LEFT, SS_CENTER
// and SS_RIGHT broken into lines at its line breaks and at blanks to fit the width, SS_SIMPLE and
// SS_LEFTNOWORDWRAP on one line. Edits: the window colour, a
// sunken frame with WS_BORDER, the text vertically centred, and the selection in the highlight
// colours while focused. Combo boxes: the selection field only (its list has no window), framed, with
// the arrow button at its right and, without an edit, the selected item's text. Controls repaint
// themselves when their text, check, selection, focus or enabled state changes.

// Static controls.
#define SS_LEFT 0x00000000L
#define SS_CENTER 0x00000001L
#define SS_RIGHT 0x00000002L
#define SS_SIMPLE 0x0000000BL
#define SS_LEFTNOWORDWRAP 0x0000000CL
#define SS_TYPEMASK 0x0000001FL
#define SS_NOPREFIX 0x00000080L
// A picture static: STM_SETIMAGE (wParam IMAGE_BITMAP, lParam the bitmap, which stays the caller's)
// answers the previous bitmap, STM_GETIMAGE the current one. The bitmap is drawn at the top-left
// corner, centred with SS_CENTERIMAGE, over the background of the parent's WM_CTLCOLORSTATIC brush.
#define SS_BITMAP 0x0000000EL
#define SS_CENTERIMAGE 0x00000200L
#define STM_SETIMAGE 0x0172
#define STM_GETIMAGE 0x0173
#ifndef IMAGE_BITMAP
#define IMAGE_BITMAP 0
#define IMAGE_ICON 1
#endif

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

// ---- hooks ----------------------------------------------------------------------------------------
// Hooks of the caller's thread (the module and thread arguments are accepted as given), one chain per
// kind, the newest hook called first; a hook passes on with CallNextHookEx. While a keyboard,
// get-message or call-window-procedure hook runs, messages taken or sent inside it do not call hooks
// of its kind again.
// - WH_CBT is told of each window's creation (HCBT_CREATEWND, before WM_NCCREATE: wParam the
//   window, lParam a CBT_CREATEWNDA; a non-zero answer fails the creation).
// - WH_KEYBOARD: each WM_KEYDOWN / WM_KEYUP taken from the input queue (the user's keys), before
//   translation: wParam the virtual key, lParam the key data (bit 31 set for a release). With
//   HC_ACTION (the message is being removed) a non-zero answer drops the message; with HC_NOREMOVE (a
//   look without removing) the answer is ignored.
// - WH_GETMESSAGE: each message GetMessage or PeekMessage removes from the queue: wParam PM_REMOVE,
//   lParam the MSG, which the hook may change before the caller gets it.
// - WH_CALLWNDPROC: each message sent with SendMessage, before its procedure (not messages
//   dispatched from the queue): wParam 1 (sent by this thread), lParam a CWPSTRUCT.
#define WH_KEYBOARD 2
#define WH_GETMESSAGE 3
#define WH_CALLWNDPROC 4
#define HC_ACTION 0
#define HC_NOREMOVE 3
typedef struct tagCWPSTRUCT {
    LPARAM lParam;
    WPARAM wParam;
    UINT message;
    HWND hwnd;
} CWPSTRUCT, *PCWPSTRUCT, *LPCWPSTRUCT;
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
// The id of this process (the system's).
GX_API DWORD GetCurrentProcessId();

#define ERROR_INVALID_WINDOW_HANDLE 1400L
#define ERROR_TLW_WITH_WSCHILD 1406L
#define ERROR_CANNOT_FIND_WND_CLASS 1407L
#define ERROR_CLASS_ALREADY_EXISTS 1410L
#define ERROR_INVALID_HOOK_FILTER 1426L
#define ERROR_INVALID_HOOK_HANDLE 1404L

// ---- the message queue --------------------------------------------------------------------------
// One FIFO queue of posted messages (the windows of this layer all live on the caller's thread).
// Retrieval takes posted messages first, oldest first; when none matches, one WM_TIMER for a due
// timer (the first one set), after which that timer is due again one period later: a timer that
// missed several periods still makes a single WM_TIMER. A posted message whose window was destroyed
// is dropped when it comes up.
typedef struct tagMSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time; // the virtual clock (GetTickCount) when the message was posted or made
    POINT pt;
} MSG, *LPMSG;
typedef void(CALLBACK* TIMERPROC)(HWND, UINT, UINT_PTR, DWORD);

#define PM_NOREMOVE 0x0000
#define PM_REMOVE 0x0001
// Queues the message for the window (null: a message of the thread); FALSE for a dead window.
GX_API BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The oldest message of `window` (null: any) within [filterMin, filterMax] (0, 0: any); FALSE when
// none is due. PM_REMOVE takes it out of the queue.
GX_API BOOL PeekMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax, UINT removeMsg);
// PeekMessageA with PM_REMOVE. Nothing can arrive while the caller waits, so an empty queue answers
// 0 with WM_QUIT, as the end of a message loop, instead of blocking forever.
GX_API BOOL GetMessageA(LPMSG msg, HWND window, UINT filterMin, UINT filterMax);
// WM_KEYDOWN of a key that types a character posts WM_CHAR with it to the same window: letters (upper
// case with Shift), digits and the punctuation keys of the US layout (their Shift forms with Shift),
// blank, Enter, Tab, Escape and Backspace; Ctrl with a letter gives its control character (1-26).
// Answers whether a character was posted.
GX_API BOOL TranslateMessage(const MSG* msg);
// Sends the message to its window (a WM_TIMER with a timer procedure in lParam calls that instead);
// 0 for a dead window.
GX_API LRESULT DispatchMessageA(const MSG* msg);
GX_API void PostQuitMessage(int exitCode);

// The dialog keyboard, for a message of a window inside `dialog` (FALSE for any other message): the
// focus control's WM_GETDLGCODE is asked first, and a control answering DLGC_WANTALLKEYS gets every key.
// Otherwise Tab and Shift+Tab move the focus through the enabled WS_TABSTOP controls (selecting the
// whole text of one answering DLGC_HASSETSEL), Escape sends WM_COMMAND IDCANCEL, and Enter sends the
// BN_CLICKED of the focus control when it answers DLGC_DEFPUSHBUTTON or DLGC_UNDEFPUSHBUTTON, else of
// the default button (DM_GETDEFID, else the BS_DEFPUSHBUTTON child, else IDOK); those keys are then
// used up. Every other message is translated and dispatched here. TRUE for a message of the dialog.
// The modal run and gx::PumpMessages apply it to the messages of dialog windows.
GX_API BOOL IsDialogMessageA(HWND dialog, LPMSG msg);
#define DM_GETDEFID (WM_USER + 0)
#define DC_HASDEFID 0x534B
// DM_SETDEFID (wParam the id) makes a button the dialog's default: the old default push button gets
// BM_SETSTYLE BS_PUSHBUTTON, the new one BS_DEFPUSHBUTTON; DM_GETDEFID then answers MAKELONG(id,
// DC_HASDEFID). BM_SETSTYLE (wParam the type, lParam TRUE to redraw) changes a button's type bits.
#define DM_SETDEFID (WM_USER + 1)
#define BM_SETSTYLE 0x00F4
#define BM_GETSTATE 0x00F2
#define BM_SETSTATE 0x00F3
#define BST_PUSHED 0x0004
#define BST_FOCUS 0x0008
// An owner-drawn button (BS_OWNERDRAW) paints through its parent: WM_DRAWITEM with ODT_BUTTON,
// ODA_DRAWENTIRE on painting, ODA_SELECT when pressed or released (BM_SETSTATE, the left button) and
// ODA_FOCUS on gaining or losing the focus; itemState holds ODS_SELECTED, ODS_FOCUS and ODS_DISABLED.
#define BS_OWNERDRAW 0x0000000BL
#define ODS_DISABLED 0x0004

// ---- the clock and timers -----------------------------------------------------------------------
// Milliseconds of the virtual clock, which only gx::AdvanceClock moves.
GX_API DWORD GetTickCount();
#define USER_TIMER_MINIMUM 0x0000000A
// A timer of (window, id) due every `elapse` ms (at least USER_TIMER_MINIMUM); setting an id again
// restarts its period. Answers the id (a new one for a timer without a window), 0 for a dead window.
// Timers die with their window.
GX_API UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT elapse, TIMERPROC timerFunc);
GX_API BOOL KillTimer(HWND window, UINT_PTR id);

// ---- window geometry and painting ---------------------------------------------------------------
// A window's rectangle is kept in its parent's client coordinates (a top-level window's on the
// screen). Its client area is the window less its non-client parts: a tool window's small caption, a
// list box's or tree view's border (WS_BORDER, 1 pixel) and the scroll bars it shows (see below).
GX_API BOOL GetWindowRect(HWND window, LPRECT rect);
GX_API BOOL GetClientRect(HWND window, LPRECT rect);
// Moves and sizes the window (WM_MOVE, WM_SIZE); with `repaint` the window is invalidated whole, and
// the area it left in its parent too.
GX_API BOOL MoveWindow(HWND window, int x, int y, int width, int height, BOOL repaint);
GX_API BOOL ClientToScreen(HWND window, LPPOINT point);
GX_API BOOL ScreenToClient(HWND window, LPPOINT point);

// Painting. Every top-level window has a 32-bit surface of its size, made when it is first drawn on;
// a window's device context (GetDC, BeginPaint) draws on that surface at the window's client origin,
// clipped to its client area within the client areas of all its parents (children are not left out).
// Each window keeps an update area, one rectangle that bounds what was invalidated: a new window is
// invalid whole, InvalidateRect adds to it (and to the children it covers). When no posted message,
// input or due timer is waiting, the queue hands out WM_PAINT for the first visible window
// (WS_VISIBLE up to its top-level window), parents before their children, whose update area is not
// empty and whose repainting WM_SETREDRAW has not suspended; BeginPaint sends WM_ERASEBKGND when the
// area asks for erasing, then validates it, and its device context is clipped to it. A window that
// takes WM_PAINT and leaves its update area as it was is validated, not offered again. DefWindowProcA
// paints WM_PAINT with BeginPaint and EndPaint and answers WM_ERASEBKGND by filling the client area
// with the class's background (a brush, or a system colour index + 1 as hbrBackground; the dialog
// class and buttons COLOR_BTNFACE, edits and combo boxes COLOR_WINDOW).
#define WM_ERASEBKGND 0x0014
typedef struct tagPAINTSTRUCT {
    HDC hdc;
    BOOL fErase; // the background still needs erasing: WM_ERASEBKGND was not handled
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    BYTE rgbReserved[32];
} PAINTSTRUCT, *LPPAINTSTRUCT;
// Adds the rectangle (client coordinates; null: the whole client area) to the update area; also
// counted for gx::Invalidations.
GX_API BOOL InvalidateRect(HWND window, const RECT* rect, BOOL erase);
// Takes the rectangle (null: all) out of the update area where it covers whole rows or columns of it.
GX_API BOOL ValidateRect(HWND window, const RECT* rect);
// The update area's rectangle (empty when there is none); answers whether it is not empty. With
// `erase`, an area that asks for erasing is erased now (WM_ERASEBKGND).
GX_API BOOL GetUpdateRect(HWND window, LPRECT rect, BOOL erase);
// Sends WM_PAINT at once when the window's update area is not empty (and repainting is not suspended).
GX_API BOOL UpdateWindow(HWND window);
// The device context of the window's painting, clipped to the update area, which is validated; null
// for a handle that is no window.
GX_API HDC BeginPaint(HWND window, LPPAINTSTRUCT paint);
GX_API BOOL EndPaint(HWND window, const PAINTSTRUCT* paint);
// wParam a device context: the window paints its client area into it (the list box draws its shown
// items through WM_DRAWITEM to its parent).
#define WM_PRINTCLIENT 0x0318
#define PRF_CLIENT 0x00000004L

// ---- scroll bars --------------------------------------------------------------------------------
// Each window keeps a range and a position per bar (0 .. 0 and 0 to begin with); the list box sets its
// vertical range from its items and its horizontal range from its extent.
// The bars a window shows lie in its non-client area, the vertical one (SM_CXVSCROLL wide) right of
// the client area, the horizontal one (SM_CYHSCROLL high) below it, a face-coloured square in the
// corner when both show. A window shows a bar while its style has WS_VSCROLL (WS_HSCROLL), which
// ShowScrollBar sets and clears; a combo box's WS_VSCROLL is its list's, and the list box, the tree
// view and the rich edit show a bar only while their content does not fit (the list box always with
// LBS_DISABLENOSCROLL). A bar is drawn with the window's painting (and at once by the calls that
// change it with `redraw`): an arrow button at each end, between them the track and, while the range
// lets the bar scroll, the thumb, as long as the page is against the range (SM_CYVTHUMB when there
// is no page, 8 pixels at least) and placed by the position; without a range the arrows are grey
// and there is no thumb. The mouse on a bar (hit code HTVSCROLL or HTHSCROLL) sends WM_NCLBUTTONDOWN,
// whose default handling sends the window WM_VSCROLL (WM_HSCROLL) with lParam 0: SB_LINEUP or
// SB_LINEDOWN on an arrow, SB_PAGEUP or SB_PAGEDOWN on the track before or after the thumb, and on
// the thumb it follows the mouse (the window has the capture) with SB_THUMBTRACK and the position
// under it (also kept as the tracking position), then SB_THUMBPOSITION where the button is let go;
// every click ends with SB_ENDSCROLL once the button is up (or the input runs out).
#define SB_HORZ 0
#define SB_VERT 1
#define SB_CTL 2
#define SB_BOTH 3
// Shows or hides the window's bar(s) (SB_HORZ, SB_VERT or SB_BOTH): the style bits change, the
// client area with them (WM_SIZE when its size changed) and the window is repainted.
GX_API BOOL ShowScrollBar(HWND window, int bar, BOOL show);
// The position clamped into the range; answers the previous position, 0 for a bad window or bar.
GX_API int SetScrollPos(HWND window, int bar, int pos, BOOL redraw);
GX_API int GetScrollPos(HWND window, int bar);
GX_API BOOL SetScrollRange(HWND window, int bar, int minPos, int maxPos, BOOL redraw);
GX_API BOOL GetScrollRange(HWND window, int bar, LPINT minPos, LPINT maxPos);
// The bar's range, page, position and tracking position (what fMask asks for). SetScrollInfo answers
// the new position (clamped into the range); GetScrollInfo FALSE for a bad window or bar.
#define SIF_RANGE 0x0001
#define SIF_PAGE 0x0002
#define SIF_POS 0x0004
#define SIF_DISABLENOSCROLL 0x0008
#define SIF_TRACKPOS 0x0010
#define SIF_ALL (SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS)
typedef struct tagSCROLLINFO {
    UINT cbSize;
    UINT fMask;
    int nMin;
    int nMax;
    UINT nPage;
    int nPos;
    int nTrackPos;
} SCROLLINFO, *LPSCROLLINFO;
typedef const SCROLLINFO* LPCSCROLLINFO;
GX_API BOOL GetScrollInfo(HWND window, int bar, LPSCROLLINFO info);
GX_API int SetScrollInfo(HWND window, int bar, LPCSCROLLINFO info, BOOL redraw);

// ---- keyboard and mouse -------------------------------------------------------------------------
#define WM_KEYDOWN 0x0100
#define WM_KEYUP 0x0101
#define WM_CHAR 0x0102
#define WM_TIMER 0x0113
#define WM_GETDLGCODE 0x0087
#define WM_MOUSEMOVE 0x0200
#define WM_SETCURSOR 0x0020
#define WM_NCMOUSEMOVE 0x00A0
#define WM_LBUTTONDOWN 0x0201
#define WM_LBUTTONUP 0x0202
#define WM_RBUTTONDOWN 0x0204
#define WM_RBUTTONUP 0x0205
#define WM_QUIT 0x0012
#define WM_MOVE 0x0003
#define WM_SIZE 0x0005
#define WM_PAINT 0x000F
#define WM_MDIGETACTIVE 0x0229
#define WM_DRAWITEM 0x002B
#define WM_MEASUREITEM 0x002C
#define WM_COMPAREITEM 0x0039
// wParam 0 suspends the window's repainting, 1 lifts it.
#define WM_SETREDRAW 0x000B

#define WM_NCLBUTTONDOWN 0x00A1
#define WM_NCLBUTTONUP 0x00A2
#define WM_NCRBUTTONDOWN 0x00A4
#define WM_NCRBUTTONUP 0x00A5
#define WM_CAPTURECHANGED 0x0215
#define WM_HSCROLL 0x0114
#define WM_VSCROLL 0x0115

#define MK_LBUTTON 0x0001
#define MK_RBUTTON 0x0002
#define MK_SHIFT 0x0004
#define MK_CONTROL 0x0008

// The mouse (gx::MouseDown, MouseMove, MouseUp): each event goes to the window that has captured the
// mouse, else to the topmost visible, enabled window under its screen point (a top-level window made
// later lies above one made earlier; among siblings the first made is on top; static controls let it
// through), which is first sent WM_SETCURSOR (wParam the window, lParam MAKELPARAM(hit code, the
// mouse message)). On the client area the window gets WM_MOUSEMOVE, WM_LBUTTONDOWN ... with wParam the
// MK_ flags of the buttons down and the keys given, lParam the client point; off it (a list box's
// border or bars) the WM_NC message with wParam the hit code and lParam the screen point. The capture
// window gets every event as a client message.
#define HTCLIENT 1
#define HTHSCROLL 6
#define HTVSCROLL 7
#define HTBORDER 18
GX_API HWND SetCapture(HWND window);
GX_API BOOL ReleaseCapture();
GX_API HWND GetCapture();
#define VK_LBUTTON 0x01
#define VK_RBUTTON 0x02

// Scroll-bar requests (WM_HSCROLL, WM_VSCROLL: wParam MAKEWPARAM(code, position), lParam the bar's
// control, 0 for a window's own bars). The bar itself does not move: its owner sets the position.
#define SB_LINEUP 0
#define SB_LINELEFT 0
#define SB_LINEDOWN 1
#define SB_LINERIGHT 1
#define SB_PAGEUP 2
#define SB_PAGELEFT 2
#define SB_PAGEDOWN 3
#define SB_PAGERIGHT 3
#define SB_THUMBPOSITION 4
#define SB_THUMBTRACK 5
#define SB_TOP 6
#define SB_LEFT 6
#define SB_BOTTOM 7
#define SB_RIGHT 7
#define SB_ENDSCROLL 8

#define VK_BACK 0x08
#define VK_TAB 0x09
#define VK_RETURN 0x0D
#define VK_SHIFT 0x10
#define VK_CONTROL 0x11
#define VK_MENU 0x12
#define VK_ESCAPE 0x1B
#define VK_SPACE 0x20
#define VK_PRIOR 0x21
#define VK_NEXT 0x22
#define VK_END 0x23
#define VK_HOME 0x24
#define VK_LEFT 0x25
#define VK_UP 0x26
#define VK_RIGHT 0x27
#define VK_DOWN 0x28
#define VK_INSERT 0x2D
#define VK_DELETE 0x2E
#define VK_F1 0x70
#define VK_F2 0x71
#define VK_F4 0x73
#define VK_F12 0x7B
#define VK_CAPITAL 0x14

#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_WANTMESSAGE 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

#define VK_OEM_1 0xBA
#define VK_OEM_PLUS 0xBB
#define VK_OEM_COMMA 0xBC
#define VK_OEM_MINUS 0xBD
#define VK_OEM_PERIOD 0xBE
#define VK_OEM_2 0xBF

// 0x80 while the key is down, 0x01 toggled by each press (gx::KeyDown, gx::KeyUp).
GX_API SHORT GetKeyState(int virtKey);
// The whole table GetKeyState reads: 256 bytes.
GX_API BOOL GetKeyboardState(PBYTE keyState);
GX_API BOOL SetKeyboardState(const BYTE* keyState);
// A number of its own for each name (compared without case), in 0xC000 .. 0xFFFF; 0 for no name.
GX_API UINT RegisterWindowMessageA(LPCSTR name);
// Windows-1252 letters (A-Z, a-z, the accented letters and the letters of 0x80-0x9F) and digits.
GX_API BOOL IsCharAlphaNumericA(CHAR ch);

// ---- the caret ----------------------------------------------------------------------------------
// One caret for the thread, owned by the window that made it last; DestroyCaret and SetCaretPos act
// only while a caret exists. GetCaretPos answers its position in the owner's client coordinates.
GX_API BOOL CreateCaret(HWND window, HBITMAP bitmap, int width, int height);
GX_API BOOL DestroyCaret();
GX_API BOOL SetCaretPos(int x, int y);
GX_API BOOL GetCaretPos(LPPOINT point);
GX_API BOOL ShowCaret(HWND window);
GX_API BOOL HideCaret(HWND window);

// ---- system colours -----------------------------------------------------------------------------
#define COLOR_SCROLLBAR 0 // the track of a scroll bar: light grey (224, 224, 224)
#define COLOR_WINDOW 5
#define COLOR_WINDOWFRAME 6 // the frame around windows and the default button: black
#define COLOR_WINDOWTEXT 8
#define COLOR_HIGHLIGHT 13
#define COLOR_HIGHLIGHTTEXT 14
#define COLOR_BTNFACE 15
#define COLOR_BTNSHADOW 16
#define COLOR_GRAYTEXT 17
#define COLOR_BTNTEXT 18
#define COLOR_BTNHIGHLIGHT 20
#define COLOR_3DDKSHADOW 21
#define COLOR_MENUTEXT 7
// The classic scheme's colours (white window, black text, navy highlight with white text, a light
// grey face with white highlights, grey shadows and black dark shadows, grey text of disabled
// controls).
GX_API DWORD GetSysColor(int index);

// ---- cursors ------------------------------------------------------------------------------------
#define IDC_ARROW MAKEINTRESOURCEA(32512)
#define IDC_IBEAM MAKEINTRESOURCEA(32513)
#define IDC_WAIT MAKEINTRESOURCEA(32514)
#define IDC_SIZEWE MAKEINTRESOURCEA(32644)
#define IDC_SIZENS MAKEINTRESOURCEA(32645)
#define IDC_NO MAKEINTRESOURCEA(32648)
// The system cursors (instance null), one handle each; with a module, a new handle for its CURSOR
// resource of that name (the first image of the group, its hot spot kept), freed with DestroyCursor;
// null for other names.
GX_API HCURSOR LoadCursorA(HINSTANCE instance, LPCSTR cursorName);
// Answers the previous cursor.
GX_API HCURSOR SetCursor(HCURSOR cursor);
// Frees a cursor loaded from a module; the system cursors stay (TRUE for both).
GX_API BOOL DestroyCursor(HCURSOR cursor);
GX_API HCURSOR GetCursor();

// ---- menus --------------------------------------------------------------------------------------
// Menus made at run time (there are no MENU resources): items with a command id and a text,
// separators, and popup items that hold a submenu. MF_BYCOMMAND finds an item by its id through the
// submenus too; MF_BYPOSITION by its position in the menu itself.
#define MF_BYCOMMAND 0x00000000L
#define MF_STRING 0x00000000L
#define MF_ENABLED 0x00000000L
#define MF_GRAYED 0x00000001L
#define MF_DISABLED 0x00000002L
#define MF_CHECKED 0x00000008L
#define MF_POPUP 0x00000010L
#define MF_SEPARATOR 0x00000800L
#define MF_BYPOSITION 0x00000400L
#define ERROR_INVALID_MENU_HANDLE 1401L
GX_API HMENU CreatePopupMenu();
GX_API HMENU CreateMenu();
GX_API BOOL IsMenu(HMENU menu);
// An item at the end: MF_STRING (id, text), MF_SEPARATOR, or MF_POPUP (idNewItem the submenu's
// handle, which then belongs to the menu), each possibly MF_GRAYED.
GX_API BOOL AppendMenuA(HMENU menu, UINT flags, UINT_PTR idNewItem, LPCSTR newItem);
// Takes an item out; a submenu it held is not destroyed.
GX_API BOOL RemoveMenu(HMENU menu, UINT position, UINT flags);
// Destroys the menu and the submenus still attached to it.
GX_API BOOL DestroyMenu(HMENU menu);
// -1 for a handle that is no menu.
GX_API int GetMenuItemCount(HMENU menu);
// The command id of the item at the position; -1 for a submenu, a separator's 0.
GX_API UINT GetMenuItemID(HMENU menu, int position);
GX_API HMENU GetSubMenu(HMENU menu, int position);
// The item's MF_ flags (a submenu's item count in the high byte); -1 when there is no such item.
GX_API UINT GetMenuState(HMENU menu, UINT id, UINT flags);
GX_API int GetMenuStringA(HMENU menu, UINT id, LPSTR text, int maxCount, UINT flags);
// MF_ENABLED, MF_GRAYED or MF_DISABLED with MF_BYCOMMAND or MF_BYPOSITION: the previous state.
GX_API UINT EnableMenuItem(HMENU menu, UINT id, UINT enable);
// Shows a popup menu at a screen point for the owner: the menu responder (gxwin.h) chooses in place
// of a user. A chosen command (an item that is not grayed) is posted to the owner as WM_COMMAND with
// the id and lParam 0, or, with TPM_RETURNCMD, answered instead.
#define TPM_LEFTALIGN 0x0000L
#define TPM_LEFTBUTTON 0x0000L
#define TPM_RIGHTBUTTON 0x0002L
#define TPM_RETURNCMD 0x0100L
GX_API BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect);

// ---- sounds, the user profile and the locale ----------------------------------------------------
// Recorded (gx::BeepLog).
GX_API BOOL MessageBeep(UINT type);
// The user profile "win.ini" in the host's home folder (gx::WinIniPath), read by the private-profile
// engine.
GX_API DWORD GetProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR returned, DWORD size);
#define LOCALE_USER_DEFAULT 0x0400
#define LOCALE_SYSTEM_DEFAULT 0x0800
#define LOCALE_ILANGUAGE 0x00000001 // the locale id, in hex
#define LOCALE_SDECIMAL 0x0000000E
#define LOCALE_STHOUSAND 0x0000000F
#define LOCALE_SLIST 0x0000000C
// The user's locale: en-US unless a test overrides an item (gx::SetLocaleInfoOverride). Answers the
// characters written with the terminating zero (the size needed when `size` is 0), 0 when the item
// is unknown or the buffer too small.
GX_API int GetLocaleInfoA(LCID locale, DWORD type, LPSTR data, int size);

// ---- list boxes ---------------------------------------------------------------------------------
// The built-in class "ListBox": items with texts and item data; single selection (the current item)
// or LBS_MULTIPLESEL. Only a user's click (WM_LBUTTONDOWN) or key (WM_KEYDOWN) notifies the parent
// with LBN_SELCHANGE, and only with LBS_NOTIFY; LB_SETCURSEL and LB_SETSEL never do. An owner-drawn
// list without LBS_HASSTRINGS keeps the value given to LB_ADDSTRING as the item's data (LB_GETTEXT
// copies that value) and finds items by it. Items are 16 pixels high until LB_SETITEMHEIGHT; an
// LBS_OWNERDRAWVARIABLE list keeps a height per item (new items take the list's height). The items
// are shown from the top index on; LB_GETITEMRECT places them from there.
#define LBS_NOTIFY 0x0001L
#define LBS_SORT 0x0002L
#define LBS_MULTIPLESEL 0x0008L
#define LBS_OWNERDRAWFIXED 0x0010L
#define LBS_OWNERDRAWVARIABLE 0x0020L
#define LBS_HASSTRINGS 0x0040L
#define LBS_EXTENDEDSEL 0x0800L
#define LBS_DISABLENOSCROLL 0x1000L

#define LB_ADDSTRING 0x0180
#define LB_INSERTSTRING 0x0181
#define LB_DELETESTRING 0x0182
#define LB_SELITEMRANGEEX 0x0183
#define LB_RESETCONTENT 0x0184
#define LB_SETSEL 0x0185
#define LB_SETCURSEL 0x0186
#define LB_GETSEL 0x0187
#define LB_GETCURSEL 0x0188
#define LB_GETTEXT 0x0189
#define LB_GETTEXTLEN 0x018A
#define LB_GETCOUNT 0x018B
#define LB_GETSELCOUNT 0x0190
#define LB_GETITEMDATA 0x0199
#define LB_SETITEMDATA 0x019A
#define LB_FINDSTRINGEXACT 0x01A2
#define LB_SELITEMRANGE 0x019B // wParam: select or not; lParam: MAKELPARAM(first, last)
#define LB_GETITEMHEIGHT 0x01A1 // wParam: the item of an LBS_OWNERDRAWVARIABLE list
#define LB_SETITEMHEIGHT 0x01A0 // wParam: the item of a variable list; lParam: the height (1 .. 255)
#define LB_GETITEMRECT 0x0198   // wParam: the item; lParam: the RECT, in client coordinates
#define LB_GETTOPINDEX 0x018E
#define LB_SETTOPINDEX 0x0197
#define LB_GETHORIZONTALEXTENT 0x0193
#define LB_SETHORIZONTALEXTENT 0x0194
// The caret (the focused item) of a multiple-selection list: set it (wParam the item; the selection
// stays; LB_ERR for an item out of range and for a single-selection list, whose caret is its
// selection) and ask for it (-1 before any; a single-selection list answers its selection, LB_ERR
// without one).
#define LB_SETCARETINDEX 0x019E
#define LB_GETCARETINDEX 0x019F
#define LB_ERR (-1)
#define LB_ERRSPACE (-2)

#define LBN_ERRSPACE (-2)
#define LBN_SELCHANGE 1
#define LBN_DBLCLK 2
#define LBN_SELCANCEL 3
#define LBN_SETFOCUS 4
#define LBN_KILLFOCUS 5

// Owner-drawn controls: what the owner is given to draw, measure and compare an item.
typedef struct tagDRAWITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemAction;
    UINT itemState;
    HWND hwndItem;
    HDC hDC;
    RECT rcItem;
    ULONG_PTR itemData;
} DRAWITEMSTRUCT, *LPDRAWITEMSTRUCT;
typedef struct tagMEASUREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    UINT itemID;
    UINT itemWidth;
    UINT itemHeight;
    ULONG_PTR itemData;
} MEASUREITEMSTRUCT, *LPMEASUREITEMSTRUCT;
typedef struct tagCOMPAREITEMSTRUCT {
    UINT CtlType;
    UINT CtlID;
    HWND hwndItem;
    UINT itemID1;
    ULONG_PTR itemData1;
    UINT itemID2;
    ULONG_PTR itemData2;
    DWORD dwLocaleId;
} COMPAREITEMSTRUCT, *LPCOMPAREITEMSTRUCT;

// ---- edit controls ------------------------------------------------------------------------------
// The built-in class "Edit", single line: its text, a selection (anchor and caret) and a limit (30000
// until EM_LIMITTEXT; 0 there means 0x7FFFFFFE). WM_CHAR of a character from the blank up inserts it
// over the selection (upper case with ES_UPPERCASE); one that would pass the limit is refused with
// MessageBeep(0); Backspace deletes the selection or the character before the caret; other control
// characters do nothing. WM_KEYDOWN: Left, Right, Home, End (Shift extends the selection), Delete.
// Each change by the user, and every WM_SETTEXT (the text upper-cased with ES_UPPERCASE, the caret
// at 0) unless the edit is a combo box's, sends EN_UPDATE and then EN_CHANGE to the parent; WM_SETFOCUS makes the caret and sends EN_SETFOCUS,
// WM_KILLFOCUS destroys it and sends EN_KILLFOCUS. While it owns the caret, the caret stands at the
// width of the text before it in the edit's font (WM_SETFONT; the system font without one).
#define ES_LEFT 0x0000L
#define ES_UPPERCASE 0x0008L
#define ES_LOWERCASE 0x0010L
#define ES_AUTOHSCROLL 0x0080L

#define EM_GETSEL 0x00B0
#define EM_SETSEL 0x00B1
#define EM_SCROLLCARET 0x00B7
#define EM_REPLACESEL 0x00C2
#define EM_LIMITTEXT 0x00C5
#define EM_SETLIMITTEXT EM_LIMITTEXT
#define EM_GETLIMITTEXT 0x00D5
// The edit's left and right margins in pixels (EC_LEFTMARGIN, EC_RIGHTMARGIN of wParam take the low
// and high word of lParam); EM_GETMARGINS answers them as MAKELONG(left, right).
#define EM_SETMARGINS 0x00D3
#define EM_GETMARGINS 0x00D4
#define EC_LEFTMARGIN 0x0001
#define EC_RIGHTMARGIN 0x0002

#define EN_SETFOCUS 0x0100
#define EN_KILLFOCUS 0x0200
#define EN_CHANGE 0x0300
// Sent before EN_CHANGE for every change of the text (the user's and WM_SETTEXT), once it is made.
#define EN_UPDATE 0x0400
#define EN_MAXTEXT 0x0501

// ---- combo boxes --------------------------------------------------------------------------------
// The built-in class "ComboBox": CBS_DROPDOWN (or CBS_SIMPLE) has an "Edit" child with id 1001, the
// combo box's text; CBS_DROPDOWNLIST has none and shows the selected item. Its list (id 1000) has no
// window of its own. Items keep texts, or, owner-drawn (CBS_OWNERDRAWFIXED) without CBS_HASSTRINGS,
// the value given to CB_ADDSTRING, which is also their data, and leave the edit's text to the owner
// when the selection changes. The edit's text set by the combo box
// (CB_SETCURSEL, CB_SELECTSTRING, WM_SETTEXT) sends no EN_CHANGE. CBS_SORT inserts in order of lstrcmpi (after
// the items equal to it, found by a binary search of the sorted items), or
// owner-drawn without CBS_HASSTRINGS through WM_COMPAREITEM to the parent (itemID1 -1 for the new
// item). Owner-drawn boxes ask the parent for their heights with WM_MEASUREITEM when made (itemID -1
// for the selection field, 0 for the items) and draw the selected item through WM_DRAWITEM whenever
// the selection changes, and the entries of the dropped list through WM_DRAWITEM too. A
// CBS_OWNERDRAWVARIABLE box also asks for each item's height as it is added (itemID the new item's
// index, itemData its value when it keeps values) and keeps it (CB_GETITEMHEIGHT / CB_SETITEMHEIGHT
// with the item's index).
// The user: Up and Down in the edit, and in the dropped list, move the selection; F4 drops the list
// down or closes it; Enter or Escape in the dropped list chooses (CBN_SELENDOK) or cancels
// (CBN_SELENDCANCEL), then closes it (CBN_CLOSEUP). A user's selection change sends the combo box
// itself WM_COMMAND (MAKEWPARAM(1000, LBN_SELCHANGE), 0) and the edit's EN_CHANGE comes to it as
// WM_COMMAND too, so a subclass sees both; what the combo box's own procedure gets of them it tells
// the parent as CBN_SELCHANGE and CBN_EDITCHANGE. EN_SETFOCUS and EN_KILLFOCUS of the edit become
// CBN_SETFOCUS and CBN_KILLFOCUS; WM_CTLCOLOREDIT and WM_CTLCOLORLISTBOX go on to the parent.
#define CBS_SIMPLE 0x0001L
#define CBS_DROPDOWN 0x0002L
#define CBS_DROPDOWNLIST 0x0003L
#define CBS_OWNERDRAWFIXED 0x0010L
#define CBS_OWNERDRAWVARIABLE 0x0020L
#define CBS_AUTOHSCROLL 0x0040L
#define CBS_SORT 0x0100L
#define CBS_HASSTRINGS 0x0200L

#define CB_GETEDITSEL 0x0140
#define CB_LIMITTEXT 0x0141
#define CB_SETEDITSEL 0x0142
#define CB_ADDSTRING 0x0143
#define CB_DELETESTRING 0x0144
#define CB_GETCOUNT 0x0146
#define CB_GETCURSEL 0x0147
#define CB_GETLBTEXT 0x0148
#define CB_GETLBTEXTLEN 0x0149
#define CB_INSERTSTRING 0x014A
#define CB_RESETCONTENT 0x014B
#define CB_FINDSTRING 0x014C
#define CB_SELECTSTRING 0x014D
#define CB_SETCURSEL 0x014E
#define CB_SHOWDROPDOWN 0x014F
#define CB_GETITEMDATA 0x0150
#define CB_SETITEMDATA 0x0151
#define CB_GETDROPPEDCONTROLRECT 0x0152
#define CB_SETITEMHEIGHT 0x0153
#define CB_GETITEMHEIGHT 0x0154
#define CB_GETDROPPEDSTATE 0x0157
#define CB_FINDSTRINGEXACT 0x0158
#define CB_OKAY 0
#define CB_ERR (-1)
#define CB_ERRSPACE (-2)

#define CBN_SELCHANGE 1
#define CBN_DBLCLK 2
#define CBN_SETFOCUS 3
#define CBN_KILLFOCUS 4
#define CBN_EDITCHANGE 5
#define CBN_EDITUPDATE 6
#define CBN_DROPDOWN 7
#define CBN_CLOSEUP 8
#define CBN_SELENDOK 9
#define CBN_SELENDCANCEL 10

// Colours of a control asked of its parent: wParam the device context, lParam the control.
#define WM_CTLCOLORMSGBOX 0x0132
#define WM_CTLCOLOREDIT 0x0133
#define WM_CTLCOLORLISTBOX 0x0134
#define WM_CTLCOLORBTN 0x0135
#define WM_CTLCOLORDLG 0x0136
#define WM_CTLCOLORSCROLLBAR 0x0137
#define WM_CTLCOLORSTATIC 0x0138
#define CTLCOLOR_MSGBOX 0
#define CTLCOLOR_EDIT 1
#define CTLCOLOR_LISTBOX 2
#define CTLCOLOR_BTN 3
#define CTLCOLOR_DLG 4
#define CTLCOLOR_SCROLLBAR 5
#define CTLCOLOR_STATIC 6

#define ODT_LISTBOX 2
#define ODT_COMBOBOX 3
#define ODA_DRAWENTIRE 0x0001
#define ODA_SELECT 0x0002
#define ODA_FOCUS 0x0004
#define ODS_SELECTED 0x0001
#define ODS_FOCUS 0x0010
#define ODS_COMBOBOXEDIT 0x1000

// The cursor's screen position: where the last mouse input (MouseDown, MouseUp, MouseMove of
// gxwin.h) put it, (0, 0) before any.
GX_API BOOL GetCursorPos(LPPOINT point);
// Whether the point lies in the rectangle (left and top inside, right and bottom outside).
GX_API BOOL PtInRect(const RECT* rect, POINT point);

// A bitmap resource (RT_BITMAP, a 24-bit BI_RGB DIB) of the module as a DIB section; null, with the
// last error set, when the module has no such resource or it is of another layout or truncated.
GX_API HBITMAP LoadBitmapA(HINSTANCE instance, LPCSTR name);

} // extern "C"

extern "C" {

// ---- accelerators -------------------------------------------------------------------------------
// A table of keys and the commands they give: a virtual key with the Shift, Ctrl and Alt state it
// needs (FVIRTKEY), or a character (without FVIRTKEY; FALT: typed with Alt, as WM_SYSCHAR).
#define FVIRTKEY 0x01
#define FNOINVERT 0x02
#define FSHIFT 0x04
#define FCONTROL 0x08
#define FALT 0x10
typedef struct tagACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
} ACCEL, *LPACCEL;
#define WM_SYSKEYDOWN 0x0104
#define WM_SYSKEYUP 0x0105
#define WM_SYSCHAR 0x0106
#define WM_KEYFIRST 0x0100
#define WM_KEYLAST 0x0109
#define WM_MOUSEFIRST 0x0200
#define WM_MOUSELAST 0x020D
#define ERROR_INVALID_ACCEL_HANDLE 1403L
// The module's ACCELERATORS resource (entries of flags, key, command and padding, the last one's
// flags marked with 0x80; read within the resource's size). Every load of the same resource answers
// the same table and counts one use; null when the module has no such resource or it holds no entry.
GX_API HACCEL LoadAcceleratorsA(HINSTANCE instance, LPCSTR name);
// A new table of `count` entries; null with ERROR_INVALID_PARAMETER for none.
GX_API HACCEL CreateAcceleratorTableA(LPACCEL entries, int count);
// Copies up to `count` entries out and answers how many; with null entries answers the table's count.
GX_API int CopyAcceleratorTableA(HACCEL accel, LPACCEL entries, int count);
// Gives one use of the table back (a loaded table is freed with its last use, a made one at once).
GX_API BOOL DestroyAcceleratorTable(HACCEL accel);
// For WM_KEYDOWN or WM_SYSKEYDOWN, the first entry of the virtual key whose Shift, Ctrl and Alt
// flags equal the keys held now (GetKeyState; a WM_SYSKEYDOWN with its context bit counts as Alt);
// for WM_CHAR or WM_SYSCHAR the first character entry of that character. The match sends `window`
// WM_COMMAND (MAKEWPARAM(cmd, 1), 0) and answers 1; anything else answers 0.
GX_API int TranslateAcceleratorA(HWND window, HACCEL accel, LPMSG msg);

// ---- window placement ---------------------------------------------------------------------------
#define SWP_NOSIZE 0x0001
#define SWP_NOMOVE 0x0002
#define SWP_NOZORDER 0x0004
#define SWP_NOREDRAW 0x0008
#define SWP_NOACTIVATE 0x0010
#define SWP_FRAMECHANGED 0x0020
#define SWP_SHOWWINDOW 0x0040
#define SWP_HIDEWINDOW 0x0080
#define SWP_NOOWNERZORDER 0x0200
#define HWND_TOP ((HWND)0)
#define HWND_BOTTOM ((HWND)1)
#define HWND_TOPMOST ((HWND)-1)
#define HWND_NOTOPMOST ((HWND)-2)
#define WM_WINDOWPOSCHANGING 0x0046
#define WM_WINDOWPOSCHANGED 0x0047
typedef struct tagWINDOWPOS {
    HWND hwnd;
    HWND hwndInsertAfter;
    int x;
    int y;
    int cx;
    int cy;
    UINT flags;
} WINDOWPOS, *LPWINDOWPOS, *PWINDOWPOS;
// Moves, sizes, shows or hides the window and places it in the order of its siblings (first is on
// top): HWND_TOP (and HWND_TOPMOST) first, HWND_BOTTOM last, else right behind the sibling given.
// WM_WINDOWPOSCHANGING goes first with a WINDOWPOS the window may change, then WM_WINDOWPOSCHANGED
// with what was done, then WM_MOVE and WM_SIZE unless SWP_NOMOVE or SWP_NOSIZE. A shown top-level
// window is activated unless SWP_NOACTIVATE. Unless SWP_NOREDRAW, a window that moved, changed size
// or was shown is invalidated whole, and the area it left or hid shows its parent again.
GX_API BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);

// The longest time between the clicks of a double click: 500 ms.
GX_API UINT GetDoubleClickTime();

// A modeless dialog from the module's DIALOG resource (CreateDialogIndirectParamA on its bytes):
// WM_INITDIALOG gets initParam. Null when the module has no such template or it cannot be made.
GX_API HWND CreateDialogParamA(HINSTANCE instance, LPCSTR templateName, HWND parent, DLGPROC dialogProc,
                               LPARAM initParam);

} // extern "C"

extern "C" {

// ---- style changes ------------------------------------------------------------------------------
// SetWindowLongA/PtrA of GWL_STYLE or GWL_EXSTYLE sends WM_STYLECHANGING (wParam the index, lParam a
// STYLESTRUCT whose styleNew the window may change) before the change and WM_STYLECHANGED after it.
#define WM_STYLECHANGING 0x007C
#define WM_STYLECHANGED 0x007D
typedef struct tagSTYLESTRUCT {
    DWORD styleOld;
    DWORD styleNew;
} STYLESTRUCT, *LPSTYLESTRUCT;

// ---- system metrics -----------------------------------------------------------------------------
// The screen's width and height in pixels (gx::SetScreenSize), the sizes of a window's scroll bars
// (16: the width of the vertical bar, the height of the horizontal one, the arrows' sides and the
// thumb's side across); 0 for other indexes.
#define SM_CXSCREEN 0
#define SM_CYSCREEN 1
#define SM_CXVSCROLL 2
#define SM_CYHSCROLL 3
#define SM_CYVTHUMB 9
#define SM_CXHTHUMB 10
#define SM_CYVSCROLL 20
#define SM_CXHSCROLL 21
GX_API int GetSystemMetrics(int index);

// ---- system commands and window ancestry ------------------------------------------------------------
// WM_SYSCOMMAND: a command of the window menu; wParam masked with 0xFFF0 is the command.
#define WM_SYSCOMMAND 0x0112
#define SC_CLOSE 0xF060
// Non-zero when `window` is a child (or a child of a child...) of `parent`: it and every window
// between them have WS_CHILD.
GX_API BOOL IsChild(HWND parent, HWND window);

} // extern "C"

extern "C" {

// ---- menus from resources and item records ------------------------------------------------------
// A menu from the module's MENU resource (classic or extended template): its popups become
// submenus; a classic item's GRAYED and CHECKED and an extended item's type and state are kept.
// Null, with ERROR_RESOURCE_NAME_NOT_FOUND, when the module has no such menu, and with
// ERROR_INVALID_DATA for a template that ends early.
#ifndef ERROR_INVALID_DATA
#define ERROR_INVALID_DATA 13L
#endif
GX_API HMENU LoadMenuA(HINSTANCE instance, LPCSTR menuName);
#define MIIM_STATE 0x00000001
#define MIIM_ID 0x00000002
#define MIIM_SUBMENU 0x00000004
#define MIIM_CHECKMARKS 0x00000008
#define MIIM_TYPE 0x00000010
#define MIIM_DATA 0x00000020
#define MIIM_STRING 0x00000040
#define MIIM_BITMAP 0x00000080
#define MIIM_FTYPE 0x00000100
#define MFT_STRING MF_STRING
#define MFT_SEPARATOR MF_SEPARATOR
#define MFS_ENABLED MF_ENABLED
#define MFS_GRAYED 0x00000003
#define MFS_DISABLED MFS_GRAYED
#define MFS_CHECKED MF_CHECKED
typedef struct tagMENUITEMINFOA {
    UINT cbSize;
    UINT fMask;
    UINT fType;        // MFT_STRING or MFT_SEPARATOR
    UINT fState;       // MFS_GRAYED, MFS_CHECKED
    UINT wID;
    HMENU hSubMenu;
    HBITMAP hbmpChecked;
    HBITMAP hbmpUnchecked;
    ULONG_PTR dwItemData;
    LPSTR dwTypeData; // the text
    UINT cch;         // the text's room in, its length out
    HBITMAP hbmpItem;
} MENUITEMINFOA, *LPMENUITEMINFOA;
typedef const MENUITEMINFOA* LPCMENUITEMINFOA;
// The fields of fMask of an item found by position or by command id (through the submenus). With
// MIIM_STRING or MIIM_TYPE the text goes to dwTypeData (at most cch - 1 characters and a NUL) and
// cch receives its length; a null dwTypeData or a cch of 0 only asks the length.
GX_API BOOL GetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPMENUITEMINFOA info);
// Changes the fields of fMask. MIIM_SUBMENU with a menu turns the item into a popup holding that
// menu (it then belongs to the menu), with null back into a command item; the item keeps its text.
GX_API BOOL SetMenuItemInfoA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info);
// A new item before the item found (at the end for a position past the last), from the fields of
// fMask.
GX_API BOOL InsertMenuItemA(HMENU menu, UINT item, BOOL byPosition, LPCMENUITEMINFOA info);

// A window's size limits, asked with WM_GETMINMAXINFO (lParam: the record). DefWindowProc leaves the
// record as it was sent, so a sender's presets come back unless the window's procedure changes them.
#define WM_GETMINMAXINFO 0x0024
typedef struct tagMINMAXINFO {
    POINT ptReserved;
    POINT ptMaxSize;
    POINT ptMaxPosition;
    POINT ptMinTrackSize;
    POINT ptMaxTrackSize;
} MINMAXINFO, *LPMINMAXINFO;

} // extern "C"

// Extended window styles of an edge drawn around a window (kept in its GWL_EXSTYLE word).
#define WS_EX_CLIENTEDGE 0x00000200L
#define WS_EX_STATICEDGE 0x00020000L
// A raised double edge; a static control with it paints it inside its rectangle.
#define WS_EX_DLGMODALFRAME 0x00000001L

// ---- the clipboard --------------------------------------------------------------------------------
// One clipboard for the process. A window opens it (OpenClipboard fails while another holds it open),
// EmptyClipboard frees what it holds and makes the opener its owner, SetClipboardData hands it a
// movable global block (the clipboard frees it when it is replaced or emptied), GetClipboardData lends
// the block while the clipboard is open; CF_TEXT is text up to its NUL.
#define CF_TEXT 1
#define CF_BITMAP 2
#define CF_OEMTEXT 7
#define CF_UNICODETEXT 13
extern "C" {
GX_API BOOL OpenClipboard(HWND owner);
GX_API BOOL CloseClipboard();
GX_API BOOL EmptyClipboard();
GX_API HANDLE SetClipboardData(UINT format, HANDLE data);
GX_API HANDLE GetClipboardData(UINT format);
GX_API BOOL IsClipboardFormatAvailable(UINT format);
GX_API int CountClipboardFormats();
GX_API HWND GetClipboardOwner();
GX_API HWND GetOpenClipboardWindow();
} // extern "C"

// ---- the mouse wheel ----------------------------------------------------------------------------
// A turn of the wheel (gx::MouseWheel) goes to the focus window, else the active one: wParam holds
// the MK_ flags of the buttons and keys down in its low word and the signed turn in its high word (a
// multiple of WHEEL_DELTA a notch, positive away from the user), lParam the cursor's screen point.
// DefWindowProcA hands a child's wheel message on to its parent.
#define WM_MOUSEWHEEL 0x020A
#define WHEEL_DELTA 120
#define GET_WHEEL_DELTA_WPARAM(wParam) (static_cast<short>(HIWORD(wParam)))
#define GET_KEYSTATE_WPARAM(wParam) (LOWORD(wParam))
// ---- the middle and first extra mouse buttons (gx::MouseDown of gxwin.h) ---------------------------
#define WM_MBUTTONDOWN 0x0207
#define WM_MBUTTONUP 0x0208
#define WM_XBUTTONDOWN 0x020B
#define WM_XBUTTONUP 0x020C
#define MK_MBUTTON 0x0010
#define MK_XBUTTON1 0x0020
#define XBUTTON1 0x0001
#define VK_MBUTTON 0x04
#define VK_XBUTTON1 0x05

// ---- the cursor and the window under a point -------------------------------------------------------
extern "C" {
// Moves the cursor to a screen point (GetCursorPos answers it); no mouse message is made.
GX_API BOOL SetCursorPos(int x, int y);
// The window the mouse would reach at a screen point: the topmost visible, enabled window there, as
// the headless mouse finds it (static controls let it through); null off every window.
GX_API HWND WindowFromPoint(POINT point);
} // extern "C"

// ---- the window menu and the small caption ---------------------------------------------------------
extern "C" {
#define WS_MINIMIZE 0x20000000L
#define WS_MAXIMIZE 0x01000000L
#define WS_THICKFRAME 0x00040000L
#define WS_MINIMIZEBOX 0x00020000L
#define WS_MAXIMIZEBOX 0x00010000L
#define WS_EX_TOOLWINDOW 0x00000080L
#define CS_VREDRAW 0x0001
#define CS_HREDRAW 0x0002
#define CS_DBLCLKS 0x0008
#define SC_SIZE 0xF000
#define SC_MOVE 0xF010
#define SC_MINIMIZE 0xF020
#define SC_MAXIMIZE 0xF030
#define SC_MOUSEMENU 0xF090
#define SC_KEYMENU 0xF100
#define SC_RESTORE 0xF120
#define HTNOWHERE 0
#define HTCAPTION 2
#define HTSYSMENU 3
#define HTCLOSE 20
// The window menu of a window with WS_SYSMENU (null for others): Restore, Move, Size, Minimize,
// Maximize, a separator and Close (SC_ ids), made on first use and owned by the window (destroyed
// with it). bRevert TRUE puts the standard menu back and answers null.
GX_API HMENU GetSystemMenu(HWND window, BOOL revert);
// WS_MINIMIZE / WS_MAXIMIZE of the window's style.
GX_API BOOL IsIconic(HWND window);
GX_API BOOL IsZoomed(HWND window);
// A window with WS_EX_TOOLWINDOW and WS_CAPTION has a small caption of SMALL_CAPTION_HEIGHT pixels
// above its client area: its rightmost square is the system box (hit code HTSYSMENU), the rest of the
// bar HTCAPTION; the mouse there sends WM_NCLBUTTONDOWN ... with that hit code and the screen point.
// WM_SYSCOMMAND's default handling: SC_CLOSE sends WM_CLOSE; SC_KEYMENU and SC_MOUSEMENU show the
// window menu (TrackPopupMenu, the menu responder choosing) at the client area's top-left corner, its
// items enabled as the window's style and state allow, and send the chosen command as WM_SYSCOMMAND;
// SC_MINIMIZE, SC_MAXIMIZE and SC_RESTORE set or clear WS_MINIMIZE / WS_MAXIMIZE.
#define SMALL_CAPTION_HEIGHT 16
} // extern "C"

extern "C" {
// ---- icons ----------------------------------------------------------------------------------------
// Icons come from a module's ICON resources (an RT_GROUP_ICON directory of RT_ICON images, as the
// resource compiler makes them from .ico files). LoadImageA(IMAGE_ICON) takes the image of the group
// nearest in size to cx x cy (0: the system size, 32 x 32, with LR_DEFAULTSIZE or LR_DEFAULTCOLOR),
// the deepest colours among equals; LoadIconA takes the 32 x 32 one; with a null instance LoadIconA
// answers the system icons (IDI_...), one handle each. Images of 1, 4, 8, 24 and 32 bits per pixel
// with their AND mask are read (a 32-bit image's alpha below 128 counts as transparent). A loaded icon
// is freed with DestroyIcon (the system icons stay; TRUE for both). LoadImageA of IMAGE_BITMAP and
// IMAGE_CURSOR answers what LoadBitmapA and LoadCursorA answer. Null, with ERROR_RESOURCE_NAME_NOT_FOUND,
// for a name the module does not have.
#define IDI_APPLICATION MAKEINTRESOURCEA(32512)
#define IDI_HAND MAKEINTRESOURCEA(32513)
#define IDI_QUESTION MAKEINTRESOURCEA(32514)
#define IDI_EXCLAMATION MAKEINTRESOURCEA(32515)
#define IDI_ASTERISK MAKEINTRESOURCEA(32516)
#ifndef IMAGE_CURSOR
#define IMAGE_CURSOR 2
#endif
#ifndef LR_DEFAULTSIZE
#define LR_DEFAULTSIZE 0x0040
#endif
#define DI_MASK 0x0001
#define DI_IMAGE 0x0002
#define DI_NORMAL 0x0003
#define DI_COMPAT 0x0004
#define DI_DEFAULTSIZE 0x0008
GX_API HICON LoadIconA(HINSTANCE instance, LPCSTR iconName);
GX_API HANDLE LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int cx, int cy, UINT flags);
GX_API BOOL DestroyIcon(HICON icon);
// Draws the icon at (x, y), stretched to cx x cy (0 with DI_DEFAULTSIZE or without: the icon's own
// size): DI_NORMAL paints the image's opaque pixels and leaves the transparent ones, DI_IMAGE paints
// every pixel of the image, DI_MASK the mask alone (black opaque, white transparent). With a flicker
// brush the result is drawn over a fill of that brush. FALSE for a handle that is no icon or no DC.
GX_API BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT stepIfAniCur, HBRUSH flickerFree,
                       UINT flags);
GX_API BOOL DrawIcon(HDC dc, int x, int y, HICON icon);

// ---- picture buttons ------------------------------------------------------------------------------
// A button with BS_ICON (BS_BITMAP) shows the icon (bitmap) set with BM_SETIMAGE (wParam IMAGE_ICON or
// IMAGE_BITMAP, lParam the handle, which stays the caller's) in place of its caption, centred on its
// face (one pixel down and right while pressed; check boxes and radio buttons with BS_PUSHLIKE too);
// BM_SETIMAGE answers the previous image, BM_GETIMAGE (wParam the type) the current one.
#define BS_ICON 0x00000040L
#define BS_BITMAP 0x00000080L
#define BS_FLAT 0x00008000L
#define BM_GETIMAGE 0x00F6
#define BM_SETIMAGE 0x00F7

// ---- multi-line edits -------------------------------------------------------------------------------
// An edit with ES_MULTILINE holds lines separated by CR LF and paints them from its first visible line
// down, each at its own height. Enter inserts CR LF when the edit has ES_WANTRETURN (otherwise, in a
// dialog, Enter goes to the default button); with ES_AUTOVSCROLL the lines scroll up to keep the caret
// in view as text is typed. WM_GETDLGCODE answers DLGC_WANTALLKEYS besides (Enter left to the dialog
// without ES_WANTRETURN). EM_GETLINECOUNT, EM_LINEINDEX (wParam -1: the caret's line), EM_LINELENGTH,
// EM_LINEFROMCHAR (-1: the caret's) and EM_GETFIRSTVISIBLELINE answer in characters and lines.
#ifndef ES_MULTILINE
#define ES_MULTILINE 0x0004L
#endif
#ifndef ES_AUTOVSCROLL
#define ES_AUTOVSCROLL 0x0040L
#endif
#ifndef ES_WANTRETURN
#define ES_WANTRETURN 0x1000L
#endif
#ifndef EM_GETLINECOUNT
#define EM_GETLINECOUNT 0x00BA
#endif
#ifndef EM_LINEINDEX
#define EM_LINEINDEX 0x00BB
#endif
#ifndef EM_LINELENGTH
#define EM_LINELENGTH 0x00C1
#endif
#ifndef EM_LINEFROMCHAR
#define EM_LINEFROMCHAR 0x00C9
#endif
#ifndef EM_GETFIRSTVISIBLELINE
#define EM_GETFIRSTVISIBLELINE 0x00CE
#endif

// ---- combo boxes: the dropped list's mouse and extent ---------------------------------------------
// While the list is dropped it lies below the selection field inside the combo box's window (its
// rectangle the one CB_GETDROPPEDCONTROLRECT answers) and is painted there. A left press on the field
// of a CBS_DROPDOWNLIST box (on the arrow button of the others) drops the list down or closes it
// (CBN_SELENDCANCEL, CBN_CLOSEUP); a press on an entry of the dropped list selects it (CBN_SELCHANGE)
// and its release chooses it: CBN_SELENDOK, then CBN_CLOSEUP, as Enter does. The focus leaving the box
// afterwards tells CBN_KILLFOCUS. CB_SETHORIZONTALEXTENT sets the width in pixels the list can scroll
// to (CB_GETHORIZONTALEXTENT answers it; 0 at first).
#define CB_GETHORIZONTALEXTENT 0x015D
#define CB_SETHORIZONTALEXTENT 0x015E

// ---- redrawing ------------------------------------------------------------------------------------
// RedrawWindow: RDW_INVALIDATE adds the rectangle (null: the client area) to the update area (with
// RDW_ERASE asking for the background to be erased), RDW_VALIDATE takes the whole area away, and
// RDW_UPDATENOW (or RDW_ERASENOW) paints the window at once when its update area is not empty. The
// region is not read.
#define RDW_INVALIDATE 0x0001
#define RDW_INTERNALPAINT 0x0002
#define RDW_ERASE 0x0004
#define RDW_VALIDATE 0x0008
#define RDW_NOINTERNALPAINT 0x0010
#define RDW_NOERASE 0x0020
#define RDW_NOCHILDREN 0x0040
#define RDW_ALLCHILDREN 0x0080
#define RDW_UPDATENOW 0x0100
#define RDW_ERASENOW 0x0200
#define RDW_FRAME 0x0400
#define RDW_NOFRAME 0x0800
GX_API BOOL RedrawWindow(HWND window, const RECT* update, HRGN region, UINT flags);
// Grows the rectangle by dx on the left and right and dy at the top and bottom (shrinks it for
// negative values). FALSE for a null rectangle.
GX_API BOOL InflateRect(LPRECT rect, int dx, int dy);
// The 3D names of the system colours.
#define COLOR_3DFACE COLOR_BTNFACE
#define COLOR_3DSHADOW COLOR_BTNSHADOW
#define COLOR_3DHIGHLIGHT COLOR_BTNHIGHLIGHT
#define COLOR_3DHILIGHT COLOR_BTNHIGHLIGHT
#define COLOR_BTNHILIGHT COLOR_BTNHIGHLIGHT
} // extern "C"
