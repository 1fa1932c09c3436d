// The ties library: the servers table, the tie graph of each drawing, its records and the calls to the
// tie-method servers.
#include "tierecord.h"
#include "tieapi.h"

#include "../coredb/records.h"
#include "hostcom.h"

#include <coredb/drawings.h>
#include <gxdispatch.h>
#include <hostapp.h>
#include <gxwin.h>
#include <objbase.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <list>
#include <map>

// One tie of a set. It owns its array and its block, whichever kind says, and frees both when it
// goes; the wrapper is only a pointer to whoever wants to hear of that.
struct TieDataStruct {
    LONG kind = TIE_DATA_ARRAY;
    TableEntry method = 0;
    double priority = 0.0;
    SAFEARRAY* array = nullptr; // kind 1
    void* block = nullptr;      // kind 0, a DBAPINewEx block
    LONG size = 0;
    IWrapperNotifySink* wrapper = nullptr;

    // The wrapper is not told here. CKvwMap::TellGone does that beforehand, while the record can
    // still be read.
    ~TieDataStruct() {
        if (array) SafeArrayDestroy(array);
        DBAPIDisposeEx(block);
    }
};

struct CKvwMap;

// The ties between one subject and one subordinate. The set owns its ties; the pointer back to the
// graph lets TieInfoGetNext step on from a set without being given the drawing.
struct TieInfoStruct {
    CKvwMap* graph = nullptr;
    LONG subject = 0;
    LONG subordinate = 0;
    WORD flags = 0;
    std::vector<std::unique_ptr<TieDataStruct>> ties;
    IWrapperNotifySink* wrapper = nullptr;
};

// The tie graph of one drawing. Each set in the list has exactly one entry in byPair, so TieNew
// and TieDelete must change both together. A list is used because its elements stay where they
// are: set pointers handed to callers outlive the adding and removal of other sets.
struct CKvwMap {
    // Sets in the order they were made; the pair index finds them; the walk's position is the set
    // after the last one answered.
    std::list<TieInfoStruct> sets;
    std::map<std::pair<LONG, LONG>, std::list<TieInfoStruct>::iterator> byPair;
    // Must stay declared after sets, from which it is initialised. A walk that has reached the end
    // stays there when a set is appended, since the list's end position does not move.
    std::list<TieInfoStruct>::iterator cursor = sets.end();
    LONG changes = 0; // sets made or removed so far

    // Runs before the members are destroyed, so each sink is called while its set and ties still
    // exist.
    ~CKvwMap() {
        for (TieInfoStruct& set : sets)
            TellGone(set);
    }
    // The wrappers of a set and of its ties hear that the records go.
    static void TellGone(TieInfoStruct& set) {
        // The pointer is cleared before the call, so a sink that comes back to this set during
        // SetObject finds no wrapper and is not told twice.
        if (IWrapperNotifySink* sink = set.wrapper) {
            set.wrapper = nullptr;
            sink->SetObject(nullptr);
        }
        for (auto& tie : set.ties)
            if (IWrapperNotifySink* sink = tie->wrapper) {
                tie->wrapper = nullptr;
                sink->SetObject(nullptr);
            }
    }
};

namespace {

// Enters a server in the table: its record, named; 0 for an empty or taken name.
TableEntry AddServer(TableStruct* table, const char* name, LONG type, const char* description, REFCLSID clsid) {
    if (!table || !name) return 0;
    // Allocated with DBAPINewEx because DBAPIDisposeEx releases it below when the table refuses
    // the name. Once an id is returned, the record belongs to the table.
    auto* record = static_cast<TieServerRecord*>(DBAPINewEx(sizeof(TieServerRecord)));
    if (!record) return 0;
    record->type = type;
    // strncpy writes no terminator when the text fills the field, hence the zero put in the last
    // byte.
    std::strncpy(record->description, description ? description : "", sizeof record->description - 1);
    record->description[sizeof record->description - 1] = '\0';
    record->clsid = clsid;
    const TableEntry id = TableEntryNew(table, name, record, 0);
    if (!id) DBAPIDisposeEx(record);
    return id;
}

// The tie-method servers installed on the system: each subkey of the host's key names a method, its
// default value the server's class id ("{...}"), with the texts "Description" and the number "Type".
// A subkey without a class id is passed over.
void AddInstalledServers(TableStruct* table) {
    HKEY methods = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kInstalledTieMethodsKey, 0, KEY_READ, &methods) != ERROR_SUCCESS) return;
    char name[256];
    for (DWORD i = 0; RegEnumKeyA(methods, i, name, sizeof name) == ERROR_SUCCESS; ++i) {
        HKEY method = nullptr;
        if (RegOpenKeyExA(methods, name, 0, KEY_READ, &method) != ERROR_SUCCESS) continue;
        char text[256] = "";
        char description[256] = "";
        DWORD type = 0, size = sizeof text;
        CLSID clsid;
        // Registry text may be stored without its terminating zero, so strnlen bounds the read by
        // the size that came back. A failed read or a text that is no class id leaves named false,
        // and clsid is then not used.
        const bool named = RegQueryValueExA(method, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size) ==
                               ERROR_SUCCESS &&
                           SUCCEEDED(CLSIDFromString(gx::AnsiToWide(std::string(text, strnlen(text, size))).c_str(), &clsid));
        // One byte is held back for the terminator written below.
        size = sizeof description - 1;
        if (RegQueryValueExA(method, "Description", nullptr, nullptr, reinterpret_cast<BYTE*>(description), &size) !=
            ERROR_SUCCESS)
            description[0] = '\0';
        // When the value is too long, size comes back as the size needed, not the size read. For
        // 300 bytes the query fails, the text is emptied above, and min(300, 255) keeps this write
        // inside the array.
        description[std::min<DWORD>(size, sizeof description - 1)] = '\0';
        size = sizeof type;
        if (RegQueryValueExA(method, "Type", nullptr, nullptr, reinterpret_cast<BYTE*>(&type), &size) != ERROR_SUCCESS)
            type = 0;
        if (named) AddServer(table, name, LONG(type), description, clsid);
        RegCloseKey(method);
    }
    RegCloseKey(methods);
}

} // namespace

namespace hostdb {

// Made on first use with the servers installed on the system.
TableStruct* AppTieServers(AppStruct* app) {
    // The registry is read once for each AppStruct. A method installed later does not show in a
    // table already made; HostTieMethodAdd can still enter one.
    if (!app->tieServers) {
        app->tieServers = NewTable(TableKind::TieServers, app, nullptr);
        AddInstalledServers(app->tieServers);
    }
    return app->tieServers;
}

} // namespace hostdb

namespace {

// Answers the table's own record, which the caller must not free. The first call for an
// application also builds its table.
const TieServerRecord* ServerOf(AppStruct* app, TableEntry method) {
    TableStruct* table = app ? hostdb::AppTieServers(app) : nullptr;
    return table ? static_cast<const TieServerRecord*>(TableEntryGetData(table, method)) : nullptr;
}

// Questions pass make as false, so that asking about a drawing without ties leaves it without a
// graph.
CKvwMap* GraphOf(DrawingStruct* d, bool make) {
    if (!d) return nullptr;
    if (!d->ties && make) d->ties = std::make_shared<CKvwMap>();
    return d->ties.get();
}

// The method's server asked by name, with the drawing's automation object and `args` after it.
HRESULT CallServer(AppStruct* app, DrawingStruct* d, TableEntry method, const char16_t* member,
                   std::vector<VARIANT> args, VARIANT* result) {
    const TieServerRecord* server = ServerOf(app, method);
    if (!server) return E_FAIL;
    IDispatch* object = nullptr;
    // A new server object is made for each call and released after it, so a server cannot count on
    // keeping state in the object from one call to the next.
    HRESULT hr = CoCreateInstance(server->clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch,
                                  reinterpret_cast<void**>(&object));
    if (FAILED(hr)) return hr;
    VARIANT drawing;
    VariantInit(&drawing);
    drawing.vt = VT_DISPATCH;
    drawing.pdispVal = DrawingGetDispatch(d); // with its reference, which VariantClear drops
    args.insert(args.begin(), drawing);
    gx::ole::DispatchResult r = gx::ole::DispatchCall(object, member, DISPATCH_METHOD, args);
    // Only the drawing's variant is cleared. The others are plain copies of the caller's, who must
    // clear any that hold a reference, as TieMethodDeleteTie does with its graphic.
    VariantClear(&args.front());
    object->Release();
    // VariantCopy clears its target first, so result must come in initialised. On failure it is
    // left alone, and an empty variant then reads as no in IsTrue.
    if (SUCCEEDED(r.hr) && result) VariantCopy(result, &r.value);
    return r.hr;
}

VARIANT I4(LONG value) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = value;
    return v;
}

// Converts before testing, so a server may answer with a boolean or with a number such as 1. A
// value that cannot be converted counts as no.
bool IsTrue(const VARIANT& v) {
    VARIANT b;
    VariantInit(&b);
    const bool yes = SUCCEEDED(VariantChangeType(&b, &v, 0, VT_BOOL)) && b.boolVal != VARIANT_FALSE;
    VariantClear(&b);
    return yes;
}

} // namespace

extern "C" {

TableStruct* TieGetServersTable() {
    return AppGetTableEx(AppGetCurrentApp(), APP_TABLE_TIESERVERS);
}

const char* TieMethodGetDescription(AppStruct* app, TableEntry method) {
    const TieServerRecord* server = ServerOf(app, method);
    return server ? server->description : nullptr;
}

LONG TieMethodGetType(AppStruct* app, TableEntry method) {
    const TieServerRecord* server = ServerOf(app, method);
    return server ? server->type : 0;
}

CKvwMap* TieGetGraph(DrawingStruct* d) {
    return GraphOf(d, true);
}

LONG TieGraphGetCount(const CKvwMap* graph) {
    return graph ? LONG(graph->sets.size()) : 0;
}

// Grows with each set made and each set removed: two made and one removed give 3 while the count
// is 1. Adding a tie to an existing set does not change it.
LONG TieGraphGetChanges(const CKvwMap* graph) {
    return graph ? graph->changes : 0;
}

// Finds the set's place again through the pair index and leaves the cursor alone, so it can be
// used during a walk with TieGetNextPosition.
TieInfoStruct* TieInfoGetNext(const TieInfoStruct* set) {
    if (!set || !set->graph) return nullptr;
    auto it = set->graph->byPair.find({set->subject, set->subordinate});
    if (it == set->graph->byPair.end()) return nullptr;
    auto next = std::next(it->second);
    return next == set->graph->sets.end() ? nullptr : &*next;
}

// Sets the drawing's one cursor to the first set and lets TieGetNextPosition answer it. Starting a
// second walk on the same drawing restarts the first.
TieInfoStruct* TieGetStartPosition(DrawingStruct* d) {
    CKvwMap* g = GraphOf(d, false);
    if (!g) return nullptr;
    g->cursor = g->sets.begin();
    return TieGetNextPosition(d);
}

TieInfoStruct* TieGetNextPosition(DrawingStruct* d) {
    CKvwMap* g = GraphOf(d, false);
    if (!g || g->cursor == g->sets.end()) return nullptr;
    TieInfoStruct* set = &*g->cursor;
    // Moved on before the set is answered, so the caller may delete that set and carry on with the
    // walk.
    ++g->cursor;
    return set;
}

TieInfoStruct* TieGetInfoStruct(DrawingStruct* d, LONG subject, LONG subordinate) {
    CKvwMap* g = GraphOf(d, false);
    if (!g) return nullptr;
    auto it = g->byPair.find({subject, subordinate});
    return it == g->byPair.end() ? nullptr : &*it->second;
}

// A pair has at most one set: for a pair already there the existing set is answered with its old
// flags, and the flags passed in are ignored.
TieInfoStruct* TieNew(DrawingStruct* d, LONG subject, LONG subordinate, WORD flags, void*, void*, int) {
    CKvwMap* g = GraphOf(d, true);
    if (!g) return nullptr;
    if (TieInfoStruct* existing = TieGetInfoStruct(d, subject, subordinate)) return existing;
    g->sets.emplace_back();
    TieInfoStruct& set = g->sets.back();
    set.graph = g;
    ++g->changes;
    set.subject = subject;
    set.subordinate = subordinate;
    set.flags = flags;
    g->byPair[{subject, subordinate}] = std::prev(g->sets.end());
    return &set;
}

int TieDelete(DrawingStruct* d, LONG subject, LONG subordinate, int) {
    CKvwMap* g = GraphOf(d, false);
    if (!g) return 0;
    auto it = g->byPair.find({subject, subordinate});
    if (it == g->byPair.end()) return 0;
    auto set = it->second;
    CKvwMap::TellGone(*set);
    // A walk about to answer this set must step past it first, or its cursor would point at an
    // erased element.
    if (g->cursor == set) ++g->cursor;
    g->byPair.erase(it);
    g->sets.erase(set);
    ++g->changes;
    return 1;
}

LONG TieInfoGetSubject(const TieInfoStruct* set) {
    return set ? set->subject : 0;
}
LONG TieInfoGetSubordinate(const TieInfoStruct* set) {
    return set ? set->subordinate : 0;
}
WORD TieInfoGetFlags(const TieInfoStruct* set) {
    return set ? set->flags : 0;
}
void TieInfoSetFlags(TieInfoStruct* set, WORD flags) {
    if (set) set->flags = flags;
}
LONG TieInfoGetCount(const TieInfoStruct* set) {
    return set ? LONG(set->ties.size()) : 0;
}
TieDataStruct* TieInfoGetTie(const TieInfoStruct* set, LONG index) {
    if (!set || index < 0 || size_t(index) >= set->ties.size()) return nullptr;
    return set->ties[size_t(index)].get();
}
// Held as a bare pointer. A wrapper that goes before the set must put null here, or TellGone would
// call an object that is gone.
void TieInfoSetWrapper(TieInfoStruct* set, IWrapperNotifySink* sink) {
    if (set) set->wrapper = sink;
}
IWrapperNotifySink* TieInfoGetWrapper(const TieInfoStruct* set) {
    return set ? set->wrapper : nullptr;
}

// The tie belongs to the caller until dbTieNewEx accepts it.
TieDataStruct* TieDataNew(LONG kind, TableEntry method, double priority) {
    auto* tie = new TieDataStruct;
    tie->kind = kind;
    tie->method = method;
    tie->priority = priority;
    return tie;
}
LONG TieDataGetKind(const TieDataStruct* tie) {
    return tie ? tie->kind : -1;
}
TableEntry TieDataGetMethod(const TieDataStruct* tie) {
    return tie ? tie->method : 0;
}
double TieDataGetPriority(const TieDataStruct* tie) {
    return tie ? tie->priority : 0.0;
}
void TieDataSetPriority(TieDataStruct* tie, double priority) {
    if (tie) tie->priority = priority;
}
SAFEARRAY* TieDataGetArray(const TieDataStruct* tie) {
    return tie ? tie->array : nullptr;
}
// Takes over the array and destroys the one it replaces; setting the same array again keeps it.
void TieDataSetArray(TieDataStruct* tie, SAFEARRAY* array) {
    if (!tie) return;
    if (tie->array && tie->array != array) SafeArrayDestroy(tie->array);
    tie->array = array;
}
void* TieDataGetBlock(const TieDataStruct* tie) {
    return tie ? tie->block : nullptr;
}
LONG TieDataGetSize(const TieDataStruct* tie) {
    return tie ? tie->size : 0;
}
void TieDataSetBlock(TieDataStruct* tie, void* block) {
    if (!tie) return;
    if (tie->block != block) DBAPIDisposeEx(tie->block);
    tie->block = block;
    // Taken again even for the same block, so the size follows a block whose length has changed.
    tie->size = LONG(DBAPIGetSize(block));
}
void TieSetWrapper(TieDataStruct* tie, IWrapperNotifySink* sink) {
    if (tie) tie->wrapper = sink;
}
IWrapperNotifySink* TieGetWrapper(const TieDataStruct* tie) {
    return tie ? tie->wrapper : nullptr;
}

// On 1 the set owns the tie; on 0 it is still the caller's. The flags count only when the pair has
// no set yet.
int dbTieNewEx(DrawingStruct* d, LONG subject, LONG subordinate, WORD flags, TieDataStruct* tie) {
    TieInfoStruct* set = tie ? TieNew(d, subject, subordinate, flags, nullptr, nullptr, 1) : nullptr;
    if (!set) return 0;
    set->ties.emplace_back(tie);
    return 1;
}

int dbTieMethodAddTie(AppStruct* app, DrawingStruct* d, TableEntry method, GraphicStruct* g1, GraphicStruct* g2,
                      WORD flags) {
    if (!d || !g1 || !g2) return 0;
    const LONG subject = GraphicGetID(g1), subordinate = GraphicGetID(g2);
    // While recording, no server is asked, yet the tie is stored as if one had agreed, so later
    // questions about the graph see it.
    if (tierecord::Recording()) {
        tierecord::Add(app, method, subject, subordinate, flags);
        return dbTieNewEx(d, subject, subordinate, flags, TieDataNew(TIE_DATA_ARRAY, method, 0.0));
    }
    VARIANT ok;
    VariantInit(&ok);
    const HRESULT hr = CallServer(app, d, method, u"AddTie", {I4(subject), I4(subordinate), I4(flags)}, &ok);
    const bool accepted = SUCCEEDED(hr) && IsTrue(ok);
    VariantClear(&ok);
    if (!accepted) return 0;
    return dbTieNewEx(d, subject, subordinate, flags, TieDataNew(TIE_DATA_ARRAY, method, 0.0));
}

// Only asks the server. The set and its ties stay as they are, and taking them out of the graph is
// left to the caller, through TieDelete.
int TieMethodDeleteTie(AppStruct* app, DrawingStruct* d, TableEntry method, LONG subordinate, TieInfoStruct* set,
                       GraphicStruct* graphic) {
    VARIANT none;
    VariantInit(&none);
    none.vt = VT_DISPATCH;
    none.pdispVal = graphic ? GraphicGetDispatch(graphic, 0) : nullptr;
    VARIANT ok;
    VariantInit(&ok);
    const HRESULT hr = CallServer(app, d, method, u"DeleteTie", {I4(TieInfoGetSubject(set)), I4(subordinate), none},
                                  &ok);
    VariantClear(&none);
    const bool done = SUCCEEDED(hr) && IsTrue(ok);
    VariantClear(&ok);
    return done ? 1 : 0;
}

// The dbTie calls share the cursor of the Tie calls, so the two cannot walk one drawing
// independently.
TieInfoStruct* dbTieGetStartPosition(DrawingStruct* d) {
    return TieGetStartPosition(d);
}
TieInfoStruct* dbTieGetNextPosition(DrawingStruct* d) {
    return TieGetNextPosition(d);
}
TieInfoStruct* dbTieGetInfoStruct(DrawingStruct* d, LONG subject, LONG subordinate) {
    return TieGetInfoStruct(d, subject, subordinate);
}

} // extern "C"

// Enters the method in the table of the current application; the answer is 0 when there is no
// table to enter it in.
TableEntry HostTieMethodAdd(const char* name, LONG type, const char* description, REFCLSID clsid) {
    return AddServer(TieGetServersTable(), name, type, description, clsid);
}
