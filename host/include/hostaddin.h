// The host's add-in tools: COM objects that the host creates by program id or class id and calls by
// member name through IDispatch (ClassID, Description, GetToolInfo, CopyBitmap, GetPicture, Run,
// UpdateToolStatus, Initialize, Terminate; a member an add-in lacks is passed over as absent); their
// commands become one tool family of the current application, and each
// call about a command hands the add-in the Application's Tools.Item of that command as ThisTool.
#pragma once

#include <oaidl.h>
#include <wintypes.h>

#include <string>
#include <vector>

// One command as GetToolInfo reported it.
struct HostAddInCommand {
    LONG commandId = 0;
    std::string path;     // CommandNames(i): the menu path, optionally "#" and the host command name
    std::string caption;  // MenuCaptions(i) (column 0 of a two-column array)
    std::string category; // column 1 of a two-column MenuCaptions, else empty
    std::string prompt;   // StatusPrompts(i) (column 0)
    std::string help;     // column 1 of a two-column StatusPrompts (the help context as text), else empty
    std::string tooltip;
    bool enabled = false;
    bool wantsUpdates = false;
};

struct HostAddIn;
struct AppStruct;

// Creates the add-in of `progId` (CLSIDFromProgID, or CLSIDFromString for a "{...}" class id;
// CoCreateInstance in process, its IDispatch), calls
// GetToolInfo with six empty arrays (each a VARIANT by reference holding an empty one-dimensional
// array: BSTR elements, VARIANT_BOOL for Enabled and WantsUpdates) and registers its commands as a
// tool family of the current application (command ids from the host's allocator, in array order).
// `application` is the Application's automation object (Tools.Item is read through it; a reference is
// kept). Null, with the reason in *message, when the add-in cannot be created or GetToolInfo fails.
// What the add-in writes to standard output during GetToolInfo (a registration scan's tagged log
// lines) is read back by the host: each line a trace line of source `progId`, without its tags.
GX_API HostAddIn* HostAddInLoad(const std::string& progId, IDispatch* application, std::string* message = nullptr);
GX_API const std::vector<HostAddInCommand>& HostAddInCommands(const HostAddIn* addIn);
// The add-in object (borrowed).
GX_API IDispatch* HostAddInObject(const HostAddIn* addIn);
// Runs a command: Initialize(ThisTool) on its first run, then Run(ThisTool); *answer receives Run's
// Boolean. E_INVALIDARG for a command id not of the add-in; the failure of a call or of Tools.Item.
GX_API HRESULT HostAddInRun(HostAddIn* addIn, LONG commandId, bool* answer = nullptr);
// UpdateToolStatus(ThisTool, Enabled, Checked) with both preset to false.
GX_API HRESULT HostAddInUpdate(HostAddIn* addIn, LONG commandId, bool* enabled, bool* checked);
// GetPicture(LargeButtons, Monochrome false): the picture (a new reference), null when there is none.
GX_API IDispatch* HostAddInPicture(HostAddIn* addIn, bool large);
// Terminate(ThisTool of the first command, or null without commands), then the object is released and
// the tool family and its command ids are given back. Nulls *addIn.
GX_API void HostAddInUnload(HostAddIn** addIn);
// The calls made since the last take, one line each: "<member>[ <command id>] -> <answer or HRESULT>".
GX_API std::vector<std::string> HostTakeAddInLog();

// ---- the runner's input as events of the connected add-in tools -------------------------------------
// Each event goes by name, its arguments by reference, to the sinks whose masks select it
// (HostFireAppEvent); the counts say how many sinks had the member.
struct DrawingStruct;
struct HostAddInClickResult {
    int sinks = 0;          // sinks that had MouseDown
    bool cancelled = false; // a sink left MouseDown's Cancel True: the host's own handling is skipped
    double screenX = 0, screenY = 0;
};
// A click of `button` (1 left, 2 right) at the view point (x, y) of the drawing's active view:
// MouseDown(WhichDrawing, WhichView, WhichWindow, Button, Shift 0, x, y, Cancel) at the point's
// screen position (the View's ViewToScreen), then MouseUp with a Cancel of its own.
GX_API HostAddInClickResult HostAddInClick(DrawingStruct* drawing, double x, double y, short button);
// Cancel(True, CanCancel): CanCancel as the sinks left it.
GX_API bool HostAddInCancel(AppStruct* app, int* sinks = nullptr);
// RunTool(tool), when another tool starts.
GX_API int HostAddInRunTool(AppStruct* app, IDispatch* tool);
// BeforeExit(application, Cancel) at the end of the run: Cancel as the sinks left it.
GX_API bool HostAddInBeforeExit(AppStruct* app, IDispatch* application, int* sinks = nullptr);
// How many sinks the application's event connections hold.
GX_API int HostAppEventSinkCount(AppStruct* app);

// ---- pointer moves and drawing events ---------------------------------------------------------------
// A move to the view point (x, y) of `view` (null: the drawing's active view): MouseMove(WhichDrawing,
// WhichView, WhichWindow, Shift 0, x, y, Cancel) at the point's screen position in that view. Answers
// how many sinks had it; *cancelled (when given) as the sinks left Cancel.
GX_API int HostAddInMove(DrawingStruct* drawing, double x, double y, IDispatch* view = nullptr,
                         bool* cancelled = nullptr);
// The same click as HostAddInClick, in `view` (null: the drawing's active view).
GX_API HostAddInClickResult HostAddInClickInView(DrawingStruct* drawing, IDispatch* view, double x, double y,
                                                 short button);
// DrawingDeactivate(WhichDrawing), when another drawing becomes active.
GX_API int HostAddInDrawingDeactivate(DrawingStruct* drawing);
// DrawingBeforeClose(WhichDrawing, Cancel), before the drawing closes: Cancel as the sinks left it.
GX_API bool HostAddInDrawingBeforeClose(DrawingStruct* drawing, int* sinks = nullptr);
