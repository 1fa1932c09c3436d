// The application tables filled on first request: the header variables of the variable table (named,
// described and valued from the profile's [Drawing_Defaults]), the file filters of the plug-in folder
// and the named colours. Also the filter strings and the storage-file extensions.
#include "records.h"

#include "hostloader.h"
#include "settings.h"

#include <cstring>
#include <mutex>
#include <set>

namespace {

// The table row and KeepAppStringVariable share this name, so the key written to the profile is
// the key AppVariables reads back.
constexpr const char kPublishToHtml[] = "$PUBLISHTOHTML";

// The type picks the parse in StoreValue and the described variant type in Describe, so a new type
// needs a case in both.
enum class VarType { Real, Text, Integer, Vertex };

// The value is text that StoreValue must be able to read as the row's type, because it is also
// what AppVariables falls back on when the profile's text is refused.
struct HeaderVariable {
    int id;
    const char* name;
    VarType type;
    const char* value; // the host's default, as the profile would hold it
};

// The application's header variables, in walk order.
const HeaderVariable kHeaderVariables[] = {
    {21000, "$INSBASE", VarType::Vertex, "0,0,0"},
    {DRAWING_VAR_EXT_MIN, "$EXTMIN", VarType::Vertex, "0,0,0"},
    {DRAWING_VAR_EXT_MAX, "$EXTMAX", VarType::Vertex, "12,9,0"},
    {21001, "$LIMMIN", VarType::Vertex, "0,0,0"},
    {21002, "$LIMMAX", VarType::Vertex, "12,9,0"},
    {21003, "$ORTHOMODE", VarType::Integer, "0"},
    {21004, "$FILLMODE", VarType::Integer, "1"},
    {21005, "$LTSCALE", VarType::Real, "1"},
    {21006, "$OSMODE", VarType::Integer, "0"},
    {21007, "$TEXTSIZE", VarType::Real, "0.2"},
    {21008, "$TEXTSTYLE", VarType::Text, "Standard"},
    {21009, "$CLAYER", VarType::Text, "0"},
    {21010, "$CELTYPE", VarType::Text, "Solid"},
    {21011, "$CECOLOR", VarType::Integer, "0"},
    {21012, "$CEBTYPE", VarType::Text, "No Fill"},
    {21013, "$CEBCOLOR", VarType::Integer, "0"},
    {21014, "$DIMSCALE", VarType::Real, "1"},
    {21015, "$DIMASZ", VarType::Real, "0.18"},
    {21016, "$DIMTXT", VarType::Real, "0.18"},
    {21017, "$LUNITS", VarType::Integer, "2"},
    {21018, "$LUPREC", VarType::Integer, "4"},
    {21019, "$AUNITS", VarType::Integer, "0"},
    {21020, "$AUPREC", VarType::Integer, "0"},
    {21021, "$ANGBASE", VarType::Real, "0"},
    {21022, "$ANGDIR", VarType::Integer, "0"},
    {21023, "$ELEVATION", VarType::Real, "0"},
    {21024, "$THICKNESS", VarType::Real, "0"},
    {21025, "$FILLETRAD", VarType::Real, "0"},
    {21026, "$USERI1", VarType::Integer, "0"},
    {21027, "$USERR1", VarType::Real, "0"},
    {21028, "$UCSORG", VarType::Vertex, "0,0,0"},
    {21029, "$SCRIPTPATH", VarType::Text, ""},
    {21030, "$USERNAME", VarType::Text, ""},
    {21031, "$ORGNAME", VarType::Text, ""},
    {21032, "$THSCALESYS", VarType::Integer, "1"},
    {21033, "$POINTSIZE", VarType::Real, "0"},
    {21034, "$POINTTYPE", VarType::Integer, "0"},
    {DRAWING_VAR_UNIT_NAME, "$LUNAME", VarType::Text, "in"},
    {21035, "$GRIDS", VarType::Integer, "0"},
    {21036, "$GDSPACE", VarType::Vertex, "0.5,0.5,0"},
    {21037, "$CESCALESYS", VarType::Integer, "1"},
    {21038, "$CEWIDTH", VarType::Real, "0"},
    {21039, "$CELTYPESCALE", VarType::Real, "1"},
    {21040, "$CEBRUSHWINDING", VarType::Integer, "1"},
    {21041, "$CEPENALIGNMENT", VarType::Integer, "0"},
    {21042, "$CEHATCHCROSS", VarType::Integer, "0"},
    {DRAWING_VAR_TEXT_FONT, "$TEXTFONT", VarType::Text, "Arial"},
    {21043, "$SNAPMODE", VarType::Integer, "0"},
    {21044, "$PAPERSIZE", VarType::Text, "Letter"},
    {APP_VAR_IGES_READ_FLAG, "$IGESREADFLAG", VarType::Integer, "0"},
    {21045, "$TILEMODE", VarType::Integer, "1"}, // 1: the model space is shown, 0: a paper space
    {APP_VAR_LAYER_NAME_PATTERN, "$LAYERNAMEPATTERN", VarType::Text, kLayerNamePatternDefault},
    {20924, "$APERTURE", VarType::Integer, "10"}, // the pick aperture in screen pixels
    {APP_VAR_PUBLISH_TO_HTML, kPublishToHtml, VarType::Text, ""}, // the web publisher's last folder
};

// Stores a variable's value read from text; false when the text is no value of its type.
bool StoreValue(TableStruct* vars, const HeaderVariable& h, const std::string& text) {
    int whole = 0;
    switch (h.type) {
    case VarType::Text:
        return TableSetStringVar(vars, h.id, text.c_str()) != 0;
    case VarType::Real: {
        const double d = StringToDouble('.', text.c_str(), &whole);
        return whole && TableSetNumericVar(vars, h.id, d);
    }
    case VarType::Integer: {
        const double d = StringToDouble('.', text.c_str(), &whole);
        // The range is checked before the cast, since converting a double that does not fit an int
        // is undefined. A fraction is cut toward zero, so "2.7" is stored as 2, while "3000000000"
        // is refused and the caller stores the default instead.
        return whole && d >= INT32_MIN && d <= INT32_MAX && TableSetIntVar(vars, h.id, static_cast<int>(d));
    }
    case VarType::Vertex:
        // Read through the text form the variable table itself understands.
        if (!TableSetStringVar(vars, h.id, text.c_str())) return false;
        // The text just stored is read back as three coordinates and stored again as a vertex. If
        // the reading back fails, the raw text stays in the variable until AppVariables stores the
        // default over it.
        VertexStruct v{};
        if (!TableGetVertexVar(vars, h.id, &v)) return false;
        return TableSetVertexVar(vars, h.id, &v) != 0;
    }
    // Every case above returns, so only a type without a case gets here.
    return false;
}

// The description depends on the name and type alone, not on the current value, so it can be built
// for a variable whose value the host set itself.
HostPropertyInfoDef Describe(const HeaderVariable& h) {
    HostPropertyInfoDef info;
    info.name = h.name;
    switch (h.type) {
    case VarType::Real:
        info.type = VT_R8;
        break;
    case VarType::Text:
        info.type = VT_BSTR;
        break;
    case VarType::Integer:
        info.type = VT_I4;
        break;
    case VarType::Vertex: // three reals, as the description lists them
        info.type = VT_R8 | VT_VECTOR;
        info.text = "X,Y,Z";
        break;
    }
    return info;
}

// One set serves the whole process, whatever the application; the mutex must be held for each
// access to it.
struct Storage {
    std::mutex mutex;
    std::set<std::string> extensions; // upper case
};

// Made on the first call and not deleted, so it can still be used while static objects are being
// destroyed at exit.
Storage& StorageFiles() {
    static auto* s = new Storage;
    return *s;
}

// Only the ASCII letters a to z change, independent of the locale; other bytes pass as they are.
// Insert, erase and lookup all go through here, which is what makes extensions match in any case.
std::string Upper(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// A new filter record block, or null when memory runs out.
void* NewFilterRecord(LONG flags, int priority, const std::string& extension, const std::string& description) {
    // The caller owns the block until TableEntryNew accepts it, and must free it with
    // DBAPIDisposeEx when no entry is made.
    auto* r = static_cast<HostFilterRecord*>(DBAPINewEx(sizeof(HostFilterRecord)));
    if (!r) return nullptr;
    r->flags = flags;
    // The field is a SHORT, so a priority beyond -32768 to 32767 does not keep its value.
    r->priority = static_cast<SHORT>(priority);
    hostdb::CopyText(extension, r->extension, sizeof r->extension);
    hostdb::CopyText(description, r->description, sizeof r->description);
    return r;
}

// Red sits in the lowest byte and blue in the third, as in a COLORREF: red is 0x0000FF and blue
// 0xFF0000.
struct DefaultColor {
    const char* name;
    LONG color;
};
const DefaultColor kDefaultColors[] = {
    {"Black", 0x000000}, {"White", 0xFFFFFF}, {"Red", 0x0000FF}, {"Green", 0x00FF00}, {"Blue", 0xFF0000},
};

} // namespace

namespace hostdb {

// The first call fills the table and later calls return it as it is, so a profile edited
// afterwards is not read again for this application.
TableStruct* AppVariables(AppStruct* app) {
    if (app->headerVariables) return app->variables;
    // Set before the loop, so a call that comes back here during the filling gets the table
    // instead of starting a second pass.
    app->headerVariables = true;
    char ini[4096];
    AppGetINIFileName(app, ini, sizeof ini);
    for (const HeaderVariable& h : kHeaderVariables) {
        TableStruct* vars = app->variables;
        const bool known = vars->variables.count(h.id) != 0; // a value the host set already stays
        if (!known) {
            // A value of any length (a folder may be long).
            const std::string text = ProfileText("Drawing_Defaults", h.name, h.value, ini);
            // Text that does not suit the type gives way to the host's default: "abc" for $OSMODE
            // is refused and "0" is stored.
            if (!StoreValue(vars, h, text)) StoreValue(vars, h, h.value);
        }
        // Naming and describing are done for known variables too, since a value set by id
        // beforehand came without going through this table.
        HostNameVariable(vars, h.id, h.name);
        HostSetPropertyInfo(vars, h.id, Describe(h));
    }
    return app->variables;
}

// The table pointer itself marks the work as done: the plug-in folder is scanned on the first
// request, and translators added to it later do not show up in this table.
TableStruct* AppFilters(AppStruct* app) {
    if (app->filters) return app->filters;
    app->filters = NewTable(TableKind::Filters, app, nullptr);
    char folder[4096];
    GetPlugInDir(0, folder, sizeof folder);
    const TranslatorScan& scan = HostTranslatorsOf(folder);
    for (const auto& t : scan.translators) {
        const TranslatorDescriptor& d = t->Descriptor();
        // A translator that can do both gets both bits. One that can do neither gets 0 and is
        // still entered.
        const LONG flags = (t->CanImport() ? FILTER_FLAG_READ : 0) | (t->CanExport() ? FILTER_FLAG_WRITE : 0);
        // The translator's version goes into the priority field, and its stem stands in when it
        // declares no extension.
        void* record = NewFilterRecord(flags, d.version, d.extension.empty() ? d.stem : d.extension, d.description);
        // Without an entry the table has not taken the block, so it is freed here and the loop
        // goes on with the next translator.
        if (record && !TableEntryNew(app->filters, d.identifier.c_str(), record, 0)) DBAPIDisposeEx(record);
    }
    return app->filters;
}

TableStruct* AppNamedColors(AppStruct* app) {
    if (app->namedColors) return app->namedColors;
    app->namedColors = NewTable(TableKind::NamedColors, app, nullptr);
    for (const DefaultColor& c : kDefaultColors) {
        auto* block = static_cast<LONG*>(DBAPINewEx(sizeof(LONG)));
        // A colour without memory is left out; the others are still entered.
        if (!block) continue;
        *block = c.color;
        if (!TableEntryNew(app->namedColors, c.name, block, 0)) DBAPIDisposeEx(block);
    }
    return app->namedColors;
}

// This empties the set for every application in the process, as the set is not tied to one.
void ClearStorageFiles() {
    Storage& s = StorageFiles();
    std::lock_guard lock(s.mutex);
    s.extensions.clear();
}

} // namespace hostdb

// The extension comes without "*.", because AppIsStorageFile looks up what follows these two
// characters: "abc" registered here matches the pattern "*.ABC". Registering twice or removing an
// unknown extension changes nothing.
void HostSetStorageFileExtension(const std::string& extension, bool storage) {
    Storage& s = StorageFiles();
    std::lock_guard lock(s.mutex);
    if (storage)
        s.extensions.insert(Upper(extension));
    else
        s.extensions.erase(Upper(extension));
}

extern "C" {

// The result points into the application's own string, so it holds only until the next call for
// the same application; a caller that needs it longer must copy it.
const char* FilterGetFilterString(AppStruct* app, TableEntry entry) {
    if (!app || !hostdb::IsLiveApp(app)) return nullptr;
    const auto* r = static_cast<const HostFilterRecord*>(TableEntryGetData(app->filters, entry));
    if (!r) return nullptr;
    // A text given to HostAddFilter is returned word for word, in place of one composed from the
    // record.
    if (const auto own = app->filterTexts.find(entry); own != app->filterTexts.end()) {
        app->filterString = own->second;
        return app->filterString.c_str();
    }
    // The length is bounded by the field, so a field filled to its last byte without a terminator
    // is not read past its end.
    const std::string ext(r->extension, strnlen(r->extension, sizeof r->extension));
    const std::string description(r->description, strnlen(r->description, sizeof r->description));
    // The description "Plain drawing" with the extension "abc" gives "Plain drawing
    // (*.abc)|*.abc|".
    app->filterString = description + " (*." + ext + ")|*." + ext + "|";
    return app->filterString.c_str();
}

// The application is not used. Everything after "*." is looked up as one extension, so a list such
// as "*.a;*.b" is searched as "A;*.B" and not split.
BOOL AppIsStorageFile(AppStruct*, const char* pattern) {
    if (!pattern || std::strncmp(pattern, "*.", 2) != 0) return FALSE;
    Storage& s = StorageFiles();
    std::lock_guard lock(s.mutex);
    return s.extensions.count(Upper(pattern + 2)) ? TRUE : FALSE;
}

} // extern "C"

TableEntry HostAddFilter(AppStruct* app, const char* identifier, LONG flags, const char* extension,
                         const char* description, const char* filterText) {
    if (!app || !identifier || !hostdb::IsLiveApp(app)) return 0;
    // Going through AppFilters makes sure the table exists and that the plug-in folder's filters
    // are entered before this one.
    TableStruct* filters = hostdb::AppFilters(app);
    void* record = NewFilterRecord(flags, 0, extension ? extension : "", description ? description : "");
    if (!record) return 0;
    const TableEntry entry = TableEntryNew(filters, identifier, record, 0);
    if (!entry) {
        DBAPIDisposeEx(record);
        return 0;
    }
    // Kept by entry, where FilterGetFilterString looks first. A null text leaves the string to be
    // composed from extension and description.
    if (filterText) app->filterTexts[entry] = filterText;
    return entry;
}

namespace hostdb {

// The web publisher's last folder outlives the process: a change of the application's variable is
// written to the host's settings, where the application's header variables are read from.
void KeepAppStringVariable(TableStruct* vars, int id, const char* text) {
    // The id alone is not enough: a variable with the same id in any other table of the
    // application must not reach the settings.
    if (id != APP_VAR_PUBLISH_TO_HTML || !vars || !vars->app || vars != vars->app->variables) return;
    char ini[4096];
    if (!AppGetINIFileName(vars->app, ini, sizeof ini)) return;
    const std::string value = text ? text : "";
    // Only a change is written: reading the settings in at the start writes nothing.
    if (ProfileText("Drawing_Defaults", kPublishToHtml, "", ini) != value)
        dbWritePrivateProfileString("Drawing_Defaults", kPublishToHtml, value.c_str(), ini);
}

} // namespace hostdb
