// The host's main frame: the application's main window (AppGetWindow) is a permanent frame window
// object of the class library. Besides what the main window's log keeps, it holds the callbacks that
// palettes register by the registered messages below, its own command-input field (an "Edit" child),
// and runs the commands chosen from its menu (WM_COMMAND); the enable state of a command is asked
// through it (CCmdUI::DoUpdate with the frame as target).
#pragma once

#include "coredb.h"

#include <oleauto.h>
#include <windows.h>

#include <string>
#include <vector>

// ---- registered messages (RegisterWindowMessage of these names) ---------------------------------
// "WM_INPUT_PRETRANSLATE", wParam 2: lParam is a HostInputPretranslateProc the frame keeps. Typing
// into the frame's input field calls it with (text, 0) at the first character and with (text, 1) at
// Enter; an answer of 36 to Enter empties the field and logs the frame event "handled", any other
// answer logs "not handled".
#define HOST_MSG_INPUT_PRETRANSLATE "WM_INPUT_PRETRANSLATE"
// "WM_EXTERNAL_UI", by wParam: MAKEWPARAM(2, 0xFFFF) keeps lParam as the page callback and answers
// its page id (1); MAKEWPARAM(12, 0xFFFF) keeps lParam as a local-menu provider (in order); 21
// stores the input field's handle at the HWND* lParam; 24 answers the per-key setting of the virtual
// key lParam (0 unless set); 3 and 4 are the options dialog's (hostoptions.h); every other request is
// only logged.
#define HOST_MSG_EXTERNAL_UI "WM_EXTERNAL_UI"
// "WM_INPUT_FOCUS": answers the focus setting (0 unless set) for wParam 7; other requests are logged.
#define HOST_MSG_INPUT_FOCUS "WM_INPUT_FOCUS"
// Message 4527: lParam is a VertexStruct* the frame fills with the reference point (a setting, the
// origin unless set); answers 1.
#define HOST_MSG_REFERENCE_POINT 4527

typedef int (*HostInputPretranslateProc)(const char* text, int phase);
typedef int (*HostAliasPageProc)(void** page, int create);
// (reserved, first id or id, last id or reserved, menu out, kind out, owner window out) -> item count.
typedef int (*HostLocalMenuProc)(int reserved, UINT first, UINT second, HMENU* menu, int* kind, HWND* owner);

// The page id the frame answers for a page callback.
inline constexpr LONG kHostAliasPageId = 1;

// What the frame holds of the callbacks registered with it (null and empty until registered).
struct HostFrameCallbacks {
    HostInputPretranslateProc pretranslate = nullptr;
    HostAliasPageProc aliasPage = nullptr;
    std::vector<HostLocalMenuProc> menuProviders;
};
GX_API HostFrameCallbacks HostGetFrameCallbacks(AppStruct* app);

// The frame's command-input field: an "Edit" child of the main window, made with it.
GX_API HWND HostFrameInputField(AppStruct* app);

// Settings of the frame's answers (process-wide; HostResetFrameSettings, which HostResetApplication
// calls, restores the defaults and empties the frame's events).
GX_API void HostSetFrameKeyToInput(int virtKey, LONG answer);
GX_API void HostSetFrameInputFocusAnswer(LONG answer);
GX_API void HostSetFrameReferencePoint(double x, double y, double z);
GX_API void HostResetFrameSettings();

// The frame's events, in order ("run 32775 View|Redraw", "handled", "not handled"), taken (the log
// empties).
GX_API std::vector<std::string> HostTakeFrameEvents();
// Adds a frame event (the command table tells its runs through it).
GX_API void HostAddFrameEvent(const std::string& text);

// ---- the application's events (IVbtEvents, a connection point of the application object) ---------
// Calls event method `method` (1 to 12) on every advised sink with the arguments it takes (`answer`
// is the out value of methods 1 and 4, passed on as given, null too); answers how many were called.
GX_API int HostFireVbtEvent(AppStruct* app, int method, LONG first = 0, LONG second = 0, LONG* answer = nullptr);
// The sinks advised now.
GX_API int HostVbtEventSinkCount(AppStruct* app);

// ---- notifications to the application ----------------------------------------------------------
// Sends a notification to the listeners advised on the application itself (not those of every
// object) with the arguments as given (argument 0 the drawing, as the host sends the application's
// codes 9, 59 and 98 to 108); answers how many were called.
GX_API int HostNotifyApplication(AppStruct* app, int code, int flag, const std::vector<VARIANT*>& args);

// ---- docked panes --------------------------------------------------------------------------------
// Message 4529, wParam 0: lParam is a DockPaneRecord (the sender's): the frame docks its pane window
// in the dock column at the right edge of the frame's client area, below the panes docked before, at
// the record's width and height, and shows it; a pane docked again keeps its place and takes the new
// record. Answers 1, 0 for a record without a window. Message 4530, wParam 1: lParam is a command id:
// the pane docked for it leaves the column and is hidden (the window stays its owner's); the panes
// below move up. Answers 1 when there was one. Both go to the main window's log and the frame's events
// ("dock 1000 \"Format Painter\" 150x250", "undock 1000").
#define HOST_MSG_DOCK_PANE 4529
#define HOST_MSG_REMOVE_PANE 4530

// The record of message 4529: 76 bytes, little-endian 32-bit words after the title.
struct DockPaneRecord {
    char title[32];  // zero-terminated ANSI text
    DWORD style;     // docking style
    DWORD reserved[2];
    LONG valueA;
    LONG valueB;
    LONG width;
    LONG height;
    DWORD window;    // the pane window's 32-bit handle
    LONG commandId;
    LONG hint1;
    LONG hint2;
};
static_assert(sizeof(DockPaneRecord) == 76, "the dock record is 76 bytes");

// A window handle as the 32-bit word of a record, and back.
inline DWORD HostWindowToDword(HWND window) {
    return DWORD(reinterpret_cast<UINT_PTR>(window));
}
inline HWND HostDwordToWindow(DWORD word) {
    return reinterpret_cast<HWND>(static_cast<UINT_PTR>(word));
}

// ---- the main window's pickers ------------------------------------------------------------------
// "WM_PICKCOLOR" and "WM_PICKBRUSH" (registered messages): wParam points to a HostPickValue holding
// the current colour (COLORREF) or brush-style id, lParam to a HostPickPlace with the screen rectangle
// to show the picker at. The answer is -1 when the user cancels; else the choice is written into the
// value record and the answer is 1. The stand-in's choice is scripted (hostapp.h: HostSetPickAnswer).
#define HOST_MSG_PICKCOLOR "WM_PICKCOLOR"
#define HOST_MSG_PICKBRUSH "WM_PICKBRUSH"
struct HostPickValue {
    LONG value;
    LONG reserved; // 0
};
struct HostPickPlace {
    RECT* rect;
    LONG reserved; // 0
};

// ---- palette menus, input windows and command texts -------------------------------------------------
// "WM_SHOWLM", wParam 0: lParam is a block of six 32-bit words (menu, track flags, x, y, chosen
// command, owner window): the frame tracks the menu through the menu responder (TPM_RETURNCMD) and
// writes the chosen command (0 for none) into the fifth word; answers 1. Frame event "menu chose N".
#define HOST_MSG_SHOW_LOCAL_MENU "WM_SHOWLM"
// "WM_GET_COMMAND_IMAGE": wParam 0 asks the picture size (16 x 16 into the first two words of the
// LONG block at lParam; answers 1); the host's commands have no pictures (0).
#define HOST_MSG_GET_COMMAND_IMAGE "WM_GET_COMMAND_IMAGE"
// "WM_GET_COMMAND_STRING": wParam a command id of the host, lParam a 1024-character buffer: the
// command's "prompt\ntooltip" (its description, else its menu path, and the last part of its menu
// path), terminated within the buffer; answers 1, 0 for an id the host does not have.
#define HOST_MSG_GET_COMMAND_STRING "WM_GET_COMMAND_STRING"
// "WM_INPUT_FOCUS" also answers (0, 0) with the count of input-window slots (2), (0, int array) with
// the slots (2 taken, 1 free; slot 1 is the frame's input field) and registers the window lParam in
// slot N with wParam N * 65536 + 2.
// The window of each slot (null when free) of a frame (null: the current application's).
GX_API std::vector<HWND> HostFrameInputWindows(HWND frame = nullptr);
// A palette area (gxhost's): when the frame lays its windows out again (CFrameWnd::RecalcLayout),
// the area fits the palette window it holds.
GX_API void HostRegisterPaletteArea(HWND area);

// ---- running tools by command name -------------------------------------------------------------------
// Message 4522 (TOOL_MSG_RUNTOOL, tooldefs.h), wParam 0: lParam is a RunToolRequest that the frame
// takes over and frees; it starts the named tool through the runner with the request's values as its
// set-up values (HostToolRunner::StartNamed), keeps what the request asked for and answers 1 (0 for
// no record). Frame
// event "run tool #CMD_PICKPOINT 1" (the name and the number of values).
struct HostRunToolRequest {
    std::string name;
    std::vector<VARIANT> values; // copies of the request's values, cleared with the record

    HostRunToolRequest() = default;
    HostRunToolRequest(const HostRunToolRequest& other) : name(other.name) { CopyValues(other); }
    HostRunToolRequest(HostRunToolRequest&& other) noexcept
        : name(std::move(other.name)), values(std::move(other.values)) {
        other.values.clear();
    }
    HostRunToolRequest& operator=(HostRunToolRequest other) noexcept {
        std::swap(name, other.name);
        std::swap(values, other.values);
        return *this;
    }
    ~HostRunToolRequest() {
        for (VARIANT& v : values)
            VariantClear(&v);
    }

private:
    void CopyValues(const HostRunToolRequest& other) {
        values.resize(other.values.size());
        for (size_t i = 0; i < values.size(); ++i) {
            VariantInit(&values[i]);
            VariantCopy(&values[i], &other.values[i]);
        }
    }
};
// The requests the frame received, oldest first, taken (the list empties).
GX_API std::vector<HostRunToolRequest> HostTakeRunToolRequests();
// ---- the tools palette's requests --------------------------------------------------------------
// Registered names of the requests a tools palette sends (uictrls exports their numbers,
// uictrls/paletteservices.h); the frame answers them (hostpalettetools.h).
#define HOST_MSG_GET_TBAR_BUTTONS "WM_GET_TBAR_BUTTONS"
#define HOST_MSG_GET_PPM "WM_GET_PPM"
#define HOST_MSG_FILL_TOOLBAR_LISTBOX "WM_FILL_TOOLBAR_LISTBOX"
#define HOST_MSG_RESTORE_DRAWING_FOCUS "WM_RESTORE_DRAWING_FOCUS"
// Message 4536, posted by a palette for a right click on a tool: wParam the command id.
#define HOST_MSG_TOOL_RIGHT_CLICK 4536
