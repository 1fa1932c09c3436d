// The stand-in host's own controls: what the command-line host and the tests use to set up an
// application and its drawings. Modules never call these; they reach the host through coredb.h.
#pragma once

#include "coredb.h"

struct RenderSceneStruct;

#include <functional>
#include <string>
#include <string_view>
#include <vector>

// ---- application and its home -------------------------------------------------------------------
// The host's home folder holds its INI file ("gxhost.ini"). It is the folder HostSetHomeDir gave,
// else $GX_HOME when set, else "$HOME/.gxhost"; tests point it at a temporary folder. The folder is
// made when the first file is written into it, never on a read.
GX_API void HostSetHomeDir(const std::string& dir);
GX_API std::string HostGetHomeDir();
// The INI file AppGetINIFileName answers instead of the home's "gxhost.ini" (a run's own copy of the
// settings); empty restores the home's.
GX_API void HostSetIniFile(const std::string& path);
// How many writes of a setting have failed since the process began (the file could not be saved):
// a caller compares the count before and after the work that writes settings.
GX_API unsigned HostIniWriteFailures();
// The folder GetPlugInDir answers (a trailing separator is added); empty restores the default, the
// build's module folder (the "modules" folder beside the host library's folder).
GX_API void HostSetPlugInDir(const std::string& dir);
// Drops every application record (the current one too) and every drawing they hold (tests start from
// a clean host). A wrapper of a record is told (SetObject(null)) before its record goes.
GX_API void HostResetApplication();
// Makes a live application record the current one again (another made since took its place); false,
// and nothing changes, for a record that is not live.
GX_API bool HostSetCurrentApp(AppStruct* app);
// Where the host's executable stands, as GetModuleFileNameA(null) answers it ("<dir>/gxhost"): files
// read beside the program (LANGPACK.INI) are read there. Empty restores the program's own folder.
GX_API void HostSetExecutableFolder(const std::string& dir);

// ---- the application's COM object (IHostApplication) --------------------------------------------
// Makes a slot of IHostApplication (3 to 65, counted with IUnknown's three) answer `hr` from now on;
// a success restores the slot, a negative slot restores them all (as HostResetApplication does).
// Slots 4, 7, 8, 9, 25, 26, 28 to 31, 42, 43, 46, 49, 51 and 52 heed it.
GX_API void HostFailAppSlot(int slot, HRESULT hr);
// The application object's slots 4 (the handle of the drawing it made active), 9 (1 when the quit
// went ahead, 0 when a sink cancelled it), 46 (the selection refresh's argument), 49 (the flag) and
// 52 (the help context id) are recorded with the other slot calls (HostSlotCalls).
// Fires an event of the application's COM object by name: every connected sink whose mask has `bit`
// is called (arguments in source order; a by-reference value a sink sets is read back by the caller).
// Answers how many sinks had the member; 0 for an application without a COM object.
GX_API int HostFireAppEvent(AppStruct* app, std::u16string_view name, DWORD bit, const std::vector<VARIANT>& args);

// The host's filter pairs ("description|pattern|...") of a file-dialog kind (1 open, 4 save) that
// AppGetFileFilter lists; empty removes them (none are set at start).
GX_API void HostSetFileFilters(int kind, const std::string& filters);

// ---- linear units -------------------------------------------------------------------------------
struct HostLinearUnit {
    std::string name;
    double millimetres;   // size of one unit in millimetres
    unsigned short flags; // bit 0: imperial
};
// Replaces the application's linear-unit table. With present == false, AppGetLUnits answers null.
GX_API void HostSetLinearUnits(AppStruct* app, const std::vector<HostLinearUnit>& units, bool present = true);

// ---- drawings -----------------------------------------------------------------------------------
// A new empty drawing of the application: model and paper roots, the graphic list, the standard
// tables (layer "0"; line styles "Solid" (id 1), "$INVISIBLE", "$CONSTRUCTION", "Dashed"; brush
// styles "No Fill" (0) and "Solid Fill" (1); text style "Standard" (HOST_TEXTSTYLE_STANDARD) with the
// drawing's text font (20668) or else the default font; the view named by host string 28777) and these
// variables: the unit name (20531) and text font (20668) from the host INI's [Drawing_Defaults]
// "$LUNAME" (default "in") and "$TEXTFONT" (default: the default font), the page box 20574/20575
// (US Letter in that unit), scale 20595 (1, 1, 1) and 20640 "1 = 1.000000", 20569 = 1,
// grid 20598 = 20599 = 0. Paper US Letter (2159 x 2794), model space active, white background.
GX_API DrawingStruct* HostDrawingNew(AppStruct* app);
// Closes a drawing as DrawingDispose does (its wrapper told first) and nulls *drawing.
GX_API void HostDrawingClose(DrawingStruct** drawing);
// Gives the drawing an active viewport with the settings (space mode, matrix, camera, extents) of
// `settings`, or removes it with null (DrawingGetActiveViewport).
GX_API void HostDrawingSetActiveViewport(DrawingStruct* drawing, const ViewportStruct* settings);
// Text dump of a drawing (tree, kinds, flags, layers, vertices, properties) for golden tests and
// `gxhost info`.
GX_API std::string HostDumpDrawing(DrawingStruct* drawing);

// Adds a print space with a root of its own (paper space mode) and answers its id (2, 3 ...). The
// print order sorts print spaces by `printOrder`, then by id; print space 1 has order 0.
GX_API LONG HostDrawingNewPrintSpace(DrawingStruct* drawing, const std::string& name, int printOrder);
// Moves a print space (1 too) to another place of the print order; non-zero when it exists.
GX_API int HostDrawingSetPrintOrder(DrawingStruct* drawing, LONG printSpace, int printOrder);

// Adds a text style with an id of the caller's choice (high word: the style family) and a font to
// the drawing's text-style table; answers the id, 0 when the id or name is taken or empty.
GX_API LONG HostTextStyleNew(DrawingStruct* drawing, LONG id, const std::string& name, TableEntry font);

// ---- fonts --------------------------------------------------------------------------------------
// Adds a face to the application's font table (an existing name, case-insensitive, gets the new
// metrics) and answers its font id.
GX_API TableEntry HostRegisterFont(AppStruct* app, const std::string& name, const HostFontMetrics& metrics);

// ---- progress meter -----------------------------------------------------------------------------
// The meter draws on standard error unless silenced. A scripted cancel makes the Nth AppIncMeter
// call after the script is set answer 0 (n >= 1); 0 clears the script.
GX_API void HostMeterSetQuiet(bool quiet);
GX_API void HostMeterCancelAt(int n);
// The record of meter calls, kept for tests: only while recording is on (off at start, so that a
// long run's meter costs no memory). Switching it on or off empties the record.
struct HostMeterEvent {
    enum Kind { Start, Inc, Kill } kind;
    unsigned value; // range for Start, shown value for Inc
    std::string title;
};
GX_API void HostMeterRecordEvents(bool on);
GX_API const std::vector<HostMeterEvent>& HostMeterEvents();
GX_API void HostMeterClearEvents();
// The running meter's range and the value it shows last; false when no meter runs. A part of the
// host that works for a module's import (the DWG translator) moves the meter on from there.
GX_API bool HostMeterState(unsigned* range, unsigned* value);

// ---- notices ------------------------------------------------------------------------------------
// What the readers and writers have to tell the user while a drawing comes in or goes out (HostNotice
// of coredb/drawings.h): taken in order, at most HostNoticeCapacity of them kept.
GX_API std::vector<std::string> HostTakeNotices();
constexpr size_t HostNoticeCapacity = 10000;

// ---- failures on request ------------------------------------------------------------------------
// Makes a host call fail as it would when memory runs out: the call after the next `skip` calls of
// `function` ("DBAPINewEx", "GraphicCopyEx", "ViewportNewEx", "ViewportGetExtents", "dbLoadPrivateProfile",
// "VertexNewEx") answers null
// (FALSE), once. An empty name clears every
// request.
GX_API void HostFailCall(const std::string& function, int skip = 0);

// ---- notify records and edit content (calls recorded for tests) -------------------------------
// Every call of the notify and undo engines (coredb/notify.h), of the notify records and of the
// edit-content functions (appapi.h), in order: the function's name, the drawing, the graphic and
// the mode (AddGroup: the start function's result; NotifyEngineNotify: the notified object as
// drawing, argument 1's record as graphic and the code; Open/Close/Lock/Freeze and the sink lock:
// their argument; UndoEngineClear: the mode). Cleared by HostClearDbCalls and HostResetApplication;
// past HostDbCallCapacity calls the older half goes.
struct HostDbCall {
    std::string function;
    DrawingStruct* drawing;
    GraphicStruct* graphic;
    int mode;
};
GX_API std::vector<HostDbCall> HostDbCalls();
GX_API void HostClearDbCalls();
constexpr size_t HostDbCallCapacity = 1u << 20;
// Turns the log off (benchmarks) or on again (the default).
GX_API void HostSetDbCallLog(bool on);
// The nesting depth of open notify records of a drawing (0 when none is open).
GX_API int HostNotifyRecordDepth(DrawingStruct* drawing);
// Marks the drawing as worked on through a paper-space viewport (DrawingStateIsFloatingModelSpace).
GX_API void HostDrawingSetFloatingModelSpace(DrawingStruct* drawing, bool on);

// ---- render scenes ------------------------------------------------------------------------------
// Holds a render scene busy (RenderGetBusy answers non-zero) as a render of another view would, or
// lets it go.
GX_API void HostRenderSceneSetBusy(RenderSceneStruct* scene, bool busy);

// ---- property information -----------------------------------------------------------------------
// What TableGetPropertyInfo answers for a property of a variable table.
struct HostPropertyInfoDef {
    std::string text; // the description text; empty: none
    int count = 0;
    VARTYPE type = VT_EMPTY;
    std::string name;
    bool writable = true;
};
// Describes property `id` of a variable table (a later call replaces it); non-zero on success.
GX_API int HostSetPropertyInfo(TableStruct* vars, int id, const HostPropertyInfoDef& info);
// Names variable `id` of a variable table (made empty text when it has no value yet): a named variable
// is an entry that the table's walk visits and TableEntryGetIDFirst finds. Non-zero on success; 0 for
// an empty name, a name in use or a variable named already.
GX_API int HostNameVariable(TableStruct* vars, int id, const std::string& name);

// ---- tables -------------------------------------------------------------------------------------
// Makes renames (TableEntrySetName) in a table give the entry a new id, as some host tables do, or
// keep it (the default).
GX_API void HostTableSetRenameGivesNewId(TableStruct* table, bool on);
// Marks files of an extension (without the dot, any case) as storage files for AppIsStorageFile, or
// unmarks them. No extension is marked at start.
GX_API void HostSetStorageFileExtension(const std::string& extension, bool storage);
// The number of DBAPINewEx blocks alive now.
GX_API size_t HostBlockCount();

// ---- regen-method registry ----------------------------------------------------------------------
// A property of a regen class's schema. Its id is the class's base property id + offset; an offset
// of 0 means "the previous property's offset + 1" (the first property then sits at base + 1).
// Names are matched case-insensitively; VT_EMPTY or VT_VARIANT keeps values as they are set.
// A property with `block` set takes the 32-bit handle (HostHandleToI4) of a DBAPINewEx block: the host
// keeps a copy of the block's bytes (DBAPIGetSize) with the graphic, copied and freed with it, and the
// property then answers the copy's handle. `fallback` is what a number or flag reads while a graphic
// holds no value of it (the value its class draws it with), and a property of free type too (as a
// double); a text reads as empty then, an array as an empty array.
struct HostPropertyDef {
    std::string name;
    VARTYPE type;
    int offset = 0;
    bool block = false;
    double fallback = 0.0;
};
struct HostRegenClass {
    std::string name;
    std::vector<HostPropertyDef> properties;
    // Optional: builds the generated children of a graphic (HostGraphicAddGenerated), called by
    // RegenMethodRegen after the previous generated children were disposed of.
    std::function<void(GraphicStruct*)> regen;
    // Optional: answers a request code for a graphic (RegenMethodRequest); -1 means not handled.
    std::function<int(GraphicStruct*, int code, void* data)> request;
    // What RegenMethodDescription and RegenMethodGetType answer (0 vtable, 1 automation, 2 script).
    std::string description;
    WORD type = 0;
};
// Registers a class and answers its regen-method id (an existing name answers its id and leaves the
// class unchanged). The built-in classes of the host are registered when the application starts.
GX_API int HostRegisterRegenClass(const HostRegenClass& cls);
// Replaces the regen and request callbacks of a registered class (a built-in one too; empty functions
// remove them) and answers its id; 0 for a name that is not registered.
GX_API int HostSetRegenCallbacks(const std::string& name, std::function<void(GraphicStruct*)> regen,
                                 std::function<int(GraphicStruct*, int code, void* data)> request);
// Removes a registered class, so that a test can stand for a host without it: RegenMethodFromName
// then answers 0 for its name. Non-zero when the class was registered.
GX_API int HostRemoveRegenClass(const std::string& name);
// Appends a generated child (child class GRAPHIC_CHILD_GENERATED) to a custom graphic; the parent
// owns it. Non-zero on success.
GX_API int HostGraphicAddGenerated(GraphicStruct* parent, GraphicStruct* child);

// ---- tools --------------------------------------------------------------------------------------
// The host's tools come in families (one per tool library); a tool is (family index, tool index),
// both from 0, and its command id is the family's base id plus its index.
struct HostToolProperty {
    std::string name; // unique within the tool, any case
    LONG id = 0;
    VARIANT value{};  // copied by HostSetToolFamilies; the caller keeps its own
    LONG flags = 0;   // bit 0x4: read-only (a put of the value is refused)
};
struct HostTool {
    std::string commandName, menuText, prompt, tooltip, category;
    LONG enabled = 1;
    LONG type = 1;   // 1: a built-in tool (its properties cannot be deleted)
    LONG status = 0;
    std::vector<HostToolProperty> properties;
    LONG helpId = 0;
    // The command's menu path ("Edit|Undo"), description and the host's own alias list ("u,undo").
    std::string menuPath, description, aliases;
    // 1: a plain command, which IHostApplication's FindCommandByPath finds by its menu path; 0: a tool
    // (or a command found only by name), which FindToolCommand finds by name or menu path.
    LONG plainCommand = 0;
};
struct HostToolFamily {
    LONG baseId = 0;
    std::vector<HostTool> tools;
};
// Replaces the application's tool families (none active afterwards). Until it is called an
// application has one family of its own, based at HostDefaultToolBase: the commands LINE, CIRCLE,
// RECTANGLE and TEXT.
GX_API void HostSetToolFamilies(AppStruct* app, const std::vector<HostToolFamily>& families);
constexpr LONG HostDefaultToolBase = 32000;

// ---- command bars -------------------------------------------------------------------------------
// A record of the command-bar tree as a test describes it.
struct HostBarDef {
    INT32 type = BAR_CONTROL_BUTTON;
    INT32 id = 0;
    std::string caption, commandName, tag, description, tooltip, parameter;
    INT32 skip = 0, builtin = 1, enabled = 1, visible = 1;
    INT32 left = 0, top = 0, width = 0, height = 0;
    std::vector<HostBarDef> children;
};
// Replaces the bars below the root (the old records' wrappers are told first). Until it is called an
// application has a menu bar "Menu" with the pop-ups "File" (Open, a separator with its skip flag set,
// Save) and "Edit", and a toolbar "Standard".
GX_API void HostSetCommandBars(AppStruct* app, const std::vector<HostBarDef>& bars);
// The root record of the application's tree (made on first request).
GX_API CommandBarRecord* HostCommandBarRoot(AppStruct* app);
// Drops a record with its records below it, their wrappers told first; non-zero when it was found
// below the root (the root itself cannot be dropped).
GX_API int HostRemoveCommandBarRecord(AppStruct* app, CommandBarRecord* record);
// The tree below the root as text, the same form the bar files have.
GX_API std::string HostDumpCommandBars(AppStruct* app);

// ---- calls of the tool and command-bar slots ------------------------------------------------------
// Each call of IHostApplication's tool, tool-property and command-bar slots is recorded with its
// integer arguments and its text or name (slot 45: the description's id, type, insert position,
// built-in, enabled and visible flags, and its caption). Cleared by HostClearSlotCalls and
// HostResetApplication.
struct HostSlotCall {
    int slot;
    std::vector<LONG> args;
    std::string text;
};
GX_API std::vector<HostSlotCall> HostSlotCalls();
GX_API void HostClearSlotCalls();

// ---- tie-method servers --------------------------------------------------------------------------
// Enters a tie-method server in the servers table (tieapi's application table 32): its name, type,
// description and class; the entry ID, 0 for an empty or taken name.
GX_API TableEntry HostTieMethodAdd(const char* name, LONG type, const char* description, REFCLSID clsid);

// ---- the host's drawing COM objects --------------------------------------------------------------
// Turns the host's drawing COM objects on (the default) or off. Off, IHostApplication's OpenDrawing,
// NewDrawing, CloseAllDrawings and ActivateDrawing answer E_NOTIMPL, so that the automation objects
// take their road through coredb alone. HostResetApplication turns them on again.
GX_API void HostSetDrawingComObjects(bool on);
// The host's COM object of a drawing (borrowed; its inner IUnknown), null when the host made none.
GX_API IUnknown* HostDrawingComObject(DrawingStruct* drawing);
// The last page-setup record the drawing's COM object was handed (IHostDrawing's SetPageSetup);
// false when it has been handed none.
GX_API bool HostDrawingPageSetup(DrawingStruct* drawing, PageSetupStruct* record);
// Fires an event of the application's COM object about a drawing (DrawingNew 2, DrawingOpen 4,
// DrawingBeforeClose 32 ...): the first argument is the drawing's automation object
// (DrawingGetDispatch), followed by `more`. Answers how many sinks had the member.
GX_API int HostFireDrawingEvent(DrawingStruct* drawing, std::u16string_view name, DWORD bit,
                                const std::vector<VARIANT>& more = {});

// ---- blocks, styles and macros ---------------------------------------------------------------------
// The calls of slot 53 of the application's custom interface (AppGetCustomInterface) so far.
GX_API int HostCustomInterfaceCalls();
// Whether AppGetCustomInterface offers the interface (the default: on).
GX_API void HostSetCustomInterface(bool on);
// Adds a style to the drawing's property trees: the entry `name` holding a new tree graphic of the kind
// `kind`, whose first child (the graphic that carries the style's named properties) is answered.
// Null for no drawing, an empty name or kind, or a name in use.
GX_API GraphicStruct* HostDrawingAddStyle(DrawingStruct* drawing, const char* name, const char* kind);
// How often DrawingUpdateDefaultTree refreshed the drawing.
GX_API int HostDrawingDefaultTreeUpdates(DrawingStruct* drawing);

// ---- graphic properties ---------------------------------------------------------------------------
// How often GraphicEditProperties was asked, and (when `last` is given) for which graphic last.
GX_API int HostEditPropertiesCalls(GraphicStruct** last = nullptr);

// ---- graphic edits: drawing one graphic and a drawing's viewports --------------------------------
// Every GraphicDrawEx2 call in order: the graphic, the viewport and the mode. Cleared by
// HostClearGraphicDrawCalls.
struct HostGraphicDrawCall {
    GraphicStruct* graphic;
    ViewportStruct* viewport;
    int mode;
};
GX_API std::vector<HostGraphicDrawCall> HostGraphicDrawCalls();
GX_API void HostClearGraphicDrawCalls();
// Adds a viewport (the drawing's, with the settings of `settings` when given) after the active one
// and those added before it (DrawingViewportFirst/Next); answers it.
GX_API ViewportStruct* HostDrawingAddViewport(DrawingStruct* drawing, const ViewportStruct* settings);

// ---- viewports (calls recorded for tests) -------------------------------------------------------------
// While recording is on, ViewportSetRect (left, top, right, bottom), ViewportSetExtentsEx (x1, y1, z1,
// x2, y2, z2) and DrawingRedraw (the clip rectangle drawn, the viewport's rectangle for none) of every
// viewport, in order. Taking the calls empties the record; HostResetApplication ends recording.
struct HostViewportCall {
    std::string function;
    ViewportStruct* viewport;
    double values[6];
};
GX_API void HostRecordViewportCalls(bool on);
GX_API std::vector<HostViewportCall> HostTakeViewportCalls();

// ---- notify engine and undo engine (coredb/notify.h) ---------------------------------------------
// A test listener: advised on an object (null: every object) for codes, it keeps what it hears; a
// vetoing one sets every VT_BYREF|VT_BOOL argument to VARIANT_TRUE.
struct HostNotifyArg {
    VARTYPE vt = VT_EMPTY;
    ULONG value = 0;              // VT_UI4: the value; VT_BYREF|VT_BOOL: 1 when it was set on arrival
    void* record = nullptr;       // VT_UI4: the record of the handle
    std::vector<double> values;   // VT_ARRAY|VT_R8
};
struct HostNotification {
    int code = 0;
    int flag = 0;
    std::vector<HostNotifyArg> args;
    WORD notifyCount = 0; // the notify count of argument 1's record during the call
    std::string file;
    int line = 0;
};
// Answers the cookie (0 for no code); HostUnadviseTestListener removes one, ...Listeners all.
GX_API int HostAdviseTestListener(void* object, const std::vector<int>& codes, bool veto = false);
GX_API void HostUnadviseTestListener(int cookie);
GX_API void HostUnadviseTestListeners();
// What the test listeners heard, oldest first (at most HostNotificationCapacity).
GX_API std::vector<HostNotification> HostTestNotifications();
GX_API void HostClearTestNotifications();
constexpr size_t HostNotificationCapacity = 100000;
// Calls of RenderSceneUpdateChanges so far.
GX_API int HostRenderSceneUpdateCount();
// Unadvises the test listeners and clears what they heard and the render count (HostResetApplication
// does it).
GX_API void HostResetNotifyEngine();

// ---- undo lists (coredb/notify.h) ----------------------------------------------------------------
// A drawing's undo list (the step the next Undo replays first) and redo list, by title.
struct HostUndoLists {
    std::vector<std::string> undo;
    std::vector<std::string> redo;
};
GX_API HostUndoLists HostGetUndoLists(DrawingStruct* drawing);

// ---- edit content (appapi.h) ---------------------------------------------------------------------
// Marks a graphic as the root of a parametric part (ptGraphicIsPartRoot answers it), or not.
GX_API void HostMarkPartRoot(GraphicStruct* graphic, bool on);

// ---- views: the interactive pick -----------------------------------------------------------------
// What IHostApplication's interactive pick (slot 40) answers, as if the user had picked: the kind (2 a
// point, 3 a rectangle), the drawing and viewport picked in, and the point (x1, y1, z1) or the
// rectangle's corners. The pick stays set for every later call until it is cleared (HostClearScriptedPick,
// HostResetApplication); without one the slot answers E_ABORT, as for a pick the user cancelled. Each
// call is recorded with its type argument (HostSlotCalls, slot 40); HostFailAppSlot(40, hr) makes it fail.
struct HostScriptedPick {
    LONG kind = 2;
    DrawingStruct* drawing = nullptr;
    ViewportStruct* viewport = nullptr;
    double x1 = 0, y1 = 0, z1 = 0, x2 = 0, y2 = 0, z2 = 0;
};
GX_API void HostSetScriptedPick(const HostScriptedPick& pick);
GX_API void HostClearScriptedPick();

// ---- views: the host's viewport COM objects (IHostView) --------------------------------------------
// Turns the host's viewport COM objects on (the default) or off. On, every viewport the host gives a
// drawing (HostDrawingSetActiveViewport, HostDrawingAddViewport, the active viewport of IHostApplication's
// new and open roads) gets an object that hooks the application module's View (VptHook) when the
// module has the hook; its IHostView Refresh is recorded as "IHostView::Refresh" and SetLayerSet as
// "IHostView::SetLayerSet" (the id) with the viewport calls (HostRecordViewportCalls), the layer set
// stored in the viewport. Off, the viewports have none and the View takes its road through coredb
// alone. HostResetApplication turns them on again.
GX_API void HostSetViewportComObjects(bool on);
// The host's COM object of a viewport (borrowed), null when it has none.
GX_API IUnknown* HostViewportComObject(ViewportStruct* viewport);

// ---- the host's drawing COM objects: relative origin and render scenes ------------------------------
// Sets the relative origin that IHostDrawing's GetRelativeOrigin answers ((0, 0, 0) for a new
// object); false when the drawing has no COM object.
GX_API bool HostDrawingSetRelativeOrigin(DrawingStruct* drawing, double x, double y, double z);
// The calls of the drawing COM object's render-scene slots in order: slot 16 with the object and flag
// passed (the object only compared, never called), slot 17 with neither; and of its camera-view
// slots 10 and 11 with the graphic id as flag. Empty without a COM object.
struct HostDrawingSlotCall {
    int slot;
    const void* object;
    LONG flag;
};
GX_API std::vector<HostDrawingSlotCall> HostDrawingSlotCalls(DrawingStruct* drawing);

// ---- the absent application and regen modules -----------------------------------------------------
// While on, AppGetCurrentApp answers null, as a host does before its application starts (the records
// stay). HostResetApplication turns it off.
GX_API void HostSetNoApplication(bool none);
// Loads a regen module (a name LoadLibraryA resolves, or a path) and keeps it loaded; the first load
// calls its RegenInit once, later loads reuse the type names it gave. Each type is registered in the
// current application, and in every application made afterwards, with its operations bound by name
// (type name + "PropertyCount", "PropertyMap", "PropertyName", "PropertyType", "GetIDsOfNames",
// "GetProperty", "SetProperty", "SetDefaults", "UpdateDefaults", "Request", "Regen", "Draw",
// "CanNODEED"). Answers the number of types; 0 when the library does not load or has no RegenInit.
GX_API int HostLoadRegenModule(const std::string& module);
// Loads every library of a folder that exports RegenInit (once per folder in a process; a library
// whose bytes do not name the entry is not even loaded); answers the number of types registered.
GX_API int HostLoadRegenModules(const std::string& folder);
// The types' captions RegenInit gave, by type name; empty for a type no module gave.
GX_API std::string HostRegenTypeCaption(const std::string& type);
// Calls of appapi's RegenMakeDefaultTree and proppages' PropPageInit so far (HostResetApplication
// clears them).
struct HostDefaultTreeCall {
    void* tree;
    std::string section;
    std::string displayName;
    LONG value;
    int kind;
    int flag;
};
GX_API std::vector<HostDefaultTreeCall> HostRegenDefaultTreeCalls();
GX_API int HostPropPageInitCalls();
// The calls of CBrushStyleControlC::UpdateAllTables (combo true) or CBrushStyleControlL::UpdateAllTables
// (combo false) since the last reset.
GX_API int HostBrushPickerUpdates(bool combo);

// ---- shape constructors (appapi.h, calls recorded for tests) ---------------------------------------
// While recording is on, each call of a Dwg* shape constructor: its name, the context's drawing,
// parent and three words, its numbers in order (points, then the other numbers), its text (DwgText's
// string, a block, group or region name) and its graphic argument (DwgLinePerpendicular and
// DwgLineParallel's, DwgBlockCreate's parent). Switching recording on or off empties the record.
struct HostConstructorCall {
    std::string function;
    DrawingStruct* drawing = nullptr;
    GraphicStruct* parent = nullptr;
    DWORD words[3] = {0, 0, 0};
    std::vector<double> numbers;
    std::string text;
    GraphicStruct* graphic = nullptr;
};
GX_API void HostRecordConstructorCalls(bool on);
GX_API std::vector<HostConstructorCall> HostTakeConstructorCalls();

// ---- node editing (entityext.h), as the tests drive it ----------------------------------------------
struct IBaseEditEntity;
class CBaseEditEntity;
// The number of node-edit entities (CBaseEditEntity and what derives from it) alive now.
GX_API LONG HostEditEntityCount();
// The host's node editing of one graphic: asks the graphic's regen module for its edit entity
// (request 114 through RegenMethodRequest), builds its handles, selects and drags them as the user
// would, and lets go of the entity at the end.
class GX_API HostNodeEditDriver {
public:
    explicit HostNodeEditDriver(GraphicStruct* graphic);
    ~HostNodeEditDriver();
    HostNodeEditDriver(const HostNodeEditDriver&) = delete;
    HostNodeEditDriver& operator=(const HostNodeEditDriver&) = delete;
    // The answer of request 114, and the entity it gave (null when none).
    int StartAnswer() const { return m_start; }
    IBaseEditEntity* Entity() const { return m_entity; }
    // Builds the handles anew; the entity's answer (-1 without an entity).
    int Build();
    // The handles (the entity's internal edit entities) in their order; empty without an entity.
    std::vector<CBaseEditEntity*> Handles() const;
    // The first handle of a type (GetEEType), or null.
    CBaseEditEntity* HandleOfType(int type) const;
    // Selects a handle; without `add` every other handle is deselected first.
    void Select(CBaseEditEntity* handle, bool add = false);
    // Drags the selected handles by the offset from where the drag began: the first drag of a gesture
    // begins it at the first selected handle's point (in the drawing). The entity's answer.
    int Drag(double dx, double dy, double dz);
    // The entity's lock flag on a word that starts as `lock`: its answer, and the word afterwards.
    int LockFlag(WORD lock, WORD* after);
    BOOL CanOrthoOrigin();
    VertexStruct* OrthoOrigin();
    // Ends the gesture: the handles stop dragging, a graphic marked for regeneration is regenerated, and
    // the handles are built anew.
    void Release();

private:
    GraphicStruct* m_graphic = nullptr;
    IBaseEditEntity* m_entity = nullptr;
    int m_start = 0;
    bool m_dragging = false;
};

// ---- layers (coredb/layers.h, calls recorded for tests) --------------------------------------------
// While recording is on, each call of LayerNew, a layer setter and LayerDispose: its name, the layer
// (LayerNew: the id it answered) and its values in order (LayerNew: visible, frozen, read-only,
// colour, line style, order, width, blueprint style). Switching recording on or off empties the record.
struct HostLayerCall {
    std::string function;
    TableEntry layer = 0;
    std::vector<double> values;
};
GX_API void HostRecordLayerCalls(bool on);
GX_API std::vector<HostLayerCall> HostTakeLayerCalls();
// Sets (on) or clears bits of a drawing's flag word (DrawingRecFlags), such as those that block
// deletes (DRAWING_FLAGS_NO_DELETE).
GX_API void HostDrawingSetFlagBits(DrawingStruct* drawing, DWORD bits, bool on);

// ---- shape constructors: a failure on request (appapi.h) -------------------------------------------
// The next Dwg* shape constructor that gets past its argument checks answers `failure` without making
// a graphic, once; S_OK (or any success) clears the request. HostResetApplication leaves it alone.
GX_API void HostFailNextConstructor(HRESULT failure);

// ---- the main window's log ----------------------------------------------------------------------
// A message the application's main window received: for WM_COMMAND 50000 the request's fields as
// they were (three, four for code 11, five for code 8, six for code 23), for 4519 the request's value
// and flag.
struct HostWindowMessage {
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::vector<INT32> fields;
};
// The messages received since the last call, oldest first.
GX_API std::vector<HostWindowMessage> HostTakeMainWindowLog();

// ---- the language library's texts (langpack.h) ----------------------------------------------------
// Installs the text LoadLangBSTRString answers for (module file name, language, id); the name
// compares case-insensitively. An empty text answers an empty BSTR.
GX_API void HostSetLanguageText(const std::string& moduleName, LANGID language, int32_t id, const std::u16string& text);
// Removes every installed text and shows the library again.
GX_API void HostClearLanguageTexts();
// How a module finds the language library: there, absent (LoadLibraryA fails), or without the export
// LoadLangBSTRString.
enum class HostLanguageLibrary { Present, Absent, TextExportMissing };
GX_API void HostSetLanguageLibrary(HostLanguageLibrary state);
#include "hostaddin.h"

// ---- the main frame's dock column ---------------------------------------------------------------
// A pane of the dock column as its last 4529 record gave it, and whether it shows (4530 with wParam 0
// hides a pane by its command id, 4529 with the command id and the window shows it again; both are
// logged as the frame events "hide <id>" and "show <id>").
struct HostDockedPane {
    std::string title;
    DWORD style = 0;
    DWORD reserved[2] = {0, 0};
    LONG valueA = 0, valueB = 0;
    LONG width = 0, height = 0;
    HWND window = nullptr;
    LONG commandId = 0;
    LONG hint1 = 0, hint2 = 0;
    bool visible = false;
};
// The panes of a frame's column in docking order (null: the current application's main window).
GX_API std::vector<HostDockedPane> HostDockedPanes(HWND frame = nullptr);

// ---- part-script operations ---------------------------------------------------------------------
// Operations the host adds to the part-script language: the reader (exprlib.h) classes their calls as
// external operations. Names are compared without case; HostClearScriptOperations removes them all.
GX_API void HostRegisterScriptOperation(const std::string& name);
GX_API void HostClearScriptOperations();

// ---- the main window's pickers ("WM_PICKCOLOR", "WM_PICKBRUSH" of hostframe.h) -------------------
// What the next pickers of a kind choose: `kind` is HOST_MSG_PICKCOLOR or HOST_MSG_PICKBRUSH, `value`
// the colour or brush-style id chosen, or -1 to cancel (the answer until one is set, and again after
// HostResetPickers). Every request is recorded: the kind, the current value and the rectangle.
struct HostPickRequest {
    std::string kind;
    LONG current = 0;
    RECT place{0, 0, 0, 0};
};
GX_API void HostSetPickAnswer(const std::string& kind, LONG value);
GX_API std::vector<HostPickRequest> HostTakePickRequests();
GX_API void HostResetPickers();

// ---- figures whose children carry the host's cosmetic outlines ------------------------------------
// Fixtures of graphics as the host keeps wide lines and fills: an outline child whose "Info" names
// it ("Line_Width_Cosmetic", "Brush_Cosmetic"). A point of such a fixture: where it lies and whether
// the pen is down on the way to it.
struct HostOutlinePoint {
    double x = 0, y = 0;
    bool penDown = true;
};
// Appends to `parent` a polyline child (Type "GRAPHIC") through `points` whose "Info" reads `info`
// (null: none); answers the child, null on failure.
GX_API GraphicStruct* HostAddOutlineChild(GraphicStruct* parent, const std::vector<HostOutlinePoint>& points,
                                          const char* info);
// A graphic of the registered class `kind` (null or empty: a plain polyline) through `points` at the
// end of the drawing's model space, closed when asked; it is not regenerated, so its children are
// the caller's. Null when the class is not registered.
GX_API GraphicStruct* HostAddKindGraphic(DrawingStruct* drawing, const char* kind,
                                         const std::vector<HostOutlinePoint>& points, bool closed);
// A "KVW50IntProp" through `points` whose child 0 is the outline `outline` with the "Info" `info`.
GX_API GraphicStruct* HostAddIntPropFigure(DrawingStruct* drawing, const std::vector<HostOutlinePoint>& points,
                                           bool closed, const char* info,
                                           const std::vector<HostOutlinePoint>& outline);
// A curve or polyline object (`kind` "KVW30CURVE" or "KVW50Polyline") through `points`: child 0 a
// polyline through the same points, child 1 a holder whose child 0 is `outline` with the "Info"
// "Line_Width_Cosmetic".
GX_API GraphicStruct* HostAddOutlinedCurve(DrawingStruct* drawing, const char* kind,
                                           const std::vector<HostOutlinePoint>& points, bool closed,
                                           const std::vector<HostOutlinePoint>& outline);

// ---- styles by category (coredb/categorystyles.h) --------------------------------------------------
// A category as the host defines it: the kind of tree it views, its id and name (empty: the kind),
// the regen class of its styles (empty: none; a class that is not registered, or `dummy`, makes the
// category's regen method one that IsRegenMethodDummy reports), the space kind request 180 answers
// (1 paper, 2 model; -1: none, the sender's preset stays), the answers of request 212 for its styles
// (profileBlock: a block of the drawing's block table; 0: no editable profile) and of request 220
// (1: a style made from the category starts by editing its profile).
struct HostStyleCategoryDef {
    std::string kind;
    LONG id = 0;
    std::string name;
    std::string regenClass;
    LONG spaceKind = -1;
    bool dummy = false;
    TableEntry profileBlock = 0;
    int newStyleAnswer = 0;
};
// Defines (or redefines, by kind) a category; non-zero on success, 0 for an empty kind, an id outside
// 1-65535 or an id another defined kind has. Kinds the host does not define get ids of their own when
// a drawing first shows them (the lowest ids no other kind has, from 1); such a kind gives its id up
// to a definition that asks for it and takes the lowest free one.
GX_API int HostSetStyleCategory(const HostStyleCategoryDef& category);
// Forgets every category (their ids included); HostResetApplication does it too.
GX_API void HostClearStyleCategories();
// A style request as DrawingStyleRequest received it: the code, the regen method and the block's
// four fields after the host answered, and the result.
struct HostStyleRequest {
    int code = 0;
    LONG regenMethod = 0;
    std::vector<INT32> fields;
    int result = 0;
};
// The requests since the last call, oldest first; past HostStyleRequestCapacity the older half goes.
GX_API std::vector<HostStyleRequest> HostTakeStyleRequests();
constexpr size_t HostStyleRequestCapacity = 1u << 12;
// Sets or clears the drawing's DRAWING_STATE_RELOADED bit (DrawingRecStateWord).
GX_API void HostDrawingSetReloaded(DrawingStruct* drawing, bool on);

// ---- notify managers (notifymanager.h) --------------------------------------------------------------
class CNotifyManager;
// Sends a code on a notify manager as the host does for its own events (8 the active drawing, 9, 12,
// 28, 32, 38, 39, 41 ...): argument 0 is the object concerned (VT_UI4 holding its handle,
// HostHandleToI4; VT_EMPTY for null), followed by copies of `params` (arguments 1, 2 ...; cleared
// after the call). Answers how many listeners were called; 0 for a null manager.
GX_API int HostSendNotify(CNotifyManager* manager, DWORD code, const void* object,
                          const std::vector<VARIANT>& params = {});

// ---- edit content (appapi.h) ---------------------------------------------------------------------
// Whether kvDrawingECCanFinish lets an open edit content end (the default: yes).
GX_API void HostSetEditContentCanFinish(bool can);

// ---- the main window's answer to palettes waiting (coredb/mainwindow.h) -------------------------
// How many of the next WM_COMMAND 50000 requests with code HOST_REQUEST_PALETTE_WAIT answer "keep
// waiting" (the fourth field set to 1); after them, and by default, the fourth field stays 0.
GX_API void HostSetPaletteKeepWaiting(int times);

// ---- DBAPIResult(1) -----------------------------------------------------------------------------
// While on, DBAPIResult(1) answers 1 (the running tool is to give way, as a fence pick is refused);
// DBAPIResult with any other argument still tells of the last failure. HostResetApplication turns it off.
GX_API void HostSetDBAPIResultOne(bool on);

// ---- the filter table (tests) ---------------------------------------------------------------------
// Adds an entry to the application's filter table (read from the plug-in folder first when it was not
// yet): the identifier, FILTER_FLAG_ flags, extension and description of its HostFilterRecord. The
// filter string FilterGetFilterString answers for it is `filterText` as given when not null (a text
// without "*." or ")" included), else the usual "description (*.ext)|*.ext|". Answers the entry, 0
// when the table refuses it (an identifier it has already).
GX_API TableEntry HostAddFilter(AppStruct* app, const char* identifier, LONG flags, const char* extension,
                                const char* description, const char* filterText = nullptr);

// ---- gradient brushes (coredb/styles.h) -----------------------------------------------------------
// What gdpGetAvailGradientBrushTypes and gdpIsGradBrushModeAvailable answer for a gradient type (0-6):
// whether the type is offered, the fit modes (bit m for mode m, 0-2) and origin modes (bit m, 0-1)
// offered, and whether the fit or origin mode cannot be chosen at all for that type. At start every
// type is offered with every mode and nothing is fixed; HostResetApplication restores that.
struct HostGradientModes {
    bool available = true;
    unsigned fitModes = 0x7;
    unsigned originModes = 0x3;
    bool fitFixed = false;
    bool originFixed = false;
};
GX_API void HostSetGradientModes(int type, const HostGradientModes& modes);
GX_API HostGradientModes HostGetGradientModes(int type);
GX_API void HostResetGradientModes();
