// What the brush-style editor and its pages share: the module's notification codes, the messages and
// texts of the module's strings, the number parsing of typed values and the requests to the frame;
// and what the module's tools share to pick graphics.
#pragma once

#include <coredb.h>
#include <notifymanager.h>
#include <windows.h>
#include <commctrl.h>

#include <string>

class EDBaseDragger;

// The codes the module's tools and the editor exchange on the application's notify manager.
enum BrushEditNotify : DWORD {
    kNotifyPickPoint = 16,
    kNotifyPickAngle = 17,
    kNotifyPickAngleOffset = 18,
    kNotifyPickOffset = 19,
    kNotifyPickLength = 20,
    kNotifyToolLeft = 21,
    kNotifyStopTool = 22,
    kNotifyPickCircle = 23,
    kNotifyPickValues = 24,
    kNotifyPickCancelled = 25,
    kNotifyPickFinished = 26,
    kNotifyPickFence = 27,
    kNotifyEditorReset = 28,
    kNotifyGradientPath = 29,
};

// The brush editor tool's command name: code 22 with it ends the tool and with it the pane.
inline constexpr const char* kBrushEditorCommand = "#CMD_BRUSHEDITOR";
// Dash lists hold at most this many values.
inline constexpr int kMaxDashes = 32;
// Names and their buffers.
inline constexpr int kStyleNameSize = 260;

// String `id` of the module's resources ("" when missing).
std::string BrushString(UINT id);
// A message box of the module's string `id` (formatted with `name` when given) with the
// application's caption; answers the button.
int BrushMessage(HWND owner, UINT id, const char* name, UINT type);
// A typed number: `text` read with StringToDouble and "." as the separator. False (with a beep) when
// the text is no number or the value is not finite, so the caller puts the previous value back.
bool ParseTypedNumber(const char* text, double* value);
// A value as the fields show it ("%g").
std::string FormatNumber(double value);
// Code 22 with the tool's command name on the application's notify manager.
void NotifyStopTool(const char* command);
// A code with one value, a tool's command name (a BSTR), on the application's notify manager.
void NotifyCommandName(DWORD code, const char* command);
// A tool's listener on the application's notify manager: Advise answers its cookie (0 without a
// manager); Drop unadvises it, deletes it and clears both.
DWORD AdviseAppListener(CNotifyCallback* listener);
template <class Listener>
void DropAppListener(Listener*& listener, DWORD& cookie) {
    if (!listener) return;
    if (CNotifyManager* manager = AppGetNotifyManager(AppGetCurrentApp())) manager->Unadvise(cookie);
    delete listener;
    listener = nullptr;
    cookie = 0;
}
// Posts frame message 4522 (wParam 0) with a new RunToolRequest for the command name and `count`
// values (copied). False, with nothing left behind, when there is no frame or the post fails.
bool PostRunToolRequest(HWND frame, const char* command, WORD count, const VARIANT* values);
// A dialog item's text set; a window invalidated (erased) and painted at once.
void SetItemText(HWND dialog, int id, const char* text);
void RedrawNow(HWND window);
// The page's child that has the focus, the field a page checks when it is given none; null when none.
HWND FocusedField(HWND page);
// A control's text, and setting a number into it ("%g").
std::string ControlText(HWND control);
void SetControlNumber(HWND dialog, int id, double value);
// The tool tip of a control: the module string whose id is the control's id (TTN_NEEDTEXT with the
// control's handle as id). `keep` holds the text while the tip shows it. TRUE when a string exists.
BOOL BrushToolTipText(NMHDR* header, std::string& keep);
// Makes a page or pane from dialog template `id` of the module's resources, as a child of `parent`.
BOOL CreateBrushDialog(class CDialog& dialog, UINT id, class CWnd* parent);

// The root whose graphics the module's tools pick from: the drawing's current root, else its active
// space.
GraphicStruct* PickRoot(DrawingStruct* drawing);

// A pick at a point of the drawing's work plane: the point in the viewport's coordinates, a scratch
// vertex and a temporary plain graphic of the tool (on the work plane's matrix when `planeTemp`) for
// the host's distance calls; all freed with the record.
struct ToolPickSetup {
    ToolPickSetup(EDBaseDragger& tool, DrawingStruct* drawing, ViewportStruct* viewport, double x, double y,
                  double z, bool planeTemp = false);
    ~ToolPickSetup();
    ToolPickSetup(const ToolPickSetup&) = delete;
    ToolPickSetup& operator=(const ToolPickSetup&) = delete;
    VertexStruct* point = nullptr; // on the work plane
    VertexStruct* viewPoint = nullptr;
    VertexStruct* scratch = nullptr;
    GraphicStruct* temp = nullptr;
};
