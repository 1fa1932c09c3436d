// The host's ties library: tie-method servers (the application's table 32), and per drawing the tie
// graph of tie sets, each the ties of one ordered pair of graphics (subject, subordinate).
//
// A tie set holds its ties in order; a tie names its method by the method's entry ID in the servers
// table and carries a priority and data of one kind: 0 a block of DBAPINewEx, 1 a SAFEARRAY. Both
// records carry the wrapper of their automation object (no reference), told SetObject(NULL) when the
// host removes the record.
#pragma once

#include "coredb.h"

#include <oaidl.h>

struct TieInfoStruct; // a tie set
struct TieDataStruct; // a tie
struct CKvwMap;       // a drawing's tie graph

enum : int {
    APP_TABLE_TIESERVERS = 32, // the tie-method servers: entries hold a TieServerRecord block
};

// Kinds of a tie's data.
enum : LONG {
    TIE_DATA_BLOCK = 0,
    TIE_DATA_ARRAY = 1,
};

// Flag of a graphic's flag word (GraphicRecFlags) that TieSets.Add sets on both graphics of an
// existing tie set.
constexpr DWORD GRAPHIC_FLAG_TIED = 0x40000000;

// The key (under HKEY_LOCAL_MACHINE) where tie-method servers are installed: each subkey names one
// method, its default value the server's class id ("{...}"), with the text "Description" and the
// number "Type" (the server's kind). The servers table starts with them.
inline constexpr const char* kInstalledTieMethodsKey = "Software\\ZemoWorks\\Korvan\\14\\SDK\\TieMethods";

// The block of a servers-table entry.
struct TieServerRecord {
    LONG type;             // the server's kind (0 unknown ... 4 macro)
    char description[256]; // NUL-terminated
    CLSID clsid;           // the server's class
};

extern "C" {

// ---- tie methods ----------------------------------------------------------------------------------------
// The servers table of the current application (AppGetTableEx(app, 32)).
GX_API TableStruct* TieGetServersTable();
// The description (borrowed, null for an unknown entry) and the type (0 for an unknown entry).
GX_API const char* TieMethodGetDescription(AppStruct* app, TableEntry method);
GX_API LONG TieMethodGetType(AppStruct* app, TableEntry method);

// ---- the tie graph --------------------------------------------------------------------------------------
// The drawing's graph (made on first use; null without drawing) and its number of tie sets.
GX_API CKvwMap* TieGetGraph(DrawingStruct* drawing);
GX_API LONG TieGraphGetCount(const CKvwMap* graph);
// How many sets were made or removed in the graph so far: a walk position kept while it is unchanged
// still stands.
GX_API LONG TieGraphGetChanges(const CKvwMap* graph);
// The set after `set` in the walk's order (null at the end), without the walk's position.
GX_API TieInfoStruct* TieInfoGetNext(const TieInfoStruct* set);
// The walk over the drawing's tie sets in the order they were made: the first, then the one after the
// last answered; null at the end.
GX_API TieInfoStruct* TieGetStartPosition(DrawingStruct* drawing);
GX_API TieInfoStruct* TieGetNextPosition(DrawingStruct* drawing);
// The tie set of an ordered pair, or null.
GX_API TieInfoStruct* TieGetInfoStruct(DrawingStruct* drawing, LONG subject, LONG subordinate);
// A new, empty tie set of the pair with `flags` (the existing one when there is one). The data
// arguments and the last one are accepted as the host takes them.
GX_API TieInfoStruct* TieNew(DrawingStruct* drawing, LONG subject, LONG subordinate, WORD flags, void* data1,
                             void* data2, int reserved);
// Removes the pair's tie set and its ties; their wrappers are told first. 0 when there is none.
GX_API int TieDelete(DrawingStruct* drawing, LONG subject, LONG subordinate, int reserved);

// ---- tie-set records ------------------------------------------------------------------------------------
GX_API LONG TieInfoGetSubject(const TieInfoStruct* set);
GX_API LONG TieInfoGetSubordinate(const TieInfoStruct* set);
GX_API WORD TieInfoGetFlags(const TieInfoStruct* set);
GX_API void TieInfoSetFlags(TieInfoStruct* set, WORD flags);
GX_API LONG TieInfoGetCount(const TieInfoStruct* set);
// The tie at a position, null out of range.
GX_API TieDataStruct* TieInfoGetTie(const TieInfoStruct* set, LONG index);
GX_API void TieInfoSetWrapper(TieInfoStruct* set, IWrapperNotifySink* sink);
GX_API IWrapperNotifySink* TieInfoGetWrapper(const TieInfoStruct* set);

// ---- tie records ----------------------------------------------------------------------------------------
// A new tie record (kind 1, no data) of a method; the tie set it is added to owns it.
GX_API TieDataStruct* TieDataNew(LONG kind, TableEntry method, double priority);
GX_API LONG TieDataGetKind(const TieDataStruct* tie);
GX_API TableEntry TieDataGetMethod(const TieDataStruct* tie);
GX_API double TieDataGetPriority(const TieDataStruct* tie);
GX_API void TieDataSetPriority(TieDataStruct* tie, double priority);
// Kind 1: the array (borrowed, may be null); SetArray takes the new one over and destroys the old.
GX_API SAFEARRAY* TieDataGetArray(const TieDataStruct* tie);
GX_API void TieDataSetArray(TieDataStruct* tie, SAFEARRAY* array);
// Kind 0: the block (borrowed, may be null) and its size; SetBlock takes a DBAPINewEx block over,
// disposes of the old one and sets the size from the block.
GX_API void* TieDataGetBlock(const TieDataStruct* tie);
GX_API LONG TieDataGetSize(const TieDataStruct* tie);
GX_API void TieDataSetBlock(TieDataStruct* tie, void* block);
GX_API void TieSetWrapper(TieDataStruct* tie, IWrapperNotifySink* sink);
GX_API IWrapperNotifySink* TieGetWrapper(const TieDataStruct* tie);

// ---- the tie-method servers -----------------------------------------------------------------------------
// Asks the method's server (IKorvanSmartTieServer.AddTie with the drawing's automation object and the
// graphics' IDs) to tie g2 to g1; when it accepts, a tie of the method is added to the pair's set (made
// when missing). 0 when the server refuses, the method is unknown or its server cannot be made.
GX_API int dbTieMethodAddTie(AppStruct* app, DrawingStruct* drawing, TableEntry method, GraphicStruct* g1,
                             GraphicStruct* g2, WORD flags);
// Tells the method's server that a tie of the set goes (IKorvanSmartTieServer.DeleteTie); its answer.
GX_API int TieMethodDeleteTie(AppStruct* app, DrawingStruct* drawing, TableEntry method, LONG subordinate,
                              TieInfoStruct* set, GraphicStruct* graphic);

// ---- the drawing database's twins -----------------------------------------------------------------------
GX_API TieInfoStruct* dbTieGetStartPosition(DrawingStruct* drawing);
GX_API TieInfoStruct* dbTieGetNextPosition(DrawingStruct* drawing);
GX_API TieInfoStruct* dbTieGetInfoStruct(DrawingStruct* drawing, LONG subject, LONG subordinate);
// Adds a tie record (taken over) to the pair's set, made with `flags` when missing; 0 without drawing
// or tie.
GX_API int dbTieNewEx(DrawingStruct* drawing, LONG subject, LONG subordinate, WORD flags, TieDataStruct* tie);

} // extern "C"

// ---- tie methods recorded -----------------------------------------------------------------------
#include <string>
#include <vector>

// A call of dbTieMethodAddTie while recording: the method's name in the servers table and the
// graphics' ids.
struct HostTieMethodCall {
    std::string method;
    LONG subject = 0;
    LONG subordinate = 0;
    WORD flags = 0;
};
// While on, dbTieMethodAddTie asks no server: it records the call and adds the tie as accepted.
// Turning it off forgets what was recorded.
GX_API void HostRecordTieMethods(bool on);
// The calls recorded since the last take.
GX_API std::vector<HostTieMethodCall> HostTakeTieMethodCalls();
