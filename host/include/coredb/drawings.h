// The application's drawings and a drawing's document side: the walk over the open drawings and the
// active one, new drawings, the wrapper of a drawing and its current root, path name and title, the
// record's flags, modification tick and property table, the default property trees, and reading and
// writing a drawing through the translators of the file filters.
#pragma once

#include "coredb.h"

#include <string>

struct IDispatch;

// Bits of a drawing's flag word (DrawingRecFlags).
enum : DWORD {
    DRAWING_FLAG_MODIFIED = 0x1,        // changed since it was opened or saved
    DRAWING_FLAG_READ_ONLY = 0x40,      // opened read-only: never saved over the file it was opened from
    DRAWING_FLAG_NO_ROOT_UPDATE = 0x10, // either bit: the current root is not brought up to date
    DRAWING_FLAG_NO_ROOT_UPDATE2 = 0x20,
};

// Codes of IWrapperNotifySink::Notify for a drawing's wrapper.
enum : LONG {
    DRAWING_NOTIFY_ROOT_CHANGED = 3, // the drawing's current root graphic is another one now
};

// Bits of the format flags of GraphicFileOpenEx, GraphicStgOpenEx and GraphicFileSaveEx. Callers
// pass 35 to open, 33 to save a whole drawing and 37 to save the selection only.
enum : int {
    GRAPHIC_FILE_SELECTION = 0x4, // save: only the selected graphics of the root
};

extern "C" {

// ---- the application's drawings -----------------------------------------------------------------
// The open drawings of an application in the order they were made. A cookie is the caller's: First
// sets it on the first drawing, Next moves it to the drawing after the one it stands on (a drawing
// disposed meanwhile does not break the walk). DrawingGetCookie gives the cookie of a drawing, so
// that a walk can go on from any drawing. Null at the end, for no application or no cookie.
GX_API DrawingStruct* AppDrawingFirst(AppStruct* app, HostPosition* cookie);
GX_API DrawingStruct* AppDrawingNext(AppStruct* app, HostPosition* cookie);
GX_API HostPosition DrawingGetCookie(DrawingStruct* drawing);
// The number of open drawings (0 for no application).
GX_API LONG AppDrawingCount(AppStruct* app);
// A new empty drawing of the application (HostDrawingNew) with a title of its own ("Drawing1",
// "Drawing2" ...). The template flag is recorded (DrawingRecTemplateFlag); the stand-in host has no
// default template to read. It does not become the active drawing. Null for no application.
GX_API DrawingStruct* AppDrawingNewEx(AppStruct* app, int templateFlag, int reserved1 = 0, int reserved2 = 0,
                                      int reserved3 = 1);
// The application record's active drawing (null when none). Disposing of the active drawing leaves
// none active; whoever closes it chooses the next.
GX_API DrawingStruct* AppRecActiveDrawing(const AppStruct* app);
GX_API void AppRecSetActiveDrawing(AppStruct* app, DrawingStruct* drawing);

// ---- a drawing's wrapper and its COM object -----------------------------------------------------
// One sink per drawing, kept without a reference. The sink is told SetObject(null) before the
// drawing goes (DrawingDispose, HostDrawingClose, the application's end).
GX_API void DrawingSetWrapper(DrawingStruct* drawing, IWrapperNotifySink* sink);
GX_API IWrapperNotifySink* DrawingGetWrapper(DrawingStruct* drawing);
// The drawing's automation object with a reference: the host's drawing COM object when the host
// made one (it answers IHostDrawing and passes other requests to the hooked Drawing), else the
// wrapper's object; null when the drawing has neither.
GX_API IDispatch* DrawingGetDispatch(DrawingStruct* drawing);
// Makes the drawing's current root (the root of its space: model space, or the active print space in
// paper space) and tells the wrapper Notify(3) so that it wraps it. Answers the root.
GX_API GraphicStruct* DrawingCreateRootGraphic(DrawingStruct* drawing);
// Brings the current root up to date with the drawing's space; the wrapper is told Notify(3) when
// it changed. Answers the current root.
GX_API GraphicStruct* DrawingUpdateCurrentRoot(DrawingStruct* drawing);
// Disposes of a drawing: its wrapper is told (SetObject(null)) first, the host's COM object of it
// lets go of the Drawing, and the record goes. Nulls *drawing.
GX_API void DrawingDispose(DrawingStruct** drawing);

// ---- path name and title ------------------------------------------------------------------------
// The file the drawing was read from or saved to (empty for a new drawing). The title is the name
// given to a drawing without a file ("Drawing1" ...); once a title is cleared (null or "") the title
// is the file name of the path. The getters follow the text-buffer convention. The path is the file
// system's name (UTF-8 bytes); a drawing opened read-only stops being so when it takes the name of
// another file.
GX_API int DrawingGetPathName(DrawingStruct* drawing, char* buf, int size);
GX_API void DrawingSetPathName(DrawingStruct* drawing, const char* path);
GX_API int DrawingGetTitle(DrawingStruct* drawing, char* buf, int size);
GX_API void DrawingSetTitle(DrawingStruct* drawing, const char* title);

// ---- record fields ------------------------------------------------------------------------------
// The flag word (DRAWING_FLAG_...), the modification tick (GetTickCount when it was last marked
// modified), the current root (null until DrawingCreateRootGraphic), the application, and the
// template flag AppDrawingNewEx got.
GX_API DWORD DrawingRecFlags(const DrawingStruct* drawing);
GX_API void DrawingRecSetFlags(DrawingStruct* drawing, DWORD flags);
GX_API DWORD DrawingRecModTick(const DrawingStruct* drawing);
GX_API void DrawingRecSetModTick(DrawingStruct* drawing, DWORD tick);
GX_API GraphicStruct* DrawingRecCurrentRoot(const DrawingStruct* drawing);
GX_API AppStruct* DrawingRecApp(const DrawingStruct* drawing);
GX_API int DrawingRecTemplateFlag(const DrawingStruct* drawing);
// The drawing's property table: its variable table with the header variables named ("$EXTMIN",
// "$TEXTSIZE" ... as the application's variable table names them) and valued (the drawing's own
// value, else the application's), named on the first request. $EXTMIN and $EXTMAX are the model
// space's extents after a file was read into the drawing.
GX_API TableStruct* DrawingRecPropertyTable(DrawingStruct* drawing);

// ---- default property trees ---------------------------------------------------------------------
// The drawing's default property tree `name` (a holder graphic attached to the drawing, kept with
// it) whose first child is the default graphic of `kind` with the regen method `regenMethod` (0:
// none). Made on the first request; later requests answer the same tree. Null for no drawing or an
// empty name.
GX_API GraphicStruct* DrawingGetDefaultsTree(DrawingStruct* drawing, const char* name, int kind, LONG regenMethod);

// ---- files through the translators --------------------------------------------------------------
// Reads `path` into the drawing: the translator is chosen among the application's file filters
// (AppGetTableEx 20) that read, by the file (ChooseTranslator of hostloader.h), and its READ runs
// into the drawing (root: the drawing's root the file goes under, accepted as the host takes it).
// Non-zero on success, the drawing marked unmodified and its extents variables set. 0 on failure
// with the translator's EXPLAIN text (or "cannot open FILE: no filter for .EXT") in `error`
// (errorSize bytes, the text-buffer convention). The trailing values are accepted as the host takes
// them.
GX_API int GraphicFileOpenEx(GraphicStruct* root, DrawingStruct* drawing, AppStruct* app, const char* path,
                             int reserved1, char* error, int errorSize, int flags, int reserved2 = 0,
                             int reserved3 = 0);
// The same for a file that may be a storage file.
GX_API int GraphicStgOpenEx(GraphicStruct* root, DrawingStruct* drawing, AppStruct* app, const char* path,
                            int reserved1, int reserved2, char* error, int errorSize, int flags, int reserved3 = 0,
                            int reserved4 = 0);
// Writes the drawing (`root`: the root graphic whose space is written; null: the current root) to
// `path` through the filter whose description is `filterDescription` (any case) when one is given
// and it writes, else the filter chosen by the file. Flags GRAPHIC_FILE_SELECTION write the
// selection only. Non-zero on success, `error` then holding the notices the translator left while
// it wrote (what it left out of the file, one line each), or nothing; 0 with the translator's text
// (or "cannot save FILE: no filter for .EXT") in `error`, an existing file at `path` then left as it
// was (HostOutputGuard). A drawing opened read-only (DRAWING_FLAG_READ_ONLY) is refused over the file
// it was opened from.
GX_API int GraphicFileSaveEx(GraphicStruct* root, DrawingStruct* drawing, AppStruct* app, const char* path,
                             int reserved1, char* error, int errorSize, int flags, int reserved2,
                             const char* filterDescription);

} // extern "C"

// A notice for the user while a drawing comes in or goes out: what a reader or writer (the host's own
// or a translator) left out, with its count and reason, or a reference it could not read. Kept in
// order until taken (HostTakeNotices of hostapp.h, which the host's commands and saves show).
GX_API void HostNotice(const std::string& text);
