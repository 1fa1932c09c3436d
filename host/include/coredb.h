// The host's drawing database library: application, meter, INI access, memory blocks, drawings,
// tables and their entries, drawing variables, the graphic tree and the regen-method registry. The
// headers of coredb/ included at the end add the other areas: line and brush styles, text, extended
// data, views and cameras, blocks and inserts, graphic properties, arcs, surfaces and images.
//
// Conventions:
// - Handles are opaque pointers to records of the host. "New" results belong to the caller;
//   everything else is borrowed. Dispose functions take the handle's address and null it.
// - A table entry is identified by its id (TableEntry): the entry value a walk returns IS the
//   object's id (layer id, line-style id, block id, font id, regen-method id ...). 0 means "no
//   entry". The only table that numbers an entry 0 is the brush-style table, whose entry 0 ("no
//   fill") is reserved: it has a name and data but table walks and TableCount skip it.
// - Walk cursors (HostPosition) belong to the caller: set one to 0 and pass its address to the
//   First function, then to Next. A null cursor address uses the table's own cursor.
// - Text buffers: a function that fills a caller's buffer of `size` bytes writes at most size - 1
//   characters and a NUL (nothing when size is 0) and answers the number of characters written.
// - Record fields that modules read directly live behind the "Rec" accessors at the end.
#pragma once

#include "coredb/geometry.h"

#include <oleauto.h>
#include <wintypes.h>

struct AppStruct;
struct IWrapperNotifySink;
struct DrawingStruct;
struct GraphicStruct;
struct ViewportStruct;
struct TableStruct;

// A table entry: the id of the object it stands for; 0 = none.
typedef LONG TableEntry;
// A caller-held walk cursor over table entries, graphic children or vertices; start it at 0.
typedef LONG_PTR HostPosition;

// ---- host constants ----------------------------------------------------------------------------
// Graphic kinds.
enum : BYTE {
    GRAPHIC_KIND_PLAIN = 1, // plain graphic (vertex list with children); the space roots
    GRAPHIC_KIND_ARC = 2,
    GRAPHIC_KIND_MESH = 3,
    GRAPHIC_KIND_VIEWPORT = 4, // paper-space viewport
    GRAPHIC_KIND_BLOCK = 5,    // block root
    GRAPHIC_KIND_TEXT = 6,
    GRAPHIC_KIND_GROUP = 7,
    GRAPHIC_KIND_CUSTOM = 11, // graphic of a registered regen method
    GRAPHIC_KIND_HIDDEN = 14, // never exported
    GRAPHIC_KIND_IMAGE = 15,
    GRAPHIC_KIND_EED = 16, // holder of extended entity data
    GRAPHIC_KIND_INSERT = 17,
    GRAPHIC_KIND_SURFACE = 18,
    GRAPHIC_KIND_INTERNAL = 128, // never exported
};

// Bits of a graphic's flag word.
enum : DWORD {
    GRAPHIC_FLAG_NORMAL = 0x1, // not deleted (GraphicSetNormal); kept apart from the stored word
    GRAPHIC_FLAG_VISIBLE = 0x2,
    GRAPHIC_FLAG_EXTENTS = 0x10, // a transform marks the extents of the ancestors up to the next such one
    GRAPHIC_FLAG_REGEN_TEXT = 0x20,          // text whose children are regenerated before flexible export
    GRAPHIC_FLAG_EXPLODED = 0x80,            // cleared on exploded insert copies; loft child not a profile
    GRAPHIC_FLAG_NO_PARENT = 0x100,          // parent link not valid / attributes not passed on
    GRAPHIC_FLAG_NOT_EXPORTED = 0x200,       // not exported (lights excepted)
    GRAPHIC_FLAG_PROPERTY = 0x400,           // mirrored from the pen/brush property holder
    GRAPHIC_FLAG_KEEP = 0x2000,              // never disposed by a holder
    GRAPHIC_FLAG_OUTLINE_HIDDEN = 0x4000000, // own outline not exported, only the children
    GRAPHIC_FLAG_FLAT = 0x10000000,          // flat polyline
    // The same bits under the names of the automation members.
    GRAPHIC_FLAG_COSMETIC = GRAPHIC_FLAG_EXPLODED,
    GRAPHIC_FLAG_UNBOUNDED = GRAPHIC_FLAG_NOT_EXPORTED,
    GRAPHIC_FLAG_NOT_EDITABLE = GRAPHIC_FLAG_PROPERTY,
};

// Child classes: each child of a graphic carries one class bit; the mask of GraphicCount,
// GraphicFirst and GraphicNext selects the children whose bit it holds. Besides its class bit a
// child answers a walk for the state bits it shows: 0x2 while visible, 0x4 while selected, 0x200
// while cosmetic (flag GRAPHIC_FLAG_COSMETIC). Walks in use: 1 the ordinary children; 4 the
// selected ones (the selection and the selection-only saves); 5 the ordinary and the selected
// ones; 0xFE7E27FF every class but the host's own; ClearGraphics takes 1, 2, 4, 0x80 and 0x200.
enum : DWORD {
    GRAPHIC_CHILD_NORMAL = 0x1,     // children added with GraphicAdd / GraphicInsert
    GRAPHIC_CHILD_VISIBLE = 0x2,    // in a walk's mask: the visible children
    GRAPHIC_CHILD_SELECTED = 0x4,   // in a walk's mask: the selected children
    GRAPHIC_CHILD_DELETED = 0x8,    // in a walk's mask: deleted children too (every other walk skips them)
    GRAPHIC_CHILD_GENERATED = 0x80, // children a regen method generated for a custom graphic
    GRAPHIC_CHILD_COSMETIC = 0x200, // in a walk's mask: the cosmetic children
    GRAPHIC_CHILD_LISTED = 0xFE7E27FF,
    GRAPHIC_CHILD_ALL = 0xFFFFFFFF,
};

// Bits of a graphic's closed word.
enum : WORD {
    GRAPHIC_CLOSED = 0x1,      // closed polyline / viewport / mesh closed across rows
    GRAPHIC_CLOSED_COLS = 0x2, // mesh closed across columns
    GRAPHIC_CAPPED = 0x8,      // mesh capped
};

// Colour codes (an RGB value has red in bits 0-7) and width codes.
#define HOST_COLOR_NONE (-2)
#define HOST_COLOR_BYLAYER (-3)
#define HOST_COLOR_BYBLOCK (-4)
#define HOST_COLOR_PEN (-5)
#define HOST_COLOR_NO_BACKGROUND (-7)

// Line-style ids with a meaning of their own (entries of the line-style table are positive).
#define HOST_LINESTYLE_NONE 0
#define HOST_LINESTYLE_BYLAYER (-2)
#define HOST_LINESTYLE_BYBLOCK (-3)
#define HOST_LINESTYLE_SOLID 1 // the drawing's solid style (no dash items)

// Table ids of DrawingGetTableEx.
enum {
    DRAWING_TABLE_LAYERS = 1,
    DRAWING_TABLE_BLOCKS = 2,
    DRAWING_TABLE_LINESTYLES = 3,
    DRAWING_TABLE_LAYERSETS = 4,
    DRAWING_TABLE_VARIABLES = 5,
    DRAWING_TABLE_VIEWS = 6,
    DRAWING_TABLE_BRUSHSTYLES = 10,
    DRAWING_TABLE_UCS = 22, // the named coordinate systems (UcsGetHandle)
};
// Table ids of AppGetTableEx.
enum {
    APP_TABLE_VARIABLES = 1, // the application's variables (typed values keyed by id)
    APP_TABLE_LUNITS = 2,
    APP_TABLE_FONTS = 5,
    APP_TABLE_REGENMETHODS = 8,
    APP_TABLE_FILTERS = 20,     // the file filters: entries hold a HostFilterRecord
    APP_TABLE_NAMEDCOLORS = 21, // the named colours: entries hold a 4-byte colour (red in bits 0-7)
};
// An entry of the filter table: a block of DBAPINewEx(sizeof(HostFilterRecord)). The table's own
// entries are the translators of the plug-in folder (read first when the table is first asked for),
// named by their identifiers, with the descriptor's fourth field as priority.
struct HostFilterRecord {
    LONG flags;            // FILTER_FLAG_...
    SHORT priority;
    char extension[144];   // without the dot
    char description[256];
};
enum : LONG {
    FILTER_FLAG_READ = 0x1,   // an import filter
    FILTER_FLAG_WRITE = 0x4,  // an export filter
    FILTER_FLAG_HIDDEN = 0x10,
};
// Application variables (the table APP_TABLE_VARIABLES).
enum {
    APP_VAR_MODE_WORD = 20910,      // int: the mode word (snap modes, coordinate style ...)
    APP_VAR_IGES_READ_FLAG = 20950, // int, default 0: passed to the modeller's IGES reader
    APP_VAR_PUBLISH_TO_HTML = 20951, // string "$PUBLISHTOHTML", empty at first: the web publisher's last
                                     // folder, kept in the host's settings ([Drawing_Defaults])
};

// Host strings of DBAPILoadString.
enum {
    HOST_STRING_BYBLOCK_LINESTYLE = 28760, // line-style name given to blocks' default properties
    HOST_STRING_BYLAYER_LINESTYLE = 28761, // line-style name of "by layer"
    HOST_STRING_EXTENTS_VIEW = 28777,      // name of the view whose viewport receives the extents
    HOST_STRING_OUTLINE_LINESTYLE = 28798, // visible line style used in place of "$INVISIBLE"
    HOST_STRING_NO_ENTRY = 28806,          // the name of no entry at all
    HOST_STRING_DASHED_LINESTYLE = 28814,  // the name of the dashed line style
    HOST_STRING_DOTTED_LINESTYLE = 28815,  // the name of the dotted line style
};

// Drawing variables (typed values of the drawing's variable table, keyed by id).
enum {
    DRAWING_VAR_EXT_MIN = 20485,        // vertex
    DRAWING_VAR_EXT_MAX = 20486,        // vertex
    DRAWING_VAR_MEASUREMENT_SYSTEM = 20530, // int: 1 imperial, bit value 2 metric
    DRAWING_VAR_UNIT_NAME = 20531,      // string: the drawing's linear unit
    DRAWING_VAR_TO_MODEL_SPACE = 20569, // int
    DRAWING_VAR_PAGE_MIN = 20574,       // vertex: page box corners
    DRAWING_VAR_PAGE_MAX = 20575,       // vertex
    DRAWING_VAR_RENDER_SETTING = 20579, // int
    DRAWING_VAR_EXT_X1 = 20582,         // numeric
    DRAWING_VAR_EXT_X2 = 20583,
    DRAWING_VAR_EXT_Y1 = 20584,
    DRAWING_VAR_EXT_Y2 = 20585,
    DRAWING_VAR_SCALE = 20595,      // vertex (s, s, s)
    DRAWING_VAR_GRID_ON = 20598,    // int
    DRAWING_VAR_GRID_KIND = 20599,  // int
    DRAWING_VAR_GRID_OTHER = 20600, // grid block bases: +0 int, +1 vertex, +11 vertex, +12 numeric
    DRAWING_VAR_GRID_KIND2 = 20613,
    DRAWING_VAR_GRID_KIND1 = 20626,
    DRAWING_VAR_SCALE_TEXT = 20640, // string "1 = %.6f"
    DRAWING_VAR_TEXT_FONT = 20668,  // string: default text font
    DRAWING_VAR_LIMIT_AX = 20738,   // numeric A.x, B.x, A.y, B.y
    DRAWING_VAR_LIMIT_BX = 20739,
    DRAWING_VAR_LIMIT_AY = 20740,
    DRAWING_VAR_LIMIT_BY = 20741,
    DRAWING_VAR_CAMERA_POSITION = 20742, // vertex
    DRAWING_VAR_CAMERA_UP = 20743,       // vertex
    DRAWING_VAR_CAMERA_TARGET = 20744,   // vertex
};

extern "C" {

// ---- application --------------------------------------------------------------------------------
// The running application (made on first use).
GX_API AppStruct* AppGetCurrentApp();
// Copies the path of the host INI file ("<home>/gxhost.ini", or the profile an application was made
// with by AppNewEx) into buf; answers its length. The home folder is created when missing.
GX_API int AppGetINIFileName(AppStruct* app, char* buf, int size);
// Copies the host's plug-in folder, with a trailing separator, into buf; answers its length. It is
// the build's module folder unless the host set another (HostSetPlugInDir).
GX_API int GetPlugInDir(int reserved, char* buf, int size);
// The linear-unit table, or null when the host has none.
GX_API TableStruct* AppGetLUnits(AppStruct* app);
// Size of the named linear unit in millimetres and its flags (bit 0: imperial); non-zero when the
// name is a unit of the host (exact, case-sensitive). size and flags may be null.
GX_API int AppGetLUnitValue(AppStruct* app, const char* name, int reserved, double* size, WORD* flags);
// An application table by id (APP_TABLE_...), or null for an id the host does not keep.
GX_API TableStruct* AppGetTableEx(AppStruct* app, int tableId);

// ---- application records and their COM objects ---------------------------------------------------
// A new application record that becomes the current one, named `name`, with the profile file
// `profile` and its COM object, which hooks the Application of `module` into itself (the module's
// AppHook export, given the record and the object as outer; a module without the export adds
// nothing). The object answers IHostApplication and passes every other request to the module's
// aggregate; it is aggregated into `outer` when one is given. *out receives the object's (inner)
// IUnknown with one reference; the record does not hold the object, whose last release ends the
// Application. Null when the hook fails (nothing is left then).
GX_API AppStruct* AppNewEx(HINSTANCE module, int reserved1, const char* profile, int reserved2, const char* name,
                           int reserved3, IUnknown* outer, IUnknown** out);
// Brings the application's windows up to date (nothing to do headless).
GX_API void AppUpdate(AppStruct* app);
// Disposes of an application record: its wrapper is told first (SetObject(null)), its drawings and
// window go; the current one gone, AppGetCurrentApp makes a fresh one. Nulls *app.
GX_API void AppDispose(AppStruct** app);
// The name AppNewEx gave (empty for the implicit application).
GX_API int AppGetAppName(AppStruct* app, char* buf, int size);
// The application's main window, a headless top-level window titled with its name (made on first use).
GX_API HWND AppGetWindow(AppStruct* app);
// The application's wrapper: one sink per record, kept without a reference.
GX_API void AppSetWrapper(AppStruct* app, IWrapperNotifySink* sink);
GX_API IWrapperNotifySink* AppGetWrapper(AppStruct* app);
// Points the classes root at the user's classes (HKEY_CURRENT_USER\Software\Classes) while on, so
// that registrations made meanwhile stay the user's; calls nest. *state receives the nesting depth.
GX_API BOOL DBAPIRemapHKCR(BOOL on, DWORD* state);
// CoCreateInstance for the modules.
GX_API HRESULT dbCoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID riid, void** out);

// The filter list of the open (kind 1) or save (kind 4) dialog: the host's "description|pattern|"
// pairs for the kind, followed by `last` (the caller's "All Files (*.*)|*.*|"), in a block of
// DBAPINewEx that the caller disposes of (DBAPIDisposeEx); null for no application.
GX_API char* AppGetFileFilter(AppStruct* app, int kind, const char* last);

// ---- progress meter -----------------------------------------------------------------------------
// Shows the meter with a range and a title; the two trailing values are accepted and recorded.
GX_API void AppStartMeter(AppStruct* app, unsigned range, const char* title, int showCancel = 1,
                          int showPercent = 1);
// Shows a value (clamped to the range); answers 0 when the user cancelled, else non-zero.
GX_API int AppIncMeter(AppStruct* app, unsigned value, const char* title = nullptr);
GX_API void AppKillMeter(AppStruct* app);

// ---- memory blocks, host strings, results -------------------------------------------------------
// A new zero-filled host memory block of `size` bytes (size 0 gives a valid empty block), or null.
GX_API void* DBAPINewEx(size_t size);
// Frees a block of DBAPINewEx (and drops its 32-bit handle, when it was given one); null is ignored.
GX_API void DBAPIDisposeEx(void* block);
// Size of a block of DBAPINewEx (0 for null).
GX_API size_t DBAPIGetSize(const void* block);
// Copies the host string `id` into buf; answers its length, 0 for an unknown id (buf gets "").
GX_API int DBAPILoadString(int id, char* buf, int size);
// Non-zero when the last host call that reports through it failed: the tree operations (GraphicAdd,
// GraphicInsert, GraphicDelete, GraphicDispose), the creators of entries (LayerNew, LineStyleNew,
// BlocksAddBlock ...), the variable setters, the property functions and DBAPINewEx.
GX_API int DBAPIResult(int reserved = 0);

// ---- numbers as text ----------------------------------------------------------------------------
// A number in the C convention with `separator` as its decimal sign: blanks, an optional sign, digits
// with a fraction and an exponent (as strtod reads them, never by the process locale). Answers it, 0.0
// when the text does not start with one (or it is beyond a double); *status (when given) becomes 1
// when the whole text, trailing blanks aside, was that number, else 0.
GX_API double StringToDouble(char separator, const char* text, int* status = nullptr);
// `value` as "%.*g" prints it with `digits` significant digits (clamped to 1..17) and `separator` as
// the decimal sign, into `out` (room for 32 bytes); answers the length written. Callers pass 0, 0, 1
// as the last three arguments.
GX_API int DoubleToString(char separator, double value, int digits, char* out, int reserved1 = 0,
                          int reserved2 = 0, int reserved3 = 1);

// ---- INI files (Windows private-profile semantics, one engine with the platform) ---------------
GX_API DWORD dbGetPrivateProfileString(const char* section, const char* key, const char* defaultValue,
                                       char* buf, DWORD size, const char* iniFile);
GX_API UINT dbGetPrivateProfileInt(const char* section, const char* key, INT defaultValue,
                                   const char* iniFile);
GX_API BOOL dbWritePrivateProfileString(const char* section, const char* key, const char* value,
                                        const char* iniFile);
// A null file name above means the default profile (dbSetDefaultPrivateProfile), else the host INI file.
// A key the file lacks takes its value from the settings document loaded for that file, when one
// gives it, before the caller's default.
// Reads a settings document (XML: Settings / Table name / Var name type / UI control and Value) as the
// defaults of `file`, replacing those loaded for it before; FALSE, with nothing loaded, for a document
// that does not parse or does not follow that form.
GX_API BOOL dbLoadPrivateProfile(const void* data, DWORD size, const char* file);
// Drops every loaded settings document.
GX_API void dbUnloadPrivateProfile(int all);
// The file the profile functions use for a null file name; null restores the host INI file.
GX_API void dbSetDefaultPrivateProfile(const char* file, int reserved1, void* reserved2);

// ---- drawings -----------------------------------------------------------------------------------
// The space roots (kind 1), borrowed.
GX_API GraphicStruct* DrawingGetModelRoot(DrawingStruct* drawing);
GX_API GraphicStruct* DrawingGetPaperRoot(DrawingStruct* drawing);
// A drawing table by id (DRAWING_TABLE_...), or null.
GX_API TableStruct* DrawingGetTableEx(DrawingStruct* drawing, int tableId);
GX_API COLORREF DrawingGetModelBackground(DrawingStruct* drawing);
GX_API void DrawingSetModelBackground(DrawingStruct* drawing, COLORREF colour);
// Non-zero: model space is the active space.
GX_API int DrawingGetSpaceMode(DrawingStruct* drawing);
GX_API void DrawingSetSpaceMode(DrawingStruct* drawing, int mode, int reserved1 = 0, int reserved2 = 0);
// Paper size in tenths of a millimetre (new drawings: US Letter, 2159 x 2794).
GX_API void DrawingGetPaperSize(DrawingStruct* drawing, LONG* width, LONG* height);
GX_API void DrawingSetPaperSize(DrawingStruct* drawing, LONG width, LONG height);
// Paper margins in millimetres (new drawings: 0 each). Outputs may be null.
GX_API void DrawingGetPaperMargins(DrawingStruct* drawing, double* left, double* top, double* right, double* bottom);
GX_API void DrawingSetPaperMargins(DrawingStruct* drawing, double left, double top, double right, double bottom);
// The drawing's scale text (variable 20640), at most size - 1 characters and a NUL; the length
// written, 0 (and "") when the drawing has none.
GX_API int DrawingGetScaleString(DrawingStruct* drawing, char* buf, int size);
// Replaces the scale text; non-zero on success.
GX_API int DrawingSetScaleString(DrawingStruct* drawing, const char* text);
GX_API AppStruct* DrawingGetApp(DrawingStruct* drawing);
// The viewport the drawing is shown through (borrowed), or null: a new drawing has none until the
// host sets one (HostDrawingSetActiveViewport). The trailing values are accepted as the host takes them.
GX_API ViewportStruct* DrawingGetActiveViewport(DrawingStruct* drawing, int reserved1 = 0, int reserved2 = 1,
                                                int reserved3 = 0, int reserved4 = 0);
// The scale a scale text "a = b" or "a : b" stands for (the form of drawing variable 20640): b / a,
// read in the C numeric convention with blanks around the "=" or ":" optional (a text with an "="
// splits there); 0 when the text is not of that form, a is 0 or the quotient is not finite.
GX_API double DrawingGetScaleValue(DrawingStruct* drawing, const char* text);
// Print spaces, the drawing's pages. Print space 1 is the paper space (its root is the paper root);
// the host adds others. They are walked in print order, which need not be the order they were made
// in; the walk answers 0 at the end (and for a print space the drawing does not have).
GX_API LONG DrawingGetFirstPrintSpaceInPrintOrder(DrawingStruct* drawing);
GX_API LONG DrawingGetNextPrintSpaceInPrintOrder(DrawingStruct* drawing, LONG previous);
// The root graphic of a print space (kind 1, borrowed), or null.
GX_API GraphicStruct* DrawingGetPrintSpaceGraphic(DrawingStruct* drawing, LONG printSpace);
// Print spaces in the host's own order (the order they were made in, print space 1 first); 0 at
// the end and for a print space the drawing does not have.
GX_API LONG DrawingGetFirstPrintSpace(DrawingStruct* drawing);
GX_API LONG DrawingGetNextPrintSpace(DrawingStruct* drawing, LONG previous);
// The paper colour of a print space (white for a new one); the getter answers white for a print
// space the drawing does not have, and the setter ignores it.
GX_API COLORREF DrawingGetPaperBackground(DrawingStruct* drawing, LONG printSpace);
GX_API void DrawingSetPaperBackground(DrawingStruct* drawing, LONG printSpace, COLORREF colour);
// Tables of the drawing.
GX_API TableStruct* BlocksFromDrawing(DrawingStruct* drawing);
GX_API TableStruct* LayerGetHandle(DrawingStruct* drawing);
GX_API TableStruct* LineStyleGetHandle(DrawingStruct* drawing);
GX_API TableStruct* ViewGetHandle(DrawingStruct* drawing);
GX_API TableStruct* LSTableGetHandle(DrawingStruct* drawing); // layer sets

// ---- generic tables -----------------------------------------------------------------------------
// In-order walk; 0 at the end. A null cursor address uses the table's own cursor. The cursor stands at
// -1 once the walk answered the last entry, and Next on a cursor of -1 answers 0. A variable table
// walks its named variables (HostNameVariable; the application's header variables).
GX_API TableEntry TableEntryFirst(TableStruct* table, HostPosition* pos = nullptr);
GX_API TableEntry TableEntryNext(TableStruct* table, HostPosition* pos = nullptr);
// Counts the entries added to and removed from the table: positions found by a walk stay valid while
// it answers the same.
GX_API uint64_t TableGetChangeCount(TableStruct* table);
// The entry's name into buf; with a null buf, the name's length (0 for no entry).
GX_API int TableEntryGetName(TableStruct* table, TableEntry entry, char* buf, int size);
// The entry's data record (borrowed): views ViewportStruct*, layers the layer's own record, layer sets a zero-terminated array of
// layer ids (LONG), brush styles a BrushStyleData, text styles a TextStyleStruct*, extended data the
// entry's data record, fonts a HostFontMetrics, regen methods the class record; null when none.
GX_API void* TableEntryGetData(TableStruct* table, TableEntry entry);
// The first entry named exactly `name` (case-sensitive), or 0. A non-null cursor is left on it.
GX_API TableEntry TableEntryGetIDFirst(TableStruct* table, HostPosition* pos, const char* name);
// The walkable entries; for a variable table, its variables.
GX_API LONG TableCount(TableStruct* table);
// A new entry of a block table (filters, named colours) named `name`, holding `data` (a DBAPINewEx
// block the table takes over); its id, or 0 when refused (no name, a name in use, another table).
GX_API TableEntry TableEntryNew(TableStruct* table, const char* name, void* data, int reserved = 0);
// Renames an entry and answers its id after the rename (a table may give the entry a new id); 0 when
// refused: no entry, an empty name, a name another entry has, or a table whose names are the host's
// own (variables, regen methods, fonts, linear units).
GX_API TableEntry TableEntrySetName(TableStruct* table, TableEntry entry, const char* name);
// Replaces a block entry's data (the previous data is the caller's to free); a brush style takes a
// record of BrushStyleDataCopy or null the same way (coredb/styles.h); an entry of another table
// accepts only null and its own record, as a detach and a re-attach. Non-zero on success.
GX_API int TableEntrySetData(TableStruct* table, TableEntry entry, void* data);
// Removes an entry of a block, named coordinate-system or named-view table and frees its data; its wrapper hears first (SetObject(null)).
// Non-zero when removed. The flag is accepted as the host takes it.
GX_API int TableEntryDelete(TableStruct* table, TableEntry entry, int flag = 1);
GX_API BOOL IsTableEntryExists(TableStruct* table, TableEntry entry);
// The record that owns a table: its drawing (DrawingStruct*), else its application (AppStruct*).
GX_API void* TableGetOwner(TableStruct* table);
// The entry's wrapper (one sink per entry, no reference). Before an entry goes (deleted, removed or
// its table disposed of) the host clears it and calls the sink's SetObject(null).
GX_API IWrapperNotifySink* TableEntryGetWrapper(TableStruct* table, TableEntry entry);
GX_API void TableEntrySetWrapper(TableStruct* table, TableEntry entry, IWrapperNotifySink* sink);

// ---- file filters ---------------------------------------------------------------------------------
// "Description (*.ext)|*.ext|" of a filter entry, host-owned until the next call; null for an entry
// without a record.
GX_API const char* FilterGetFilterString(AppStruct* app, TableEntry entry);
// Whether files of a pattern "*.ext" are storage files (HostSetStorageFileExtension).
GX_API BOOL AppIsStorageFile(AppStruct* app, const char* pattern);

// ---- drawing variables --------------------------------------------------------------------------
// Getters answer non-zero when the variable exists with a value of a compatible type (int and
// numeric convert into each other; a text that is wholly a number, or three numbers separated by
// commas for a vertex, reads as one; TableGetStringVar gives the text of any value, a vertex as
// "x,y,z"); otherwise they answer 0 and leave the output untouched, except TableGetStringVar, which
// then writes "".
GX_API int TableGetStringVar(TableStruct* vars, int id, char* buf, int size);
GX_API int TableGetVertexVar(TableStruct* vars, int id, VertexStruct* out);
GX_API int TableGetNumericVar(TableStruct* vars, int id, double* out);
GX_API int TableGetIntVar(TableStruct* vars, int id, int* out);
// Setters replace the value and its type; they answer non-zero on success.
GX_API int TableSetStringVar(TableStruct* vars, int id, const char* text);
// The description of a property (a variable id of the table): what TableGetPropertyInfo fills.
struct HostPropertyInfo {
    char* text = nullptr; // the property's description text, from CoTaskMemAlloc (the caller frees it)
    int count = 0;        // elements of its value; 0: as many as the text lists (its commas + 1)
    WORD type = 0;        // a VARTYPE; bit 0x1000 (VT_VECTOR) or 0x2000 (VT_ARRAY): several elements
    char name[64] = {};
};
// Fills the record of property `index` and *flags (bit 0: the property may be written); non-zero
// when the table describes that property (HostSetPropertyInfo), else 0 with the record untouched.
GX_API int TableGetPropertyInfo(TableStruct* table, int index, HostPropertyInfo* record, int reserved = 0,
                                DWORD* flags = nullptr);
GX_API int TableSetVertexVar(TableStruct* vars, int id, const VertexStruct* v);
GX_API int TableSetNumericVar(TableStruct* vars, int id, double value);
GX_API int TableSetIntVar(TableStruct* vars, int id, int value);

// ---- layers and layer sets ---------------------------------------------------------------------
// A layer's entry and its id are the same value. Getters on an unknown layer answer 0 (name "").
GX_API TableEntry LayerGetID(DrawingStruct* drawing, const char* name);
GX_API int LayerGetName(DrawingStruct* drawing, TableEntry layer, char* buf, int size);
GX_API LONG LayerGetColor(DrawingStruct* drawing, TableEntry layer);
GX_API LONG LayerGetType(DrawingStruct* drawing, TableEntry layer); // line-style id, 0 = none
GX_API int LayerGetVisible(DrawingStruct* drawing, TableEntry layer);
GX_API WORD LayerGetOrder(DrawingStruct* drawing, TableEntry layer);
GX_API double LayerGetWidth(DrawingStruct* drawing, TableEntry layer);
// Creates a layer and answers its id; a name already in use answers the existing layer's id and
// changes nothing; an empty or null name answers 0. The frozen and read-only words and the blueprint
// style are kept with the layer (coredb/layers.h reads them).
GX_API TableEntry LayerNew(DrawingStruct* drawing, const char* name, int visible, int frozen, int readOnly,
                           LONG colour, LONG lineStyle, int order = 0, double width = 0.0, int reserved = 0,
                           int blueprintStyle = -1);
// Creates a layer set from a zero-terminated array of layer ids; answers its id.
GX_API TableEntry LayerSetNew(DrawingStruct* drawing, const char* name, const LONG* layers);

// ---- line styles, brush styles, blocks, views ---------------------------------------------------
// The id of the invisible style ("$INVISIBLE").
GX_API LONG LineStyleInvisible(TableStruct* table, int reserved = 0);
// Exact-name lookup; 0 when not found.
GX_API LONG LineStyleGetID(TableStruct* table, const char* name);
GX_API int LineStyleGetName(TableStruct* table, LONG id, char* buf, int size);
// A new line style (kind, second value and the dash items are kept); answers its id, 0 on failure.
GX_API LONG LineStyleNew(TableStruct* table, const char* name, WORD kind, int second, int count,
                         const double* dashes);
GX_API LONG BrushStyleGetID(TableStruct* table, const char* name);
GX_API int BrushStyleGetName(TableStruct* table, LONG id, char* buf, int size);
// Adds a block whose root is `graphic` (kind 5; the table takes it over); answers the block id.
// Names are not checked for duplicates.
GX_API TableEntry BlocksAddBlock(TableStruct* table, const char* name, GraphicStruct* graphic);
GX_API TableEntry BlocksFindBlock(TableStruct* table, const char* name);
GX_API GraphicStruct* BlockGetGraphic(TableStruct* table, TableEntry block);
// Removes a block and disposes of its root graphic. Table cursors standing on it move on normally.
// While a notify or undo record is open on the drawing, the block made or removed is a change of the
// open action: undo and redo take the entry out (its root kept) and put it back under its ID.
GX_API void BlockDispose(TableStruct* table, TableEntry block);
// Adds a named view with a viewport of its own (a copy of `viewport`'s settings when given);
// answers the view id, 0 when the name is empty or already used.
GX_API TableEntry NamedViewNew(DrawingStruct* drawing, const char* name, ViewportStruct* viewport = nullptr);

// ---- fonts --------------------------------------------------------------------------------------
struct HostFontMetrics {
    double ascent;    // font units above the baseline
    double descent;   // font units below the baseline
    double capHeight; // height of capitals
    BYTE charSet;
    int dummy; // a placeholder face without outlines
};
// Without a name: the application's font table (app may be null). With a name: the handle of that
// font (case-insensitive face name), or null.
GX_API void* FontGetHandle(AppStruct* app, const char* name = nullptr, int reserved1 = 0, int reserved2 = 0);
// With a name: the id of that font in the font table `handle` (null: the current application's),
// 0 when unknown. Without a name: the id of the font handle.
GX_API TableEntry FontGetID(void* handle, const char* name = nullptr, int reserved1 = 0, int reserved2 = 0);
// The face name of font `id` (handle: the font table or null).
GX_API int FontGetName(void* handle, TableEntry id, char* buf, int size, int reserved1 = 0,
                       int reserved2 = 1);
// Ascent, descent and cap height of font `id`; non-zero when the font exists. In the host's font
// record these are the doubles at byte offsets 24 (m24, ascent), 32 (m32, descent) and 16 (m16, cap
// height).
GX_API int FontGetData(void* handle, TableEntry id, double* ascent, double* descent, double* capHeight);
GX_API int FontIsDummy(TableEntry id);
GX_API TableEntry FontGetDefaultId();

// ---- graphic tree -------------------------------------------------------------------------------
// A new free graphic of `kind` (visible). Kind 16 comes with an empty extended-data table. With a
// drawing it starts attached to it. The trailing arguments are accepted as the host takes them.
GX_API GraphicStruct* GraphicNewEx(DrawingStruct* drawing, int reserved1, int kind, int reserved2 = 0,
                                   int reserved3 = 1);
// Disposes of a graphic and all its children and nulls the handle. A graphic that still has a
// parent is unlinked from it first.
GX_API void GraphicDispose(GraphicStruct** graphic);
// Appends child (which must be free) to parent, which owns it from then on; answers the child, null
// on failure.
GX_API GraphicStruct* GraphicAdd(GraphicStruct* parent, GraphicStruct* child);
// Inserts child after `after` (a child of parent; null: at the front); non-zero on success.
GX_API int GraphicInsert(GraphicStruct* parent, GraphicStruct* after, GraphicStruct* child);
// Unlinks child from parent without disposing of it; non-zero when it was a child of parent.
GX_API int GraphicDelete(GraphicStruct* parent, GraphicStruct* child);
// Attaches a graphic to a drawing (or detaches it with null): the drawing it answers for
// GraphicGetDrawing when it has no parent.
GX_API void GraphicAttach(GraphicStruct* graphic, DrawingStruct* drawing);
// Children whose class bit is in mask. A child walk's cursor stands on the child last answered:
// unlinking or disposing of that child ends the walk, and a walk may start from any child the caller
// holds (GraphicCursorOn).
GX_API LONG GraphicCount(GraphicStruct* graphic, int reserved = 0, DWORD mask = GRAPHIC_CHILD_NORMAL);
GX_API GraphicStruct* GraphicFirst(GraphicStruct* parent, HostPosition* pos, int reserved = 0,
                                   DWORD mask = GRAPHIC_CHILD_NORMAL);
GX_API GraphicStruct* GraphicNext(GraphicStruct* parent, HostPosition* pos, int reserved = 0,
                                  DWORD mask = GRAPHIC_CHILD_NORMAL);
// The drawing of the graphic's top ancestor, or null.
GX_API DrawingStruct* GraphicGetDrawing(GraphicStruct* graphic);
GX_API AppStruct* GraphicGetApp(GraphicStruct* graphic);
GX_API int GraphicGetIsGroup(GraphicStruct* graphic);

// ---- graphic IDs, deleted state and wrappers ----------------------------------------------------
// The graphic's ID within its drawing (handed out on first request, kept while the graphic stays in
// that drawing); 0 for a graphic outside every drawing.
GX_API LONG GraphicGetID(GraphicStruct* graphic);
// Gives the graphic another ID in its drawing; 0 (nothing changed) outside every drawing, for an ID
// below 1 or one another graphic of the drawing holds.
GX_API int GraphicSetID(GraphicStruct* graphic, LONG id);
// The graphic holding an ID in a drawing, in O(1); null for an unknown ID or a deleted graphic.
GX_API GraphicStruct* DrawingGetGraphicFromID(DrawingStruct* drawing, LONG id);
// 0 deletes the graphic (it stays in its parent, passed over by every walk, its wrapper told with
// Notify(16)); 1 restores it. GraphicRecFlags answers the state as GRAPHIC_FLAG_NORMAL.
GX_API void GraphicSetNormal(GraphicStruct* graphic, int normal);
// The graphic's automation wrapper: one sink, kept without a reference. Disposing of a graphic tells
// the wrapper of it and of each of its children SetObject(null) first.
GX_API void GraphicSetWrapper(GraphicStruct* graphic, IWrapperNotifySink* sink);
GX_API IWrapperNotifySink* GraphicGetWrapper(GraphicStruct* graphic);
// The wrapper's automation object with a reference, null without wrapper; the flag is accepted as the
// host takes it.
GX_API IDispatch* GraphicGetDispatch(GraphicStruct* graphic, int flag);

// ---- graphic attributes -------------------------------------------------------------------------
GX_API TableEntry GraphicGetLayer(GraphicStruct* graphic);
GX_API void GraphicSetLayer(GraphicStruct* graphic, TableEntry layer);
GX_API LONG GraphicGetPenColor(GraphicStruct* graphic);
GX_API void GraphicSetPenColor(GraphicStruct* graphic, LONG colour);
GX_API LONG GraphicGetPenStyle(GraphicStruct* graphic);
GX_API void GraphicSetPenStyle(GraphicStruct* graphic, LONG lineStyle);
GX_API double GraphicGetPenWidth(GraphicStruct* graphic);
// The pen width as drawn: none (-2) is 0, by layer (-3) the layer's width, by block (-4) the parent's
// (while the parent link may be followed, flag 0x100 clear; 0 at the top).
GX_API double GraphicGetPenWidthEx(GraphicStruct* graphic);
GX_API void GraphicSetPenWidth(GraphicStruct* graphic, double width);
GX_API LONG GraphicGetBrushStyle(GraphicStruct* graphic);
GX_API void GraphicSetBrushStyle(GraphicStruct* graphic, LONG brushStyle);
GX_API LONG GraphicGetBrushColor(GraphicStruct* graphic);
GX_API void GraphicSetBrushColor(GraphicStruct* graphic, LONG colour);
GX_API LONG GraphicGetBrushBackgroundColor(GraphicStruct* graphic);
GX_API void GraphicSetBrushBackgroundColor(GraphicStruct* graphic, LONG colour);
// Copies the matrix (null removes it).
GX_API void GraphicSetMatrix(GraphicStruct* graphic, const MatrixStruct* matrix, int reserved = 0);
// The graphic's own matrix (borrowed), or null.
GX_API MatrixStruct* GraphicGetMatrix(GraphicStruct* graphic);
// The info string: answers its length and copies it into buf when buf is given; -1 when the
// graphic has none.
GX_API int GraphicGetInfoString(GraphicStruct* graphic, char* buf, int size, int reserved = 0);
// Sets (null or "" removes) the info string.
GX_API void GraphicSetInfoString(GraphicStruct* graphic, const char* text, int reserved = 0);

// ---- vertex list --------------------------------------------------------------------------------
// Appends a copy of v; answers the stored vertex (borrowed).
GX_API VertexStruct* GraphicVertexAdd(GraphicStruct* graphic, const VertexStruct* v);
// Vertex i (0-based, borrowed), or null out of range.
GX_API VertexStruct* GraphicVertexAt(GraphicStruct* graphic, LONG i);
// The vertex count; the mask is accepted for the host's vertex classes (every vertex counts).
GX_API LONG GraphicVertexCount(GraphicStruct* graphic, int reserved = 0, DWORD mask = 0xFFFF);
GX_API VertexStruct* GraphicVertexFirst(GraphicStruct* graphic, HostPosition* pos, void* reserved = nullptr,
                                        DWORD mask = 0xFFFF);
GX_API VertexStruct* GraphicVertexNext(GraphicStruct* graphic, HostPosition* pos, void* reserved = nullptr,
                                       DWORD mask = 0xFFFF);
GX_API VertexStruct* GraphicVertexLast(GraphicStruct* graphic, HostPosition* pos, void* reserved = nullptr,
                                       DWORD mask = 0xFFFF);
GX_API VertexStruct* GraphicVertexPrev(GraphicStruct* graphic, HostPosition* pos, void* reserved = nullptr,
                                       DWORD mask = 0xFFFF);
// Removes all vertices.
GX_API void GraphicVertexClear(GraphicStruct* graphic);
// Removes one vertex of the graphic (one that GraphicVertexAt or a walk answered); non-zero when it
// was the graphic's.
GX_API int GraphicVertexDelete(GraphicStruct* graphic, VertexStruct* vertex);

// ---- regen methods and properties ---------------------------------------------------------------
// The id of a registered regen method (its entry in the application's regen-method table), or 0.
GX_API LONG RegenMethodFromName(AppStruct* app, const char* name);
// The base property id of a method: property k of its schema has the id base + k.
GX_API LONG RegenMethodGetBaseID(AppStruct* app, LONG id, int reserved = 0);
// The description of a method (its class's) into buf; answers its length (0 for none or an unknown id).
GX_API int RegenMethodDescription(AppStruct* app, LONG id, char* buf, int size);
// The type of a method (its class's: 0 vtable, 1 automation, 2 script); 0xFFFF for an unknown id.
GX_API WORD RegenMethodGetType(AppStruct* app, LONG id);
GX_API void GraphicSetRegenMethod(GraphicStruct* graphic, LONG id);
// Sets property `propId` of the graphic. The value points to data of VARIANT type `type`:
// VT_I1/VT_UI1 a byte, VT_I2/VT_UI2 16 bits, VT_I4/VT_UI4/VT_INT/VT_UINT 32 bits, VT_R4 a float,
// VT_R8 a double, VT_BOOL a 32-bit int, VT_BSTR the string itself (flag 1: a narrow C string,
// else a BSTR), VT_VARIANT a VARIANT. The value is converted to the property's schema type and
// copied. Non-zero on success; an id that is neither in the method's schema nor a property added to
// the graphic fails.
GX_API int RegenMethodSetProperty(AppStruct* app, LONG id, GraphicStruct* graphic, LONG propId, VARTYPE type,
                                  const void* value, int flag = 0);
// Reads property `propId` converted to `type` into out (the same layouts; VT_BSTR writes a new
// BSTR the caller frees, VT_VARIANT a copy the caller clears). Non-zero when the property has a
// value that converts; otherwise out is left as it was.
GX_API int RegenMethodGetPropertyEx(AppStruct* app, LONG id, GraphicStruct* graphic, LONG propId,
                                    int reserved1, VARTYPE type, void* out, int reserved2 = 0,
                                    int reserved3 = 0);
// Regenerates a custom graphic: drops its generated children and runs the method's regen callback,
// which adds new ones (GRAPHIC_CHILD_GENERATED). Non-zero when the method has a callback.
GX_API int RegenMethodRegen(AppStruct* app, LONG id, GraphicStruct* graphic);
// Regenerates a graphic. A graphic of a regen method other than the base one: RegenMethodRegen. A
// plain graphic, polyline or arc (without a method or of the base method) whose outline the host
// draws as geometry (a thickness, a geometric width (scale system 0) or a dashed line style) gets
// the base method and generated children holding that geometry: "Thickness Data" (the outline and
// its copy raised by the thickness, joined) and "Line_Width_Cosmetic" (the dashes, each as a band
// of the width when the width is geometric), drawn with the solid style and width 0. Non-zero when
// something was regenerated. The trailing value is accepted as the host takes it.
GX_API int GraphicRegen(GraphicStruct* graphic, int reserved = 0);
// Sends a request code to the regen method of the graphic; -1 when the method does not handle it.
GX_API int RegenMethodRequest(AppStruct* app, GraphicStruct* graphic, int code, void* data);

// Requests 116 and 130 of "KVW30CURVE": fill a copy of the curve with its control points as vertices
// and set the copy's point count. 116 takes a CurveControlPointsRequest naming the copy; 130 takes the
// copy itself (the curve's own vertices stay when the copy is the curve). Both answer 0, or -1 without
// a copy.
inline constexpr int kRegenRequestControlPoints = 116;
inline constexpr int kRegenRequestControlPointCount = 130;
struct CurveControlPointsRequest {
    int reserved1;
    int reserved2;
    GraphicStruct* copy;
};

// Request 134: copy a graphic through a matrix; data is a RegenCopyRequest. A method that handles
// it leaves the new free copy in `copy`; one that answers -1 leaves the copy to GraphicCopyEx.
inline constexpr int kRegenRequestCopy = 134;
struct RegenCopyRequest {
    LONG what = 1;
    LONG size = 4;
    const MatrixStruct* matrix = nullptr;
    GraphicStruct* copy = nullptr;
};
// Looks a property name up (case-insensitive) among the schema of the graphic's regen method and
// the properties added to the graphic: non-zero and *id set when found, else *id = -1.
GX_API int GraphicGetIDsOfNames(GraphicStruct* graphic, const char* name, int count, int reserved, LONG* id);
// Adds a named property with a copy of the value (an existing name gets the new value).
GX_API int GraphicAddProperty(GraphicStruct* graphic, const char* name, const VARIANT* value);
// Removes an added property or clears the value of a schema property; non-zero when found.
GX_API int GraphicDeleteProperty(GraphicStruct* graphic, const char* name);

// ---- 32-bit handles of host records -------------------------------------------------------------
// A host record crossing a 32-bit slot: its handle is stable for the record's life and never
// reused. 0 <-> null.
GX_API INT32 HostHandleToI4(const void* record);
// The record of a handle, or null when the record was disposed (or the handle never issued).
GX_API void* I4ToHostHandle(INT32 handle);
// Drops the handle of a record that is going away (records of this library do it themselves).
GX_API void HostHandleRelease(const void* record);

// ---- record fields ------------------------------------------------------------------------------
// Graphic: flag word, kind, regen-method id (0 = plain), parent (null for a free graphic).
GX_API DWORD GraphicRecFlags(const GraphicStruct* graphic);
GX_API void GraphicRecSetFlags(GraphicStruct* graphic, DWORD flags);
GX_API BYTE GraphicRecKind(const GraphicStruct* graphic);
GX_API LONG GraphicRecRegenID(const GraphicStruct* graphic);
GX_API GraphicStruct* GraphicRecParent(const GraphicStruct* graphic);
// Closed word (GRAPHIC_CLOSED ...).
GX_API WORD GraphicRecClosed(const GraphicStruct* graphic);
GX_API void GraphicRecSetClosed(GraphicStruct* graphic, WORD closed);
// Mesh rows (M) and columns (N).
GX_API LONG GraphicRecMeshRows(const GraphicStruct* graphic);
GX_API LONG GraphicRecMeshCols(const GraphicStruct* graphic);
GX_API void GraphicRecSetMeshSize(GraphicStruct* graphic, LONG rows, LONG cols);
// Info string as stored: the buffer (a DBAPINewEx block, null when none) and its length including
// the NUL. GraphicRecSetInfo takes a DBAPINewEx block over (freeing the previous one).
GX_API char* GraphicRecInfoBuffer(const GraphicStruct* graphic);
GX_API LONG GraphicRecInfoLength(const GraphicStruct* graphic);
GX_API void GraphicRecSetInfo(GraphicStruct* graphic, char* block, LONG length);
// The extended-data table of a kind-16 graphic, null for other kinds.
GX_API TableStruct* GraphicRecEEDTable(const GraphicStruct* graphic);
// Drawing: its variable table and its graphic list (a kind-1 root holding graphics attached to the
// drawing outside both spaces, such as temporary fills).
GX_API TableStruct* DrawingRecVarTable(const DrawingStruct* drawing);
GX_API GraphicStruct* DrawingRecGraphicList(const DrawingStruct* drawing);
// Application: the id of the host's base regen method (its own simple graphics).
GX_API LONG AppRecBaseRegenID(const AppStruct* app);

} // extern "C"

// The areas that grew later, one header each.
#include "coredb/arcs.h"
#include "coredb/blocks.h"
#include "coredb/commandbars.h"
#include "coredb/drawings.h"
#include "coredb/pagesetup.h"
#include "coredb/eed.h"
#include "coredb/images.h"
#include "coredb/materials.h"
#include "coredb/properties.h"
#include "coredb/smartmeter.h"
#include "coredb/styles.h"
#include "coredb/surfaces.h"
#include "coredb/text.h"
#include "coredb/views.h"
#include "coredb/cameras.h"
#include "coredb/childwalks.h"
#include "coredb/vertices.h"
#include "coredb/edits.h"
#include "coredb/notify.h"
#include "coredb/graphicprops.h"
#include "coredb/services.h"
#include "coredb/picking.h"
#include "coredb/moduledraw.h"

#include "coredb/layers.h"
#include "coredb/layersets.h"
#include "coredb/propertyundo.h"
#include "coredb/mainwindow.h"
#include "coredb/rendermodes.h"
#include "coredb/namedviews.h"
#include "coredb/cameraviews.h"
#include "coredb/graphicreplace.h"

#include "coredb/drawingfile.h"

// ---- lights -------------------------------------------------------------------------------------
// Request 34 of the light class "KVLight": fills the RegenLightRecord that data points to from the
// light graphic (the properties its record fields are written to, position and direction from
// vertices 0 and 1 through the graphic's matrix; an absent property keeps the record's default).
// Answers 1, or 0 without a record.
inline constexpr int kRegenRequestLightRecord = 34;
// The light's property offsets from the class's base property id.
inline constexpr int kLightPropOn = 1;        // VT_BOOL
inline constexpr int kLightPropVisible = 2;   // VT_BOOL
inline constexpr int kLightPropColor = 10;    // VT_UI4
inline constexpr int kLightPropType = 11;     // VT_UI2
inline constexpr int kLightPropParams = 12;   // P1..P9 at 12..20, VT_R8
// The host's description of a light (144 bytes).
struct RegenLightRecord {
    INT32 on = 1;
    INT32 visible = 1;
    INT32 reserved[2] = {0, 0};
    double position[3] = {0.0, 0.0, 0.0};
    double direction[3] = {0.0, 0.0, 0.0};
    UINT32 colour = 0xFFFFFF;
    USHORT type = 0;
    USHORT padding = 0;
    // P5 is pi/6, P6 0.9 * P5.
    double params[9] = {0.0, 0.0, 0.0, 0.0, 0.5235987755982988, 0.47123889803846897, 0.0, 0.0, 0.0};
};
static_assert(sizeof(RegenLightRecord) == 144);
#include "coredb/toolsupport.h"

#include "coredb/palettehost.h"
#include "coredb/dbresult.h"
#include "coredb/dimensions.h"
#include "coredb/constructsupport.h"
#include "coredb/extservers.h"
#include "coredb/categorystyles.h"
