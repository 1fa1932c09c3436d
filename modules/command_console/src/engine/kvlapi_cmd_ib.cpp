// Inspector-bar values: each running tool's fields as its property collection lists them, typed names
// and abbreviations selecting a field, typed values set and locked for one point, the locks the tool
// reports, the host's bar marking the field, and the dumps of the records.
#include "kvlapi_cmd_ib.h"

#include "kvlapi_app.h"
#include "kvlapi_appmain.h"
#include "kvlapi_cmd.h"
#include "kvlapi_cmd_drag.h"
#include "kvlbridge.h"
#include "prompt.h"
#include "recent.h"

#include <coredb.h>
#include <coredb/notify.h>
#include <coredb/toolsupport.h>
#include <dbnfapi.h>
#include <gxole.h>
#include <oleauto.h>
#include <tracelib.h>
#include <windows.h>

namespace kvlib {

constexpr const char* kIbTraceSource = "kvlapi_cmd_ib";
constexpr int kHighlightNotification = 109;
// The host's "WM_EXTERNAL_UI" request that moves the focus to a field of its bar.
constexpr WPARAM kFocusBarField = 23;
// The host's information answer of a field that locks.
constexpr WORD kLockableField = 6;

using Info = CKvlInspectorBarInfo;

void IbTrace(int line, const char* text) {
    if (g_bKVDebugEnable) KVDebugLine(kIbTraceSource, line, text);
}

// The records' dump to the debugger output, after every add and remove.
void Dump(const char* operation) {
    // Goes to the debugger whatever g_bKVDebugEnable says, unlike IbTrace.
    const CKvlInspectorBars& bars = commandInspectorBars();
    CString line;
    line.Format("%s\nCKvlInspectorBars: %d\n", operation, static_cast<int>(bars.records.size()));
    OutputDebugStringA(line);
    for (const auto& r : bars.records) {
        line.Format("%s: %x\n", static_cast<const char*>(r->name), r->toolId);
        OutputDebugStringA(line);
    }
}

// An index outside the list, including the -1 that the searches return, gives null. The pointer is
// borrowed from the list and ends when its record is replaced or removed.
Info* Record(int index) {
    CKvlInspectorBars& bars = commandInspectorBars();
    return index >= 0 && index < static_cast<int>(bars.records.size()) ? bars.records[static_cast<size_t>(index)].get()
                                                                         : nullptr;
}

// The first record of the tool id, or holding it as a property id; -1 for none.
int FindTool(UINT id) {
    // Both tests are made on one record before the next is tried, so the id given may be a tool's
    // or one of its fields'.
    const CKvlInspectorBars& bars = commandInspectorBars();
    for (size_t k = 0; k < bars.records.size(); ++k)
        if (bars.records[k]->toolId == id || bars.records[k]->PositionOf(static_cast<int>(id)) >= 0) return static_cast<int>(k);
    return -1;
}

// The first record whose names find the name (full or abbreviated, any case); -1 for none.
int FindFieldName(const char* name, int* position = nullptr) {
    const CKvlInspectorBars& bars = commandInspectorBars();
    for (size_t k = 0; k < bars.records.size(); ++k) {
        const int at = bars.records[k]->names.Find(name);
        if (at >= 0) {
            // Written on a hit alone, which is why callers preset their position to -1.
            if (position) *position = at;
            return static_cast<int>(k);
        }
    }
    return -1;
}

// Ends the field entry by setting both indexes to -1. Locks, marks and the host's bar are not
// touched.
void Deactivate() {
    CKvlInspectorBars& bars = commandInspectorBars();
    bars.activeInfo = -1;
    bars.activeField = -1;
}

// The record is kept as an index into the list, the field as a property id. Code that needs the
// field's place in the record's arrays converts it with PositionOf.
void Activate(int record, int propertyId) {
    CKvlInspectorBars& bars = commandInspectorBars();
    bars.activeInfo = record;
    bars.activeField = propertyId;
}

void Echo(const char* text) {
    promptShow(text, 0);
}

// The kinds used here are 1 for a cancel, 3 for a field name, 4 for a lock change and 5 for a
// value.
void Remember(int kind, const char* text) {
    recentAdd(kind, static_cast<int>(commandGetCurrentTool()), text);
}

// The const char* parameters turn CString arguments into plain pointers before they reach the
// variadic Format. Formats with fewer than three %s ignore the rest.
CString Formatted(const char* format, const char* a, const char* b = nullptr, const char* c = nullptr) {
    CString out;
    out.Format(format, a, b, c);
    return out;
}

// Marks (1) or unmarks (0) a field in the host's bar; a locked field that is not marked stays so.
void Highlight(Info& r, int position, int state) {
    // The mark means that the console itself locked the field for one point.
    // commandInspectorBarLock keeps quiet about reports on marked fields, and
    // commandInspectorBarEndPoint unlocks them.
    DWORD& flags = r.flags[position];
    const bool highlighted = (flags & Info::kHighlighted) != 0;
    if (highlighted == (state != 0)) return;
    // A lock that was there before the console came to it gets no mark, so the end of the point
    // will not release it.
    if ((flags & Info::kLocked) && !highlighted) return;
    flags = state ? (flags | Info::kHighlighted) : (flags & ~DWORD(Info::kHighlighted));
    CDbnfGraphicVariant application(static_cast<const void*>(AppGetCurrentApp()));
    CDbnfGraphicVariant name(r.names.GetAt(position));
    CDbnfGraphicVariant marked(static_cast<ULONG>(state ? 1 : 0));
    NotifyEngineNotify(nullptr, kIbTraceSource, __LINE__, kHighlightNotification, 1, 3, &application, &name, &marked);
}

// A field's prompt (its "Specify" line and, for a field that locks, the Ctrl+L line), its name and
// its value as the tool reports it; false when the record has no such property.
bool BuildPrompt(const Info& r, int propertyId, CString* prompt, CString* name, CString* value) {
    // The caller names the field by property id, while the property queries and the record's
    // arrays take its position. When the id is not in the record, the output strings are left
    // untouched.
    const int position = r.PositionOf(propertyId);
    if (position < 0) return false;
    *name = r.names.GetAt(position);
    const CString first = Formatted("Specify %s value:", *name);
    CString second;
    WORD info = 0;
    // An unlocked field named Length that can lock gives "Specify Length value:" and, on a second
    // line, "press <Ctrl+L> to lock value". For other fields the second line stays empty.
    if (SUCCEEDED(commandGetPropertyInfo(r.toolId, position, &info)) && info == kLockableField)
        second = (r.flags[position] & Info::kLocked) ? "press <Ctrl+L> to unlock value" : "press <Ctrl+L> to lock value";
    *prompt = Formatted("%s\r\n%s", first, second);
    commandGetPropertyValue(r.toolId, position, value);
    appShortenNumberText(*value);
    return true;
}

// A new record of the tool's fields; null when the tool has no command object or no collection.
std::unique_ptr<Info> BuildRecord(UINT toolId) {
    IHostCommand* command = nullptr;
    if (FAILED(commandGetToolCommand(toolId, &command)) || !command) return nullptr;
    // The record's propertyIds, flags and names are parallel: position k in each describes the
    // same field, so entries must be added to all three together.
    auto r = std::make_unique<Info>();
    BSTR name = nullptr;
    if (SUCCEEDED(command->GetName(0, &name))) r->name = gx::BstrToAnsi(name).c_str();
    SysFreeString(name);
    command->Release();
    IHostToolProperties* properties = nullptr;
    if (FAILED(commandGetToolProperties(toolId, &properties)) || !properties) return nullptr;
    r->toolId = toolId;
    IUnknown* unknown = nullptr;
    IEnumVARIANT* items = nullptr;
    if (SUCCEEDED(properties->Enum(&unknown)) && unknown &&
        SUCCEEDED(unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items))) && items) {
        items->Reset();
        for (;;) {
            VARIANT item;
            VariantInit(&item);
            ULONG fetched = 0;
            // At the end of the list Next returns S_FALSE, which still counts as success; the
            // fetched count is what ends the loop.
            if (FAILED(items->Next(1, &item, &fetched)) || fetched != 1) break;
            IHostToolProperty* property = nullptr;
            LONG id = 0;
            BSTR fieldName = nullptr;
            VARIANT_BOOL available = VARIANT_FALSE;
            // A field is kept only whole: a failing call ends the list with the fields read so far.
            const bool read = item.vt == VT_UNKNOWN && item.punkVal &&
                              SUCCEEDED(item.punkVal->QueryInterface(IID_IHostToolProperty, reinterpret_cast<void**>(&property))) &&
                              SUCCEEDED(property->GetId(&id)) && SUCCEEDED(property->GetName(&fieldName)) &&
                              SUCCEEDED(property->GetAvailable(&available));
            if (read) {
                r->propertyIds.Add(static_cast<DWORD>(id));
                // Availability as it was when the record was built; AvailableNow asks the tool
                // again when names are listed. No lock or mark is set, so adding a tool again
                // drops the old ones.
                r->flags.Add(available ? DWORD(Info::kAvailable) : DWORD(0));
                r->names.Add(gx::BstrToAnsi(fieldName).c_str());
            }
            // Runs for a half-read field too: SysFreeString accepts null, and the property is
            // released if it was obtained before a later call failed.
            SysFreeString(fieldName);
            if (property) property->Release();
            VariantClear(&item);
            if (!read) break;
        }
    }
    if (items) items->Release();
    if (unknown) unknown->Release();
    properties->Release();
    return r;
}

// Whether the tool reports the property at that position as available now.
bool AvailableNow(UINT toolId, int position) {
    IHostToolProperties* properties = nullptr;
    if (FAILED(commandGetToolProperties(toolId, &properties)) || !properties) return false;
    VARIANT key;
    VariantInit(&key);
    key.vt = VT_I4;
    // The key here is the field's position in the collection, not its property id.
    key.lVal = position;
    IHostToolProperty* property = nullptr;
    VARIANT_BOOL available = VARIANT_FALSE;
    const bool ok = SUCCEEDED(properties->Item(key, &property)) && property && SUCCEEDED(property->GetAvailable(&available));
    if (property) property->Release();
    properties->Release();
    // A missing collection, a missing property or a failing call all count as not available.
    return ok && available;
}

// The record's available field names joined by "/" after what `out` holds.
int AppendNames(const Info& r, CString* out) {
    // With X, Y and Z of which Y is not available, an empty string becomes "X/Z". A string that
    // already holds text gets a "/" before the first name too.
    int added = 0;
    for (int k = 0; k < r.names.GetCount(); ++k) {
        if (!AvailableNow(r.toolId, k)) continue;
        if (!out->IsEmpty()) *out += "/";
        *out += r.names.GetAt(k);
        added = 1;
    }
    return added;
}

// Also checks that the index still names a record, so callers go on to dereference
// Record(activeInfo) without a null test.
bool IsActive() {
    const CKvlInspectorBars& bars = commandInspectorBars();
    return bars.activeInfo != -1 && bars.activeField != -1 && Record(bars.activeInfo);
}

} // namespace kvlib

using namespace kvlib;

int CKvlInspectorBarInfo::PositionOf(int propertyId) const {
    for (INT_PTR k = 0; k < propertyIds.GetSize(); ++k)
        if (static_cast<int>(propertyIds[k]) == propertyId) return static_cast<int>(k);
    return -1;
}

CKvlInspectorBars& commandInspectorBars() {
    static CKvlInspectorBars bars;
    return bars;
}

// Forgets the records and the field entry without unlocking fields in the tool or unmarking them
// in the host's bar.
void commandInspectorBarReset() {
    commandInspectorBars() = CKvlInspectorBars{};
}

void commandInspectorBarUpdate(UINT toolId, int add) {
    if (add)
        commandInspectorBarAdd(toolId);
    else
        commandInspectorBarRemove(toolId);
}

void commandInspectorBarAdd(UINT toolId) {
    // Built before the list is touched, so a failed build leaves an earlier record of the tool in
    // place.
    std::unique_ptr<Info> r = BuildRecord(toolId);
    if (!r) {
        IbTrace(150, "Wrong Inspector Bar Info");
    } else {
        CKvlInspectorBars& bars = commandInspectorBars();
        const int found = FindTool(toolId);
        // Replacing in place keeps the indexes of the other records, and with them activeInfo,
        // valid.
        if (found >= 0)
            bars.records[static_cast<size_t>(found)] = std::move(r);
        else
            bars.records.push_back(std::move(r));
    }
    Dump("commandInspectorBarAdd");
}

void commandInspectorBarRemove(UINT toolId) {
    CKvlInspectorBars& bars = commandInspectorBars();
    const int found = bars.records.empty() ? -1 : FindTool(toolId);
    if (found >= 0) {
        // The field entry stays with its record: removing the active record ends it, removing one
        // before it moves its index.
        if (found == bars.activeInfo)
            Deactivate();
        else if (found < bars.activeInfo)
            --bars.activeInfo;
        // With activeInfo 2, removing record 0 has made it 1, which is where the same record
        // stands after this erase.
        bars.records.erase(bars.records.begin() + found);
    }
    Dump("commandInspectorBarRemove");
}

int commandInspectorBarIsActive() {
    return IsActive() ? 1 : 0;
}

int commandInspectorBarIsActiveField(const char* name) {
    // Compares records, not fields: any name found in the active record answers 1, even if another
    // of its fields is being entered.
    return IsActive() && FindFieldName(name) == commandInspectorBars().activeInfo ? 1 : 0;
}

WORD commandInspectorBarGetFieldType() {
    if (!IsActive()) return 0;
    const CKvlInspectorBars& bars = commandInspectorBars();
    const Info& r = *Record(bars.activeInfo);
    WORD type = 0;
    if (FAILED(commandGetPropertyInfo(r.toolId, r.PositionOf(bars.activeField), &type))) return 0;
    return type;
}

// Sets the active field in the tool without echo, history or lock, and leaves the entry open. The
// answer is 0 in every case.
int commandInspectorBarSetText(const char* text) {
    if (IsActive()) {
        const CKvlInspectorBars& bars = commandInspectorBars();
        commandSetToolFieldText(Record(bars.activeInfo)->toolId, bars.activeField, text);
    }
    return 0;
}

// Tests a value without setting it. An unknown name or unreadable type answers 0, and no value or
// VT_EMPTY answers 1.
int commandInspectorBarCheckValue(const char* name, const VARIANT* value) {
    int position = -1;
    const Info* r = Record(FindFieldName(name, &position));
    if (!r) return 0;
    WORD type = 0;
    if (FAILED(commandGetPropertyValType(r->toolId, position, &type))) return 0;
    if (!value || value->vt == VT_EMPTY) return 1;
    if (value->vt == VT_BSTR) {
        AppStruct* app = AppGetCurrentApp();
        double number = 0;
        // Text is judged by the drawing's number parser, so input in the drawing's units format
        // can pass; the field's own type is not consulted.
        return DrawingStdTextToNumeric(app ? AppRecActiveDrawing(app) : nullptr, gx::BstrToAnsi(value->bstrVal).c_str(), &number) ? 1 : 0;
    }
    VARIANT converted;
    VariantInit(&converted);
    // The conversion is a trial whose result is thrown away; it must still be cleared, since it
    // may own memory.
    const HRESULT hr = VariantChangeType(&converted, value, 0, type);
    VariantClear(&converted);
    return SUCCEEDED(hr) ? 1 : 0;
}

int commandInspectorBarGetNames(UINT toolId, CString* out) {
    if (!out) return 0;
    const CKvlInspectorBars& bars = commandInspectorBars();
    if (toolId) {
        const Info* r = Record(FindTool(toolId));
        return r ? AppendNames(*r, out) : 0;
    }
    int any = 0;
    for (const auto& r : bars.records) {
        // Each record is joined in a fresh string so that its names start without a "/". Two
        // records can give "X/Y", a line break, then "Radius"; records with nothing available add
        // no line.
        CString scratch;
        any |= AppendNames(*r, &scratch);
        if (scratch.IsEmpty()) continue;
        if (!out->IsEmpty()) *out += "\r\n";
        *out += scratch;
    }
    return any;
}

// Handles the two cancel words first, then looks the name up. A field of the active record
// switches or finishes the entry, an unknown name is taken as the active field's new value, and a
// field of another record starts a new entry. A null value means the field was chosen and its
// value is still to be typed. The answer is 0 when the input was not used.
int commandInspectorBarInput(const char* name, const char* value, int kind) {
    const CString n = name ? name : "";
    CKvlInspectorBars& bars = commandInspectorBars();
    if (n.CompareNoCase("*Cancel*") == 0) {
        if (!IsActive()) return 0;
        Deactivate();
        bridgePrintLine("*Cancel*");
        promptNewLine();
        Remember(1, "*Cancel*");
        return 1;
    }
    // The quiet form of the cancel: no echo and no history. Enter, fed points and echoed points
    // use it to drop an entry, and the answer tells whether there was one.
    if (n.CompareNoCase("*ib_Cancel*") == 0) {
        if (!IsActive()) return 0;
        Deactivate();
        return 1;
    }
    int position = -1;
    const int r = FindFieldName(n, &position);
    CString prompt, fieldName, current;

    if (r == bars.activeInfo) {
        // Both indexes are -1: the name is unknown and no field is waiting for a value, so the
        // text is not for the inspector bar.
        if (r == -1) return 0;
        Info& info = *Record(r);
        bars.activeField = static_cast<int>(info.propertyIds[position]);
        // A value that arrives with the name is echoed and remembered, not sent to the tool, and
        // ends the entry.
        if (value) {
            Echo(Formatted(">%s", n));
            BuildPrompt(info, bars.activeField, &prompt, &fieldName, &current);
            Echo(prompt);
            Echo(value);
            Deactivate();
            Remember(3, n);
            Remember(5, value);
        } else {
            BuildPrompt(info, bars.activeField, &prompt, &fieldName, &current);
            Echo(prompt);
            // Puts the field's present value into the input line; the entry stays open, and the
            // next unknown text becomes its new value.
            bridgeSetInput(current);
            Remember(3, n);
        }
        return 1;
    }

    if (r == -1) {
        if (value)
            IbTrace(520, "Unknown Inspector Bar field: exists in Inspector Bar/Fly Bar but not in Toll's property collection");
        if (!IsActive()) return 0;
        // The text is the new value of the active field.
        Info& info = *Record(bars.activeInfo);
        commandSetToolFieldText(info.toolId, bars.activeField, n);
        // Read back after setting, so the history gets the value as the tool reports it rather
        // than the text that was typed.
        BuildPrompt(info, bars.activeField, &prompt, &fieldName, &current);
        Remember(5, current);
        // Must come before Deactivate, because a property id of -1 means the active field. The
        // lock is marked, so commandInspectorBarEndPoint releases it after the point.
        commandInspectorBarLock(-1, -1, 1, 1);
        Deactivate();
        promptNewLine();
        return 1;
    }

    // A field of another record, or no field entry yet.
    Info& info = *Record(r);
    const int propertyId = static_cast<int>(info.propertyIds[position]);
    if (value) {
        // Made active for the length of this block, because the lock call below finds its field
        // through the active entry.
        Activate(r, propertyId);
        Echo(Formatted(">%s", n));
        if (BuildPrompt(info, propertyId, &prompt, &fieldName, &current)) {
            Echo(prompt);
            Echo(Formatted(">%s", value));
            Echo(value);
            // Stores the full field name from the record, so an abbreviation that was typed does
            // not reach the history.
            Remember(3, fieldName);
            Remember(5, current);
        }
        // The kind is looked at here alone; with any other value the field is echoed but not
        // locked.
        if (kind == 2) commandInspectorBarLock(-1, -1, 1, 1);
        Deactivate();
        promptNewLine();
        return 1;
    }
    const HWND console = appGetConsoleWindow();
    const HWND focus = GetFocus();
    // With the focus in the console or one of its children, the value is typed here. Otherwise the
    // entry is dropped and the host is asked to put the focus on the field in its own bar.
    if (console && focus && (focus == console || IsChild(console, focus))) {
        Activate(r, propertyId);
        BuildPrompt(info, propertyId, &prompt, &fieldName, &current);
        Echo(prompt);
        bridgeSetInput(current);
        Remember(3, fieldName);
        return 1;
    }
    Deactivate();
    promptNewLine();
    if (propertyId == -1) {
        IbTrace(590, "Unknown Inspector Bar field ?");
        return 1;
    }
    // The low word is the property id plus one and the high word is 1, so id 4 is sent as
    // 0x00010005. Being posted, the request is handled after this returns.
    PostMessageA(appGetMainWindow(), appMsgExternalUi(), kFocusBarField, MAKELONG(propertyId + 1, 1));
    return 1;
}

// Works in two directions. With propertyId -1 the console asks the tool to change the active
// field's lock; with a real id the tool's own report is recorded or shown. The request leaves the
// locked flag alone; the report branch for the active record updates it.
int commandInspectorBarLock(int toolId, int propertyId, int lock, int force) {
    CKvlInspectorBars& bars = commandInspectorBars();
    if (propertyId == -1) {
        if (!IsActive()) return 0;
        Info& info = *Record(bars.activeInfo);
        const int position = info.PositionOf(bars.activeField);
        if (position < 0) return 0;
        // Done before the tool is asked, so that a report of this lock finds the field marked and
        // is not echoed as the user's own.
        Highlight(info, position, force);
        const bool locked = (info.flags[position] & Info::kLocked) != 0;
        // With lock and force both set, a locked field stays as it is. Without this test the
        // toggle below would unlock it.
        if (lock && force && locked) return 0;
        return commandSetToolFieldLock(info.toolId, position, locked ? 0 : 1);
    }
    const int r = FindTool(static_cast<UINT>(toolId));
    if (r == -1) return 0;
    const char* word = lock ? "*Lock*" : "*Unlock*";
    CString prompt, fieldName, current;
    if (r == bars.activeInfo && IsActive()) {
        Info& info = *Record(r);
        const int position = info.PositionOf(bars.activeField);
        BuildPrompt(info, bars.activeField, &prompt, &fieldName, &current);
        const bool highlighted = position >= 0 && (info.flags[position] & Info::kHighlighted);
        // For a field Length at 12 this shows ">*Lock* Length value 12". A marked field was locked
        // by the console, so it gets neither the echo nor a history entry.
        if (!highlighted) Echo(Formatted(">%s %s value %s", word, fieldName, current));
        if (position >= 0)
            info.flags[position] = lock ? (info.flags[position] | Info::kLocked) : (info.flags[position] & ~DWORD(Info::kLocked));
        if (!highlighted) {
            bridgeSetInput(current);
            Remember(4, word);
        }
        return 1;
    }
    Info& info = *Record(r);
    // With no entry open on this record, the report is shown and followed by a fresh prompt line.
    // An id that the record does not hold shows nothing, yet the answer is still 1.
    if (BuildPrompt(info, propertyId, &prompt, &fieldName, &current)) {
        const int position = info.PositionOf(propertyId);
        if (!(info.flags[position] & Info::kHighlighted)) {
            Echo(prompt);
            Echo(Formatted(">%s %s value %s", word, fieldName, current));
            promptNewLine();
            Remember(4, fieldName);
        }
    }
    return 1;
}

// Ends the one-point locks after a point, an Enter or a cancel. Fields that are locked but not
// marked keep their lock.
int commandInspectorBarEndPoint() {
    int answer = 1;
    for (const auto& r : commandInspectorBars().records) {
        for (int k = 0; k < static_cast<int>(r->flags.GetSize()); ++k) {
            if (!(r->flags[k] & Info::kHighlighted)) continue;
            // The tool is asked while the mark is still set, so that its unlock report stays
            // silent. One failed unlock makes the whole answer 0, but the remaining fields are
            // still handled; with nothing marked the answer is 1.
            if (r->flags[k] & Info::kLocked) answer &= commandSetToolFieldLock(r->toolId, k, 0);
            r->flags[k] &= ~DWORD(Info::kLocked);
            Highlight(*r, k, 0);
        }
    }
    return answer;
}
