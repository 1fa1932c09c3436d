// The Drawings collection and the Drawing as a client meets them, on both roads: with the host's drawing
// objects (the Application a client creates opens, makes and closes drawings through the host's
// application object, which hooks a Drawing into each of its drawing objects) and without them (the
// host's object declines, and the collection works through coredb alone).
#include "moduletest.h"

#include <cstdio>
#include <fstream>

namespace drawings_test {

const HRESULT kDeleted = HRESULT(0x80040007);

// The caller owns the string inside. It is freed by VariantClear, which the fixture's Item does
// for every index passed to it.
VARIANT TextArg(const std::string& text) {
    VARIANT v;
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(gx::AnsiToWide(text).c_str());
    return v;
}

// One triangle.
void WriteStl(const std::filesystem::path& path) {
    // The stream is a temporary and closes at the end of the statement, so the file is complete on
    // disk before a test opens it.
    std::ofstream(path)
        << "solid t\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 4 0 0\nvertex 0 3 0\n"
           "endloop\nendfacet\nendsolid t\n";
}

// A null BSTR is a valid empty string in COM, so it is read as empty text instead of being passed
// on as a null pointer.
std::string Str(BSTR s) {
    return gx::WideToAnsi(s ? s : u"");
}

using moduletest::ErrorText;

// COM promises one stable pointer per object only for IUnknown, so other interface pointers cannot
// settle whether two objects are the same. The reference is dropped at once: the result is good
// only for comparing while the caller still holds the object.
IUnknown* Identity(IUnknown* object) {
    IUnknown* unk = nullptr;
    object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unk));
    unk->Release();
    return unk;
}

// Gives each test the Drawings collection of the Application and a readable one-triangle file.
// Open and Add return a drawing with a reference that the test must release, and they report the
// error text when the call fails.
class DrawingsRoads : public DrawingRoadsTest {
protected:
    void SetUp() override {
        DrawingRoadsTest::SetUp();
        ASSERT_EQ(app_object_->get_Drawings(&drawings_), S_OK);
        stl_ = (home_ / "part.stl").string();
        WriteStl(stl_);
    }
    void TearDown() override {
        if (drawings_) drawings_->Release();
        DrawingRoadsTest::TearDown();
    }
    IDrawing* Open(const std::string& path) {
        BSTR name = SysAllocString(gx::AnsiToWide(path).c_str());
        IDrawing* d = nullptr;
        EXPECT_EQ(drawings_->Open(name, nullptr, nullptr, &d), S_OK) << ErrorText();
        SysFreeString(name);
        return d;
    }
    IDrawing* Add(VARIANT* templ = nullptr) {
        // Stands for an argument the script left out, which is how Add is called for a drawing
        // without a template.
        VARIANT missing = moduletest::VarMissing();
        IDrawing* d = nullptr;
        EXPECT_EQ(drawings_->Add(templ ? templ : &missing, &d), S_OK) << ErrorText();
        return d;
    }
    LONG Count() {
        LONG n = -1;
        EXPECT_EQ(drawings_->get_Count(&n), S_OK);
        return n;
    }
    // Item of a VARIANT: the result and the drawing found (with a reference) or null.
    HRESULT Item(VARIANT index, IDrawing** out) {
        const HRESULT hr = drawings_->get_Item(&index, out);
        // The parameter is a copy of the VARIANT but shares its string, so clearing it also frees
        // the caller's text. An index made by TextArg can therefore be passed only once.
        VariantClear(&index);
        return hr;
    }

    Drawings* drawings_ = nullptr;
    std::string stl_;
};

// Follows an opened drawing and a new one through naming, saving and closing. The opened one has a
// path from the start and takes a new one from SaveAs; the new one has only a title, so Save has
// nowhere to write.
TEST_P(DrawingsRoads, OpenSaveAsAndTheNames) {
    IDrawing* d = Open(stl_);
    ASSERT_NE(d, nullptr);
    BSTR text = nullptr;
    ASSERT_EQ(d->get_Name(&text), S_OK);
    EXPECT_EQ(Str(text), stl_);
    SysFreeString(text);
    Graphics* graphics = nullptr;
    ASSERT_EQ(d->get_Graphics(&graphics), S_OK);
    LONG count = 0;
    EXPECT_EQ(graphics->get_Count(&count), S_OK);
    EXPECT_EQ(count, 1);
    graphics->Release();
    IDrawing* active = nullptr;
    ASSERT_EQ(app_object_->get_ActiveDrawing(&active), S_OK);
    EXPECT_EQ(Identity(active), Identity(d));
    active->Release();

    // A new drawing is named by its title, without a file.
    IDrawing* fresh = Add();
    ASSERT_NE(fresh, nullptr);
    ASSERT_EQ(fresh->get_FullName(&text), S_OK);
    EXPECT_EQ(Str(text), "");
    SysFreeString(text);
    ASSERT_EQ(fresh->get_Name(&text), S_OK);
    const std::string title = Str(text);
    SysFreeString(text);
    // Searching backwards from position 0 can match only at the start, so the result is 0 for a
    // title such as "Drawing1" and npos for anything else. The rest of the title is left open.
    EXPECT_EQ(title.rfind("Drawing", 0), 0u) << title;

    const std::string copy = (home_ / "copy.stl").string();
    BSTR name = SysAllocString(gx::AnsiToWide(copy).c_str());
    ASSERT_EQ(d->SaveAs(name, nullptr), S_OK) << ErrorText();
    SysFreeString(name);
    // SaveAs moves the drawing to the new file rather than writing a copy on the side, so the Save
    // further down goes to copy.stl.
    ASSERT_EQ(d->get_FullName(&text), S_OK);
    EXPECT_EQ(Str(text), copy);
    SysFreeString(text);
    EXPECT_TRUE(std::filesystem::exists(copy));
    EXPECT_EQ(d->Save(), S_OK);
    EXPECT_EQ(fresh->Save(), HRESULT(E_UNEXPECTED)); // no file to save to

    VARIANT no = moduletest::VarBool(false);
    EXPECT_EQ(fresh->Close(&no, nullptr, nullptr), S_OK);
    // The closed drawing has left the collection although the test still holds a reference to it;
    // a kept reference does not keep a drawing open.
    EXPECT_EQ(Count(), 1);
    fresh->Release();
    d->Release();
}

// Runs one table of indexes against two open drawings, then saves one of them under a new path and
// looks it up again.
TEST_P(DrawingsRoads, ItemByPositionNameAndType) {
    IDrawing* opened = Open(stl_);
    VARIANT five = moduletest::VarI4(5);
    IDrawing* added = Add(&five); // not a text: no template
    ASSERT_TRUE(opened && added);
    BSTR text = nullptr;
    ASSERT_EQ(added->get_Name(&text), S_OK);
    const std::string title = Str(text);
    SysFreeString(text);
    std::string upper = stl_;
    // The whole path is raised, folders included, so the lookup must ignore case throughout. The
    // cast to unsigned char is needed because toupper is undefined for negative values.
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));

    // A real is refused for its type before its value counts: 2.0 gives a type mismatch, while the
    // integer 2 in the table gives a bad index.
    VARIANT two;
    two.vt = VT_R8;
    two.dblVal = 2.0;
    VARIANT small;
    small.vt = VT_I2;
    small.iVal = 1;
    struct Case {
        const char* what;
        VARIANT index;
        HRESULT hr;
        IDrawing* expected;
    };
    // Positions start at 0, so with two drawings open 0 and 1 are found and 2, the value of Count,
    // is the first one out of range. Text matches a full path or the title of an unsaved drawing,
    // never the file name alone.
    const Case cases[] = {
        {"first", moduletest::VarI4(0), S_OK, opened},
        {"VT_I2", small, S_OK, added},
        {"Count", moduletest::VarI4(2), HRESULT(DISP_E_BADINDEX), nullptr},
        {"negative", moduletest::VarI4(-1), HRESULT(DISP_E_BADINDEX), nullptr},
        {"a real", two, HRESULT(DISP_E_TYPEMISMATCH), nullptr},
        {"missing", moduletest::VarMissing(), HRESULT(DISP_E_TYPEMISMATCH), nullptr},
        {"path in capitals", TextArg(upper), S_OK, opened},
        {"title of a new drawing", TextArg(title), S_OK, added},
        {"file name alone", TextArg("part.stl"), HRESULT(DISP_E_BADINDEX), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IDrawing* found = nullptr;
        EXPECT_EQ(Item(c.index, &found), c.hr);
        if (c.expected) {
            ASSERT_NE(found, nullptr);
            EXPECT_EQ(Identity(found), Identity(c.expected));
            found->Release();
        } else {
            EXPECT_EQ(found, nullptr);
        }
    }
    // Saved, the new drawing is found by its path only, not by its title.
    const std::string saved = (home_ / "saved.stl").string();
    BSTR name = SysAllocString(gx::AnsiToWide(saved).c_str());
    ASSERT_EQ(opened->SaveAs(name, nullptr), S_OK);
    SysFreeString(name);
    IDrawing* found = nullptr;
    // The bare file name fails here just as part.stl did in the table; the next line finds the
    // same drawing by its full path.
    EXPECT_EQ(Item(TextArg("saved.stl"), &found), HRESULT(DISP_E_BADINDEX));
    ASSERT_EQ(Item(TextArg(saved), &found), S_OK);
    EXPECT_EQ(Identity(found), Identity(opened));
    found->Release();
    opened->Release();
    added->Release();
}

// Walks two drawings with one enumerator, then clones it halfway to show that the clone starts at
// the same position and moves on independently.
TEST_P(DrawingsRoads, EnumeratorNextSkipAndClone) {
    IDrawing* first = Add();
    IDrawing* second = Add();
    IUnknown* unknown = nullptr;
    ASSERT_EQ(drawings_->get__NewEnum(&unknown), S_OK);
    IEnumVARIANT* e = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IEnumVARIANT, reinterpret_cast<void**>(&e)), S_OK);
    unknown->Release();
    VARIANT items[3];
    // A VARIANT on the stack holds garbage until it is initialised, and the VariantClear loop at
    // the end would act on that garbage for a slot that was never filled.
    for (VARIANT& v : items)
        VariantInit(&v);
    ULONG fetched = 0;
    // Three are asked for and two exist, so the call hands over both and answers S_FALSE. The
    // fetched count is the only way to learn how many slots are filled.
    EXPECT_EQ(e->Next(3, items, &fetched), S_FALSE);
    EXPECT_EQ(fetched, 2u);
    EXPECT_EQ(Identity(items[0].pdispVal), Identity(first));
    EXPECT_EQ(Identity(items[1].pdispVal), Identity(second));
    // Without a count the caller could not tell a short answer from a full one, so a null pointer
    // is refused for three items. It is accepted for one item, as the calls below show.
    EXPECT_EQ(e->Next(3, items, nullptr), HRESULT(E_POINTER));
    EXPECT_EQ(e->Reset(), S_OK);
    EXPECT_EQ(e->Next(1, items, nullptr), S_OK);
    IEnumVARIANT* clone = nullptr;
    ASSERT_EQ(e->Clone(&clone), S_OK);
    // The original stood at position 1 when cloned, so the clone yields the second drawing and
    // reaches the end, where its Skip answers S_FALSE. The original has not moved and can still
    // skip one.
    EXPECT_EQ(clone->Next(1, &items[2], nullptr), S_OK);
    EXPECT_EQ(Identity(items[2].pdispVal), Identity(second));
    EXPECT_EQ(clone->Skip(1), S_FALSE);
    EXPECT_EQ(e->Skip(1), S_OK);
    for (VARIANT& v : items)
        VariantClear(&v);
    clone->Release();
    e->Release();
    first->Release();
    second->Release();
}

// Keeps a Drawing and its Properties across the closing of the whole collection. Both objects stay
// callable and answer with a failure code, and the Application then has no active drawing to give.
TEST_P(DrawingsRoads, CloseDisposesEveryDrawing) {
    IDrawing* kept = Open(stl_);
    IDrawing* other = Add();
    ASSERT_TRUE(kept && other);
    Properties* properties = nullptr;
    ASSERT_EQ(kept->get_Properties(&properties), S_OK);
    EXPECT_EQ(drawings_->Close(), S_OK);
    EXPECT_EQ(Count(), 0);
    BSTR text = nullptr;
    EXPECT_EQ(kept->get_FullName(&text), kDeleted);
    LONG count = 0;
    EXPECT_EQ(properties->get_Count(&count), kDeleted);
    IDrawing* active = nullptr;
    EXPECT_EQ(app_object_->get_ActiveDrawing(&active), kDeleted);
    EXPECT_EQ(ErrorText(), "No active drawing found.");
    properties->Release();
    kept->Release();
    other->Release();
}

// Compares two ways of failing: _FindIndex returns a bare code, while Open also leaves a
// description for the script.
TEST_P(DrawingsRoads, FailuresOfOpenAndFindIndex) {
    LONG position = 0;
    // Error information left on the thread by an earlier call would make the check below fail, so
    // it is cleared first.
    SetErrorInfo(0, nullptr);
    EXPECT_EQ(drawings_->_FindIndex(0, &position), HRESULT(E_INVALIDARG));
    IErrorInfo* info = nullptr;
    EXPECT_EQ(GetErrorInfo(0, &info), S_FALSE); // no error information
    IDrawing* d = Add();
    LONG handle = 0;
    ASSERT_EQ(d->get__Handle(&handle), S_OK);
    EXPECT_EQ(drawings_->_FindIndex(handle, &position), S_OK);
    EXPECT_EQ(position, 0);
    d->Release();

    // A file the translator cannot read: its text, and nothing more open.
    const std::string bad = (home_ / "bad.stl").string();
    std::ofstream(bad) << "solid broken\nfacet normal 0 0 1\nouter loop\nvertex 0 0\n";
    DrawingStruct* scratch = HostDrawingNew(AppGetCurrentApp());
    char expected[512] = {};
    ASSERT_EQ(GraphicFileOpenEx(nullptr, scratch, AppGetCurrentApp(), bad.c_str(), 0, expected,
                                sizeof expected, 35),
              0);
    // Closed before the failing Open, so the Count at the end covers only the drawing added above.
    // That one is still open although the test's reference to it has been released.
    HostDrawingClose(&scratch);
    BSTR name = SysAllocString(gx::AnsiToWide(bad).c_str());
    IDrawing* none = nullptr;
    EXPECT_EQ(drawings_->Open(name, nullptr, nullptr, &none), HRESULT(E_FAIL));
    EXPECT_EQ(ErrorText(), expected);
    EXPECT_EQ(none, nullptr);
    SysFreeString(name);
    EXPECT_EQ(Count(), 1);
}

// The class name leads to the same result as Add: the object made is already in the collection, at
// position 0, and is not a loose Drawing beside it.
TEST_P(DrawingsRoads, CreateObjectMakesADrawing) {
    BSTR progId = SysAllocString(u"ZEMOGX.Drawing");
    IDispatch* made = nullptr;
    ASSERT_EQ(app_object_->CreateObject(progId, &made), S_OK) << ErrorText();
    SysFreeString(progId);
    EXPECT_EQ(Count(), 1);
    IDrawing* item = nullptr;
    ASSERT_EQ(Item(moduletest::VarI4(0), &item), S_OK);
    EXPECT_EQ(Identity(item), Identity(made));
    item->Release();
    made->Release();
}

INSTANTIATE_TEST_SUITE_P(Roads, DrawingsRoads, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             // Names each run after its road, so a failure shows at once whether
                             // the host's drawing objects were involved. Without this the runs
                             // would be numbered 0 and 1.
                             return std::string(info.param ? "HostObjects" : "Coredb");
                         });

// The host hooks a Drawing into its drawing object; the collection finds that same object.
class DrawingHook : public ModuleTest {};

// Reaches one drawing in three ways, through Add, through the collection's Item and through the
// host's own COM object, and expects a single identity.
TEST_F(DrawingHook, HookAndItemGiveOneObject) {
    // CoCreateInstance finds the class through its registration, so this must succeed before the
    // Application can be created.
    ASSERT_EQ(Call("DllRegisterServer"), S_OK);
    IApplication* app = nullptr;
    ASSERT_EQ(CoCreateInstance(CLSID_XApplication, nullptr, CLSCTX_INPROC_SERVER, IID_IApplication,
                               reinterpret_cast<void**>(&app)),
              S_OK);
    Drawings* drawings = nullptr;
    ASSERT_EQ(app->get_Drawings(&drawings), S_OK);
    IDrawing* added = nullptr;
    VARIANT missing = moduletest::VarMissing();
    ASSERT_EQ(drawings->Add(&missing, &added), S_OK);
    // Add returns only the automation object. The new drawing is also the active one, which gives
    // the test the host pointer behind it.
    DrawingStruct* d = AppRecActiveDrawing(AppGetCurrentApp());
    IUnknown* host = HostDrawingComObject(d);
    ASSERT_NE(host, nullptr);
    // The host's object answers IHostDrawing and passes IDrawing on to the hooked Drawing.
    IDrawing* throughHost = nullptr;
    ASSERT_EQ(host->QueryInterface(IID_IDrawing, reinterpret_cast<void**>(&throughHost)), S_OK);
    VARIANT zero = moduletest::VarI4(0);
    IDrawing* item = nullptr;
    ASSERT_EQ(drawings->get_Item(&zero, &item), S_OK);
    EXPECT_EQ(Identity(item), Identity(throughHost));
    EXPECT_EQ(Identity(added), Identity(throughHost));
    // A plain hook without an owner stands for the host drawing from then on.
    auto hook = Export<HRESULT (*)(DrawingStruct*, IUnknown*, IUnknown**)>("DwgHook");
    ASSERT_NE(hook, nullptr);
    EXPECT_EQ(hook(d, nullptr, nullptr), HRESULT(E_POINTER));
    item->Release();
    throughHost->Release();
    added->Release();
    drawings->Release();
    app->Release();
}

} // namespace drawings_test
