// Command aliases: the two maps, their settings file in the profile folder, the default table and
// the host's own alias lists.
#include "kvlapi_settings.h"

#include "kvlapi_appmain.h"

#include <coredb.h>
#include <gxole.h>
#include <gxwin.h>
#include <hostcom.h>
#include <oleauto.h>
#include <shellapi.h>
#include <tracelib.h>
#include <xmlsettings.h>

#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// Keeps two maps in step: alias to command, and command to its comma list of aliases.
// commandLoadAliases fills them from the ET_Aliases section, rebuilds the lists from those pairs
// and then merges defaults for the host's commands. Defaults come from the resource table first,
// then from the host's own list, and at last from a name made out of the menu path. Changes reach
// the settings file through appWriteSetting, which holds them back while a BatchScope is alive.
constexpr char kSettingsFile[] = "cmdconsole.txt";
constexpr char kAliasSection[] = "ET_Aliases";
constexpr char kListSection[] = "ET_Command_Aliases";
constexpr char kAliasTable[] = "IDR_KVLCMD_ALIAS";
// A settings line longer than this is not text a person wrote: the file is not read.
constexpr int kMaxSettingsLine = 64 * 1024;
// The maps hold a few thousand entries: a hash table of this size keeps lookups short.
constexpr UINT kMapHashSize = 4099;

// InitHashTable may only be called on an empty map, so the size is set before the first entry goes
// in.
CMapStringToString& Fresh(CMapStringToString& map) {
    if (map.IsEmpty()) map.InitHashTable(kMapHashSize);
    return map;
}

// The pieces of a comma list; empty pieces vanish.
std::vector<CString> SplitList(const char* list) {
    std::vector<CString> pieces;
    if (!list) return pieces;
    const char* p = list;
    while (*p) {
        const char* comma = std::strchr(p, ',');
        const size_t n = comma ? size_t(comma - p) : std::strlen(p);
        // Pieces are not trimmed: "a,,b," gives "a" and "b", while "a, b" gives "a" and " b".
        if (n) pieces.emplace_back(p, int(n));
        p += n;
        if (*p == ',') ++p;
    }
    return pieces;
}

CString JoinList(const std::vector<CString>& pieces) {
    CString list;
    for (const CString& piece : pieces) {
        if (!list.IsEmpty()) list += ',';
        list += piece;
    }
    return list;
}

// The comparison is case-sensitive, as are the lookups in the alias maps.
bool Contains(const std::vector<CString>& pieces, const CString& alias) {
    for (const CString& piece : pieces)
        if (piece == alias) return true;
    return false;
}

// A null file name selects cmdconsole.txt.
std::string SettingsPath(const char* fileName) {
    CString path;
    appGetSettingsPath(&path, fileName);
    return std::string(path.GetString(), size_t(path.GetLength()));
}

// ---- writes held back while the maps are filled ---------------------------------------------------
// Loading and merging write a key per alias and per command; the writes to the settings file are
// gathered and given to the profile functions once, each key with its last value, in the order the
// file would have had after writing them one by one.
struct PendingWrite {
    std::string section, key, value;
    bool remove = false;
};

// `depth` counts the open BatchScopes. `last` must point at the newest entry of each key, because
// HoldWrite decides by that entry whether to update or append.
struct WriteBatch {
    int depth = 0;
    std::vector<PendingWrite> writes;
    std::unordered_map<std::string, size_t> last; // section '\n' key -> index in writes
};

WriteBatch& Batch() {
    static WriteBatch batch;
    return batch;
}

// Writing a=1, b=2, a=3 leaves a=3, b=2. Writing a=1, deleting a and writing a=2 leaves a removal
// in the first place and a=2 at the end. A null value means removal.
void HoldWrite(const char* section, const char* key, const char* value) {
    WriteBatch& b = Batch();
    std::string id = std::string(section) + '\n' + key;
    auto it = b.last.find(id);
    if (it != b.last.end()) {
        PendingWrite& w = b.writes[it->second];
        if (!w.remove) {
            // The key was written in this batch: it keeps its place.
            w.remove = !value;
            w.value = value ? value : "";
            return;
        }
        // The key is already marked for removal, so a second removal adds nothing.
        if (!value) return;
        // Deleted, then written again: it goes where a new key goes, after the earlier writes.
    }
    // The index now points at the new entry; an earlier removal of the same key stays in the list
    // and is carried out first.
    b.last[id] = b.writes.size();
    b.writes.push_back(PendingWrite{section, key, value ? value : "", !value});
}

// Scopes may nest: commandLoadAliases opens one and commandMergeDefaultAliases another, and only
// the end of the outermost writes the file. Until then, reading the file does not show the held
// changes.
class BatchScope {
public:
    BatchScope() { ++Batch().depth; }
    ~BatchScope() {
        WriteBatch& b = Batch();
        if (--b.depth > 0) return;
        std::vector<PendingWrite> writes;
        // The batch is emptied before the file is written, so the next scope starts with no old
        // entries or indexes.
        writes.swap(b.writes);
        b.last.clear();
        if (writes.empty()) return;
        const std::string path = SettingsPath(nullptr);
        std::vector<gx::ProfileWrite> batch;
        batch.reserve(writes.size());
        for (const PendingWrite& w : writes)
            batch.push_back(gx::ProfileWrite{w.section, w.key, w.value, w.remove});
        gx::WritePrivateProfileStrings(path.c_str(), batch);
    }
    BatchScope(const BatchScope&) = delete;
    BatchScope& operator=(const BatchScope&) = delete;
};

// ---- reading the settings file ----------------------------------------------------------------
struct SettingsPair {
    CString key, value;
    int line = 0;
};

// Names a problem of the settings file through the trace library, tracing on or off.
void TraceSettings(const std::string& path, int line, const char* reason) {
    KVDebugLine(path.c_str(), line, reason);
}

// The pairs of a section in file order (see appReadSettingsSection). A file that is not text (a NUL
// byte, a line past kMaxSettingsLine) or cannot be opened, other than a missing one, is named and
// gives no pair.
std::vector<SettingsPair> ReadSection(const char* section) {
    std::vector<SettingsPair> pairs;
    const std::string path = SettingsPath(nullptr);
    CString header;
    header.Format("[%s]", section ? section : "");
    CStdioFile file;
    CFileException error;
    if (!file.Open(path.c_str(), CFile::modeRead | CFile::typeText, &error)) {
        // A missing file is the normal state before any alias was saved and is not traced.
        if (error.m_cause != CFileException::fileNotFound) TraceSettings(path, 0, "the settings file cannot be opened");
        return pairs;
    }
    const char* problem = nullptr;
    int lineNumber = 0;
    try {
        CString line;
        bool inSection = false;
        while (file.ReadString(line)) {
            ++lineNumber;
            // Both checks run on every line read, including those before the section; lines after
            // the end of the section are never reached.
            if (line.GetLength() > kMaxSettingsLine) {
                problem = "a line is longer than 64 KiB: the settings file is not read";
                break;
            }
            // strlen stops at the first NUL while GetLength counts the whole line, so a difference
            // means a NUL inside it.
            if (int(std::strlen(line)) != line.GetLength()) {
                problem = "a NUL byte: the settings file is not read";
                break;
            }
            if (!inSection) {
                // The whole line must equal the header apart from case; a trailing space prevents
                // the match.
                inSection = line.CompareNoCase(header) == 0;
                continue;
            }
            const int eq = line.Find('=');
            // The first line without '=' ends the section, be it the next header, a blank line or
            // a remark.
            if (eq < 0) break;
            SettingsPair pair;
            // The split is at the first '=', so "a=b=c" gives key "a" and value "b=c". Spaces
            // around either part are kept.
            pair.key = line.Left(eq);
            pair.value = line.Mid(eq + 1);
            pair.line = lineNumber;
            if (pair.key.IsEmpty()) continue;
            // Names from commandMakeAliasName are lower-case as well, and map lookups are exact,
            // so keys from the file must have the same form. The value keeps its case.
            pair.key.MakeLower();
            pairs.push_back(std::move(pair));
        }
    } catch (CFileException* e) {
        // What was read so far stays.
        e->Delete();
    }
    if (problem) {
        TraceSettings(path, lineNumber, problem);
        // Pairs read before the bad line are dropped too, so a damaged file never gives half a
        // section.
        pairs.clear();
    }
    return pairs;
}

// ---- the host's commands --------------------------------------------------------------------------
CString FromBstr(BSTR text) {
    // Takes over the BSTR and frees it, so callers must not use it afterwards. A null string is
    // fine for SysFreeString.
    const std::string ansi = gx::BstrToAnsi(text);
    SysFreeString(text);
    return CString(ansi.c_str());
}

// The caller owns the returned reference and must release it; null means that the host gave no
// application interface.
IHostApplication* HostApplication() {
    IHostCustomApplication* custom = AppGetCustomInterface(AppGetCurrentApp());
    if (!custom) return nullptr;
    IHostApplication* host = nullptr;
    if (FAILED(custom->QueryInterface(IID_IHostApplication, reinterpret_cast<void**>(&host)))) host = nullptr;
    custom->Release();
    return host;
}

// Merges one command's defaults; true when the walk should stop (the one command named was it).
// `hostList` gives the host's own alias list of the command.
template <class HostList>
bool MergeCommand(const CString& command, const char* only, HostList hostList) {
    if (command.IsEmpty()) return false;
    CString defaults;
    // The resource table wins over the host: its list is asked for here only when the table has no
    // row for the command.
    const bool hostListed = !commandFindDefaultAliases(command, &defaults);
    if (hostListed) defaults = hostList();
    if (only) {
        const std::u16string a = gx::AnsiToWide(command.GetString()), b = gx::AnsiToWide(only);
        BSTR left = SysAllocString(reinterpret_cast<const OLECHAR*>(a.c_str()));
        BSTR right = SysAllocString(reinterpret_cast<const OLECHAR*>(b.c_str()));
        // With flags 0 the comparison respects case, unlike the table lookup, which ignores it.
        const HRESULT order = VarBstrCmp(left, right, LOCALE_USER_DEFAULT, 0);
        SysFreeString(left);
        SysFreeString(right);
        if (order != VARCMP_EQ) return false;
    }
    if (hostListed) {
        commandAddHostAliases(command, defaults);
    } else {
        // commandSetAliases drops aliases that other commands hold. If none was left, the command
        // still has no list and the host's aliases get their turn.
        commandSetAliases(command, defaults);
        CString list;
        if (!commandAliasLists().Lookup(command, list)) commandAddHostAliases(command, hostList());
    }
    // With one command named, the walk ends here whether or not an alias was added.
    return only != nullptr;
}

// The command objects of IHostCommands, in the host's order.
void MergeCommandObjects(IHostApplication* host, const char* only) {
    IHostCommands* commands = nullptr;
    if (FAILED(host->QueryInterface(IID_IHostCommands, reinterpret_cast<void**>(&commands))) || !commands) return;
    IUnknown* unknown = nullptr;
    IEnumVARIANT* items = nullptr;
    if (SUCCEEDED(commands->EnumCommands(&unknown)) && unknown) {
        if (FAILED(unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&items)))) items = nullptr;
        // `items` holds its own reference, so the enumerator's IUnknown can go at once.
        unknown->Release();
    }
    commands->Release();
    if (!items) return;
    for (;;) {
        VARIANT item;
        VariantInit(&item);
        ULONG fetched = 0;
        if (items->Next(1, &item, &fetched) != S_OK || fetched != 1) break;
        IHostCommand* command = nullptr;
        // The item may hold either kind of interface pointer. QueryInterface takes a separate
        // reference, so `command` outlives the VariantClear below.
        if ((item.vt == VT_UNKNOWN || item.vt == VT_DISPATCH) && item.punkVal &&
            FAILED(item.punkVal->QueryInterface(IID_IHostCommand, reinterpret_cast<void**>(&command))))
            command = nullptr;
        VariantClear(&item);
        if (!command) continue;
        BSTR name = nullptr;
        // A command whose name cannot be read gets an empty path, which MergeCommand skips.
        const CString path = SUCCEEDED(command->GetName(0, &name)) ? FromBstr(name) : CString();
        const bool stop = MergeCommand(path, only, [command] {
            BSTR list = nullptr;
            return SUCCEEDED(command->GetAliases(nullptr, &list)) ? FromBstr(list) : CString();
        });
        // Released before the test, so that leaving the loop early does not leak the command.
        command->Release();
        if (stop) break;
    }
    items->Release();
}

// The commands by position (IHostApplication slot 78) until the host has no more.
void MergeCommandPositions(IHostApplication* host, const char* only) {
    for (LONG position = 0;; ++position) {
        VARIANT key;
        VariantInit(&key);
        key.vt = VT_I4;
        key.lVal = position;
        BSTR path = nullptr;
        if (FAILED(host->GetCommandMenuPath(key, &path))) {
            // The string is freed even after a failure, in case the call had set it.
            SysFreeString(path);
            break;
        }
        const bool stop = MergeCommand(FromBstr(path), only, [host, key] {
            BSTR list = nullptr;
            return SUCCEEDED(host->GetCommandAliases(key, &list)) ? FromBstr(list) : CString();
        });
        if (stop) break;
    }
}

// Uses alias u for a command that has no list yet.
void UseAlias(const char* command, const CString& alias) {
    // Both maps and both file sections change together. SetAt replaces the whole list with this
    // one alias, which is why the command must not have a list yet.
    Fresh(commandAliasMap()).SetAt(alias, command);
    Fresh(commandAliasLists()).SetAt(command, alias);
    appWriteSetting(kAliasSection, alias, command, nullptr);
    appWriteSetting(kListSection, command, alias, nullptr);
}

bool AliasTaken(const CString& alias) {
    CString command;
    return commandAliasMap().Lookup(alias, command);
}

// lstrcmpiA compares by the user's locale, so menu paths with accented letters also match without
// regard to case.
bool EqualNoCase(const char* a, const char* b) {
    return lstrcmpiA(a, b) == 0;
}

} // namespace

// Maps an alias to the menu path of its command. Keys are compared exactly, so an alias typed in
// another case is not found.
CMapStringToString& commandAliasMap() {
    static CMapStringToString map;
    return map;
}

// Maps a menu path to its aliases, joined by commas in the order they were added. A command whose
// last alias is unassigned loses its entry; commandAddDefaultAlias takes a missing entry as the
// sign that a default is wanted.
CMapStringToString& commandAliasLists() {
    static CMapStringToString map;
    return map;
}

// ---- the settings file ----------------------------------------------------------------------------

int appGetSettingsPath(CString* out, const char* fileName) {
    // The first call only asks for the length; the buffer gets one more byte for the terminating
    // NUL.
    const int folderLength = kvGetCurrentProfilePath(nullptr, 0);
    std::string path(size_t(folderLength > 0 ? folderLength : 0) + 1, '\0');
    const int written = kvGetCurrentProfilePath(path.data(), int(path.size()));
    // Capping at the length first reported keeps the terminator out of the path. If no folder is
    // given, the result is the bare file name.
    path.resize(size_t(written > 0 ? std::min(written, folderLength) : 0));
    // No separator is put in between, so the folder has to end with one.
    path += fileName ? fileName : kSettingsFile;
    if (out) *out = CString(path.c_str(), int(path.size()));
    return int(path.size());
}

BOOL appWriteSetting(const char* section, const char* key, const char* value, const char* fileName) {
    // Only single keys of the default file are held back; another file or the removal of a whole
    // section is written at once. TRUE then means held, not yet on disk. A null value deletes the
    // key.
    if (Batch().depth > 0 && !fileName && section && key) {
        HoldWrite(section, key, value);
        return TRUE;
    }
    const std::string path = SettingsPath(fileName);
    return WritePrivateProfileStringA(section, key, value, path.c_str()) > 0;
}

BOOL appDeleteSettingsSection(const char* section) {
    const std::string path = SettingsPath(nullptr);
    // A null key makes the profile function delete the whole section. This bypasses the batch, so
    // a held write to the section would still be applied later.
    return WritePrivateProfileStringA(section, nullptr, nullptr, path.c_str());
}

// Either array may be null; when both are given, equal indexes belong to the same pair.
void appReadSettingsSection(const char* section, CStringArray* keys, CStringArray* values) {
    for (const SettingsPair& pair : ReadSection(section)) {
        if (keys) keys->Add(pair.key);
        if (values) values->Add(pair.value);
    }
}

int appAppendSettingsLine(const char* key, const char* value, const char* fileName) {
    const std::string path = SettingsPath(fileName);
    CStdioFile file;
    try {
        // modeNoTruncate keeps the existing content, and modeCreate makes the file when it is
        // missing. The line goes to the very end, whichever section stands last.
        if (!file.Open(path.c_str(), CFile::modeCreate | CFile::modeNoTruncate | CFile::modeWrite | CFile::typeText))
            return 0;
        file.SeekToEnd();
        CString line;
        line.Format("%s=%s\n", key ? key : "", value ? value : "");
        file.WriteString(line);
        file.Flush();
        // Closed inside the try block so that an error while writing out the last data still gives
        // 0.
        file.Close();
    } catch (CFileException* e) {
        e->Delete();
        return 0;
    }
    return 1;
}

BOOL appOpenSettingsFile() {
    const std::string path = SettingsPath(nullptr);
    const HINSTANCE result = ShellExecuteA(nullptr, "open", path.c_str(), nullptr, "", SW_SHOWNORMAL);
    // ShellExecute reports success by a value above 32; smaller ones are error codes.
    return reinterpret_cast<INT_PTR>(result) > 32;
}

// ---- the alias operations ---------------------------------------------------------------------------

void commandLoadAliases() {
    CMapStringToString& aliases = Fresh(commandAliasMap());
    CMapStringToString& lists = Fresh(commandAliasLists());
    // Aliases already in memory are kept, so a second call does nothing until commandClearAliases
    // has emptied the map.
    if (!aliases.IsEmpty()) return;
    // From here on all writes are held, including those of the merge at the end, and go to the
    // file when this function returns.
    BatchScope batch;
    std::string path;
    for (const SettingsPair& pair : ReadSection(kAliasSection)) {
        // A pair that would break the maps is skipped: an alias that a list cannot hold, one without
        // a command, one listed again (the first pair wins, as the profile functions' first key does).
        const char* reason = nullptr;
        CString holder;
        if (pair.key.Find(',') >= 0)
            reason = "an alias with ',' cannot stand in a list: skipped";
        else if (pair.value.IsEmpty())
            reason = "an alias without a command: skipped";
        else if (aliases.Lookup(pair.key, holder))
            reason = "the alias is listed again: the first pair wins, this one is skipped";
        if (reason) {
            if (path.empty()) path = SettingsPath(nullptr);
            CString text;
            text.Format("\"%s=%s\": %s", pair.key.GetString(), pair.value.GetString(), reason);
            TraceSettings(path, pair.line, text);
            continue;
        }
        aliases.SetAt(pair.key, pair.value);
        // The index operator adds an empty list for a command seen for the first time. Pairs
        // "o=File|Open" and "op=File|Open" make the list "o" and then "o,op"; both are written,
        // but the batch keeps only the last.
        CString& list = lists[pair.value];
        if (!list.IsEmpty()) list += ',';
        list += pair.key;
        appWriteSetting(kListSection, pair.value, list, nullptr);
    }
    // Runs after the file's pairs are in, so a default alias cannot take one that the user has
    // given to another command.
    commandMergeDefaultAliases(nullptr);
}

BOOL commandFindAlias(const char* alias, CString* command) {
    CString found;
    // On failure `command` keeps its old value.
    if (!alias || !commandAliasMap().Lookup(alias, found)) return FALSE;
    if (command) *command = found;
    return TRUE;
}

void commandSetAliases(const char* menuPath, const char* list) {
    if (!menuPath) return;
    const std::vector<CString> added = SplitList(list);
    // An empty list changes nothing; it does not clear the command's aliases.
    if (added.empty()) return;
    CMapStringToString& aliases = Fresh(commandAliasMap());
    CMapStringToString& lists = Fresh(commandAliasLists());
    CString current;
    lists.Lookup(menuPath, current);
    // The present aliases come first and new ones follow, so the order of the list stays stable.
    std::vector<CString> combined = SplitList(current);
    for (const CString& alias : added)
        if (!Contains(combined, alias)) combined.push_back(alias);

    std::vector<CString> kept;
    for (const CString& alias : combined) {
        CString holder;
        // An alias held by another command stays there. Setting "o,op" for "File|Open" while "o"
        // belongs to "Edit|Options" keeps just "op". The holder is compared without regard to
        // case, so the same path in another case counts as this command.
        if (aliases.Lookup(alias, holder) && !holder.IsEmpty() && !EqualNoCase(holder, menuPath)) continue;
        kept.push_back(alias);
        aliases.SetAt(alias, menuPath);
        appWriteSetting(kAliasSection, alias, menuPath, nullptr);
    }
    if (kept.empty()) {
        // With nothing kept, the entry is removed rather than left empty, so that the command
        // counts as having no list.
        lists.RemoveKey(menuPath);
        appWriteSetting(kListSection, menuPath, nullptr, nullptr);
    } else {
        const CString joined = JoinList(kept);
        lists.SetAt(menuPath, joined);
        appWriteSetting(kListSection, menuPath, joined, nullptr);
    }
}

// Works on the alias map and its section only. The lists of the commands still name these aliases
// until commandUnassignAliases takes them out.
void commandRemoveAliases(const char* list) {
    for (const CString& alias : SplitList(list)) {
        commandAliasMap().RemoveKey(alias);
        appWriteSetting(kAliasSection, alias, nullptr, nullptr);
    }
}

// The counterpart of commandRemoveAliases: it changes the command's list and leaves the alias map
// alone. The result is 1 in every case, also for an unknown command.
int commandUnassignAliases(const char* menuPath, const char* list) {
    CString current;
    if (!menuPath || !commandAliasLists().Lookup(menuPath, current)) return 1;
    const std::vector<CString> removed = SplitList(list);
    std::vector<CString> rest;
    for (const CString& alias : SplitList(current))
        if (!Contains(removed, alias)) rest.push_back(alias);
    if (rest.empty()) {
        commandAliasLists().RemoveKey(menuPath);
        appWriteSetting(kListSection, menuPath, nullptr, nullptr);
    } else {
        const CString joined = JoinList(rest);
        commandAliasLists().SetAt(menuPath, joined);
        appWriteSetting(kListSection, menuPath, joined, nullptr);
    }
    return 1;
}

// Empties the maps only; the settings file is untouched, so the next commandLoadAliases reads it
// again.
int commandClearAliases() {
    commandAliasMap().RemoveAll();
    commandAliasLists().RemoveAll();
    return 1;
}

// A null path merges every command. Both walks run even when the first has found the command; this
// does no harm, since aliases already listed are not added twice and host defaults are skipped for
// a command with a list.
void commandMergeDefaultAliases(const char* menuPath) {
    IHostApplication* host = HostApplication();
    if (!host) return;
    BatchScope batch;
    MergeCommandObjects(host, menuPath);
    MergeCommandPositions(host, menuPath);
    host->Release();
}

BOOL commandFindDefaultAliases(const char* menuPath, CString* list) {
    // Cleared first, so a caller never sees an old list after FALSE.
    if (list) list->Empty();
    if (!menuPath) return FALSE;
    const HINSTANCE module = appGetResourceModule();
    HRSRC found = FindResourceA(module, kAliasTable, RT_RCDATA);
    if (!found) return FALSE;
    HGLOBAL loaded = LoadResource(module, found);
    const void* table = LockResource(loaded);
    const BOOL result = table && commandFindAliasRow(table, SizeofResource(module, found), menuPath, list);
    FreeResource(loaded);
    return result;
}

// The table is a run of NUL-terminated pairs, path then aliases, closed by an empty path:
// "File|Open\0o,op\0\0". Searching for "file|open" gives "o,op".
BOOL commandFindAliasRow(const void* table, size_t size, const char* menuPath, CString* list) {
    const char* p = static_cast<const char*>(table);
    const char* end = p + size;
    while (p < end) {
        const char* pathEnd = static_cast<const char*>(std::memchr(p, 0, size_t(end - p)));
        if (!pathEnd || pathEnd == p) return FALSE; // cut short, or the empty path that ends the table
        const char* aliases = pathEnd + 1;
        // If the path's NUL was the last byte, the remaining size is 0, memchr finds nothing and
        // the row counts as cut short.
        const char* aliasesEnd = static_cast<const char*>(std::memchr(aliases, 0, size_t(end - aliases)));
        if (!aliasesEnd) return FALSE;
        if (EqualNoCase(p, menuPath)) {
            if (list) *list = CString(aliases, int(aliasesEnd - aliases));
            return TRUE;
        }
        p = aliasesEnd + 1;
    }
    return FALSE;
}

// At most one alias is added, since commandAddDefaultAlias does nothing once the command has a
// list. With "x,y" and "x" taken, a name made from the path is tried before "y". An empty list
// adds nothing, not even a made name.
void commandAddHostAliases(const char* menuPath, const char* list) {
    for (const CString& alias : SplitList(list))
        commandAddDefaultAlias(menuPath, alias);
}

void commandAddDefaultAlias(const char* menuPath, const char* alias) {
    if (!menuPath || !*menuPath) return;
    CString list;
    const bool hasList = commandAliasLists().Lookup(menuPath, list);
    // A command that already has aliases, from the file or from an earlier default, is left as it
    // is.
    if (hasList) return;
    const CString name = commandMakeAliasName(alias ? alias : "");
    if (!name.IsEmpty() && !AliasTaken(name)) {
        UseAlias(menuPath, name);
        return;
    }
    // A name made from the menu path: without its first level, then whole.
    const char* bar = std::strchr(menuPath, '|');
    // "File|Save As" gives "save_as" here and "file_save_as" below. Without a '|' both attempts
    // make the same name.
    const CString shorter = commandMakeAliasName(bar ? bar + 1 : menuPath);
    if (!shorter.IsEmpty() && !AliasTaken(shorter)) {
        UseAlias(menuPath, shorter);
        return;
    }
    const CString whole = commandMakeAliasName(menuPath);
    if (!whole.IsEmpty() && !AliasTaken(whole)) {
        UseAlias(menuPath, whole);
        return;
    }
    if (g_bKVDebugEnable) KVDebugLine("kvlapi_cmd", 1527, "Unexpected form of Command Name");
}

// Makes a name that can stand in a comma list: " &Save (All)/Now" becomes "save_all_now".
// Neighbouring separators are not merged, so "a, b" gives "a__b". Text made only of dropped
// characters gives an empty name, which callers must test for.
CString commandMakeAliasName(const CString& text) {
    CString in = text;
    in.Trim();
    CString out;
    for (int i = 0; i < in.GetLength(); ++i) {
        const char c = in[i];
        switch (c) {
        case '(':
        case ')':
        case '&':
            // Brackets and the menu's '&' mnemonic mark vanish without leaving a gap.
            break;
        case ' ':
        case ',':
        case '|':
        case '/':
        case '\\':
        case '+':
        case '-':
        case ':':
        case '*':
            // The comma must not survive, because SplitList would cut the alias in two.
            out += '_';
            break;
        default:
            out += c;
        }
    }
    out.MakeLower();
    return out;
}
