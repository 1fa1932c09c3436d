// The host's tools: its one allocator of command ids, the controls that set up what tools see (edit
// points, constraint switches, the pick-scene value), the frame messages tools send to the main
// window, and (below) the tool libraries and the runner that drives one tool at a time.
#pragma once

#include "coredb.h"

#include <windows.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// ---- command ids --------------------------------------------------------------------------------
// The range every command id the host hands out lies in: tool families of tool libraries, add-ins
// and the commands the host adds at run time all take theirs from one allocator.
inline constexpr LONG kHostCommandIdFirst = 32773;
inline constexpr LONG kHostCommandIdLast = 33998;
// `count` consecutive free ids (count >= 1): answers the first, or 0 when the range has no such run.
GX_API LONG HostAllocateCommandIds(LONG count);
// Gives back a run HostAllocateCommandIds answered (its first id); non-zero when there was one.
GX_API int HostFreeCommandIds(LONG first);
// Forgets every allocation (tests start from an empty range).
GX_API void HostResetCommandIds();

// ---- tool families ------------------------------------------------------------------------------
struct HostToolFamily;
// Adds a family after the application's others (its base id is the caller's); answers its index.
GX_API LONG HostAddToolFamily(AppStruct* app, const HostToolFamily& family);
// Removes the family of a base id; non-zero when there was one.
GX_API int HostRemoveToolFamily(AppStruct* app, LONG baseId);

// ---- what tools see -----------------------------------------------------------------------------
// The graphics whose edit points the drawing shows, in order (DrawingEPGraphicFirst walks them); the
// edit-point mode itself is the drawing flag DRAWING_FLAG_EDIT_POINTS (HostDrawingSetFlagBits).
GX_API void HostSetEditPointGraphics(DrawingStruct* drawing, const std::vector<GraphicStruct*>& graphics);
// The answers of kvIsDCMEnable and kvIsAutoAddConstraint (both off until set).
GX_API void HostSetConstraintSwitches(bool dcmEnabled, bool autoAdd);
// The value the main window answers to message 4525 with wParam 21: the pick scene tools pass to the
// pick-scene functions. 1 until set.
GX_API void HostSetPickSceneValue(LONG_PTR value);
GX_API LONG_PTR HostPickSceneValue();
// The application variable whose non-zero value makes tools pick through the pick scene.
enum { APP_VAR_PICK_SCENE = 20959 };

// ---- frame messages of tools --------------------------------------------------------------------
// Message 4525 to the main window (AppGetWindow), by wParam:
//   0  lParam: a point record in viewport co-ordinates (drawing, x, y, fourth value)
//   1  lParam: a point record in world co-ordinates (drawing, x, y, z)
//   8  the running tool's edit fields changed: the runner reads them again
//   20 lParam: a ToolCommandRequest (request word, command id, 1) of CoTaskMemAlloc, freed here:
//      0x4000 ends the tool of that command id, 0x6000 the running tool; 16 is logged only
//   21 answers the pick-scene value (HostSetPickSceneValue)
// The main window owns each record and frees it; every message is logged (HostTakeMainWindowLog:
// the record's drawing handle and request word / command id as fields).
#define HOST_MSG_TOOL 4525
enum : WPARAM {
    HOST_TOOL_VIEWPORT_POINT = 0,
    HOST_TOOL_WORLD_POINT = 1,
    HOST_TOOL_FIELDS_CHANGED = 8,
    HOST_TOOL_COMMAND_REQUEST = 20,
    HOST_TOOL_PICK_SCENE = 21,
};
// Request words of a ToolCommandRequest.
enum : INT32 {
    HOST_TOOL_REQUEST_REFRESH = 16,
    HOST_TOOL_REQUEST_END_COMMAND = 0x4000,
    HOST_TOOL_REQUEST_END_RUNNING = 0x6000,
};

// ---- answers of the tool protocol ---------------------------------------------------------------
// The only answer bit the host reads: set in the answer of EDDreset, EDDnextpoint, EDDonenter or
// EDDcancel, it ends the tool.
inline constexpr int kToolAnswerEnd = 0x4000;

// ---- tool libraries -----------------------------------------------------------------------------
#include "tooldefs.h"

#include <memory>

// Every export of a tool library but ETRegisterTools, with the answer the host takes when the library
// lacks it (the dragger base's own default; null for a dragger or pointer, nothing for no answer).
#define HOST_TOOL_EXPORTS(X) \
    X(ETGetImageID, 0) \
    X(EDDGetDraggersCount, 0) \
    X(EDDCDragger, 0) \
    X(EDDIsSelector, 0) \
    X(EDDFindLocalTree, 0) \
    X(EDDDDragger, 0) \
    X(EDDcleanup, 0) \
    X(EDDMyCanYou, 0x400) \
    X(EDDGetShotKeyInfo, 0) \
    X(EDDCanEditSelect, 0) \
    X(EDDSetMainFrameWnd, 0) \
    X(EDDAccessToGlyphDC, 0) \
    X(EDDsleep, 0) \
    X(EDDwakeup, 0x10000) \
    X(EDDSaveServerItemPointer, 0) \
    X(EDDSetPrevDragger, 0) \
    X(EDDreset, 4) \
    X(EDDnextpoint, 0) \
    X(EDDdrag, 0) \
    X(EDDcancancel, 0) \
    X(EDDcancel, 0) \
    X(EDDbyebye, 0) \
    X(EDDGetLastPoint, 1) \
    X(EDDOnEditFieldLock, 0) \
    X(EDDOnEditFieldChange, 1) \
    X(EDDOnUCEditFieldChange, 1) \
    X(EDDvarnumber, 0) \
    X(EDDvarnamelength, 0) \
    X(EDDvarname, 0) \
    X(EDDvarinfo, 0) \
    X(EDDcandragdepressed, 0) \
    X(EDDcangetimmediate, 0) \
    X(EDDwantsnextpointfiltered, 1) \
    X(EDDCanOleSupport, 0) \
    X(EDDCanEditFacet, 0) \
    X(EDDCanEditProperty, 0) \
    X(EDDshiftdown, 0) \
    X(EDDshiftup, 0) \
    X(EDDsupportsTemporaryORTHO, 0) \
    X(EDDgetfirstchangedcontents, 0) \
    X(EDDgetnextchangedcontents, 0) \
    X(EDDgetfirstchangedUCcontents, 0) \
    X(EDDgetnextchangedUCcontents, 0) \
    X(EDDgetAddedGraphic, 0) \
    X(EDDlevel, 1) \
    X(EDDonenter, 0) \
    X(EDDonctrlenter, 0) \
    X(EDDcanhavelocalmenu, 1) \
    X(EDDonLocalMenu, 0) \
    X(EDDondblclk, 0) \
    X(EDDonDBAPIchange, 0) \
    X(EDDcurrentcursor, 32515) \
    X(EDDwantspredefined, 1) \
    X(EDDpredefined, 0) \
    X(EDDyourfirstIDis, 0) \
    X(EDDpreferstohideprevious, 1) \
    X(EDDmyfirstIDis, 0) \
    X(EDDgetfirstID, 0) \
    X(EDDgetnextID, 0) \
    X(EDDgetORTHOOrigin, 0) \
    X(EDDgetpromptID, 0) \
    X(EDDgetHelpID, 0) \
    X(EDDgetfirstLMIDS, 0) \
    X(EDDgetnextLMIDS, 0) \
    X(EDDCanYou, 0x8000) \
    X(EDDallowsUndo, 1) \
    X(EDDAllowsChangeWorkPlane, 1) \
    X(EDDAllowsBRender, 0) \
    X(EDDIsRenderChangedWhileDrag, 0) \
    X(EDDGetCommandID, 0) \
    X(EDDLoadLMString, 0) \
    X(EDDLoadLMImages, 0) \
    X(EDDLoadTitleString, 0) \
    X(EDDLoadPromptString, 0) \
    X(EDDLoadLMPromptString, 0) \
    X(EDDSetup, 0) \
    X(EDDpaintD, 0) \
    X(EDDGetRegenMethod, 0) \
    X(EDDdraw, 0) \
    X(EDDpaint, 0) \
    X(EDDerase, 0) \
    X(EDDSaveLastMousePos, 0) \
    X(EDDGetLastMousePos, 0) \
    X(EDDSaveUnfilteredMousePos, 0) \
    X(EDDGetActiveViewport, 0) \
    X(EDDGetSelRect, 0) \
    X(EDDGetRefPoint, 0) \
    X(EDDGetRotPoint, 0) \
    X(EDDTakeThisChar, 0) \
    X(EDDOnCommandCoordModes, 0) \
    X(EDDOnDrawingChar, 0) \
    X(EDDGetTargetDrawing, 0) \
    X(EDDGetViewport, 0) \
    X(EDDExtInquiry, 0) \
    X(EDDGetAccTableLength, 0) \
    X(EDDGetAccTable, 0) \
    X(EDDOnTimer, 1) \
    X(EDDGetLMHelpID, 0)

// The bound exports: each the library's, or the host's default when the library lacks it.
struct HostToolExports {
    ETRegisterToolsProc ETRegisterTools = nullptr;
#define HOST_TOOL_EXPORT_MEMBER(name, answer) name##Proc name = nullptr;
    HOST_TOOL_EXPORTS(HOST_TOOL_EXPORT_MEMBER)
#undef HOST_TOOL_EXPORT_MEMBER
};

// One tool of a library as the host keeps it: its command id and the texts and values of its record.
struct HostToolInfo {
    LONG commandId = 0;
    std::string name;        // the menu path, one level per line
    std::string commandName; // without "#"
    std::string menuText, prompt, toolTip;
    BYTE option = 0;
    LONG valueA = 0, flagB = 0, flagC = 0;
    BYTE flagD = 0;
    LONG helpId = 0;
    WORD extraFlags = 0; // TOOL_EXTRA_*: bit 0x2 the tool has a local property tree
    // The name with "|" for each line break ("Test|Points").
    std::string MenuPath() const;
};

class GX_API HostToolLibrary {
public:
    enum class LoadStatus {
        Loaded,
        LoadFailed,     // the library did not load
        NotToolLibrary, // it exports no ETRegisterTools
        BadRecords,     // a record without a command name, or two with one name
        NoCommandIds,   // the host's range of command ids has no room for its tools
    };
    struct LoadResult {
        LoadStatus status = LoadStatus::LoadFailed;
        std::unique_ptr<HostToolLibrary> library; // set when Loaded
        std::string message;                      // why not, otherwise
    };
    // Loads the library at path, binds its exports by name (each missing one but ETRegisterTools
    // takes the host's default and is named in a trace line), reads its tool records (then frees the
    // array with delete[]), takes command ids for its tools from the host's allocator and adds them to
    // the application as one tool family (texts, help id, type 1).
    static LoadResult Load(const std::string& path, AppStruct* app = nullptr);
    // Removes the family, gives the command ids back and unloads the library.
    ~HostToolLibrary();
    HostToolLibrary(const HostToolLibrary&) = delete;
    HostToolLibrary& operator=(const HostToolLibrary&) = delete;

    const std::string& Path() const { return path_; }
    HMODULE Module() const { return module_; }
    const HostToolExports& Exports() const { return exports_; }
    // The exports the library lacks, in binding order.
    const std::vector<std::string>& Defaulted() const { return defaulted_; }
    // The first command id (the tool family's base id) and the tools in record order.
    LONG BaseId() const { return baseId_; }
    const std::vector<HostToolInfo>& Tools() const { return tools_; }
    // The index of the tool of a command id, of a menu path ("Test|Points") or of a command name
    // (with or without "#", any case); -1 when none.
    int FindTool(LONG commandId) const;
    int FindTool(const std::string& menuPathOrName) const;
    // The text of a string id of the library's string table (the host's own for the built-in tools);
    // empty for none.
    std::string LoadText(int id) const;
    // The host's built-in tools "Draw|Line" and "Draw|Circle|CenterAndPoint" as a library whose tools
    // carry the command ids of the application's built-in commands (HostAddBuiltInCommands); null
    // when the application has none.
    static HostToolLibrary* BuiltIn(AppStruct* app);

private:
    HostToolLibrary() = default;

    std::string path_;
    HMODULE module_ = nullptr;
    AppStruct* app_ = nullptr;
    HostToolExports exports_;
    std::vector<std::string> defaulted_;
    LONG baseId_ = 0;
    std::vector<HostToolInfo> tools_;
    bool builtIn_ = false;
};

// The host's own tools are no dragger objects of a tool library: a library handed one as the tool
// its tool interrupts (EDDSetPrevDragger) drives it through the built-in library's exports with the
// host's pointer. True, with what the library needs of it, for a live tool of the built-in library.
struct HostOwnTool {
    const HostToolExports* exports = nullptr;
    LONG firstCommandId = 0; // the library's base id, as EDDCDragger was given it
    LONG commandId = 0;
    DrawingStruct* drawing = nullptr; // the drawing it was reset to, null before
};
GX_API bool HostFindOwnTool(const EDBaseDragger* dragger, HostOwnTool* tool);

struct ToolLibraryScan {
    std::vector<std::unique_ptr<HostToolLibrary>> libraries; // in file-name order
    struct Failure {
        std::string path;
        std::string message;
    };
    std::vector<Failure> failures; // libraries that export ETRegisterTools but could not be taken
};
// Loads every "*.so" of the folder that exports ETRegisterTools ("lib*.so" beside the modules are not
// modules and are left alone). A folder that does not exist gives an empty scan.
GX_API ToolLibraryScan ScanToolLibraries(const std::string& folder, AppStruct* app = nullptr);

// ---- the runner ---------------------------------------------------------------------------------
// The host runs one tool at a time; a tool started while another runs interrupts it (the running one
// sleeps and becomes the new one's interrupted dragger) and the interrupted one wakes when the new one
// ends. Every protocol call and its answer is logged. The running tool ends when EDDreset,
// EDDnextpoint, EDDonenter or EDDcancel answers kToolAnswerEnd, when Escape finds nothing to cancel,
// when the frame is asked to end it (message 4525, wParam 20) or when its drawing closes.
class GX_API HostToolRunner {
public:
    // The host's one runner.
    static HostToolRunner& Instance();

    // Every call "EDDname(arguments) -> answer" and every event of the runner, as it happens.
    using LogSink = std::function<void(const std::string&)>;
    void SetLogSink(LogSink sink);

    // Starts tool `index` of the library on the drawing with `setupCount` set-up values (EDDSetup);
    // false when the library refused it (EDDCDragger answered null) or the index is none of the library's.
    bool Start(HostToolLibrary& library, int index, DrawingStruct* drawing, short setupCount = 0,
               VARIANT* setup = nullptr);
    bool Running() const { return !chain_.empty(); }
    // The command id of the running tool (0 when none) and the depth of the chain (1: no interrupted one).
    LONG RunningCommand() const;
    size_t Depth() const { return chain_.size(); }

    // Input to the running tool; each answers false when no tool runs.
    // A point (vertex kind 243): saved as the unfiltered and the last mouse position, dragged to and,
    // for a click, given as the next point. `keys` are the mouse keys held (MK_*), given to the drag; the
    // next point of a click has MK_LBUTTON as well.
    bool Point(double x, double y, double z, bool click, WORD keys = 0);
    bool Enter();
    // EDDcancel when EDDcancancel answers non-zero, else the tool ends.
    bool Escape();
    // Local-menu item `hostId` (1 for the tool's first item).
    bool Option(int hostId);
    // Edit field n (1 for the first): a changed text, or a lock.
    bool Field(int n, const std::string& text);
    bool Lock(int n, bool lock);
    // Ends the running tool (the interrupted one wakes); ends tools from the top of the chain down to
    // the one of `commandId` for EndCommand. False when there was none.
    bool End();
    bool EndCommand(LONG commandId);
    // Ends every tool attached to the drawing: EDDDDragger with the delete flag 1.
    void DrawingClosing(DrawingStruct* drawing);
    // Ends every tool (the host's end; tests start clean).
    void EndAll();
    // A library unloads: its tools end first, with the tools that interrupted them.
    void LibraryGone(const HostToolLibrary* library);

    // What the host shows of the running tool, read after its start, its wake-up and message 4525
    // with wParam 8.
    struct FieldState {
        int id = 0;
        std::string text;
        bool locked = false;
        std::string name; // EDDvarname's string id, loaded; "Field n" when the tool names none
        int type = 2;     // EDDvarinfo: 1 a number, 2 a text (also for 0), 6 a number that locks
    };
    struct MenuItem {
        int hostId = 0;
        DWORD flags = 0; // TOOL_LM_*
        std::string text;
    };
    const std::string& Prompt() const { return prompt_; }
    const std::vector<FieldState>& Fields() const { return fields_; }
    const std::vector<MenuItem>& Menu() const { return menu_; }

    // The main window's part of message 4525; `fields` receives what its log keeps.
    LRESULT FrameMessage(WPARAM wParam, LPARAM lParam, std::vector<INT32>& fields);
    // The running tool draws what it shows on its viewport (EDDpaint); false when none runs.
    bool Paint();
    // Starts the tool of a command id on the drawing: a tool of a loaded library, or a built-in one of
    // the drawing's application. False for no such tool or a refused one.
    bool StartCommand(LONG commandId, DrawingStruct* drawing);
    // Starts the tool of a command name (with or without "#", any case) with set-up values, on the
    // running tool's drawing (the application's active one when none runs), interrupting the running
    // tool. Asked during a protocol call, the start waits for the call's end (true then). False for no
    // such tool, a refused one or no drawing.
    bool StartNamed(const std::string& commandName, short setupCount, VARIANT* setup, DrawingStruct* drawing = nullptr);
    // A line of the log written for the runner's callers (the tool runner object's calls).
    void Note(const std::string& line) const { Log(line); }
    // Tells the running tool's application one of the HOST_NOTIFY_TOOL_* codes (98 to 102, and 104 with
    // the chosen item's host id as `value`); nothing when no tool runs.
    void Notify(int code, int value = 0);

private:
    HostToolRunner() = default;
    struct Active;
    void Log(const std::string& line) const;
    // After each input: ends a tool whose answer asked for it, then runs what the frame was asked
    // meanwhile (posted messages, requests received during a call).
    void Settle();
    void SettleRequests();
    void ReadPrompt();
    void EndTop(int deleteFlag);
    void ReadState();
    // Tells the application of the running tool's prompt, menu and fields (102, 100, 98).
    void Announce();
    Active* Top() { return chain_.empty() ? nullptr : chain_.back().get(); }
    bool CheckEnd(INT_PTR answer);

    LogSink sink_;
    std::vector<std::unique_ptr<Active>> chain_;
    std::string prompt_;
    std::vector<FieldState> fields_;
    std::vector<MenuItem> menu_;
    int busy_ = 0;              // protocol calls in progress
    bool endPending_ = false;   // the running tool's answer ends it
    bool refreshPending_ = false;
    bool promptRead_ = false;   // the prompt was read since the last input
    std::vector<std::pair<INT32, LONG>> requests_; // command requests received during a call
    // A StartNamed asked during a call: the command name, copies of its values and its drawing.
    struct DeferredStart {
        std::string name;
        std::vector<VARIANT> values;
        DrawingStruct* drawing;
    };
    void DropDeferredStarts(DrawingStruct* drawing);
    std::vector<DeferredStart> deferredStarts_;
    int serial_ = 0;
};

// ---- view windows -------------------------------------------------------------------------------
// The class of the windows that show a drawing.
inline constexpr char kHostViewWindowClass[] = "KV25Drawing";
// Shows the drawing in a new "KV25Drawing" child of the application's main window (AppGetWindow, shown
// when hidden), width x height pixels at the top left of its client area. The drawing's active
// viewport (made when it has none) takes the window and a device context of it (ViewportSetGDIStuff)
// and the client rectangle; a viewport without valid extents first takes the box of the model space's
// graphics grown by a tenth on each side (24 x 18 units about the origin for a drawing without
// graphics), then extents of the window's aspect (ViewportNormalizeEx). WM_PAINT fills the update area
// with the viewport's background, draws the drawing (DrawingRedraw) and then the running tool
// (HostToolRunner::Paint). The mouse drives the runner at the window point taken to the drawing's work
// plane (HostViewWindowToWorkPlane): the left button down is a click, a move a drag; the button up
// ends the capture the button down took. Null when the drawing has no application window or no size
// is given. The window ends with DestroyWindow, when its drawing closes, or with HostCloseViewWindows.
GX_API HWND HostOpenViewWindow(DrawingStruct* drawing, int width = 800, int height = 600);
// The view window of a drawing (the latest opened), null when none.
GX_API HWND HostViewWindowOf(DrawingStruct* drawing);
// A client point of a view window on the drawing's work plane: through the viewport to view
// co-ordinates, through its matrix back to the world and the work plane, z 0. False for a window that
// is no view window or a viewport that maps nothing.
GX_API bool HostViewWindowToWorkPlane(HWND window, POINT point, VertexStruct* out);
// Destroys every view window (the viewports forget them).
GX_API void HostCloseViewWindows();

// ---- notifications of the running tool ----------------------------------------------------------
// What the runner tells the running tool's application (HostNotifyApplication, hostframe.h), argument
// 0 the tool's drawing, then numbers as VT_UI4 and texts as VT_BSTR; each is written to the runner's
// log ("notify 102 ...").
enum : int {
    HOST_NOTIFY_TOOL_FIELDS = 98,       // (tool id, 1): the tool has edit fields; at its start or wake-up
    HOST_NOTIFY_TOOL_FIELDS_GONE = 99,  // (tool id, 0): at its end
    HOST_NOTIFY_TOOL_MENU = 100,        // (menu, 1): at its start or wake-up; the menu a VT_ARRAY|VT_VARIANT
                                        // of the tool id, then per item its command id, name and state
    HOST_NOTIFY_TOOL_MENU_GONE = 101,   // (tool id, 0): at its end
    HOST_NOTIFY_TOOL_PROMPT = 102,      // (tool id, prompt): at its start and after each point
    HOST_NOTIFY_TOOL_EXTRA_PROMPT = 103, // (text, number): not sent by the runner
    HOST_NOTIFY_TOOL_MENU_CHOSEN = 104, // (tool id, item id + 99): HostChooseLocalMenuItem
    HOST_NOTIFY_ACCELERATORS = 108,     // (accelerator table handle): HostSendAccelerators
};
// The command ids of the running tool's local-menu items: 37000 + the item's host id. The state word
// sent with an item is its TOOL_LM_* flags shifted down by 16 (2 grayed, 8 checked).
inline constexpr LONG kHostLocalMenuFirst = 37000;
inline constexpr LONG kHostLocalMenuLast = 37499;
// The main window's WM_COMMAND of an id in 37000..37499: the running tool's local-menu item of that id
// (EDDonLocalMenu). False for other ids or when no tool runs.
GX_API bool HostRunLocalMenuCommand(LONG commandId);
// A user chooses the item of command id 37000..37499 in the host's local menu: 104 is sent, then the
// item runs as above. False when it did not run.
GX_API bool HostChooseLocalMenuItem(LONG commandId);
// The host hands the application its accelerator table (108 with the table's handle; the drawing is
// the active one). Answers the listeners called.
GX_API int HostSendAccelerators(AppStruct* app, HACCEL table);
// A value typed into the running tool's field `name` (any case) in the host's inspector bar: the host
// sets it in the tool (HostToolRunner::Field), then hands the input callback registered with the
// frame (WM_INPUT_PRETRANSLATE) the name, the character 1 and the value, with phase 0 and then phase 2.
// False, with nothing done, when no tool runs or it has no such field.
GX_API bool HostTypeToolField(AppStruct* app, const std::string& name, const std::string& value);
