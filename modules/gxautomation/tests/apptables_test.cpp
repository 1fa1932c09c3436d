// The Application's tables as a script reaches them, through IDispatch: Properties by public and host
// names with their values, the Filters of the module folder and their flags, NamedColors with their
// components and hue, saturation and brightness, RegenMethods; the collections' life with the
// Application.
#include "moduletest.h"

#include <gxole.h>
#include <hostloader.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

namespace apptables_test {

using gx::ole::DispatchResult;

// A VARIANT of a type and raw value.
VARIANT Var(VARTYPE vt, LONGLONG value = 0) {
    VARIANT v;
    VariantInit(&v);
    v.vt = vt;
    // The widest integer member fills the whole value, so narrower types read its low part: -1 is
    // True for VT_BOOL and 1 is a plain 1 for VT_I4. The default of 0 makes Var(VT_BSTR) a null
    // string, which the tests use as a missing name.
    v.llVal = value;
    return v;
}
VARIANT Real(double d) {
    VARIANT v = Var(VT_R8);
    v.dblVal = d;
    return v;
}
// A BSTR VARIANT that the caller clears (the tests keep them in Strings).
struct Strings {
    // Owns the strings. The VARIANT handed back is a plain copy sharing the same BSTR, so callers
    // must not clear it. Growth of the vector moves only the VARIANT structures, so copies given
    // out earlier keep pointing at valid text.
    std::vector<VARIANT> all;
    ~Strings() {
        for (VARIANT& v : all)
            VariantClear(&v);
    }
    VARIANT operator()(const char* text) {
        VARIANT v = Var(VT_BSTR);
        v.bstrVal = gx::BstrFromAnsi(text);
        all.push_back(v);
        return v;
    }
};

// Hooks an Application and talks to it through IDispatch by member name, as a script would.
// Objects fetched with Obj stay referenced in held_ until TearDown. This matters to the tests of
// object identity, since an entry's object is only the same one for as long as something keeps it
// alive.
class AppTables : public ModuleTest {
protected:
    void SetUp() override {
        ModuleTest::SetUp();
        IUnknown* unk = nullptr;
        ASSERT_EQ(Hook(app_, nullptr, &unk), S_OK);
        app_disp_ = AsApplication(unk);
        // app_disp_ has its own reference from AsApplication, given back in TearDown, so the one
        // that Hook returned can go at once.
        unk->Release();
        ASSERT_NE(app_disp_, nullptr);
    }
    void TearDown() override {
        // Entries and collections are let go before the Application, and all of them before the
        // module fixture closes. app_disp_ may be null here, either after a failed SetUp or
        // because a test has released it already.
        for (IDispatch* d : held_)
            d->Release();
        if (app_disp_) app_disp_->Release();
        ModuleTest::TearDown();
    }
    static DispatchResult Get(IDispatch* o, const char16_t* name, const std::vector<VARIANT>& args = {}) {
        // Both flags are passed, as script engines do, so one helper serves properties such as
        // Count and methods such as Delete or Item.
        return gx::ole::DispatchCall(o, name, DISPATCH_PROPERTYGET | DISPATCH_METHOD, args);
    }
    static HRESULT Put(IDispatch* o, const char16_t* name, const VARIANT& value) {
        // ScriptCode reduces the result to the code the member failed with, so tests compare
        // against E_FAIL or E_NOTIMPL and not the DISP_E_EXCEPTION wrapper.
        return ScriptCode(gx::ole::DispatchPut(o, name, value));
    }
    // An object member; kept until the test ends (null when the call fails).
    IDispatch* Obj(IDispatch* o, const char16_t* name, const std::vector<VARIANT>& args = {}) {
        DispatchResult r = Get(o, name, args);
        if (FAILED(r.hr) || r.value.vt != VT_DISPATCH || !r.value.pdispVal) return nullptr;
        IDispatch* d = r.value.pdispVal;
        // The result r keeps its own reference only while this function runs. The extra one
        // belongs to held_, and callers must not release the pointer they get.
        d->AddRef();
        held_.push_back(d);
        return d;
    }
    static double Num(IDispatch* o, const char16_t* name) {
        DispatchResult r = Get(o, name);
        // The value is converted to a double, so integers, reals and Booleans can share one
        // comparison; a Boolean of -1 comes back as -1.0. d starts at zero, and a value that
        // cannot be converted therefore reads 0.0. Where success itself matters, tests look at the
        // code as well.
        VARIANT d = Var(VT_EMPTY);
        VariantChangeType(&d, &r.value, 0, VT_R8);
        return d.dblVal;
    }
    static std::string Str(IDispatch* o, const char16_t* name) {
        DispatchResult r = Get(o, name);
        // A result that is not a string becomes its code in angle brackets, so a failed call shows
        // its HRESULT in the test's message instead of an empty text.
        return r.value.vt == VT_BSTR ? Text(r.value.bstrVal) : "<" + std::to_string(ScriptCode(r)) + ">";
    }
    // The names an enumeration of a collection gives.
    static std::vector<std::string> Walk(IDispatch* coll) {
        std::vector<std::string> names;
        // _NewEnum hands out a plain IUnknown, which must then be asked for IEnumVARIANT. When
        // either step fails the list stays empty.
        DispatchResult r = Get(coll, u"_NewEnum");
        IEnumVARIANT* e = nullptr;
        if (r.value.vt != VT_UNKNOWN || FAILED(r.value.punkVal->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e))))
            return names;
        VARIANT item;
        // One item is fetched at a time, and the loop ends at the first result other than S_OK,
        // which is S_FALSE at the end of the collection.
        while (e->Next(1, &item, nullptr) == S_OK) {
            names.push_back(Str(item.pdispVal, u"Name"));
            // Gives back the item's reference, so objects that nobody else holds disappear during
            // the walk. CapabilityHiddenAndPriority depends on this side effect.
            VariantClear(&item);
        }
        e->Release();
        return names;
    }
    IDispatch* Collection(const char16_t* name) { return Obj(app_disp_, name); }

    IApplication* app_disp_ = nullptr;
    std::vector<IDispatch*> held_;
    Strings s_;
};

// ---- Properties ----------------------------------------------------------------------------------------

TEST_F(AppTables, PropertiesByPublicAndHostNames) {
    IDispatch* props = Collection(u"Properties");
    ASSERT_NE(props, nullptr);
    // The host's own variable table, used as an independent source for the ids the collection
    // should give.
    TableStruct* vars = AppGetTableEx(app_, APP_TABLE_VARIABLES);
    // Each row gives the text asked for, the host variable it must lead to, and the name the
    // property then reports. The last can differ from the first: MacrosPath leads to $SCRIPTPATH,
    // which calls itself ScriptPath. Two host variables can also share a public name: SnapMode
    // finds $OSMODE, while $SNAPMODE is reached only by its host name and still reports SnapMode.
    const struct {
        const char* item;
        const char* host; // null: not in the collection
        const char* name;
    } cases[] = {
        {"TextSize", "$TEXTSIZE", "TextSize"},
        {"$TEXTSIZE", "$TEXTSIZE", "TextSize"},
        {"textSIZE", "$TEXTSIZE", "TextSize"},
        {"PenStyle", "$CELTYPE", "LineType"},
        {"SnapMode", "$OSMODE", "SnapMode"},
        {"$SNAPMODE", "$SNAPMODE", "SnapMode"},
        {"MacrosPath", "$SCRIPTPATH", "ScriptPath"},
        {"ScaleSystem", "$THSCALESYS", "ScaleSystem"},
        {"$CESCALESYS", "$CESCALESYS", "ScaleSystem"},
        {"HatchCross", "$CEHATCHCROSS", "HatchCross"},
        {"PenAlignment", "$CEPENALIGNMENT", "PenAlignment"},
        {"PenAligment", nullptr, nullptr}, // its host name is not the host's
        {"$PAPERSIZE", "$PAPERSIZE", "$PAPERSIZE"}, // no pair: the host name
        {"$LTSCALE", "$LTSCALE", "$LTSCALE"},
        {"NoSuchSetting", nullptr, nullptr},
    };
    // Keyed by host name and not by the text asked for, so that different spellings of one
    // variable meet in the same slot.
    std::map<std::string, IDispatch*> seen;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.item);
        DispatchResult r = Get(props, u"Item", {s_(c.item)});
        if (!c.host) {
            // A failed lookup must carry both the code and the text a script would show, so the
            // description is checked as well.
            EXPECT_EQ(ScriptCode(r), DISP_E_BADINDEX);
            EXPECT_EQ(Text(r.excep.bstrDescription), "Element requested was not found in collection.");
            continue;
        }
        ASSERT_EQ(r.hr, S_OK);
        IDispatch* p = r.value.pdispVal;
        EXPECT_EQ(Num(p, u"ID"), TableEntryGetIDFirst(vars, nullptr, c.host));
        EXPECT_EQ(Str(p, u"Name"), c.name);
        // One object per entry while it lives.
        if (seen.count(c.host)) {
            // The first three rows all reach $TEXTSIZE, by public name, host name and a different
            // letter case, and must yield one pointer. That holds only because the first object is
            // kept in held_.
            EXPECT_EQ(p, seen[c.host]);
        }
        // r drops its reference at the end of this pass, so the object needs one of its own to
        // stay alive for the later rows and the checks after the loop.
        p->AddRef();
        held_.push_back(p);
        seen[c.host] = p;
    }
    // Fixed answers of every property.
    IDispatch* size = seen["$TEXTSIZE"];
    EXPECT_EQ(Get(size, u"Builtin").value.boolVal, VARIANT_TRUE);
    EXPECT_EQ(Get(size, u"ReadOnly").value.boolVal, VARIANT_FALSE);
    EXPECT_EQ(Get(size, u"IsAttribute").value.boolVal, VARIANT_FALSE);
    EXPECT_EQ(Num(size, u"Domain"), 1);
    EXPECT_EQ(Put(size, u"ReadOnly", Var(VT_BOOL, -1)), E_FAIL);
    // Not offered for host variables: both members exist and can be called, but report E_NOTIMPL.
    EXPECT_EQ(ScriptCode(Get(size, u"Delete")), E_NOTIMPL);
    EXPECT_EQ(ScriptCode(Get(size, u"Duplicate", {s_("Copy")})), E_NOTIMPL);
    EXPECT_EQ(Obj(size, u"Parent"), static_cast<IDispatch*>(app_disp_));
    EXPECT_EQ(Obj(size, u"Application"), static_cast<IDispatch*>(app_disp_));
    EXPECT_EQ(Num(size, u"Index"), 9); // the host's tenth variable
    // Count and the walk agree; names come back public.
    const std::vector<std::string> names = Walk(props);
    EXPECT_EQ(double(names.size()), Num(props, u"Count"));
    // Position 9 of the walk is the property whose Index is 9, so enumeration order and Index
    // agree and both count from zero.
    EXPECT_EQ(names[9], "TextSize");
    // The collection's own members.
    EXPECT_EQ(ScriptCode(Get(props, u"Add", {s_("New")})), E_NOTIMPL);
    EXPECT_EQ(ScriptCode(Get(props, u"Edit")), E_NOTIMPL);
    VARIANT a = Var(VT_EMPTY), b = Var(VT_EMPTY), c = Var(VT_EMPTY);
    // Taken as the real interface because the calls below pass null out pointers. Null is refused
    // with E_POINTER first; only with three valid pointers does Enumerate get as far as E_NOTIMPL.
    Properties* itf = nullptr;
    props->QueryInterface(IID_Properties, reinterpret_cast<void**>(&itf));
    EXPECT_EQ(itf->Enumerate(&a, &b, &c), E_NOTIMPL);
    EXPECT_EQ(itf->Enumerate(&a, nullptr, &c), E_POINTER);
    EXPECT_EQ(itf->Enumerate(nullptr, &b, &c), E_POINTER);
    itf->Release();
}

TEST_F(AppTables, PropertyValuesConvertToTheHostType) {
    IDispatch* props = Collection(u"Properties");
    auto item = [&](const char* name) { return Obj(props, u"Item", {s_(name)}); };
    IDispatch* size = item("TextSize");
    IDispatch* layer = item("Layer");
    IDispatch* snap = item("SnapMode");
    IDispatch* extents = item("ExtentsMax");
    // Type gives the VARTYPE of the host's value. For the point in ExtentsMax that is the array
    // flag plus the element type: 0x2000 + 5 = 8197.
    const struct {
        IDispatch* p;
        short type;
    } types[] = {{size, VT_R8}, {layer, VT_BSTR}, {snap, VT_I4}, {extents, VT_ARRAY | VT_R8}};
    for (const auto& t : types)
        EXPECT_EQ(Num(t.p, u"Type"), t.type);

    DispatchResult v = Get(size, u"Value");
    ASSERT_EQ(v.value.vt, VT_R8); // as the host keeps it
    EXPECT_EQ(v.value.dblVal, 0.2);
    EXPECT_EQ(Put(size, u"Value", s_("2.5")), S_OK); // a string converts to the host type
    EXPECT_EQ(Get(size, u"Value").value.dblVal, 2.5);
    EXPECT_EQ(Put(size, u"Value", s_("two")), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(Get(size, u"Value").value.dblVal, 2.5); // a failed conversion leaves the value
    // Read from the host's table and not from the property, to show that the put reached the host
    // and was not merely remembered by the object.
    double host = 0;
    TableGetNumericVar(AppGetTableEx(app_, APP_TABLE_VARIABLES), LONG(Num(size, u"ID")), &host);
    EXPECT_EQ(host, 2.5);

    EXPECT_EQ(Put(layer, u"Value", s_("Walls")), S_OK);
    EXPECT_EQ(Str(layer, u"Value"), "Walls");
    // A real goes in and an integer comes out, because the variable's own type decides what is
    // stored and not the type the script used.
    EXPECT_EQ(Put(snap, u"Value", Real(3.0)), S_OK);
    DispatchResult i = Get(snap, u"Value");
    EXPECT_EQ(i.value.vt, VT_I4);
    EXPECT_EQ(i.value.lVal, 3);

    DispatchResult e = Get(extents, u"Value");
    ASSERT_EQ(e.value.vt, VT_ARRAY | VT_R8);
    // Access locks the array and gives a direct pointer to its elements. Each access is paired
    // with an unaccess before the array is handed on, and xyz must not be used once the lock is
    // gone.
    double* xyz = nullptr;
    SafeArrayAccessData(e.value.parray, reinterpret_cast<void**>(&xyz));
    EXPECT_EQ(xyz[0], 12.0);
    EXPECT_EQ(xyz[1], 9.0);
    SafeArrayUnaccessData(e.value.parray);
    xyz = nullptr;
    SafeArrayAccessData(e.value.parray, reinterpret_cast<void**>(&xyz));
    // Only X is changed, in the script's own array, which is then put back whole. The host's
    // vertex must afterwards show 100 for X.
    xyz[0] = 100.0;
    SafeArrayUnaccessData(e.value.parray);
    EXPECT_EQ(Put(extents, u"Value", e.value), S_OK);
    VertexStruct* corner = VertexNewEx();
    TableGetVertexVar(AppGetTableEx(app_, APP_TABLE_VARIABLES), LONG(Num(extents, u"ID")), corner);
    EXPECT_EQ(VertexGetX(corner), 100.0);
    VertexDispose(&corner);
}

// ---- Filters ---------------------------------------------------------------------------------------------

TEST_F(AppTables, FiltersListTheTranslatorsOfTheModuleFolder) {
    char folder[4096];
    GetPlugInDir(0, folder, sizeof folder);
    // Built from a direct scan of the same folder, so the collection is compared with what the
    // translators say of themselves and not with a fixed list.
    std::map<std::string, std::pair<std::string, double>> expected; // identifier: extension, capability
    {
        // The inner block ends the scan's life before the Filters collection is asked for. What
        // the test needs later has been copied into expected by then.
        const TranslatorScan scan = ScanTranslators(folder);
        // Capability is 2 for a translator that both imports and exports, 0 for one that only
        // imports, and 1 for one that only exports.
        for (const auto& t : scan.translators)
            expected[t->Descriptor().identifier] = {t->Descriptor().extension,
                                                    t->CanImport() && t->CanExport() ? 2 : t->CanImport() ? 0 : 1};
    }
    ASSERT_FALSE(expected.empty()) << "no translator built in " << folder;
    IDispatch* filters = Collection(u"Filters");
    // Equal counts, together with each walked name being found in expected below, rule out both
    // missing filters and strange ones.
    EXPECT_EQ(Num(filters, u"Count"), double(expected.size()));
    for (const std::string& name : Walk(filters)) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(expected.count(name));
        IDispatch* f = Obj(filters, u"Item", {s_(name.c_str())});
        EXPECT_EQ(Str(f, u"Extension"), expected[name].first);
        EXPECT_EQ(Num(f, u"Capability"), expected[name].second);
        // Every filter found by the scan starts with priority 100 and is not hidden.
        EXPECT_EQ(Num(f, u"Priority"), 100);
        EXPECT_EQ(Num(f, u"Hidden"), 0);
    }
}

// Starts with a folder that holds no translators, so the filter table contains just the entries a
// test adds. Their positions and flags are then known exactly.
class AppFilters : public AppTables {
protected:
    void SetUp() override {
        // Set before the Application is hooked, so the empty folder already applies when the
        // filters are first looked up.
        HostSetPlugInDir(std::filesystem::temp_directory_path().string() + "/gxautomation-no-translators");
        AppTables::SetUp();
        table_ = AppGetTableEx(app_, APP_TABLE_FILTERS);
    }
    void TearDown() override {
        // The Application goes first, while the test's folder is still in force; the setting is
        // cleared only afterwards.
        AppTables::TearDown();
        HostSetPlugInDir("");
    }
    // A filter entry of the test's; its record.
    HostFilterRecord* Add(const char* name, LONG flags, const char* ext) {
        // The record comes from the host's allocator and becomes the entry's data, so the test
        // does not free it. The pointer returned is the live record: tests change it to act as the
        // host, and read it to see what a put has done.
        auto* r = static_cast<HostFilterRecord*>(DBAPINewEx(sizeof(HostFilterRecord)));
        r->flags = flags;
        std::strcpy(r->extension, ext);
        std::strcpy(r->description, "Test files");
        // An id of 0 means that the host did not take the entry.
        EXPECT_NE(TableEntryNew(table_, name, r, 0), 0);
        return r;
    }
    TableStruct* table_ = nullptr;
};

TEST_F(AppFilters, CapabilityHiddenAndPriority) {
    // In the flags 0x1 stands for reading, 0x4 for writing and 0x10 for hidden, so 0x5 is both
    // directions and 0x15 is the same but hidden. Capability turns them into 0 for read, 1 for
    // write and 2 for both.
    HostFilterRecord* readOnly = Add("GX.R", 0x1, "r");
    HostFilterRecord* both = Add("GX.RW", 0x5, "rw");
    HostFilterRecord* hidden = Add("GX.H", 0x15, "h");
    Add("GX.NONE", 0, "n");
    IDispatch* filters = Collection(u"Filters");
    auto filter = [&](const char* name) { return Obj(filters, u"Item", {s_(name)}); };
    const HRESULT dbapiFail = E_FAIL; // DbapiFail
    // The rows for one filter build on each other. GX.RW is narrowed to reading (0x1), widened
    // again to both (0x5), cut to writing (0x4), and then refuses 7 without changing. GX.R never
    // had the write bit, so 1 and 2 fail and its flags stay 0x1.
    const struct {
        const char* filter;
        LONG put; // -1: a get only
        HRESULT hr;
        double capability;
        LONG flags;
    } cases[] = {
        {"GX.R", -1, S_OK, 0, 0x1},        {"GX.R", 1, dbapiFail, 0, 0x1}, {"GX.R", 2, dbapiFail, 0, 0x1},
        {"GX.R", 0, S_OK, 0, 0x1},         {"GX.RW", -1, S_OK, 2, 0x5},    {"GX.RW", 0, S_OK, 0, 0x1},
        {"GX.RW", 2, S_OK, 2, 0x5},        {"GX.RW", 1, S_OK, 1, 0x4},     {"GX.RW", 7, dbapiFail, 1, 0x4},
        {"GX.H", -1, S_OK, 2, 0x15},
    };
    std::map<std::string, HostFilterRecord*> records = {{"GX.R", readOnly}, {"GX.RW", both}, {"GX.H", hidden}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.filter) + " " + std::to_string(c.put));
        IDispatch* f = filter(c.filter);
        if (c.put >= 0) {
            EXPECT_EQ(Put(f, u"Capability", Var(VT_I4, c.put)), c.hr);
        }
        EXPECT_EQ(Num(f, u"Capability"), c.capability);
        // The host's record is checked next to the property, so a value kept only in the object
        // would not pass.
        EXPECT_EQ(records[c.filter]->flags, c.flags);
    }
    EXPECT_EQ(ScriptCode(Get(filter("GX.NONE"), u"Capability")), dbapiFail); // neither read nor write

    // Hidden reads 1, not -1; putting False clears the bit only.
    IDispatch* h = filter("GX.H");
    DispatchResult shown = Get(h, u"Hidden");
    EXPECT_EQ(shown.value.vt, VT_BOOL);
    EXPECT_EQ(shown.value.boolVal, 1);
    // 0x15 loses 0x10 and becomes 0x5: reading and writing are left alone.
    EXPECT_EQ(Put(h, u"Hidden", Var(VT_BOOL, 0)), S_OK);
    EXPECT_EQ(hidden->flags, 0x5);
    // A negative priority is accepted and stored in the host's record as it is.
    EXPECT_EQ(Put(h, u"Priority", Var(VT_I2, -5)), S_OK);
    EXPECT_EQ(Num(h, u"Priority"), -5);
    EXPECT_EQ(hidden->priority, -5);

    // The capability record is taken once per object: narrowed by the host, the filter widens back to
    // what its object remembered, while a new object takes its record from the flags as they are.
    IDispatch* old = filter("GX.RW"); // remembers read and write
    // Written straight into the record, as the host would do it, so the existing object is not
    // told.
    both->flags = 0x1;
    Walk(filters); // new objects for every entry, gone again
    IDispatch* fresh = filter("GX.RW");
    // After the walk the entry no longer answers with the old object, although that is still alive
    // in held_. Two objects now stand for one entry, which the next lines need.
    ASSERT_NE(fresh, old);
    // The new object took its record from 0x1 and cannot add writing, while the old one still
    // remembers 0x5 and puts both bits back.
    EXPECT_EQ(Put(fresh, u"Capability", Var(VT_I4, 2)), dbapiFail);
    EXPECT_EQ(Put(old, u"Capability", Var(VT_I4, 2)), S_OK);
    EXPECT_EQ(both->flags, 0x5);
}

TEST_F(AppFilters, TextsStorageAndMembersNotOffered) {
    Add("GX.LONG", 0x1, "longerext"); // nine characters
    Add("GX.SHORT", 0x5, "sx");
    IDispatch* filters = Collection(u"Filters");
    IDispatch* longer = Obj(filters, u"Item", {s_("GX.LONG")});
    // A numeric index counts from zero, so 1 is the second entry added. This works because the
    // fixture's table holds nothing else.
    IDispatch* shorter = Obj(filters, u"Item", {Var(VT_I4, 1)});
    EXPECT_EQ(Str(longer, u"Description"), "Test files");
    EXPECT_EQ(Str(longer, u"Extension"), "longerext");
    // There is a single extension, as ExtensionCount says, and an index of 5 does not fail but
    // gives that same one.
    EXPECT_EQ(Text(Get(longer, u"Extension", {Var(VT_I4, 5)}).value.bstrVal), "longerext");
    EXPECT_EQ(Num(longer, u"ExtensionCount"), 1);
    // The form file dialogs use: the description with the pattern in brackets, a bar, the bare
    // pattern and a closing bar.
    EXPECT_EQ(Str(longer, u"FilterString"), "Test files (*.longerext)|*.longerext|");
    EXPECT_EQ(Str(shorter, u"Name"), "GX.SHORT");
    // Storage files by the whole extension, however long.
    HostSetStorageFileExtension("longerext", true);
    // Stream and flat are opposites decided by the extension alone: longerext is storage, sx is
    // flat. Capability plays no part, since GX.LONG may only be read (0x1) and still answers True
    // for SaveStream.
    for (IDispatch* f : {longer, shorter}) {
        const bool storage = f == longer;
        EXPECT_EQ(Get(f, u"OpenStream").value.boolVal, storage ? VARIANT_TRUE : VARIANT_FALSE);
        EXPECT_EQ(Get(f, u"SaveStream").value.boolVal, storage ? VARIANT_TRUE : VARIANT_FALSE);
        EXPECT_EQ(Get(f, u"OpenFlat").value.boolVal, storage ? VARIANT_FALSE : VARIANT_TRUE);
        EXPECT_EQ(Get(f, u"SaveFlat").value.boolVal, storage ? VARIANT_FALSE : VARIANT_TRUE);
    }
    for (const char16_t* member : {u"Check", u"OpenSetupDialog", u"SaveSetupDialog", u"Delete", u"Error"})
        EXPECT_EQ(ScriptCode(Get(longer, member)), E_NOTIMPL) << gx::WideToAnsi(member);
    EXPECT_EQ(ScriptCode(Get(filters, u"Add", {s_("x.flt")})), E_NOTIMPL);
    Filters* itf = nullptr;
    filters->QueryInterface(IID_Filters, reinterpret_cast<void**>(&itf));
    // The null out is refused before Add gets to E_NOTIMPL.
    EXPECT_EQ(itf->Add(nullptr, nullptr), E_POINTER);
    itf->Release();
    // An entry without data.
    const TableEntry bare = TableEntryGetIDFirst(table_, nullptr, "GX.SHORT");
    void* data = TableEntryGetData(table_, bare);
    // Removes the record from under a live object. Description and FilterString must then fail
    // instead of reading through null, and they do so with different codes.
    TableEntrySetData(table_, bare, nullptr);
    EXPECT_EQ(ScriptCode(Get(shorter, u"Description")), E_FAIL); // DbapiFail
    EXPECT_EQ(ScriptCode(Get(shorter, u"FilterString")), E_OUTOFMEMORY);
    // The record goes back into its entry, so the table is whole again before TearDown.
    TableEntrySetData(table_, bare, data);
}

// ---- NamedColors -----------------------------------------------------------------------------------------

class AppColors : public AppTables {
protected:
    void SetUp() override {
        AppTables::SetUp();
        colors_ = Collection(u"NamedColors");
        table_ = AppGetTableEx(app_, APP_TABLE_NAMEDCOLORS);
    }
    // Returns null when the Add fails. Otherwise the object is kept in held_ until the end of the
    // test.
    IDispatch* Add(const char* name, LONG color) { return Obj(colors_, u"Add", {s_(name), Var(VT_I4, color)}); }
    // The address of the entry's data in the host. Comparing it before and after a put shows
    // whether the host's block was replaced or left in place, which the colour value alone cannot
    // tell.
    void* Block(IDispatch* c) { return TableEntryGetData(table_, LONG(Num(c, u"_TableEntryID"))); }
    IDispatch* colors_ = nullptr;
    TableStruct* table_ = nullptr;
};

TEST_F(AppColors, ComponentsAndHsv) {
    // Colours are laid out as 0xBBGGRR, so 0x0000FF is red. Hue runs from 0 to 1 around the
    // circle: green lies at 2/6, blue at 4/6, and pure red reads 1.0 and not 0. Grey has no hue or
    // saturation and reads 0 for both; its brightness is its largest component, 0x80 / 255.
    const struct {
        LONG color;
        double red, green, blue, hue, saturation, brightness;
    } cases[] = {
        {0x0000FF, 1, 0, 0, 1.0, 1, 1},
        {0x00FF00, 0, 1, 0, 2.0 / 6, 1, 1},
        {0xFF0000, 0, 0, 1, 4.0 / 6, 1, 1},
        {0x808080, 128 / 255.0, 128 / 255.0, 128 / 255.0, 0, 0, 128 / 255.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.color);
        IDispatch* col = Add(("C" + std::to_string(c.color)).c_str(), c.color);
        ASSERT_NE(col, nullptr);
        EXPECT_EQ(Num(col, u"Color"), c.color);
        EXPECT_DOUBLE_EQ(Num(col, u"Red"), c.red);
        EXPECT_DOUBLE_EQ(Num(col, u"Green"), c.green);
        EXPECT_DOUBLE_EQ(Num(col, u"Blue"), c.blue);
        EXPECT_DOUBLE_EQ(Num(col, u"Hue"), c.hue);
        EXPECT_DOUBLE_EQ(Num(col, u"Saturation"), c.saturation);
        EXPECT_DOUBLE_EQ(Num(col, u"Brightness"), c.brightness);
    }
    // Values are limited to 0 to 1, multiplied by 255 and cut, not rounded: 0.5 gives 127.5 and so
    // 127, and 0.999 gives 254.745 and so 0xFE. Puts on hue, saturation and brightness keep the
    // other two: 0x3366CC at saturation 0 becomes 0xCCCCCC because its largest component is 0xCC.
    const struct {
        LONG color;
        const char16_t* member;
        double value;
        LONG result;
    } puts[] = {
        {0x7F102030, u"Red", 0.5, 0x1020 * 256 + 127}, // bits 24-31 cleared
        {0x102030, u"Red", 2, 0x1020FF},
        {0x102030, u"Red", -1, 0x102000}, // below 0: 0
        {0x102030, u"Red", std::nan(""), 0x102000},
        {0x0000FF, u"Saturation", std::nan(""), 0xFFFFFF}, // no number: 0
        {0x102030, u"Green", 0.999, 0x10FE30},
        {0x102030, u"Blue", 1, 0xFF2030},
        {0x0000FF, u"Hue", 0, 0x0000FF}, // red stays red
        {0x3366CC, u"Saturation", 0, 0xCCCCCC}, // grey at its brightness
        {0x0000FF, u"Brightness", 0, 0x000000},
        {0x0000FF, u"Hue", 2.0 / 6, 0x00FF00},
    };
    for (const auto& p : puts) {
        SCOPED_TRACE(gx::WideToAnsi(p.member) + " " + std::to_string(p.value));
        // Add puts each object into held_, so the size grows with every pass and gives a new name
        // each time. The colour could not serve as the name here, because several rows share one.
        IDispatch* col = Add(("P" + std::to_string(held_.size())).c_str(), p.color);
        ASSERT_NE(col, nullptr);
        EXPECT_EQ(Put(col, p.member, Real(p.value)), S_OK);
        EXPECT_EQ(Num(col, u"Color"), p.result);
    }
}

TEST_F(AppColors, ColorWritesAddAndDuplicate) {
    IDispatch* ochre = Add("Ochre", 0x2277CC);
    ASSERT_NE(ochre, nullptr);
    EXPECT_EQ(Obj(colors_, u"Item", {s_("Ochre")}), ochre); // the added object is the registered one
    void* block = Block(ochre);
    // A negative colour is refused plainly, after an error that left its information behind.
    EXPECT_EQ(ScriptCode(Get(colors_, u"Item", {Var(VT_I4, 99)})), DISP_E_BADINDEX);
    DispatchResult refused = gx::ole::DispatchPut(ochre, u"Color", Var(VT_I4, -1));
    EXPECT_EQ(ScriptCode(refused), E_INVALIDARG);
    // The failed Item lookup just before left error information on the thread. The refusal must
    // not pick it up, so its description has to be null.
    EXPECT_EQ(refused.excep.bstrDescription, nullptr);
    EXPECT_EQ(Block(ochre), block);
    // Equal values are filtered out before the host is touched, which the unchanged block proves.
    EXPECT_EQ(Put(ochre, u"Color", Var(VT_I4, 0x2277CC)), S_OK); // equal: nothing written
    EXPECT_EQ(Block(ochre), block);
    EXPECT_EQ(Put(ochre, u"Red", Real(0.8)), S_OK); // 204 = 0xCC: the same colour
    EXPECT_EQ(Block(ochre), block);
    EXPECT_EQ(Put(ochre, u"Color", Var(VT_I4, 0x123456)), S_OK);
    // Setting Color to a new value gives the entry a new block, whereas the puts of hue and
    // saturation below edit the existing one. Pointers to the block therefore do not survive a
    // change of Color.
    EXPECT_NE(Block(ochre), block);
    EXPECT_EQ(Put(ochre, u"Hue", Real(0.5)), S_OK); // in place
    void* inPlace = Block(ochre);
    EXPECT_EQ(Put(ochre, u"Saturation", Real(0.25)), S_OK);
    EXPECT_EQ(Block(ochre), inPlace);

    // Makes a second entry under the given name with the same colour. Only the name differs.
    IDispatch* copy = Obj(ochre, u"Duplicate", {s_("Copy")});
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Str(copy, u"Name"), "Copy");
    EXPECT_EQ(Num(copy, u"Color"), Num(ochre, u"Color"));

    // Refused by the host (a name in use): no block is left behind.
    const size_t blocks = HostBlockCount();
    EXPECT_EQ(ScriptCode(Get(colors_, u"Add", {s_("Copy"), Var(VT_I4, 1)})), E_FAIL); // DbapiFail
    // The count equals the one taken before the failed Add, so the block prepared for the new
    // colour was released again.
    EXPECT_EQ(HostBlockCount(), blocks);
    EXPECT_EQ(ScriptCode(Get(colors_, u"Add", {s_("Negative"), Var(VT_I4, -5)})), E_INVALIDARG);
    // The VARIANT is of string type but holds a null BSTR; the Add fails and Obj turns that into
    // null.
    EXPECT_EQ(Obj(colors_, u"Add", {Var(VT_BSTR), Var(VT_I4, 1)}), nullptr); // no name

    // Rename and delete through the entry.
    EXPECT_EQ(Put(copy, u"Name", s_("Umber")), S_OK);
    // The renamed entry still answers with the same object, so the name belongs to the entry and
    // is not what ties the object to it.
    EXPECT_EQ(Obj(colors_, u"Item", {s_("Umber")}), copy);
    EXPECT_EQ(ScriptCode(Get(copy, u"Delete")), S_OK);
    // The object survives its entry. It remembers the loss as id 0, and a second Delete reports
    // S_FALSE, meaning there was nothing left to do, and not an error.
    EXPECT_EQ(Num(copy, u"_TableEntryID"), 0);
    EXPECT_EQ(ScriptCode(Get(copy, u"Delete")), S_FALSE);
    // Without an entry only Color answers.
    EXPECT_EQ(ScriptCode(Get(copy, u"Red")), E_FAIL);
    EXPECT_EQ(Put(copy, u"Red", Real(1)), E_FAIL);
    EXPECT_EQ(ScriptCode(Get(copy, u"Duplicate", {s_("Again")})), E_FAIL);
    EXPECT_EQ(Num(copy, u"Color"), 0);
}

// ---- RegenMethods ----------------------------------------------------------------------------------------

TEST_F(AppTables, RegenMethodsDescriptionsTypesAndAdd) {
    // Two classes are registered with the host before the collection is first asked for, one for
    // each non-zero type, so that Type can be seen to come from the class.
    for (WORD type : {1, 2}) {
        HostRegenClass cls;
        cls.name = "GxTestMethod" + std::to_string(type);
        cls.type = type;
        HostRegisterRegenClass(cls);
    }
    IDispatch* methods = Collection(u"RegenMethods");
    // A method without a description fails with E_FAIL instead of giving an empty text; only
    // KVW30CURVE has one here. The null text in the other rows skips the comparison.
    const struct {
        const char* name;
        HRESULT description;
        const char* text;
        double type;
    } cases[] = {
        {"Internal", E_FAIL, nullptr, 0},
        {"KVW30CURVE", S_OK, "Curve", 0},
        {"GxTestMethod1", E_FAIL, nullptr, 1},
        {"GxTestMethod2", E_FAIL, nullptr, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        IDispatch* m = Obj(methods, u"Item", {s_(c.name)});
        ASSERT_NE(m, nullptr);
        DispatchResult d = Get(m, u"Description");
        EXPECT_EQ(ScriptCode(d), c.description);
        if (c.text) {
            EXPECT_EQ(Text(d.value.bstrVal), c.text);
        }
        EXPECT_EQ(Num(m, u"Type"), c.type);
        EXPECT_EQ(Str(m, u"Name"), c.name);
        // _FindIndex turns a table id back into a position, so it must agree with the Index the
        // method itself reports.
        DispatchResult at = Get(methods, u"_FindIndex", {Var(VT_I4, LONG(Num(m, u"_TableEntryID")))});
        EXPECT_EQ(at.value.lVal, LONG(Num(m, u"Index")));
    }
    // An id the host does not know: type 0xFFFF.
    IDispatch* unknown = Obj(methods, u"_ObjectFromID", {Var(VT_I4, 99999)});
    // _ObjectFromID does not check the id: it makes an object even for one without an entry, and
    // the failure only appears when Type is read.
    ASSERT_NE(unknown, nullptr);
    EXPECT_EQ(ScriptCode(Get(unknown, u"Type")), E_FAIL);
    for (const char16_t* member : {u"WizardCount", u"PropertyPageCount", u"Detail", u"BasedOn", u"Properties"})
        EXPECT_EQ(ScriptCode(Get(unknown, member)), E_NOTIMPL);

    // Holds a string beforehand so that the check below can tell whether Add resets it. The
    // by-reference VARIANT points at it, which lets the callee write to the caller's variable.
    VARIANT added = Var(VT_BSTR);
    added.bstrVal = SysAllocString(u"left over");
    VARIANT byRef = Var(VT_BYREF | VT_VARIANT);
    byRef.pvarVal = &added;
    EXPECT_EQ(ScriptCode(gx::ole::DispatchCall(methods, u"Add", DISPATCH_METHOD, {s_("x.rgn"), byRef})), E_NOTIMPL);
    // The out value is emptied although the call fails, so a script does not go on with its old
    // content.
    EXPECT_EQ(added.vt, VT_EMPTY);
    EXPECT_EQ(Num(methods, u"Count"), double(Walk(methods).size()));
}

// ---- the collections and the Application -----------------------------------------------------------------

TEST_F(AppTables, CollectionsLiveWithTheApplication) {
    const struct {
        const char16_t* name;
        IID iid;
    } children[] = {{u"Properties", IID_Properties}, {u"Filters", IID_Filters}, {u"NamedColors", IID_NamedColors},
                    {u"RegenMethods", IID_RegenMethods}};
    for (const auto& c : children) {
        IDispatch* first = Collection(c.name);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(Collection(c.name), first); // made once, kept
        IUnknown* viaQuery = nullptr;
        // The Application answers a query for a collection's interface with the collection itself,
        // the same object that the property gives. So the result's identity is the collection's
        // and not the Application's.
        ASSERT_EQ(app_disp_->QueryInterface(c.iid, reinterpret_cast<void**>(&viaQuery)), S_OK);
        EXPECT_EQ(static_cast<void*>(viaQuery), static_cast<void*>(first));
        viaQuery->Release();
    }
    // A script keeps a collection and an entry past its Application reference: they keep the
    // Application, and answer as before.
    IDispatch* colors = Collection(u"NamedColors");
    IDispatch* red = Obj(colors, u"Item", {s_("Red")});
    const double count = Num(colors, u"Count");
    // Gives up the fixture's reference; the null tells TearDown not to release it again. colors
    // and red are still in held_ and are now what the test relies on to keep the Application
    // going.
    app_disp_->Release();
    app_disp_ = nullptr;
    EXPECT_EQ(Num(colors, u"Count"), count);
    EXPECT_EQ(Str(red, u"Name"), "Red");
    // Parent must still lead to an Application, so the collection cannot have lost its link to it.
    EXPECT_EQ(ScriptCode(Get(colors, u"Parent")), S_OK);
}

TEST_F(AppTables, DetachedApplicationLetsGoOfTheTables) {
    IDispatch* colors = Collection(u"NamedColors");
    IDispatch* red = Obj(colors, u"Item", {s_("Red")});
    IWrapperNotifySink* sink = nullptr;
    // This interface is the way the host tells a wrapper which record it stands for. It is used
    // here in the host's place.
    ASSERT_EQ(app_disp_->QueryInterface(IID_IWrapperNotifySink, reinterpret_cast<void**>(&sink)), S_OK);
    sink->SetObject(nullptr); // the host detaches it; its record lives on
    sink->Release();
    // The host's entry must no longer point at the wrapper, although red is still alive in held_;
    // otherwise the host could later call an object that has lost its tables.
    EXPECT_EQ(TableEntryGetWrapper(AppGetTableEx(app_, APP_TABLE_NAMEDCOLORS),
                                   TableEntryGetIDFirst(AppGetTableEx(app_, APP_TABLE_NAMEDCOLORS), nullptr, "Red")),
              nullptr);
    // An entry's object fetched earlier and the Application itself give the same code once
    // detached, so holding on to red does not keep the table reachable.
    EXPECT_EQ(ScriptCode(Get(red, u"Red")), HRESULT(0x80040007));
    EXPECT_EQ(ScriptCode(Get(app_disp_, u"NamedColors")), HRESULT(0x80040007));
}

} // namespace apptables_test
