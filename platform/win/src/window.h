// The records behind window handles and what the window manager, the dialogs and the built-in
// controls share.
#pragma once

#include "gxwin.h"

#include <commctrl.h>

#include <memory>
#include <string>
#include <vector>

namespace gx::win {

// The state of a built-in control (a button's check ...), owned by its window.
struct ControlModel {
    virtual ~ControlModel() = default;
};

struct WindowClass {
    std::string name;
    WNDPROC proc = nullptr;
    UINT style = 0;
    int classExtra = 0;
    int windowExtra = 0;
    HINSTANCE instance = nullptr;
    bool builtIn = false;
    ATOM atom = 0;
    HBRUSH background = nullptr; // hbrBackground: a brush, or a system colour index + 1
};

struct Window {
    HWND handle = nullptr;
    std::string className;
    WNDPROC proc = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    LONG_PTR id = 0;
    HINSTANCE instance = nullptr;
    std::string text;
    HWND parent = nullptr; // children only
    HWND owner = nullptr;  // top-level windows only
    std::vector<HWND> children;
    RECT rect{};
    LONG_PTR userData = 0;
    HFONT font = nullptr; // WM_SETFONT / WM_GETFONT
    HFONT ownedFont = nullptr; // a dialog's font from its template, deleted with the dialog
    int invalidations = 0;
    int scrollMin[2] = {0, 0}, scrollMax[2] = {0, 0}, scrollPos[2] = {0, 0}; // SB_HORZ, SB_VERT
    int scrollPage[2] = {0, 0}, scrollTrack[2] = {0, 0};
    bool lastErase = false;
    // The non-client part (a small caption, a control's border, the bars shown): the client area lies
    // this far inside the window on each side.
    RECT frame{};
    bool barShown[2] = {false, false}; // SB_HORZ, SB_VERT: the bars that take their share of the frame
    // Painting: the update area (one bounding rectangle in client coordinates, empty when there is
    // none), whether it asks for the background to be erased, whether WM_PAINT was handed out for it
    // and nothing has changed since, and WM_SETREDRAW's suspension.
    RECT update{};
    bool updateErase = false;
    bool paintOffered = false;
    bool redrawOff = false;
    std::vector<BYTE> extra; // the class's window extra bytes
    bool destroying = false;
    std::unique_ptr<ControlModel> model;
    // Dialogs.
    bool dialog = false;
    DLGPROC dialogProc = nullptr;
    LONG_PTR msgResult = 0;
    LONG_PTR dialogUser = 0;
    bool ended = false;
    INT_PTR result = 0;
    int defId = 0; // DM_SETDEFID's button, 0 when none was set
};

// The live window of a handle, null otherwise (the last error set to ERROR_INVALID_WINDOW_HANDLE).
Window* Find(HWND handle);
// The model of a built-in control, made on first use.
template <class T>
T& ModelOf(Window& w) {
    if (!w.model) w.model = std::make_unique<T>();
    return static_cast<T&>(*w.model);
}

// Creates a window; `prepare` runs on the record before any message is sent (a dialog's procedure).
HWND Create(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, HWND parent,
            LONG_PTR id, HINSTANCE instance, LPVOID param, void (*prepare)(Window&, void*), void* context);

// Every top-level window, in the order they were made.
const std::vector<HWND>& TopLevels();

// Registers the built-in classes once (Button, Static, ListBox, Edit, ComboBox, the dialog class).
void RegisterBuiltInClasses();
LRESULT CALLBACK ButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ListBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK EditProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK ComboBoxProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Kills the timers of a window being destroyed.
void KillWindowTimers(HWND window);
// The window's top-left corner on the screen (the sum of the origins up its parent chain, each
// parent's client area lying inside its frame).
POINT ScreenOrigin(const Window& w);
// The top-left corner of the window's client area on the screen.
POINT ClientOrigin(const Window& w);
// The size of the client area: the window less its frame.
SIZE ClientSize(const Window& w);

// ---- the standard controls' faces (controlpaint.cpp) ----
// The WM_PAINT of each kind of control, with what its model holds.
void PaintButton(HWND window, UINT check);
// An arrow button (updown.cpp; also the scroll bars' ends): its face, a frame raised or pressed, and a
// small triangle pointing `arrow` (+1 up or right, -1 down or left), grey when disabled.
void PaintArrowButton(HDC dc, const RECT& r, bool horizontal, int arrow, bool pressed, bool enabled);
void PaintStatic(HWND window);
void PaintEdit(HWND window, int selectionStart, int selectionEnd);
// A multi-line edit: its lines (split at CR LF) from line `first` down, each its font's height, the
// selection in the highlight colours while focused.
void PaintMultiLineEdit(HWND window, int first, int selectionStart, int selectionEnd);
void PaintCombo(HWND window, int fieldHeight, bool hasEdit, const std::string& selectedText);
// The width of a combo box's arrow button, and where its edit lies, in a selection field.
int ComboButtonWidth(const RECT& field);
RECT ComboEditRect(const RECT& field);
// A control's own repainting after a change of its state (not counted by gx::Invalidations).
void RepaintControl(HWND window);
LRESULT CALLBACK StaticProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// ---- painting (paint.cpp) ----
// Adds the rectangle (client coordinates; null: the whole client area) to the window's update area
// and to those of the children it covers. Not counted by gx::Invalidations: the controls' own.
void Invalidate(Window& w, const RECT* rect, bool erase);
// The window (of the tree under `filter`, any when null) that WM_PAINT should go to next: the first
// visible one, parents before their children, whose update area is not empty and whose repainting
// is not suspended. A window that was handed WM_PAINT and left its update area as it was is validated
// instead of being offered again. Null when none is waiting.
HWND NextPaint(HWND filter);
// Where a window's client area lies on the surface of its top-level window: that window, the client
// origin on its surface, and the part of the client area (client coordinates) that shows within the
// client areas of all its ancestors. False for a window that is no window.
bool SurfacePlace(HWND window, HWND* top, POINT* origin, RECT* visible);
// The same for the whole window, its non-client parts included (the origin is its top-left corner).
bool FrameSurfacePlace(HWND window, HWND* top, POINT* origin, RECT* visible);
bool PlaceOnSurface(HWND window, bool whole, HWND* top, POINT* origin, RECT* visible);
// Whether the window and every parent up to its top-level window have WS_VISIBLE.
bool IsShown(const Window& w);

// Hooks (hooks.cpp): whether any hook of the kind is installed, and the chain of that kind called
// from its newest hook (0 when there is none). While a chain of a kind runs, messages sent or taken
// from inside it do not call that kind's hooks again.
bool HasHooks(int kind);
LRESULT CallHooks(int kind, int code, WPARAM wParam, LPARAM lParam);
} // namespace gx::win

namespace gx::win {
// A window's own scroll bars (scrollbar.cpp). Their side across (SM_CXVSCROLL ...).
constexpr int kScrollBarSize = 16;
// Whether the class shows its bars by its content (list box, tree view, list view, rich edit) or
// never on itself (the combo box, whose WS_VSCROLL is its list's), rather than by the style bits.
bool ClassPlacesItsBars(const Window& w);
// Such a control's frame: its border (pixels on each side) and the bars it shows now; the window is
// repainted whole when the frame changes.
void SetControlFrame(Window& w, int border, bool vertical, bool horizontal);
// Any other window: the bars its style asks for take their share of the frame (after its creation
// and each change of its style); answers whether the client area changed.
bool PlaceStyleBars(Window& w);
// Draws the bars the window shows (and their corner) on its surface.
void PaintScrollBars(HWND window);
// Where a screen point lies on the window's bars: HTVSCROLL, HTHSCROLL, or 0 off them.
UINT ScrollBarHitCode(const Window& w, POINT screen);
// WM_NCLBUTTONDOWN's default handling on a bar: the click's WM_VSCROLL / WM_HSCROLL requests.
void TrackScrollBar(HWND window, int bar, POINT screen);
} // namespace gx::win

namespace gx::detail {
// Frees the drawing surface of a top-level window that is being destroyed (gdiwindow.cpp).
void DropWindowSurface(HWND window);
// A context that draws on the whole window (its top-left corner the origin), clipped to the client
// areas of its parents; freed with ReleaseDC (gdidc.cpp).
HDC MakeFrameDc(HWND window);
// The device context of BeginPaint: the window's, also clipped to `area` (client coordinates); freed
// with FreePaintDc, which answers false for a context that is no such one (gdidc.cpp).
HDC MakePaintDc(HWND window, const RECT& area);
bool FreePaintDc(HDC dc);
} // namespace gx::detail

namespace gx::win {
// The screen point where the last mouse input of a test left the cursor (cursor.cpp).
void RememberCursor(POINT point);
// IDC_NO, IDC_SIZENS and IDC_SIZEWE (null for other names), and whether a handle is one of them.
HCURSOR ExtraSystemCursor(LPCSTR name);
bool IsExtraSystemCursor(HCURSOR cursor);
} // namespace gx::win

namespace gx::win {
// The list that orders a window among its siblings (its parent's children, first on top; for a
// top-level window the top-level windows, last on top), for the calls that restack windows.
std::vector<HWND>& StackOf(const Window& w);
} // namespace gx::win

namespace gx::win {
// The toolbar's separator: the face colour (when `fill`), and a 2-pixel etched line across its middle,
// upright in a rectangle taller than wide when it is at least 4 pixels wide, else lying when at least
// 4 pixels high (toolbarpaint.cpp).
void PaintToolSeparator(HDC dc, const RECT& rect, bool fill);
} // namespace gx::win

namespace gx::win {
// The toolbar and tooltip controls' procedures (toolbar.cpp, tooltip.cpp; InitCommonControlsEx
// registers their classes).
LRESULT CALLBACK ToolbarProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK TooltipProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
} // namespace gx::win

namespace gx::win {
// The pump's idle point (toolbaridle.cpp): the queue is empty, so the idle handlers run, and what
// they caused is dispatched (a few rounds at most); answers the messages dispatched. Not reentered
// by the pumps its handlers cause.
int RunIdleHandlers();
} // namespace gx::win

namespace gx::win {
// The mouse's input is going to `window` (null: none): a window that asked to hear of the mouse
// leaving it (_TrackMouseEvent) and is not that window gets WM_MOUSELEAVE (toolbartrack.cpp).
void MouseWentTo(HWND window);
// The middle and first extra buttons (mousebuttons.cpp): the MK_ flags after a button message, the
// wParam of a client message (XBUTTON1 in the high word of an extra button's), the key state.
UINT ExtraButtonsAfter(UINT message, UINT buttons);
WPARAM ExtraButtonWParam(UINT message, WPARAM wParam);
void SetExtraButtonKeys(BYTE* keys, UINT buttons);
} // namespace gx::win

namespace gx::win {
// Painting helpers of the controls (controlpaint.cpp): a rectangle filled with a solid colour (nothing
// for an empty one), and a line from (x1, y1) up to, not including, (x2, y2) in a 1-pixel pen.
void FillSolid(HDC dc, const RECT& r, COLORREF color);
void SolidLine(HDC dc, int x1, int y1, int x2, int y2, COLORREF color);
// A check box's face in `box` (13 x 13 for a button's): the sunken frame, the inside white (grey when
// indeterminate or disabled) and the tick for BST_CHECKED and BST_INDETERMINATE.
void PaintCheckBox(HDC dc, RECT box, UINT check, bool enabled);
// The check-box state images of the list and tree views: 16 x 16, an unchecked box then a checked one,
// the box's surroundings transparent; `leadingBlank` puts an empty image before them (the tree view's 0).
HIMAGELIST MakeCheckImages(bool leadingBlank = true);
} // namespace gx::win

namespace gx::win {
// A common control's notification: the header filled with the control, its id and `code`, sent to its
// parent as WM_NOTIFY (commctrl.cpp); answers the parent's answer, 0 without a parent.
LRESULT NotifyParent(HWND control, UINT code, NMHDR& header);
} // namespace gx::win

namespace gx::win {
// The static control's picture (staticbitmap.cpp): STM_SETIMAGE / STM_GETIMAGE, the background that
// the parent's WM_CTLCOLORSTATIC brush gives (the face without one, nothing for the null brush), and
// an SS_BITMAP control's bitmap drawn at its top-left corner (centred with SS_CENTERIMAGE).
LRESULT StaticImageMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
void PaintStaticBackground(HWND window, HDC dc, const RECT& client);
void PaintStaticBitmap(HWND window, HDC dc, const RECT& client);
// An SS_BITMAP control of a dialog template whose text is a bitmap's number: the bitmap loaded from
// the dialog's module, shown and freed with the control (nothing for another control or no bitmap).
void LoadTemplateImage(HWND window, HINSTANCE instance, uint16_t ordinal);
} // namespace gx::win

namespace gx::win {
// The owner-drawn button (ownerdraw.cpp): its messages, WM_DRAWITEM to the parent for every face.
LRESULT OwnerDrawButtonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// BM_SETSTYLE on any button, and the dialog's DM_SETDEFID / DM_GETDEFID (0 when not answered).
LRESULT SetButtonStyle(HWND window, WPARAM style, LPARAM redraw);
bool DialogDefIdMessage(HWND dialog, UINT message, WPARAM wParam, LRESULT* result);
} // namespace gx::win

namespace gx::win {
// The window menu and the small caption (sysmenu.cpp): the caption's place in the window's frame
// after a creation or a style change, the hit code of a screen point on the caption (0 off it), the
// default handling of WM_SYSCOMMAND, and the window menu freed with its window.
void PlaceSmallCaption(Window& w);
UINT CaptionHitCode(const Window& w, POINT screen);
LRESULT DefSysCommand(HWND window, WPARAM wParam, LPARAM lParam);
void DropSystemMenu(HWND window);
} // namespace gx::win
